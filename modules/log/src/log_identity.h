// Who the web-log module is to the code it shares with the other log
// modules: its folders, files, classes and language library.
#pragma once

#include "module_state.h"

namespace vxlog {

extern const ModuleIdentity kLogModuleIdentity;

}  // namespace vxlog
