// The log-view driver: the profile's logs brought up to date under a
// progress dialog, the engine's text report of them (standard or detailed
// view, in the chosen order and range) shown in the viewer while it is
// built, and for an unattended run saved where the event says.
#include <cstdio>
#include <cstring>

#include "create_report.h"
#include "report_run.h"
#include "language.h"
#include "log_ids.h"
#include "log_view.h"
#include "module_state.h"
#include "progress_dialog.h"
#include "report_viewer.h"

namespace vxlog {
namespace {

bool IsScheduled(const ReportRunContext* c) { return c && c->event; }

int Selection(HWND dialog, int id) {
  const LRESULT at = SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0);
  return at < 0 ? 0 : static_cast<int>(at);
}

// The folder the engine's text files go to: the current folder.
std::string TemporaryFolder() {
  char path[MAX_PATH] = "";
  if (!GetTempFileNameA(".", "0000_", 0, path)) return ".\\";
  DeleteFileA(path);  // only its name was wanted
  char full[MAX_PATH] = "";
  GetFullPathNameA(path, sizeof full, full, nullptr);
  std::string name = full;
  return name.substr(0, name.find_last_of('\\') + 1);
}

// Shows the session in the viewer while the engine builds it; returns the
// peek's last word. The viewer closes at once in an unattended run, after
// saving; otherwise when the user closes it.
// *saved is false when an unattended run's output could not be written.
WORD ShowSession(HWND owner, ReportSession* session, AnalysisProfile* profile, int order, ReportRunContext* context,
                 bool* saved) {
  ViewerRecord record;
  record.kind = kViewReportSession;
  record.session = session;
  record.view_kind = order;
  record.report_name = profile->Description;
  record.unattended = context->event;
  record.help_context = 4116;
  record.tab_count = kViewerTabStops;
  for (WORD k = 0; k < kViewerTabStops; ++k) record.tabs[k] = static_cast<WORD>((k + 1) * 8);
  HWND viewer = CreateDialogIndirectParamA(module().instance, GetDialogTemplate(IDD_TEXT_VIEWER), owner, MegaViewDlg,
                                           reinterpret_cast<LPARAM>(&record));
  if (!viewer) return REPORT_PEEK_FAILED;
  WORD answer = REPORT_PEEK_AGAIN;
  ULONGLONG last_pump = GetTickCount64();
  bool fresh = false;
  while (!record.done && !record.closing) {
    DWORD updated = 0;
    WORD got = 0;
    answer = RIR_PeekReport(session, &updated, &got);
    fresh = fresh || updated;
    if (answer != REPORT_PEEK_AGAIN) break;
    // Showing and pumping at every record would cost more than the work.
    if (GetTickCount64() - last_pump < 50) continue;
    last_pump = GetTickCount64();
    if (fresh) SendMessageA(viewer, kViewerProgress, 0, 0);
    fresh = false;
    PeekMessageCallback();
  }
  SendMessageA(viewer, kViewerProgress, 0, 0);
  SendMessageA(viewer, kViewerComplete, 0, 0);
  if (answer == REPORT_PEEK_FAILED)
    DisplayReportError(owner, nullptr, nullptr, IDS_VIEW_TERMINATED_CAPTION, IDS_VIEW_DISK_FULL, FALSE);
  if (context->event) {
    SendMessageA(viewer, WM_COMMAND, MAKEWPARAM(IDC_VIEWER_SAVE, BN_CLICKED), 0);
    SendMessageA(viewer, WM_CLOSE, 0, 0);
  }
  while (!record.closing && IsWindow(viewer)) {
    PeekMessageCallback();
    if (!record.closing) MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
  }
  *saved = !record.save_failed;
  DestroyWindow(viewer);
  SetFocus(owner);
  return answer;
}

}  // namespace

int RunLogView(HWND dialog, AnalysisProfile* profile, WORD range, ReportRunContext* context) {
  RunMessagesScope messages(context);
  const bool scheduled = IsScheduled(context);
  BOOL cancel = 0;
  StartProgressDialog(dialog, &cancel, LoadLngString(IDS_VIEW_COLLECTING, 2), scheduled ? SW_HIDE : SW_SHOW);
  PeekMessageCallback();
  UpdateReportProgress(0);
  // The fetch says why it failed, where the run's user sees it.
  const bool fetched = FetchProfileLogs(dialog, profile, &cancel) == FetchOutcome::kCompleted;
  if (fetched) RefreshRangeFields(dialog, range, profile);
  EndProgressDialog();
  int result = 0;
  if (fetched) {
    const DWORD kind = Selection(dialog, IDC_SET_REPORT_VIEW_TYPE) == 1 ? REPORT_KIND_DETAILED : REPORT_KIND_STANDARD;
    const int order = Selection(dialog, IDC_SET_REPORT_ORDER);
    time_t start = 0, stop = 0;
    RangeTimes(dialog, range, profile, &start, &stop);
    if (stop < start) {
      DisplayReportError(dialog, nullptr, nullptr, IDS_VIEW_RANGE_CAPTION, IDS_VIEW_RANGE_TEXT, FALSE);
    } else {
      const std::string folder = TemporaryFolder();
      const std::string file_name = std::string(profile->szFileName) + "." + profile->szFileExt;
      WORD status = 0;
      ReportSession* session =
          RIR_Cre8Report(dialog, profile, file_name.c_str(), profile->Description, folder.c_str(), 76, kind,
                         static_cast<DWORD>(start), static_cast<DWORD>(stop), kind, static_cast<DWORD>(order),
                         "(Default)", "English", profile->Description, nullptr, 0, 0, &status);
      if (!session) {
        char why[200] = "";
        ADT_GetErrorTxtMsg(status, why, sizeof why);
        char text[500];
        snprintf(text, sizeof text, LoadLngString(IDS_VIEW_CREATE_FAILED, 2), why);
        DisplayReportError(dialog, nullptr, text, IDS_VIEW_CREATE_CAPTION, 0, FALSE);
      } else {
        bool saved = true;
        const WORD answer = ShowSession(dialog, session, profile, order, context, &saved);
        // An unattended view whose output was not written has failed.
        result = answer == REPORT_PEEK_FAILED || !saved ? 0 : 1;
        RIR_CloseReport(session, &status);
      }
    }
  }
  RIR_FreeURL(profile);
  RIR_CloseODBC(nullptr);
  return result;
}

}  // namespace vxlog
