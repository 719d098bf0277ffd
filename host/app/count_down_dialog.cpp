// The count-down before a scheduled run (template 700): ten seconds the
// user may pause, cut short with Run Now, or cancel.
#include "base_ids.h"
#include "panel_state.h"
#include "vx_framed_controls.h"
#include "vx_modeless.h"
#include "vx_ui.h"
#include "vx_windows.h"

namespace vxh {
namespace {

// seconds_left is the value the next tick shows, not the one on screen.
struct CountDown {
  int seconds_left = 10;
  bool paused = false;
  HFONT font = nullptr;
};
// One instance for the whole program, reset by WM_INITDIALOG, so only one count-down may be open
// at a time.
CountDown g_count_down;

void finish(HWND dialog, LONG result) {
  SetModelessResult(result);
  DestroyWindow(dialog);
}

void tick(HWND dialog) {
  CountDown& c = g_count_down;
  // The tick made at WM_INITDIALOG shows 10 and leaves 9. Timer ticks one to nine show 9 down to
  // 1, and the tenth finds 0 and posts IDOK, about ten seconds after the start.
  if (c.seconds_left > 0) {
    SetDlgItemTextA(dialog, IDC_COUNT_DOWN_TIME, FormatTimeUntil(c.seconds_left).c_str());
    --c.seconds_left;
  } else {
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  }
}

}  // namespace

INT_PTR RunCountDown(HWND owner) {
  // 2 is also what Cancel reports; Run Now and an expired count report 1.
  LONG result = 2;
  RunModelessDialog(owner, WaitAndCountDownDlg, IDD_COUNT_DOWN, 0, SW_SHOW, true, &result);
  return result;
}

}  // namespace vxh

extern "C" INT_PTR CALLBACK WaitAndCountDownDlg(HWND dialog, UINT message, WPARAM wp, LPARAM) {
  using namespace vxh;
  CountDown& c = g_count_down;
  switch (message) {
    case WM_INITDIALOG:
      c = CountDown{};
      c.font = PrepWindowFonts(dialog);
      AddControlFrameOnOldWindows(dialog, 8502);
      CenterDialog(dialog);
      SetTimer(dialog, 1, 1000, nullptr);
      tick(dialog);
      return TRUE;
    case WM_TIMER:
      tick(dialog);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case IDOK:
        case IDC_COUNT_DOWN_RUN:
          finish(dialog, 1);
          return TRUE;
        case IDCANCEL:
        case IDC_COUNT_DOWN_CANCEL:
          finish(dialog, 2);
          return TRUE;
        case IDC_COUNT_DOWN_PAUSE:
          if (c.paused) {
            // seconds_left was kept during the pause, so the count goes on where it stopped, after
            // a fresh full second.
            SetTimer(dialog, 1, 1000, nullptr);
            c.paused = false;
            SetDlgItemTextA(dialog, IDC_COUNT_DOWN_PAUSE, text_string(9107).c_str());
          } else {
            c.paused = true;
            KillTimer(dialog, 1);
            SetDlgItemTextA(dialog, IDC_COUNT_DOWN_PAUSE, text_string(9108).c_str());
          }
          return TRUE;
        case 16200:
          return TRUE;
      }
      return FALSE;
    case WM_CLOSE:
      // Closing takes the same path as Cancel and so reports 2.
      PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
      return TRUE;
    case WM_SIZE:
      ShowParentsNoActivate(GetParent(dialog), wp == SIZE_MINIMIZED);
      UpdateModuleInfoArea(3);
      return FALSE;
    case WM_DESTROY:
      KillTimer(dialog, 1);
      // The font is deleted only when it is not the one the dialog itself reports.
      if (c.font && c.font != reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0))) DeleteObject(c.font);
      c.font = nullptr;
      return FALSE;
  }
  return FALSE;
}
