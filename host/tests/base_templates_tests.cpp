// Each dialog template of BASE.RSL that the program runs carries the
// control ids its dialog procedure uses, and opens without a message.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "base_ids.h"
#include "option_dialog_ids.h"
#include "vx_language_resources.h"
#include "vx_testkit.h"

namespace {

// TRUE for WM_INITDIALOG lets the dialog manager set the first focus, and FALSE leaves every other
// message to its default handling. The program's own dialog procedures do not run here, so the
// test sees the bare templates.
INT_PTR CALLBACK plain_dialog(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// The text viewer's control comes from the control library; a plain window
// of its class stands in for it here.
void register_text_viewer_class() {
  WNDCLASSA wc{};
  // The dialogs are created with BASE.RSL as their instance, but this class belongs to the test
  // program. Only a global class is found from another module; without the flag the viewer's
  // template could not create its control.
  wc.style = CS_GLOBALCLASS;
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = VX_TEXT_VIEWER_CLASS;
  RegisterClassA(&wc);
}

// Option, wizard and editor pages are child windows: they open inside a
// frame window, as a property sheet holds them.
HWND make_frame() {
  // The frame is visible because child pages inside a hidden window would not show in the
  // screenshots.
  return CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE | WS_BORDER, 0, 0, 900, 700, nullptr, nullptr, nullptr,
                         nullptr);
}

// Both ends are included: range(3, 5) gives 3, 4 and 5. A control table that uses it therefore
// expects each id between the two constants to exist in the template.
std::vector<int> range(int first, int last) {
  std::vector<int> ids;
  for (int id = first; id <= last; ++id) ids.push_back(id);
  return ids;
}

// The first list is taken by value, so the caller's list stays unchanged and calls can be nested.
std::vector<int> join(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(BaseTemplates, EditorTreePicturesAreSixteenPixelsSquare) {
  HMODULE base = LoadLibraryA(vxtest::product_file("BASE.RSL").c_str());
  ASSERT_NE(base, nullptr);
  for (int id = 21000; id <= 21004; ++id) {
    HBITMAP picture = LoadBitmapA(base, MAKEINTRESOURCEA(id));
    // Stops the test at a missing picture, since the size checks need a valid bitmap; a wrong size
    // is only recorded, and the next picture is still checked.
    ASSERT_NE(picture, nullptr) << id;
    BITMAP info{};
    GetObjectA(picture, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 16) << id;
    EXPECT_EQ(info.bmHeight, 16) << id;
    DeleteObject(picture);
  }
  FreeLibrary(base);
}

TEST(BaseTemplates, CarryTheirControls) {
  // These window classes must be registered before a template that uses them is opened, because a
  // dialog whose control class is unknown is not created.
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES | ICC_TREEVIEW_CLASSES | ICC_UPDOWN_CLASS | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&icc);
  HMODULE base = LoadLibraryA(vxtest::product_file("BASE.RSL").c_str());
  ASSERT_NE(base, nullptr);
  // From here on, LoadDialogTemplate is meant to find its templates in this library.
  vxh::SetLanguageResources(base, 1033);
  // Pairs a template with the control ids that must be found in it. When a dialog procedure starts
  // to use another control, its id belongs in this table too.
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
      {IDD_OPT_LANGUAGES, {IDC_OPT_HEADING, IDC_OPT_PICTURE, IDC_LANG_REPORT, IDC_LANG_PROGRAM, IDC_LANG_COUNTRY}},
      {IDD_OPT_BROWSER, {IDC_OPT_HEADING, IDC_OPT_PICTURE, IDC_BROWSER_PATH, IDC_BROWSER_BROWSE}},
      {IDD_OPT_SERVICE_LOGON,
       {IDC_OPT_HEADING, IDC_OPT_PICTURE, IDC_LOGON_SERVICE, IDC_LOGON_USER, IDC_LOGON_PASSWORD, IDC_LOGON_USER_LABEL,
        IDC_LOGON_PASSWORD_LABEL}},
      {IDD_OPT_PROXY, join({IDC_OPT_HEADING, IDC_OPT_PICTURE}, range(IDC_PROXY_ENABLE, IDC_PROXY_FTP_LABEL))},
      {IDD_OPT_MAIL, join({IDC_OPT_HEADING, IDC_OPT_PICTURE}, range(IDC_MAIL_SMTP, IDC_MAIL_MAPI_PASSWORD))},
      {IDD_OPT_WEB_SERVER, join({IDC_OPT_HEADING, IDC_OPT_PICTURE}, range(IDC_WEB_ENABLE, IDC_WEB_LOGON_NOTE))},
      {IDD_OPT_SNMP, {IDC_OPT_HEADING, IDC_OPT_PICTURE, IDC_SNMP_AGENT, IDC_SNMP_TEXT}},
      {IDD_LOGIN,
       {IDC_LOGIN_USER, IDC_LOGIN_PASSWORD, IDC_LOGIN_BITMAP, IDC_LOGIN_OK, IDC_LOGIN_CANCEL, IDC_LOGIN_HELP}},
      {IDD_STYLE_SELECT,
       {IDC_STYLE_PREVIEW, IDC_STYLE_PREVIEW_TITLE, IDC_STYLE_PREVIEW_SECTION, IDC_STYLE_PREVIEW_TEXT,
        IDC_STYLE_PREVIEW_TABLE, IDC_STYLE_NAMES, IDC_STYLE_MODIFY, IDC_STYLE_NEW, IDC_STYLE_DELETE,
        IDC_STYLE_RENAME}},
      {IDD_STYLE_COLORS,
       join(join(range(IDC_STYLE_COLOR_FIRST, IDC_STYLE_COLOR_TEXT_LAST),
                 {IDC_STYLE_BACK_IMAGE, IDC_STYLE_BACK_COLOR, IDC_STYLE_BACK_BROWSE}),
            range(IDC_STYLE_PREVIEW_TITLE, IDC_STYLE_PREVIEW_TABLE))},
      {IDD_STYLE_FONTS, join(range(IDC_STYLE_FONT_TITLE, IDC_STYLE_FONT_TABLE), {IDC_STYLE_PREVIEW})},
      {IDD_STYLE_TABLE,
       join(range(IDC_STYLE_COLUMN_FIRST, IDC_STYLE_SORT_FIRST + 3),
            {IDC_STYLE_FRAME_SPIN, IDC_STYLE_FRAME_WIDTH, IDC_STYLE_LONG_ON, IDC_STYLE_LONG_OFF, IDC_STYLE_PREVIEW})},
      {IDD_STYLE_LAYOUT,
       {IDC_STYLE_ALIGN_LEFT, IDC_STYLE_ALIGN_RIGHT, IDC_STYLE_ALIGN_CENTER, IDC_STYLE_FRAME_PAGE,
        IDC_STYLE_FILES_REPORT, IDC_STYLE_FILES_SECTION, IDC_STYLE_FILES_CHAPTER, IDC_STYLE_TOC_WIDTH,
        IDC_STYLE_TOC_SPIN, IDC_STYLE_LOGO_BROWSE, IDC_STYLE_LOGO, IDC_STYLE_LOGO_NAME, IDC_STYLE_PREVIEW}},
      {IDD_STYLE_SAVE, {IDC_STYLE_SAVE_NAME, IDC_STYLE_PREVIEW, IDC_STYLE_PREVIEW_TABLE}},
      {IDD_STYLE_RENAME, {IDC_STYLE_OLD_NAME, IDC_STYLE_NEW_NAME, IDOK, IDCANCEL, IDC_HELP_BUTTON}},
      {IDD_RPL_EDITOR,
       {IDC_RPL_CARTRIDGE, IDC_RPL_LANGUAGES, IDC_RPL_ADD, IDC_RPL_REMOVE, IDC_RPL_SET_DEFAULT, IDC_RPL_TREE,
        IDC_RPL_TEXT, IDC_RPL_SAVE, IDC_RPL_RESTORE, IDC_RPL_COLLAPSE, IDC_RPL_EXPAND, IDC_RPL_FIND}},
      {IDD_RPL_NEW_LANGUAGE, {IDC_RPL_NEW_NAME, IDC_RPL_BASE_LIST, IDOK, IDCANCEL}},
      {IDD_RPL_FIND,
       {IDC_RPL_IN_TEXTS, IDC_RPL_IN_LABELS, IDC_RPL_FIND_WHAT, IDC_RPL_REPLACE_WITH, IDC_RPL_MATCH_CASE,
        IDC_RPL_FIND_NEXT, IDC_RPL_REPLACE, IDC_RPL_REPLACE_ALL, IDCANCEL, IDC_RPL_PROGRESS}},
      {IDD_RPL_RESTORE, {IDC_RPL_ENTRY_ONLY, IDC_RPL_WHOLE_LANGUAGE, IDOK, IDCANCEL}},
      {IDD_TEXT_VIEWER,
       {IDC_VIEWER_TEXT, IDC_VIEWER_PRINT, IDC_VIEWER_SAVE, IDOK, IDC_VIEWER_FIND_TEXT, IDC_VIEWER_FIND,
        IDC_VIEWER_FACE, IDC_VIEWER_SIZE, IDC_HELP_BUTTON, IDC_VIEWER_LINES, IDC_VIEWER_PAGE, IDC_VIEWER_PAGES,
        IDC_VIEWER_STRIP, IDC_VIEWER_BUILT_LABEL, IDC_VIEWER_PERCENT, IDC_VIEWER_PAGE_LABEL, IDC_VIEWER_OF_LABEL,
        IDC_VIEWER_FRAME, IDC_VIEWER_BOTTOM_FRAME, IDC_VIEWER_LINES_LABEL, IDC_VIEWER_VIEWS, IDC_VIEWER_PREVIOUS,
        IDC_VIEWER_NEXT}},
      {IDD_SELECT_VIEWS, {IDC_SELECT_VIEWS_LIST, IDC_SELECT_VIEWS_ALL, IDOK, IDCANCEL, IDC_HELP_BUTTON}},
  };
  // Has to come before the loop that creates the dialogs, because the text viewer's template needs
  // the class.
  register_text_viewer_class();
  HWND frame = make_frame();
  {
    // All templates are loaded once before a dialog opens, so a missing one is noticed while the
    // catcher is in place. The inner block ends the catcher's life before the windows appear.
    vxtest::MessageBoxCatcher boxes;  // a missing template is reported in a box
    // EXPECT lets the loop go on and name each missing template; the ASSERT after it then ends the
    // test if a message box came up.
    for (const Template& t : templates) EXPECT_NE(vxh::LoadDialogTemplate(t.id), nullptr) << t.id;
    ASSERT_TRUE(boxes.boxes().empty());
  }
  for (const Template& t : templates) {
    LPCDLGTEMPLATEA tpl = vxh::LoadDialogTemplate(t.id);
    // Wipes what the previous dialog left on the frame, so that it does not show in the next
    // screenshot.
    RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    // The library is passed as the instance so that pictures named in a template are loaded from
    // it. The frame is the parent that the child pages need.
    HWND dialog = CreateDialogIndirectParamA(base, tpl, frame, plain_dialog, 0);
    ASSERT_NE(dialog, nullptr) << t.id;
    // A failure prints the template's id and then the control's.
    for (int id : t.controls) EXPECT_NE(GetDlgItem(dialog, id), nullptr) << t.id << ": " << id;
    // Every control lies inside the dialog's client area.
    RECT client;
    GetClientRect(dialog, &client);
    // Walks the direct children only, in their window order. Their screen rectangles are mapped to
    // the dialog's client area to compare them with its size.
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      RECT r;
      GetWindowRect(c, &r);
      MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
      // Right and bottom edges lie one past the last pixel, so they may equal the client size: in
      // a client area 200 wide, a control from 150 to 200 fits and one from 150 to 201 does not.
      EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= client.right && r.bottom <= client.bottom)
          << t.id << ": " << GetDlgCtrlID(c);
    }
    // A picture of each for a person to look at.
    ShowWindow(dialog, SW_SHOW);
    // Makes the dialog paint at once, without waiting for a message loop, so the picture does not
    // catch it blank.
    UpdateWindow(dialog);
    vxtest::take_screenshot("template_" + std::to_string(t.id));
    // Destroyed before the next round, so that only one dialog at a time covers the frame.
    DestroyWindow(dialog);
  }
  DestroyWindow(frame);
  // The cache and the language setting are cleared while the library is still loaded, because
  // pointers to its resources are no longer valid after FreeLibrary.
  vxh::ClearResourceCache();
  vxh::SetLanguageResources(nullptr, 0);
  FreeLibrary(base);
}

}  // namespace
