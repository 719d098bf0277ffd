// Running a scan under the data-path lock, the lock itself with its wait
// dialog, and the site manager's shut-down event.
#include "link_run.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "link_module.h"
#include "link_module_res.h"
#include "link_report.h"
#include "scan_dialog.h"
#include "vx_ui.h"
#include "vx_win_barrier.h"
#include "vxla.h"

namespace vxlink {
namespace {

// Two callers of this process take turns, the wait dialog included.
CRITICAL_SECTION* LockSection() {
  // The initialiser of the second static runs once, and C++ makes other threads wait for it, so no
  // caller gets a section that is not yet initialised.
  static CRITICAL_SECTION section;
  static bool ready = [] {
    InitializeCriticalSection(&section);
    return true;
  }();
  (void)ready;
  return &section;
}

constexpr UINT_PTR kRetryTimer = 1;
constexpr UINT kRetryMs = 1000;

// Lives on the stack of VXLA_CreateMutexEx, which is enough because the dialog is modal. The
// dialog gets the name through it and hands the handle back in mutex.
struct WaitState {
  std::string name;
  HANDLE mutex = nullptr;
};

// A fresh handle when nobody else holds the name, else null.
HANDLE TryCreate(const std::string& name) {
  // The mutex is created unowned, since the existence of the name is the lock. This also shuts out
  // a second run in the same process.
  HANDLE h = CreateMutexA(nullptr, FALSE, name.c_str());
  // For a name in use CreateMutexA still succeeds and opens the existing object. That handle must
  // be closed, or it would itself keep the name taken after the holder leaves.
  if (h && GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(h);
    return nullptr;
  }
  return h;
}

INT_PTR CALLBACK WaitProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) SetWindowLongPtrA(dialog, DWLP_USER, lparam);
  // Null for messages that arrive before WM_INITDIALOG has stored the pointer, hence the test of w
  // below.
  auto* w = reinterpret_cast<WaitState*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetDlgItemTextA(dialog, IDT_MUTEX_WAIT_TEXT, "Waiting for the Vexlanes Link Analysis file to become available...");
      VXUI_CenterDialog(dialog);
      SetTimer(dialog, kRetryTimer, kRetryMs, nullptr);
      return TRUE;
    case WM_TIMER:
      // A failed try stores null again, so the dialog stays up until a tick gets the name or the
      // user cancels.
      if (w && wparam == kRetryTimer && (w->mutex = TryCreate(w->name)) != nullptr) {
        KillTimer(dialog, kRetryTimer);
        EndDialog(dialog, IDOK);
      }
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wparam) == IDCANCEL) {
        KillTimer(dialog, kRetryTimer);
        EndDialog(dialog, IDCANCEL);
      }
      return TRUE;
  }
  return FALSE;
}

}  // namespace

std::string LinkScan_MutexName(const char* data_path) {
  std::string name = data_path ? data_path : "";
  // "C:\Data\a.db" becomes "C:_DATA_A.DB". Windows reserves the backslash in object names for
  // namespace prefixes, and upper case lets spellings that differ only in case meet on one lock.
  // The unsigned char cast keeps toupper defined for bytes above 127.
  for (char& c : name) c = c == '\\' ? '_' : static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return name;
}

}  // namespace vxlink

using namespace vxlink;

extern "C" {

HANDLE WINAPI VXLA_CreateMutexEx(HWND parent, const char* data_path, BOOL ask, BOOL wait) try {
  if (!data_path) return nullptr;
  EnterCriticalSection(LockSection());
  // Leaves the section on each return below, and also when an exception unwinds.
  struct Leave {
    ~Leave() { LeaveCriticalSection(LockSection()); }
  } leave;
  const std::string name = LinkScan_MutexName(data_path);
  OutputDebugStringA((name + "\r\n").c_str());
  if (HANDLE h = TryCreate(name)) return h;
  if (ask) {
    char question[1024];
    snprintf(question, sizeof question,
             "The Vexlanes Link Analysis file\r\n\"%s\"\r\nis currently in use.\r\nDo you want to wait until it's "
             "available?",
             data_path);
    if (MessageBoxA(parent, question, "Vexlanes", MB_YESNO | MB_ICONQUESTION) != IDYES) return nullptr;
  }
  // ask and wait are independent: with ask off and wait on, the dialog opens without a question.
  if (!wait) return nullptr;
  WaitState state;
  state.name = name;
  if (DialogBoxParamA(ModuleInstance(), MAKEINTRESOURCEA(IDD_LINK_MUTEX_WAIT), parent, WaitProc,
                      reinterpret_cast<LPARAM>(&state)) != IDOK) {
    if (state.mutex) CloseHandle(state.mutex);
    return nullptr;
  }
  return state.mutex;
} VXW_BARRIER(nullptr)

void WINAPI VXLA_DestroyMutexEx(HANDLE* handle) {
  // Closing the last handle frees the name for the next run. Nulling the caller's variable makes a
  // second call do nothing.
  if (handle && *handle) {
    CloseHandle(*handle);
    *handle = nullptr;
  }
}

HANDLE WINAPI VXLA_CreateSiteMgrEvent(void) try {
  char folder[VXUI_PATH_LEN], program[VXUI_PATH_LEN];
  VXUI_GetLocalDirectory(ModuleInstance(), folder);
  VXUI_ConstructFullFilename(folder, "sitemap.exe", program);
  // Manual reset and initially unsignalled. If the event already exists, the call opens it and
  // leaves its state alone, so processes that build the same program path share one event.
  return CreateEventA(nullptr, TRUE, FALSE, LinkScan_MutexName(program).c_str());
} VXW_BARRIER(nullptr)

INT_PTR WINAPI VXLA_DoLinkAnalysis(HWND parent, LinkAnalysisDataStruct* data, const char* profile, int report) try {
  if (!data || !profile) return 0;
  // An empty data folder marks a structure that still has to be filled from the profile. This
  // comes first because the lock is named after datPath.
  if (!data->dataFolder[0]) VXLA_GetLinkAnalysisDataStruct(data, profile, FALSE);
  // An unattended run neither asks nor waits: nobody is there to answer.
  const BOOL attended = data->unattended ? FALSE : TRUE;
  data->dataPathMutex = VXLA_CreateMutexEx(parent, data->datPath, attended, attended);
  if (!data->dataPathMutex) {
    if (data->unattended) LinkModule_ReportError(data, "The link analysis database is in use by another run.");
    return 0;
  }
  if (report)
    data->flags |= LINK_REPORT_ASKED;
  else
    data->flags &= ~LINK_REPORT_ASKED;
  INT_PTR result = LinkScan_RunDialog(parent, data);
  VXLA_DestroyMutexEx(&data->dataPathMutex);
  // A negative dialog result becomes 0, the same value a caller gets when the lock was not
  // obtained.
  return result < 0 ? 0 : result;
} VXW_BARRIER(0)

}  // extern "C"
