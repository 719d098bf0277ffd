// The Create Report dialog's module-wide state, shared by the dialog and
// its pages while it is open.
#pragma once

#include <windows.h>

#include <string>

#include "create_report.h"

namespace vxlog {

enum CreatePage : int { kPageRange = 0, kPageFormat, kPageSaveTo, kPageStyle, kPageContent, kPageCount };

struct CreateReportState {
  CreateReportParam* param = nullptr;
  HWND dialog = nullptr;
  HWND pages[kPageCount] = {};
  int shown = -1;                    // the page on show
  AnalysisProfile* profile = nullptr;  // the working copy
  CurrentReportSettings current;
  bool started = false;
  HFONT bold = nullptr;
  DWORD help_context = 4036;
  bool self_run = false;             // opened hidden for an event: no questions
  std::string refusal;               // why a self-run did not start
  bool cancelled = false;            // the driver's run was cancelled
};
CreateReportState& create_state();

HWND CreateReportPage(int page);  // null when the page is not there

// Tells the user, or in a self-run keeps the reason for the scheduler log.
void SayToUser(HWND owner, const std::string& text, const char* caption, UINT flags);

// Page procedures.
INT_PTR CALLBACK RangePageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK DocTypePageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK SaveToPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK StylePageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);

// Page helpers the dialog calls.
void DocTypePage_SelectByFileName(HWND page, const std::string& name);
void SaveToPage_SetDestination(WORD kind, const CurrentReportSettings& current);
void StylePage_SelectLanguage(const std::string& language);
void StylePage_SelectStyle(const std::string& style);

}  // namespace vxlog
