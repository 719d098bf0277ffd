// The remote web server page: whether the server runs, where it listens,
// the housekeeping of remote reports, logging, and which local group or
// user administers it. The running server takes the values when the frame
// ends with OK.
#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "general_options.h"
#include "option_dialog_ids.h"
#include "remote_server.h"
#include "vx_base_settings.h"
#include "vx_host_message.h"
#include "vx_net_accounts.h"

using namespace vxh;

namespace {

// Shown in the address field while the all-addresses box is checked; apply then stores an empty
// address, not this text.
constexpr char kAllAddresses[] = "<All Addresses>";
// Shared by start, which loads it from the settings, and show_all_addresses, which saves the typed
// address here and puts it back when the box is cleared.
std::string g_address;  // the address the all-addresses box hides

// Everything that follows the enable box. IDC_WEB_ENABLE itself is left out, or clearing it would
// disable the one control that can turn the rest back on.
const int kServerControls[] = {IDC_WEB_ADDRESS, IDC_WEB_ALL_ADDRESSES, IDC_WEB_PORT,    IDC_WEB_REMOVE_OLD,
                               IDC_WEB_DAYS,    IDC_WEB_LIMIT,         IDC_WEB_COUNT,   IDC_WEB_LOGGING,
                               IDC_WEB_ALLOW_REPORT, IDC_WEB_ADMIN,    IDC_WEB_USERS};

bool checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }

// The order matters: the first call sets the whole list to one state, then three fields are
// narrowed by their own boxes. With the server on and the limit box clear, the count field is
// first enabled and then disabled again.
void enable_controls(HWND page) {
  const bool on = checked(page, IDC_WEB_ENABLE);
  EnableControls(page, kServerControls, sizeof kServerControls / sizeof kServerControls[0], on);
  EnableWindow(GetDlgItem(page, IDC_WEB_ADDRESS), on && !checked(page, IDC_WEB_ALL_ADDRESSES));
  EnableWindow(GetDlgItem(page, IDC_WEB_DAYS), on && checked(page, IDC_WEB_REMOVE_OLD));
  EnableWindow(GetDlgItem(page, IDC_WEB_COUNT), on && checked(page, IDC_WEB_LIMIT));
}

void show_all_addresses(HWND page, bool all) {
  if (all) {
    std::string typed = DialogText(page, IDC_WEB_ADDRESS, 200);
    // If the field already shows the placeholder, the saved address is kept rather than
    // overwritten by it.
    if (typed != kAllAddresses) g_address = typed;
  }
  SetDlgItemTextA(page, IDC_WEB_ADDRESS, all ? kAllAddresses : g_address.c_str());
}

// The sign carries the box and the magnitude the number, so a switched-off limit remembers its
// value: 7 shows 7 with the box checked, -7 shows 7 with it clear. count_field writes the same
// form.
void show_count(HWND page, int box, int field, int value) {
  CheckDlgButton(page, box, value > 0 ? BST_CHECKED : BST_UNCHECKED);
  SetDlgItemInt(page, field, static_cast<UINT>(value < 0 ? -value : value), FALSE);
}

void start(HWND page) {
  HWND users = GetDlgItem(page, IDC_WEB_USERS);
  LVCOLUMNA column{};
  column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
  column.fmt = LVCFMT_CENTER;
  column.cx = 300;
  column.pszText = const_cast<char*>("Username");
  SendMessageA(users, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));

  const char e = read_ini_text(keys::WebEnable)[0];
  CheckDlgButton(page, IDC_WEB_ENABLE, e == 't' || e == 'T' ? BST_CHECKED : BST_UNCHECKED);
  const std::string where = read_ini_text(keys::WebAddress);
  const size_t colon = where.find(':');
  g_address = where.substr(0, colon);
  const std::string port = colon == std::string::npos ? "99" : where.substr(colon + 1);
  SendDlgItemMessageA(page, IDC_WEB_ADDRESS, EM_LIMITTEXT, 199, 0);
  SendDlgItemMessageA(page, IDC_WEB_PORT, EM_LIMITTEXT, 5, 0);
  SetDlgItemTextA(page, IDC_WEB_PORT, port.c_str());
  CheckDlgButton(page, IDC_WEB_ALL_ADDRESSES, g_address.empty() ? BST_CHECKED : BST_UNCHECKED);
  SetDlgItemTextA(page, IDC_WEB_ADDRESS, g_address.empty() ? kAllAddresses : g_address.c_str());
  show_count(page, IDC_WEB_REMOVE_OLD, IDC_WEB_DAYS, read_ini_int(keys::WebNoDays));
  show_count(page, IDC_WEB_LIMIT, IDC_WEB_COUNT, read_ini_int(keys::WebNoReports));
  CheckDlgButton(page, IDC_WEB_LOGGING, read_ini_int(keys::WebLogging) > 0 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(page, IDC_WEB_ALLOW_REPORT, read_ini_int(keys::WebAllowReport) > 0 ? BST_CHECKED : BST_UNCHECKED);

  HWND admin = GetDlgItem(page, IDC_WEB_ADMIN);
  const std::vector<std::string> names = ListLocalGroupsAndUsers();
  for (const std::string& n : names) SendMessageA(admin, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n.c_str()));
  // The index found in names is used as the combo box index, so the entries must stay in the order
  // they were added. An empty list is skipped because the search returns 0 even then.
  if (!names.empty()) SendMessageA(admin, CB_SETCURSEL, FindAdministratorEntry(names, read_ini_text(keys::WebAdmin)), 0);

  // Why logons are refused, when they are: the user sees it before
  // enabling a server that would let no one in.
  const std::string refused = remote::LogonRefusalText();
  SetDlgItemTextA(page, IDC_WEB_LOGON_NOTE, refused.c_str());
  ShowWindow(GetDlgItem(page, IDC_WEB_LOGON_NOTE), refused.empty() ? SW_HIDE : SW_SHOW);

  OSVERSIONINFOA v{sizeof v};
  GetVersionExA(&v);
  if (v.dwPlatformId != VER_PLATFORM_WIN32_NT) {
    // On a Windows that is not NT-based every direct child of the page is disabled. The return
    // keeps enable_controls from switching some of them on again.
    for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) EnableWindow(c, FALSE);
    return;
  }
  enable_controls(page);
}

// The privilege LogonUser needs to check remote users' passwords: missing
// when the test logon fails with ERROR_PRIVILEGE_NOT_HELD.
bool logon_privilege_missing() {
  HANDLE token = nullptr;
  char password[] = "vx-privilege-test";
  BOOL ok = LogonUserA("LocalSystem", "", password, LOGON32_LOGON_INTERACTIVE, LOGON32_PROVIDER_DEFAULT, &token);
  // Read before CloseHandle, which could replace the thread's last error. Any other logon failure
  // counts as the privilege being present.
  DWORD error = ok ? 0 : GetLastError();
  if (token) CloseHandle(token);
  return !ok && error == ERROR_PRIVILEGE_NOT_HELD;
}

// Returns the number in the signed form show_count reads: positive with the box checked, negative
// without. An unreadable or zero entry becomes the fallback, since zero could not carry a sign; a
// blank days field with its box clear is stored as -7.
int count_field(HWND page, int field, int fallback, int box) {
  BOOL read = FALSE;
  int n = static_cast<int>(GetDlgItemInt(page, field, &read, FALSE));
  if (!read || n == 0) n = fallback;
  return checked(page, box) ? n : -n;
}

void apply(HWND page) {
  bool enable = checked(page, IDC_WEB_ENABLE);
  // The test logon runs only when the user wants the server on. If the privilege is missing, the
  // server is stored as off, but the other settings are still saved.
  if (enable && logon_privilege_missing()) {
    ShowHostMessageId(page, 5718, 5719, MB_OK | MB_ICONWARNING);
    enable = false;
  }
  write_ini_text(keys::WebEnable, enable ? "TRUE" : "FALSE");
  std::string where;
  if (!checked(page, IDC_WEB_ALL_ADDRESSES)) where = DialogText(page, IDC_WEB_ADDRESS, 200);
  const std::string port = DialogText(page, IDC_WEB_PORT, 16);
  // An empty port leaves out the colon as well, so start shows 99 the next time.
  if (!port.empty()) where += ":" + port;
  write_ini_text(keys::WebAddress, where);

  char admin[256] = "";
  HWND box = GetDlgItem(page, IDC_WEB_ADMIN);
  LRESULT item = SendMessageA(box, CB_GETCURSEL, 0, 0);
  // No selection gives -1 and leaves the name empty. The length excludes the terminating null, so
  // at most 255 characters fit the buffer.
  if (item >= 0 && SendMessageA(box, CB_GETLBTEXTLEN, item, 0) < static_cast<LRESULT>(sizeof admin))
    SendMessageA(box, CB_GETLBTEXT, item, reinterpret_cast<LPARAM>(admin));
  std::string stored;
  // Groups are listed in brackets and users without: "[Backup]" is stored as "gBackup", "Guest" as
  // "uGuest", and no selection as an empty text. FindAdministratorEntry reads this form back.
  if (admin[0] == '[') {
    stored = std::string("g") + (admin + 1);
    if (stored.back() == ']') stored.pop_back();
  } else if (admin[0]) {
    stored = std::string("u") + admin;
  }
  write_ini_text(keys::WebAdmin, stored);
  write_ini_int(keys::WebNoReports, count_field(page, IDC_WEB_COUNT, 10, IDC_WEB_LIMIT));
  write_ini_int(keys::WebNoDays, count_field(page, IDC_WEB_DAYS, 7, IDC_WEB_REMOVE_OLD));
  write_ini_int(keys::WebLogging, checked(page, IDC_WEB_LOGGING) ? 1 : 0);
  write_ini_int(keys::WebAllowReport, checked(page, IDC_WEB_ALLOW_REPORT) ? 1 : 0);
}

}  // namespace

namespace vxh {

// The first letter of the stored text decides whether a group or a user is looked for. When
// nothing matches, the entry "Administrator" in any letter case is taken, then index 0, so the
// caller must check for an empty list itself.
int FindAdministratorEntry(const std::vector<std::string>& names, const std::string& stored) {
  if (stored.size() > 1 && stored[0] == 'g') {
    const std::string wanted = "[" + stored.substr(1);
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i].compare(0, wanted.size(), wanted) == 0) return static_cast<int>(i);
  } else if (stored.size() > 1 && stored[0] == 'u') {
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == stored.substr(1)) return static_cast<int>(i);
  }
  for (size_t i = 0; i < names.size(); ++i)
    if (lstrcmpiA(names[i].c_str(), "Administrator") == 0) return static_cast<int>(i);
  return 0;
}

}  // namespace vxh

INT_PTR CALLBACK RemoteServerPageProc(HWND page, UINT message, WPARAM wp, LPARAM lp) {
  switch (message) {
    case WM_INITDIALOG:
      StartOptionPage(page);
      start(page);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        // Falls through because the address field's enabled state depends on this box too.
        case IDC_WEB_ALL_ADDRESSES: show_all_addresses(page, checked(page, IDC_WEB_ALL_ADDRESSES)); [[fallthrough]];
        case IDC_WEB_ENABLE:
        case IDC_WEB_REMOVE_OLD:
        case IDC_WEB_LIMIT: enable_controls(page); break;
      }
      break;
    case WM_NOTIFY:
      // apply is handed over as a callback; nothing in this procedure writes the settings
      // directly.
      return HandleOptionPageNotify(page, reinterpret_cast<NMHDR*>(lp), 1198, apply, false);
    case WM_DESTROY: EndOptionPage(page); break;
  }
  return FALSE;
}
