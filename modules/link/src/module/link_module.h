// The link module's place on disk: its instance, the program folder, the
// module folder VXM_LINK\ and its INI file DOZAZADO.INI.
#pragma once

#include <windows.h>

namespace vxlink {

// The instance of the image that holds the module's code (vxm_link.dll, or
// a test program that links the module's library).
HINSTANCE ModuleInstance();

}  // namespace vxlink

// Program folder of `instance` followed by "VXM_LINK\" (nothing is created
// on disk). out holds MAX_PATH bytes; returns out.
char* GetLocalSubPath(HINSTANCE instance, char* out);
// The module INI: "DOZAZADO.INI" in the module folder. out holds MAX_PATH
// bytes; returns out.
char* GetModuleIniFile(HINSTANCE instance, char* out);
