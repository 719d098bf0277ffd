// The ZAZidiro page of the profile sheet: whether the visitor and the
// authenticated-user tables take columns from an outside database, and the
// way into the Configure ZAZidiro sheet for each.
#include <windows.h>
#include <commctrl.h>

#include "db_page_common.h"
#include "db_pages.h"
#include "db_pages_ids.h"
#include "odbc_connection.h"
#include "zazidiro_sheet.h"

namespace vxlog {

namespace {

char g_caption[256];

// Ties a check box and its Configure button to the profile's block through a pointer to member, so
// the same code serves both tables.
struct Table {
  int check, configure, kind;
  ZAZidiro* AnalysisProfile::*block;
};
constexpr Table kTables[] = {
    {IDX_ZAZIDIRO_IP, IDB_ZAZIDIRO_IP_CONFIGURE, kZAZidiroIP, &AnalysisProfile::lpZAZidiroIP},
    {IDX_ZAZIDIRO_USER, IDB_ZAZIDIRO_USER_CONFIGURE, kZAZidiroAuthUser, &AnalysisProfile::lpZAZidiroAuthUser},
};

void Start(HWND page) {
  InitProfilePage(page, g_caption, IDC_PAGE_PICTURE, 11);
  const AnalysisProfile* p = db_pages_sheet().profile;
  for (const Table& t : kTables) {
    const ZAZidiro* block = p->*t.block;
    // A table without a block counts as switched off, and its Configure button starts disabled.
    const bool on = block && block->ZAZidiroEnabled;
    CheckDlgButton(page, t.check, on ? BST_CHECKED : BST_UNCHECKED);
    EnableWindow(GetDlgItem(page, t.configure), on);
  }
}

// The copy becomes the profile's block only when the sheet ends with OK.
void Configure(HWND page, const Table& t) {
  // Works on a copy so that cancelling leaves the profile as it was. A missing current block makes
  // the sheet run as a wizard. Exactly one of the two blocks is freed afterwards: the old one on
  // OK, the copy on cancel.
  AnalysisProfile* p = db_pages_sheet().profile;
  ZAZidiro* current = p->*t.block;
  ZAZidiro* copy = MakeCopyOfZAZidiro(current);
  if (!copy) return;
  if (ZAZidiroSheet(GetParent(page), current == nullptr, copy, t.kind)) {
    FreeZAZidiro(current);
    p->*t.block = copy;
    // The replaced block is gone for good, so cancelling the profile sheet could not bring it
    // back; its Cancel button becomes Close.
    if (!db_pages_sheet().adding) PropSheet_CancelToClose(GetParent(page));
  } else {
    FreeZAZidiro(copy);
  }
}

// Writes only the enabled flag, and only where a block exists; the other settings reach the
// profile through Configure.
void Store(HWND page) {
  AnalysisProfile* p = db_pages_sheet().profile;
  for (const Table& t : kTables)
    if (ZAZidiro* block = p->*t.block) block->ZAZidiroEnabled = IsDlgButtonChecked(page, t.check) == BST_CHECKED;
}

}  // namespace

}  // namespace vxlog

INT_PTR CALLBACK ZAZidiroPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  using namespace vxlog;
  if (CommonProfilePageMessage(page, message, lparam, {g_caption, true, 7002})) return TRUE;
  switch (message) {
    case WM_INITDIALOG:
      Start(page);
      return TRUE;
    case WM_DESTROY:
      // The Configure sheets leave their connection open, so it is closed here, when the page goes
      // away.
      CloseOdbcConnection();
      break;
    case WM_COMMAND:
      if (HIWORD(wparam) != BN_CLICKED) break;
      for (const auto& t : kTables) {
        // Ticking the box opens the way to Configure at once, before anything is stored.
        if (LOWORD(wparam) == t.check)
          EnableWindow(GetDlgItem(page, t.configure), IsDlgButtonChecked(page, t.check) == BST_CHECKED);
        if (LOWORD(wparam) == t.configure) Configure(page, t);
      }
      return TRUE;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lparam);
      switch (header->code) {
        case PSN_SETACTIVE:
          ActivateProfilePage(page, IDD_ZAZIDIRO_PAGE, PSWIZB_BACK | PSWIZB_FINISH);
          if (db_pages_sheet().adding) SetFocus(GetDlgItem(page, IDX_ZAZIDIRO_IP));
          SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
          return TRUE;
        case PSN_WIZNEXT:
        case PSN_WIZFINISH:
        case PSN_APPLY:
          // Next, Finish and OK or Apply all store in the same way, and the page refuses none of
          // them.
          Store(page);
          if (!db_pages_sheet().adding) PropSheet_CancelToClose(GetParent(page));
          return AnswerStore(page, header->code, true);
      }
      break;
    }
  }
  return FALSE;
}
