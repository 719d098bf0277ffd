// Numeric fields and invalid pages.
#include "dialog_helpers.h"

#include <cstdio>
#include <cstdlib>

namespace vxrep {
namespace {

// Sets up, steps and checks numeric edit fields that have an up-down control, and brings a refused
// page back into view. Setting up and spinning write the same clamped value to the up-down and to
// the edit, so the two stay in step. Validation looks at the edit's text alone and, on a bad
// entry, puts in a fallback and answers kPageInvalid through DWLP_MSGRESULT.
int Clamp(int value, int minimum, int maximum) { return value < minimum ? minimum : value > maximum ? maximum : value; }

}  // namespace

void InitNumericRangeField(HWND dialog, int updown_id, int edit_id, int label_id, int minimum, int maximum, int step,
                           int value) {
  value = Clamp(value, minimum, maximum);
  HWND updown = GetDlgItem(dialog, updown_id);
  SendMessageA(updown, UDM_SETBASE, 10, 0);
  SendMessageA(updown, UDM_SETRANGE32, minimum, maximum);
  // One entry that applies from 0 seconds on, so the step does not grow while the arrow is held
  // down.
  UDACCEL accel = {0, static_cast<UINT>(step)};
  SendMessageA(updown, UDM_SETACCEL, 1, reinterpret_cast<LPARAM>(&accel));
  SendMessageA(updown, UDM_SETPOS32, 0, value);
  SetDlgItemInt(dialog, edit_id, static_cast<UINT>(value), TRUE);
  char label[64];
  std::snprintf(label, sizeof label, "%d(min) - %d(max)", minimum, maximum);
  SetDlgItemTextA(dialog, label_id, label);
}

int StepNumericRangeField(HWND dialog, int edit_id, int minimum, int maximum, int delta, SpinDirection direction) {
  // Wider than int, so adding the delta cannot overflow before the result is clamped.
  long long position = 0;
  if (direction == SpinDirection::kWithDelta) {
    BOOL ok = FALSE;
    position = static_cast<int>(GetDlgItemInt(dialog, edit_id, &ok, TRUE));
    // Text that is not a number counts as the minimum before the step: with minimum 5 and delta 1,
    // an empty field becomes 6.
    if (!ok) position = minimum;
    position += delta;
  } else {
    char text[32] = "";
    GetDlgItemTextA(dialog, edit_id, text, sizeof text);
    position = static_cast<long long>(std::strtoul(text, nullptr, 10));
    // Only the sign of the delta counts here, and the value moves by one against it: 10 with a
    // delta of -5 gives 11.
    position += delta < 0 ? 1 : -1;
  }
  const int result = position < minimum ? minimum : position > maximum ? maximum : static_cast<int>(position);
  SetDlgItemInt(dialog, edit_id, static_cast<UINT>(result), TRUE);
  return result;
}

// Steps from the edit's text and not from the up-down's position, so a number typed by hand is the
// one the arrows move.
int OnNumericRangeSpin(HWND dialog, int updown_id, int edit_id, int minimum, int maximum, const NMUPDOWN* change,
                       SpinDirection direction) {
  const int result = StepNumericRangeField(dialog, edit_id, minimum, maximum, change->iDelta, direction);
  SendMessageA(GetDlgItem(dialog, updown_id), UDM_SETPOS32, 0, result);
  SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 0);
  return result;
}

int ValidateNumericRangeField(const ReportModule& module, HWND page, int edit_id, int minimum, int maximum,
                              int fallback, int* value) {
  char text[32];
  GetDlgItemTextA(page, edit_id, text, sizeof text);
  char* end = nullptr;
  unsigned long number = std::strtoul(text, &end, 10);
  // The whole text has to be used up by the number: "12a" and an empty field are both refused.
  bool numeric = end != text && *end == 0;
  if (numeric && number >= static_cast<unsigned long>(minimum) && number <= static_cast<unsigned long>(maximum)) {
    *value = static_cast<int>(number);
    return 1;
  }
  // With maximum 50 and fallback 60, both the message and the field show 50.
  if (fallback > maximum) fallback = maximum;
  char message[320];
  std::snprintf(message, sizeof message,
                "Changing one of the numerical values you've entered so that it's within program limits.\r\n"
                "The minimum value is %d.\r\nThe maximum value is %d.\r\nThe default value is %d.",
                minimum, maximum, fallback);
  ShowReportMessage(module, page, message, MB_OK | MB_ICONINFORMATION);
  SetDlgItemInt(page, edit_id, static_cast<UINT>(fallback), TRUE);
  HWND edit = GetDlgItem(page, edit_id);
  SendMessageA(edit, EM_SETSEL, 0, -1);
  SetFocus(edit);
  // Set after SetFocus, whose messages to the page could otherwise overwrite the answer.
  SetWindowLongPtrA(page, DWLP_MSGRESULT, kPageInvalid);
  *value = fallback;
  return 0;
}

// The order matters: the parent hides the page still shown, then the tab moves, then the parent
// shows whatever the tab now selects. A null tab skips the page change, and a null page leaves the
// answer unset.
void ShowInvalidPage(HWND page, HWND tab, int index) {
  if (tab) {
    HWND parent = GetParent(tab);
    SendMessageA(parent, kMsgShowPage, SW_HIDE, 0);
    SendMessageA(tab, TCM_SETCURSEL, index, 0);
    SetFocus(tab);
    SendMessageA(parent, kMsgShowPage, SW_SHOW, 0);
  }
  if (page) SetWindowLongPtrA(page, DWLP_MSGRESULT, kPageInvalid);
}

int ShowReportMessage(const ReportModule& module, HWND owner, const char* text, UINT flags) {
  return MessageBoxA(owner, text, module.caption, flags);
}

}  // namespace vxrep
