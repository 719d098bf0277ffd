#include "report_loop.h"

#include <cstddef>
#include <cstdint>

#include "module_state.h"
#include "progress_dialog.h"
#include "vx_remote_status.h"
#include "vx_ui.h"

namespace vxlog {
namespace {

// How often the analysis loop lets the window system in: often enough for
// the dialog to answer at once, rarely enough that pumping (a server round
// trip under Wine, about a millisecond on a busy machine) stays a small
// share of the run; every 20 ms it was near 3% of a long analysis.
constexpr ULONGLONG kPumpIntervalMs = 50;

}  // namespace

ReportLoopState& report_loop() {
  static ReportLoopState state;
  return state;
}

bool PumpDue() {
  ReportLoopState& loop = report_loop();
  const ULONGLONG now = GetTickCount64();
  if (now - loop.last_pump < kPumpIntervalMs) return false;
  loop.last_pump = now;
  return true;
}

BOOL* ModuleCancelFlag() { return &report_loop().module_cancel; }

void WriteSchedulerLog(const std::string& line) {
  VXUI_WriteSchedulerLogFile(module().instance, line.c_str(), nullptr);
}

std::string RemoteStatusPath(const std::string& target) {
  const size_t slash = target.find_last_of('\\');
  return (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + VX_REMOTE_STATUS_FILE_NAME;
}

void WriteRemoteStatusWord(const std::string& target, WORD value) {
  HANDLE f = CreateFileA(RemoteStatusPath(target).c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  DWORD put = 0;
  constexpr DWORD at = offsetof(RemoteReportStatusFile, Status);
  const uint16_t status = value;
  if (SetFilePointer(f, at, nullptr, FILE_BEGIN) == at) WriteFile(f, &status, sizeof status, &put, nullptr);
  FlushFileBuffers(f);
  CloseHandle(f);
}

}  // namespace vxlog

using namespace vxlog;

extern "C" BOOL WINAPI PeekMessageCallback(void) {
  MSG m;
  BOOL any = FALSE;
  while ((any = PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) != FALSE) {
    if (m.message == WM_QUIT) {
      // Left for the loop that owns the thread.
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    HWND dialog = ProgressWindow();
    if (dialog && IsDialogMessageA(dialog, &m)) continue;
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  return any;
}

extern "C" int WINAPI SummaryPeekMessageCallback(int percent) {
  ReportLoopState& loop = report_loop();
  // Called for every step of the summary's output. The bar moves whenever
  // its value changes (a hundred times at most, whatever else took the
  // pump's turn); messages are pumped at the pumps' pace.
  if (percent >= 0 && percent <= 100 && percent != loop.summary_percent) {
    loop.summary_percent = percent;
    UpdateReportProgress(static_cast<WORD>(percent));
  }
  if (PumpDue()) PeekMessageCallback();
  if (loop.module_cancel) {
    loop.module_cancel = 0;
    return 0;
  }
  // Cancel stops the writing as it stops the reading.
  if (loop.cancel && *loop.cancel == 2) return 0;
  return 1;
}

extern "C" int WINAPI UpdateStatusCallback(int is_file, const char* text, int kind) {
  ReportLoopState& loop = report_loop();
  if (is_file && text) {
    const char* name = text;
    for (const char* p = text; *p; ++p)
      if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
    loop.output_files.push_back(std::string(kind == 1 ? "+" : "-") + name);
  } else if (!is_file && text) {
    if (kind) GetStatusDialogCaption(const_cast<char*>(text));
    else loop.status_text = text;
  }
  // Called for every chart and section the summary writes: the status line
  // shows the latest text, and messages are pumped, at the pumps' pace.
  if (!PumpDue()) return FALSE;
  if (!loop.status_text.empty()) {
    SetStatusDialogText(loop.status_text.c_str());
    loop.status_text.clear();
  }
  return PeekMessageCallback();
}
