// The Recovery page and the dialogs of its three kinds of step.
#pragma once
#include <windows.h>

#include <cstdint>

#include "alert_profile.h"
#include "recovery_actions.h"

namespace vxalrt::editor {

INT_PTR CALLBACK RecoveryPageDlg(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
// Adds the step kinds to a list (the service line on Windows NT only) and
// selects the kind; any other kind selects "Take no action".
void FillRecoveryActionList(HWND list, uint32_t kind);
// Makes each slot's kind and step agree with its list.
void RecoveryPage_SyncSteps(HWND page, RecoverySet* plan);
bool RecoveryPage_Validate(HWND page, RecoverySet* plan, uint32_t edit_mode);

// Fills list 1118 of the dialog with the services of the step's server and
// selects the named one; with a null dialog it only releases its memory.
void FillNtServiceList(HWND dialog, const char* name, const ServiceRecoveryAction* step);

INT_PTR CALLBACK ExecRecoveryDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK ServiceRecoveryDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK RebootRecoveryDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace vxalrt::editor
