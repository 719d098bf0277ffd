// What the library and its server program GSW32.exe agree on: the server
// window, found by class and title, and the messages it answers. Each
// message carries the client's process id in wParam.
#pragma once

#include <windows.h>

namespace gsw {

constexpr const char* kServerClass = "GS_Server";
constexpr const char* kServerTitle = "Graphics Server";
constexpr const char* kServerExe = "GSW32.exe";
// Held by the running server, so a second copy ends at once.
constexpr const char* kServerMutex = "GSW32_Server_Instance";

constexpr UINT kMsgAttach = WM_APP + 0x10;  // answers the number of clients
constexpr UINT kMsgDetach = WM_APP + 0x11;
constexpr UINT kMsgStop = WM_APP + 0x12;    // answers 1 when the server ends

}  // namespace gsw
