// Each dialog template of BASE.RSL that the program runs carries the
// control ids its dialog procedure uses, and opens without a message.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "base_ids.h"
#include "vx_language_resources.h"
#include "vx_testkit.h"

namespace {

INT_PTR CALLBACK plain_dialog(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

TEST(BaseTemplates, CarryTheirControls) {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&icc);
  HMODULE base = LoadLibraryA(vxtest::product_file("BASE.RSL").c_str());
  ASSERT_NE(base, nullptr);
  vxh::SetLanguageResources(base, 1033);
  struct Template {
    WORD id;
    std::vector<int> controls;
  } templates[] = {
      {IDD_PRINTING, {IDC_PRINT_CURRENT_PAGE, IDC_PRINT_LAST_PAGE, IDCANCEL, IDC_HELP_BUTTON}},
      {IDD_SCHEDULER,
       {IDC_SCHED_BITMAP, IDC_SCHED_LIST, IDC_SCHED_RUN_NOW, IDC_SCHED_NEW, IDC_SCHED_DELETE, IDC_SCHED_EDIT,
        IDC_SCHED_VIEW_LOG, IDC_SCHED_DISABLE, IDC_SCHED_CLEAR_LOG, IDOK, IDCANCEL, IDC_HELP_BUTTON}},
      {IDD_ABOUT_BOX, {IDC_ABOUT_BITMAP, IDC_ABOUT_TEXT, IDOK}},
      {IDD_MODULE_CHOOSER, {IDC_CHOOSER_PROMPT, IDC_CHOOSER_HELP_TITLE, IDC_CHOOSER_HELP_TEXT, IDOK, IDCANCEL, 9}},
      {IDD_IMPORT, {IDC_IMPORT_HEADING, IDC_IMPORT_DONT_ASK, IDC_IMPORT_NOW, IDC_IMPORT_NOT_NOW}},
  };
  {
    vxtest::MessageBoxCatcher boxes;  // a missing template is reported in a box
    for (const Template& t : templates) EXPECT_NE(vxh::LoadDialogTemplate(t.id), nullptr) << t.id;
    ASSERT_TRUE(boxes.boxes().empty());
  }
  for (const Template& t : templates) {
    LPCDLGTEMPLATEA tpl = vxh::LoadDialogTemplate(t.id);
    HWND dialog = CreateDialogIndirectParamA(base, tpl, nullptr, plain_dialog, 0);
    ASSERT_NE(dialog, nullptr) << t.id;
    for (int id : t.controls) EXPECT_NE(GetDlgItem(dialog, id), nullptr) << t.id << ": " << id;
    // Every control lies inside the dialog's client area.
    RECT client;
    GetClientRect(dialog, &client);
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      RECT r;
      GetWindowRect(c, &r);
      MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
      EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= client.right && r.bottom <= client.bottom)
          << t.id << ": " << GetDlgCtrlID(c);
    }
    // A picture of each for a person to look at.
    ShowWindow(dialog, SW_SHOW);
    UpdateWindow(dialog);
    vxtest::take_screenshot("template_" + std::to_string(t.id));
    DestroyWindow(dialog);
  }
  vxh::ClearResourceCache();
  vxh::SetLanguageResources(nullptr, 0);
  FreeLibrary(base);
}

}  // namespace
