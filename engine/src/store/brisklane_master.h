/*
 * The master file of a Brisklane database and the open database, as both
 * engines keep them: master.dat lists the days (UTC) in order with how far
 * each is filled; each day has one interval file "%08x.dat" of its start in
 * the same folder. What a day's file holds is each engine's own.
 *
 * An open database knows nothing of a profile: its owner says where it
 * lives and the span of the owner's logs, which the master is made to
 * cover.
 *
 * Calling order: MasterDB_Open, then MasterDB_FindUpdateRecord or
 * MasterDB_SeekRecord / MasterDB_ReadRecord loops; per day the engine's
 * load, analysis and save, the record written back (MasterDB_RewriteRecord
 * or MasterDB_WriteRecord); then MasterDB_Close. One database is open at a
 * time in the process.
 *
 * Databases of kind 2 live in ODBC tables: the same calls reach them through
 * the ODBC mirror (odbc_mirror.h).
 */
#ifndef QUILLAN_BRISKLANE_MASTER_H
#define QUILLAN_BRISKLANE_MASTER_H

#include <windows.h>

#include <stdint.h>
#include <time.h>

#include <string>
#include <vector>

#define BRISKLANE_NONE 0
#define BRISKLANE_FILES 1
#define BRISKLANE_ODBC 2

#define MASTER_FILE_NAME "master.dat"
#define MASTER_VERSION 4
#define SECONDS_PER_DAY 86400u

#pragma pack(push, 1)

/*
 * MasterHeader, 448 bytes: the start of master.dat.
 *
 *  off  size  field
 *    0    4   version, written as 4; never checked on reading
 *    4  444   reserved, zero
 */
struct MasterHeader {
  uint32_t version;
  uint8_t reserved[444];
};
static_assert(sizeof(MasterHeader) == 448, "master header is 448 bytes");

/*
 * MasterRecord, 64 bytes: one day; record n lies at 448 + 64 * n.
 *
 *  off  size  field
 *    0   20   FileName      "%08x.dat" of StartTime, NUL, rest zero
 *   20    4   StartTime     00:00:00 UTC of the day
 *   24    4   EndTime       23:59:59 UTC of the same day
 *   28    4   CurrentTime   newest hit stored; 0 nothing stored yet,
 *                           EndTime + 1 the day is complete
 *   32   32   reserved, zero
 *
 * Example: 1999-12-31 is StartTime 0x386bf200, FileName "386bf200.dat".
 */
struct MasterRecord {
  char FileName[20];
  uint32_t StartTime;
  uint32_t EndTime;
  uint32_t CurrentTime;
  uint8_t reserved[32];
};
static_assert(sizeof(MasterRecord) == 64, "master record is 64 bytes");

#pragma pack(pop)

#pragma pack(push, 1)

/*
 * IntervalFileHeader, 512 bytes: the start of a day's interval file; the
 * template record the offset names is each engine's own.
 *
 *  off  size  field
 *    0    4   offset of the day's template record in the file
 *    4  508   reserved, zero
 */
struct IntervalFileHeader {
  uint32_t TemplateOffset;
  uint8_t reserved[508];
};
static_assert(sizeof(IntervalFileHeader) == 512, "interval file header is 512 bytes");

#pragma pack(pop)

/* Answers of a day's save. */
enum IntervalSaveResult { kIntervalOdbcError = 4, kIntervalFileError = 6, kIntervalSaved = 7 };
/* Answers of a day's load. */
enum IntervalLoadResult {
  kIntervalNoFile = 21,
  kIntervalNothingStored = 22,
  kIntervalLoaded = 23,
  kIntervalReadError = 24,
};

struct MasterDB;

/* The master of a database of kind 2, kept in the tables of the engine whose
   days the data source holds: connecting (and with ensure, adding the days
   of first..last), disconnecting, and the record calls below. */
struct MasterOdbcOps {
  bool (*open)(MasterDB* db, uint32_t firstTime, uint32_t lastTime, int ensure);
  void (*close)(MasterDB* db);
  int (*readNext)(MasterDB* db, MasterRecord* record);
  void (*seek)(MasterDB* db, uint32_t n);
  void (*stepBack)(MasterDB* db);
  int (*writeRecord)(MasterDB* db, const MasterRecord* record);
};

/* Whose database it is: its kind, the folder it lives in (kind 1; the days
   are in its "daily" subfolder), the ODBC connection text and the engine's
   tables (kind 2), and the first and last time of the owner's logs (0 for
   none). */
struct DatabaseOwner {
  uint32_t kind = BRISKLANE_NONE;
  std::string folder;
  std::string odbc;
  const MasterOdbcOps* odbcOps = nullptr;
  uint32_t logFirst = 0;
  uint32_t logLast = 0;
};

/* The first day with something stored and the newest time stored; 0 and 0
   for none. */
struct DatabaseSpan {
  time_t first = 0;
  time_t last = 0;
};

/* The open database. */
struct MasterDB {
  uint32_t kind;                  /* BRISKLANE_FILES or BRISKLANE_ODBC */
  void* odbc;                     /* ODBC connection (kind 2) */
  HANDLE master;                  /* open master.dat (kind 1) */
  char intervalFolder[MAX_PATH];
  DatabaseOwner owner;
  /* Kind 1: the master's records as read at the opening and written since
     (the open handle keeps other writers out), and the number of the record
     the next read or write takes. A pass reads them all without a call to
     the system for each. */
  std::vector<MasterRecord> records;
  uint32_t at;
};

/* ---- Days (UTC) ---------------------------------------------------------- */

uint32_t DayStart(uint32_t t);
uint32_t DayEnd(uint32_t t);
uint32_t NextDayStart(uint32_t t);
/* The record of the day holding t: name, start, end, CurrentTime 0. */
MasterRecord MakeDayRecord(uint32_t t);
/* "%08x.dat" of a day start. */
std::string IntervalFileName(uint32_t startTime);
/* Whether a stored record names the file this database gives its day. */
bool IsOwnIntervalName(const MasterRecord& record);
/* A profile time as a stored 32-bit time (clamped). */
uint32_t ToStoredTime(time_t t);
/* "Jan/5/2024" style label of the UTC day of t, in the system date order. */
std::string FormatDayLabel(int labelKind, uint32_t t);
/* The interval folder of a database folder (its "daily" subfolder). */
std::string DailyFolder(const std::string& folder);

/* ---- Master file ---------------------------------------------------------- */

/* Opens the owner's database, closing the one open before; kind 1 makes its
   folders and a master covering firstTime to lastTime whatever ensure says
   (kind 2 only with ensure). Null for no database or when it cannot be
   opened or widened. */
MasterDB* MasterDB_Open(const DatabaseOwner& owner, uint32_t firstTime, uint32_t lastTime, int ensure);
void MasterDB_Close(MasterDB* db);
void MasterDB_CloseCurrent();
MasterDB* MasterDB_Current();
/* 1 with a whole record read, 0 at the end or on a short read. */
int MasterDB_ReadRecord(MasterDB* db, MasterRecord* record);
void MasterDB_SeekRecord(MasterDB* db, uint32_t n);
/* Steps back one record and writes this one there. 1 written whole. */
int MasterDB_RewriteRecord(MasterDB* db, const MasterRecord* record);
/* Writes the record at the current position (after FindUpdateRecord). */
int MasterDB_WriteRecord(MasterDB* db, const MasterRecord* record);
void MasterDB_StepBack(MasterDB* db);
/* Both replace master.dat through a temporary file; 1 done, 0 failed with
   the old file left as it was. */
int MasterDB_CreateFile(const char* path, uint32_t firstTime, uint32_t lastTime);
int MasterDB_EnsureRange(const char* path, uint32_t firstTime, uint32_t lastTime);
/* The first day from the position on that ends at or after logStart and is
   not complete; the position is left on it. 1 found. */
int MasterDB_FindUpdateRecord(MasterDB* db, uint32_t logStart, MasterRecord* record);

/* The span stored: from where the open database stands to the end, or of
   the owner's database (opened and closed here, the master widened to the
   owner's logs on the way). */
void ReadDatabaseTimeSpan(MasterDB* db, DatabaseSpan* span);
DatabaseSpan GetDatabaseTimeSpan(const DatabaseOwner& owner);
/* Widens the span by a day just written. */
void UpdateDatabaseTimeSpan(DatabaseSpan* span, const MasterRecord* record);

/* Deletes a file database: the interval files named as this database names
   its days, master.dat, and the two folders when nothing else is in them.
   Nothing for other kinds. */
void DeleteDatabaseFolder(const DatabaseOwner& owner);

/* Days of a file database by its interval folder: the start times of the
   days holding data (see RIR_GetDatabaseDays), and freeing chosen days (see
   RIR_DeleteDatabaseDays). */
int ListStoredDays(const std::string& intervalFolder, uint32_t* days, int max);
int FreeStoredDays(const std::string& intervalFolder, uint32_t first, uint32_t second, int rule);

/* Checks shared by the readers of stored days: whether a stored list link
   names one of `used` items (or none), and the capacity a table read back
   gets for `used` items and its stored ChunkSize. */
bool IsStoredLink(int32_t link, uint64_t used);
uint32_t StoredTableCapacity(uint32_t chunkSize, uint64_t used);

/* "Error writing Vexlanes database file. ..." through the error display. */
void ReportDiskWriteError();

#endif /* QUILLAN_BRISKLANE_MASTER_H */
