// Appending one entry to a status log.
#pragma once

#include <cstdint>

#include "vx_logstat.h"
#include "vx_win_error.h"

namespace vxls {

// Appends the entry under the process's write lock and the file's lock, in
// one write. Before it appends, a torn entry at the end of the file (a writer
// that died in the middle) is cut off, so it cannot hide what follows.
// False with the failing call in *error.
bool AppendEntry(const char* path, const VXLS_WRITE_FIELD* fields, int count, int64_t time, vxw::WinError* error);

}  // namespace vxls
