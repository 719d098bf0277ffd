// The mirror's day list: VXLogMasterTable holds one row per day, and the
// open database keeps every row in StartTime order with an entry pointer, so
// the master operations of brisklane_db.h read one day's row at a time
// without asking the data source again (as the file database keeps its
// master records while open).
#include <string.h>

#include <algorithm>

#include "odbc_api.h"
#include "odbc_mirror.h"
#include "realtime_update.h"

namespace {

// Picks the table that the day list lives in: the one the engine gave when it opened the mirror,
// or the VXLogMasterTable definition when that pointer is null. Every statement and row here goes
// through it, so one mirror never mixes two tables.
const MirrorTable& Master(const OdbcMirror* mirror) {
  return mirror->master ? *mirror->master : MirrorTableDef(kMirrorMaster);
}

// Cell positions in a MirrorRow of the master table. They must follow the order of the table's
// columns, StartTime, CurrentTime, EndTime, Today, because the INSERT text numbers its parameters
// that way.
enum MasterColumn { kStart, kCurrent, kEnd, kToday };

// Runs a statement that Prepare made ready. The error is reported while the statement handle is
// still open, since the diagnostics hang on that handle.
bool ExecutePrepared(SQLHDBC dbc, OdbcStatement& stmt, const char* context) {
  return OdbcOk(ReportODBCError(Odbc().SQLExecute(stmt.get()), context, dbc, stmt.get()));
}

// Allocates the caller's statement and prepares the text on it, so that the caller can bind once
// and execute many times. The const_cast is needed because ODBC declares the text parameter as
// non-const.
bool Prepare(SQLHDBC dbc, OdbcStatement& stmt, const std::string& text) {
  if (!stmt.Alloc(dbc)) return false;
  SQLRETURN r = Odbc().SQLPrepare(stmt.get(), reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())), SQL_NTS);
  return OdbcOk(ReportODBCError(r, "SQLPrepare", dbc, stmt.get()));
}

// Inserts the rows of the days first..last (day starts, inclusive).
bool AddDays(const OdbcMirror* mirror, uint32_t first, uint32_t last, uint32_t* added) {
  SQLHDBC dbc = mirror->dbc;
  OdbcStatement stmt;
  MirrorRow row(Master(mirror));
  // The binding hands the driver the addresses of the row's cells, so the loop below only changes
  // the cells and executes again.
  if (!Prepare(dbc, stmt, MirrorInsertText(Master(mirror))) || !row.BindParameters(stmt.get(), row.size())) return false;
  for (uint32_t day = first;; day = NextDayStart(day)) {
    row.SetInt(kStart, static_cast<int32_t>(day));
    row.SetInt(kCurrent, 0);
    row.SetInt(kEnd, static_cast<int32_t>(DayEnd(day)));
    row.SetText(kToday, FormatDayLabel(0, day).c_str());
    if (!ExecutePrepared(dbc, stmt, "SQLExecute")) return false;
    ++*added;
    // Ends once this day reaches the last time. The second test ends the loop when the next day
    // start is not later, as after a wrap of the 32-bit time, where it would otherwise run on.
    if (DayEnd(day) >= last || NextDayStart(day) <= day) break;
  }
  return true;
}

}  // namespace

// Rebuilds the three parallel lists from the data source and puts the entry pointer back on the
// first day. Answers 0 when no statement can be allocated, which leaves the lists empty.
int OdbcMaster_LoadStartTimes(OdbcMirror* mirror) {
  mirror->startTimes.clear();
  mirror->currentTimes.clear();
  mirror->endTimes.clear();
  mirror->entryPointer = 0;
  mirror->listLoaded = true;
  OdbcStatement stmt;
  if (!stmt.Alloc(mirror->dbc)) return 0;
  std::string text = std::string("SELECT StartTime, CurrentTime, EndTime FROM ") + Master(mirror).name +
                     " ORDER BY StartTime ASC";
  SQLRETURN r = Odbc().SQLExecDirect(stmt.get(), reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
  // A missing table is an empty list.
  if (!OdbcOk(r)) return 1;
  int32_t values[3] = {};
  SQLLEN indicators[3] = {};
  for (SQLUSMALLINT c = 0; c < 3; ++c)
    Odbc().SQLBindCol(stmt.get(), c + 1, SQL_C_SLONG, &values[c], 0, &indicators[c]);
  for (;;) {
    // ODBC does not write the buffer of a NULL column, so the values of the row before must not
    // linger.
    values[0] = values[1] = values[2] = 0;
    if (!OdbcOk(Odbc().SQLFetch(stmt.get()))) break;
    // A row without a StartTime names no day and is passed over. Otherwise each row adds one
    // element to all three lists, which keeps index n the same day in each of them.
    if (indicators[0] == SQL_NULL_DATA) continue;
    mirror->startTimes.push_back(static_cast<uint32_t>(values[0]));
    mirror->currentTimes.push_back(indicators[1] == SQL_NULL_DATA ? 0 : static_cast<uint32_t>(values[1]));
    mirror->endTimes.push_back(indicators[2] == SQL_NULL_DATA ? 0 : static_cast<uint32_t>(values[2]));
  }
  return 1;
}

int OdbcMaster_EnsureRange(OdbcMirror* mirror, uint32_t firstTime, uint32_t lastTime) {
  if (!OdbcMaster_LoadStartTimes(mirror)) return 0;
  // A zero time means that no range is asked for: the list stays loaded and no day is added.
  if (firstTime == 0 || lastTime == 0) return 1;
  std::vector<uint32_t>& days = mirror->startTimes;
  uint32_t added = 0;
  bool ok = true;
  if (days.empty()) {
    // With stored days 10 to 12 and a range from day 8 to day 14, an empty table would get all
    // seven days here, while the branch below adds 8 and 9, then 13 and 14.
    ok = AddDays(mirror, DayStart(firstTime), lastTime, &added);
  } else {
    // Only the days before the first and after the last row are added: the
    // list is kept without gaps at its ends.
    if (firstTime < days.front())
      ok = AddDays(mirror, DayStart(firstTime), days.front() - 1, &added);
    uint32_t lastEnd = DayEnd(days.back());
    if (ok && lastTime > lastEnd && NextDayStart(lastEnd) > lastEnd)
      ok = AddDays(mirror, NextDayStart(lastEnd), lastTime, &added);
  }
  if (!ok) return 0;
  // New rows are read back so that they take their places in StartTime order; without them the
  // list just loaded still holds.
  return added ? OdbcMaster_LoadStartTimes(mirror) : 1;
}

int OdbcMaster_ReadNext(MasterDB* db, MasterRecord* record) {
  OdbcMirror* mirror = MirrorOf(db);
  if (!mirror || !record || mirror->entryPointer >= mirror->startTimes.size()) return 0;
  // Takes the current index and moves on: with three days and the pointer at 2, this call gives
  // the third day and the next one answers 0.
  const uint32_t n = mirror->entryPointer++;
  record->FileName[0] = '\0';
  record->StartTime = mirror->startTimes[n];
  record->EndTime = mirror->endTimes[n];
  record->CurrentTime = mirror->currentTimes[n];
  return 1;
}

// The index is not checked here; one past the list makes the next ReadNext answer 0.
void OdbcMaster_Seek(MasterDB* db, uint32_t n) {
  if (OdbcMirror* mirror = MirrorOf(db)) mirror->entryPointer = n;
}

// After a ReadNext, the next read gives the same day again. At the first day the pointer stays
// where it is.
void OdbcMaster_StepBack(MasterDB* db) {
  OdbcMirror* mirror = MirrorOf(db);
  if (mirror && mirror->entryPointer > 0) --mirror->entryPointer;
}

int OdbcMaster_WriteRecord(MasterDB* db, const MasterRecord* record) {
  OdbcMirror* mirror = MirrorOf(db);
  if (!mirror || !record) return 0;
  // The row is updated in place: a failure cannot lose the day's entry.
  std::string text = std::string("UPDATE ") + Master(mirror).name + " SET CurrentTime = ?, EndTime = ?, Today = ? WHERE StartTime = ?";
  MirrorRow row(Master(mirror));
  OdbcStatement stmt;
  if (!Prepare(mirror->dbc, stmt, text)) return 0;
  // Parameter order follows the statement: CurrentTime, EndTime, Today, StartTime.
  int32_t values[] = {static_cast<int32_t>(record->CurrentTime), static_cast<int32_t>(record->EndTime), 0,
                      static_cast<int32_t>(record->StartTime)};
  char today[60];
  strncpy(today, FormatDayLabel(0, record->StartTime).c_str(), sizeof today - 1);
  today[sizeof today - 1] = '\0';
  SQLLEN ind[4] = {0, 0, SQL_NTS, 0};
  const OdbcApi& api = Odbc();
  api.SQLBindParameter(stmt.get(), 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &values[0], 0, &ind[0]);
  api.SQLBindParameter(stmt.get(), 2, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &values[1], 0, &ind[1]);
  api.SQLBindParameter(stmt.get(), 3, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 59, 0, today, sizeof today, &ind[2]);
  api.SQLBindParameter(stmt.get(), 4, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &values[3], 0, &ind[3]);
  if (!ExecutePrepared(mirror->dbc, stmt, "Write MasterTable")) return 0;
  SQLLEN changed = 0;
  // An unknown count becomes -1, so the insert below runs on a reported zero and not on a missing
  // answer, which could add a second row for the day.
  if (!OdbcOk(api.SQLRowCount(stmt.get(), &changed))) changed = -1;
  if (changed == 0) {
    // A day whose row is missing gets one.
    OdbcStatement insert;
    if (!Prepare(mirror->dbc, insert, MirrorInsertText(Master(mirror))) || !row.BindParameters(insert.get(), row.size()))
      return 0;
    row.SetInt(kStart, values[3]);
    row.SetInt(kCurrent, values[0]);
    row.SetInt(kEnd, values[1]);
    row.SetText(kToday, today);
    if (!ExecutePrepared(mirror->dbc, insert, "Write MasterTable")) return 0;
  }
  // The binary search relies on the ascending order of the list. When the day is found, its times
  // are changed in memory too, which spares reading the list again.
  auto at = std::lower_bound(mirror->startTimes.begin(), mirror->startTimes.end(), record->StartTime);
  if (at != mirror->startTimes.end() && *at == record->StartTime) {
    const auto n = static_cast<uint32_t>(at - mirror->startTimes.begin());
    mirror->currentTimes[n] = record->CurrentTime;
    mirror->endTimes[n] = record->EndTime;
    mirror->entryPointer = n + 1;
    return 1;
  }
  return OdbcMaster_LoadStartTimes(mirror);
}
