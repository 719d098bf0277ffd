/*
 * Program folder, the folders below it, and keys of the two INI files:
 * the base INI (vexlane.ini in the program folder) and the module INI
 * (vxm_log\vxm_log.ini). Path functions write into the caller's buffer
 * (MAX_PATH bytes) and return it.
 */
#ifndef QUILLAN_INI_H
#define QUILLAN_INI_H

#include "quillan_api.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Sets the program folder to the folder of that module's file. */
QUILLAN_API void WINAPI RIR_InitApplicationPath(HINSTANCE module);

/* Each ends with a backslash. */
QUILLAN_API char* WINAPI RIR_GetExePath(char* buffer);
QUILLAN_API char* WINAPI RIR_GetMainPath(char* buffer);
QUILLAN_API char* WINAPI RIR_GetDatfilesPath(char* buffer);
QUILLAN_API char* WINAPI RIR_GetTemplatePath(char* buffer);
QUILLAN_API char* WINAPI RIR_GetReportsPath(char* buffer);

/* Each call builds the file's path anew; absent files or keys give the
   default. Int writers store the value as unsigned decimal ("%lu"). */
QUILLAN_API int WINAPI GetBaseProfileInt(const char* section, const char* key, int default_value);
QUILLAN_API DWORD WINAPI GetBaseProfileString(const char* section, const char* key, const char* default_value,
                                              char* buffer, DWORD size);
QUILLAN_API BOOL WINAPI WriteBaseProfileInt(const char* section, const char* key, int value);
QUILLAN_API BOOL WINAPI WriteBaseProfileString(const char* section, const char* key, const char* text);

QUILLAN_API int WINAPI GetModuleProfileInt(const char* section, const char* key, int default_value);
QUILLAN_API DWORD WINAPI GetModuleProfileString(const char* section, const char* key, const char* default_value,
                                                char* buffer, DWORD size);
QUILLAN_API BOOL WINAPI WriteModuleProfileInt(const char* section, const char* key, int value);
QUILLAN_API BOOL WINAPI WriteModuleProfileString(const char* section, const char* key, const char* text);

#ifdef __cplusplus
}
#endif

#endif /* QUILLAN_INI_H */
