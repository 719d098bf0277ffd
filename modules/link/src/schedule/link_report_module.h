// The link module as a user of the shared report code: its caption, folders,
// file names and date rules.
#pragma once

#include "report_module.h"

namespace vxlink {

const vxrep::ReportModule& LinkReportModule();

}  // namespace vxlink
