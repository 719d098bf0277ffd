// The Create Report dialog: what a summary report covers and where it
// goes, chosen on five pages (Range, Format, Save As / Mail To, Style,
// Content), memorized under a name and recalled, then handed to the report
// driver. The same dialog runs a scheduled, real-time or remote report by
// itself, hidden, and makes memorized reports for the scheduler without
// running them. GUI thread only; one dialog at a time (its state is
// module-wide).
#pragma once

#include <windows.h>

#include <string>

#include "memorize_name.h"
#include "memorized_reports.h"
#include "report_request.h"

namespace vxlog {

enum CreateReportFlags : WORD { kCreateMemorizeOnly = 1 };

// The dialog's parameter.
struct CreateReportParam {
  ReportRunContext* context = nullptr;
  WORD flags = 0;
  char name[81] = "";  // memorize-only mode: the name memorized
};

// What the pages have chosen, handed to the driver at Start.
struct CurrentReportSettings {
  std::string style = "(Default)";
  std::string destination = ".\\REPORT.HTM";
  std::string user;
  std::string password;
  WORD kind = kDestFile;
  std::string language;
  std::string title;
};

// Runs the dialog modally: 0 cancelled; in memorize-only mode 1 when a
// name was memorized; otherwise the report driver's result (1 written).
// *cancelled (may be null) is set when the driver's run was cancelled;
// *refusal (may be null) says why a self-run did not start.
INT_PTR RunCreateReportDialog(HWND owner, CreateReportParam* param, bool* cancelled, std::string* refusal = nullptr);

// The five document types by their combo index, with their extensions.
constexpr int kDocumentTypeCount = 5;
const char* DocumentTypeExtension(int type);  // ".HTM", ".DOC", ".XLS", ".CMA", ".TXT"
// 1 when the extension (with its dot) is listed in Defaults/DocumentTypes.
int IsDocumentType(const char* extension);
// A Save As name with the extension of document `type` as the Format page
// gives it.
std::string ApplyDocumentTypeExtension(const std::string& name, int type);

// The range page's helpers (the SetReport dialog shares them).
void RangePage_FillRangeCombo(HWND window, const ReportRunContext* context);
void RangePage_Refresh(HWND window, ReportProfile* profile);
void RangePage_ClearCustomDates(HWND window);
void RangePage_ShowCustomDates(HWND window, const MemorizedReportSettings& record);
// Range page fields for a range (1 custom: typed fields checked and kept).
void RefreshRangeFields(HWND window, WORD range, ReportProfile* profile);
// A range chosen in the list, with a record's custom times first, then
// its fields refreshed.
void RangePage_Choose(HWND window, WORD range, const MemorizedReportSettings* record, ReportProfile* profile);
// The first and last times of a range for the profile (0, 0 when it has
// no times); a custom range as its fields give it.
void RangeTimes(HWND range_page, WORD range, ReportProfile* profile, time_t* start, time_t* end);

// The texts of the four range fields, for a range chosen without its page.
struct RangeTexts {
  std::string start_time, start_date, end_time, end_date;
};
// The fields' texts for a range as RefreshRangeFields shows them; a wrong
// custom text is told to the user (owner) and replaced. False when they
// stay as they were.
bool RefreshRangeTexts(HWND owner, WORD range, ReportProfile* profile, RangeTexts* texts);
void RangeTimes(const RangeTexts& texts, WORD range, ReportProfile* profile, time_t* start, time_t* end);

// Shows a memorized record in a dialog (Create Report or SetReport):
// range, destination, language, style, title and content sections.
void ApplyMemorizedSettings(HWND window, const MemorizedReportSettings& record, CurrentReportSettings* current,
                            ReportProfile* profile);
// Fills a record from the dialog; false when the destination was refused
// (the user has been told).
bool CollectMemorizedSettings(HWND window, MemorizedReportSettings* record, const CurrentReportSettings& current,
                              const ReportProfile* profile, const char* description, bool with_destination);

// Asks before a memorized report (of a scheduled activity kind) is deleted;
// a report that scheduled events run says which. True to delete.
bool ConfirmMemorizedDelete(HWND owner, const char* name, uint16_t activity);

// The destination text of the Save As / Mail To page: false after telling
// the user what is missing (focus on the field).
bool ReadReportDestination(HWND page, WORD kind, std::string* out);

}  // namespace vxlog
