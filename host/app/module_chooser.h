// Choosing the module that serves a function when several offer it (a new
// profile, a new scheduled event): a dialog with one radio button per
// module and the chosen module's own help text.
#pragma once

#include <windows.h>

namespace vxh {

// The kind of the one module offering function `number`, or of the module
// the user picked among several (dialog 31002); -1 when none offers it or
// the user cancelled.
INT32 ChooseModuleForFunction(HWND owner, INT32 number);

// The kind last chosen, which the dialog selects first when the panel has
// no tab selected; -1 before any choice.
INT32 ChosenModuleKind();
void SetChosenModuleKind(INT32 kind);

INT_PTR CALLBACK ModuleChooserDlg(HWND dialog, UINT message, WPARAM wp, LPARAM lp);

}  // namespace vxh
