// The engine registration that the developer tools share: the engine's
// program folder is the folder Quillan.dll was loaded from, and its data
// folder is made there when absent.
#pragma once

#include <windows.h>

#include "quillan.h"

namespace vxtools {

inline BOOL WINAPI NoPump() { return FALSE; }

// The registration's handle (negative when refused); `data` receives the
// data folder (MAX_PATH bytes).
inline short RegisterWithEngine(char* data, RIR_DISPLAY_ERROR_PROC show_error) {
  RIR_InitApplicationPath(GetModuleHandleA("Quillan.dll"));
  RIR_GetDatfilesPath(data);
  CreateDirectoryA(data, nullptr);
  static DWORD network = 0;
  return RIR_Register(data, 60, 1, NoPump, &network, GetModuleHandleA(nullptr), nullptr, show_error);
}

}  // namespace vxtools
