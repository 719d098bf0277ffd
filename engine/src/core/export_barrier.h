// The barrier every export ends in: a C++ exception (out of memory, mostly)
// stops at the C boundary, the export answers its failure value, and the
// reason becomes the engine's last error text (RIR_GetSummaryErrMsg) and the
// thread's system last error.
//
//   QUILLAN_API int WINAPI Foo(int a) try {
//     ...
//   } QUILLAN_BARRIER(0)
#pragma once

#include "vx_win_barrier.h"

// Records the exception being handled, for the named export. Never throws.
void Engine_ExportFailed(const char* function) noexcept;

#define QUILLAN_BARRIER(...) VXW_EXPORT_BARRIER(Engine_ExportFailed, __VA_ARGS__)
