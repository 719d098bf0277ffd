// Modeless dialogs, one current at a time, that can also be run as if modal:
// the dialog then gets its own message loop while its owner is disabled, and
// it stores its result with SetModelessResult before it destroys itself.
// A modeless dialog follows the main panel when that is minimised.
#pragma once

#include <windows.h>

namespace vxh {

// Creates dialog template `template_id` of the language library over owner
// (disabled meanwhile). Without wait: answers the dialog (null when it
// could not be made). With wait: runs it until it is destroyed, stores the
// dialog's result into *result, re-enables the owner and answers null.
HWND RunModelessDialog(HWND owner, DLGPROC procedure, WORD template_id, LPARAM parameter, int show,
                       bool wait, LONG* result);
// Re-enables the owner; destroys *dialog when it exists and clears it.
void CloseModelessDialog(HWND owner, HWND* dialog);

// The value a dialog run with wait answers; set before it destroys itself.
void SetModelessResult(LONG result);
bool ModelessRunning();

void SetCurrentModeless(HWND dialog);
// Shows the current modeless dialog minimised when the panel is, else
// normally; true when the panel is minimised.
bool SyncModelessMinimized();
void RestoreModelessDialog();
// Unless `skip`, while the panel is minimised and a modeless dialog runs:
// shows the window's visible parent chain without activating it.
void ShowParentsNoActivate(HWND window, bool skip);

}  // namespace vxh
