// Storage of the engine-wide settings (see engine_settings.h).
#include "engine_settings.h"

EngineSettings& Engine_Settings() {
  static EngineSettings settings;
  return settings;
}
