// Module function 25: the proxy module's options as named variables of the
// remote-administration pages ("%loadOptGeneral%", "%saveOptCookie%", ...),
// read from and written straight to the module INI and VEXLANE.INI. The
// proxy, e-mail and remote-server groups are the program's own: it answers
// them before any module is asked.
#pragma once

#include <windows.h>

#include "vx_protocol.h"

extern "C" {
// The length of the keyword answered, 0 when the text starts with none of
// the module's (texts beginning with "~" are event questions, never ours).
INT_PTR WINAPI VXM_OnRemoteRequest(const char* text, INT_PTR request);
}
