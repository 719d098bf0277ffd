// A stand-in driver manager with every ODBC entry point the module binds but
// SQLExecDirect, for the binding test: such a library must not count as
// usable, since the custom-query probe would call the missing one.
#include <windows.h>

#include <sql.h>

namespace {
int g_environment;
}

extern "C" {
SQLRETURN SQL_API SQLAllocEnv(SQLHENV* env) {
  *env = &g_environment;
  return SQL_SUCCESS;
}
SQLRETURN SQL_API SQLAllocConnect(SQLHENV, SQLHDBC*) { return SQL_ERROR; }
SQLRETURN SQL_API SQLDriverConnect(SQLHDBC, SQLHWND, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*,
                                   SQLUSMALLINT) {
  return SQL_ERROR;
}
SQLRETURN SQL_API SQLDisconnect(SQLHDBC) { return SQL_ERROR; }
SQLRETURN SQL_API SQLAllocStmt(SQLHDBC, SQLHSTMT*) { return SQL_ERROR; }
SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT, SQLUSMALLINT) { return SQL_ERROR; }
SQLRETURN SQL_API SQLFreeConnect(SQLHDBC) { return SQL_ERROR; }
SQLRETURN SQL_API SQLFreeEnv(SQLHENV) { return SQL_SUCCESS; }
SQLRETURN SQL_API SQLConnect(SQLHDBC, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT) {
  return SQL_ERROR;
}
SQLRETURN SQL_API SQLError(SQLHENV, SQLHDBC, SQLHSTMT, SQLCHAR*, SQLINTEGER*, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*) {
  return SQL_NO_DATA;
}
SQLRETURN SQL_API SQLSetConnectAttr(SQLHDBC, SQLINTEGER, SQLPOINTER, SQLINTEGER) { return SQL_ERROR; }
SQLRETURN SQL_API SQLEndTran(SQLSMALLINT, SQLHANDLE, SQLSMALLINT) { return SQL_ERROR; }
}
