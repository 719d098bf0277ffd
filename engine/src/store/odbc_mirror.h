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
#include "odbc_mirror_core.h"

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

const MirrorTable& MirrorTableDef(int id);

// The column of a value's place within its detail entry: the last of
// VXLogTopNameTable.
constexpr size_t kTopNameOrderColumn = 4;

// Whether the mirror's VXLogTopNameTable has its TopNameOrder column; asked
// once per connection.
bool OdbcMirror_HasTopNameOrder(OdbcMirror* mirror);
// The columns of a table that this mirror's data source holds.
size_t OdbcMirror_Columns(OdbcMirror* mirror, int id);

// Connects the database handle to the owner's ODBC data source
// and, with the ensure flag, loads its day list and adds the missing days of
// first..last. False after a reported failure (nothing is kept open).
bool OdbcMirror_Open(MasterDB* db, uint32_t firstTime, uint32_t lastTime, int ensure);
// It, OdbcMirror_Close and the OdbcMaster_* record calls, for a database owner.
// Connecting costs about a tenth of a second, once per day of a real-time
// update: while kept, a closed mirror's connection waits for the next open
// of the same data source (one connection at a time). The update drops it
// when it ends, so no connection outlives it.
void OdbcMirror_KeepConnections(bool keep);
void OdbcMirror_DropKeptConnection();
const MasterOdbcOps* OdbcMirror_MasterOps();

// The eleven tables' creation (MirrorCreateResult) and removal.
int OdbcMirror_CreateAllTables(SQLHDBC dbc);
void OdbcMirror_DropAllTables(SQLHDBC dbc);
/* The same on a connection of their own to the data source the text names;
   creating answers kMirrorCreateFailed when it cannot connect. */
int OdbcMirror_ConnectAndCreate(const char* connection);
void OdbcMirror_ConnectAndDrop(const char* connection);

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
