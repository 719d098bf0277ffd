// Data sources for the ODBC tests: a SQLite file in a test's folder, or the
// throw-away PostgreSQL cluster that the ctest fixture started.
#pragma once

#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

#include "odbc_api.h"

namespace odbctest {

// The Unix path of a Windows path: the SQLite driver runs on the Unix side.
inline std::string UnixPath(const std::string& windowsPath) {
  using ToUnix = char*(CDECL*)(LPCWSTR);
  auto toUnix = reinterpret_cast<ToUnix>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (!toUnix) return windowsPath;
  wchar_t wide[MAX_PATH];
  MultiByteToWideChar(CP_ACP, 0, windowsPath.c_str(), -1, wide, MAX_PATH);
  char* unixPath = toUnix(wide);
  if (!unixPath) return windowsPath;
  std::string out = unixPath;
  HeapFree(GetProcessHeap(), 0, unixPath);
  return out;
}

inline std::string SqliteConnect(const std::string& windowsFile) {
  return "DRIVER=SQLite3;Database=" + UnixPath(windowsFile) + ";";
}

// The connection text the cluster script left in its state folder; empty
// when the cluster is not running.
inline std::string PostgresConnect(const std::string& stateDir) {
  std::ifstream in(stateDir + "\\connect.txt");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A connection of the test's own, beside the engine's.
class Connection {
 public:
  explicit Connection(const std::string& connect) {
    if (EnsureOdbcBound()) dbc_ = OdbcConnect(OdbcSharedEnv(), connect.c_str(), "test", "test");
  }
  ~Connection() { OdbcDisconnect(dbc_); }
  SQLHDBC get() const { return dbc_; }

  bool Execute(const std::string& text) {
    OdbcStatement stmt;
    if (!stmt.Alloc(dbc_)) return false;
    SQLRETURN r = Odbc().SQLExecDirect(stmt.get(), reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())), SQL_NTS);
    return OdbcOk(r) || r == SQL_NO_DATA;
  }
  // The first column of the first row as an integer; -1 when there is none.
  long Scalar(const std::string& text) {
    OdbcStatement stmt;
    if (!stmt.Alloc(dbc_)) return -1;
    SQLINTEGER value = -1;
    SQLLEN ind = 0;
    Odbc().SQLBindCol(stmt.get(), 1, SQL_C_SLONG, &value, 0, &ind);
    SQLRETURN r = Odbc().SQLExecDirect(stmt.get(), reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())), SQL_NTS);
    if (!OdbcOk(r) || !OdbcOk(Odbc().SQLFetch(stmt.get()))) return -1;
    return value;
  }

 private:
  SQLHDBC dbc_ = SQL_NULL_HDBC;
};

}  // namespace odbctest
