// Shared behaviour of the database and ZAZidiro pages (db_page_common.h).
#include "db_page_common.h"

#include <cstdio>

#include "db_pages.h"
#include "db_pages_ids.h"
#include "language.h"
#include "module_state.h"
#include "vx_ui.h"
#include "vx_windows.h"

namespace vxlog {

namespace {

// Gives property sheet pages their common start-up, activation, notification answers and message
// boxes, around one shared DbPagesSheet. InitProfilePage posts kMsgSetPageTitle back to the page,
// and CommonProfilePageMessage answers it through the sheet's set_title. DestroyProfilePage undoes
// the picture's subclassing when the page goes. BoldLabel, run over a page's child windows, gives
// the bold font to group boxes and passes over other controls.
BOOL CALLBACK BoldLabel(HWND child, LPARAM lparam) {
  char cls[16] = "";
  GetClassNameA(child, cls, sizeof cls);
  const LONG style = GetWindowLongA(child, GWL_STYLE);
  // The low four bits of a button's style hold its type and the rest are flags, so they are masked
  // out before the comparison.
  const bool group = lstrcmpiA(cls, "Button") == 0 && (style & 0x0F) == BS_GROUPBOX;
  if (group) vxh::SwitchFontToBold(GetParent(child), GetDlgCtrlID(child), reinterpret_cast<HFONT>(lparam));
  return TRUE;
}

}  // namespace

DbPagesSheet& db_pages_sheet() {
  static DbPagesSheet sheet;
  return sheet;
}

void InitProfilePage(HWND page, char* caption, int picture, UINT bitmap) {
  if (caption) caption[0] = '\0';
  // Posted, not sent, so the caption is set only after the current message has been handled.
  PostMessageA(page, kMsgSetPageTitle, 0, 0);
  if (HFONT bold = db_pages_sheet().bold_font) EnumChildWindows(page, BoldLabel, reinterpret_cast<LPARAM>(bold));
  if (HWND control = GetDlgItem(page, picture)) VXUI_SubclassFancyBitmap(control, bitmap, module().instance);
  vxh::CenterWindowOnScreen(GetParent(page));
}

void DestroyProfilePage(HWND page, int picture) {
  if (HWND control = GetDlgItem(page, picture)) VXUI_UnsubclassWindow(control);
}

void ActivateProfilePage(HWND page, WORD template_id, DWORD wizard_buttons) {
  DbPagesSheet& sheet = db_pages_sheet();
  if (sheet.adding)
    PropSheet_SetWizButtons(GetParent(page), wizard_buttons);
  else
    sheet.last_page = template_id;
  PostMessageA(page, kMsgSetPageTitle, 0, 0);
}

void MakePageCurrent(HWND page) {
  HWND sheet = GetParent(page);
  const int index = PropSheet_HwndToIndex(sheet, page);
  if (index >= 0) PropSheet_SetCurSel(sheet, nullptr, index);
}

INT_PTR AnswerStore(HWND page, UINT code, bool accepted) {
  LONG_PTR answer = PSNRET_NOERROR;
  if (!accepted) {
    MakePageCurrent(page);
    // Each notification refuses in its own way: -1 keeps Next on this page, TRUE stops Finish, and
    // OK takes PSNRET_INVALID_NOCHANGEPAGE.
    answer = code == PSN_WIZNEXT ? -1 : code == PSN_WIZFINISH ? TRUE : PSNRET_INVALID_NOCHANGEPAGE;
  }
  // The sheet reads the answer from DWLP_MSGRESULT; the TRUE returned below only says that the
  // message was handled.
  SetWindowLongPtrA(page, DWLP_MSGRESULT, answer);
  return TRUE;
}

bool CommonProfilePageMessage(HWND page, UINT message, LPARAM lparam, const ProfilePageInfo& info) {
  DbPagesSheet& sheet = db_pages_sheet();
  switch (message) {
    case WM_DESTROY:
      DestroyProfilePage(page, IDC_PAGE_PICTURE);
      // False even after the clean-up, so the page can still do its own work on WM_DESTROY.
      return false;
    case kMsgSetPageTitle:
      if (sheet.set_title) sheet.set_title(page, info.caption);
      return true;
    case WM_NOTIFY: {
      const UINT code = reinterpret_cast<NMHDR*>(lparam)->code;
      if (code == PSN_RESET) {
        sheet.result = 0;
        SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
        return true;
      }
      if (code == PSN_HELP) {
        ShowPageHelp(page, info.ent_help, info.help_topic);
        return true;
      }
      return false;
    }
  }
  return false;
}

void ShowPageHelp(HWND page, bool ent, DWORD topic) {
  const std::string& file = ent ? module().help_file_ent : module().help_file;
  if (!file.empty()) WinHelpA(page, file.c_str(), HELP_CONTEXT, topic);
}

int PageMessage(HWND page, WORD text_id, UINT flags, const char* argument) {
  char text[kLngStringSize + 128];
  const char* format = LoadLngString(text_id, 0);
  // Without an argument the string goes through %s, so a percent sign in it stays literal.
  if (argument)
    snprintf(text, sizeof text, format, argument);
  else
    snprintf(text, sizeof text, "%s", format);
  return MessageBoxA(page, text, kMessageCaption, flags);
}

}  // namespace vxlog
