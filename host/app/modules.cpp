// Module loading and binding. The order in which numbers are asked and
// callbacks handed over is part of the contract with the modules.
#include "modules.h"

#include <algorithm>

#include "host_callbacks.h"
#include "host_state.h"
#include "vx_handles.h"

namespace vxh {

// The list is built on the first call, so it exists whatever order the program's statics start in.
ModuleList& modules() {
  static ModuleList list;
  return list;
}

namespace {
// All function answers are collected before the first callback goes over. The numbers in the ask
// order index `functions` without a check, so each must lie in 0 to 39.
void FillModuleFunctions(ModuleEntry& e) {
  static const int kAskOrder[] = VX_MODULE_SLOT_ORDER;
  for (int n : kAskOrder) e.functions[n] = e.is_function_supported(n);
  static const int kCallbackOrder[] = VX_CALLBACK_ORDER;
  // The module keeps what it uses; its answer means nothing to the host.
  for (int n : kCallbackOrder) e.supply_callback(n, host_callback(n));
}

bool BindModule(ModuleEntry& e) {
  e.initialize = bind<InitializeSupportLibraryProc>(e.library, VX_EXPORT_INITIALIZE);
  if (!e.initialize) return false;
  if (!e.initialize(host().logon_token, &e.info_a, &e.info_b, &e.kind, e.display_name)) return false;
  // The module wrote this buffer, so the last byte is forced to zero in case the name filled it
  // completely.
  e.display_name[VX_MODULE_DISPLAY_NAME_LEN - 1] = '\0';
  e.supply_callback = bind<SupplyCallbackProc>(e.library, VX_EXPORT_SUPPLY_CALLBACK);
  e.is_function_supported = bind<IsFunctionSupportedProc>(e.library, VX_EXPORT_IS_FUNCTION_SUPPORTED);
  if (!e.supply_callback || !e.is_function_supported) return false;
  FillModuleFunctions(e);
  return true;
}
}  // namespace

bool LoadModule(const std::string& folder, const WIN32_FIND_DATAA& found) {
  std::string path = folder;
  if (!path.empty() && path.back() != '\\') path += '\\';
  path += found.cFileName;
  // With this flag Windows looks for the module's own dependent DLLs in the module's folder first.
  // It is meant for absolute paths, so `folder` must be one.
  Library lib(LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
  if (!lib) return false;
  auto entry = std::make_unique<ModuleEntry>();
  entry->library = lib.get();
  if (!BindModule(*entry)) return false;  // `lib` frees the library
  // From here on the list entry owns the library, and ShutDownModules frees it.
  lib.release();
  auto& list = modules();
  // Inserting before the first larger kind keeps the list sorted: with kinds 1, 3, 3 loaded, a 2
  // goes to index 1 and another 3 to the end.
  auto at = std::find_if(list.begin(), list.end(), [&](const auto& m) { return m->kind > entry->kind; });
  list.insert(at, std::move(entry));
  return true;
}

bool LoadModules(const std::string& folder) {
  std::string pattern = folder;
  if (!pattern.empty() && pattern.back() != '\\') pattern += '\\';
  pattern += VX_MODULE_FILE_PATTERN;
  WIN32_FIND_DATAA fd;
  HANDLE search = FindFirstFileA(pattern.c_str(), &fd);
  if (search == INVALID_HANDLE_VALUE) return false;
  bool any = false;
  do {
    // `continue` jumps to the loop condition, so the search still moves on to the next file.
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    any |= LoadModule(folder, fd);
  } while (FindNextFileA(search, &fd));
  FindClose(search);
  return any;
}

// Among equal kinds the one loaded first wins. The pointer survives later loads, because the list
// holds its entries by unique_ptr, and dies in ShutDownModules.
const ModuleEntry* FindModuleByKind(INT32 kind) {
  for (const auto& m : modules())
    if (m->kind == kind) return m.get();
  return nullptr;
}

VxModuleProc ModuleEntry_GetFunction(const ModuleEntry& entry, INT32 number) {
  return entry.is_function_supported ? entry.is_function_supported(number) : nullptr;
}

VxModuleProc GetModuleFunction(INT32 kind, INT32 number) {
  const ModuleEntry* e = FindModuleByKind(kind);
  return e ? ModuleEntry_GetFunction(*e, number) : nullptr;
}

void ShutDownModules() {
  // Each module releases its state in function 14, before its library goes.
  for (auto& m : modules()) {
    if (auto shut_down = m->function<FN_VXM_ShutDown>()) shut_down();
    FreeLibrary(m->library);
    m->library = nullptr;
  }
  modules().clear();
}

}  // namespace vxh
