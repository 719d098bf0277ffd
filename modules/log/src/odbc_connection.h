// The module's ODBC connection: choosing or opening a data source for the
// profile pages and the Configure ZAZidiro sheet, and listing the tables and
// columns of the open source. ODBC32.DLL is bound by name through the
// engine's binding (odbc_api.h, compiled in) only while it is needed; at
// most one connection stays open. GUI thread only.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace vxlog {

constexpr int kOdbcConnectLen = 300;

// Lets the user pick one of the driver manager's data sources, or make a new
// one (odbc_new_source.h), and connects to it, completing the connection
// text. A new source the driver manager does not list gives the text it was
// made with, which names the driver itself. 1 with the text in out (300
// bytes) when connected, else 0. With keep_open the connection stays open (any
// earlier one is closed first); otherwise it is closed before returning.
int ChooseOdbcSource(HWND owner, char* out, BOOL keep_open);
// Connects without any dialog; 1 and the connection stays open, or 0 with
// everything released.
int ConnectOdbcSource(HWND owner, const char* connect);
// Releases the connection and the library; nothing when none is open.
void CloseOdbcConnection();
bool OdbcConnectionOpen();

// The data source names the driver manager knows, user and system ones.
std::vector<std::string> ListOdbcDataSources();
// The installed drivers' names.
std::vector<std::string> ListOdbcDrivers();
// The data source's name in a connection text: the value of "DSN=", or the
// whole text when it has none.
std::string DataSourceName(const std::string& connect);

// Tables (type "TABLE") of the open source, in the driver's order. A row
// is listed whether or not the driver supports transactions.
std::vector<std::string> ListOdbcTables();
struct OdbcColumn {
  std::string name;
  int number = 0;  // from 1, in the driver's order
  int type = 0;    // the ODBC SQL type
};
std::vector<OdbcColumn> ListOdbcColumns(const char* table);

}  // namespace vxlog
