// The log view: the SetReport dialog "View Log File..." that chooses how a
// profile's raw log is shown, and the driver that runs the engine's text
// report of it into the text viewer. GUI thread only; one SetReport dialog
// at a time (its state is module-wide).
#pragma once

#include <windows.h>

#include <string>

#include "report_run.h"

namespace vxlog {

// Runs "View Log File..." modally for a context: shown for a user, hidden
// and started by itself for a scheduled event. Answers the driver's result
// after Start (1 shown, 0 failed), 1 after Cancel, and 0 for a self-run
// whose start was refused (*refusal, may be null, says why).
INT_PTR RunSetReportDialog(HWND owner, ReportRunContext* context, std::string* refusal = nullptr);

// Fills the view-order combo (19020) and selects its first entry.
void FillViewOrderCombo(HWND window);

// The log-view driver, from the SetReport dialog's Start: reads the view
// type, order and range times from `dialog`, runs the engine's text report
// and shows it in the viewer until the viewer closes (an unattended run
// saves it and closes at once). 1 when the report was shown, else 0 with
// the reason said where the run's user sees it.
int RunLogView(HWND dialog, AnalysisProfile* profile, WORD range, ReportRunContext* context);

}  // namespace vxlog

extern "C" __declspec(dllexport) INT_PTR CALLBACK SetReportDlg(HWND dialog, UINT message, WPARAM wparam,
                                                              LPARAM lparam);
