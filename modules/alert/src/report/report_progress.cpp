// The progress dialog of an alert report run: it makes the report while it
// pumps its own messages, then shows, uploads or mails the result.
#include <cstdio>
#include <memory>

#include "alert_report.h"
#include "report_busy.h"
#include "report_destination.h"
#include "report_run_res.h"
#include "vx_ui.h"

namespace vxalrt::report {
namespace {

// Runs one report inside a modal dialog on the calling thread, driven by two posted messages.
// WM_INITDIALOG takes the report lock and posts the start message; Start makes the whole report
// while pumping messages, then posts the end message; Finish shows or sends the result and closes
// the dialog. A Progress object on RunAlertReport's stack holds the shared state and is reached
// through DWLP_USER. Because Start pumps, ProgressProc is entered again while Start is still on
// the stack, so the buttons only set a flag during a run.
constexpr UINT kStartMessage = 2024;
constexpr UINT kEndMessage = 3024;
constexpr char kCaption[] = "Alert Cartridge";
constexpr int kPictureNumber = 17;
constexpr UINT_PTR kNoticeTimer = 10000;
constexpr UINT kNoticeMs = 3000;

struct Progress {
  AlertReportRequest* request = nullptr;
  // Taken in WM_INITDIALOG and released in WM_DESTROY, both on the dialog's thread, as the lock
  // requires.
  std::unique_ptr<ReportBusyGuard> busy;
  // Null until Start has created the bar; Cancel uses this to tell a waiting dialog from a running
  // report.
  std::unique_ptr<AlertReportRun> run;
  std::string destination;  // before the run reads it in place
  HWND bar = nullptr;
  HFONT font = nullptr;
  volatile LONG cancel = 0;
  // Set by Stop and Cancel, and read by PumpReportDialog, which passes it to the run as a false
  // status.
  bool stop = false;
  bool ok = false;
  // Whether the current stage has had its range from a status call; cleared at each new stage.
  bool range_set = false;
};

// Passes pending messages of the dialog along; false once the dialog is
// gone or Stop was pressed.
bool PumpReportDialog(HWND dialog, Progress& p) {
  MSG msg;
  // A dispatched message may destroy the dialog, so the window is tested again before each one.
  while (IsWindow(dialog) && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // Messages that IsDialogMessageA handles, such as Tab and Enter, must not be dispatched a
    // second time.
    if (!IsDialogMessageA(dialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  return IsWindow(dialog) && !p.stop;
}

// Writes the END line that pairs with BEGIN in a quiet run's log, so any exit after BEGIN should
// come through here.
void End(HWND dialog, Progress& p, int result) {
  if (p.request->quiet) ReportMessage(dialog, *p.request, "END: foreground report");
  EndDialog(dialog, result);
}

void Fail(HWND dialog, Progress& p, const std::string& message) {
  if (!message.empty()) ReportMessage(dialog, *p.request, message);
  End(dialog, p, 0);
}

INT_PTR CALLBACK NoticeProc(HWND window, UINT message, WPARAM wp, LPARAM) {
  if (message == WM_INITDIALOG) {
    VXUI_CenterDialog(window);
    SetTimer(window, kNoticeTimer, kNoticeMs, nullptr);
    return TRUE;
  }
  if (message == WM_TIMER && wp == kNoticeTimer) {
    KillTimer(window, kNoticeTimer);
    // The notice is modeless, so it is closed with DestroyWindow; EndDialog is for modal dialogs.
    DestroyWindow(window);
    return TRUE;
  }
  return FALSE;
}

// Returns only when the report is made, has failed or was stopped. If the bar cannot be created,
// no run exists yet and the dialog is closed directly, without the end message.
void Start(HWND dialog, Progress& p) {
  AlertReportRequest& r = *p.request;
  p.bar = VXUI_CreateProgressBar(dialog, IDC_REPORT_BAR, p.font, &p.cancel);
  if (!IsWindow(p.bar)) return Fail(dialog, p, "Unable to create a progress bar.");
  p.run = std::make_unique<AlertReportRun>();
  AlertReportRun& run = *p.run;
  run.settings = r.settings;
  run.profile_name = r.profile_name;
  run.profile_id = r.profile_id;
  run.profile_host = r.profile_host;
  run.profile_type = r.profile_type;
  run.module_ini = r.module_ini;
  if (r.clock) run.clock = r.clock;
  const char* format = "%d%%";
  // Called from deep inside the run, and its answer decides whether the work goes on. The first
  // call with a range above 0 sets the bar's scale. Calls with 0 and 0, as while the log is read,
  // change only the text until then.
  run.status = [&, dialog](int position, int range, const char* text, bool done) {
    SetDlgItemTextA(dialog, IDC_REPORT_STATUS, text);
    if (r.observer) r.observer(dialog, text);
    if (done) return false;
    if (range > 0 && !p.range_set) {
      SendMessageA(p.bar, VXUI_PROGRESS_SETRANGE, range, 0);
      p.range_set = true;
    }
    if (p.range_set && position <= range) SendMessageA(p.bar, VXUI_PROGRESS_SETPOS, position, 0);
    return PumpReportDialog(dialog, p);
  };
  // A run of its own summary pass: the bar starts afresh for each stage.
  auto stage = [&](const char* caption, int range) {
    SendMessageA(p.bar, VXUI_PROGRESS_SETFORMAT, 0, reinterpret_cast<LPARAM>(caption));
    // A stage of unknown length passes 0 and gets a scale of 100.
    SendMessageA(p.bar, VXUI_PROGRESS_SETRANGE, range > 0 ? range : 100, 0);
    SendMessageA(p.bar, VXUI_PROGRESS_SETPOS, 0, 0);
  };
  stage(format, 100);
  // Refers to the local stage function, so run.stage may be called only until Start returns,
  // although the run itself lives longer.
  run.stage = [&](const char* caption, int range) {
    stage(caption, range);
    // Lets the next status call with a range set the scale anew for this stage.
    p.range_set = false;
  };
  auto ensure = [&, dialog](const std::string& folder) {
    return vxrep::EnsureReportDirectory(AlertReportModule(), dialog, folder, r.quiet);
  };
  std::string message;
  if (r.settings->report_type == kSummaryReport) {
    if (r.devices) run.devices = r.devices();
    stage("Creating report...%d%%", static_cast<int>(run.devices.size()));
    SetDlgItemTextA(dialog, IDC_REPORT_STATUS, "");
    p.ok = MakeSummaryReport(run, r.paths, r.runner, ensure, &message);
  } else {
    p.ok = MakeProfileReport(run, r.paths, r.runner, ensure, &message);
  }
  if (!p.ok && !message.empty()) ReportMessage(dialog, r, message);
  // Posted after success and failure alike, because this message is what closes the dialog once a
  // run exists. Posting it lets Start unwind before Finish begins.
  PostMessageA(dialog, kEndMessage, 0, 0);
}

// A quiet run to a file neither opens a browser nor sends anything; the finished file is its whole
// result. A failed delivery turns the result into 0 even though the report was made.
void Finish(HWND dialog, Progress& p) {
  AlertReportRequest& r = *p.request;
  int result = p.ok ? 1 : 0;
  if (p.ok) {
    // Nothing from here on reads the stop flag, so both buttons are hidden.
    ShowWindow(GetDlgItem(dialog, IDC_REPORT_STOP), SW_HIDE);
    ShowWindow(GetDlgItem(dialog, IDCANCEL), SW_HIDE);
    int type = r.settings->url_type;
    if (type == 0 && !r.quiet) {
      SetDlgItemTextA(dialog, IDC_REPORT_STATUS, "Launching browser...");
      HWND notice = CreateDialogParamA(r.resources, MAKEINTRESOURCEA(IDD_REPORT_NOTICE), dialog, NoticeProc, 0);
      if (notice) {
        SetDlgItemTextA(notice, IDC_REPORT_NOTICE_TEXT, "Launching browser to view the report...");
        ShowWindow(notice, SW_SHOW);
      }
      VXUI_ShowHTMDocument(dialog, p.run->report_file.c_str());
    } else if (type == 1 || type == 3) {
      SetDlgItemTextA(dialog, IDC_REPORT_STATUS, type == 1 ? "FTP upload..." : "e-mail upload...");
      const char* upload = type == 1 ? "FTP upload" : "e-mail upload";
      std::string error;
      if (p.run->delivery.empty()) {
        // The script listed no file: say so, or the run fails without a word.
        result = 0;
        ReportMessage(dialog, r, std::string(upload) + " failed: the report left no file to send.");
      } else if (!vxrep::DeliverReportFiles(p.bar, p.destination, r.settings->user, r.settings->password,
                                             p.run->delivery, &error)) {
        result = 0;
        ReportMessage(dialog, r, type == 3 ? std::string(upload) + " failed." : error);
      }
    }
  }
  End(dialog, p, result);
}

INT_PTR CALLBACK ProgressProc(HWND dialog, UINT message, WPARAM wp, LPARAM lp) {
  // Null until WM_INITDIALOG stores it, and some messages arrive before that, hence the tests for
  // p below.
  auto* p = reinterpret_cast<Progress*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      p = reinterpret_cast<Progress*>(lp);
      SetWindowLongPtrA(dialog, DWLP_USER, lp);
      AlertReportRequest& r = *p->request;
      // A foreground guard waits while another thread holds the lock, dispatching messages
      // meanwhile. It is refused only when this thread holds the lock already.
      p->busy = std::make_unique<ReportBusyGuard>(false);
      if (!p->busy->held()) {
        ReportMessage(dialog, r, "Another alert report is being made; try again when it is done.");
        // Closed without End, since BEGIN has not been logged yet.
        EndDialog(dialog, 0);
        return TRUE;
      }
      if (r.quiet) ReportMessage(dialog, r, "BEGIN: foreground report");
      std::string log = r.paths.module_folder + "VXM_ALRT.LOG";
      // Checked here so that a missing log is reported before any work starts. A summary report
      // does not read the log.
      if (r.settings->report_type != kSummaryReport && GetFileAttributesA(log.c_str()) == INVALID_FILE_ATTRIBUTES) {
        Fail(dialog, *p, "Unable to locate the status log file\r\n" + log + ".");
        return TRUE;
      }
      p->font = VXUI_GetBoldFaceFont(dialog);
      if (p->font) SendDlgItemMessageA(dialog, IDC_REPORT_STATUS, WM_SETFONT, reinterpret_cast<WPARAM>(p->font), 0);
      VXUI_SubclassFancyBitmap(GetDlgItem(dialog, IDC_REPORT_PICTURE), VXUI_GetBitmapResource(kPictureNumber),
                               VXUI_GetBitmapInstance());
      VXUI_CenterDialog(dialog);
      // Posted rather than called, so that WM_INITDIALOG can return and the dialog can appear
      // before the long work begins.
      PostMessageA(dialog, kStartMessage, 0, 0);
      return TRUE;
    }
    case kStartMessage:
      if (p) Start(dialog, *p);
      return TRUE;
    case kEndMessage:
      if (p) Finish(dialog, *p);
      return TRUE;
    case WM_COMMAND:
      if (!p) return FALSE;
      if (LOWORD(wp) == IDC_REPORT_STOP) {
        p->stop = true;
        return TRUE;
      }
      if (LOWORD(wp) == IDCANCEL) {
        // During a run Cancel stops it; the end message closes the dialog.
        p->stop = true;
        // Before a run exists there is no end message to wait for, so the dialog closes at once.
        if (!p->run) End(dialog, *p, 0);
        return TRUE;
      }
      return FALSE;
    case WM_DESTROY:
      if (p) {
        VXUI_UnsubclassWindow(GetDlgItem(dialog, IDC_REPORT_PICTURE));
        p->busy.reset();
      }
      return FALSE;
  }
  return FALSE;
}

}  // namespace

// A quiet request must not block on a message box, so its text goes to the request's own log
// function, or to the scheduler log if there is none, with the time in front.
void ReportMessage(HWND owner, const AlertReportRequest& request, const std::string& text) {
  if (!request.quiet) {
    MessageBoxA(owner, text.c_str(), kCaption, MB_OK | MB_ICONSTOP);
    return;
  }
  char when[VXUI_DATETIME_LEN] = "";
  VXUI_GetDateTime(when);
  std::string line = std::string(when) + ", " + text;
  if (request.log) request.log(line.c_str());
  else VXUI_WriteSchedulerLogFile(request.resources, kCaption, line.c_str());
}

int RunAlertReport(HWND parent, AlertReportRequest& request) {
  Progress p;
  p.request = &request;
  // Copied before the dialog runs, because the run cuts the destination in place: "box/r.htm"
  // would be left as "box", while the delivery gets the full text.
  p.destination = request.settings->destination;
  INT_PTR result = DialogBoxParamA(request.resources, MAKEINTRESOURCEA(IDD_REPORT_PROGRESS), parent, ProgressProc,
                                   reinterpret_cast<LPARAM>(&p));
  // DialogBoxParamA gives -1 or 0 when the dialog cannot be created, and both count as failure.
  return result > 0 ? 1 : 0;
}

}  // namespace vxalrt::report
