// The FTP browser (template 12000) that the server login dialog's Browse
// button opens: lists a server's folder through the engine, folders first,
// and hands back the path of the file chosen. GUI thread only; one browser
// at a time.
#pragma once

#include <windows.h>

#include <cstdint>

#include "vx_login_dialog.h"

// A server login as the browser takes it and gives it back.
struct ProxLoginRecord {
  uint16_t kind;      // 1 FTP, 2 HTTP
  char user[41];
  char password[41];  // plain text, in memory only
  char path[300];     // "host/folder/file"; an "ftp://" in front is tolerated
};

extern "C" {
// 1 when a file was chosen (login->path now names it), 0 otherwise; a
// server that cannot be listed is told with a box and gives 0.
__declspec(dllexport) int WINAPI ProxShowFtpBrowser(HWND owner, ProxLoginRecord* login);
// Lists the browser's current folder again: -1 when the server could not
// list it (after a box), 0 otherwise.
__declspec(dllexport) int WINAPI ProxFtpListFolder(HWND browser);
__declspec(dllexport) INT_PTR CALLBACK FtpBrowseDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
}

namespace vxprox {

// The login dialog's Browse in this module: the browser over a copy of its
// record (the typed login, the path); true when a file was chosen and
// written to its path.
bool BrowseFromLoginDialog(HWND owner, vxh::LoginRecord* login);

}  // namespace vxprox
