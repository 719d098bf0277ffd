#include "prox_identity.h"

#include "display_error.h"

namespace vxprox {
namespace {

// By memorized kind; the module writes only the last.
constexpr vxlog::MemorizedKindNames kKinds[] = {{".MR", "*.mr"}, {".MG", "*.mg"}, {".ME", "*.me"}, {".MSS", "*.mss"}};

}  // namespace

ProxState& prox() {
  static ProxState state;
  return state;
}

const vxlog::ModuleIdentity kProxModuleIdentity = {
    "vxm_prox",               // folder
    "vxm_prox.ini",           // module_ini
    "Proxy Analysis",         // reports_folder
    "VXM_Prox Progress Bar",  // progress_bar_class
    ".PLN",                   // language_extension
    "prx",                    // event_prefix
    ".pas",                   // event_extension
    "*.pas",                  // event_pattern
    kKinds,
    static_cast<int>(sizeof kKinds / sizeof kKinds[0]),
    // No report runs yet: nothing is remote, scheduled or real-time.
    []() -> const char* { return nullptr; },
    [](const vxlog::ReportRunContext*) { return false; },
    [](const vxlog::ReportRunContext*) { return false; },
    DisplayReportError,
};

}  // namespace vxprox
