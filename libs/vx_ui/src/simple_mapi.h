// Mail through Simple MAPI: the user's mail program sends the message.
#pragma once

#include <windows.h>

namespace vxui {

// Mails `count` files to `address`; `interactive` lets the mail program
// show the message first. 0 sent, -1 failed, -2 cancelled by the user, -3
// no mail program takes Simple MAPI.
int send_simple_mapi(HWND progress, const char* address, int count, const char* const* files, bool interactive);

// One text message to one address, sent without showing anything (for
// unattended alerts). 0 sent, -1 failed, -3 no mail program takes Simple
// MAPI.
int send_simple_mapi_body(const char* address, const char* subject, const char* body);

// One message in a Simple MAPI session of its own, shown to the user by the
// mail program before it goes: initialise, log on (the mail program may ask
// for a profile), send, log off. The attachment (none when null or empty)
// takes the place of the note's first character 0xFF. 0 when sent, else the
// step that failed: 1 loading MAPI32, 2 MAPIInitialize, 3 MAPILogon, 4
// MAPISendMail, 5 MAPILogoff.
int send_mapi_message(HWND owner, const char* subject, const char* address, const char* name, const char* note,
                      const char* attachment);

}  // namespace vxui
