// The Create Report dialog's module-wide state, shared by the dialog and
// its pages while it is open.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "create_report.h"

namespace vxlog {

enum CreatePage : int { kPageRange = 0, kPageFormat, kPageSaveTo, kPageStyle, kPageContent, kPageCount };

// What the Range, Format, Save As and Style pages hold, kept here instead
// by a dialog that runs by itself: nobody sees it, and making the pages
// only to read them back was most of its start. Each value is set as the
// page's own code sets its control.
struct KeptPageValues {
  WORD range = 0;  // the range list's entry
  RangeTexts range_texts;
  int format = 0;  // the document type list's entry
  std::string save_name, save_mail;    // the Save As and e-mail fields
  std::vector<std::string> languages;  // the report language list
};

struct CreateReportState {
  CreateReportParam* param = nullptr;
  HWND dialog = nullptr;
  HWND pages[kPageCount] = {};
  int shown = -1;                    // the page on show
  ReportProfile* profile = nullptr;  // the working copy
  CurrentReportSettings current;
  bool started = false;
  HFONT bold = nullptr;
  DWORD help_context = 4036;
  bool self_run = false;             // opened hidden for an event: no questions
  std::string refusal;               // why a self-run did not start
  KeptPageValues kept;               // a self-run's pages
  bool cancelled = false;            // the driver's run was cancelled
};
CreateReportState& create_state();

HWND CreateReportPage(int page);  // null when the page is not there
// The page values of a dialog that makes no pages (a self-run), else null.
KeptPageValues* KeptPages();

// Tells the user, or in a self-run keeps the reason for the scheduler log.
void SayToUser(HWND owner, const std::string& text, const char* caption, UINT flags);

// Page procedures.
INT_PTR CALLBACK RangePageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK DocTypePageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK SaveToPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK StylePageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);

// Page helpers the dialog calls; each sets the page, or the kept values
// when the dialog makes no pages.
void KeepPageValues();  // the values the four pages start with
void SelectFormatByFileName(const std::string& name);
int ChosenFormat();
// A range chosen as the range list takes it (one past the list leaves the
// first), its fields refreshed; with a record, its custom times first.
void ChooseRange(WORD range, const MemorizedReportSettings* record, ReportProfile* profile);
WORD ChosenRange();
// The chosen range's times, its fields refreshed first when asked.
void ChosenRangeTimes(WORD range, ReportProfile* profile, bool refresh, time_t* start, time_t* stop);
void SaveToPage_SetDestination(WORD kind, const CurrentReportSettings& current);
void StylePage_SelectLanguage(const std::string& language);
void StylePage_SelectStyle(const std::string& style);

}  // namespace vxlog
