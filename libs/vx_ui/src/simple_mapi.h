// Mail through Simple MAPI: the user's mail program sends the message.
#pragma once

#include <windows.h>

namespace vxui {

// Mails `count` files to `address`; `interactive` lets the mail program
// show the message first. 0 sent, -1 failed, -2 cancelled by the user, -3
// no mail program takes Simple MAPI.
int send_simple_mapi(HWND progress, const char* address, int count, const char* const* files, bool interactive);

}  // namespace vxui
