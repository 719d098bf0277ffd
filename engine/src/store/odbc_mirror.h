/*
 * The ODBC mirror of the file database: a profile whose BrisklaneFlag is 2
 * keeps its days in eleven tables of an ODBC data source. Their names,
 * columns, indexes and sentinel values are fixed (other installations'
 * databases rely on them):
 *
 *   VXLogMasterTable         one row per day: StartTime, CurrentTime, EndTime, Today
 *   VXLogTemplateTable       one row per day: the TemplateTable's counters
 *   VXLogSummaryTable        one row per section table (type 0-44) and the
 *                            top-users table (type 268435455)
 *   VXLogNameTable           one row per item, by table type and position
 *   VXLogTopNameTable        one row per value of a visitor detail entry,
 *                            with its place in the entry (TopNameOrder,
 *                            the last column; mirrors made before it lack it)
 *   VXLogDwordIntervalTable  one row per non-zero slot of a counter array
 *   VXLogDoubleIntervalTable the same for byte arrays, values as text
 *   VXLogSortIndexTable      one row per sort-index entry
 *   VXLogSearchEngine        word and phrase items' engine details
 *   VXLogSearchKeyword       engine items' word and phrase details
 *   VXServerCounts           per-server counts of sections 4, 17, 18, 41
 *
 * Every row carries its day's StartTime. Link fields of -1 are stored as
 * 268435453; 268435454 marks the TemplateTable's own interval arrays.
 * Index columns are always the leading columns of a table.
 *
 * Calling order: MasterDB_Open of a kind-2 owner connects (OdbcMirror_Open)
 * and loads the day list; the MasterDB_* calls of brisklane_db.h then work on
 * it through the OdbcMaster_* functions; SaveIntervalData and
 * LoadIntervalFile go to OdbcMirror_SaveDay and OdbcMirror_LoadDay;
 * MasterDB_Close disconnects (inside a real-time update it keeps the
 * connection for the next day). One mirror operation runs at a time.
 */
#pragma once

#include <windows.h>
#include <sql.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "analysis_tables.h"
#include "brisklane_db.h"

enum MirrorTableId {
  kMirrorMaster,
  kMirrorTemplate,
  kMirrorSummary,
  kMirrorName,
  kMirrorTopName,
  kMirrorDword,
  kMirrorDouble,
  kMirrorSortIndex,
  kMirrorSearchEngine,
  kMirrorSearchKeyword,
  kMirrorServerCounts,
  kMirrorTableCount
};

constexpr int32_t kMirrorNoLink = 268435453;
constexpr int32_t kMirrorTemplateArrays = 268435454;
constexpr int32_t kMirrorTopUsersTable = 268435455;

struct MirrorColumn {
  const char* name;
  int width;  // 0: integer column; else text of this many bytes
};

struct MirrorTable {
  const char* name;
  std::vector<MirrorColumn> columns;
  size_t indexColumns;  // the leading columns that the index covers
};

const MirrorTable& MirrorTableDef(int id);

// The column of a value's place within its detail entry: the last of
// VXLogTopNameTable.
constexpr size_t kTopNameOrderColumn = 4;

// Statement texts. Mirror names are fixed, so they go in unquoted (as the
// tables of existing data sources were created). `columns` limits a text to
// the table's first columns (0: all of them).
std::string MirrorCreateTableText(const MirrorTable& table, const std::string& textType, const std::string& intType);
std::string MirrorCreateIndexText(const MirrorTable& table);
// An INSERT of `rows` rows in one statement.
std::string MirrorInsertText(const MirrorTable& table, size_t columns = 0, size_t rows = 1);
// One row per element of the column arrays given as parameters (each a
// PostgreSQL array literal): INSERT ... SELECT unnest(?), unnest(?), ...
std::string MirrorArrayInsertText(const MirrorTable& table, size_t columns);
// SELECT of the columns by the first `keys` columns, ordered by `order`
// when it is not empty.
std::string MirrorSelectText(const MirrorTable& table, size_t keys, size_t columns = 0, const char* order = "");

// One row of a table: a buffer per column, bound by explicit C types
// (SQL_C_SLONG for integers, SQL_C_CHAR for texts).
class MirrorRow {
 public:
  explicit MirrorRow(const MirrorTable& table);
  MirrorRow(const MirrorRow&) = delete;
  MirrorRow& operator=(const MirrorRow&) = delete;
  void SetInt(size_t column, int32_t value) { cells_[column].value = value; }
  // Cut to the column width less one.
  void SetText(size_t column, const char* text);
  int32_t Int(size_t column) const { return cells_[column].value; }
  uint32_t U32(size_t column) const { return static_cast<uint32_t>(cells_[column].value); }
  // Empty for a NULL value.
  const char* Text(size_t column) const;
  // Binds the first `count` columns as input parameters 1..count.
  bool BindParameters(SQLHSTMT stmt, size_t count);
  // Binds the first `count` columns (0: every column) as result columns.
  bool BindColumns(SQLHSTMT stmt, size_t count = 0);
  size_t size() const { return cells_.size(); }

 private:
  struct Cell {
    int32_t value = 0;
    SQLLEN indicator = 0;
    std::vector<char> text;  // empty for integer columns
  };
  const MirrorTable& table_;
  std::vector<Cell> cells_;
};

// The open mirror of a MasterDB of kind 2.
struct OdbcMirror {
  SQLHDBC dbc = SQL_NULL_HDBC;
  std::vector<uint32_t> startTimes;  // every master row's StartTime, ascending
  // The same rows' CurrentTime and EndTime, read with the list: walking the
  // days costs no round trip per day.
  std::vector<uint32_t> currentTimes, endTimes;
  uint32_t entryPointer = 0;         // next index of startTimes to read
  bool listLoaded = false;
  int topNameOrder = -1;             // whether the data source's table has the column; -1 not asked yet
  int columnArrays = -1;             // whether rows go in as column arrays; -1 not asked yet
};

OdbcMirror* MirrorOf(MasterDB* db);
// Whether the mirror's VXLogTopNameTable has its TopNameOrder column; asked
// once per connection.
bool OdbcMirror_HasTopNameOrder(OdbcMirror* mirror);
// Whether the data source takes a day's rows as column arrays (PostgreSQL):
// one parameter per column instead of one per cell. Asked once per connection.
bool OdbcMirror_TakesColumnArrays(OdbcMirror* mirror);
// The columns of a table that this mirror's data source holds.
size_t OdbcMirror_Columns(OdbcMirror* mirror, int id);

// Connects the database handle to the owner's ODBC data source
// and, with the ensure flag, loads its day list and adds the missing days of
// first..last. False after a reported failure (nothing is kept open).
bool OdbcMirror_Open(MasterDB* db, uint32_t firstTime, uint32_t lastTime, int ensure);
void OdbcMirror_Close(MasterDB* db);
// Connecting costs about a tenth of a second, once per day of a real-time
// update: while kept, a closed mirror's connection waits for the next open
// of the same data source (one connection at a time). The update drops it
// when it ends, so no connection outlives it.
void OdbcMirror_KeepConnections(bool keep);
void OdbcMirror_DropKeptConnection();
// The two above and the OdbcMaster_* record calls, for a database owner.
const MasterOdbcOps* OdbcMirror_MasterOps();

// Answers of table creation.
enum MirrorCreateResult { kMirrorTableExisted = 1, kMirrorCreateFailed = 2, kMirrorAllCreated = 3 };
int OdbcMirror_CreateAllTables(SQLHDBC dbc);
void OdbcMirror_DropAllTables(SQLHDBC dbc);
/* The same on a connection of their own to the data source the text names;
   creating answers kMirrorCreateFailed when it cannot connect. */
int OdbcMirror_ConnectAndCreate(const char* connection);
void OdbcMirror_ConnectAndDrop(const char* connection);

// Day list (the master table).
int OdbcMaster_LoadStartTimes(OdbcMirror* mirror);
int OdbcMaster_EnsureRange(OdbcMirror* mirror, uint32_t firstTime, uint32_t lastTime);
int OdbcMaster_ReadNext(MasterDB* db, MasterRecord* record);
void OdbcMaster_Seek(MasterDB* db, uint32_t n);
void OdbcMaster_StepBack(MasterDB* db);
// Updates the day's master row (inserting it when it is missing) and leaves
// the entry pointer after it. 1 written, 0 failed (reported).
int OdbcMaster_WriteRecord(MasterDB* db, const MasterRecord* record);

// A day's tables into the mirror, replacing its old rows inside one
// transaction: a failure leaves the old day whole. kIntervalSaved or
// kIntervalOdbcError.
int OdbcMirror_SaveDay(MasterDB* db, const MasterRecord* record, TemplateTable* summary);
// A day back into the tables: kIntervalNothingStored, kIntervalLoaded,
// kIntervalReadError, or 8 when the host asked to stop. On any answer but
// kIntervalLoaded the tables are left as they were.
int OdbcMirror_LoadDay(MasterDB* db, const MasterRecord* record, AnalysisTables* tables);

// Test seam: called before every row the day writer executes with the count
// of rows executed so far; a false answer fails that row as a driver error
// would. Null removes it.
using MirrorRowHook = bool (*)(void* context, uint32_t rowsWritten);
void OdbcMirror_SetRowHook(MirrorRowHook hook, void* context);
