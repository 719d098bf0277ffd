#include "engine_settings.h"

EngineSettings& Engine_Settings() {
  static EngineSettings settings;
  return settings;
}
