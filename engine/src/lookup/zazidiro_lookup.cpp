// ZAZidiro look-ups over a connection and environment of their own
// (zazidiro_lookup.h). Keys go in as bound parameters; the table and key
// column that the profile names go in as quoted identifiers.
#include "zazidiro_lookup.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "error_display.h"
#include "odbc_api.h"

namespace {

// Turns a visitor or user key into display text by running a prepared query over one ODBC
// connection whose handles g_state holds. Connecting fills those handles, preparing puts a
// statement into the slot of its block, and a look-up then binds the key, executes, binds the
// value buffers, fetches one row and joins the formatted values. The value buffers hang on the
// profile's column records, not on g_state, and are used again from row to row. Disconnecting
// drops the statements before the connection, the environment and the library they depend on.
const size_t kValueBytes = 300;

struct LookupState {
  HMODULE library = nullptr;
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLHSTMT visitors = SQL_NULL_HSTMT;
  SQLHSTMT users = SQL_NULL_HSTMT;
  // Set only after library, env and dbc are all stored, so a failed connect leaves this record as
  // it was.
  bool connected = false;
};
// Process-wide: the connection is kept from one report to the next.
LookupState g_state;

bool Configured(const ZAZidiro* block) {
  return block && block->ZAZidiroDSN[0] && block->ZAZidiroTable[0] && block->ZAZidiroKeyColumn[0] &&
         block->lpColumns;
}

bool IsText(int type) { return type == SQL_CHAR || type == SQL_VARCHAR; }
// SQL_NUMERIC goes with the integers and SQL_DECIMAL with the doubles. BindColumns and
// ZAZidiro_FormatValue both rely on these tests, so the C type written into a buffer is also the
// one read from it.
bool IsInteger(int type) { return type == SQL_NUMERIC || type == SQL_INTEGER || type == SQL_SMALLINT; }
bool IsReal(int type) { return type == SQL_DECIMAL || type == SQL_FLOAT || type == SQL_REAL || type == SQL_DOUBLE; }

int Prepare(const ZAZidiro* block, SQLHSTMT* stmt) {
  // A statement already in the slot is kept until the disconnect, whichever block is passed.
  if (*stmt) return 1;
  if (!g_state.connected || !block || !block->lpColumns) return 0;
  const OdbcApi& api = Odbc();
  if (!OdbcOk(ReportODBCError(api.SQLAllocStmt(g_state.dbc, stmt), "SQLAllocStmt", g_state.env, g_state.dbc,
                              SQL_NULL_HSTMT))) {
    *stmt = SQL_NULL_HSTMT;
    return 1;  // the look-ups then fail one by one
  }
  // A statement text from the profile is used as it stands. Lookup binds the key as parameter 1,
  // so that text needs a marker for it, as the built SELECT has.
  std::string text = block->ZAZidiroStatement[0]
                         ? std::string(block->ZAZidiroStatement)
                         : "SELECT * FROM " + QuoteIdentifier(block->ZAZidiroTable) + " WHERE " +
                               QuoteIdentifier(block->ZAZidiroKeyColumn) + " = ?";
  SQLRETURN r = api.SQLPrepare(*stmt, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
  return OdbcOk(ReportODBCError(r, "SQLPrepare", g_state.env, g_state.dbc, *stmt)) ? 1 : 0;
}

// Binds every data column to its value buffer with the C type of its
// declared SQL type. 1 / 0.
int BindColumns(ZAZidiroData* columns, SQLHSTMT stmt) {
  for (ZAZidiroData* c = columns; c; c = c->next) {
    // The buffer is allocated at the first look-up and stays with the column for the later ones.
    if (!c->lpValue && !(c->lpValue = static_cast<char*>(calloc(kValueBytes, 1)))) return 0;
    c->ValueLength = 0;
    SQLSMALLINT type = IsInteger(c->ZAZidiroDataType) ? SQL_C_SLONG
                       : IsReal(c->ZAZidiroDataType)  ? SQL_C_DOUBLE
                                                      : SQL_C_CHAR;
    auto* length = reinterpret_cast<SQLLEN*>(&c->ValueLength);
    // ODBC counts result columns from 1. The driver is given 299 of the 300 bytes, which leaves
    // the last one for the terminator that ZAZidiro_FormatValue writes.
    if (c->ZAZidiroColumnNumber < 1 ||
        !OdbcOk(Odbc().SQLBindCol(stmt, static_cast<SQLUSMALLINT>(c->ZAZidiroColumnNumber), type, c->lpValue,
                                  kValueBytes - 1, length)))
      return 0;
  }
  return 1;
}

int Lookup(const ZAZidiro* block, SQLHSTMT stmt, const char* key, std::string& result) {
  result.clear();
  if (!g_state.connected || !stmt || !block || !key) return 0;
  const OdbcApi& api = Odbc();
  char keyText[kValueBytes];
  snprintf(keyText, sizeof keyText, "%s", key);
  SQLLEN indicator = SQL_NTS;
  // The driver reads keyText and indicator during SQLExecute, and both are locals, so the key is
  // bound anew on each call. The added 1 keeps the column size above 0 for an empty key.
  SQLRETURN r = api.SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, strlen(keyText) + 1, 0,
                                     keyText, sizeof keyText, &indicator);
  if (!OdbcOk(ReportODBCError(r, "SQLBindParameter", g_state.env, g_state.dbc, stmt))) return 0;
  r = ReportODBCError(api.SQLExecute(stmt), "SQLExecute", g_state.env, g_state.dbc, stmt);
  if (!OdbcOk(r)) return 0;
  ZAZidiroData* columns = block->lpColumns;
  if (!BindColumns(columns, stmt)) {
    api.SQLFreeStmt(stmt, SQL_CLOSE);
    return 0;
  }
  r = api.SQLFetch(stmt);
  // A key without a row is no error: SQL_NO_DATA is not reported, and the look-up returns 1 with
  // an empty result.
  if (r != SQL_NO_DATA && !OdbcOk(ReportODBCError(r, "SQLFetch", g_state.env, g_state.dbc, stmt))) {
    api.SQLFreeStmt(stmt, SQL_CLOSE);
    return 0;
  }
  if (OdbcOk(r)) {
    int count = 0;
    for (ZAZidiroData* c = columns; c; c = c->next) ++count;
    // Values in report-sequence order, up to the first sequence no column has.
    for (int s = 0; s < count; ++s) {
      ZAZidiroData* column = nullptr;
      for (ZAZidiroData* c = columns; c && !column; c = c->next)
        if (c->ZAZidiroReportSequence == s) column = c;
      // With three columns of sequence 0, 1 and 3 the values of 0 and 1 are shown, and the search
      // for 2 ends the loop.
      if (!column) break;
      std::string text = ZAZidiro_FormatValue(*column);
      // Empty values at the start add no separator, later ones do: "", "A", "", "B" gives
      // "A<BR><BR>B".
      if (result.empty())
        result = text;
      else
        result += "<BR>" + text;
    }
  }
  // Closing the cursor keeps the prepared statement. With the cursor still open, the next
  // SQLExecute on this handle would fail.
  api.SQLFreeStmt(stmt, SQL_CLOSE);
  return 1;
}

}  // namespace

std::string ZAZidiro_FormatValue(const ZAZidiroData& column) {
  if (!column.lpValue || column.ValueLength == SQL_NULL_DATA) return std::string();
  char text[kValueBytes];
  int type = column.ZAZidiroDataType;
  if (IsText(type)) {
    column.lpValue[kValueBytes - 1] = '\0';
    return column.lpValue;
  }
  if (IsInteger(type)) {
    SQLINTEGER value;
    memcpy(&value, column.lpValue, sizeof value);
    snprintf(text, sizeof text, "%d", static_cast<int>(value));
    return text;
  }
  // "%f" writes six decimals, so 2.5 becomes "2.500000".
  if (IsReal(type)) {
    double value;
    memcpy(&value, column.lpValue, sizeof value);
    // Bounded: a huge value is cut, never overrun.
    snprintf(text, sizeof text, "%f", value);
    return text;
  }
  return std::string();
}

int ZAZidiro_Connect(ZAZidiro* block) {
  if (g_state.connected) return 1;
  if (!Configured(block)) return 0;
  // A library reference and an environment of its own; the shared one stays.
  SQLHENV shared = OdbcSharedEnv();
  HMODULE library = BindOdbcLibrary();
  SQLHENV env = library ? OdbcSharedEnv() : SQL_NULL_HENV;
  // Put back before the library is tested, so that the failure path restores the shared
  // environment too.
  OdbcSetSharedEnv(shared);
  if (!library) {
    Engine_ShowErrorOrBox("Vexlanes", "Error loading ODBC library");
    return 0;
  }
  SQLHDBC dbc = OdbcConnect(env, block->ZAZidiroDSN, "Error allocating SQL connection", "Error connecting to driver");
  // The environment goes first, because SQLFreeEnv is a function of the library released next.
  if (!dbc) {
    Odbc().SQLFreeEnv(env);
    FreeLibrary(library);
    return 0;
  }
  g_state.library = library;
  g_state.env = env;
  g_state.dbc = dbc;
  g_state.connected = true;
  return 1;
}

int ZAZidiro_PrepareIPQuery(AnalysisProfile* profile) {
  return profile ? Prepare(profile->lpZAZidiroIP, &g_state.visitors) : 0;
}

int ZAZidiro_PrepareAuthUserQuery(AnalysisProfile* profile) {
  return profile ? Prepare(profile->lpZAZidiroAuthUser, &g_state.users) : 0;
}

int ZAZidiro_LookupIP(AnalysisProfile* profile, const char* key, std::string& result) {
  result.clear();
  return profile ? Lookup(profile->lpZAZidiroIP, g_state.visitors, key, result) : 0;
}

int ZAZidiro_LookupAuthUser(AnalysisProfile* profile, const char* key, std::string& result) {
  result.clear();
  return profile ? Lookup(profile->lpZAZidiroAuthUser, g_state.users, key, result) : 0;
}

void ZAZidiro_Disconnect() {
  const OdbcApi& api = Odbc();
  if (g_state.library) {
    if (g_state.env) {
      if (g_state.dbc) {
        // Clearing each slot as well lets Prepare allocate a new statement after a later connect.
        for (SQLHSTMT* stmt : {&g_state.users, &g_state.visitors}) {
          if (*stmt) api.SQLFreeStmt(*stmt, SQL_DROP);
          *stmt = SQL_NULL_HSTMT;
        }
        OdbcDisconnect(g_state.dbc);
        g_state.dbc = SQL_NULL_HDBC;
      }
      api.SQLFreeEnv(g_state.env);
      g_state.env = SQL_NULL_HENV;
    }
    FreeLibrary(g_state.library);
    g_state.library = nullptr;
  }
  g_state.connected = false;
}
