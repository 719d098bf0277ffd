// The "Schedule Report" dialog the log modules share: it edits the fields
// of one scheduled summary report, given as a ScheduleEdit copy, so the
// module's event changes only when the dialog was saved. What differs by
// module (its profiles, the New button's memorize-only run, the help
// context) comes through ScheduleDialogHooks.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "report_request.h"
#include "vx_protocol.h"

namespace vxlog {

// The fields of a scheduled report that the dialog shows and changes.
struct ScheduleEdit {
  uint16_t Version = 0;
  uint16_t Active = 0;
  int32_t Time = 0;
  uint16_t RepeatIncrement = 0;
  uint16_t RepeatType = 0;
  char Memorized[41] = "";
  char Server[40] = "";
  char SetName[15] = "";
  char SetExtension[4] = "";
  char SetDescription[80] = "";
  char SaveAs[262] = "";  // a path, or a file:///, ftp:// or mailto: URL
  char SaveAsUsername[41] = "";
  char SaveAsPassword[43] = "";
};

struct ScheduleDialogHooks {
  int help_context;
  // The module's loaded profiles, in the order the profile combo lists them.
  size_t (*profile_count)();
  ReportProfile* (*profile_at)(size_t at);
  // Create Report in memorize-only mode on a copy of the profile: the name
  // memorized, or "" when none was.
  std::string (*memorize_report)(HWND owner, const ReportProfile* profile);
};

// What the dialog procedure is handed in lParam.
struct ScheduleDialogParam {
  const ScheduleDialogHooks* hooks = nullptr;
  ScheduleEdit* edit = nullptr;
  PROFILE* owner = nullptr;  // the host's record of the chosen profile, kept up to date
};

// Template 740 from the module's language library on `param`: 1 after Save,
// 2 cancelled, -1 when the template is missing. The edit copy is changed
// either way; the caller keeps it only on 1.
INT_PTR RunScheduleDialog(HWND owner, ScheduleDialogParam* param);

// Active after Save: on, but off for a once-only event whose time has passed.
uint16_t SavedActiveFlag(const ScheduleEdit& edit);

// The texts of the profile a ScheduleEdit names, from the module's profile.
void TakeScheduleProfile(ScheduleEdit* edit, const ReportProfile* profile);

}  // namespace vxlog

extern "C" {
// The dialog procedure of template 740; lParam a vxlog::ScheduleDialogParam.
// Ends with 1 after Save, 2 when cancelled.
__declspec(dllexport) INT_PTR CALLBACK SchedulerEditSummaryDlg(HWND dialog, UINT message, WPARAM wp, LPARAM lp);
}
