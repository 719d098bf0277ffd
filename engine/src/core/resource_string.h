// String-table texts read with the kernel's resource calls only.
#pragma once

#include <windows.h>

// Copies string id of module's string table into buffer (size bytes, the
// text cut to size - 1 and zero-terminated) in the ANSI code page, as
// LoadStringA does. Returns the bytes copied, 0 when the string is missing
// or empty or size is not positive. The window library's LoadStringA would
// load that library, and the seven it brings, into a run with no window.
int LoadStringResource(HINSTANCE module, UINT id, char* buffer, int size);
