// A copy of the product with the recorder module beside the program, and
// what the recorder wrote.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "vx_testkit.h"

namespace hosttest {

inline std::string describe(const std::vector<vxtest::MessageBoxCatcher::Box>& boxes) {
  std::string text;
  for (const auto& b : boxes) text += "[" + b.caption + "] " + b.text + "\n";
  return text;
}

// Generous bounds: a start under Wine on a busy machine takes seconds.
constexpr int kStartBound = 60000;
constexpr int kEndBound = 60000;

class ProgramCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.copy_product();
    // The host's own behaviour is under test: the product's modules stay
    // out, so no engine or chart server starts beside the recorder.
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(folder_.file("vxm_*.dll").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
      do DeleteFileA(folder_.file(found.cFileName).c_str());
      while (FindNextFileA(find, &found));
      FindClose(find);
    }
    ASSERT_TRUE(CopyFileA(vxtest::test_bin_file("vxm_testrec.dll").c_str(), folder_.file("vxm_testrec.dll").c_str(), FALSE));
  }
  std::string exe() const { return folder_.file("VEXLANE.exe"); }

  std::vector<std::string> log_lines() const {
    std::istringstream in(folder_.exists("vxm_testrec.log") ? folder_.read("vxm_testrec.log") : "");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }

  // The recorder was loaded, told to shut down, and only then freed.
  void expect_clean_module_life() const {
    auto lines = log_lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().rfind("init", 0), 0u);
    auto shut = std::find(lines.begin(), lines.end(), "call 14");
    auto detach = std::find(lines.begin(), lines.end(), "detach");
    ASSERT_NE(shut, lines.end());
    ASSERT_NE(detach, lines.end());
    EXPECT_LT(shut, detach);
    EXPECT_EQ(detach + 1, lines.end());
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "call 14"), 1);
  }

  // The main panel: its title is the product's, with the version after a
  // blank once the panel is up.
  static HWND find_panel(DWORD pid, bool visible) {
    struct Search {
      DWORD pid;
      bool visible;
      HWND found;
    } search = {pid, visible, nullptr};
    EnumWindows(
        [](HWND w, LPARAM lp) -> BOOL {
          auto* s = reinterpret_cast<Search*>(lp);
          DWORD owner = 0;
          GetWindowThreadProcessId(w, &owner);
          if (owner != s->pid || (s->visible && !IsWindowVisible(w)) || vxtest::window_class(w) != "#32770")
            return TRUE;
          std::string title = vxtest::window_text(w);
          // Not the splash ("Vexlanes (tm)").
          bool panel_title = title.rfind("Vexlanes", 0) == 0 && title.find("(tm)") == std::string::npos;
          if (panel_title) s->found = w;
          return s->found ? FALSE : TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
  }
  HWND wait_for_panel(DWORD pid, bool visible = true) const {
    HWND panel = nullptr;
    vxtest::pump_messages(kStartBound, [&] { return (panel = find_panel(pid, visible)) != nullptr; });
    return panel;
  }

  vxtest::TempFolder folder_;
};

}  // namespace hosttest
