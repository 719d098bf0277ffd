// The Range and Content page of the alert report dialog.
#include "report_pages.h"

#include <memory>

#include "alert_reports_res.h"
#include "dialog_helpers.h"
#include "report/alert_report.h"
#include "report_dialog_frame.h"

namespace vxalrt::report {
namespace {

// Lives on the heap from the page's creation until WM_NCDESTROY. The settings are borrowed from
// the dialog and are not freed with it.
struct PageState {
  AlertReportSettings* settings;
  HWND tab;
  int index;
};

// Null until WM_INITDIALOG has stored the pointer; a dialog gets some messages before that, hence
// the null checks in the page procedure.
PageState* StateOf(HWND page) { return reinterpret_cast<PageState*>(GetWindowLongPtrA(page, GWLP_USERDATA)); }

// An unknown kind falls back to the short report, so one button ends up checked whatever the
// record holds.
void ShowKind(HWND page, int kind) {
  int button = kind == kCompleteReport ? IDR_AREPORT_COMPLETE : kind == kSummaryReport ? IDR_AREPORT_SUMMARY
                                                                                      : IDR_AREPORT_SHORT;
  // Clears every button with an id from SHORT to SUMMARY before checking one, so the three ids
  // must stay together with COMPLETE between the other two.
  CheckRadioButton(page, IDR_AREPORT_SHORT, IDR_AREPORT_SUMMARY, button);
  // The summary covers the devices' state now: no range applies.
  EnableWindow(GetDlgItem(page, IDC_AREPORT_RANGE), button != IDR_AREPORT_SUMMARY);
}

INT_PTR CALLBACK ContentPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  PageState* s = StateOf(page);
  switch (message) {
    case WM_INITDIALOG:
      s = reinterpret_cast<PageState*>(lparam);
      SetWindowLongPtrA(page, GWLP_USERDATA, lparam);
      // The position in the list is itself the stored time_range value, so the names must be added
      // in table order and the combo box must not sort them.
      for (const char* name : kTimeRangeNames)
        SendDlgItemMessageA(page, IDC_AREPORT_RANGE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
      SendDlgItemMessageA(page, IDC_AREPORT_RANGE, CB_SETCURSEL, s->settings->time_range, 0);
      ShowKind(page, s->settings->report_type);
      return TRUE;
    case vxrep::kMsgReloadContent:
      if (!s) return FALSE;
      // The range too: a loaded report would otherwise be started, and
      // memorized again, with the range shown before.
      SendDlgItemMessageA(page, IDC_AREPORT_RANGE, CB_SETCURSEL, s->settings->time_range, 0);
      ShowKind(page, s->settings->report_type);
      return TRUE;
    case WM_COMMAND:
      if (!s) return FALSE;
      switch (LOWORD(wparam)) {
        case IDR_AREPORT_SHORT:
        case IDR_AREPORT_COMPLETE:
        case IDR_AREPORT_SUMMARY:
          // Choosing a kind changes just the state of the range box; the record keeps its old
          // values until IDOK.
          if (HIWORD(wparam) == BN_CLICKED)
            EnableWindow(GetDlgItem(page, IDC_AREPORT_RANGE), LOWORD(wparam) != IDR_AREPORT_SUMMARY);
          return TRUE;
        // Copies what the page shows into the record. The range is read even for a summary, where
        // its box is disabled but keeps its selection.
        case IDOK: {
          AlertReportSettings* r = s->settings;
          r->report_type = IsDlgButtonChecked(page, IDR_AREPORT_SHORT)      ? kShortReport
                           : IsDlgButtonChecked(page, IDR_AREPORT_COMPLETE) ? kCompleteReport
                                                                           : kSummaryReport;
          LRESULT range = SendDlgItemMessageA(page, IDC_AREPORT_RANGE, CB_GETCURSEL, 0, 0);
          // CB_GETCURSEL gives -1 when nothing is selected; that, or an index past kLast50,
          // becomes the whole log.
          r->time_range = range >= 0 && range <= kLast50 ? static_cast<int32_t>(range) : kAllOfLog;
          SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
          return TRUE;
        }
      }
      return FALSE;
    case WM_NCDESTROY:
      // The last message a window gets, so nothing uses the state after this. Deleting null is
      // harmless if the page never reached WM_INITDIALOG.
      delete s;
      SetWindowLongPtrA(page, GWLP_USERDATA, 0);
      return FALSE;
  }
  return FALSE;
}

}  // namespace

// The state is passed as the creation parameter and picked up in WM_INITDIALOG. It has to be on
// the heap because the page goes on using it after this function returns.
HWND CreateReportContentPage(HWND parent, const RECT& area, void* record, HWND tab, int index) {
  auto state = std::make_unique<PageState>(PageState{static_cast<AlertReportSettings*>(record), tab, index});
  HWND page = vxrep::CreateReportPage(AlertReportModule(), parent, area, IDD_AREPORT_CONTENT, ContentPageProc,
                                      reinterpret_cast<LPARAM>(state.get()));
  if (page) state.release();  // the page owns it now
  return page;
}

}  // namespace vxalrt::report
