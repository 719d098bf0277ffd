// The client's error display, handed over at registration. Engine code that
// must tell the user about a failure in the middle of its work calls
// Engine_ReportError; without a registered client the message is dropped.
#pragma once

#include <windows.h>

#include "quillan_api.h"

// window, caption text, message text, caption string id, message string id,
// quiet flag
typedef void(WINAPI* DisplayReportErrorProc)(HWND, const char*, const char*, UINT, UINT, BOOL);

extern "C" QUILLAN_API DisplayReportErrorProc glpfnDisplayReportError;

// Calls the display with window 0, both ids 0 and quiet flag 0.
void Engine_ReportError(const char* caption, const char* text);
