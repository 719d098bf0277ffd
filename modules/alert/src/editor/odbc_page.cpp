// The ODBC monitor page: data source, account, and the custom query; the
// driver manager's own dialogs pick a data source.
#include "system_bindings.h"  // winsock2.h before windows.h

#include <cstring>
#include <string>

#include "editor_page.h"
#include "editor_res.h"
#include "monitor_pages.h"

namespace vxalrt::editor {

namespace {

// Edits the data source and account of an ODBC monitor on one property page. The data source name
// is kept in the config's HostName, next to UserName and Password. Browse lets the driver manager
// prompt for a source and puts the parts of the returned connection string into the edits only;
// the profile gets them when OdbcPage_Save runs. OdbcPage_Validate reads the config and not the
// controls, so it relies on a save before it. The query button opens SqlQueryDlg on the same
// profile.
PageState g_page;
const PageSpec kSpec = MonitorPageSpec(8024, &OdbcPage_Save, &OdbcPage_Validate);

// The value of "key=" in a connection string, up to the next ";".
std::string ConnectionValue(const std::string& text, const char* key) {
  size_t at = 0;
  size_t key_length = strlen(key);
  while ((at = text.find(key, at)) != std::string::npos) {
    // A match counts only at the start of a pair. In "FILEDSN=a;DSN=Sales;UID=bob" the search for
    // "DSN=" first hits position 4, inside FILEDSN, and skips it; the hit at 10 follows a ";" and
    // gives "Sales".
    if (at == 0 || text[at - 1] == ';') {
      size_t start = at + key_length;
      size_t end = text.find(';', start);
      // The last pair may have no ";" after it, and its value then runs to the end of the text.
      return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }
    at += key_length;
  }
  return std::string();
}

void Browse(HWND page) {
  const OdbcBinding& odbc = Odbc();
  // The ODBC functions are reached through pointers that may be null. These three are needed to
  // browse at all; the cleanup functions are tested where they are used.
  if (!odbc.SQLAllocEnv || !odbc.SQLAllocConnect || !odbc.SQLDriverConnect) return;
  SQLHENV env = nullptr;
  SQLHDBC dbc = nullptr;
  // The connection handle is allocated from the environment, so the order matters. If either step
  // fails, control goes to the cleanup below, where a handle that is still null is skipped.
  if (SQL_SUCCEEDED(odbc.SQLAllocEnv(&env)) && SQL_SUCCEEDED(odbc.SQLAllocConnect(env, &dbc))) {
    SQLCHAR out[1024] = "";
    SQLSMALLINT length = 0;
    SQLCHAR empty[1] = "";
    SQLRETURN rc = odbc.SQLDriverConnect(dbc, page, empty, 0, out, sizeof out, &length, SQL_DRIVER_PROMPT);
    // Cancelling the prompt returns neither of these codes, so the edits keep what they held.
    if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) {
      if (length < 0) length = 0;
      // The driver reports the full length even when it had to cut the string. A reported 1500
      // becomes 1023 here, which keeps the copy inside the buffer.
      if (length >= static_cast<SQLSMALLINT>(sizeof out)) length = sizeof out - 1;
      std::string text(reinterpret_cast<char*>(out), static_cast<size_t>(length));
      SetDlgItemTextA(page, IDC_DSN, ConnectionValue(text, "DSN=").c_str());
      SetDlgItemTextA(page, IDC_USER, ConnectionValue(text, "UID=").c_str());
      SetDlgItemTextA(page, IDC_PASSWORD, ConnectionValue(text, "PWD=").c_str());
      SecureZeroMemory(out, sizeof out);
      // The prompt leaves an open connection, which has to be closed before its handle can be
      // freed.
      if (odbc.SQLDisconnect) odbc.SQLDisconnect(dbc);
    }
  }
  // The connection goes first, since an environment cannot be freed while it still has one.
  if (dbc && odbc.SQLFreeConnect) odbc.SQLFreeConnect(dbc);
  if (env && odbc.SQLFreeEnv) odbc.SQLFreeEnv(env);
}

}  // namespace

void OdbcPage_Save(HWND page, AlertProfile* profile) {
  MonitorConfig* config = profile->GetMonitorConfig();
  char text[2048];
  GetItemText(page, IDC_DSN, text, sizeof text);
  // Cuts a longer name to the field's size and still ends it with a null.
  lstrcpynA(config->HostName, text, sizeof config->HostName);
  GetItemText(page, IDC_USER, text, sizeof text);
  lstrcpynA(config->UserName, text, sizeof config->UserName);
  KeepOrTakePassword(page, IDC_PASSWORD, config->Password, sizeof config->Password);
  MonitorPage_SaveTiming(page, profile);
}

bool OdbcPage_Validate(HWND page, AlertProfile* profile) {
  const MonitorConfig* config = profile->GetMonitorConfig();
  int index = MonitorPageIndex(profile);
  // The first failing check decides which control is reported. An empty password is not refused
  // here.
  if (!config->HostName[0]) return FailCheck(page, index, IDC_DSN, "You must enter a valid ODBC data source name.");
  if (!config->UserName[0]) return FailCheck(page, index, IDC_USER, "You must enter a user name.");
  return MonitorPage_ValidateTiming(page, profile);
}

INT_PTR CALLBACK OdbcPageDlg(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      if (AlertProfile* profile = BeginPage(page, g_page, lparam)) {
        DecoratePage(page, {IDC_GROUP, IDC_GROUP2});
        MonitorConfig* config = profile->GetMonitorConfig();
        EnableWindow(GetDlgItem(page, IDC_BROWSE_DSN), OdbcAvailable() == 1);
        for (int id : {IDC_DSN, IDC_USER, IDC_PASSWORD}) SendDlgItemMessageA(page, id, EM_LIMITTEXT, 80, 0);
        MonitorPage_LoadTiming(page, config);
        SetDlgItemTextA(page, IDC_DSN, config->HostName);
        // The password edit is not filled from the config. On save, KeepOrTakePassword gets both
        // that edit and the stored password.
        SetDlgItemTextA(page, IDC_USER, config->UserName);
      }
      return TRUE;
    case WM_DESTROY:
      UndecoratePage(page);
      return FALSE;
    case WM_COMMAND:
      // Edits send WM_COMMAND as well, so only clicks pass. The profile test keeps a null pointer
      // from reaching the query dialog.
      if (HIWORD(wparam) != BN_CLICKED || !g_page.profile) return FALSE;
      if (LOWORD(wparam) == IDC_BROWSE_DSN) {
        Browse(page);
        return TRUE;
      }
      if (LOWORD(wparam) == IDC_QUERY) {
        DialogBoxParamA(Context().instance, MAKEINTRESOURCEA(IDD_SQL_QUERY), page, SqlQueryDlg,
                        reinterpret_cast<LPARAM>(g_page.profile));
        return TRUE;
      }
      return FALSE;
    case WM_NOTIFY:
      return HandlePageNotify(page, g_page, kSpec, reinterpret_cast<NMHDR*>(lparam)) ? TRUE : FALSE;
    default:
      return FALSE;
  }
}

}  // namespace vxalrt::editor
