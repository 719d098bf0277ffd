// A proxy profile's database: its folders, the owner it makes of it, and
// the opening, span and deletion over the common master file.
#include "proxy_database.h"

#include <string.h>

#include "error_display.h"
#include "export_barrier.h"
#include "proxy_interval_file.h"
#include "proxy_kept_day.h"
#include "proxy_odbc.h"
#include "quillan_ini.h"
#include "vx_ui.h"

namespace {

// Indexed by the period kind, so the order is fixed: 0 is daily, 4 is yearly. The words become
// folder names on disk, and a changed spelling would no longer lead to folders that already exist.
const char* const kPeriodNames[] = {"daily", "weekly", "monthly", "quartrly", "yearly"};

// Stops at the first null or at the array's size, so a profile field filled to its last byte needs
// no terminator.
std::string Field(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

}  // namespace

extern "C" void WINAPI ConstructBrisklanePath(const char* fileName, char* folder, char* path, WORD kind) try {
  if (!folder) return;
  char datfiles[MAX_PATH] = {};
  RIR_GetDatfilesPath(datfiles);
  // The name is joined on without a separator, so the datfiles path has to end in its own
  // backslash. A null name leaves just ".dat".
  const std::string base = std::string(datfiles) + (fileName ? fileName : "") + ".dat";
  VXUI_BufCopy(folder, base.c_str(), MAX_PATH);
  // A kind past the table falls back to daily: 3 gives "quartrly", 5 gives "daily".
  if (path) VXUI_BufCopy(path, (base + "\\" + kPeriodNames[kind < 5 ? kind : 0]).c_str(), MAX_PATH);
} QUILLAN_BARRIER()

std::string ProxProfileFileName(const ProxyProfile* profile) {
  return Field(profile->name, sizeof profile->name) + "." + Field(profile->extension, sizeof profile->extension);
}

DatabaseOwner ProxDatabaseOwner(const ProxyProfile* profile) {
  DatabaseOwner owner;
  // Without a profile the owner goes back just as its default construction leaves it.
  if (!profile) return owner;
  owner.kind = profile->Brisklane;
  char folder[MAX_PATH];
  ConstructBrisklanePath(ProxProfileFileName(profile).c_str(), folder, nullptr, 0);
  owner.folder = folder;
  owner.odbc = Field(profile->ODBCBrisklane, sizeof profile->ODBCBrisklane);
  owner.odbcOps = ProxOdbc_MasterOps();
  owner.logFirst = ToStoredTime(profile->firstLogTime);
  owner.logLast = ToStoredTime(profile->lastLogTime);
  return owner;
}

// A null profile is a request to close the current master, and null comes back. The error message
// is for file databases; for other kinds a failed open shows only in the null result.
MasterDB* ProxMasterDB_Open(ProxyProfile* profile, uint32_t firstTime, uint32_t lastTime, int create) {
  if (!profile) {
    MasterDB_CloseCurrent();
    return nullptr;
  }
  MasterDB* db = MasterDB_Open(ProxDatabaseOwner(profile), firstTime, lastTime, create);
  // A master that could not be made or extended to the log's days is said,
  // not passed over as an empty database.
  if (!db && profile->Brisklane == BRISKLANE_FILES) {
    char folder[MAX_PATH], daily[MAX_PATH];
    ConstructBrisklanePath(ProxProfileFileName(profile).c_str(), folder, daily, 0);
    Engine_ShowError("Error", (std::string("The database in ") + daily +
                               " could not be opened or extended to the days of the log.")
                                  .c_str());
  }
  return db;
}

void ProxGetDatabaseTimeSpan(ProxyProfile* profile) {
  if (!profile) return;
  DatabaseSpan span = GetDatabaseTimeSpan(ProxDatabaseOwner(profile));
  profile->databaseFirstTime = span.first;
  profile->databaseLastTime = span.last;
}

namespace {

// Saving and loading both take the file name from the record's StartTime, so a day is found again
// only while that value stays the same.
std::string DayPath(const MasterDB* db, const MasterRecord& record) {
  return std::string(db->intervalFolder) + "\\" + IntervalFileName(record.StartTime);
}

}  // namespace

int ProxSaveDay(MasterDB* db, const MasterRecord& record, const ProxAnalysisTables* tables) {
  // The ODBC branch comes before the check of tables, so null tables are passed on there, while a
  // file database answers them with kIntervalFileError.
  if (db && db->kind == BRISKLANE_ODBC) return ProxODBC_SaveDay(db, record, tables);
  if (!db || db->kind != BRISKLANE_FILES || !tables) return kIntervalFileError;
  return ProxSaveIntervalFile(DayPath(db, record), tables);
}

int ProxLoadDay(MasterDB* db, const MasterRecord& record, ProxAnalysisTables** out) {
  *out = nullptr;
  // Tested before the database is looked at: an empty record gives kIntervalNothingStored even
  // when db is null.
  if (record.CurrentTime == 0) return kIntervalNothingStored;
  if (db && db->kind == BRISKLANE_ODBC) return ProxODBC_LoadDay(db, record, out);
  if (!db || db->kind != BRISKLANE_FILES) return kIntervalNoFile;
  return ProxLoadIntervalFile(DayPath(db, record), out);
}

void ProxDeleteRealtimeDatabase(ProxyProfile* profile) {
  if (!profile) return;
  if (profile->Brisklane == BRISKLANE_ODBC) {
    ProxODBC_ConnectAndDrop(ProxDatabaseOwner(profile).odbc.c_str());
    return;
  }
  if (profile->Brisklane != BRISKLANE_FILES) return;
  const DatabaseOwner owner = ProxDatabaseOwner(profile);
  // Kept days are released by the same folder text the deletion uses, and before it, while the
  // files are still there.
  ProxReleaseKeptDays(owner.folder);
  DeleteDatabaseFolder(owner);
}
