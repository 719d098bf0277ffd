// Schedule dates and destination texts of the link module.
#include "link_sched.h"

#include <string>

#include "link_report_module.h"
#include "report_destination.h"
#include "schedule_dates.h"
#include "vx_win_text.h"

// Shares YearRule::kCutAt36 with LinkSched_ParseDate; the two must stay on the same rule, or a
// date shown here would be read back differently.
void LinkSched_FormatDateTime(BOOL use_local_time, char* time_text, char* date_text, time_t t) {
  vxrep::FormatScheduleDateTime(vxrep::YearRule::kCutAt36, use_local_time != FALSE, time_text, date_text, t);
}

int LinkSched_ParseDate(const char* text, int* day, int* month, int* year) {
  return vxrep::ParseScheduleDate(vxrep::YearRule::kCutAt36, text, day, month, year);
}

int LinkSched_CheckTime(const char* text) { return vxrep::CheckScheduleTime(text); }

// Writes out only when the check succeeds, so a refusal leaves the caller's text alone. Of the
// control ids only the two destination items are set; the others stay 0.
int LinkSched_CheckDestination(HWND dialog, HWND tab, int page, int save_as_id, int mail_id, char* out, int kind) {
  vxrep::DestinationControls c{};
  c.destination = save_as_id;
  c.mail = mail_id;
  std::string url;
  if (!vxrep::ValidateReportDestination(vxlink::LinkReportModule(), dialog, tab, page, c, kind, &url)) return 0;
  vxw::CopyBounded(out, 260, url.c_str());
  return 1;
}

// Answers 0 both for a refused text and for a zero result of the copy into out.
int MakeDestinationURL(int kind, const char* text, char* out) {
  std::string url;
  if (!vxrep::MakeDestinationUrl(kind, text, &url)) return 0;
  return vxw::CopyBounded(out, 260, url.c_str()) ? 1 : 0;
}
