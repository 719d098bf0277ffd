// The ODBC driver manager, bound by name from the system folder's ODBC32.DLL
// at the first use (the engine never links against it), the process-wide
// environment, the error reporter, and small helpers every ODBC user of the
// engine shares: a statement owner, quoted identifiers, and doubles as text.
#pragma once

#include <windows.h>
#include <sql.h>
#include <sqlext.h>

#include <string>

// Entry points of ODBC32.DLL, typed from the platform's declarations.
struct OdbcApi {
  decltype(&::SQLAllocEnv) SQLAllocEnv = nullptr;
  decltype(&::SQLAllocConnect) SQLAllocConnect = nullptr;
  decltype(&::SQLDriverConnect) SQLDriverConnect = nullptr;
  decltype(&::SQLDisconnect) SQLDisconnect = nullptr;
  decltype(&::SQLFreeConnect) SQLFreeConnect = nullptr;
  decltype(&::SQLFreeEnv) SQLFreeEnv = nullptr;
  decltype(&::SQLError) SQLError = nullptr;
  decltype(&::SQLAllocStmt) SQLAllocStmt = nullptr;
  decltype(&::SQLFreeStmt) SQLFreeStmt = nullptr;
  decltype(&::SQLSetStmtOption) SQLSetStmtOption = nullptr;
  decltype(&::SQLSetCursorName) SQLSetCursorName = nullptr;
  decltype(&::SQLExecDirect) SQLExecDirect = nullptr;
  decltype(&::SQLBindCol) SQLBindCol = nullptr;
  decltype(&::SQLExtendedFetch) SQLExtendedFetch = nullptr;
  decltype(&::SQLTransact) SQLTransact = nullptr;
  decltype(&::SQLTables) SQLTables = nullptr;
  decltype(&::SQLColumns) SQLColumns = nullptr;
  decltype(&::SQLGetTypeInfo) SQLGetTypeInfo = nullptr;
  decltype(&::SQLPrepare) SQLPrepare = nullptr;
  decltype(&::SQLExecute) SQLExecute = nullptr;
  decltype(&::SQLBindParameter) SQLBindParameter = nullptr;
  decltype(&::SQLParamData) SQLParamData = nullptr;
  decltype(&::SQLPutData) SQLPutData = nullptr;
  decltype(&::SQLSetConnectOption) SQLSetConnectOption = nullptr;
  decltype(&::SQLFetch) SQLFetch = nullptr;
  decltype(&::SQLRowCount) SQLRowCount = nullptr;
  decltype(&::SQLGetInfo) SQLGetInfo = nullptr;
};

// The bound table; its entries are null until BindOdbcLibrary succeeded.
const OdbcApi& Odbc();

// Loads ODBC32.DLL from the system folder, binds every entry and allocates a
// new environment into the shared environment handle. The library handle, or
// null with nothing kept when the library, an entry or the environment is
// missing. Each call adds a library reference.
HMODULE BindOdbcLibrary();
// Binds once for the mirror and the log source; false when ODBC is missing.
bool EnsureOdbcBound();
// Frees the shared environment and the shared library reference.
void UnloadODBCLibrary();
SQLHENV OdbcSharedEnv();
void OdbcSetSharedEnv(SQLHENV env);

inline bool OdbcOk(SQLRETURN r) { return r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO; }

// Shows the driver's error for code -1 as "context: SQLSTATE - message"
// (at most 399 characters, passwords hidden) under the caption "ODBC Error",
// through the module's error display when there is one (an unattended run
// logs it), else in a box. Answers the code unchanged; other codes show
// nothing.
SQLRETURN ReportODBCError(SQLRETURN code, const char* context, SQLHENV env, SQLHDBC dbc, SQLHSTMT stmt);
// Same, on the shared environment.
inline SQLRETURN ReportODBCError(SQLRETURN code, const char* context, SQLHDBC dbc, SQLHSTMT stmt) {
  return ReportODBCError(code, context, OdbcSharedEnv(), dbc, stmt);
}
// The driver's SQLSTATE and message of the last error, without showing them.
struct OdbcDiagnostic {
  char state[6] = {};
  SQLINTEGER native = 0;
  std::string message;
};
OdbcDiagnostic OdbcLastError(SQLHENV env, SQLHDBC dbc, SQLHSTMT stmt);
// Shows a text under "ODBC Error" as ReportODBCError does.
void ShowOdbcMessage(const char* text);

// A connection text with the value of every password attribute (PWD,
// PASSWORD) replaced by "***": what may appear in a message or a log.
std::string HideConnectionPasswords(const std::string& text);

// Connects on an environment without prompting; the connection or null after
// the error was reported under the two contexts given.
SQLHDBC OdbcConnect(SQLHENV env, const char* connectText, const char* allocContext, const char* connectContext);
void OdbcDisconnect(SQLHDBC dbc);

// "name" with embedded quotes doubled, as one name whatever it holds (a
// catalog may name a table "logs.2024"). For table and column names that
// come from a profile or a catalog.
std::string QuoteIdentifier(const std::string& name);
// A table as the catalog gave it: "schema"."table" when the catalog gave a
// schema, else the table alone.
std::string QuoteTableName(const std::string& schema, const std::string& table);

// The integer part of a double as decimal text, at most 29 digits; a larger
// value gives an empty text after the message "Double value larger than 29
// digits".
std::string FormatODBCDouble(double value);
// The number a text holds, 0 when it holds none.
double ParseODBCDouble(const char* text);

// Owns a statement handle: dropped when it goes.
class OdbcStatement {
 public:
  OdbcStatement() = default;
  OdbcStatement(const OdbcStatement&) = delete;
  OdbcStatement& operator=(const OdbcStatement&) = delete;
  ~OdbcStatement() { Reset(); }
  // Allocates on the connection; reports a failure under context.
  bool Alloc(SQLHDBC dbc, const char* context = "SQLAllocStmt");
  void Reset();
  void CloseCursor();
  SQLHSTMT get() const { return stmt_; }
  explicit operator bool() const { return stmt_ != SQL_NULL_HSTMT; }

 private:
  SQLHSTMT stmt_ = SQL_NULL_HSTMT;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
};
