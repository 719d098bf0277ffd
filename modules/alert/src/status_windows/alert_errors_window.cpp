// The Alert Errors window: hidden until an ordinary audio, e-mail or pager
// delivery reports an error, then one row per error.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>

#include "alert_page_ids.h"
#include "alert_windows.h"
#include "monitor_state.h"
#include "status_message.h"
#include "vx_ui.h"

namespace vxalrt {

namespace {

constexpr int kHelpContext = 8081;

HWND g_errors_window = nullptr;
// Index at which the next row goes in. It returns to 0 wherever the list starts empty: when the
// dialog is set up and on Clear Display.
int g_rows = 0;

void AddColumn(HWND list, int index, const char* title, int width) {
  LVCOLUMNA column = {};
  column.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
  column.fmt = LVCFMT_LEFT;
  column.cx = width;
  column.pszText = const_cast<char*>(title);
  column.iSubItem = index;
  SendMessageA(list, LVM_INSERTCOLUMNA, index, reinterpret_cast<LPARAM>(&column));
}

// LVM_SETITEMTEXT takes the row as its wParam, so the item carries only the column and the text. A
// null text becomes an empty cell.
void SetCell(HWND list, int row, int column, const char* text) {
  LVITEMA item = {};
  item.iSubItem = column;
  item.pszText = const_cast<char*>(text ? text : "");
  SendMessageA(list, LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
}

// Centred on the screen, keeping its size.
void CentreOnDesktop(HWND window) {
  RECT r, work;
  GetWindowRect(window, &r);
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  const int w = r.right - r.left, h = r.bottom - r.top;
  // Half of the spare space goes on each side: in a work area 1920 wide starting at 0, a window
  // 400 wide gets its left edge at 760.
  SetWindowPos(window, nullptr, work.left + (work.right - work.left - w) / 2, work.top + (work.bottom - work.top - h) / 2,
               0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Only a hidden window is centred, shown and focused. One already open stays where the user put it
// and merely gains a row.
void AddError(HWND dialog, UINT message, const StatusMessage& line) {
  if (!IsWindowVisible(dialog)) {
    CentreOnDesktop(dialog);
    ShowWindow(dialog, SW_SHOW);
    SetFocus(dialog);
  }
  HWND list = GetDlgItem(dialog, IDC_ALERT_ERRORS_LIST);
  char clock[16] = "00:00:00";
  SYSTEMTIME now;
  GetLocalTime(&now);
  snprintf(clock, sizeof clock, "%02u:%02u:%02u", now.wHour, now.wMinute, now.wSecond);
  LVITEMA item = {};
  item.mask = LVIF_TEXT | LVIF_STATE;
  item.iItem = g_rows;
  item.state = item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  item.pszText = clock;
  // The cells below use the index the control reports, not g_rows. A negative index means nothing
  // was inserted, so the count stays as it was.
  const int row = static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
  if (row < 0) return;
  // PAGER is what remains after the two tests, which holds because the dialog procedure passes on
  // just three messages.
  const char* kind = message == kEmailStatusMessage ? "EMAIL" : message == kAudioStatusMessage ? "AUDIO" : "PAGER";
  SetCell(list, row, 1, line.Title);
  SetCell(list, row, 2, kind);
  SetCell(list, row, 3, line.Text);
  SendMessageA(list, LVM_ENSUREVISIBLE, row, FALSE);
  ++g_rows;
}

}  // namespace

INT_PTR CALLBACK AlertErrorsDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      g_rows = 0;
      HWND list = GetDlgItem(dialog, IDC_ALERT_ERRORS_LIST);
      SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
      RECT r;  // the client width: the columns fill the list without a scroll bar
      GetClientRect(list, &r);
      // Three columns take a fifth each and Status takes the rest, including what the division
      // drops: a width of 503 gives 100, 100, 100 and 203.
      const int w = r.right - r.left, fifth = w / 5;
      AddColumn(list, 0, "Timestamp", fifth);
      AddColumn(list, 1, "Profile Name", fifth);
      AddColumn(list, 2, "Alert Type", fifth);
      AddColumn(list, 3, "Status", w - 3 * fifth);
      VXUI_CenterDialog(dialog);
      return TRUE;
    }
    case kEmailStatusMessage:
    case kAudioStatusMessage:
    case kPagerStatusMessage: {
      const auto* line = reinterpret_cast<const StatusMessage*>(lparam);
      // Just code 3 makes a row; a record with another code is answered with TRUE and dropped.
      if (line && line->code == 3) AddError(dialog, message, *line);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDOK:
          ShowWindow(dialog, SW_HIDE);
          return TRUE;
        case IDCANCEL:  // Clear Display; the close box is SC_CLOSE
          g_rows = 0;
          SendDlgItemMessageA(dialog, IDC_ALERT_ERRORS_LIST, LVM_DELETEALLITEMS, 0, 0);
          return TRUE;
        case IDC_DIALOG_HELP:
          WinHelpA(dialog, AlertWindowsHelpFile(), HELP_CONTEXT, kHelpContext);
          return TRUE;
      }
      return FALSE;
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of wParam itself, so they are masked off before the
      // comparison. Closing only hides the window: its rows stay, and it can still receive errors.
      if ((wparam & 0xFFF0) == SC_CLOSE) {
        ShowWindow(dialog, SW_HIDE);
        SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 0);
        return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

// A second call returns the existing window. The senders' target is set only after creation
// succeeded, so a failure leaves the target as it was.
HWND CreateAlertErrorsWindow() {
  if (g_errors_window) return g_errors_window;
  g_errors_window = CreateDialogParamA(AlertWindowsInstance(), MAKEINTRESOURCEA(IDD_ALERT_ERRORS), nullptr,
                                       &AlertErrorsDlg, 0);
  if (g_errors_window) AlertErrorsWindow = g_errors_window;
  return g_errors_window;
}

void DestroyAlertErrorsWindow() {
  if (!g_errors_window) return;
  // The target is withdrawn before the window is destroyed, and only if it still names this
  // window, so another window's registration survives.
  if (AlertErrorsWindow.load() == g_errors_window) AlertErrorsWindow = nullptr;
  DestroyWindow(g_errors_window);
  g_errors_window = nullptr;
}

}  // namespace vxalrt
