// The settings a report run takes from the report dialogs. Until those
// dialogs are part of the module, a run takes what they would offer: the
// memorized report an event names (its style, language, title, content
// sections, destination and login), and otherwise every section of the
// standard template, the default style, the report language of the
// module's settings, the profile's description as the title, and the
// event's destination or the profile's report file. The range is every
// log time either way.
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

}  // namespace vxlog
