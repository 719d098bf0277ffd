// The engine library's own module instance, set when the library loads.
#include "engine_instance.h"

namespace {
// The DLL's own module handle, one per process.
HINSTANCE g_own_instance = nullptr;
}

void Engine_SetOwnInstance(HINSTANCE instance) { g_own_instance = instance; }

HINSTANCE Engine_OwnInstance() { return g_own_instance ? g_own_instance : GetModuleHandleA(nullptr); }
