// "Create Link Analysis Report" (dialog 125) with its Content, Style and
// Save As / Mail To pages, and "Schedule Link Analysis" (dialog 7000).
#pragma once

#include <windows.h>

#include "link_memorized.h"
#include "vx_protocol.h"

struct LinkReportDialogParams {
  const char* profile_path;     // the profile the report is about (may be null)
  LinkMemorizedReport* record;  // the settings chosen (zeroed first)
  BOOL memorize_only;           // "OK" instead of "&Start...", finishing after Memorize
  BOOL two_pages;               // without the Save As / Mail To page
};

// 1 when the report is to be made with the record's settings (or, when
// memorizing only, a report was memorized), 0 on Cancel.
INT_PTR LinkReportDialog_Run(HWND owner, LinkReportDialogParams* params);

// Edits the event and writes it to its event file: 1 on Save, 0 on Cancel
// or when there is no link profile to schedule.
INT_PTR LinkScheduleDialog_Run(HWND owner, SCHEDULE_EVENT* event);
