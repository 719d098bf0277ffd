// The nine tables of a kind-2 proxy database, their creation and removal,
// and the master calls over VXProxMasterTable.
#include "proxy_odbc.h"

#include "odbc_api.h"

namespace {

// Index columns are the leading columns of each table.
const MirrorTable kTables[kProxOdbcTableCount] = {
    {"VXProxMasterTable", {{"StartTime", 0}, {"CurrentTime", 0}, {"EndTime", 0}, {"Today", 60}}, 1},
    {"VXProxTemplateTable",
     {{"StartTime", 0},   {"TodayDateTime", 0}, {"Today", 60},       {"TodaysHits", 0},  {"TodaysUsers", 0},
      {"UserSessionsTimeCount", 0}, {"UserSessionsTime", 0}, {"DocumentHits", 0}, {"Failed1000", 0},
      {"Failed10061", 0}, {"Failed10065", 0},   {"Failed11001", 0},  {"Failed500", 0},   {"Failed501", 0},
      {"Failed502", 0},   {"Failed503", 0},     {"Failed504", 0},    {"Failed505", 0},   {"Failed400", 0},
      {"Failed401", 0},   {"Failed402", 0},     {"Failed403", 0},    {"Failed404", 0},   {"Failed405", 0},
      {"Failed406", 0},   {"Failed407", 0},     {"TopTablesCount", 0}, {"TopTablesPtr", 0}, {"TopUsersPtr", 0}},
     1},
    {"VXProxSummaryTable",
     {{"StartTime", 0}, {"SummaryTableType", 0}, {"TopCount", 0}, {"vxCount", 0}, {"DeleteCount", 0},
      {"DeleteListHead", 0}, {"DateListHead", 0}, {"DateListTail", 0}, {"TopTableListHead", 0},
      {"TopTableListTail", 0}, {"ChunkSize", 0}, {"SortIndexCount", 0}},
     2},
    {"VXProxNameTable",
     {{"StartTime", 0},          {"SummaryTableType", 0},     {"vxArrayOrder", 0},      {"vxOverflow", 0},
      {"vxTopFlag", 0},          {"vxDeleted", 0},            {"vxPrevLink", 0},        {"vxNextLink", 0},
      {"vxLastDateTime", 0},     {"vxOriginalIndex", 0},      {"vxTotalByHits", 0},     {"vxTotalByUsers", 0},
      {"vxNonCachedTotalByHits", 0}, {"vxTotalBytes", 30},    {"vxLastPageWasForm", 0}, {"vxLastPageTime", 0},
      {"vxLastPageEntryItem", 0}, {"vxTimeOnPages", 0},       {"vxTimeOnPagesCount", 0}, {"vxTopNamesCount", 0},
      {"vxString", 250},         {"vxBanned", 0},             {"vxUserCount", 0},       {"vxUserAllocCount", 0},
      {"vxAuthUserCount", 0},    {"vxAuthUserAllocCount", 0}, {"vxSiteCount", 0},       {"vxSiteAllocCount", 0}},
     2},
    {"VXProxTopNameTable", {{"StartTime", 0}, {"NameTableIndex", 0}, {"NameTableType", 0}, {"TopNameValue", 0}}, 3},
    {"VXProxUserOnSite",
     {{"StartTime", 0}, {"vxTableNumber", 0}, {"vxUserNameTableIndex", 0}, {"vxUserNameTableSiteArrayIndex", 0},
      {"vxSiteNameTableUsersArrayIndex", 0}, {"vxHits", 0}, {"vxSessions", 0}, {"vxBytes", 30}, {"vxTime", 0},
      {"vxLastTime", 0}, {"vxFirstTime", 0}, {"vxOpen", 0}, {"vxSite", 250}, {"vxUser", 250}},
     4},
    {"VXProxDwordIntervalTable",
     {{"StartTime", 0}, {"SummaryTableType", 0}, {"vxArrayOrder", 0}, {"DataType", 0}, {"IntervalNumber", 0},
      {"intervalValue", 0}},
     4},
    {"VXProxDoubleIntervalTable",
     {{"StartTime", 0}, {"SummaryTableType", 0}, {"vxArrayOrder", 0}, {"DataType", 0}, {"IntervalNumber", 0},
      {"intervalValue", 30}},
     4},
    {"VXProxSortIndexTable", {{"StartTime", 0}, {"SummaryTableType", 0}, {"vxArrayOrder", 0}, {"SortIndex", 0}}, 2},
};

// Ties the shared open routine to this database kind by handing it the master table's definition;
// the time range and the ensure flag pass through unchanged. It has the form that the first place
// in MasterOdbcOps expects.
bool Open(MasterDB* db, uint32_t firstTime, uint32_t lastTime, int ensure) {
  return OdbcMirror_OpenWith(db, firstTime, lastTime, ensure, &kTables[kProxOdbcMaster]);
}

}  // namespace

// The id is used directly as an index without a range check, so ProxOdbcTableId and kTables must
// keep the same order. Columns are addressed by number as well: the reader takes an item's label
// from column 20 of VXProxNameTable, and a column inserted before vxString would make it read
// another field.
const MirrorTable& ProxOdbcTable(int id) { return kTables[id]; }

// Only opening needs code of its own, because it names the table; the rest is shared. The static
// table lasts as long as the program, so the caller may hold on to the pointer and must not free
// it.
const MasterOdbcOps* ProxOdbc_MasterOps() {
  static const MasterOdbcOps ops{Open, OdbcMirror_Close, OdbcMaster_ReadNext, OdbcMaster_Seek, OdbcMaster_StepBack,
                                 OdbcMaster_WriteRecord};
  return &ops;
}

// Works on the caller's connection and leaves it open. Tables are handed over in the order of
// kTables, the master table first.
int ProxODBC_CreateTables(SQLHDBC dbc) { return MirrorCreateTables(dbc, kTables, kProxOdbcTableCount); }

void ProxODBC_DropTables(SQLHDBC dbc) { MirrorDropTables(dbc, kTables, kProxOdbcTableCount); }

// A missing connection string, an ODBC library that cannot be bound and a failed connect give the
// same answer as a failed creation, so the caller cannot tell them apart by the result.
int ProxODBC_ConnectAndCreate(const char* connection) {
  if (!connection || !EnsureOdbcBound()) return kMirrorCreateFailed;
  SQLHDBC dbc = OdbcConnect(OdbcSharedEnv(), connection, "Error allocating SQL connection",
                            "Error connecting to driver");
  if (!dbc) return kMirrorCreateFailed;
  // The result is held until the connection is closed, so that happens whether the tables were
  // created, already existed or failed.
  const int r = ProxODBC_CreateTables(dbc);
  OdbcDisconnect(dbc);
  return r;
}

// Returns nothing: if no connection can be made, the tables simply stay, and the caller does not
// learn it from this call.
void ProxODBC_ConnectAndDrop(const char* connection) {
  if (!connection || !EnsureOdbcBound()) return;
  SQLHDBC dbc = OdbcConnect(OdbcSharedEnv(), connection, "SQLAllocConnect", "SQLDriverConnect");
  if (!dbc) return;
  ProxODBC_DropTables(dbc);
  OdbcDisconnect(dbc);
}
