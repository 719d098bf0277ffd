// Who the proxy module is to the code it shares with the web-log module,
// and what it keeps of its own for its whole life. GUI thread only.
#pragma once

#include "module_state.h"

namespace vxprox {

extern const vxlog::ModuleIdentity kProxModuleIdentity;

struct ProxState {
  // While set, DisplayReportError shows nothing: profiles are being read
  // for the list, and a log that cannot be read is no news then.
  bool quiet = false;
};
ProxState& prox();

}  // namespace vxprox
