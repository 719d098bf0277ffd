// The ODBC data-source chooser of the "Title, URL" page: the driver
// manager asks the user for a source and completes its connection text.
#include <windows.h>

#include <sql.h>
#include <sqlext.h>

#include <string>

#include "language.h"
#include "module_state.h"
#include "profile_sheet.h"

namespace vxprox {
namespace {

// Loads the ODBC driver manager at run time, lets it ask the user for a data source and hands back
// the completed connection text. The function pointers are gathered in one table before any is
// used, and each later stage runs only if the one before succeeded. Failures are shown to the user
// and answered with 0. Whatever was obtained is released at the end on every path after the
// library has loaded.
void Say(HWND owner, const char* text) { MessageBoxA(owner, text, vxlog::kMessageCaption, MB_OK | MB_ICONSTOP); }

// Filled by name with GetProcAddress, so the module needs no import of the ODBC library. decltype
// takes each signature from the ODBC headers.
struct OdbcCalls {
  decltype(&SQLAllocEnv) alloc_env;
  decltype(&SQLAllocConnect) alloc_connect;
  decltype(&SQLDriverConnect) driver_connect;
  decltype(&SQLDisconnect) disconnect;
  decltype(&SQLFreeConnect) free_connect;
  decltype(&SQLFreeEnv) free_env;
  decltype(&SQLError) error;
};

template <typename F>
bool Bind(HMODULE library, const char* name, F* out) {
  *out = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(library, name)));
  // False for a missing export, which stops the caller's && chain at the first one that is not
  // found.
  return *out != nullptr;
}

void ShowOdbcError(HWND owner, const OdbcCalls& odbc, SQLHENV env, SQLHDBC dbc) {
  // A SQLSTATE is five characters and a terminator. If the driver manager has no error record,
  // nothing is shown here.
  SQLCHAR state[6] = "", text[512] = "";
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  if (odbc.error(env, dbc, SQL_NULL_HSTMT, state, &native, text, sizeof text, &length) == SQL_SUCCESS)
    MessageBoxA(owner, reinterpret_cast<char*>(text), "ODBC Error", MB_OK | MB_ICONSTOP);
}

}  // namespace

int ProxChooseOdbcSource(HWND owner, char* out) {
  out[0] = '\0';
  // From the system folder only, never a same-named file elsewhere.
  char system[MAX_PATH];
  const UINT n = GetSystemDirectoryA(system, sizeof system);
  // n is the length without the terminator, and 0 on failure, in which case nothing is loaded.
  const std::string path = std::string(system, n) + "\\ODBC32.DLL";
  HMODULE library = n ? LoadLibraryA(path.c_str()) : nullptr;
  if (!library) {
    Say(owner, "Error loading ODBC library");
    return 0;
  }
  OdbcCalls odbc = {};
  const bool bound = Bind(library, "SQLAllocEnv", &odbc.alloc_env) && Bind(library, "SQLAllocConnect", &odbc.alloc_connect) &&
                     Bind(library, "SQLDriverConnect", &odbc.driver_connect) &&
                     Bind(library, "SQLDisconnect", &odbc.disconnect) && Bind(library, "SQLFreeConnect", &odbc.free_connect) &&
                     Bind(library, "SQLFreeEnv", &odbc.free_env) && Bind(library, "SQLError", &odbc.error);
  int chosen = 0;
  // The null handles mark what has not been allocated; the cleanup below tests them.
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  if (!bound) {
    Say(owner, "Error loading function pointer from ODBC library");
  } else if (odbc.alloc_env(&env) != SQL_SUCCESS) {
    Say(owner, "Error allocating SQL environment");
  } else if (odbc.alloc_connect(env, &dbc) != SQL_SUCCESS) {
    Say(owner, "Error allocating SQL connection");
  } else {
    SQLCHAR empty[1] = "";
    SQLCHAR completed[299] = "";
    SQLSMALLINT length = 0;
    // The input connection text is empty, so the driver manager has to ask the user for the
    // source.
    const SQLRETURN r = odbc.driver_connect(dbc, owner, empty, 0, completed, sizeof completed, &length, SQL_DRIVER_COMPLETE);
    if (r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO) {
      // The caller's buffer must hold 299 bytes, the size of `completed`.
      lstrcpynA(out, reinterpret_cast<char*>(completed), 299);
      chosen = 1;
      // Only the text was wanted. A connection must be closed before its handle can be freed.
      odbc.disconnect(dbc);
    } else if (r == SQL_ERROR) {
      // A cancelled dialog gives neither success nor SQL_ERROR, so it returns 0 without a message.
      ShowOdbcError(owner, odbc, env, dbc);
      Say(owner, "Error connecting to driver");
    }
  }
  // Connection before environment, and the library last, because the functions called here live in
  // it.
  if (dbc != SQL_NULL_HDBC) odbc.free_connect(dbc);
  if (env != SQL_NULL_HENV) odbc.free_env(env);
  FreeLibrary(library);
  return chosen;
}

}  // namespace vxprox
