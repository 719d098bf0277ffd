// Which module serves a function when the user has not picked a module tab.
#include "host_state.h"
#include "modules.h"
#include "profile_list.h"

namespace vxh {

namespace {
int g_chosen_kind = -1;
}

int ChooseModuleForFunction(HWND owner, int number) {
  const ModuleEntry* only = nullptr;
  int count = 0;
  for (const auto& m : modules())
    if (ModuleEntry_GetFunction(*m, number)) {
      only = m.get();
      ++count;
    }
  if (count == 0) return -1;
  if (count == 1) return g_chosen_kind = only->kind;
  // TODO(module chooser): several modules offer the function; the chooser
  // dialog (template 31002) asks the user here once it exists.
  (void)owner;
  return -1;
}

void AppendProfilePointer(PROFILE* profile) {
  if (profile) host().profiles.push_back(profile);
}

}  // namespace vxh
