/* Maintenance of a proxy profile's database: the days a file database
   (Brisklane 1) holds and freeing chosen days, over the master-file code
   both engines share, and the tables of an ODBC one (Brisklane 2). Same names and rules as the web engine's (quillan_db.h), for a
   ProxyProfile. */
#ifndef BROKKAN_DB_H
#define BROKKAN_DB_H

#include <stdint.h>

#include "brokkan_api.h"
#include "brokkan_profile.h"

#ifndef RIR_DAYS_BEFORE
#define RIR_DAYS_BEFORE 1  /* s < first */
#define RIR_DAYS_AFTER 2   /* s > first */
#define RIR_DAYS_BETWEEN 3 /* first < s < second */
#define RIR_DAYS_EQUAL 4   /* s == first */
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The start times (00:00 UTC) of the days the database holds, in file
   order, into days (at most max); answers how many there are, 0 for no
   file database. */
BROKKAN_API int WINAPI RIR_GetDatabaseDays(ProxyProfile* profile, uint32_t* days, int max);
/* Frees the held days whose start time meets the rule: each loses its
   interval file (the name the database gives the day, never the one
   master.dat holds) and keeps its record with nothing stored. Answers the
   number freed, -1 when master.dat could not be opened or written. */
BROKKAN_API int WINAPI RIR_DeleteDatabaseDays(ProxyProfile* profile, uint32_t first, uint32_t second, int rule);
/* Deletes the profile's whole database: of files the interval files named
   as the database names its days, master.dat, and its folders when empty;
   of an ODBC data source its nine tables. */
BROKKAN_API void WINAPI RIR_DeleteRealtimeDatabase(ProxyProfile* profile);
/* The nine tables of a kind-2 database in the data source that the
   profile's ODBCBrisklane names, created with their indexes: 1 when all
   were made. RIR_DoODBCTablesExist makes them the same way and answers 1
   when the first already existed (nothing was then made). */
BROKKAN_API int WINAPI RIR_CreateODBCTables(ProxyProfile* profile);
BROKKAN_API int WINAPI RIR_DoODBCTablesExist(ProxyProfile* profile);

#ifdef __cplusplus
}
#endif

#endif
