// The web-log engine serves the web-log module.
#include "engine_hooks.h"

const EngineIdentity& EngineHook_Identity() {
  static const EngineIdentity identity{"vxm_log\\", "vxm_log.ini", "reports\\Web Analysis\\"};
  return identity;
}

int EngineHook_DnsCacheDefaultEntries() { return 50000; }
