/*
 * Asks Windows for its version once, on the first call, and hands out that same record from then
 * on.
 */
#include "vx_windows_version.h"

namespace vxh {

const OSVERSIONINFOA& WindowsVersion() {
  static const OSVERSIONINFOA version = [] {
    OSVERSIONINFOA v = {};
    v.dwOSVersionInfoSize = sizeof v;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    GetVersionExA(&v);
#pragma GCC diagnostic pop
    return v;
  }();
  return version;
}

}  // namespace vxh
