// The script runner library, loaded on first use.
#pragma once

#include <windows.h>

namespace vxh {

// Hands the nine arguments unchanged to vx_script's RunScript and returns its
// result; a general error (3) when the library or its entry is missing.
INT_PTR run_script(INT_PTR a1, INT_PTR a2, INT_PTR a3, INT_PTR a4, INT_PTR a5, INT_PTR a6, INT_PTR a7,
                   INT_PTR a8, INT_PTR a9);

// Frees the library at shutdown.
void release_script_runner();

}  // namespace vxh
