// A FindLogs.dll of the tests: answers with a fixed record of three found
// logs whose texts fill their fields to the last byte, or with the result
// word that FAKE_FINDLOGS_RESULT names.
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "findlogs.h"

namespace {

template <size_t N>
void Put(char (&field)[N], const char* text) {
  strncpy(field, text, N);  // no terminator when the text fills the field
}

}  // namespace

extern "C" FINDLOGS_API void WINAPI FindLogs_Find(WORD, HWND parent, FindLogsRecord* record,
                                                           FindLogsCallback callback, WORD) {
  if (callback && callback(parent, "Searching the fake server...")) {
    record->result = FINDLOGS_STOPPED;
    return;
  }
  char result[8] = "";
  if (GetEnvironmentVariableA("FAKE_FINDLOGS_RESULT", result, sizeof result) && result[0]) {
    record->result = static_cast<uint16_t>(atoi(result));
    return;
  }
  record->result = FINDLOGS_FOUND;
  record->count = 3;
  FindLogsFoundLog& referrer = record->logs[0];
  referrer.kind = FINDLOGS_KIND_REFERRER;
  Put(referrer.site, "www.example.net");
  Put(referrer.url, "FTP://ftp.example.net/logs/ref.log");
  Put(referrer.username, "anna");
  Put(referrer.password, "secret");
  Put(referrer.home_pages, "start.htm");
  referrer.dns_lookup = 1;
  referrer.database = 1;
  FindLogsFoundLog& agent = record->logs[1];
  agent.kind = FINDLOGS_KIND_AGENT;
  memset(agent.site, 'x', sizeof agent.site);
  Put(agent.url, "http://www.example.net/logs/agent.log");
  memset(agent.username, 'u', sizeof agent.username);
  memset(agent.home_pages, 'h', sizeof agent.home_pages);
  agent.database = 9;
  FindLogsFoundLog& access = record->logs[2];
  access.kind = 2;
  Put(access.site, "www.example.net");
  Put(access.url, "odbc:LogsDSN");
}
