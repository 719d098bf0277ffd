// The chooser's "New..." dialog: a data source made from an installed
// driver, a name and the driver's database or server. The driver manager is
// asked to keep it (SQLConfigDataSource); where it does not list the source
// afterwards (unixODBC behind Wine keeps its sources outside Wine's
// registry), the source lives on as a connection text that names the driver
// itself. GUI thread only; the chooser's ODBC library must be bound.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace vxlog {

struct OdbcSourceField {
  const char* keyword;
  std::string value;
};

// "DRIVER={driver};KEY=value;..." for the fields that hold a value. A value
// with ';', '{', '}' or spaces at either end is braced, its '}' doubled, so
// no field can end its value early and add a keyword of its own.
std::string DriverConnectText(const std::string& driver, const std::vector<OdbcSourceField>& fields);
// A value as it stands in a connection text.
std::string ConnectTextValue(const std::string& value);

struct NewOdbcSource {
  std::string name;     // as the chooser lists it
  std::string connect;  // empty when the driver manager lists the name; else the text to connect with
};

// Runs the dialog over the chooser; listed are the names the chooser shows
// already, which a new source may not take. True with the source in made.
bool RunNewOdbcSourceDialog(HWND owner, const std::vector<std::string>& listed, NewOdbcSource* made);

}  // namespace vxlog
