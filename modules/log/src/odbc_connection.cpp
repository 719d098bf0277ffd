// The module's ODBC connection (odbc_connection.h).
#include "odbc_connection.h"

#include <cstring>

#include "db_pages_ids.h"
#include "language.h"
#include "module_state.h"
#include "odbc_api.h"
#include "odbc_new_source.h"

namespace vxlog {

namespace {

// Holds one ODBC connection for the module and uses it to choose a source, connect with a given
// text, and list sources, drivers, tables and columns. ChooseOdbcSource and ConnectOdbcSource
// close what is open, then go through BindLibrary and Connect, and close again on failure. The
// table and column lists need that open connection and come back empty without it, while the
// source and driver lists bind the library for their own call when none is bound. The shared
// g_connection has no lock, so callers must not use it from several threads at once.
struct Connection {
  HMODULE library = nullptr;  // a reference of BindOdbcLibrary, with the shared environment
  SQLHDBC dbc = SQL_NULL_HDBC;
};
// A library without a dbc is a normal state, for instance while the chooser dialog is up. A dbc
// without a library is not: CloseOdbcConnection returns early without one.
Connection g_connection;

// GetSystemDirectoryA returns 0 on failure and the needed size when the buffer is too small, so
// both cases fall back to the bare name. For C:\Windows\system32 it returns 19 and the full path
// is built.
std::string SystemOdbcPath() {
  char folder[MAX_PATH];
  const UINT n = GetSystemDirectoryA(folder, MAX_PATH);
  return n && n < MAX_PATH ? std::string(folder, n) + "\\ODBC32.DLL" : "ODBC32.DLL";
}

// Binds the library for this connection; tells the user when it cannot.
bool BindLibrary(HWND owner) {
  if (g_connection.library) return true;
  g_connection.library = BindOdbcLibrary();
  if (g_connection.library) return true;
  // Loaded just to pick the message: if the DLL itself loads, binding must have failed on its
  // functions. The probe is freed at once and never stored.
  HMODULE probe = LoadLibraryA(SystemOdbcPath().c_str());
  const char* text = probe ? "Error loading function pointer from ODBC library" : "Error loading ODBC library";
  if (probe) FreeLibrary(probe);
  MessageBoxA(owner, text, kMessageCaption, MB_OK);
  return false;
}

// Connects on the shared environment; the completed text into completed
// when given. Errors are shown as they come.
bool Connect(HWND owner, const char* connect, SQLUSMALLINT mode, char* completed) {
  const OdbcApi& api = Odbc();
  SQLHENV env = OdbcSharedEnv();
  SQLHDBC dbc = SQL_NULL_HDBC;
  if (!OdbcOk(ReportODBCError(api.SQLAllocConnect(env, &dbc), "", env, SQL_NULL_HDBC, SQL_NULL_HSTMT))) return false;
  // Zeroed so that out[0] shows below whether the driver wrote a text at all.
  SQLCHAR out[kOdbcConnectLen] = {};
  SQLSMALLINT length = 0;
  SQLRETURN r = api.SQLDriverConnect(dbc, owner, reinterpret_cast<SQLCHAR*>(const_cast<char*>(connect)), SQL_NTS, out,
                                     kOdbcConnectLen - 1, &length, mode);
  if (!OdbcOk(ReportODBCError(r, "", env, dbc, SQL_NULL_HSTMT))) {
    // The handle never connected, so it is freed without a disconnect.
    api.SQLFreeConnect(dbc);
    return false;
  }
  // Stored only after success, which is what lets OdbcConnectionOpen trust it. An earlier handle
  // would be lost here, so callers close first.
  g_connection.dbc = dbc;
  // A completed text cut to the buffer may end inside an attribute: the
  // text that was given connects as well.
  const bool whole = out[0] && length < kOdbcConnectLen - 1;
  // length is the full length of the driver's text, even when it was cut, so a value of
  // kOdbcConnectLen - 1 or more means no room was left for the terminator and the given text is
  // used.
  if (completed) lstrcpynA(completed, whole ? reinterpret_cast<char*>(out) : connect, kOdbcConnectLen);
  return true;
}

// What the chooser dialog works on: the chosen name, and the new sources
// that live on as connection texts (a list item's data is its place here
// plus one).
struct ChooserState {
  char name[256] = "";
  // A list item's data is 0 unless set, so the plus one keeps made[0], stored as 1, apart from a
  // source the driver manager lists.
  std::vector<NewOdbcSource> made;
  std::string connect;  // the chosen item's text, empty for a listed source
};

std::vector<std::string> ListItems(HWND list) {
  std::vector<std::string> items;
  const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    char text[256] = "";
    // LB_GETTEXT takes no buffer size, so the length is checked first. A text of 255 characters
    // just fits with its terminator; a longer one is entered as an empty string, which keeps the
    // items in step with the list.
    if (SendMessageA(list, LB_GETTEXTLEN, i, 0) < static_cast<LRESULT>(sizeof text))
      SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
    items.emplace_back(text);
  }
  return items;
}

// The driver manager's sources, then the ones made here that it does not list.
void FillSources(HWND list, const ChooserState& state) {
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  // The chooser runs with the library already bound, so this call leaves it bound.
  for (const std::string& name : ListOdbcDataSources())
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  for (size_t i = 0; i < state.made.size(); ++i) {
    // The box may sort, so the item's data goes to the position it returns, not to i. A negative
    // answer means the text was not added.
    const LRESULT at = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(state.made[i].name.c_str()));
    if (at >= 0) SendMessageA(list, LB_SETITEMDATA, at, static_cast<LPARAM>(i + 1));
  }
}

// "New...": the new source is listed and chosen.
void MakeNewSource(HWND dialog, ChooserState* state) {
  HWND list = GetDlgItem(dialog, IDL_ODBC_SOURCES);
  NewOdbcSource made;
  if (!RunNewOdbcSourceDialog(dialog, ListItems(list), &made)) return;
  // Copied first because made may be moved from on the next line.
  const std::string name = made.name;
  // A source without a connection text is not kept here; it appears if the driver manager lists
  // it.
  if (!made.connect.empty()) state->made.push_back(std::move(made));
  FillSources(list, *state);
  // Refilling cleared the selection, so the name is searched from the top. If it is missing,
  // LB_ERR is -1, which LB_SETCURSEL takes as no selection, and OK is disabled below.
  SendMessageA(list, LB_SETCURSEL, SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                reinterpret_cast<LPARAM>(name.c_str())), 0);
  EnableWindow(GetDlgItem(dialog, IDOK), SendMessageA(list, LB_GETCURSEL, 0, 0) >= 0);
}

INT_PTR CALLBACK SourcesDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  // Null until WM_INITDIALOG stores the pointer, which is why that case works from lparam instead.
  auto* state = reinterpret_cast<ChooserState*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowLongPtrA(dialog, DWLP_USER, lparam);
      FillSources(GetDlgItem(dialog, IDL_ODBC_SOURCES), *reinterpret_cast<ChooserState*>(lparam));
      SendDlgItemMessageA(dialog, IDL_ODBC_SOURCES, LB_SETCURSEL, 0, 0);
      EnableWindow(GetDlgItem(dialog, IDOK), SendDlgItemMessageA(dialog, IDL_ODBC_SOURCES, LB_GETCOUNT, 0, 0) > 0);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wparam) == IDB_ODBC_NEW_SOURCE && HIWORD(wparam) == BN_CLICKED) {
        MakeNewSource(dialog, state);
        return TRUE;
      }
      // A double-click is turned into IDOK and falls into the test below, so both take the same
      // path.
      if (LOWORD(wparam) == IDL_ODBC_SOURCES && HIWORD(wparam) == LBN_DBLCLK) wparam = IDOK;
      if (LOWORD(wparam) == IDOK) {
        HWND list = GetDlgItem(dialog, IDL_ODBC_SOURCES);
        const LRESULT index = SendMessageA(list, LB_GETCURSEL, 0, 0);
        // With nothing chosen, or a name of 256 characters or more, the dialog stays open, since
        // LB_GETTEXT would write past state->name.
        if (index < 0 || SendMessageA(list, LB_GETTEXTLEN, index, 0) >= static_cast<LRESULT>(sizeof state->name))
          return TRUE;
        SendMessageA(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(state->name));
        const LRESULT made = SendMessageA(list, LB_GETITEMDATA, index, 0);
        // A listed source has data 0 and leaves connect empty; data 2 takes made[1]. The first
        // test also drops LB_ERR.
        if (made > 0 && static_cast<size_t>(made) <= state->made.size()) state->connect = state->made[made - 1].connect;
        EndDialog(dialog, 1);
        return TRUE;
      }
      if (LOWORD(wparam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

// Fetches column 1 of every row of a catalog result. The commit after each
// row is what drivers without transactions refuse; the row counts anyway.
std::vector<std::string> FetchNames(SQLHSTMT stmt, SQLUSMALLINT column, std::vector<int>* types) {
  const OdbcApi& api = Odbc();
  std::vector<std::string> names;
  SQLCHAR name[250] = {};
  SQLLEN name_length = 0;
  SQLINTEGER type = 0;
  SQLLEN type_length = 0;
  // The driver writes into these locals at each SQLFetch, so stmt must not be fetched again after
  // this function returns. The column is the caller's: 3 for tables, 4 for columns.
  api.SQLBindCol(stmt, column, SQL_C_CHAR, name, sizeof name, &name_length);
  // Column 5 of an SQLColumns result is the data type, so types may be given for that result only.
  if (types) api.SQLBindCol(stmt, 5, SQL_C_SLONG, &type, 0, &type_length);
  for (;;) {
    // A NULL value leaves the buffer untouched; without this the row would repeat the previous
    // name.
    name[0] = '\0';
    SQLRETURN r = api.SQLFetch(stmt);
    if (r == SQL_NO_DATA) break;
    // An error ends the list but keeps the names read so far.
    if (!OdbcOk(ReportODBCError(r, "", g_connection.dbc, stmt))) break;
    api.SQLTransact(OdbcSharedEnv(), g_connection.dbc, SQL_COMMIT);
    name[sizeof name - 1] = '\0';
    names.emplace_back(reinterpret_cast<char*>(name));
    // Pushed together with the name, so both lists have equal length and can be read by one index.
    if (types) types->push_back(static_cast<int>(type));
  }
  return names;
}

}  // namespace

bool OdbcConnectionOpen() { return g_connection.dbc != SQL_NULL_HDBC; }

void CloseOdbcConnection() {
  // Lets failure paths and repeated calls close without checking first.
  if (!g_connection.library) return;
  // The order matters: ODBC does not free an environment that still has connections, and the
  // library goes last because the functions called here live in it.
  if (g_connection.dbc) OdbcDisconnect(g_connection.dbc);
  g_connection.dbc = SQL_NULL_HDBC;
  if (Odbc().SQLFreeEnv && OdbcSharedEnv()) Odbc().SQLFreeEnv(OdbcSharedEnv());
  OdbcSetSharedEnv(SQL_NULL_HENV);
  FreeLibrary(g_connection.library);
  g_connection.library = nullptr;
}

std::vector<std::string> ListOdbcDataSources() {
  std::vector<std::string> names;
  // Remembers whether this call did the binding. If it did not, closing at the end would take the
  // library from an open connection or the running chooser.
  const bool bound_here = !g_connection.library;
  if (bound_here && !(g_connection.library = BindOdbcLibrary())) return names;
  using DataSourcesProc = decltype(&::SQLDataSources);
  auto data_sources = reinterpret_cast<DataSourcesProc>(
      reinterpret_cast<void*>(GetProcAddress(g_connection.library, "SQLDataSources")));
  SQLCHAR name[SQL_MAX_DSN_LENGTH + 1];
  SQLCHAR description[256];
  SQLSMALLINT name_length = 0, description_length = 0;
  // The first call restarts the listing at the first source, and the later ones step on until the
  // driver manager has no more.
  SQLUSMALLINT direction = SQL_FETCH_FIRST;
  while (data_sources && OdbcOk(data_sources(OdbcSharedEnv(), direction, name, sizeof name, &name_length, description,
                                             sizeof description, &description_length))) {
    names.emplace_back(reinterpret_cast<char*>(name));
    direction = SQL_FETCH_NEXT;
  }
  if (bound_here) CloseOdbcConnection();
  return names;
}

std::vector<std::string> ListOdbcDrivers() {
  std::vector<std::string> names;
  const bool bound_here = !g_connection.library;
  if (bound_here && !(g_connection.library = BindOdbcLibrary())) return names;
  using DriversProc = decltype(&::SQLDrivers);
  auto drivers = reinterpret_cast<DriversProc>(
      reinterpret_cast<void*>(GetProcAddress(g_connection.library, "SQLDrivers")));
  SQLCHAR name[256];
  SQLCHAR attributes[1024];  // cut when longer: only the name is used
  SQLSMALLINT name_length = 0, attributes_length = 0;
  SQLUSMALLINT direction = SQL_FETCH_FIRST;
  while (drivers && OdbcOk(drivers(OdbcSharedEnv(), direction, name, sizeof name, &name_length, attributes,
                                   sizeof attributes, &attributes_length))) {
    // name_length is the full length even when the name was cut, so a name of 256 characters or
    // more is left out, not listed shortened.
    if (name_length < static_cast<SQLSMALLINT>(sizeof name)) names.emplace_back(reinterpret_cast<char*>(name));
    direction = SQL_FETCH_NEXT;
  }
  if (bound_here) CloseOdbcConnection();
  return names;
}

std::string DataSourceName(const std::string& connect) {
  // Only the search uses the upper-case copy. Positions match the original, so the name is
  // returned with its own case.
  std::string upper = connect;
  for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  size_t at = upper.find("DSN=");
  // FILEDSN= also holds "DSN=": take a key of its own.
  while (at != std::string::npos && at > 0 && upper[at - 1] != ';' && upper[at - 1] != ' ')
    at = upper.find("DSN=", at + 1);
  if (at == std::string::npos) return connect;
  // For "FILEDSN=a;DSN=Sales;UID=x" the match at 4 is passed over and the one at 10 is taken; the
  // ';' is at 19, so 5 characters from 14 give "Sales". Without a ';' the rest of the text is the
  // name.
  const size_t end = connect.find(';', at + 4);
  return connect.substr(at + 4, end == std::string::npos ? std::string::npos : end - at - 4);
}

int ChooseOdbcSource(HWND owner, char* out, BOOL keep_open) {
  // Ends any earlier connection even if the user then cancels.
  CloseOdbcConnection();
  if (!BindLibrary(owner)) return 0;
  ChooserState state;
  LPCDLGTEMPLATEA dialog = GetDialogTemplate(IDD_ODBC_SOURCES);
  const INT_PTR chosen = dialog ? DialogBoxIndirectParamA(module().language ? module().language : module().instance,
                                                           dialog, owner, SourcesDialogProc,
                                                           reinterpret_cast<LPARAM>(&state))
                                : 0;
  const char* name = state.name;
  // Braces keep a name with ';' or '=' one value.
  const bool plain = strpbrk(name, ";={}") == nullptr;
  // The name Sales gives "DSN=Sales;", and a;b gives "DSN={a;b};".
  std::string connect = plain ? std::string("DSN=") + name + ";" : std::string("DSN={") + name + "};";
  // A source made here that the driver manager does not list is kept as the
  // text it was made with: a driver's completed text need not name the
  // driver again, and then would not connect later.
  const bool made = !state.connect.empty();
  if (made) connect = state.connect;
  char completed[kOdbcConnectLen] = "";
  // Tested in this order, a cancelled dialog never connects. SQL_DRIVER_COMPLETE lets the driver
  // ask the user for what the text lacks. On failure out is not written.
  if (chosen != 1 || !Connect(owner, connect.c_str(), SQL_DRIVER_COMPLETE, completed)) {
    CloseOdbcConnection();
    return 0;
  }
  if (made) lstrcpynA(completed, connect.c_str(), kOdbcConnectLen);
  lstrcpynA(out, completed, kOdbcConnectLen);
  // With keep_open the connection stays for ListOdbcTables and ListOdbcColumns; the caller then
  // closes it.
  if (!keep_open) CloseOdbcConnection();
  return 1;
}

int ConnectOdbcSource(HWND owner, const char* connect) {
  CloseOdbcConnection();
  if (!BindLibrary(owner)) return 0;
  // SQL_DRIVER_NOPROMPT makes the driver fail when the text is incomplete instead of asking the
  // user.
  if (!Connect(owner, connect, SQL_DRIVER_NOPROMPT, nullptr)) {
    CloseOdbcConnection();
    return 0;
  }
  return 1;
}

std::vector<std::string> ListOdbcTables() {
  if (!OdbcConnectionOpen()) return {};
  OdbcStatement stmt;
  if (!stmt.Alloc(g_connection.dbc, "")) return {};
  // An array because SQLTables takes a non-const pointer. The type leaves out views and system
  // tables, and the null arguments set no other filter.
  SQLCHAR type[] = "TABLE";
  SQLRETURN r = Odbc().SQLTables(stmt.get(), nullptr, 0, nullptr, 0, nullptr, 0, type, SQL_NTS);
  if (!OdbcOk(ReportODBCError(r, "", g_connection.dbc, stmt.get()))) return {};
  return FetchNames(stmt.get(), 3, nullptr);
}

std::vector<OdbcColumn> ListOdbcColumns(const char* table) {
  std::vector<OdbcColumn> columns;
  if (!OdbcConnectionOpen() || !table || !*table) return columns;
  OdbcStatement stmt;
  if (!stmt.Alloc(g_connection.dbc, "")) return columns;
  SQLRETURN r = Odbc().SQLColumns(stmt.get(), nullptr, 0, nullptr, 0,
                                  reinterpret_cast<SQLCHAR*>(const_cast<char*>(table)), SQL_NTS, nullptr, 0);
  if (!OdbcOk(ReportODBCError(r, "", g_connection.dbc, stmt.get()))) return columns;
  std::vector<int> types;
  std::vector<std::string> names = FetchNames(stmt.get(), 4, &types);
  // The position is counted from 1 in the order the rows arrived, not read from the driver.
  for (size_t i = 0; i < names.size(); ++i) columns.push_back({names[i], static_cast<int>(i) + 1, types[i]});
  return columns;
}

}  // namespace vxlog
