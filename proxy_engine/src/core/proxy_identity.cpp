// The proxy engine serves the proxy module.
#include "engine_hooks.h"

const EngineIdentity& EngineHook_Identity() {
  static const EngineIdentity identity{"vxm_prox\\", "vxm_prox.ini", "reports\\Proxy Analysis\\"};
  return identity;
}

// The proxy module's own default is small; its Options page writes the size
// the user picks.
int EngineHook_DnsCacheDefaultEntries() { return 50; }
