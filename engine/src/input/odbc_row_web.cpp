// The web engine's line for a row of an ODBC log table: the IIS ODBC
// logging columns in the order of an IIS log line.
#include <string>

#include "engine_hooks.h"

void EngineHook_OdbcRowLine(const OdbcLogRow& row, std::string& line) {
  for (int c = 0; c < 6; ++c) line.append(row.text[c]).append(", ");
  for (int c = 6; c <= 10; ++c) line.append(std::to_string(row.number[c])).append(", ");
  for (int c = 11; c <= 13; ++c) line.append(row.text[c]).append(", ");
  line += "\r\n";
}
