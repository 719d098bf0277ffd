// The proxy engine's line for a row of an ODBC log table: a line of the
// comma layout (23 fields), so the comma parser reads it as it reads a
// proxy server's text log. The table's 14 columns, by position: client,
// user, time, service, proxy server, destination host, processing time,
// bytes received, bytes sent, destination port, status, protocol, URL and
// cache word (the README's table names them too).
#include <string>

#include "engine_hooks.h"

namespace {

// A text column as one field: a comma would end it early and a line end
// would end the line, so commas are written %2C and control bytes blanks.
void Field(std::string& line, const char* text) {
  for (const char* p = text; *p; ++p) {
    if (*p == ',') line += "%2C";
    else if (static_cast<unsigned char>(*p) < 32) line += ' ';
    else line += *p;
  }
  line += ", ";
}

void Number(std::string& line, int32_t value) { line.append(std::to_string(value)).append(", "); }

}  // namespace

void EngineHook_OdbcRowLine(const OdbcLogRow& row, std::string& line) {
  Field(line, row.text[0]);             // 0 client
  Field(line, row.text[1]);             // 1 user
  line += "-, -, ";                     // 2 agent, 3 authentication
  line.append(row.text[2]).append(", ");  // 4 and 5: date, time
  Field(line, row.text[3]);             // 6 service
  Field(line, row.text[4]);             // 7 proxy server
  line += "-, ";                        // 8 referred server
  Field(line, row.text[5]);             // 9 destination host
  line += "-, ";                        // 10 destination address
  Number(line, row.number[9]);          // 11 destination port
  Number(line, row.number[6]);          // 12 processing time
  Number(line, row.number[7]);          // 13 bytes received
  Number(line, row.number[8]);          // 14 bytes sent
  Field(line, row.text[11]);            // 15 protocol
  line += "-, -, ";                     // 16 transport, 17 operation
  Field(line, row.text[12]);            // 18 URL
  line += "-, -, ";                     // 19 MIME type, 20 object source
  Field(line, row.text[13]);            // 21 cache word
  line.append(std::to_string(row.number[10]));  // 22 status
  line += "\r\n";
}
