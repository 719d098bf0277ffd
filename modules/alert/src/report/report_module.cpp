// What the shared report code needs to know of the alerting module.
#include "alert_report.h"

namespace vxalrt::report {
namespace {
HINSTANCE g_instance = nullptr;
}  // namespace

void SetAlertReportInstance(HINSTANCE instance) { g_instance = instance; }

const vxrep::ReportModule& AlertReportModule() {
  static vxrep::ReportModule module = {
      nullptr,
      "Alert Cartridge",
      "VXM_ALRT\\",
      "VXM_ALRT.INI",
      "DATFILES\\",
      "Alert\\",
      "ALERT",
      "*.AMR",
      "*.AMS",
      "General",
      "Description",
      "REPORT.HTM",
      "REPORT.HTM",
      "www.example.com/reports/report.htm",
      vxrep::YearRule::kPivotAt70,
      true,  // a mail destination asks for the mail settings at once
  };
  module.instance = g_instance;
  return module;
}

}  // namespace vxalrt::report
