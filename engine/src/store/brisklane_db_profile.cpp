// The web profile's side of its database: the owner a profile makes, the
// opening, span and deletion over the profile, and the exports that take
// the profile (its folders, its days, its ODBC tables).
#include <string.h>

#include <string>

#include "brisklane_db.h"
#include "export_barrier.h"
#include "odbc_mirror.h"
#include "profile_file.h"
#include "quillan_db.h"
#include "quillan_profile_file.h"
#include "vx_ui.h"

// Turns a profile into the DatabaseOwner that the master-file functions work on, and carries the
// time span they find back into the profile. BrisklaneFlag picks the route: days in files go
// through the interval folder, ODBC tables through the mirror. Calls that get no profile path work
// it out with GenerateCyberFilePath, and ConvertCyberFileToRealTimeDir makes the folder names for
// all of them, so that opening, listing and deleting meet in the same place.
DatabaseOwner ProfileDatabaseOwner(const AnalysisProfile* profile, const char* profilePath) {
  DatabaseOwner owner;
  if (!profile) return owner;
  owner.kind = profile->BrisklaneFlag;
  char base[MAX_PATH];
  ConvertCyberFileToRealTimeDir(profile, profilePath, base, nullptr, REALTIME_FOLDER_DAILY);
  owner.folder = base;
  owner.odbc.assign(profile->ODBCBrisklane, strnlen(profile->ODBCBrisklane, sizeof profile->ODBCBrisklane));
  owner.odbcOps = OdbcMirror_MasterOps();
  owner.logFirst = ToStoredTime(profile->tLogStart);
  owner.logLast = ToStoredTime(profile->tLogEnd);
  return owner;
}

MasterDB* MasterDB_Open(AnalysisProfile* profile, const char* profilePath, uint32_t firstTime, uint32_t lastTime,
                        int ensure) {
  // Closes the current database as the owner's open does, so that none stays open after the null
  // answer.
  if (!profile) {
    MasterDB_CloseCurrent();
    return nullptr;
  }
  return MasterDB_Open(ProfileDatabaseOwner(profile, profilePath), firstTime, lastTime, ensure);
}

void DeleteRealtimeDatabaseFiles(AnalysisProfile* profile) {
  if (!profile || profile->BrisklaneFlag == BRISKLANE_NONE) return;
  if (profile->BrisklaneFlag == BRISKLANE_ODBC) {
    RIR_DeleteODBCDatabase(profile);
    return;
  }
  char profilePath[MAX_PATH];
  GenerateCyberFilePath(profilePath, profile);
  // The deletion opens the database itself and so closes the current one: a MasterDB pointer held
  // from before is dead afterwards.
  DeleteDatabaseFolder(ProfileDatabaseOwner(profile, profilePath));
}

void GetDatabaseTimeSpan(AnalysisProfile* profile) {
  if (!profile) return;
  // Cleared before the kind is checked, so a profile without a database keeps no old span.
  profile->tDatabaseStart = 0;
  profile->tDatabaseEnd = 0;
  if (profile->BrisklaneFlag == BRISKLANE_NONE) return;
  char profilePath[MAX_PATH];
  GenerateCyberFilePath(profilePath, profile);
  DatabaseSpan span = GetDatabaseTimeSpan(ProfileDatabaseOwner(profile, profilePath));
  profile->tDatabaseStart = span.first;
  profile->tDatabaseEnd = span.last;
}

// Reads from the database's current record to the last, so the caller must stand on record 0 to
// get the whole span. The first day with hits replaces both ends; the profile's old times stay
// only when no such day is found.
void ReadDatabaseTimeSpan(MasterDB* db, AnalysisProfile* profile) {
  DatabaseSpan span{profile->tDatabaseStart, profile->tDatabaseEnd};
  ReadDatabaseTimeSpan(db, &span);
  profile->tDatabaseStart = span.first;
  profile->tDatabaseEnd = span.last;
}

// Widens the span by one day, counting the newest hit no later than the day's end. With a span of
// 86400 to 100000, a record from 172800 to 259199 whose CurrentTime is 260000 moves the end to
// 259199 and leaves the start.
void UpdateDatabaseTimeSpan(AnalysisProfile* profile, const MasterRecord* record) {
  if (!profile) return;
  DatabaseSpan span{profile->tDatabaseStart, profile->tDatabaseEnd};
  UpdateDatabaseTimeSpan(&span, record);
  profile->tDatabaseStart = span.first;
  profile->tDatabaseEnd = span.last;
}

namespace {

// The interval folder of a profile that keeps its days in files; "" for
// any other profile.
std::string IntervalFolder(const AnalysisProfile* profile) {
  if (!profile || profile->BrisklaneFlag != BRISKLANE_FILES) return "";
  char profilePath[MAX_PATH], base[MAX_PATH], interval[MAX_PATH];
  GenerateCyberFilePath(profilePath, profile);
  ConvertCyberFileToRealTimeDir(profile, profilePath, base, interval, REALTIME_FOLDER_DAILY);
  return interval;
}

}  // namespace

extern "C" {

void WINAPI ConvertCyberFileToRealTimeDir(const AnalysisProfile* profile, const char* profilePath, char* base,
                                          char* interval, WORD index) try {
  static const char* const kFolderWords[] = {"daily", "weekly", "monthly", "quartrly", "yearly"};
  if (!base) return;
  std::string folder;
  if (profile && profile->BrisklaneRepository[0]) {
    folder.assign(profile->BrisklaneRepository,
                  strnlen(profile->BrisklaneRepository, sizeof profile->BrisklaneRepository));
  } else {
    folder = profilePath ? profilePath : "";
    // The dot is looked for down to the second character only.
    size_t dot = folder.rfind('.');
    // With no repository set, "D:\p\web.abc" gives the base "D:\p\web.dat" and, for the daily
    // word, the interval folder "D:\p\web.dat\daily".
    if (dot != std::string::npos && dot >= 1) folder = folder.substr(0, dot) + ".dat";
  }
  VXUI_BufCopy(base, folder.c_str(), MAX_PATH);
  if (interval) {
    // An index past the table falls back to "daily", which must stay the word DailyFolder uses, or
    // the days would be looked for outside the opened database.
    const char* word = kFolderWords[index < 5 ? index : 0];
    VXUI_BufCopy(interval, (folder + "\\" + word).c_str(), MAX_PATH);
  }
} QUILLAN_BARRIER()

void WINAPI RIR_DeleteRealtimeDatabase(AnalysisProfile* profile) try {
  if (profile && profile->BrisklaneFlag != BRISKLANE_NONE) DeleteRealtimeDatabaseFiles(profile);
} QUILLAN_BARRIER()

QUILLAN_API int WINAPI RIR_GetDatabaseDays(AnalysisProfile* profile, uint32_t* days, int max) try {
  const std::string folder = IntervalFolder(profile);
  if (folder.empty()) return 0;
  // Days past max are still counted, and days may be null, so a caller can ask for the count
  // first.
  return ListStoredDays(folder, days, max);
} QUILLAN_BARRIER(0)

QUILLAN_API int WINAPI RIR_DeleteDatabaseDays(AnalysisProfile* profile, uint32_t first, uint32_t second,
                                              int rule) try {
  const std::string folder = IntervalFolder(profile);
  if (folder.empty()) return -1;
  // For RIR_DAYS_BETWEEN both limits are left out: 86400 and 345600 free the days 172800 and
  // 259200. After a -1 from a failed write, the days before it stay freed.
  return FreeStoredDays(folder, first, second, rule);
} QUILLAN_BARRIER(-1)

QUILLAN_API int WINAPI RIR_CreateODBCTables(AnalysisProfile* profile) try {
  if (!profile) return 0;
  return OdbcMirror_ConnectAndCreate(profile->ODBCBrisklane) == kMirrorAllCreated ? 1 : 0;
} QUILLAN_BARRIER(0)

QUILLAN_API int WINAPI RIR_DoODBCTablesExist(AnalysisProfile* profile) try {
  if (!profile) return 0;
  // Same call as in RIR_CreateODBCTables, but another answer counts as success.
  return OdbcMirror_ConnectAndCreate(profile->ODBCBrisklane) == kMirrorTableExisted ? 1 : 0;
} QUILLAN_BARRIER(0)

QUILLAN_API void WINAPI RIR_DeleteODBCDatabase(AnalysisProfile* profile) try {
  // ODBCBrisklane may still name a data source after the profile left it.
  if (!profile || profile->BrisklaneFlag != BRISKLANE_ODBC) return;
  OdbcMirror_ConnectAndDrop(profile->ODBCBrisklane);
} QUILLAN_BARRIER()

}  // extern "C"
