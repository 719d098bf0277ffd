// The proxy page: HTTP and FTP proxy servers and the HTTP proxy's
// credentials, which are kept in vx_ui's password form.
#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <string>

#include "general_options.h"
#include "host_state.h"
#include "option_dialog_ids.h"
#include "vx_base_settings.h"
#include "vx_language_resources.h"
#include "vx_login_dialog.h"
#include "vx_proxy_credentials.h"

using namespace vxh;

namespace {

std::string g_auth;  // "user:password" as the page holds it, in the clear

// The enabling check box is not in the list, so it stays usable while the rest is greyed. The
// count 9 in enable_controls has to match.
const int kProxyControls[] = {IDC_PROXY_HTTP_ADDRESS, IDC_PROXY_HTTP_PORT,   IDC_PROXY_AUTH,
                              IDC_PROXY_FTP_ADDRESS,  IDC_PROXY_FTP_PORT,    IDC_PROXY_ADDRESS_LABEL,
                              IDC_PROXY_PORT_LABEL,   IDC_PROXY_HTTP_LABEL, IDC_PROXY_FTP_LABEL};

// The bytes are overwritten before clear(), which by itself only resets the length and leaves the
// characters in memory.
void wipe(std::string* secret) {
  if (!secret->empty()) SecureZeroMemory(&(*secret)[0], secret->size());
  secret->clear();
}

void enable_controls(HWND page) {
  EnableControls(page, kProxyControls, 9, IsDlgButtonChecked(page, IDC_PROXY_ENABLE) == BST_CHECKED);
}

void show_proxy(HWND page, const IniTextKey& key, int address_id, int port_id) {
  std::string address, port;
  SplitAddressPort(read_ini_text(key), &address, &port);
  SetDlgItemTextA(page, address_id, address.c_str());
  // An address stored without a port is shown with 80, and the next apply writes that port out:
  // "proxy" becomes "proxy:80". Without an address the port field stays empty.
  if (!address.empty()) SetDlgItemTextA(page, port_id, port.empty() ? "80" : port.c_str());
}

std::string proxy_text(HWND page, int address_id, int port_id) {
  std::string value = DialogText(page, address_id, 200);
  const std::string port = DialogText(page, port_id, 16);
  char* end = nullptr;
  unsigned long number = strtoul(port.c_str(), &end, 10);
  // The port is added only if the whole text is a number up to 65535, and is written in plain
  // form: "080" gives ":80", while "80a" and "70000" leave the address alone. Without an address
  // the result is empty whatever the port says.
  if (!value.empty() && !port.empty() && *end == '\0' && number <= 65535) value += ":" + std::to_string(number);
  return value;
}

// Edits the credentials in memory only; the setting changes when apply runs.
void ask_credentials(HWND page) {
  LoginRecord login{};
  login.mode = 2;
  // The first colon divides the two parts, so a password may contain colons: "bob:a:b" gives the
  // user "bob" and the password "a:b". Without a colon the whole text is the user.
  size_t colon = g_auth.find(':');
  lstrcpynA(login.user, g_auth.substr(0, colon).c_str(), sizeof login.user);
  if (colon != std::string::npos) lstrcpynA(login.password, g_auth.c_str() + colon + 1, sizeof login.password);
  if (RunLoginDialog(page, LanguageModule(), LoadDialogTemplate(IDD_LOGIN), &login) == 1) {
    // Reached only when the dialog answers 1; any other answer keeps the earlier credentials.
    // Confirming with an empty user name removes them, because the string is wiped first and not
    // filled again.
    wipe(&g_auth);
    if (login.user[0]) g_auth = std::string(login.user) + ":" + login.password;
  }
  SecureZeroMemory(&login, sizeof login);
}

void apply(HWND page) {
  // TRUE and FALSE fit the test in WM_INITDIALOG, which looks at the first character and takes t,
  // T or 1 as enabled.
  write_ini_text(keys::ProxyEnable, IsDlgButtonChecked(page, IDC_PROXY_ENABLE) == BST_CHECKED ? "TRUE" : "FALSE");
  write_ini_text(keys::HTTPProxy, proxy_text(page, IDC_PROXY_HTTP_ADDRESS, IDC_PROXY_HTTP_PORT));
  WriteProxyCredentials(g_auth);
  write_ini_text(keys::FTPProxy, proxy_text(page, IDC_PROXY_FTP_ADDRESS, IDC_PROXY_FTP_PORT));
}

}  // namespace

INT_PTR CALLBACK ProxyPageProc(HWND page, UINT message, WPARAM wp, LPARAM lp) {
  switch (message) {
    case WM_INITDIALOG: {
      StartOptionPage(page);
      const char c = read_ini_text(keys::ProxyEnable)[0];
      CheckDlgButton(page, IDC_PROXY_ENABLE, c == 't' || c == 'T' || c == '1' ? BST_CHECKED : BST_UNCHECKED);
      for (int id : {IDC_PROXY_HTTP_ADDRESS, IDC_PROXY_FTP_ADDRESS})
        SendDlgItemMessageA(page, id, EM_LIMITTEXT, 199, 0);
      for (int id : {IDC_PROXY_HTTP_PORT, IDC_PROXY_FTP_PORT}) SendDlgItemMessageA(page, id, EM_LIMITTEXT, 5, 0);
      show_proxy(page, keys::HTTPProxy, IDC_PROXY_HTTP_ADDRESS, IDC_PROXY_HTTP_PORT);
      show_proxy(page, keys::FTPProxy, IDC_PROXY_FTP_ADDRESS, IDC_PROXY_FTP_PORT);
      // Wiped before the assignment, which could otherwise release the old buffer with its text
      // still in it.
      wipe(&g_auth);
      g_auth = ReadProxyCredentials();
      // Has to follow the setting of the check box above, whose state it reads.
      enable_controls(page);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wp) == IDC_PROXY_ENABLE) enable_controls(page);
      if (LOWORD(wp) == IDC_PROXY_AUTH) ask_credentials(page);
      break;
    case WM_NOTIFY:
      return HandleOptionPageNotify(page, reinterpret_cast<NMHDR*>(lp), 1195, apply, false);
    case WM_DESTROY:
      wipe(&g_auth);
      EndOptionPage(page);
      break;
  }
  return FALSE;
}
