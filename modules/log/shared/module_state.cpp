/*
 * Holds the module's single state object, created on the first call to module(), and wraps two
 * host callbacks that may be absent.
 */
#include "module_state.h"

namespace vxlog {

ModuleState& module() {
  static ModuleState state;
  return state;
}

void SetHostStatusLine1(const char* text) {
  if (auto set = host_callback<CB_HostSetStatusLine1>()) set(text);
}

PROFILE* FindHostProfile(void* profile) {
  auto find = host_callback<CB_HostFindProfile>();
  PROFILE* out = nullptr;
  if (!find || find(profile, &out) != MR_Done) return nullptr;
  return out;
}

}  // namespace vxlog
