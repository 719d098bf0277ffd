// A proxy report from the profile to the finished files: the run's context,
// the driver over Brokkan with its progress dialog, Stop Here and Cancel,
// and module function 1, which opens Create Report on a profile of the
// panel. GUI thread only.
#pragma once

#include <windows.h>

#include <string>

#include "brokkan_profile.h"
#include "report_request.h"
#include "vx_protocol.h"

namespace vxprox {
struct ProxScheduleEvent;
}

namespace vxlog {

// The proxy module's run: a scheduled event's copy (or none) and the
// working copy of the profile.
struct ReportRunContext {
  vxprox::ProxScheduleEvent* event = nullptr;
  ProxyProfile* profile = nullptr;
  WORD mode = kRunInteractive;
  // Set once the driver has ended the run (a remote request's status file
  // included); a run refused before that leaves it to the caller.
  bool ended = false;
};

}  // namespace vxlog

namespace vxprox {

// The driver: 1 when the report was written and handed on, 0 otherwise (the
// reason shown, or logged for an unattended run); *cancelled tells a
// cancelled run from a failed one.
int ProxRunReport(HWND owner, ProxyProfile* profile, const vxlog::ReportRequest& request,
                  vxlog::ReportRunContext* context, bool* cancelled);

// The context of the run under way, or null.
const vxlog::ReportRunContext* CurrentRunContext();
// The last message of the run under way (or of the last run): what a
// remote request's status file is told.
std::string& LastRunError();
// The report file of the run under way, or empty.
const std::string& CurrentRunOutput();

}  // namespace vxprox

extern "C" INT_PTR WINAPI PSL_GenerateReport(HWND owner, PROFILE* record, INT32 mode);
