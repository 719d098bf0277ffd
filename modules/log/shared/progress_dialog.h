// The module's progress dialog "Building Report..." (template 330): a bar,
// a status line, "&Stop Here" and "&Cancel". The engine gets the dialog's
// window and the caller's cancel flag, so its own long loops report to
// the same dialog and stop on the same flag. One dialog at a time, GUI
// thread only.
//
// Cancel flag: 0 running, 1 "Stop Here" (report on what was read), 2
// cancelled. The dialog only sets the flag; the caller sees it and ends
// the dialog with EndProgressDialog.
#pragma once

#include <windows.h>

namespace vxlog {

// Status messages the dialog understands.
constexpr UINT kMsgSetCaption = 1034;  // lParam text; hides "&Stop Here"
constexpr UINT kMsgSetStatus = 1044;   // lParam text
constexpr UINT kMsgNoticeFirst = 1045; // + n: fixed notice n (0 to 11), 12 shows "&Stop Here"
constexpr UINT kMsgStatusAndPercent = 2123;
constexpr UINT kMsgWordStep = 10000;
constexpr UINT kMsgWordPercent = 10001;
constexpr UINT kMsgWordFailed = 10002;
constexpr UINT kMsgWordWait = 10003;

// Progress bar messages of the module's progress bar class.
constexpr UINT kBarShowText = 2024;
constexpr UINT kBarSetRange = 2025;   // wParam: the value of a full bar
constexpr UINT kBarSetPattern = 2026; // lParam: printf pattern of the percentage
constexpr UINT kBarSetFont = 2027;    // wParam: HFONT
constexpr UINT kBarReset = 2028;

bool RegisterProgressBarClass(HINSTANCE instance);
void UnregisterProgressBarClass(HINSTANCE instance);

HWND StartProgressDialog(HWND owner, BOOL* cancel_flag, const char* title, int show);
void UpdateReportProgress(WORD percent);
void EndProgressDialog();
HWND ProgressWindow();
// 2 or 3 once the dialog was closed by a command (the Word hand-off reads it).
int ProgressResult();
// The Office hand-off sets 1 while Word or Excel runs, 0 when it is done.
void SetProgressResult(int value);

void SetStatusDialogCaption(const char* text);
void SetStatusDialogText(const char* text);
void GetStatusDialogCaption(char* out);  // 101 bytes

// Enables (and shows) or disables a button of the open dialog.
void EnableProgressButton(int id, bool enable, bool show);

}  // namespace vxlog

extern "C" __declspec(dllexport) INT_PTR CALLBACK ProgressDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
