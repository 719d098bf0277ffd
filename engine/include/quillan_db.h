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
