// The status dialog that a deliverable running a report opens (the program
// itself opens none): its caption and status line while the report runs.
// Every operation does nothing while no status dialog is set.
#pragma once

#include <windows.h>

namespace vxh {

// Messages a status dialog answers: caption and status line (control
// 8260), the text in lParam.
constexpr UINT kStatusSetCaption = 1034;
constexpr UINT kStatusSetText = 1044;
constexpr int kStatusTextControl = 8260;
constexpr int kStatusCancelControl = 8254;

void SetStatusDialog(HWND dialog);
HWND StatusDialog();

void SetStatusDialogCaption(const char* text);
void SetStatusDialogText(const char* text);
// The caption, at most 100 characters, into buffer (101 bytes).
void GetStatusDialogCaption(char* buffer);
// Closes the dialog (re-enabling its parent) and forgets it.
void CloseStatusDialog();

}  // namespace vxh

// The status line becomes string 9248 and the cancel button is disabled.
extern "C" __declspec(dllexport) void WINAPI ChangeProgressToCreatingOutput(void);
// A "please wait" dialog: bold headings, centred, no close from its
// system menu.
extern "C" __declspec(dllexport) INT_PTR CALLBACK PleaseWaitDlg(HWND dialog, UINT message, WPARAM wp, LPARAM lp);
