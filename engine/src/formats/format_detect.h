// Log-format detection: the format of one line, from the line itself.
#pragma once

#include <windows.h>

#include "quillan_logfile.h"

// Lines of formats 9 and 10 start with a bracketed date and a quoted text:
// moves the line start past the opening double quote (shrinking the length)
// and turns 10 into 8. Leaves everything as it is when either is missing.
void StripBracketPrefix(char** line, DWORD* length, WORD* format);
