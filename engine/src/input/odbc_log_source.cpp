// The ODBC log source (odbc_log_source.h). The rows are read once when the
// source is indexed and kept as their finished lines, sorted by time, so the
// reader's positions map straight onto rows and no driver needs bookmarks
// or scrollable cursors.
#include "odbc_log_source.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "engine_hooks.h"
#include "engine_settings.h"
#include "log_dates.h"
#include "log_handle.h"
#include "odbc_api.h"
#include "progress_hub.h"
#include "quillan_logfile.h"
#include "run_progress.h"
#include "export_barrier.h"

namespace {

const uint32_t kRowSize = 100;
const size_t kMaxLine = 2048;
const int kColumns = 14;

struct Row {
  time_t time;
  std::string line;
};

// One indexed table. A handle holds a reference, so a source dropped by
// RIR_CloseODBC stays readable for a reader that still has it open.
struct Source {
  std::string connect;  // the connection text it was indexed for
  std::string table;    // the table read, quoted as the catalog named it
  std::vector<Row> rows;
};
using SourceRef = std::shared_ptr<const Source>;
// Process-wide: the sources indexed since the last RIR_CloseODBC, one per
// connection text, so two profiles in one run each read their own table.
std::vector<SourceRef> g_sources;

SourceRef Cached(const char* connect) {
  for (const SourceRef& s : g_sources)
    if (s->connect == connect) return s;
  return nullptr;
}

const Source& Of(LogHandle* handle) { return **static_cast<SourceRef*>(handle->odbc); }

int DateOrder() {
  int order = Engine_Settings().engineDateOrder;
  return order == 99 ? Engine_Settings().systemDateOrder : order;
}

void Notify(UINT message, WPARAM w, LPARAM l) {
  if (HWND window = Engine_ProgressWindow()) SendMessageA(window, message, w, l);
}

std::string Ordered(int order, const std::string& y, const std::string& m, const std::string& d) {
  if (order == 1) return d + "/" + m + "/" + y;
  if (order == 2) return y + "/" + m + "/" + d;
  return m + "/" + d + "/" + y;
}

// The data source's first user table, quoted as its catalog names it, or
// "logfile".
std::string FindTable(SQLHDBC dbc) {
  std::string name = QuoteIdentifier("logfile");
  OdbcStatement stmt;
  if (!stmt.Alloc(dbc)) return name;
  const OdbcApi& api = Odbc();
  char schema[256] = {}, table[256] = {};
  SQLLEN schemaLength = 0, tableLength = 0;
  SQLRETURN r = api.SQLTables(stmt.get(), nullptr, 0, nullptr, 0, nullptr, 0,
                              reinterpret_cast<SQLCHAR*>(const_cast<char*>("TABLE")), SQL_NTS);
  if (!OdbcOk(r)) return name;
  api.SQLBindCol(stmt.get(), 2, SQL_C_CHAR, schema, sizeof schema, &schemaLength);
  api.SQLBindCol(stmt.get(), 3, SQL_C_CHAR, table, sizeof table, &tableLength);
  if (!OdbcOk(api.SQLFetch(stmt.get())) || tableLength <= 0 || !table[0]) return name;
  return QuoteTableName(schemaLength > 0 ? schema : "", table);
}

// Reads every row of the table into the cached source. False after a
// reported failure or a cancel.
bool IndexRows(SQLHDBC dbc, bool access, Source& source) {
  const OdbcApi& api = Odbc();
  source.table = access ? QuoteIdentifier("logfile") : FindTable(dbc);
  OdbcStatement stmt;
  if (!stmt.Alloc(dbc)) return false;
  // The table name comes from the data source's catalogue: quoted.
  std::string text = "SELECT * FROM " + source.table;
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
  ULONGLONG lastIdle = 0;  // the host's pump costs more than a row
  for (;;) {
    r = api.SQLFetch(stmt.get());
    if (r == SQL_NO_DATA) break;
    if (!OdbcOk(ReportODBCError(r, "SQLFetch", dbc, stmt.get()))) return false;
    std::string when = access ? FormatAccessDateTime(lengths[2] == SQL_NULL_DATA ? "-" : texts[2], order)
                              : lengths[2] == SQL_NULL_DATA ? std::string() : FormatODBCDateTime(stamp, order);
    struct tm fields {};
    if (when.empty() || !ParseLogDate(when.c_str(), order, 0, &fields)) continue;  // no usable date
    OdbcLogRow row{};
    for (int c = 0; c < kColumns; ++c) {
      row.text[c] = lengths[c] == SQL_NULL_DATA ? "-" : texts[c];
      row.number[c] = lengths[c] == SQL_NULL_DATA ? 0 : numbers[c];
    }
    row.text[2] = when.c_str();
    std::string line;
    EngineHook_OdbcRowLine(row, line);
    if (line.size() >= kMaxLine) continue;  // too long for the reader's line
    time_t t = LocalHitTimeFromUTC(dates, fields);
    if (t == -1) continue;
    source.rows.push_back({t, std::move(line)});
    if (++sinceNote > 300) {
      sinceNote = 0;
      char count[32];
      snprintf(count, sizeof count, "%u", static_cast<unsigned>(source.rows.size()));
      Notify(WM_USER + 32, 0, reinterpret_cast<LPARAM>(count));
    }
    if (ProgressHub_Due(lastIdle) && ReportProgressToHost(1, nullptr, nullptr, 0, 0, 0) == kHubStop) return false;
  }
  Notify(WM_USER, 0, 0);
  Notify(WM_USER + 23, 0, 0);
  std::stable_sort(source.rows.begin(), source.rows.end(),
                   [](const Row& a, const Row& b) { return a.time < b.time; });
  Notify(WM_USER, 100, 0);
  return true;
}

uint32_t RowCount(LogHandle* handle) { return static_cast<uint32_t>(Of(handle).rows.size()); }

bool Open(LogHandle* handle, const char* connect) {
  if (!ODBCLog_OpenSource(connect)) return false;
  SourceRef source = Cached(connect);
  auto* held = new (std::nothrow) SourceRef(std::move(source));
  if (!held || !*held) {
    delete held;
    return false;
  }
  handle->odbc = held;
  handle->size = RowCount(handle) * kRowSize;
  handle->position = 0;
  return true;
}

uint64_t Size(LogHandle* handle) { return handle->size; }

uint64_t Seek(LogHandle* handle, int64_t offset, DWORD origin) {
  uint32_t row = handle->position / kRowSize;
  if (origin == FILE_BEGIN) row = offset < 0 ? 0 : static_cast<uint32_t>(offset / kRowSize);
  if (origin == FILE_END) row = RowCount(handle);
  handle->position = row * kRowSize;
  return handle->position;
}

// The rows are held in memory: closing lets go of the handle's reference.
BOOL Close(LogHandle* handle) {
  delete static_cast<SourceRef*>(handle->odbc);
  handle->odbc = nullptr;
  return TRUE;
}

WORD ReadLine(LogHandle* handle, uint64_t position, char* buffer, DWORD size) {
  uint64_t row = position / kRowSize;
  if (!handle->odbc || row >= RowCount(handle) || size == 0) return LOGREAD_END;
  const std::string& line = Of(handle).rows[row].line;
  size_t n = std::min<size_t>(line.size(), size - 1);
  memcpy(buffer, line.data(), n);
  buffer[n] = '\0';
  return LOGREAD_LINE;
}

uint64_t LineStartBefore(LogHandle* handle, uint64_t position) {
  uint64_t row = position / kRowSize;
  const uint32_t count = RowCount(handle);
  if (row <= count) return row == 0 ? 0 : (row - 1) * kRowSize;
  return count == 0 ? 0 : (count - 1) * uint64_t{kRowSize};
}

const LogOdbcOps kOps = {Open, Size, Seek, Close, ReadLine, LineStartBefore};

}  // namespace

void OdbcLogSource_Install() { LogHandle_SetOdbcOps(&kOps); }

int ODBCLog_OpenSource(const char* connectText) {
  if (!connectText) return 0;
  if (Cached(connectText)) return 1;
  if (!EnsureOdbcBound()) return 0;
  SQLHDBC dbc = OdbcConnect(OdbcSharedEnv(), connectText, "SQLAllocConnect", "SQLDriverConnect");
  if (!dbc) return 0;
  auto source = std::make_shared<Source>();
  source->connect = connectText;
  bool ok = IndexRows(dbc, strstr(connectText, "MS Access") != nullptr, *source);
  // Every row is held: the connection is not needed any more.
  OdbcDisconnect(dbc);
  if (!ok) return 0;
  g_sources.push_back(std::move(source));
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
  // The rows are held in memory; a handle's reference goes with its close.
  (void)handle;
  g_sources.clear();
} QUILLAN_BARRIER()
