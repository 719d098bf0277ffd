// Small dialog routines of the report dialogs: numeric fields with an
// up-down control and a range, and switching a tabbed dialog to the page
// that refused its entries.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "report_module.h"

namespace vxrep {

// Messages between a tabbed report dialog and its pages.
constexpr UINT kMsgShowPage = 7025;       // wParam SW_HIDE or SW_SHOW: the current page
constexpr UINT kMsgReloadSaveAs = 7026;   // lParam the settings record
constexpr UINT kMsgReloadContent = 7027;
constexpr UINT kMsgReloadStyle = 7028;
// What a page answers to WM_COMMAND IDOK when it refuses its entries.
constexpr LRESULT kPageInvalid = 2;

// Clamps value into [minimum, maximum], sets the up-down control (base 10,
// the range, one acceleration of step), shows the value in the edit and
// "min - max" as "%d(min) - %d(max)" in the label.
void InitNumericRangeField(HWND dialog, int updown_id, int edit_id, int label_id, int minimum, int maximum, int step,
                           int value);
// Which way an up-down step moves the edit's number. kWithDelta adds the
// delta, for an up-down given its range by InitNumericRangeField. The
// profile editor's up-downs keep their default range, whose up arrow sends
// a negative delta: kAgainstDelta moves one the other way (a negative delta
// adds one, any other subtracts one), and an entry that is no number counts
// as 0 there.
enum class SpinDirection { kWithDelta, kAgainstDelta };

// Steps the edit's number as `direction` says, holds it in the range,
// writes it back and returns it. An entry that is no number starts from
// the minimum (kWithDelta).
int StepNumericRangeField(HWND dialog, int edit_id, int minimum, int maximum, int delta, SpinDirection direction);
// An up-down step: the edit's number stepped by the change, held in the
// range, written back, set as the up-down's position and returned.
int OnNumericRangeSpin(HWND dialog, int updown_id, int edit_id, int minimum, int maximum, const NMUPDOWN* change,
                       SpinDirection direction = SpinDirection::kWithDelta);
// 1 with the field's number in *value when it lies in the range. Otherwise
// the field gets min(default, maximum) (the user is told the limits), is
// selected and focused, the page is marked invalid, and 0 is returned with
// that value in *value.
int ValidateNumericRangeField(const ReportModule& module, HWND page, int edit_id, int minimum, int maximum,
                              int fallback, int* value);

// Asks the tab control's parent to hide its page, turns the tab control to
// `index`, asks the parent to show it, and marks `page` (when given)
// invalid.
void ShowInvalidPage(HWND page, HWND tab, int index);

// A message box with the module's caption.
int ShowReportMessage(const ReportModule& module, HWND owner, const char* text, UINT flags);

}  // namespace vxrep
