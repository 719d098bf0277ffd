// The settings a report run takes from the report dialogs. Until those
// dialogs and memorized report settings are part of the module, a run
// takes what the dialogs would offer first: every log time, every section
// of the standard template, the default style, the report language of the
// module's settings, the profile's description as the title, and the
// event's destination or the profile's report file.
#pragma once

#include <string>

#include "report_run.h"

namespace vxlog {

// Fills the request for the context's profile; false with *why set when
// the standard template cannot be read.
bool PrepareReportRequest(const ReportRunContext& context, ReportRequest* request, std::string* why);
// Frees what the request holds (its section list).
void ReleaseReportRequest(ReportRequest* request);

// Splits a destination as the host writes it ("file:///", "ftp://",
// "mailto:" or a plain path) into its kind and the output name.
void SplitDestination(const char* text, WORD* kind, std::string* output);

// Memorized report settings of a kind (.MSS summary, .MR log view) by name:
// none are kept yet, so nothing is ever found.
struct MemorizedReport {
  std::string description;
  std::string server;
  std::string save_as;
};
bool FindMemorizedReport(WORD activity, const char* server, const char* set_name, const char* set_extension,
                         const char* name, MemorizedReport* out);

}  // namespace vxlog
