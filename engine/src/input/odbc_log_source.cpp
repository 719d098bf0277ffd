// The ODBC log source (odbc_log_source.h). The rows are read once when the
// source is indexed and kept as their finished lines, sorted by time, so the
// reader's positions map straight onto rows and no driver needs bookmarks
// or scrollable cursors.
#include "odbc_log_source.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "engine_settings.h"
#include "log_dates.h"
#include "log_handle.h"
#include "odbc_api.h"
#include "progress_hub.h"
#include "quillan_logfile.h"
#include "report_session.h"
#include "export_barrier.h"

namespace {

const uint32_t kRowSize = 100;
const size_t kMaxLine = 2048;
const int kColumns = 14;

struct Row {
  time_t time;
  std::string line;
};

// The one cached source of the process.
struct Source {
  bool indexed = false;
  std::vector<Row> rows;
};
// Process-wide: the one ODBC source, ended by RIR_CloseODBC, which names no run.
Source g_source;

int DateOrder() {
  int order = Engine_Settings().engineDateOrder;
  return order == 99 ? Engine_Settings().systemDateOrder : order;
}

void Notify(UINT message, WPARAM w, LPARAM l) {
  if (HWND window = Session_ProgressWindow()) SendMessageA(window, message, w, l);
}

std::string Ordered(int order, const std::string& y, const std::string& m, const std::string& d) {
  if (order == 1) return d + "/" + m + "/" + y;
  if (order == 2) return y + "/" + m + "/" + d;
  return m + "/" + d + "/" + y;
}

// The table's first user table, or "logfile".
std::string FindTable(SQLHDBC dbc) {
  std::string name = "logfile";
  OdbcStatement stmt;
  if (!stmt.Alloc(dbc)) return name;
  const OdbcApi& api = Odbc();
  char found[256] = {};
  SQLLEN length = 0;
  SQLRETURN r = api.SQLTables(stmt.get(), nullptr, 0, nullptr, 0, nullptr, 0,
                              reinterpret_cast<SQLCHAR*>(const_cast<char*>("TABLE")), SQL_NTS);
  if (!OdbcOk(r)) return name;
  api.SQLBindCol(stmt.get(), 3, SQL_C_CHAR, found, sizeof found, &length);
  if (OdbcOk(api.SQLFetch(stmt.get())) && length > 0 && found[0]) name = found;
  return name;
}

// Reads every row of the table into the cached source. False after a
// reported failure or a cancel.
bool IndexRows(SQLHDBC dbc, bool access) {
  const OdbcApi& api = Odbc();
  std::string table = access ? "logfile" : FindTable(dbc);
  OdbcStatement stmt;
  if (!stmt.Alloc(dbc)) return false;
  // The table name comes from the data source's catalogue: quoted.
  std::string text = "SELECT * FROM " + QuoteIdentifier(table);
  SQLRETURN r = api.SQLExecDirect(stmt.get(), reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
  if (!OdbcOk(ReportODBCError(r, "SQLExecDirect", dbc, stmt.get()))) return false;

  char texts[kColumns][256] = {};
  SQLINTEGER numbers[kColumns] = {};
  SQLLEN lengths[kColumns] = {};
  SQL_TIMESTAMP_STRUCT stamp{};
  for (int c = 0; c < kColumns; ++c) {
    auto n = static_cast<SQLUSMALLINT>(c + 1);
    if (c == 2 && !access)
      r = api.SQLBindCol(stmt.get(), n, SQL_C_TIMESTAMP, &stamp, sizeof stamp, &lengths[c]);
    else if (c >= 6 && c <= 10)
      r = api.SQLBindCol(stmt.get(), n, SQL_C_SLONG, &numbers[c], 0, &lengths[c]);
    else
      r = api.SQLBindCol(stmt.get(), n, SQL_C_CHAR, texts[c], sizeof texts[c], &lengths[c]);
    if (!OdbcOk(ReportODBCError(r, "SQLBindCol", dbc, stmt.get()))) return false;
  }

  const int order = DateOrder();
  // The rows' date texts are made in the engine's order, so they are read
  // back in it, whatever order a profile forces on its logs.
  LogDates dates{};
  uint32_t sinceNote = 0;
  for (;;) {
    r = api.SQLFetch(stmt.get());
    if (r == SQL_NO_DATA) break;
    if (!OdbcOk(ReportODBCError(r, "SQLFetch", dbc, stmt.get()))) return false;
    auto field = [&](int c) -> std::string { return lengths[c] == SQL_NULL_DATA ? "-" : texts[c]; };
    std::string when = access ? FormatAccessDateTime(field(2).c_str(), order)
                              : lengths[2] == SQL_NULL_DATA ? std::string() : FormatODBCDateTime(stamp, order);
    struct tm fields {};
    if (when.empty() || !ParseLogDate(when.c_str(), order, 0, &fields)) continue;  // no usable date
    std::string line = field(0) + ", " + field(1) + ", " + when + ", ";
    for (int c = 3; c <= 5; ++c) line += field(c) + ", ";
    for (int c = 6; c <= 10; ++c) line += std::to_string(lengths[c] == SQL_NULL_DATA ? 0 : numbers[c]) + ", ";
    for (int c = 11; c <= 13; ++c) line += field(c) + ", ";
    line += "\r\n";
    if (line.size() >= kMaxLine) continue;  // too long for the reader's line
    time_t t = LocalHitTimeFromUTC(dates, fields);
    if (t == -1) continue;
    g_source.rows.push_back({t, std::move(line)});
    if (++sinceNote > 300) {
      sinceNote = 0;
      char count[32];
      snprintf(count, sizeof count, "%u", static_cast<unsigned>(g_source.rows.size()));
      Notify(WM_USER + 32, 0, reinterpret_cast<LPARAM>(count));
    }
    if (ReportProgressToHost(1, nullptr, nullptr, 0, 0, 0) == kHubStop) return false;
  }
  Notify(WM_USER, 0, 0);
  Notify(WM_USER + 23, 0, 0);
  std::stable_sort(g_source.rows.begin(), g_source.rows.end(),
                   [](const Row& a, const Row& b) { return a.time < b.time; });
  Notify(WM_USER, 100, 0);
  return true;
}

uint32_t RowCount() { return static_cast<uint32_t>(g_source.rows.size()); }

bool Open(LogHandle* handle, const char* connect) {
  if (!ODBCLog_OpenSource(connect)) return false;
  handle->odbc = &g_source;
  handle->size = RowCount() * kRowSize;
  handle->position = 0;
  return true;
}

uint64_t Size(LogHandle* handle) { return handle->size; }

uint64_t Seek(LogHandle* handle, int64_t offset, DWORD origin) {
  uint32_t row = handle->position / kRowSize;
  if (origin == FILE_BEGIN) row = offset < 0 ? 0 : static_cast<uint32_t>(offset / kRowSize);
  if (origin == FILE_END) row = RowCount();
  handle->position = row * kRowSize;
  return handle->position;
}

// The connection belongs to the cached source: nothing to close per handle.
BOOL Close(LogHandle*) { return TRUE; }

WORD ReadLine(LogHandle*, uint64_t position, char* buffer, DWORD size) {
  uint64_t row = position / kRowSize;
  if (!g_source.indexed || row >= RowCount() || size == 0) return LOGREAD_END;
  const std::string& line = g_source.rows[row].line;
  size_t n = std::min<size_t>(line.size(), size - 1);
  memcpy(buffer, line.data(), n);
  buffer[n] = '\0';
  return LOGREAD_LINE;
}

uint64_t LineStartBefore(LogHandle*, uint64_t position) {
  uint64_t row = position / kRowSize;
  if (row <= RowCount()) return row == 0 ? 0 : (row - 1) * kRowSize;
  return RowCount() == 0 ? 0 : (RowCount() - 1) * uint64_t{kRowSize};
}

const LogOdbcOps kOps = {Open, Size, Seek, Close, ReadLine, LineStartBefore};

}  // namespace

void OdbcLogSource_Install() { LogHandle_SetOdbcOps(&kOps); }

int ODBCLog_OpenSource(const char* connectText) {
  if (g_source.indexed) return 1;
  if (!connectText || !EnsureOdbcBound()) return 0;
  SQLHDBC dbc = OdbcConnect(OdbcSharedEnv(), connectText, "SQLAllocConnect", "SQLDriverConnect");
  if (!dbc) return 0;
  g_source.rows.clear();
  bool ok = IndexRows(dbc, strstr(connectText, "MS Access") != nullptr);
  // Every row is held: the connection is not needed any more.
  OdbcDisconnect(dbc);
  if (!ok) {
    g_source = Source{};
    return 0;
  }
  g_source.indexed = true;
  return 1;
}

std::string FormatODBCDateTime(const SQL_TIMESTAMP_STRUCT& s, int order) {
  char text[96];
  std::string date = Ordered(order, std::to_string(s.year), std::to_string(s.month), std::to_string(s.day));
  snprintf(text, sizeof text, "%s, %d:%d:%d", date.c_str(), s.hour, s.minute, s.second);
  return text;
}

std::string FormatAccessDateTime(const char* text, int order) {
  std::string all = text ? text : "";
  size_t space = all.find(' ');
  std::string date = all.substr(0, space);
  int y = 0, m = 0, d = 0;
  char tail = 0;
  if (date.size() >= 8 && sscanf(date.c_str(), "%4d-%d-%d%c", &y, &m, &d, &tail) == 3 && date[4] == '-')
    date = Ordered(order, std::to_string(y), std::to_string(m), std::to_string(d));
  if (space == std::string::npos) return all;
  std::string time = all.substr(space + 1);
  bool pm = all.find("PM") != std::string::npos, am = all.find("AM") != std::string::npos;
  for (const char* marker : {" PM", " AM", "PM", "AM"}) {
    size_t at = time.find(marker);
    if (at != std::string::npos) time.erase(at, strlen(marker));
  }
  size_t sep = time.find(':');
  if (sep == std::string::npos) sep = time.find('.');
  int hour = atoi(time.substr(0, sep).c_str());
  if (pm && hour < 12) hour += 12;
  if (am && hour == 12) hour = 0;
  std::string rest = sep == std::string::npos ? std::string() : time.substr(sep);
  return date + ", " + std::to_string(hour) + rest;
}

extern "C" void WINAPI RIR_CloseODBC(void* handle) try {
  // The rows are held in memory; the handle keeps nothing of its own.
  (void)handle;
  g_source = Source{};
} QUILLAN_BARRIER()
