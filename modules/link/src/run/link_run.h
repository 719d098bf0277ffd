// The analysis run's data-path lock: a named mutex per profile database,
// held by keeping its handle open, never waited on.
#pragma once

#include <string>

namespace vxlink {

// The mutex name of a data path: the path upper-cased with every "\"
// turned into "_".
std::string LinkScan_MutexName(const char* data_path);

}  // namespace vxlink
