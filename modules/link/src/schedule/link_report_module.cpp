/*
 * Hands the shared report code one constant table of the link module's settings, built on the
 * first call, when ModuleInstance() is read, and returned by reference from then on.
 */
#include "link_report_module.h"

#include "link_module.h"
#include "link_report.h"

namespace vxlink {

const vxrep::ReportModule& LinkReportModule() {
  static const vxrep::ReportModule module = {
      ModuleInstance(),
      kCaption,
      "VXM_LINK\\",
      "DOZAZADO.INI",
      "",
      "Link Analysis\\",
      "LINK",
      "*.LAR",
      "*.LAS",
      "Main",
      "MemorizedReportDescription",
      "REPORT.HTM",
      "REPORT.HTM",
      "www.example.com/reports/report.htm",
      vxrep::YearRule::kCutAt36,
      false,  // the report dialog checks the mail settings at Start
  };
  return module;
}

}  // namespace vxlink
