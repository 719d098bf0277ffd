// The login dialog that asks for a user name and password (a proxy's, a
// server's), shared by the program and the modules: each runs it on its own
// template (ids 8391 to 8400 and picture 1145) with a LoginRecord.
#pragma once

#include <windows.h>

#include <cstdint>

namespace vxh {

struct LoginRecord {
  uint16_t mode;      // 1 chooses the first help context, anything else the second
  char user[41];      // NUL-terminated; the dialog reads back 40 characters
  char password[41];
  char* remote_path;  // the FTP folder the browse button starts from and sets
                      // (VXUI_PATH_LEN bytes); null hides the button
};

// The help file and the two contexts of the dialog's Help button, for the
// calling program or module.
void SetLoginDialogHelp(const char* help_file, UINT mode1_context, UINT other_context);

// What the Browse button opens: given the dialog and a copy of the record
// holding the typed user name and password and a path buffer of its own
// (VXUI_PATH_LEN bytes), true when it wrote a chosen path there. Without
// one, vx_ui's folder browser serves.
using LoginBrowser = bool (*)(HWND owner, LoginRecord* login);
void SetLoginDialogBrowser(LoginBrowser browser);

// Runs the dialog from the template over the owner: 1 when the record took
// the entries, 2 when cancelled, -1 when the dialog could not be made.
INT_PTR RunLoginDialog(HWND owner, HINSTANCE instance, LPCDLGTEMPLATEA dialog_template, LoginRecord* login);

}  // namespace vxh

// The dialog procedure; its parameter a LoginRecord.
extern "C" __declspec(dllexport) INT_PTR CALLBACK RaruvOzeruZov(HWND dialog, UINT message, WPARAM wparam,
                                                                LPARAM lparam);
