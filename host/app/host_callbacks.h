// The seventeen host callbacks handed to every module.
#pragma once

#include "vx_protocol.h"

namespace vxh {

// The callback of a number (1 to 17), as handed to SupplyCallback.
VxHostProc host_callback(int number);

}  // namespace vxh

// Exported by the program: runs a script through vx_script (also callback 15).
extern "C" __declspec(dllexport) INT_PTR WINAPI StartScript(INT_PTR a1, INT_PTR a2, INT_PTR a3, INT_PTR a4,
                                                            INT_PTR a5, INT_PTR a6, INT_PTR a7, INT_PTR a8,
                                                            INT_PTR a9);
