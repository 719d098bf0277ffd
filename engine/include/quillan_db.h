/*
 * Quillan.dll: the real-time database of a profile (its folders, and
 * deleting it).
 */
#ifndef QUILLAN_DB_H
#define QUILLAN_DB_H

#include "quillan_api.h"
#include "quillan_profile.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Folder words of the database's interval folders, by index. */
#define REALTIME_FOLDER_DAILY 0

/* The profile's database folder into base (MAX_PATH bytes): its repository
   when set, else the profile file path with its extension replaced by
   ".dat". The interval folder (base + "\" + folder word of index) into
   interval (MAX_PATH bytes) when not null. */
QUILLAN_API void WINAPI ConvertCyberFileToRealTimeDir(const AnalysisProfile* profile, const char* profilePath,
                                                      char* base, char* interval, WORD index);
/* Deletes the profile's whole database when it keeps one. */
QUILLAN_API void WINAPI RIR_DeleteRealtimeDatabase(AnalysisProfile* profile);

/* Maintenance of a database kept in files (BrisklaneFlag 1). The start
   times (00:00 UTC) of the days it holds, in file order, into days (at most
   max); answers how many there are, 0 for no database or one in ODBC
   tables. */
QUILLAN_API int WINAPI RIR_GetDatabaseDays(AnalysisProfile* profile, uint32_t* days, int max);
/* Frees the held days whose start time s meets the rule against the day
   starts first and second: each loses its interval file and keeps its
   record with nothing stored, so master.dat keeps its size. Answers the
   number of days freed, -1 when master.dat could not be opened or written
   (the days freed before stay freed). */
#define RIR_DAYS_BEFORE 1  /* s < first */
#define RIR_DAYS_AFTER 2   /* s > first */
#define RIR_DAYS_BETWEEN 3 /* first < s < second */
#define RIR_DAYS_EQUAL 4   /* s == first */
QUILLAN_API int WINAPI RIR_DeleteDatabaseDays(AnalysisProfile* profile, uint32_t first, uint32_t second, int rule);

/* Databases kept in ODBC tables (BrisklaneFlag 2), in the data source that
   the profile's ODBCBrisklane connection text names. Creating answers 1 when
   all eleven tables and their indexes were created, 0 otherwise (also when a
   table already existed); the existence test runs the same creation and
   answers 1 when the tables were there already. Deleting drops them all. */
QUILLAN_API int WINAPI RIR_CreateODBCTables(AnalysisProfile* profile);
QUILLAN_API int WINAPI RIR_DoODBCTablesExist(AnalysisProfile* profile);
QUILLAN_API void WINAPI RIR_DeleteODBCDatabase(AnalysisProfile* profile);

#ifdef __cplusplus
}
#endif

#endif /* QUILLAN_DB_H */
