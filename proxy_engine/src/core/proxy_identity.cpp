// The proxy engine serves the proxy module.
#include "engine_hooks.h"

const EngineIdentity& EngineHook_Identity() {
  static const EngineIdentity identity{"vxm_prox\\", "vxm_prox.ini", "reports\\Proxy Analysis\\"};
  return identity;
}
