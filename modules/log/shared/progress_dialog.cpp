// The progress dialog of long module operations, and the status file of a
// remote request that follows its percentage.
#include "progress_dialog.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "language.h"
#include "shared_ids.h"
#include "module_state.h"
#include "quillan.h"
#include "report_loop.h"
#include "vx_messages.h"
#include "vx_ui.h"

namespace vxlog {
namespace {

constexpr UINT_PTR kWordTimer = 1;

// The state of the one dialog, shared by the functions here and ProgressDlg. `cancel` points to
// the caller's flag and is not owned, so the flag must live as long as the dialog. `result`
// outlives the window: EndProgressDialog leaves it, and the next OnInit sets it to 0.
struct ProgressState {
  HWND dialog = nullptr;
  HWND bar = nullptr;
  HWND owner = nullptr;
  HFONT font = nullptr;
  BOOL* cancel = nullptr;
  std::string title;
  int result = 0;
  int ticks = 0;
  int word_timeout = 60;
  ULONGLONG last_status_write = 0;
  bool timer = false;
};
ProgressState g;

// True while there is a flag and it is still 0. The first request therefore wins: a Cancel pressed
// after "Stop Here" was taken finds 1 and changes nothing.
bool CancelFlagClear() { return g.cancel && *g.cancel == 0; }

void SetStatusLine(HWND dialog, const char* text) { SetDlgItemTextA(dialog, IDT_PROGRESS_STATUS, text); }

void ShowNotice(HWND dialog, int n, const char* argument) {
  static const WORD kNotices[] = {IDS_NOTICE_DISCONNECTING, IDS_NOTICE_TRANSFER_COMPLETE, IDS_NOTICE_SORTING,
                                  IDS_NOTICE_SYNCHRONIZING, IDS_NOTICE_CONNECTING,        IDS_NOTICE_SENDING,
                                  IDS_NOTICE_SMTP,          IDS_NOTICE_BUILD_MAIL,        IDS_NOTICE_ATTACHMENTS,
                                  IDS_NOTICE_SEND_MAIL,     IDS_NOTICE_BYTES,             IDS_NOTICE_DB_RECORD};
  // Notice 12 has no text of its own; it brings up the button that OnInit hid.
  if (n == 12) {
    EnableProgressButton(IDB_PROGRESS_STOP_HERE, true, true);
    return;
  }
  if (n < 0 || n >= static_cast<int>(sizeof kNotices / sizeof kNotices[0])) return;
  const char* pattern = LoadLngString(kNotices[n], 2);
  // These patterns take `argument`, an empty text when it is null. The others are copied as they
  // stand, so a '%' in them is not read as a format.
  const bool takes_text = n == 5 || n == 6 || n == 10 || n == 11;
  char text[600];
  if (takes_text) snprintf(text, sizeof text, pattern, argument ? argument : "");
  else lstrcpynA(text, pattern, sizeof text);
  SetStatusLine(dialog, text);
}

// Remote requests watch their status file: the percentage goes there at
// most once a second while the run lasts.
void WriteRemoteStatus(WORD percent) {
  const char* remote = identity().remote_request_target ? identity().remote_request_target() : nullptr;
  if (!remote) return;
  const ULONGLONG now = GetTickCount64();
  // 0 means nothing was written yet, so the first call goes through at once; later ones wait until
  // 1000 ms have passed.
  if (g.last_status_write && now - g.last_status_write < 1000) return;
  std::string target = remote;
  // The folder name searched for below is in lower case, so the target must be lowered first or a
  // different spelling would be missed.
  CharLowerBuffA(target.data(), static_cast<DWORD>(target.size()));
  if (target.find("\\remote reports\\") == std::string::npos) return;
  g.last_status_write = now;
  // 0 becomes 1 and 100 becomes 99, everything between stays: a running request never shows as
  // finished from here. The end value comes from FinishRemoteStatus.
  WORD value = percent >= 100 ? 99 : percent == 0 ? 1 : percent;
  WriteRemoteStatusWord(target, value);
}

// The command travels in wParam, where WM_CLOSE reads it to choose between 1 and 2. Posting lets
// the button handler finish before the flag changes.
void CloseWithCommand(HWND dialog, WORD command) { PostMessageA(dialog, WM_CLOSE, command, 0); }

// Runs inside the creation call of StartProgressDialog, so the title and the flag must already be
// in `g`.
void OnInit(HWND dialog, LPARAM) {
  g.dialog = dialog;
  g.ticks = 0;
  g.result = 0;
  g.font = nullptr;
  HFONT dialog_font = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
  SetWindowTextA(dialog, g.title.c_str());
  HWND stop = GetDlgItem(dialog, IDB_PROGRESS_STOP_HERE);
  ShowWindow(stop, SW_HIDE);
  EnableWindow(stop, FALSE);
  // The product's picture: the module's icon until the library has one.
  HWND picture = GetDlgItem(dialog, IDC_PROGRESS_PICTURE);
  // A static control takes STM_SETICON only when its type is SS_ICON, so the template's type bits
  // are replaced and the other style bits kept.
  SetWindowLongPtrA(picture, GWL_STYLE, (GetWindowLongPtrA(picture, GWL_STYLE) & ~SS_TYPEMASK) | SS_ICON | SS_CENTERIMAGE);
  SendMessageA(picture, STM_SETICON, reinterpret_cast<WPARAM>(module().icons[0]), 0);
  g.word_timeout = GetModuleProfileInt("Defaults", "WordTimeout", 60);
  // With 0 or less the first timer tick would already end the wait.
  if (g.word_timeout <= 0) g.word_timeout = 60;
  RECT well;
  HWND frame = GetDlgItem(dialog, IDC_PROGRESS_BAR_FRAME);
  VXUI_GetChildClientPosition(frame, &well);
  // One pixel less on each side keeps the frame's border visible around the bar.
  InflateRect(&well, -1, -1);
  g.bar = CreateWindowExA(0, identity().progress_bar_class, "", WS_CHILD | WS_VISIBLE, well.left, well.top,
                          well.right - well.left, well.bottom - well.top, dialog, nullptr, module().instance, nullptr);
  if (!g.bar) {
    // Without a bar the run is called off: wParam 0 makes WM_CLOSE set the flag to 2.
    // StartProgressDialog still returns the window, and the caller ends it as usual.
    PostMessageA(dialog, WM_CLOSE, 0, 0);
    return;
  }
  SetWindowPos(g.bar, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SendMessageA(g.bar, kBarReset, 0, 0);
  // The bar copies the pattern into its own string, so the loaded text need not outlast this call.
  SendMessageA(g.bar, kBarSetPattern, 0, reinterpret_cast<LPARAM>(LoadLngString(IDS_PERCENT_COMPLETE, 3)));
  SendMessageA(g.bar, kBarSetRange, 100, 0);
  SendMessageA(g.bar, kBarShowText, 0, 0);
  // The bar only borrows the dialog's font and does not delete it.
  SendMessageA(g.bar, kBarSetFont, reinterpret_cast<WPARAM>(dialog_font), 0);
}

// A step is a sign of life from Word and restarts the timeout count. A count of 0 is left out of
// the text: "name..." instead of "name...5".
void OnWordStep(HWND dialog, WPARAM step, LPARAM count_word) {
  g.ticks = 0;
  const int count = LOWORD(count_word);
  const char* name = step < IDS_WORD_STEP_COUNT ? LoadLngString(static_cast<WORD>(IDS_WORD_STEP_FIRST + step), 3) : "";
  char text[600];
  if (count) snprintf(text, sizeof text, "%s: %s...%d", LoadLngString(IDS_WORD_REPORT, 2), name, count);
  else snprintf(text, sizeof text, "%s: %s...", LoadLngString(IDS_WORD_REPORT, 2), name);
  SetStatusLine(dialog, text);
}

}  // namespace

HWND ProgressWindow() { return g.dialog; }
int ProgressResult() { return g.result; }
void SetProgressResult(int value) { g.result = value; }

// Does nothing without an open dialog. `show` false does not hide the button, it only leaves its
// visibility as it is.
void EnableProgressButton(int id, bool enable, bool show) {
  if (!g.dialog) return;
  HWND button = GetDlgItem(g.dialog, id);
  // Asked again at every progress step: a button already so is left alone.
  if (show && !(GetWindowLongPtrA(button, GWL_STYLE) & WS_VISIBLE)) ShowWindow(button, SW_SHOWNA);
  // IsWindowEnabled may return any nonzero value, so it is turned into a bool before the
  // comparison.
  if ((IsWindowEnabled(button) != FALSE) != enable) EnableWindow(button, enable);
}

// Title, flag and owner are stored before the window is created because OnInit reads them during
// creation. Returns null when the template or the window cannot be had; the owner is then still
// enabled.
HWND StartProgressDialog(HWND owner, BOOL* cancel_flag, const char* title, int show) {
  g.title = title ? title : "";
  g.cancel = cancel_flag;
  g.owner = owner;
  LPCDLGTEMPLATEA tpl = GetDialogTemplate(IDD_PROGRESS);
  HWND dialog = tpl ? CreateDialogIndirectParamA(module().language, tpl, owner, ProgressDlg, 0) : nullptr;
  if (!dialog) return nullptr;
  // The owner is disabled only once the dialog exists, or a failed creation would leave the user
  // with a dead window.
  if (owner) EnableWindow(owner, FALSE);
  ShowWindow(dialog, show);
  vxh::set_current_modeless_dialog(dialog);
  RIR_SetProgressHWND(dialog);
  RIR_SetCancelBOOL(cancel_flag);
  return dialog;
}

// The dialog passes the percentage on to the bar before this returns. The status file is served
// even when no dialog is open.
void UpdateReportProgress(WORD percent) {
  if (g.dialog) SendMessageA(g.dialog, WM_USER, percent, 0);
  WriteRemoteStatus(percent);
}

void EndProgressDialog() {
  HWND dialog = g.dialog;
  // Cleared before anything else, so a second call returns early and progress calls made during
  // the teardown find no dialog.
  g.dialog = nullptr;
  g.bar = nullptr;
  if (!dialog) return;
  vxh::set_current_modeless_dialog(nullptr);
  RIR_SetProgressHWND(nullptr);
  // The flag may live in the run's stack frame: the engine must not read it
  // after the run (a later FTP listing took it for a cancel).
  RIR_SetCancelBOOL(nullptr);
  // The owner must be enabled before the dialog is destroyed; Windows cannot activate a disabled
  // window and would bring another application to the front.
  if (g.owner && IsWindow(g.owner)) EnableWindow(g.owner, TRUE);
  DestroyWindow(dialog);
  g.owner = nullptr;
}

void SetStatusDialogCaption(const char* text) {
  if (g.dialog) SendMessageA(g.dialog, kMsgSetCaption, 0, reinterpret_cast<LPARAM>(text));
}
void SetStatusDialogText(const char* text) {
  if (g.dialog) SendMessageA(g.dialog, kMsgSetStatus, 0, reinterpret_cast<LPARAM>(text));
}
void GetStatusDialogCaption(char* out) {
  out[0] = '\0';
  // 101 counts the terminator, so at most 100 characters arrive.
  if (g.dialog) GetWindowTextA(g.dialog, out, 101);
}

}  // namespace vxlog

using namespace vxlog;

extern "C" INT_PTR CALLBACK ProgressDlg(HWND dialog, UINT message, WPARAM wp, LPARAM lp) {
  switch (message) {
    case WM_INITDIALOG:
      OnInit(dialog, lp);
      return TRUE;
    case WM_USER:
      if (g.bar) SendMessageA(g.bar, WM_USER, wp, 0);
      return TRUE;
    case kMsgSetCaption: {
      SetWindowTextA(dialog, reinterpret_cast<const char*>(lp));
      HWND stop = GetDlgItem(dialog, IDB_PROGRESS_STOP_HERE);
      // A new caption begins a phase that cannot stop halfway, so the button goes until
      // EnableProgressButton or notice 12 shows it again.
      ShowWindow(stop, SW_HIDE);
      EnableWindow(stop, FALSE);
      return TRUE;
    }
    case kMsgSetStatus:
      SetStatusLine(dialog, reinterpret_cast<const char*>(lp));
      return TRUE;
    case kMsgStatusAndPercent:
      SetStatusLine(dialog, reinterpret_cast<const char*>(lp));
      if (g.bar) SendMessageA(g.bar, WM_USER, wp, 0);
      return TRUE;
    case kMsgWordStep:
      OnWordStep(dialog, wp, lp);
      return TRUE;
    case kMsgWordPercent:
      g.ticks = 0;
      if (g.bar) SendMessageA(g.bar, WM_USER, wp, 0);
      // 99 keeps the dialog waiting; 100 ends it. The low word of lParam tells the outcome: 0
      // gives result 3 (failed), anything else 2 (done).
      if (wp > 99) {
        g.result = LOWORD(lp) == 0 ? 3 : 2;
        PostMessageA(dialog, WM_CLOSE, 0, 0);
      }
      return TRUE;
    case kMsgWordFailed:
      g.result = 3;
      PostMessageA(dialog, WM_CLOSE, 0, 0);
      return TRUE;
    case kMsgWordWait:
      g.ticks = 0;
      // From here each second counts one tick, and every step or percentage message sets the count
      // back to 0.
      g.timer = SetTimer(dialog, kWordTimer, 1000, nullptr) != 0;
      EnableWindow(GetDlgItem(dialog, IDB_PROGRESS_CANCEL), TRUE);
      return TRUE;
    case WM_TIMER:
      // With a timeout of 60 the sixtieth tick without a sign of life gives up with result 3.
      if (wp == kWordTimer && ++g.ticks >= g.word_timeout) {
        KillTimer(dialog, kWordTimer);
        g.timer = false;
        g.result = 3;
        PostMessageA(dialog, WM_CLOSE, 0, 0);
      }
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case IDB_PROGRESS_STOP_HERE:
          if (CancelFlagClear()) {
            EnableWindow(GetDlgItem(dialog, IDB_PROGRESS_CANCEL), FALSE);
            EnableWindow(GetDlgItem(dialog, IDB_PROGRESS_STOP_HERE), FALSE);
          }
          CloseWithCommand(dialog, IDB_PROGRESS_STOP_HERE);
          return TRUE;
        case IDOK:
          if (CancelFlagClear()) EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
          CloseWithCommand(dialog, IDOK);
          return TRUE;
        case IDCANCEL:
        case IDB_PROGRESS_CANCEL:
          if (CancelFlagClear()) {
            // Loops that watch ProgressResult instead of the flag, such as ExtractReportTables,
            // stop on this 3.
            g.result = 3;
            EnableWindow(GetDlgItem(dialog, IDB_PROGRESS_CANCEL), FALSE);
            EnableWindow(GetDlgItem(dialog, IDB_PROGRESS_STOP_HERE), FALSE);
          }
          CloseWithCommand(dialog, LOWORD(wp));
          return TRUE;
        case IDB_HELP:
          WinHelpA(dialog, module().help_file.c_str(), HELP_CONTENTS, 0);
          return TRUE;
      }
      break;
    case WM_CLOSE:
      // Closing only asks: the run sees the flag and ends the dialog itself.
      if (CancelFlagClear()) *g.cancel = wp == IDB_PROGRESS_STOP_HERE ? 1 : 2;
      return TRUE;
    case WM_DESTROY:
      if (g.timer) KillTimer(dialog, kWordTimer);
      g.timer = false;
      return TRUE;
  }
  // The thirteen notices are consecutive numbers, 1045 to 1057, so they are tested as a range
  // after the switch.
  if (message >= kMsgNoticeFirst && message <= kMsgNoticeFirst + 12) {
    ShowNotice(dialog, static_cast<int>(message - kMsgNoticeFirst), reinterpret_cast<const char*>(lp));
    return TRUE;
  }
  return FALSE;
}
