/*
 * What every engine's ODBC mirror shares: a table as its name, columns and
 * leading index columns; the statement texts; a row of bound buffers; the
 * open mirror of a database of kind 2 with its day list in the engine's
 * master table (StartTime, CurrentTime, EndTime, Today); and the creation
 * and removal of a set of tables. Each engine's own tables and day rows are
 * its own (odbc_mirror.h for the web engine).
 */
#pragma once

#include <windows.h>
#include <sql.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "brisklane_master.h"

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
  const MirrorTable* master = nullptr;  // the engine's day list; null: VXLogMasterTable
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
// Whether the data source takes a day's rows as column arrays (PostgreSQL):
// one parameter per column instead of one per cell. Asked once per connection.
bool OdbcMirror_TakesColumnArrays(OdbcMirror* mirror);

// Connects the database handle to the owner's ODBC data source and, with
// the ensure flag, loads its day list from `master` (null: the web engine's)
// and adds the missing days of first..last. False after a reported failure
// (nothing is kept open).
bool OdbcMirror_OpenWith(MasterDB* db, uint32_t firstTime, uint32_t lastTime, int ensure, const MirrorTable* master);
void OdbcMirror_Close(MasterDB* db);

// Answers of table creation.
enum MirrorCreateResult { kMirrorTableExisted = 1, kMirrorCreateFailed = 2, kMirrorAllCreated = 3 };
// Creates the tables in order with their indexes, each column typed by the
// data source's own type names; stops at the first that exists (or fails).
int MirrorCreateTables(SQLHDBC dbc, const MirrorTable* tables, size_t count);
// Drops them in order; missing tables are no error.
void MirrorDropTables(SQLHDBC dbc, const MirrorTable* tables, size_t count);

// Day list (the master table).
int OdbcMaster_LoadStartTimes(OdbcMirror* mirror);
int OdbcMaster_EnsureRange(OdbcMirror* mirror, uint32_t firstTime, uint32_t lastTime);
int OdbcMaster_ReadNext(MasterDB* db, MasterRecord* record);
void OdbcMaster_Seek(MasterDB* db, uint32_t n);
void OdbcMaster_StepBack(MasterDB* db);
// Updates the day's master row (inserting it when it is missing) and leaves
// the entry pointer after it. 1 written, 0 failed (reported).
int OdbcMaster_WriteRecord(MasterDB* db, const MasterRecord* record);
