// The handle owners of the Windows layer under the host's names, and
// typed binding of exports.
#pragma once

#include <windows.h>

#include "vx_win_handle.h"

namespace vxh {

using vxw::FileHandle;
using vxw::Handle;
using vxw::Library;
using vxw::ServiceHandle;
using vxw::UniqueHandle;

// Binds an export by name, typed by the declared prototype so that the
// compiler checks every call: bind<decltype(&RunScript)>(lib, "RunScript").
template <typename Fn>
Fn bind(HMODULE lib, const char* name) {
  return lib ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(lib, name))) : nullptr;
}

}  // namespace vxh
