// The module's instance and folders.
#include "link_module.h"

#include "vx_ui.h"
#include "vx_win_text.h"

namespace vxlink {

HINSTANCE ModuleInstance() {
  HMODULE self = nullptr;
  // The function's own address picks the image, and the reference count stays as it was, so
  // callers owe no FreeLibrary.
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&ModuleInstance), &self);
  return self;
}

}  // namespace vxlink

char* GetLocalSubPath(HINSTANCE instance, char* out) {
  char folder[MAX_PATH];
  VXUI_GetLocalDirectory(instance, folder);
  VXUI_ConstructFullFilename(folder, "VXM_LINK\\", out);
  return out;
}

char* GetModuleIniFile(HINSTANCE instance, char* out) {
  GetLocalSubPath(instance, out);
  // The folder is already in out, so the join reads and writes the same buffer.
  VXUI_ConstructFullFilename(out, "DOZAZADO.INI", out);
  return out;
}
