// The Remote Reports page: which local group or user may have reports made
// on the profile through the remote web server.
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "db_page_common.h"
#include "db_pages.h"
#include "db_pages_ids.h"
#include "fixed_field.h"
#include "language.h"
#include "vx_net_accounts.h"

namespace vxlog {

namespace {

// Keeps the choice of a combo box in the profile's LogOwner field as one string. Start fills the
// box when the dialog is created and turns the stored string into a selected entry; Store runs on
// Next, Finish or Apply and turns the selection back into a string. Both work on the profile held
// by the shared sheet state, so that must be set before the page is created.
char g_caption[256];

void Start(HWND page) {
  InitProfilePage(page, g_caption, IDC_PAGE_PICTURE, 11);
  HWND combo = GetDlgItem(page, IDC_REMOTE_OWNER);
  SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LoadLngString(IDS_OWNER_ANYONE, 2)));
  for (const std::string& name : vxh::ListLocalGroupsAndUsers())
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  const char* owner = db_pages_sheet().profile->LogOwner;
  std::string wanted;
  // LogOwner begins with a kind letter: "gStaff" is looked up as "[Staff]" and "uann" as "ann".
  // Any other first character, or an empty field, leaves wanted empty and entry 0 selected.
  if (owner[0] == 'g') wanted = std::string("[") + (owner + 1) + "]";
  if (owner[0] == 'u') wanted = owner + 1;
  int selected = 0;
  if (!wanted.empty()) {
    const int count = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
    // Entry 0 is the "anyone" line, so the search starts at 1 and 0 can mean "nothing found yet".
    for (int i = 1; i < count && !selected; ++i) {
      char text[256] = "";
      if (SendMessageA(combo, CB_GETLBTEXTLEN, i, 0) >= static_cast<LRESULT>(sizeof text)) continue;
      SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
      if (wanted == text) selected = i;  // with case, the whole name
    }
  }
  SendMessageA(combo, CB_SETCURSEL, selected, 0);
}

void Store(HWND page) {
  AnalysisProfile* p = db_pages_sheet().profile;
  HWND combo = GetDlgItem(page, IDC_REMOTE_OWNER);
  const LRESULT index = SendMessageA(combo, CB_GETCURSEL, 0, 0);
  char text[256] = "";
  // Entry 0 and CB_ERR (-1) both fail this test, so text stays empty and an empty owner is stored.
  if (index > 0 && SendMessageA(combo, CB_GETLBTEXTLEN, index, 0) < static_cast<LRESULT>(sizeof text))
    SendMessageA(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text));
  text[PROFILE_LOGOWNER_LEN - 1] = '\0';
  std::string owner;
  if (index > 0 && text[0] == '[') {
    std::string name = text + 1;
    // The cut above may have removed the closing bracket of a long name, so it is dropped only
    // when present.
    if (!name.empty() && name.back() == ']') name.pop_back();
    owner = "g" + name;
  } else if (index > 0 && text[0] && text[0] != '<') {
    owner = std::string("u") + text;
  }
  CopyField(p->LogOwner, owner.c_str());
  // Cancel cannot take back what was just stored, so on an existing profile the button becomes
  // Close.
  if (!db_pages_sheet().adding) PropSheet_CancelToClose(GetParent(page));
}

}  // namespace

}  // namespace vxlog

INT_PTR CALLBACK RemoteReportsPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  using namespace vxlog;
  if (CommonProfilePageMessage(page, message, lparam, {g_caption, false, 4184})) return TRUE;
  switch (message) {
    case WM_INITDIALOG:
      Start(page);
      return TRUE;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lparam);
      switch (header->code) {
        case PSN_SETACTIVE: {
          const DbPagesSheet& sheet = db_pages_sheet();
          const bool more = sheet.advanced_shown || sheet.zazidiro_allowed;
          ActivateProfilePage(page, IDD_REMOTE_REPORTS_PAGE, PSWIZB_BACK | (more ? PSWIZB_NEXT : PSWIZB_FINISH));
          SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
          return TRUE;
        }
        case PSN_WIZNEXT:
        case PSN_WIZFINISH:
        case PSN_APPLY:
          Store(page);
          return AnswerStore(page, header->code, true);
      }
      break;
    }
  }
  (void)wparam;
  return FALSE;
}
