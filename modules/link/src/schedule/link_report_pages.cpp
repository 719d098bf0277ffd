// The Content page of the link report dialog: a limit for each report table.
#include "link_report_pages.h"

#include <commctrl.h>

#include <memory>

#include "dialog_helpers.h"
#include "link_memorized.h"
#include "link_profile.h"
#include "link_report_module.h"
#include "link_schedule_res.h"
#include "report_dialog_frame.h"

namespace {

// Edits collect in current and reach the record only on IDOK, so leaving the dialog without it
// keeps the record's limits. The page owns this state from its creation until WM_NCDESTROY.
struct PageState {
  LinkMemorizedReport* record;
  HWND tab;
  int index;
  int current[10];  // the limits as edited
  int selected = 0;
};

// Null until WM_INITDIALOG has stored the state, hence the null tests in the message handlers.
PageState* StateOf(HWND page) { return reinterpret_cast<PageState*>(GetWindowLongPtrA(page, GWLP_USERDATA)); }

// Refills the edit field from current[table], so a typed value must have gone through TakeLimit
// first or it is lost.
void ShowTable(HWND page, PageState* s, int table) {
  s->selected = table;
  SendDlgItemMessageA(page, IDL_TABLES, LB_SETCURSEL, table, 0);
  vxrep::InitNumericRangeField(page, IDC_TABLE_LIMIT_SPIN, IDE_TABLE_LIMIT, IDT_TABLE_LIMIT_RANGE, 1,
                               LinkReportTable_Max(table), 1, s->current[table]);
}

// The edited limit into the current values; false (after telling the user)
// when it is out of range.
bool TakeLimit(HWND page, PageState* s) {
  int value = 0;
  int ok = vxrep::ValidateNumericRangeField(vxlink::LinkReportModule(), page, IDE_TABLE_LIMIT, 1,
                                            LinkReportTable_Max(s->selected), LinkReportTable_Default(s->selected),
                                            &value);
  s->current[s->selected] = value;
  return ok != 0;
}

INT_PTR CALLBACK LinkReportTablesPage_DialogProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  PageState* s = StateOf(page);
  switch (message) {
    case WM_INITDIALOG:
      s = reinterpret_cast<PageState*>(lparam);
      SetWindowLongPtrA(page, GWLP_USERDATA, lparam);
      // A row's index is used unchanged as the index into current and limits and as the table id,
      // so the names must keep the order of the limits.
      for (const auto& limit : vxlink::kReportLimits)
        SendDlgItemMessageA(page, IDL_TABLES, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(limit.name));
      ShowTable(page, s, 0);
      return TRUE;
    case vxrep::kMsgReloadContent:
      if (!s) return FALSE;
      // A limit of 0 in the record counts as not set: 0 becomes the table's default, while 25
      // stays 25.
      for (int i = 0; i < 10; ++i) s->current[i] = s->record->limits[i] ? s->record->limits[i] : LinkReportTable_Default(i);
      ShowTable(page, s, s->selected);
      return TRUE;
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lparam);
      if (s && hdr->idFrom == IDC_TABLE_LIMIT_SPIN && hdr->code == UDN_DELTAPOS) {
        s->current[s->selected] =
            vxrep::OnNumericRangeSpin(page, IDC_TABLE_LIMIT_SPIN, IDE_TABLE_LIMIT, 1, LinkReportTable_Max(s->selected),
                                      reinterpret_cast<NMUPDOWN*>(lparam));
        // A nonzero answer makes the up-down control drop its own step, which would otherwise come
        // on top of the one just made.
        SetWindowLongPtrA(page, DWLP_MSGRESULT, 1);  // the value is already set
        return TRUE;
      }
      return FALSE;
    }
    case WM_COMMAND:
      if (!s) return FALSE;
      if (LOWORD(wparam) == IDL_TABLES && HIWORD(wparam) == LBN_SELCHANGE) {
        // The list has already moved when LBN_SELCHANGE arrives: wanted is the new row, while
        // s->selected still names the table whose limit is in the edit field.
        int wanted = static_cast<int>(SendDlgItemMessageA(page, IDL_TABLES, LB_GETCURSEL, 0, 0));
        if (!TakeLimit(page, s)) {
          // Puts the highlight back on the refused table, so that list and edit field agree again.
          SendDlgItemMessageA(page, IDL_TABLES, LB_SETCURSEL, s->selected, 0);
          return TRUE;
        }
        if (wanted >= 0 && wanted < 10) ShowTable(page, s, wanted);
        return TRUE;
      }
      if (LOWORD(wparam) == IDOK) {
        if (!TakeLimit(page, s)) {
          vxrep::RefusePage(page, s->tab, s->index, IDE_TABLE_LIMIT);
          return TRUE;
        }
        // Copied only after the limit on show has passed its check; a refusal above leaves the
        // whole record as it was.
        for (int i = 0; i < 10; ++i) s->record->limits[i] = s->current[i];
        SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
        return TRUE;
      }
      return FALSE;
    // The last message a window gets, so nothing can use the state after it is freed here.
    case WM_NCDESTROY:
      delete s;
      SetWindowLongPtrA(page, GWLP_USERDATA, 0);
      return FALSE;
  }
  return FALSE;
}

}  // namespace

HWND CreateLinkReportTablesPage(HWND parent, const RECT& area, void* record, HWND tab, int index) {
  auto state = std::make_unique<PageState>();
  state->record = static_cast<LinkMemorizedReport*>(record);
  state->tab = tab;
  state->index = index;
  // The page opens on the defaults; the record's own limits come in with kMsgReloadContent.
  for (int i = 0; i < 10; ++i) state->current[i] = LinkReportTable_Default(i);
  HWND page = vxrep::CreateReportPage(vxlink::LinkReportModule(), parent, area, IDD_LINK_REPORT_TABLES,
                                      LinkReportTablesPage_DialogProc, reinterpret_cast<LPARAM>(state.get()));
  if (page) state.release();  // the page owns it now
  return page;
}
