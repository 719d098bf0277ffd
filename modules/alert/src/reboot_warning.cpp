/*
 * A hidden modeless dialog holds one count-down at a time. WM_REBOOT_REQUEST sets or shortens the
 * count and shows the window, WM_TIMER takes one second off, and the end of the count hides the
 * window and calls the action in g_expired. The count lives in a WarningState on the heap, reached
 * through the window's DWLP_USER slot from WM_INITDIALOG until WM_NCDESTROY. RebootWarningThread
 * gives the dialog its own message loop, so the expiry action runs on that thread.
 */
#include "reboot_warning.h"

#include <atomic>
#include <cstdio>

#include "alert_res.h"
#include "reboot.h"
#include "vx_ui.h"

namespace vxalrt {

namespace {
constexpr int kIdle = 999;
constexpr UINT_PTR kTimer = 1;

struct WarningState {
  int seconds_left = kIdle;
  bool counting = false;
  const RebootRecoveryAction* step = nullptr;
};

void DefaultExpired(const RebootRecoveryAction*) { RebootLocalComputer(); }
std::atomic<RebootWarningExpired> g_expired{&DefaultExpired};

// Null before WM_INITDIALOG, since a dialog receives some messages earlier, and again after
// WM_NCDESTROY.
WarningState* StateOf(HWND w) { return reinterpret_cast<WarningState*>(GetWindowLongPtrA(w, DWLP_USER)); }

void ShowSeconds(HWND w, int seconds) {
  char text[16];
  snprintf(text, sizeof text, "%d", seconds);
  SetDlgItemTextA(w, IDC_REBOOT_SECONDS, text);
}

void StopCount(HWND w, WarningState* s) {
  KillTimer(w, kTimer);
  s->counting = false;
  s->seconds_left = kIdle;
  ShowWindow(w, SW_HIDE);
}

INT_PTR CALLBACK WarningProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  WarningState* s = StateOf(w);
  switch (msg) {
    case WM_INITDIALOG:
      s = new WarningState;
      SetWindowLongPtrA(w, DWLP_USER, reinterpret_cast<LONG_PTR>(s));
      SetDlgItemTextA(w, IDC_REBOOT_WARNING_TEXT, "");
      ShowSeconds(w, s->seconds_left);
      VXUI_CenterDialog(w);
      return TRUE;
    case WM_REBOOT_REQUEST: {
      auto* step = reinterpret_cast<const RebootRecoveryAction*>(lp);
      if (!s || !step) return TRUE;
      // The pointer is kept, not a copy, so the step must outlive the count-down. The latest
      // request's step replaces the earlier one even if it does not shorten the count.
      s->step = step;
      int timer = static_cast<int>(step->RecoverRebootWarningTimer);
      if (timer > 0) SetDlgItemTextA(w, IDC_REBOOT_WARNING_TEXT, step->RecoverRebootWarning);
      // The idle value 999 lets a first request of 10 set 10; a later 30 leaves the count alone
      // and a later 5 cuts it to 5.
      if (timer < s->seconds_left) s->seconds_left = timer;
      ShowSeconds(w, s->seconds_left);
      // A visible window already has its timer; setting it again would restart the second in
      // progress.
      if (!IsWindowVisible(w)) {
        VXUI_CenterDialog(w);
        SetTimer(w, kTimer, 1000, nullptr);
      }
      s->counting = true;
      SetWindowPos(w, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
      return TRUE;
    }
    case WM_TIMER:
      if (!s || wp != kTimer) return FALSE;
      if (!s->counting) return TRUE;  // a tick queued before the count ended
      // The count passes through 0 before it ends: a timer of 2 shows 2, 1, 0 and expires on the
      // third tick.
      if (--s->seconds_left < 0) {
        const RebootRecoveryAction* step = s->step;
        // The count is ended before the action runs, so further ticks cannot start it again.
        StopCount(w, s);
        g_expired.load()(step);
      } else {
        ShowSeconds(w, s->seconds_left);
      }
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wp) != IDCANCEL || !s) return FALSE;
      // Cancelling drops the reboot: the window hides and the expiry action is not called.
      StopCount(w, s);
      return TRUE;
    case WM_NCDESTROY:
      delete s;
      SetWindowLongPtrA(w, DWLP_USER, 0);
      return FALSE;
  }
  return FALSE;
}
}  // namespace

void SetRebootWarningExpired(RebootWarningExpired action) { g_expired = action ? action : &DefaultExpired; }

HWND CreateRebootWarningWindow(HINSTANCE instance, HWND owner) {
  return CreateDialogParamA(instance, MAKEINTRESOURCEA(IDD_REBOOT_WARNING), owner, &WarningProc, 0);
}

bool RebootWarningThread::Start(HINSTANCE instance) {
  if (thread_) return window_ != nullptr;
  instance_ = instance;
  ready_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!ready_) return false;
  thread_ = CreateThread(nullptr, 0, &Main, this, 0, &thread_id_);
  if (thread_) WaitForSingleObject(ready_, INFINITE);
  CloseHandle(ready_);
  ready_ = nullptr;
  if (thread_ && !window_) {  // the thread has ended already
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    thread_ = nullptr;
  }
  return window_ != nullptr;
}

// Must not be called on the window's own thread, and so not from the expiry action, because it
// waits for that thread to end.
void RebootWarningThread::Stop() {
  if (!thread_) return;
  PostThreadMessageA(thread_id_, WM_QUIT, 0, 0);
  WaitForSingleObject(thread_, INFINITE);
  CloseHandle(thread_);
  thread_ = nullptr;
  window_ = nullptr;
}

DWORD WINAPI RebootWarningThread::Main(void* param) {
  auto* self = static_cast<RebootWarningThread*>(param);
  MSG msg;
  PeekMessageA(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);  // the queue exists before Start returns
  HWND window = CreateRebootWarningWindow(self->instance_, nullptr);
  // Stored before the event is set, so Start reads the final value once its wait returns.
  self->window_ = window;
  SetEvent(self->ready_);
  if (!window) return 0;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (IsDialogMessageA(window, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  // A window can be destroyed only by the thread that created it, so this happens here and not in
  // Stop.
  DestroyWindow(window);
  return 0;
}

int RebootWarningSecondsLeft(HWND window) {
  WarningState* s = StateOf(window);
  return s ? s->seconds_left : kIdle;
}

}  // namespace vxalrt
