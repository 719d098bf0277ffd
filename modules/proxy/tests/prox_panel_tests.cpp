// VEXLANE.exe with the proxy module alone, as a user sees it: the
// "Proxy Analysis" list shows each profile with its log size and dates,
// and the information panel of a profile whose log has no known times
// says "N/A".
#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "prox_ids.h"
#include "vx_dates.h"
#include "vx_testkit.h"

namespace {

constexpr int kBound = 60000;
constexpr int kListId = 12301;
constexpr int kInfoAreaId = 1132;

HWND FindPanel(DWORD pid) {
  std::pair<DWORD, HWND> search = {pid, nullptr};
  EnumWindows(
      [](HWND w, LPARAM lp) -> BOOL {
        auto* s = reinterpret_cast<std::pair<DWORD, HWND>*>(lp);
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (owner != s->first || !IsWindowVisible(w) || vxtest::window_class(w) != "#32770") return TRUE;
        if (GetDlgItem(w, kListId)) s->second = w;
        return s->second ? FALSE : TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.second;
}

std::string ControlText(HWND control) {
  char text[300] = {};
  DWORD_PTR ignored = 0;
  SendMessageTimeoutA(control, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000,
                      &ignored);
  return text;
}

std::string DateTime(time_t t) {
  char date[vxh::kDateTimeTextLen], time_text[vxh::kDateTimeTextLen];
  vxh::FormatDateTimeUTC(time_text, date, t);
  return std::string(date) + " " + time_text;
}

std::string CommaLog(const std::vector<std::string>& dates) {
  std::string text;
  for (const std::string& d : dates)
    text += "10.0.0.1, bob, Mozilla/4.0, Y, " + d + ", 10:20:30, W3Proxy, PROXY1, -, www.example.com, 192.0.2.5, 80, "
            "15, 300, 4096, http, -, -, http://www.example.com/a.html, -, -, Inet, 200\r\n";
  return text;
}

TEST(ProxPanel, ProfilesAreListedByDescriptionAndUnknownTimesShowNA) {
  vxtest::TempFolder folder;
  folder.copy_product();
  // The proxy module alone, so the panel opens on its tab.
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA(folder.file("vxm_*.dll").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do
      if (lstrcmpiA(found.cFileName, "VXM_PROX.dll") != 0) DeleteFileA(folder.file(found.cFileName).c_str());
    while (FindNextFileA(find, &found));
    FindClose(find);
  }
  const std::string log = folder.write("logs\\proxy.log", CommaLog({"02/03/2024", "20/03/2024"}));
  auto profile = [&](const std::string& file, const std::string& description, const std::string& path) {
    folder.write("vxm_prox\\datfiles\\" + file, "[Profile]\r\nDescription=" + description + "\r\nLogFilePath=" + path +
                                                    "\r\nLogFileFormat=5\r\n[Filter1]\r\nName=Include Everything\r\n"
                                                    "FilterType=include\r\n");
  };
  profile("00000001.prx", "Zulu office proxy", log);
  profile("00000002.prx", "Alpha office proxy", folder.file("logs\\missing.log"));
  profile("00000003.prx", "Mike office proxy", log);

  vxtest::MessageBoxCatcher boxes;
  vxtest::Program run(folder.file("VEXLANE.exe"));
  ASSERT_TRUE(run.started());
  HWND panel = nullptr;
  vxtest::pump_messages(kBound, [&] { return (panel = FindPanel(run.id())) != nullptr; });
  ASSERT_NE(panel, nullptr);
  HWND list = GetDlgItem(panel, kListId);
  auto rows = [&] { return static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)); };
  vxtest::pump_messages(kBound, [&] { return rows() == 3; });
  ASSERT_EQ(rows(), 3);

  // The rows: description and log path, by description.
  std::string rows_text;
  for (int r = 0; r < rows(); ++r)
    rows_text += vxtest::list_view_text(list, r, 0) + "|" + vxtest::list_view_text(list, r, 1) + "\n";
  EXPECT_EQ(rows_text, "Alpha office proxy|" + folder.file("logs\\missing.log") + "\nMike office proxy|" + log +
                           "\nZulu office proxy|" + log + "\n");

  // The information panel of the selected row: its log's size and span, or
  // "N/A" where no time is known.
  struct Case {
    int row;
    std::string size, first, last;
  } cases[] = {
      {1, "1 K", DateTime(1709374830), DateTime(1710930030)},
      {0, "0 K", "N/A", "N/A"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(vxtest::bring_to_front(panel));
    RECT r = vxtest::list_view_row_rect(list, c.row);
    vxtest::click_at({r.left + 30, (r.top + r.bottom) / 2});
    std::string got;
    vxtest::pump_messages(kBound, [&] {
      HWND info = FindWindowExA(GetDlgItem(panel, kInfoAreaId), nullptr, "#32770", nullptr);
      if (!info) return false;
      got = ControlText(GetDlgItem(info, IDT_INFO_SIZE)) + "|" + ControlText(GetDlgItem(info, IDT_INFO_FIRST)) + "|" +
            ControlText(GetDlgItem(info, IDT_INFO_LAST));
      return got == c.size + "|" + c.first + "|" + c.last;
    });
    EXPECT_EQ(got, c.size + "|" + c.first + "|" + c.last) << c.row;
  }
  vxtest::take_screenshot("prox_panel_profiles");
  EXPECT_TRUE(boxes.boxes().empty());

  vxtest::post_command(panel, 5780);
  EXPECT_TRUE(run.wait(kBound));
}

}  // namespace
