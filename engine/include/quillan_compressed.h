/*
 * Unpacked zip and gzip logs. The engine unpacks compressed logs into a
 * folder of the profile's own below the data folder and reuses the files on
 * later runs; the module removes them after each report.
 */
#ifndef QUILLAN_COMPRESSED_H
#define QUILLAN_COMPRESSED_H

#include "quillan_api.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Deletes the files the engine unpacked for the profile (given by its file
   name) and their index; the folder stays. Files of other names are left
   alone. The search's closing result, or -1 when the folder is missing or
   holds nothing. */
QUILLAN_API int WINAPI RIR_DeleteTempZIPFiles(const char* profileFileName);
/* Deletes every file (not folder) matching folder (ending in '\') plus
   pattern. The search's closing result, or -1 when nothing matched. */
QUILLAN_API int WINAPI RIR_DeleteFiles(const char* folder, const char* pattern);

#ifdef __cplusplus
}
#endif

#endif /* QUILLAN_COMPRESSED_H */
