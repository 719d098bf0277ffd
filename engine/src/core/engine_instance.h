// The engine library's own module instance.
#pragma once

#include <windows.h>

// Recorded at process attach of Quillan.dll. In a program that links the
// engine statically (the tests) it is the program's own instance.
void Engine_SetOwnInstance(HINSTANCE instance);
HINSTANCE Engine_OwnInstance();
