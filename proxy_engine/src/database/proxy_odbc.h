/*
 * A proxy database of kind 2: each day of analysis as rows of nine tables
 * of an ODBC data source, every row keyed by its day's StartTime. Names,
 * columns, indexes and sentinels are fixed (other installations' databases
 * rely on them):
 *
 *   VXProxMasterTable          one row per day: StartTime, CurrentTime, EndTime, Today
 *   VXProxTemplateTable        one row per day: the template's counters
 *   VXProxSummaryTable         one row per section table (type 0-33) and the
 *                              surf-session table (type 268435455)
 *   VXProxNameTable            one row per item, by table type and position
 *   VXProxTopNameTable         one row per value of a surf session's entry
 *   VXProxUserOnSite           one row per user-site link (section 29 or 27)
 *   VXProxDwordIntervalTable   one row per non-zero slot of a counter array
 *   VXProxDoubleIntervalTable  the same for byte arrays, values as text
 *   VXProxSortIndexTable       one row per sort-index entry
 *
 * Link fields of -1 are stored as 268435453; 268435454 marks the template's
 * own slot arrays. Labels are kept to 249 characters, byte counts as their
 * whole part in text.
 *
 * A day is written inside one transaction (its old rows deleted, the new
 * ones and its master row inserted), so a failure leaves the old day whole.
 * Nothing read back is trusted: positions, links and slot numbers must name
 * what the day's own rows declared, or the load fails (24).
 */
#pragma once

#include <windows.h>
#include <sql.h>

#include <stdint.h>

#include "brisklane_master.h"
#include "odbc_mirror_core.h"
#include "proxy_tables.h"

enum ProxOdbcTableId {
  kProxOdbcMaster,
  kProxOdbcTemplate,
  kProxOdbcSummary,
  kProxOdbcName,
  kProxOdbcTopName,
  kProxOdbcUserOnSite,
  kProxOdbcDword,
  kProxOdbcDouble,
  kProxOdbcSortIndex,
  kProxOdbcTableCount
};

const MirrorTable& ProxOdbcTable(int id);

// The master calls of a kind-2 proxy database (the day list in
// VXProxMasterTable) for its owner.
const MasterOdbcOps* ProxOdbc_MasterOps();

// Creation answers MirrorCreateResult: kMirrorAllCreated, kMirrorTableExisted
// (the run stops at the first table that exists), kMirrorCreateFailed.
int ProxODBC_CreateTables(SQLHDBC dbc);
void ProxODBC_DropTables(SQLHDBC dbc);
// The same on a connection of their own.
int ProxODBC_ConnectAndCreate(const char* connection);
void ProxODBC_ConnectAndDrop(const char* connection);

// A day's tables into the open database with its master record (whose
// CurrentTime is the day's new one): kIntervalSaved, or kIntervalOdbcError
// with the old day and its master row as they were. The tables stay the
// caller's.
int ProxODBC_SaveDay(MasterDB* db, const MasterRecord& record, const ProxAnalysisTables* tables);
// A day back into a new tables block: kIntervalLoaded with *out set,
// kIntervalNothingStored (no template row), kIntervalReadError, or 8 when
// the host asked to stop.
int ProxODBC_LoadDay(MasterDB* db, const MasterRecord& record, ProxAnalysisTables** out);

// Test seam: called before every row the day writer sends with the count of
// rows so far; a false answer breaks the write off there as a lost
// connection would. Null removes it.
using ProxOdbcRowHook = bool (*)(void* context, uint32_t rowsWritten);
void ProxODBC_SetRowHook(ProxOdbcRowHook hook, void* context);
