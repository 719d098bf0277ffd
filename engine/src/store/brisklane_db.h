/*
 * The Brisklane file database of a web profile: the master file and the
 * open database (brisklane_master.h), and one interval file per day holding
 * that day's analysis tables.
 *
 * Files, under the interval folder (base folder + "\daily"):
 *   master.dat     see brisklane_master.h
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
#include "brisklane_master.h"
#include "quillan_db.h"
#include "quillan_profile.h"

/* ---- The web profile's database ------------------------------------------ */

/* The owner a web profile makes of its database (profilePath names its
   profile file). */
DatabaseOwner ProfileDatabaseOwner(const AnalysisProfile* profile, const char* profilePath);
/* MasterDB_Open over the profile's owner; null for no profile. */
MasterDB* MasterDB_Open(AnalysisProfile* profile, const char* profilePath, uint32_t firstTime, uint32_t lastTime,
                        int ensure);
void DeleteRealtimeDatabaseFiles(AnalysisProfile* profile);
/* The span into the profile's tDatabaseStart and tDatabaseEnd. */
void GetDatabaseTimeSpan(AnalysisProfile* profile);
void ReadDatabaseTimeSpan(MasterDB* db, AnalysisProfile* profile);
void UpdateDatabaseTimeSpan(AnalysisProfile* profile, const MasterRecord* record);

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

/* Writes the template's tables and record from offset 512 of an open file
   whose first 512 bytes are written. 1 with *templateOffset set, 0 after a
   failed write. The tables stay; the caller frees them. */
int WriteTemplateTables(HANDLE file, const TemplateTable* summary, uint32_t* templateOffset);
/* Frees the write buffer WriteTemplateTables keeps from one save to the
   next (a real-time update's days). */
void ReleaseIntervalStreamBuffer();

#endif /* QUILLAN_BRISKLANE_DB_H */
