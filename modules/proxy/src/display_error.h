// The module's error display, which the engine holds too: a message box
// with the given texts, or the texts of the given string ids.
#pragma once

#include <windows.h>

extern "C" __declspec(dllexport) void WINAPI DisplayReportError(HWND owner, const char* caption, const char* text,
                                                                UINT caption_id, UINT text_id, BOOL keep_remote);
