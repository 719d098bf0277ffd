#include "log_identity.h"

#include "memorized_reports.h"
#include "report_run.h"

namespace vxlog {
namespace {

// By MemorizedKind.
constexpr MemorizedKindNames kKinds[] = {{".MR", "*.mr"}, {".MG", "*.mg"}, {".ME", "*.me"}, {".MSS", "*.mss"}};
static_assert(sizeof kKinds / sizeof kKinds[0] == kMemorizedSummary + 1, "one entry per memorized kind");

}  // namespace

const ModuleIdentity kLogModuleIdentity = {
    "vxm_log",               // folder
    "vxm_log.ini",           // module_ini
    "Web Analysis",          // reports_folder
    "VXM_Log Progress Bar",  // progress_bar_class
    ".LNG",                  // language_extension
    "log",                   // event_prefix
    ".las",                  // event_extension
    "*.las",                 // event_pattern
    kKinds,
    static_cast<int>(sizeof kKinds / sizeof kKinds[0]),
    RemoteRequestTarget,
    [](const ReportRunContext* context) { return context && context->event; },
    [](const ReportRunContext* context) { return context && context->mode == kRunRealtimeReport; },
    DisplayReportError,
};

}  // namespace vxlog
