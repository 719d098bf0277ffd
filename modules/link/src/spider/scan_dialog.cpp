// The scan dialog: starts the engine, shows what the workers do, and runs
// the stop sequence (end the workers, clean up, save).
#include "scan_dialog.h"

#include <cstdio>

#include "link_db.h"
#include "link_engine.h"
#include "link_module.h"
#include "link_report.h"
#include "link_scan_res.h"
#include "vx_ui.h"

namespace vxlink {
namespace {

// Runs one scan from a modal dialog and gives a live view of its workers. LinkScan_RunDialog keeps
// a ScanDialog on its stack; Init stores the pointer in DWLP_USER, hands over to LinkScan_DlgProc
// and posts kStartMessage, on which Start brings up the engine and two timers. The counter timer
// repaints and looks for the end. A finished scan, lack of memory, a failed start and the button
// all arrive as IDCANCEL, so Stop is the common way out. Its order matters: workers first, then
// engine cleanup, then save and report.
constexpr UINT kStartMessage = 9025;
constexpr UINT_PTR kClockTimer = 10000;
// The counters, the status line and the LEDs are refreshed ten times a
// second: the workers only count and store their state, and the dialog's
// thread reads, which costs them nothing.
constexpr UINT_PTR kCounterTimer = 10001;

// Lives on the stack of LinkScan_RunDialog while the modal loop runs. The dialog only borrows it
// through DWLP_USER, and data belongs to the caller.
struct ScanDialog {
  LinkAnalysisDataStruct* data;
  HFONT bold = nullptr;
  // Set by the first Stop and not cleared; later IDCANCEL messages and end checks then do nothing.
  bool stopping = false;
  DWORD start = 0;
};

// Gives null for messages that come before WM_INITDIALOG, such as WM_SETFONT, because Init has not
// stored the pointer yet. Callers test for that.
ScanDialog* Of(HWND dialog) { return reinterpret_cast<ScanDialog*>(GetWindowLongPtrA(dialog, DWLP_USER)); }

void Status(HWND dialog, const LinkAnalysisDataStruct* data, const char* text, bool log = true) {
  SetDlgItemTextA(dialog, IDT_SCAN_STATUS, text);
  if (log && data->unattended) LinkModule_ReportError(data, text);
}

void ShowCounters(HWND dialog, LinkAnalysisDataStruct* data) {
  const struct {
    int item;
    int counter;
  } items[] = {{IDT_SCAN_FOUND, kCountLinksFound}, {IDT_SCAN_PARSED, kCountPagesParsed},
               {IDT_SCAN_EXPLORED, kCountExplored}, {IDT_SCAN_BROKEN, kCountBroken},
               {IDT_SCAN_KB, kCountKBReceived},     {IDT_SCAN_OUTSIDE, kCountOutside}};
  for (const auto& i : items) {
    char text[16];
    snprintf(text, sizeof text, "%ld", static_cast<long>(data->counters[i.counter]));
    char old[16];
    GetDlgItemTextA(dialog, i.item, old, sizeof old);
    // Writing only on a change avoids repainting numbers that stand still. Both buffers hold any
    // 32-bit count with its sign, so truncation cannot upset the comparison.
    if (strcmp(old, text) != 0) SetDlgItemTextA(dialog, i.item, text);
  }
  if (data->flags & LINK_WORKERS_RUNNING) {
    char url[1024];
    LinkScan_CurrentUrl(data, url, sizeof url);
    if (url[0]) SetDlgItemTextA(dialog, IDT_SCAN_STATUS, url);
  }
}

void CreateLeds(HWND dialog, LinkAnalysisDataStruct* data) {
  HWND strip = GetDlgItem(dialog, IDC_SCAN_LEDS);
  RECT r;
  GetWindowRect(strip, &r);
  // GetWindowRect gives screen coordinates, but child windows are placed in the dialog's client
  // area. Passing two points converts both corners of the rectangle.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  InflateRect(&r, -2, -2);
  int count = data->numThreads < 1 ? 1 : (data->numThreads > LINK_MAX_THREADS ? LINK_MAX_THREADS : data->numThreads);
  // Integer division leaves the remainder empty at the right: 100 pixels for 3 LEDs give 33 each
  // and 1 unused.
  int width = (r.right - r.left) / count;
  for (int i = 0; i < count; ++i)
    CreateWindowExA(0, kLedClass, "", WS_CHILD | WS_VISIBLE, r.left + i * width, r.top, width, r.bottom - r.top,
                    dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kLedFirst + i)), ModuleInstance(), data);
}

// Walks every possible LED id; GetDlgItem returns null for those CreateLeds did not make.
void ShowLeds(HWND dialog, int show) {
  for (int i = 0; i < LINK_MAX_THREADS; ++i)
    if (HWND led = GetDlgItem(dialog, kLedFirst + i)) ShowWindow(led, show);
}

void Start(HWND dialog, ScanDialog* s) {
  LinkAnalysisDataStruct* data = s->data;
  memset(data->counters, 0, sizeof data->counters);
  if (!LinkLed_Register()) {
    LinkModule_ReportError(data, "Unable to register LED window class.");
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    return;
  }
  Status(dialog, data, "Creating threads...", false);
  CreateLeds(dialog, data);
  Status(dialog, data, "Starting analysis...", false);
  s->start = GetTickCount();
  if (VXLA_AnalysisEngineStartUp(dialog, data)) {
    // The timers begin only once the engine is up, so no tick can look for the end of a scan that
    // never started.
    SetTimer(dialog, kClockTimer, 1000, nullptr);
    SetTimer(dialog, kCounterTimer, 100, nullptr);
    // Init hid this button. WM_CLOSE checks its visibility, so closing the window also takes
    // effect only from here on.
    ShowWindow(GetDlgItem(dialog, IDCANCEL), SW_SHOW);
    if (data->flags & LINK_DEBUG_MODE) ShowWindow(GetDlgItem(dialog, IDB_SCAN_THREADS), SW_SHOW);
  } else {
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  }
}

void Tick(HWND dialog, ScanDialog* s) {
  LinkAnalysisDataStruct* data = s->data;
  // The unsigned subtraction gives the right span even when GetTickCount wraps to 0 between the
  // two readings.
  data->elapsedSeconds = static_cast<int32_t>((GetTickCount() - s->start) / 1000);
  char text[32];
  int t = data->elapsedSeconds;
  // For example, 3725 seconds give 1 hour, 62 % 60 = 2 minutes and 5 seconds: 01:02:05.
  snprintf(text, sizeof text, "%02d:%02d:%02d", t / 3600, t / 60 % 60, t % 60);
  SetDlgItemTextA(dialog, IDT_SCAN_ELAPSED, text);
}

// The end of a scan is looked for on the counter timer, not once a second:
// a short scan would otherwise spend up to a second finished but open.
void CheckEnd(HWND dialog, ScanDialog* s) {
  LinkAnalysisDataStruct* data = s->data;
  if (s->stopping) return;
  if (LinkScan_OutOfMemory(data)) {
    Status(dialog, data, "Insufficient memory");
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  } else if (LinkScan_IsComplete(data)) {
    // Must be set before the posted message is handled, because Stop passes this flag to
    // LinkDb_Save. A scan ended for lack of memory reaches Stop without it. The atomic OR keeps
    // bits that another thread sets atomically in the same word.
    InterlockedOr(reinterpret_cast<volatile LONG*>(&data->flags), LINK_SCAN_COMPLETE);
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  }
}

// The report of the saved database, with its progress where the LEDs were
// and its steps on the status line.
void Report(HWND dialog, LinkAnalysisDataStruct* data) {
  if (data->unattended) LinkModule_ReportError(data, "Generating report");
  HWND strip = GetDlgItem(dialog, IDC_SCAN_LEDS);
  ShowWindow(strip, SW_SHOW);
  HWND bar = VXUI_CreateProgressBar(dialog, IDC_SCAN_LEDS, reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0)),
                                    nullptr);
  if (bar) SendMessageA(bar, VXUI_PROGRESS_SETFORMAT, 0, reinterpret_cast<LPARAM>("Creating summary...%d%%"));
  VXLA_GenerateLinkAnalysisSummary(dialog, data, bar, GetDlgItem(dialog, IDT_SCAN_STATUS));
  if (bar) DestroyWindow(bar);
}

// Also closes a dialog whose engine did not start: the worker step is skipped when
// LINK_WORKERS_RUNNING is clear, and the rest still runs. The guard is needed because a button
// press and a posted IDCANCEL can both be waiting in the queue.
void Stop(HWND dialog, ScanDialog* s) {
  if (s->stopping) return;
  s->stopping = true;
  LinkAnalysisDataStruct* data = s->data;
  InterlockedOr(reinterpret_cast<volatile LONG*>(&data->flags), LINK_STOP_REQUESTED);
  if (data->unattended) LinkModule_ReportError(data, "Stopping link analysis");
  if (data->flags & LINK_WORKERS_RUNNING) {
    Status(dialog, data, "Closing down all active threads...", false);
    LinkScan_StopWorkers(data);
  }
  KillTimer(dialog, kCounterTimer);
  // A last refresh after the workers were stopped, so the totals include what they counted since
  // the last tick.
  ShowCounters(dialog, data);
  ShowWindow(GetDlgItem(dialog, IDB_SCAN_THREADS), SW_HIDE);
  if (IsWindow(data->threadStatusWindow)) DestroyWindow(data->threadStatusWindow);
  data->threadStatusWindow = nullptr;
  ShowLeds(dialog, SW_HIDE);
  VXLA_AnalysisEngineCleanUp(dialog, data);
  Status(dialog, data, "Saving data files...", false);
  const BOOL complete = (data->flags & LINK_SCAN_COMPLETE) != 0;
  // A report is made only from a saved database. When the save fails, the request bit is dropped;
  // the dialog still ends with 1.
  if (LinkDb_Save(data, complete)) {
    if (data->flags & LINK_REPORT_ASKED) Report(dialog, data);
  } else {
    if (complete) LinkModule_ReportError(data, "Couldn't create the final database file.");
    data->flags &= ~LINK_REPORT_ASKED;
  }
  EndDialog(dialog, 1);
}

}  // namespace

INT_PTR CALLBACK LinkScan_DlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  ScanDialog* s = Of(dialog);
  switch (message) {
    case WM_INITDIALOG: {
      // lparam is the ScanDialog of LinkScan_RunDialog.
      return TRUE;
    }
    case kStartMessage:
      if (s) Start(dialog, s);
      return TRUE;
    case WM_TIMER:
      if (s && wparam == kClockTimer) Tick(dialog, s);
      if (s && wparam == kCounterTimer) {
        ShowCounters(dialog, s->data);
        LinkLed_Refresh(dialog, s->data);
        CheckEnd(dialog, s);
      }
      return TRUE;
    case WM_COMMAND:
      if (!s) return FALSE;
      if (LOWORD(wparam) == IDCANCEL) {
        Stop(dialog, s);
      } else if (LOWORD(wparam) == IDB_SCAN_THREADS) {
        if (IsWindow(s->data->threadStatusWindow)) {
          DestroyWindow(s->data->threadStatusWindow);
          s->data->threadStatusWindow = nullptr;
        } else if (!s->stopping) {
          s->data->threadStatusWindow =
              CreateDialogParamA(ModuleInstance(), MAKEINTRESOURCEA(IDD_LINK_THREADS), dialog,
                                 LinkScan_ThreadStatusDlgProc, reinterpret_cast<LPARAM>(s->data));
          ShowWindow(s->data->threadStatusWindow, SW_SHOW);
        }
      }
      return TRUE;
    case WM_CLOSE:
      // Returning TRUE keeps the default dialog procedure from turning WM_CLOSE into an IDCANCEL
      // of its own.
      if (IsWindowVisible(GetDlgItem(dialog, IDCANCEL))) PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
      return TRUE;
    case WM_DESTROY:
      // Stop kills only the counter timer, so the clock timer runs until here.
      KillTimer(dialog, kClockTimer);
      KillTimer(dialog, kCounterTimer);
      return FALSE;
    default:
      return FALSE;
  }
}

namespace {

// Serves until WM_INITDIALOG, the one message whose lparam carries the ScanDialog, then replaces
// itself with LinkScan_DlgProc.
INT_PTR CALLBACK Init(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != WM_INITDIALOG) return LinkScan_DlgProc(dialog, message, wparam, lparam);
  auto* s = reinterpret_cast<ScanDialog*>(lparam);
  SetWindowLongPtrA(dialog, DWLP_USER, lparam);
  SetWindowLongPtrA(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(LinkScan_DlgProc));
  LinkAnalysisDataStruct* data = s->data;
  data->scanDialog = dialog;
  LOGFONTA lf = {};
  GetObjectA(reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0)), sizeof lf, &lf);
  lf.lfWeight = FW_BOLD;
  // LinkScan_RunDialog deletes this font after the modal loop, when the labels that use it are
  // gone.
  s->bold = CreateFontIndirectA(&lf);
  for (int id : {IDT_SCAN_LABEL_FOUND, IDT_SCAN_LABEL_PARSED, IDT_SCAN_LABEL_EXPLORED, IDT_SCAN_LABEL_BROKEN,
                 IDT_SCAN_LABEL_KB, IDT_SCAN_LABEL_OUTSIDE})
    SendDlgItemMessageA(dialog, id, WM_SETFONT, reinterpret_cast<WPARAM>(s->bold), FALSE);
  SetDlgItemTextA(dialog, IDT_SCAN_STATUS, "");
  if (data->description[0]) SetWindowTextA(dialog, data->description);
  RECT r, screen;
  GetWindowRect(dialog, &r);
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &screen, 0);
  // Uses left + right and not the width, so that a work area with an offset works: from 100 to
  // 1100, a dialog 400 wide goes to (1200 - 400) / 2 = 400.
  SetWindowPos(dialog, nullptr, (screen.right + screen.left - (r.right - r.left)) / 2,
               (screen.bottom + screen.top - (r.bottom - r.top)) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ShowWindow(GetDlgItem(dialog, IDCANCEL), SW_HIDE);
  if (data->unattended) LinkModule_ReportError(data, "Starting link analysis");
  // Posted and not called, so that WM_INITDIALOG can return before the engine starts.
  PostMessageA(dialog, kStartMessage, 0, 0);
  return TRUE;
}

}  // namespace

INT_PTR LinkScan_RunDialog(HWND owner, LinkAnalysisDataStruct* data) {
  ScanDialog s = {data};
  // A completion bit left from an earlier run would make Stop save a cancelled scan as complete.
  data->flags &= ~(LINK_STOP_REQUESTED | LINK_SCAN_COMPLETE);
  INT_PTR result = DialogBoxParamA(ModuleInstance(), MAKEINTRESOURCEA(IDD_LINK_SCAN), owner, Init,
                                   reinterpret_cast<LPARAM>(&s));
  data->scanDialog = nullptr;
  if (s.bold) DeleteObject(s.bold);
  LinkScan_Free(data);
  return result;
}

// ---- Thread Status ----------------------------------------------------------

namespace {

constexpr UINT_PTR kThreadTimer = 1;

// States count from 1, so state 2 reads names[1], "resolved". A value outside 1 to 6 other than
// kLedAborted reads as waiting.
const char* StateText(LONG state) {
  static const char* const names[] = {"waiting", "resolved", "connected", "sending", "receiving", "disconnected"};
  if (state == kLedAborted) return "aborted";
  return state >= 1 && state <= 6 ? names[state - 1] : "waiting";
}

void ShowThreads(HWND dialog, LinkAnalysisDataStruct* data) {
  LinkScanState* scan = ScanOf(data);
  if (!scan || !(data->flags & LINK_WORKERS_RUNNING)) return;
  for (size_t i = 0; i < THREAD_LINES && i < scan->workers.size(); ++i) {
    const LinkWorkerBlock& b = *scan->workers[i];
    // The worker changes these while it runs: read them bounded.
    char host[64], path[1024];
    memcpy(host, b.host, sizeof host);
    host[sizeof host - 1] = 0;
    memcpy(path, b.path, sizeof path);
    path[sizeof path - 1] = 0;
    bool outside_web = (b.pageFlags & LINK_PAGE_OUTSIDE) &&
                       (b.schemeKind == LINK_SCHEME_HTTP || b.schemeKind == LINK_SCHEME_HTTPS);
    char line[129];
    snprintf(line, sizeof line, "%d: %s: %s%s", static_cast<int>(i + 1), StateText(b.ledState),
             outside_web ? host : "", path);
    char old[129];
    GetDlgItemTextA(dialog, IDT_THREAD_FIRST + static_cast<int>(i), old, sizeof old);
    // Both buffers have the same size, so a long path cut to 128 characters still compares equal
    // to the text shown.
    if (strcmp(old, line) != 0) SetDlgItemTextA(dialog, IDT_THREAD_FIRST + static_cast<int>(i), line);
  }
}

}  // namespace

INT_PTR CALLBACK LinkScan_ThreadStatusDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* data = reinterpret_cast<LinkAnalysisDataStruct*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(dialog, DWLP_USER, lparam);
      SetTimer(dialog, kThreadTimer, 125, nullptr);
      // data was read before the pointer was stored, so lparam has to be used here.
      ShowThreads(dialog, reinterpret_cast<LinkAnalysisDataStruct*>(lparam));
      return TRUE;
    case WM_TIMER:
      if (data) ShowThreads(dialog, data);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) DestroyWindow(dialog);
      return TRUE;
    case WM_CLOSE:
      // The window is modeless, made with CreateDialogParamA, so it ends with DestroyWindow and
      // not EndDialog.
      DestroyWindow(dialog);
      return TRUE;
    case WM_DESTROY:
      KillTimer(dialog, kThreadTimer);
      // Clears the shared handle when the user closes the window, so that the next button press
      // opens a new one.
      if (data && data->threadStatusWindow == dialog) data->threadStatusWindow = nullptr;
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace vxlink
