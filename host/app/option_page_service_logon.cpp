// The service logon page: whether the program runs as the NT service, and
// the account it logs on as. The password is kept in the logon block's
// scrambled form, which the service's start reverses.
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "general_options.h"
#include "host_state.h"
#include "option_dialog_ids.h"
#include "vx_base_settings.h"
#include "vx_logon_scramble.h"
#include "vx_windows.h"

using namespace vxh;

namespace {

std::string g_user, g_password;  // as the page opened

const int kLogonFields[] = {IDC_LOGON_USER, IDC_LOGON_PASSWORD, IDC_LOGON_USER_LABEL, IDC_LOGON_PASSWORD_LABEL};

// The check box itself is left out of the list so that the user can turn the service back on.
void enable_fields(HWND page) {
  EnableControls(page, kLogonFields, 4, IsDlgButtonChecked(page, IDC_LOGON_SERVICE) == BST_CHECKED);
}

void wipe(std::string* secret) {
  if (!secret->empty()) SecureZeroMemory(&(*secret)[0], secret->size());
  secret->clear();
}

void apply(HWND page) {
  GeneralSheetState& s = general_sheet();
  // The page only records the wish in the sheet's shared state; nothing is installed or started
  // here.
  s.service_wanted = IsDlgButtonChecked(page, IDC_LOGON_SERVICE) == BST_CHECKED;
  const std::string user = DialogText(page, IDC_LOGON_USER, 200);
  std::string password = DialogText(page, IDC_LOGON_PASSWORD, 31);
  write_ini_text(keys::Username, user);
  // The comparison must come before g_user and g_password take the new values. The flag is only
  // ever set here, so a later Apply without changes does not cancel an earlier one.
  if (user != g_user || password != g_password) s.logon_changed = true;
  write_ini_text(keys::Password, password.empty() ? "" : scramble_logon_password(password));
  g_user = user;
  g_password = password;
  // The copy in g_password stays for the next comparison and is wiped when the page is destroyed.
  wipe(&password);
}

}  // namespace

INT_PTR CALLBACK ServiceLogonPageProc(HWND page, UINT message, WPARAM wp, LPARAM lp) {
  GeneralSheetState& s = general_sheet();
  switch (message) {
    case WM_INITDIALOG: {
      StartOptionPage(page);
      s.service_wanted = host().service_mode != 0;
      CheckDlgButton(page, IDC_LOGON_SERVICE, s.service_wanted ? BST_CHECKED : BST_UNCHECKED);
      IniTextKey user_key = keys::Username;
      // Raised on a local copy, so other readers of the key keep its own limit.
      user_key.limit = 200;  // the page takes longer names than the service reads
      g_user = read_ini_text(user_key);
      g_password = unscramble_logon_password(read_ini_text(keys::Password));
      SendDlgItemMessageA(page, IDC_LOGON_USER, EM_LIMITTEXT, 199, 0);
      SendDlgItemMessageA(page, IDC_LOGON_PASSWORD, EM_LIMITTEXT, 30, 0);
      SetDlgItemTextA(page, IDC_LOGON_USER, g_user.c_str());
      SetDlgItemTextA(page, IDC_LOGON_PASSWORD, g_password.c_str());
      // Depends on the check box state set above, and has to come before the platform test, which
      // may disable everything again.
      enable_fields(page);
      // The braces fill the first member, the structure's size, which GetVersionExA requires
      // before the call.
      OSVERSIONINFOA v{sizeof v};
      GetVersionExA(&v);
      if (v.dwPlatformId != VER_PLATFORM_WIN32_NT) {
        // Services exist only on the NT family, so elsewhere every child window is disabled, the
        // check box included.
        for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) EnableWindow(c, FALSE);
      }
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wp) == IDC_LOGON_SERVICE) enable_fields(page);
      break;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lp);
      // Cancelling the sheet puts the wish back to the mode the program is running in, which also
      // undoes one recorded by an earlier Apply.
      if (header->code == PSN_RESET) s.service_wanted = host().service_mode != 0;
      return HandleOptionPageNotify(page, header, 1188, apply, true);
    }
    case WM_DESTROY:
      wipe(&g_password);
      EndOptionPage(page);
      break;
  }
  return FALSE;
}
