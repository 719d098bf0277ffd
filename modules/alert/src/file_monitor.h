// The File monitor: whether a file (local, on a share, on an FTP or web
// server) can be reached and whether its size or times changed since the
// baseline kept in the profile's settings. It never reads the contents.
#pragma once
#include <windows.h>

#include <cstdint>

#include "monitor_config.h"

namespace vxalrt {

// One poll on the worker's copy of the settings. Returns 1 (up) or 0
// (down); sets FileChanged when it found a change, which the worker alerts
// once before the next poll takes a new baseline.
int32_t ProbeFile(MonitorConfig& config, DWORD timeout_ms);

}  // namespace vxalrt
