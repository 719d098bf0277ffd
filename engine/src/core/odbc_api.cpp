// Binding of ODBC32.DLL and the shared ODBC helpers (odbc_api.h).
#include "odbc_api.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <cmath>

#include "ascii_case.h"
#include "error_display.h"

namespace {

// The ODBC library bound once for the process.
OdbcApi g_api;
HMODULE g_library = nullptr;  // the mirror's and the log source's reference
// The environment shared through OdbcSharedEnv. OdbcSetSharedEnv replaces it without freeing the
// one before, and UnloadODBCLibrary frees whichever is held last.
SQLHENV g_env = SQL_NULL_HENV;

template <typename F>
bool BindEntry(HMODULE module, F& entry, const char* name) {
  entry = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  return entry != nullptr;
}

std::string SystemLibrary(const char* name) {
  char folder[MAX_PATH];
  UINT n = GetSystemDirectoryA(folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return name;
  return std::string(folder, n) + "\\" + name;
}

// Stops at the first missing export, which leaves the table partly filled; the caller must then
// discard it.
bool BindAll(HMODULE m, OdbcApi& a) {
  return BindEntry(m, a.SQLAllocEnv, "SQLAllocEnv") && BindEntry(m, a.SQLAllocConnect, "SQLAllocConnect") &&
         BindEntry(m, a.SQLDriverConnect, "SQLDriverConnect") && BindEntry(m, a.SQLDisconnect, "SQLDisconnect") &&
         BindEntry(m, a.SQLFreeConnect, "SQLFreeConnect") && BindEntry(m, a.SQLFreeEnv, "SQLFreeEnv") &&
         BindEntry(m, a.SQLError, "SQLError") && BindEntry(m, a.SQLAllocStmt, "SQLAllocStmt") &&
         BindEntry(m, a.SQLFreeStmt, "SQLFreeStmt") && BindEntry(m, a.SQLSetStmtOption, "SQLSetStmtOption") &&
         BindEntry(m, a.SQLSetCursorName, "SQLSetCursorName") && BindEntry(m, a.SQLExecDirect, "SQLExecDirect") &&
         BindEntry(m, a.SQLBindCol, "SQLBindCol") && BindEntry(m, a.SQLExtendedFetch, "SQLExtendedFetch") &&
         BindEntry(m, a.SQLTransact, "SQLTransact") && BindEntry(m, a.SQLTables, "SQLTables") &&
         BindEntry(m, a.SQLColumns, "SQLColumns") && BindEntry(m, a.SQLGetTypeInfo, "SQLGetTypeInfo") &&
         BindEntry(m, a.SQLPrepare, "SQLPrepare") && BindEntry(m, a.SQLExecute, "SQLExecute") &&
         BindEntry(m, a.SQLBindParameter, "SQLBindParameter") && BindEntry(m, a.SQLParamData, "SQLParamData") &&
         BindEntry(m, a.SQLPutData, "SQLPutData") && BindEntry(m, a.SQLSetConnectOption, "SQLSetConnectOption") &&
         BindEntry(m, a.SQLFetch, "SQLFetch") && BindEntry(m, a.SQLRowCount, "SQLRowCount") &&
         BindEntry(m, a.SQLGetInfo, "SQLGetInfo");
}

// The value of a key=value attribute ends at the next ';' unless braced.
size_t AttributeValueEnd(const std::string& text, size_t from) {
  // In "{a;b};X=1" read from 0, the brace closes at 4 and the value ends at 5, past the inner
  // semicolon. An unclosed brace runs to the end of the text.
  if (from < text.size() && text[from] == '{') {
    size_t close = text.find('}', from);
    return close == std::string::npos ? text.size() : close + 1;
  }
  size_t end = text.find(';', from);
  return end == std::string::npos ? text.size() : end;
}

}  // namespace

const OdbcApi& Odbc() { return g_api; }
SQLHENV OdbcSharedEnv() { return g_env; }
void OdbcSetSharedEnv(SQLHENV env) { g_env = env; }

// Works on a local table and environment and publishes them only when everything succeeded, so a
// failure leaves the earlier ones in place. The caller owns the returned module reference.
HMODULE BindOdbcLibrary() {
  HMODULE module = LoadLibraryA(SystemLibrary("ODBC32.DLL").c_str());
  if (!module) return nullptr;
  OdbcApi api;
  if (!BindAll(module, api)) {
    FreeLibrary(module);
    return nullptr;
  }
  SQLHENV env = SQL_NULL_HENV;
  if (!OdbcOk(api.SQLAllocEnv(&env))) {
    FreeLibrary(module);
    return nullptr;
  }
  g_api = api;
  g_env = env;
  return module;
}

// A failure is not remembered: g_library stays null and the next call tries again.
bool EnsureOdbcBound() {
  if (!g_library) g_library = BindOdbcLibrary();
  return g_library != nullptr;
}

void UnloadODBCLibrary() {
  // The environment goes first, because SQLFreeEnv is code in the library about to be freed.
  if (g_env && g_api.SQLFreeEnv) g_api.SQLFreeEnv(g_env);
  g_env = SQL_NULL_HENV;
  if (g_library) FreeLibrary(g_library);
  g_library = nullptr;
}

// SQLError removes the record it returns, so a second call for the same handles gives the next
// one, not the same again. Unbound or without a record, the result is a default OdbcDiagnostic.
OdbcDiagnostic OdbcLastError(SQLHENV env, SQLHDBC dbc, SQLHSTMT stmt) {
  OdbcDiagnostic d;
  if (!g_api.SQLError) return d;
  SQLCHAR state[6] = {};
  SQLCHAR message[512] = {};
  SQLSMALLINT length = 0;
  if (OdbcOk(g_api.SQLError(env, dbc, stmt, state, &d.native, message, 511, &length))) {
    // The five characters of the SQLSTATE are copied without their NUL, so d.state has to start
    // out zeroed.
    memcpy(d.state, state, 5);
    message[511] = 0;
    d.message = reinterpret_cast<char*>(message);
  }
  return d;
}

void ShowOdbcMessage(const char* text) { Engine_ShowErrorOrBox("ODBC Error", text); }

// Shows a message for SQL_ERROR alone; other codes, SQL_INVALID_HANDLE included, pass silently.
// The code comes back unchanged, so a call can be wrapped in this and then in OdbcOk.
SQLRETURN ReportODBCError(SQLRETURN code, const char* context, SQLHENV env, SQLHDBC dbc, SQLHSTMT stmt) {
  if (code != SQL_ERROR) return code;
  OdbcDiagnostic d = OdbcLastError(env, dbc, stmt);
  std::string text = context && *context ? std::string(context) + ": " + d.state + " - " + d.message : d.message;
  // A driver may echo the connection text it was given.
  text = HideConnectionPasswords(text);
  if (text.size() > 399) text.resize(399);
  ShowOdbcMessage(text.c_str());
  return code;
}

// Copies the text pair by pair and replaces password values: "DSN=a;PWD=b;X=1" becomes
// "DSN=a;PWD=***;X=1". Each round resumes at the end of the last value, so the semicolon there is
// copied with the next key.
std::string HideConnectionPasswords(const std::string& text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    size_t eq = text.find('=', i);
    if (eq == std::string::npos) break;
    // The key runs back from '=' to the previous ';' (or the start).
    size_t keyStart = text.rfind(';', eq);
    // A semicolon before i belongs to a value already copied. In "A={x;y}B=1" the second key
    // therefore starts at 7, not behind the semicolon at 4.
    keyStart = keyStart == std::string::npos || keyStart < i ? i : keyStart + 1;
    std::string key = text.substr(keyStart, eq - keyStart);
    while (!key.empty() && key.front() == ' ') key.erase(0, 1);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    size_t valueEnd = AttributeValueEnd(text, eq + 1);
    out.append(text, i, eq + 1 - i);
    if (AsciiIEquals(key.c_str(), "PWD") || AsciiIEquals(key.c_str(), "PASSWORD"))
      out += "***";
    else
      out.append(text, eq + 1, valueEnd - eq - 1);
    i = valueEnd;
  }
  // What is left holds no '=' and is copied as it stands.
  if (i < text.size()) out.append(text, i, std::string::npos);
  return out;
}

// Returns a connected handle that the caller ends with OdbcDisconnect, or SQL_NULL_HDBC once the
// error has been reported. The library must be bound before.
SQLHDBC OdbcConnect(SQLHENV env, const char* connectText, const char* allocContext, const char* connectContext) {
  SQLHDBC dbc = SQL_NULL_HDBC;
  if (!OdbcOk(ReportODBCError(g_api.SQLAllocConnect(env, &dbc), allocContext, env, SQL_NULL_HDBC, SQL_NULL_HSTMT)))
    return SQL_NULL_HDBC;
  g_api.SQLSetConnectOption(dbc, SQL_OPT_TRACE, SQL_OPT_TRACE_OFF);
  SQLCHAR completed[300] = {};
  SQLSMALLINT length = 0;
  // With SQL_DRIVER_NOPROMPT the driver opens no dialog: connectText must hold all it needs, or
  // the call fails.
  SQLRETURN r = g_api.SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(connectText)),
                                       SQL_NTS, completed, 299, &length, SQL_DRIVER_NOPROMPT);
  if (!OdbcOk(ReportODBCError(r, connectContext, env, dbc, SQL_NULL_HSTMT))) {
    // Freed only after ReportODBCError, which reads the diagnostics through this handle.
    g_api.SQLFreeConnect(dbc);
    return SQL_NULL_HDBC;
  }
  return dbc;
}

void OdbcDisconnect(SQLHDBC dbc) {
  if (!dbc) return;
  // A connection must be disconnected before it can be freed. Disconnecting also drops its
  // statements, so an OdbcStatement on it should be reset earlier.
  g_api.SQLDisconnect(dbc);
  g_api.SQLFreeConnect(dbc);
}

std::string QuoteIdentifier(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    // A quote inside the name is doubled: a"b becomes "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  return out + '"';
}

std::string QuoteTableName(const std::string& schema, const std::string& table) {
  return schema.empty() ? QuoteIdentifier(table) : QuoteIdentifier(schema) + "." + QuoteIdentifier(table);
}

std::string FormatODBCDouble(double value) {
  // The stored form is the integer part; a bounded buffer, whatever the value.
  char text[400];
  // Cutting first keeps "%.0f" from rounding: 12.9 gives "12", not "13".
  double whole = std::trunc(value);
  int n = std::isfinite(whole) ? snprintf(text, sizeof text, "%.0f", whole) : -1;
  // For -0.5 the text is "-0" with n = 2; moving two bytes brings the NUL along, and n drops to 1.
  if (n > 0 && text[0] == '-' && whole == 0) memmove(text, text + 1, n--);  // no "-0"
  // The sign does not count towards the 29 digits. Infinities and NaN arrive with n = -1 and take
  // the same failure path, which returns an empty string.
  int digits = n > 0 && text[0] == '-' ? n - 1 : n;
  if (n <= 0 || n >= static_cast<int>(sizeof text) || digits > 29) {
    ShowOdbcMessage("Double value larger than 29 digits");
    return std::string();
  }
  return std::string(text, n);
}

// Reads the leading number and ignores what follows, so "12abc" gives 12; null or text without a
// number gives 0. The decimal point is that of the C locale.
double ParseODBCDouble(const char* text) {
  if (!text) return 0;
  char* end = nullptr;
  double value = strtod(text, &end);
  return end == text ? 0 : value;
}

bool OdbcStatement::Alloc(SQLHDBC dbc, const char* context) {
  // Drops any statement still held, so the object can be used again without losing a handle. If
  // the allocation fails, it stays empty.
  Reset();
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  if (!OdbcOk(ReportODBCError(g_api.SQLAllocStmt(dbc, &stmt), context, dbc, SQL_NULL_HSTMT))) return false;
  stmt_ = stmt;
  dbc_ = dbc;
  return true;
}

void OdbcStatement::Reset() {
  if (stmt_) g_api.SQLFreeStmt(stmt_, SQL_DROP);
  stmt_ = SQL_NULL_HSTMT;
}

// SQL_CLOSE discards the pending results but keeps the statement, its prepared text and its
// bindings for another execution; Reset gives up the handle itself.
void OdbcStatement::CloseCursor() {
  if (stmt_) g_api.SQLFreeStmt(stmt_, SQL_CLOSE);
}
