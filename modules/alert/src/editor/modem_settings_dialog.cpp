// The modem settings of pager delivery by modem: port, line format, the
// modem's commands and the waits of the dial-up.
#include <cstdio>

#include "alert_page_ids.h"
#include "editor_page.h"
#include "pager_dialogs.h"
#include "pager_dialogs_common.h"
#include "vx_ui.h"

namespace vxalrt::editor {

namespace {

// Edits the modem options of a PagerAlert in a modal dialog. ModemSettingsDlg obtains the alert
// through pager_dialog::Begin and g_alert carries it between messages. OnInit fills the controls
// from it, and OnOk copies them back just before the dialog closes, so this code changes the alert
// only on OK. Messages other than these two go to pager_dialog::HandleCommon. The line-format
// lists pair shown text with a stored value, so what is saved does not depend on the order of the
// lines.
constexpr int kHelpContext = 8074;
constexpr int kDelayMin = 1, kDelayMax = 120;

// One pointer serves the whole file, so the dialog can work on only one alert at a time.
PagerAlert* g_alert = nullptr;

struct Line {
  const char* text;
  int value;
};
constexpr Line kBaudRates[] = {{"300", 300}, {"1200", 1200}, {"2400", 2400}, {"9600", 9600}, {"19200", 19200}};
constexpr Line kDataBits[] = {{"7", 7}, {"8", 8}};
// The values are those of ONESTOPBIT and TWOSTOPBITS in the Windows serial API, not the number
// shown: one stop bit is stored as 0. A stored 1 therefore matches no line.
constexpr Line kStopBits[] = {{"1", 0}, {"2", 2}};
constexpr Line kParities[] = {{"None", 0}, {"Odd", 1}, {"Even", 2}};
constexpr const char* kPorts[] = {"COM1", "COM2", "COM3", "COM4"};

template <size_t N>
void FillList(HWND dialog, int id, const Line (&lines)[N], int stored) {
  HWND list = GetDlgItem(dialog, id);
  for (const Line& l : lines) {
    // The returned index is used because a sorted list may place the line elsewhere: as text,
    // "1200" comes before "300". A counter over the table could then tag the wrong line.
    const LRESULT at = SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(l.text));
    SendMessageA(list, CB_SETITEMDATA, at, l.value);
    // A stored value without a line leaves the list without a selection.
    if (l.value == stored) SendMessageA(list, CB_SETCURSEL, at, 0);
  }
}

// The selected line's value; the stored one when nothing is selected, so a
// value outside the list survives OK.
int SelectedValue(HWND dialog, int id, int stored) {
  const LRESULT at = SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0);
  // With a stored baud rate of 4800, FillList finds no match and selects nothing, so the 4800
  // passed in comes back here and is written unchanged.
  if (at == CB_ERR) return stored;
  return static_cast<int>(SendDlgItemMessageA(dialog, id, CB_GETITEMDATA, at, 0));
}

// A null string is shown as an empty edit.
void SetText(HWND dialog, int id, const char* text) { SetDlgItemTextA(dialog, id, text ? text : ""); }

void OnInit(HWND dialog, PagerAlert& a) {
  HWND ports = GetDlgItem(dialog, IDC_MODEM_PORT);
  // The port lines carry no item data, because the port is stored by its name as text and not by a
  // number.
  for (const char* port : kPorts) SendMessageA(ports, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(port));
  FillList(dialog, IDC_MODEM_BAUD, kBaudRates, a.BaudRate);
  FillList(dialog, IDC_MODEM_DATA_BITS, kDataBits, a.DataBits);
  FillList(dialog, IDC_MODEM_STOP_BITS, kStopBits, a.StopBits);
  FillList(dialog, IDC_MODEM_PARITY, kParities, a.Parity);
  // EM_LIMITTEXT restrains typing only. A longer stored text set by the program still appears
  // whole.
  for (int id : {IDC_MODEM_INIT, IDC_MODEM_DIAL, IDC_MODEM_PREFIX, IDC_MODEM_SUFFIX})
    SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, 80, 0);
  for (int id : {IDC_MODEM_DIAL_DELAY, IDC_MODEM_CONNECT_DELAY, IDC_MODEM_PIN_DELAY})
    SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, 5, 0);
  SetText(dialog, IDC_MODEM_INIT, a.GetInitString());
  SetText(dialog, IDC_MODEM_DIAL, a.GetDialString());
  // The delays are signed here and in OnOk, so that a negative stored value is shown and read back
  // as the same number.
  SetDlgItemInt(dialog, IDC_MODEM_DIAL_DELAY, a.DialDelay, TRUE);
  SetDlgItemInt(dialog, IDC_MODEM_CONNECT_DELAY, a.ConnectDelay, TRUE);
  SetDlgItemInt(dialog, IDC_MODEM_PIN_DELAY, a.PINDelay, TRUE);
  SetText(dialog, IDC_MODEM_PREFIX, a.GetPreDial());
  SetText(dialog, IDC_MODEM_SUFFIX, a.GetPostDial());
  // The list's own prefix search, without regard to case.
  if (a.GetPortName() && *a.GetPortName())
    SendMessageA(ports, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(a.GetPortName()));
}

// Copies without checking and has no way to refuse, so the caller can close the dialog straight
// after it.
void OnOk(HWND dialog, PagerAlert& a) {
  using pager_dialog::ItemText;
  a.SetInitString(ItemText(dialog, IDC_MODEM_INIT).c_str());
  a.SetDialString(ItemText(dialog, IDC_MODEM_DIAL).c_str());
  // No success flag is requested, so an empty edit is read as 0.
  a.DialDelay = static_cast<int32_t>(GetDlgItemInt(dialog, IDC_MODEM_DIAL_DELAY, nullptr, TRUE));
  a.ConnectDelay = static_cast<int32_t>(GetDlgItemInt(dialog, IDC_MODEM_CONNECT_DELAY, nullptr, TRUE));
  a.PINDelay = static_cast<int32_t>(GetDlgItemInt(dialog, IDC_MODEM_PIN_DELAY, nullptr, TRUE));
  // The current value goes in as the fallback, so each field must still hold its old value when
  // its line runs.
  a.BaudRate = SelectedValue(dialog, IDC_MODEM_BAUD, a.BaudRate);
  a.DataBits = SelectedValue(dialog, IDC_MODEM_DATA_BITS, a.DataBits);
  a.StopBits = SelectedValue(dialog, IDC_MODEM_STOP_BITS, a.StopBits);
  a.Parity = SelectedValue(dialog, IDC_MODEM_PARITY, a.Parity);
  a.SetPreDial(ItemText(dialog, IDC_MODEM_PREFIX).c_str());
  a.SetPostDial(ItemText(dialog, IDC_MODEM_SUFFIX).c_str());
  a.SetPortName(ItemText(dialog, IDC_MODEM_PORT).c_str());
}

}  // namespace

INT_PTR CALLBACK ModemSettingsDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    // Without an alert the dialog still opens, but its controls stay unfilled and OK closes it
    // without storing.
    if (PagerAlert* alert = pager_dialog::Begin(dialog, lparam, g_alert)) OnInit(dialog, *alert);
    for (int id : {IDC_MODEM_GROUP, IDC_MODEM_DIAL_GROUP, IDC_MODEM_ALPHA_GROUP, IDC_MODEM_NUMERIC_GROUP})
      SetControlBold(dialog, id);
    VXUI_CenterDialog(dialog);
    return TRUE;
  }
  // OK is taken before the shared handler sees it, because the controls have to be read while the
  // dialog still exists.
  if (message == WM_COMMAND && LOWORD(wparam) == IDOK) {
    if (g_alert) OnOk(dialog, *g_alert);
    EndDialog(dialog, 1);
    return TRUE;
  }
  // Each entry ties a spin control to the edit it steps and to the range of 1 to 120.
  return pager_dialog::HandleCommon(dialog, message, wparam, lparam, g_alert, kHelpContext,
                                    {{IDC_MODEM_DIAL_DELAY_SPIN, IDC_MODEM_DIAL_DELAY, kDelayMin, kDelayMax},
                                     {IDC_MODEM_CONNECT_DELAY_SPIN, IDC_MODEM_CONNECT_DELAY, kDelayMin, kDelayMax},
                                     {IDC_MODEM_PIN_DELAY_SPIN, IDC_MODEM_PIN_DELAY, kDelayMin, kDelayMax}});
}

}  // namespace vxalrt::editor
