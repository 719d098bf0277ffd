// VEXLANE.exe with the link module alone, as a user sees it: the panel
// lists the link profiles of VXM_LINK\ with their starting URLs, and the
// pane under the list shows the selected profile's description and site.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "program_panel.h"
#include "vx_testkit.h"

namespace {

using vxtest::control_text;
using vxtest::find_panel;

constexpr int kBound = 60000;
constexpr int kListId = vxtest::kPanelListId;
constexpr int kInfoAreaId = 1132;

// The product in folder with vxm_link.dll as its only module.
void PrepareLinkProduct(vxtest::TempFolder& folder) {
  folder.copy_product();
  vxtest::keep_only_module(folder, "vxm_link.dll");
  CreateDirectoryA(folder.file("VXM_LINK").c_str(), nullptr);
}

void WriteProfile(vxtest::TempFolder& folder, const char* file, const char* description, const char* server,
                  const char* page) {
  const std::string lap = folder.file(std::string("VXM_LINK\\") + file);
  WritePrivateProfileStringA("Main", "Description", description, lap.c_str());
  WritePrivateProfileStringA("Main", "WebServerName", server, lap.c_str());
  WritePrivateProfileStringA("Main", "StartingPage", page, lap.c_str());
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, lap.c_str());
}

TEST(LinkPanel, ProgramListsLinkProfilesAndThePaneShowsTheSelectedOne) {
  vxtest::TempFolder folder;
  PrepareLinkProduct(folder);
  WriteProfile(folder, "LINK0.LAP", "Intranet site", "intranet.example.com", "/index.html");
  WriteProfile(folder, "LINK1.LAP", "Shop site", "shop.example.com", "/");

  vxtest::Program run(folder.file("VEXLANE.exe"));
  ASSERT_TRUE(run.started());
  vxtest::ForeignBoxCatcher boxes(run.id());
  HWND panel = nullptr;
  vxtest::pump_messages(kBound, [&] { return (panel = find_panel(run.id())) != nullptr; });
  ASSERT_NE(panel, nullptr);
  HWND list = GetDlgItem(panel, kListId);
  auto rows = [&] { return static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)); };
  vxtest::pump_messages(kBound, [&] { return rows() == 2; });
  ASSERT_EQ(rows(), 2);
  int shop = -1;
  for (int r = 0; r < rows(); ++r) {
    const std::string name = vxtest::list_view_text(list, r, 0);
    EXPECT_TRUE(name == "Intranet site" || name == "Shop site") << name;
    if (name == "Shop site") shop = r;
  }
  ASSERT_GE(shop, 0);

  ASSERT_TRUE(vxtest::bring_to_front(panel));
  RECT r = vxtest::list_view_row_rect(list, shop);
  vxtest::click_at({r.left + 30, (r.top + r.bottom) / 2});
  auto pane = [&] { return FindWindowExA(GetDlgItem(panel, kInfoAreaId), nullptr, "#32770", nullptr); };
  vxtest::pump_messages(kBound, [&] { return pane() && control_text(GetDlgItem(pane(), 1068)) == "Shop site"; });
  ASSERT_NE(pane(), nullptr);
  EXPECT_EQ(control_text(GetDlgItem(pane(), 1068)), "Shop site");
  EXPECT_EQ(control_text(GetDlgItem(pane(), 15004)), "shop.example.com");
  EXPECT_TRUE(IsWindowVisible(pane()));
  vxtest::pump_messages(500);
  EXPECT_FALSE(vxtest::take_screenshot("link_panel_pane").empty());
  EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes()[0].text;
}

}  // namespace
