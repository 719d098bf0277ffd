/*
 * The Brisklane file database of a profile: a master file that lists the
 * days (UTC) in order with how far each is filled, and one interval file per
 * day holding that day's analysis tables.
 *
 * Files, under the interval folder (base folder + "\daily"):
 *   master.dat     448-byte header, then one 64-byte MasterRecord per day,
 *                  consecutive days in ascending order, no gaps.
 *   %08x.dat       one day, named by its StartTime: a 512-byte header whose
 *                  first word is the offset of the TemplateTable record,
 *                  then the day's blocks, then that record (see
 *                  brisklane_db_write.cpp for the block order).
 *
 * Calling order: MasterDB_Open, then MasterDB_FindUpdateRecord or
 * MasterDB_SeekRecord / MasterDB_ReadRecord loops; per day
 * LoadIntervalOrInit or LoadIntervalFile, analysis, SaveIntervalData, the
 * record written back (MasterDB_RewriteRecord or MasterDB_WriteRecord);
 * then MasterDB_Close. One database is open at a time in the process.
 *
 * Databases of kind 2 live in ODBC tables: the same calls reach them through
 * the ODBC mirror (odbc_mirror.h).
 */
#ifndef QUILLAN_BRISKLANE_DB_H
#define QUILLAN_BRISKLANE_DB_H

#include <windows.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "analysis_tables.h"
#include "quillan_db.h"
#include "quillan_profile.h"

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

/*
 * IntervalFileHeader, 512 bytes: the start of a day's interval file.
 *
 *  off  size  field
 *    0    4   offset of the 1840-byte TemplateTableRecord in the file
 *    4  508   reserved, zero
 */
struct IntervalFileHeader {
  uint32_t TemplateOffset;
  uint8_t reserved[508];
};
static_assert(sizeof(IntervalFileHeader) == 512, "interval file header is 512 bytes");

#pragma pack(pop)

/* The open database. */
struct MasterDB {
  uint32_t kind;                  /* BRISKLANE_FILES or BRISKLANE_ODBC */
  void* odbc;                     /* ODBC connection (kind 2) */
  HANDLE master;                  /* open master.dat (kind 1) */
  char intervalFolder[MAX_PATH];
  AnalysisProfile* profile;
  /* Kind 1: the master's records as read at the opening and written since
     (the open handle keeps other writers out), and the number of the record
     the next read or write takes. A pass reads them all without a call to
     the system for each. */
  std::vector<MasterRecord> records;
  uint32_t at;
};

/* Answers of SaveIntervalData. */
enum IntervalSaveResult { kIntervalOdbcError = 4, kIntervalFileError = 6, kIntervalSaved = 7 };
/* Answers of LoadIntervalFile. */
enum IntervalLoadResult {
  kIntervalNoFile = 21,
  kIntervalNothingStored = 22,
  kIntervalLoaded = 23,
  kIntervalReadError = 24,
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

/* ---- Master file ---------------------------------------------------------- */

MasterDB* MasterDB_Open(AnalysisProfile* profile, const char* profilePath, uint32_t firstTime, uint32_t lastTime,
                        int ensure);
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
/* The first day from the position on that ends at or after the profile's
   log start and is not complete; the position is left on it. 1 found. */
int MasterDB_FindUpdateRecord(MasterDB* db, const AnalysisProfile* profile, MasterRecord* record);

void DeleteRealtimeDatabaseFiles(AnalysisProfile* profile);
void GetDatabaseTimeSpan(AnalysisProfile* profile);
/* The same from a database already open, reading its records from where it
   stands to the end. */
void ReadDatabaseTimeSpan(MasterDB* db, AnalysisProfile* profile);
void UpdateDatabaseTimeSpan(AnalysisProfile* profile, const MasterRecord* record);
/* "Error writing Vexlanes database file. ..." through the error display. */
void ReportDiskWriteError();

/* ---- Interval files --------------------------------------------------------
 * The caller prepares the tables' analysis settings for the day first (the
 * report session's part); these functions handle only the TemplateTable and
 * what hangs on it. */

/* Writes the day's tables and consumes them (the section tables and the
   top-users table are freed whatever the outcome, kind 1). The old file
   stays in place when the save fails. */
int SaveIntervalData(const MasterRecord* record, MasterDB* db, AnalysisTables* tables);
/* Loads the day into the tables' TemplateTable, replacing its tables. On
   any answer but 23 the tables are left as they were. */
int LoadIntervalFile(const MasterRecord* record, MasterDB* db, AnalysisTables* tables);
/* LoadIntervalFile; a missing or empty day gives empty tables. 1 / 0. */
int LoadIntervalOrInit(const MasterRecord* record, MasterDB* db, AnalysisTables* tables);
/* 45 fresh section tables and a fresh top-users table. 1, 0 out of memory. */
int InitEmptyTables(AnalysisTables* tables);
/* Frees every section table and the top-users table hung on the template,
   with their items; keeps the host alive while it runs. */
void FreeTemplateTables(TemplateTable* summary);

/* Rebuilds a TemplateTable's tables from an interval file image. 1 done
   (out holds the record and its new tables), 0 when the image is not a
   sound interval file (out untouched). */
int RebuildTemplateTables(const uint8_t* image, size_t size, TemplateTable* out);
/* Checks shared by the readers of stored days: whether a stored list link
   names one of `used` items (or none), and the capacity a table read back
   gets for `used` items and its stored ChunkSize. */
bool IsStoredLink(int32_t link, uint64_t used);
uint32_t StoredTableCapacity(uint32_t chunkSize, uint64_t used);

/* Writes the template's tables and record from offset 512 of an open file
   whose first 512 bytes are written. 1 with *templateOffset set, 0 after a
   failed write. The tables stay; the caller frees them. */
int WriteTemplateTables(HANDLE file, const TemplateTable* summary, uint32_t* templateOffset);

#endif /* QUILLAN_BRISKLANE_DB_H */
