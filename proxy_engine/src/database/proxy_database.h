/*
 * A proxy profile's database over the common master file
 * (brisklane_master.h): where it lives, opening it for the profile, its
 * time span and deleting it. Kind 1 keeps "master.dat" and the days'
 * interval files (proxy_interval_file.h) in the "daily" folder of the
 * profile's folder "<datfiles>\<file name>.dat".
 */
#pragma once

#include <windows.h>

#include <string>

#include "brisklane_master.h"
#include "brokkan_api.h"
#include "brokkan_profile.h"
#include "proxy_tables.h"

extern "C" {
/* The profile folder (the datfiles folder, the profile's file name and
   ".dat") into folder, and with path not null that folder, '\' and the
   period name of kind 0 to 4 ("daily", "weekly", "monthly", "quartrly",
   "yearly") into path. Both hold MAX_PATH bytes; texts are cut to fit. */
BROKKAN_API void WINAPI ConstructBrisklanePath(const char* fileName, char* folder, char* path, WORD kind);
}

/* The profile's file name as its folder takes it: "<name>.<extension>". */
std::string ProxProfileFileName(const ProxyProfile* profile);
/* The owner the profile makes of its database: kind 1 in its folder, kind 2
   in the nine tables of its ODBC data source (proxy_odbc.h). */
DatabaseOwner ProxDatabaseOwner(const ProxyProfile* profile);
/* Opens the profile's database, covering first..last; null for a profile
   without one or when it cannot be opened. */
MasterDB* ProxMasterDB_Open(ProxyProfile* profile, uint32_t firstTime, uint32_t lastTime, int create);
/* The stored span into the profile's databaseFirstTime and databaseLastTime
   (0 and 0 for none). */
void ProxGetDatabaseTimeSpan(ProxyProfile* profile);
/* A day of an open database: saved whole (kIntervalSaved; a file database
   kIntervalFileError, an ODBC one kIntervalOdbcError with its master row
   written as the record says inside the day's transaction; the tables stay
   the caller's), or loaded into a new tables block (kIntervalNoFile,
   kIntervalNothingStored without a read when the record holds nothing,
   kIntervalLoaded with *out set, kIntervalReadError, 8 stopped). */
int ProxSaveDay(MasterDB* db, const MasterRecord& record, const ProxAnalysisTables* tables);
int ProxLoadDay(MasterDB* db, const MasterRecord& record, ProxAnalysisTables** out);
/* Deletes the profile's database: of a file database only the interval
   files named as the database names its days, master.dat, and the folders
   when empty; of an ODBC one the nine tables. */
void ProxDeleteRealtimeDatabase(ProxyProfile* profile);
