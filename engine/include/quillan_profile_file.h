/*
 * Web-log profile files and the module's set of them: each AnalysisProfile
 * is one text file (name "%08X.wlp") in the engine's data folder. The engine
 * writes, reads, lists, copies and deletes these files for the module.
 * File names passed in are plain names inside the data folder; others are
 * refused.
 */
#ifndef QUILLAN_PROFILE_FILE_H
#define QUILLAN_PROFILE_FILE_H

#include "quillan_api.h"
#include "quillan_profile.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Reads the profile file at path into a new or freed profile. Returns 4
   (the record version) when it was read, 0 when not. */
QUILLAN_API WORD WINAPI ReadCyberFile(const char* path, AnalysisProfile* profile);

/* Each returns 0, or -1 when the file cannot be written (the file of that
   name, if any, is then left as it was). CreateCyberEntry first gives the
   profile a new unique file name and, when it has no filter, an include
   filter "Include Everything". */
QUILLAN_API short WINAPI RIR_CreateCyberEntry(AnalysisProfile* profile);
QUILLAN_API short WINAPI RIR_UpdateCyberEntry(AnalysisProfile* profile);
QUILLAN_API short WINAPI RIR_PutSet(AnalysisProfile* profile);
/* Gives copy a unique file name and copies source's file to it; the caller
   has copied the record before. 0, or -1 when the copy fails. */
QUILLAN_API short WINAPI RIR_DuplicateCyberEntry(AnalysisProfile* source, AnalysisProfile* copy);
/* A new profile read from the file of that name ("name.ext") in the data
   folder, or null. */
QUILLAN_API AnalysisProfile* WINAPI RIR_GetSet(const char* file_name);
/* Deletes the profile file of that name, with delete_database 1 also the
   profile's real-time database, and for a ".wlp" file the download folder
   "name.DIR" beside it. 0, or -1 when the file remains. */
QUILLAN_API short WINAPI RIR_DeleteSet(AnalysisProfile* profile, const char* file_name, WORD delete_database,
                                       void* reserved);
/* Sets *changed to 1 and *last_seen to the set-list change counter when they
   differ, else *changed to 0. Returns 0. */
QUILLAN_API short WINAPI RIR_QuerySetListChange(DWORD* last_seen, BOOL* changed, WORD reserved);

/* Called with each profile's description as the enumeration reads it. */
typedef void(WINAPI* RIR_PROFILE_PROGRESS_PROC)(const char* description);
/* The next readable profile file of the data folder as a new profile, or
   null at the end (the next call starts over). A profile of known[] with
   the same "name.ext" hands its client link to the new one. */
QUILLAN_API AnalysisProfile* WINAPI LogGetNextProfile(AnalysisProfile** known, UINT32 count,
                                                      RIR_PROFILE_PROGRESS_PROC progress);

/* The text of a set item id from the module's language strings, or
   "Unknown StringID=<hex id>". buffer holds size bytes. Returns 0. */
QUILLAN_API short WINAPI RIR_GetSetString(UINT id, char* buffer, int size);

/* The profile file's path (MAX_PATH bytes): program folder +
   "vxm_log\datfiles\" + name.ext, and data folder + name.ext. */
QUILLAN_API void WINAPI GenerateCyberFilePath(char* buffer, const AnalysisProfile* profile);
QUILLAN_API void WINAPI BuildLogProfileFilename(char* buffer, const AnalysisProfile* profile);

#ifdef __cplusplus
}
#endif

#endif /* QUILLAN_PROFILE_FILE_H */
