// The about box: its caption and text from the product library's record,
// and the real box over the installed PRODUCT.RSL and BASE.RSL.
#include <windows.h>
#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <string>

#include "about_box.h"
#include "base_ids.h"
#include "host_state.h"
#include "vx_language_resources.h"
#include "vx_program_folder.h"
#include "vx_testkit.h"

namespace {

// The build number, version and date are the same in each record, so the cases below can share one
// tail.
vxh::AboutRecord record(const char* about, const char* title, const char* extra1 = "", const char* extra2 = "") {
  vxh::AboutRecord r{};
  strcpy(r.info.about_text, about);
  strcpy(r.info.build_number, "3559");
  strcpy(r.info.version, "4.0");
  strcpy(r.info.short_name, title);
  strcpy(r.info.build_date, "1-29-99");
  strcpy(r.extra_line1, extra1);
  strcpy(r.extra_line2, extra2);
  return r;
}

// The cases fix these rules: %s in the about text takes the version, while other percent signs
// stay as they are. A title with a line break is cut there and gets no build number in the
// caption. The second extra line appears only together with the first.
TEST(AboutBox, CaptionAndText) {
  const std::string tail = "\r\nBuild Date: 1-29-99\r\nBuild Number: 3559";
  struct Case {
    vxh::AboutRecord r;
    const char* caption;
    std::string text;
  } cases[] = {
      {record("Vexlanes %s\r\n", "Vexlanes"), "Vexlanes, Build: 3559", "Vexlanes 4.0\r\n" + tail},
      {record("No version here, 100% ours. %d", "Vexlanes"), "Vexlanes, Build: 3559",
       "No version here, 100% ours. %d" + tail},
      {record("A", "Vexlanes\r\nPro"), "Vexlanes", "A" + tail},
      {record("A", "Vexlanes\nPro"), "Vexlanes", "A" + tail},
      {record("A", "V", "", "second"), "V, Build: 3559", "A" + tail},
      {record("A", "V", "first", "second"), "V, Build: 3559", "Afirstsecond\r\n" + tail},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vxh::AboutCaption(c.r), c.caption);
    EXPECT_EQ(vxh::AboutText(c.r), c.text);
  }
}

TEST(AboutBox, ShowsTheProductTextsInTheLanguageLibrarysBox) {
  vxh::SetProgramFolderForTest(vxtest::product_dir() + "\\");
  ASSERT_TRUE(vxh::bind_product_library(&vxh::host().product));
  HMODULE base = LoadLibraryA(vxtest::product_file("BASE.RSL").c_str());
  ASSERT_NE(base, nullptr);
  vxh::SetLanguageResources(base, 1033);

  // The box holds this thread until it is closed, so a second thread looks for it, reads its text
  // and presses OK. If no box comes within ten seconds, the text stays empty and the checks below
  // fail.
  auto watcher = std::async(std::launch::async, [] {
    vxtest::WindowQuery q;
    q.title = "Vexlanes, Build: 3559";
    q.process_id = GetCurrentProcessId();
    HWND box = vxtest::wait_for_window(q, 10000);
    std::string text = box ? vxtest::window_text(GetDlgItem(box, IDC_ABOUT_TEXT)) : "";
    if (box) {
      Sleep(300);  // let the picture paint before the screenshot
      vxtest::take_screenshot("about_box");
      // Posted rather than sent, so the watcher does not wait for the box to close. The text has
      // been read by then, while the control still exists.
      PostMessageA(box, WM_COMMAND, IDOK, 0);
    }
    return text;
  });
  EXPECT_EQ(vxh::BuildAboutText(nullptr), 1);
  std::string text = watcher.get();
  // rfind with position 0 matches only at the start, so this checks how the text begins.
  EXPECT_EQ(text.rfind("Vexlanes web site analysis", 0), 0u) << text;
  EXPECT_NE(text.find("/\r\nBuild Date: 1-29-99\r\nBuild Number: 3559"), std::string::npos) << text;

  // The language resources are detached before their library is freed.
  vxh::SetLanguageResources(nullptr, 0);
  FreeLibrary(base);
  vxh::free_product_library(&vxh::host().product);
  vxh::SetProgramFolderForTest("");
}

}  // namespace
