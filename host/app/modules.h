// The loaded modules: found as "vxm*.dll" in the program folder, bound
// through their three exports, kept in a list sorted by kind.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "vx_protocol.h"

namespace vxh {

struct ModuleEntry {
  HMODULE library = nullptr;
  INT32 kind = 0;
  INT32 info_a = 0;  // reported by the module, never read
  INT32 info_b = 0;
  char display_name[VX_MODULE_DISPLAY_NAME_LEN] = {};
  InitializeSupportLibraryProc initialize = nullptr;
  SupplyCallbackProc supply_callback = nullptr;
  IsFunctionSupportedProc is_function_supported = nullptr;
  // The answers asked at load, indexed by function number (37 is never
  // asked here; 0 is unused).
  VxModuleProc functions[40] = {};

  // The slot of function n (0 when the module does not offer it).
  VxModuleProc slot(int n) const { return n > 0 && n < 40 ? functions[n] : nullptr; }
  template <int N>
  typename ModuleFunctionType<N>::type function() const {
    return as_module_function<N>(slot(N));
  }
};

// The module list in kind order; equal kinds keep discovery order.
using ModuleList = std::vector<std::unique_ptr<ModuleEntry>>;
ModuleList& modules();

// Loads every "vxm*.dll" of the folder (ending in '\'); true when at least
// one loaded. Modules that fail to load, decline or lack an export are left
// out without a word.
bool LoadModules(const std::string& folder);

// Loads one module file; true when it was bound and listed.
bool LoadModule(const std::string& folder, const WIN32_FIND_DATAA& found);

const ModuleEntry* FindModuleByKind(INT32 kind);

// Asks the module again (for code serving one profile or event).
VxModuleProc ModuleEntry_GetFunction(const ModuleEntry& entry, INT32 number);
VxModuleProc GetModuleFunction(INT32 kind, INT32 number);

// Calls every module's function 14, frees each library and empties the list.
void ShutDownModules();

}  // namespace vxh
