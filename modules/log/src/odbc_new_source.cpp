// The chooser's New Data Source dialog (odbc_new_source.h).
#include "odbc_new_source.h"

#include <sql.h>
#include <sqlext.h>
#include <odbcinst.h>

#include <cstring>

#include "db_page_common.h"
#include "db_pages_ids.h"
#include "language.h"
#include "module_state.h"
#include "odbc_connection.h"

namespace vxlog {

namespace {

// Turns the user's choice of driver, name, database and server into a NewOdbcSource.
// RunNewOdbcSourceDialog passes a DialogState to the dialog procedure, which fills the controls
// and, on OK, hands over to Store. Store checks the entries, builds the connection text, and only
// then asks ConfigureSource to register the source. Its result is either a name alone, when the
// driver manager lists it afterwards, or a name with the full connection text. A refused entry
// leaves the dialog open and the caller's NewOdbcSource untouched.
constexpr int kFieldLen = 260;

// Both pointers belong to the caller of RunNewOdbcSourceDialog. They stay valid because the dialog
// is modal and ends before that call returns.
struct DialogState {
  const std::vector<std::string>* listed = nullptr;
  NewOdbcSource* made = nullptr;
};

// Strips spaces and tabs from both ends; a field of nothing but blanks gives an empty text, so the
// callers' empty checks cover it too.
std::string Trimmed(HWND dialog, int id) {
  char text[kFieldLen] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  std::string value = text;
  const size_t first = value.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return value.substr(first, value.find_last_not_of(" \t") - first + 1);
}

// The driver manager's rule for a data source name.
bool ValidSourceName(const std::string& name) {
  return !name.empty() && name.size() <= SQL_MAX_DSN_LENGTH && name.find_first_of("[]{}(),;?*=!@\\") == std::string::npos;
}

// Ignores case, so "Sales" and "SALES" count as the same source.
bool SameName(const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) == 0; }

bool Listed(const std::vector<std::string>& names, const std::string& name) {
  for (const std::string& n : names)
    if (SameName(n, name)) return true;
  return false;
}

// Asks the platform's installer to keep the source; false where it cannot
// (no installer library, a driver without set-up, Wine's registry).
bool ConfigureSource(HWND dialog, const std::string& driver, const std::string& name,
                     const std::vector<OdbcSourceField>& fields) {
  char folder[MAX_PATH];
  const UINT n = GetSystemDirectoryA(folder, MAX_PATH);
  // The file name with its backslash takes 13 characters and the closing zero one more, hence 14.
  // The full path keeps the library search from picking up a DLL of that name in another folder.
  if (!n || n >= MAX_PATH - 14) return false;
  HMODULE installer = LoadLibraryA((std::string(folder, n) + "\\ODBCCP32.DLL").c_str());
  if (!installer) return false;
  using ConfigProc = decltype(&::SQLConfigDataSource);
  auto config = reinterpret_cast<ConfigProc>(reinterpret_cast<void*>(GetProcAddress(installer, "SQLConfigDataSource")));
  // Attributes are "KEY=value" texts, each ended by a zero, the list by one more.
  std::string attributes = "DSN=" + name;
  // Appended as a single character, since a zero inside a literal would end the text there. Name
  // "Web" with database "logs" gives DSN=Web, zero, DATABASE=logs, zero, zero.
  attributes += '\0';
  for (const OdbcSourceField& f : fields) {
    if (f.value.empty()) continue;
    attributes += std::string(f.keyword) + "=" + f.value;
    attributes += '\0';
  }
  attributes += '\0';
  // A missing entry point counts as a refusal, and the library is still freed below.
  const BOOL ok = config && config(dialog, ODBC_ADD_DSN, driver.c_str(), attributes.c_str());
  FreeLibrary(installer);
  return ok != FALSE;
}

void Refuse(HWND dialog, int field, WORD text_id, const char* argument = nullptr) {
  // The message comes first, so that once it is closed the focus lands on the field with its text
  // selected, ready to be typed over.
  PageMessage(dialog, text_id, MB_OK | MB_ICONINFORMATION, argument);
  SetFocus(GetDlgItem(dialog, field));
  SendDlgItemMessageA(dialog, field, EM_SETSEL, 0, -1);
}

bool Store(HWND dialog, const DialogState& state) {
  HWND combo = GetDlgItem(dialog, IDC_ODBC_DRIVER);
  const LRESULT index = SendMessageA(combo, CB_GETCURSEL, 0, 0);
  // The length excludes the closing zero, so at most 259 characters fit the buffer. With no driver
  // selected the dialog just stays open.
  if (index < 0 || SendMessageA(combo, CB_GETLBTEXTLEN, index, 0) >= kFieldLen) return false;
  char driver[kFieldLen] = "";
  SendMessageA(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(driver));
  const std::string name = Trimmed(dialog, IDE_ODBC_NAME);
  const std::vector<OdbcSourceField> fields = {{"DATABASE", Trimmed(dialog, IDE_ODBC_DATABASE)},
                                               {"SERVER", Trimmed(dialog, IDE_ODBC_SERVER)}};
  if (!ValidSourceName(name)) {
    Refuse(dialog, IDE_ODBC_NAME, IDS_ODBC_NEW_NAME_INVALID);
    return false;
  }
  // Two lists are checked: the names the chooser already shows, which may include sources known
  // only by their connection text, and the driver manager's current ones.
  if (Listed(*state.listed, name) || Listed(ListOdbcDataSources(), name)) {
    Refuse(dialog, IDE_ODBC_NAME, IDS_ODBC_NEW_NAME_IN_USE, name.c_str());
    return false;
  }
  // One of the two is enough; DriverConnectText and ConfigureSource leave out the empty one.
  if (fields[0].value.empty() && fields[1].value.empty()) {
    Refuse(dialog, IDE_ODBC_DATABASE, IDS_ODBC_NEW_FIELDS_MISSING);
    return false;
  }
  // Checked before the source is made, so a source too long to keep never is.
  const std::string connect = DriverConnectText(driver, fields);
  // At most 299 characters pass, leaving room for the closing zero in the 300 bytes of
  // ChooseOdbcSource.
  if (connect.size() >= static_cast<size_t>(kOdbcConnectLen)) {
    Refuse(dialog, IDE_ODBC_DATABASE, IDS_ODBC_NEW_TOO_LONG);
    return false;
  }
  // Success from the installer is not enough: the name must also turn up in a fresh list, or the
  // source is kept as a connection text.
  const bool kept = ConfigureSource(dialog, driver, name, fields) && Listed(ListOdbcDataSources(), name);
  state.made->name = name;
  state.made->connect = kept ? "" : connect;
  return true;
}

INT_PTR CALLBACK NewSourceDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowLongPtrA(dialog, DWLP_USER, lparam);
      HWND combo = GetDlgItem(dialog, IDC_ODBC_DRIVER);
      // Store reads the chosen driver back as text, not by its place in this list, so the order
      // the combo box shows does not matter.
      for (const std::string& driver : ListOdbcDrivers())
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(driver.c_str()));
      SendMessageA(combo, CB_SETCURSEL, 0, 0);
      // Limits typing only; ValidSourceName checks the length again after trimming.
      SendDlgItemMessageA(dialog, IDE_ODBC_NAME, EM_LIMITTEXT, SQL_MAX_DSN_LENGTH, 0);
      SendDlgItemMessageA(dialog, IDE_ODBC_DATABASE, EM_LIMITTEXT, kFieldLen - 1, 0);
      SendDlgItemMessageA(dialog, IDE_ODBC_SERVER, EM_LIMITTEXT, kFieldLen - 1, 0);
      return TRUE;
    }
    case WM_COMMAND: {
      const auto* state = reinterpret_cast<const DialogState*>(GetWindowLongPtrA(dialog, DWLP_USER));
      if (LOWORD(wparam) == IDOK) {
        if (Store(dialog, *state)) EndDialog(dialog, 1);
        return TRUE;
      }
      if (LOWORD(wparam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      break;
    }
  }
  return FALSE;
}

}  // namespace

// A plain value passes unchanged, as does an empty one; "a}b" becomes "{a}}b}".
std::string ConnectTextValue(const std::string& value) {
  const bool plain = value.find_first_of(";{}") == std::string::npos &&
                     (value.empty() || (value.front() != ' ' && value.back() != ' '));
  if (plain) return value;
  std::string braced = "{";
  for (char c : value) {
    braced += c;
    if (c == '}') braced += '}';
  }
  return braced + "}";
}

// Driver "SQL Server" with database "logs" and no server gives "DRIVER={SQL
// Server};DATABASE=logs;".
std::string DriverConnectText(const std::string& driver, const std::vector<OdbcSourceField>& fields) {
  // The driver is always braced: installed names often hold spaces.
  std::string text = "DRIVER={";
  for (char c : driver) {
    text += c;
    if (c == '}') text += '}';
  }
  text += "};";
  for (const OdbcSourceField& f : fields)
    if (!f.value.empty()) text += std::string(f.keyword) + "=" + ConnectTextValue(f.value) + ";";
  return text;
}

bool RunNewOdbcSourceDialog(HWND owner, const std::vector<std::string>& listed, NewOdbcSource* made) {
  // Checked before the dialog opens, since without a driver there would be nothing to select and
  // OK could not succeed.
  if (ListOdbcDrivers().empty()) {
    PageMessage(owner, IDS_ODBC_NO_DRIVERS, MB_OK | MB_ICONINFORMATION);
    return false;
  }
  LPCDLGTEMPLATEA dialog = GetDialogTemplate(IDD_ODBC_NEW_SOURCE);
  if (!dialog) return false;
  DialogState state{&listed, made};
  // Only OK ends the dialog with 1; Cancel gives 0 and a dialog that could not be created gives
  // -1, both reported as false.
  return DialogBoxIndirectParamA(module().language ? module().language : module().instance, dialog, owner,
                                 NewSourceDialogProc, reinterpret_cast<LPARAM>(&state)) == 1;
}

}  // namespace vxlog
