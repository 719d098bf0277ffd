// The steps of a report run that do not depend on the engine. GUI thread
// only.
#pragma once

#include <windows.h>

#include <string>

#include "report_request.h"

namespace vxlog {

// The output folder exists, or was made (an interactive run asks first):
// false ends the run, the user told.
bool EnsureOutputFolder(HWND owner, const std::string& output, const ReportRunContext* context);

// The output name of an FTP or e-mail destination split into the target
// (the FTP folder with its closing separator, or the address) and the local
// report file the engine writes before it is sent.
std::string SplitSendTarget(WORD kind, const std::string& output, std::string* target);

// Hands the written report on (shown, converted, mailed or uploaded); false
// when sending it failed. end_dialog closes the progress dialog first.
bool HandOffReport(HWND owner, const ReportRequest& request, const std::string& output, const std::string& target,
                   ReportRunContext* context, bool end_dialog);

}  // namespace vxlog
