/*
 * The proxy profile: which proxy log to analyse and how (its path and login,
 * the date order of its lines, DNS, database and real-time settings), with
 * its include and exclude filters, and the ".prx" file it is kept in.
 * In-memory records shared with the proxy module; the engine creates and
 * frees them.
 *
 * Life cycle: ProxyProfile_New -> filled (ReadProxyProfile, or by the module)
 * -> saved (CreateProxyProfile, UpdateProxyProfile) -> ProxyProfile_Free.
 * A profile owns its filter list and its log sources.
 */
#ifndef BROKKAN_PROFILE_H
#define BROKKAN_PROFILE_H

#include <time.h>
#include <windows.h>

#include "quillan_fileinfo.h"

#ifndef BROKKAN_API
#ifdef BROKKAN_BUILDING
#define BROKKAN_API __declspec(dllexport)
#else
#define BROKKAN_API __declspec(dllimport)
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* One item of a filter's pattern list; the same node as the web-log
   engine's. */
#ifndef VX_FILTER_STRING_DEFINED
#define VX_FILTER_STRING_DEFINED
typedef struct FilterString {
  char* text;                 /* heap copy */
  struct FilterString* next;
} FilterString;
#endif

enum { PROXY_FILTER_INCLUDE = 1, PROXY_FILTER_EXCLUDE = 2 };

#define PROXY_FILTER_NAME_LEN 129
/* Text form of one pattern list in a profile file, terminator included. */
#define PROXY_FILTER_TEXT_LEN 400

typedef struct ProxyFilter {
  char Name[PROXY_FILTER_NAME_LEN];
  UINT32 FilterType;          /* PROXY_FILTER_INCLUDE or PROXY_FILTER_EXCLUDE */
  FilterString* UsersByIP;    /* client address or host name */
  FilterString* Sites;        /* host part of the URL */
  FilterString* Keywords;     /* search keywords of the URL; each must match */
  FilterString* AuthUsers;    /* one pattern for the authenticated user */
  struct ProxyFilter* next;
} ProxyFilter;

#define PROXY_NAME_LEN 9
#define PROXY_EXT_LEN 4
#define PROXY_DESCRIPTION_LEN 81
#define PROXY_PATH_LEN 301
#define PROXY_LOGIN_LEN 41
#define PROXY_SAVETO_LEN 256
#define PROXY_LOGOWNER_LEN 100

/* LogFileFormat: the date order of numeric log dates; other values none. */
#define PROXY_DATE_MDY 4
#define PROXY_DATE_DMY 5
#define PROXY_DATE_YMD 6

typedef struct ProxyProfile {
  char name[PROXY_NAME_LEN];            /* 8 upper-case hexadecimal digits */
  char extension[PROXY_EXT_LEN];        /* "prx" */
  char Description[PROXY_DESCRIPTION_LEN];
  char LogFilePath[PROXY_PATH_LEN];     /* local, ftp://, http:// or odbc:, may hold date tokens */
  char LogFileUsername[PROXY_LOGIN_LEN]; /* plain in memory, scrambled in the file */
  char LogFilePassword[PROXY_LOGIN_LEN];
  char idleText1[81];                   /* initialised and copied only */
  char idleText2[41];
  char idleText3[41];
  BYTE DNSLookup;
  BYTE logReady;                        /* 1: a reachable local log */
  char idleText4[48];
  UINT32 logSizeKB;                     /* of every source, each rounded up */
  time_t firstLogTime;
  WORD firstLogWord1;                   /* starts at 0 */
  WORD firstLogWord2;                   /* starts at 33 */
  time_t lastLogTime;
  WORD lastLogWord1;
  WORD lastLogWord2;
  UINT32 RealtimeAnalysis;
  WORD Brisklane;                       /* 0 none, 1 files, 2 ODBC */
  WORD brisklaneWord;
  UINT32 reportRange;                   /* the module's report range choice */
  UINT32 IncrementalUpdate;
  WORD RealtimeReportFrequency;
  UINT32 RealtimeReportInterval;
  UINT32 RealtimeReports;
  char ReportSaveToPath[PROXY_SAVETO_LEN];
  UINT32 spareWord;
  time_t databaseFirstTime;
  time_t databaseLastTime;
  UINT32 LogFileFormat;                 /* PROXY_DATE_* */
  char workingLogPath[PROXY_PATH_LEN];
  char LogOwner[PROXY_LOGOWNER_LEN];
  char ODBCBrisklane[PROXY_PATH_LEN];   /* database data source when Brisklane is 2 */
  void* odbcConnection;                 /* run time: the open database connection */
  FileInfo logSources;                  /* one run's sources: never stored or copied */
  WORD statusBits;                      /* starts at 1 */
  DWORD_PTR moduleValue;                /* the module's: never stored or copied */
  ProxyFilter* Filters;
  UINT32 realtimeNothingNew;            /* run time: the last real-time update found nothing more to add */
} ProxyProfile;

BROKKAN_API ProxyProfile* WINAPI ProxyProfile_New(void);
/* Defaults only: frees nothing, so use it on a new or freed record. */
BROKKAN_API void WINAPI ProxyProfile_Init(ProxyProfile* profile);
/* Makes dst an independent copy of src, login, log sources and module
   value left out. */
BROKKAN_API void WINAPI ProxyProfile_CopyNonRuntime(ProxyProfile* dst, const ProxyProfile* src);
BROKKAN_API void WINAPI ProxyProfile_FreeInternals(ProxyProfile* profile);
BROKKAN_API void WINAPI ProxyProfile_Free(ProxyProfile* profile);

/* The profile's file path into path (MAX_PATH bytes); empty when its name
   is not a plain file name. */
BROKKAN_API void WINAPI BuildProxyProfileFilename(char* path, const ProxyProfile* profile);
/* Names the profile anew, gives it "Include Everything" when it has no
   filter and writes its file: 0 written, -1 not. */
BROKKAN_API int WINAPI CreateProxyProfile(ProxyProfile* profile);
/* Writes the profile to path, replacing the file whole, and then deletes
   the profile's own file when that is another one: 1 written, 0 not (the
   old files stay as they were). */
BROKKAN_API int WINAPI UpdateProxyProfile(const char* path, ProxyProfile* profile);
/* 1 read, 0 when the file cannot be read or is damaged. Name and extension
   are left empty. */
BROKKAN_API int WINAPI ReadProxyProfile(const char* path, ProxyProfile* profile, int unused);
/* dst becomes a copy of src under a new name, with its own filters and no
   log sources, and is written: 1 written, 0 not. */
BROKKAN_API int WINAPI MakeCopyOfProxyProfile(const ProxyProfile* src, ProxyProfile* dst);

/* Called with the description of each profile read or refreshed. */
typedef void(WINAPI* PROXY_PROFILE_STATUS_PROC)(const char* description);

/* The next ".prx" profile of the data folder, read into a new profile that
   the caller frees; null at the end, after which the next call starts over.
   A file that cannot be read, or whose name does not fit the name field,
   is passed over. A profile of the known list with the same file name
   hands its module value on. */
BROKKAN_API ProxyProfile* WINAPI LogGetNextProfile(ProxyProfile** known, UINT32 count,
                                                   PROXY_PROFILE_STATUS_PROC status);
/* Refreshes the log size, first and last record times, logReady and the
   log-kind bits of statusBits (0x01 file, 0x02 ftp, 0x04 http, 0x08 zip,
   0x10 gzip, 0x20 ODBC) from the profile's log; the list is not read.
   Answers 1. */
BROKKAN_API int WINAPI ProxyFastRefresh(ProxyProfile* profile, ProxyProfile** list, UINT32 count,
                                        PROXY_PROFILE_STATUS_PROC status);
/* Deletes the profile file of that plain name in the data folder, and for
   a ".prx" file its download list and copies: 0 done, -1 when the name is
   not a plain file name or the file could not be deleted. */
BROKKAN_API int WINAPI RIR_DeleteSet(ProxyProfile* profile, const char* file_name, DWORD unused);

BROKKAN_API ProxyFilter* WINAPI AllocateBlankFilter(void);
/* Include filter whose four lists each hold "*". */
BROKKAN_API ProxyFilter* WINAPI CreateNewIncludeFilter(void);
BROKKAN_API ProxyFilter* WINAPI CreateNewExcludeFilter(void);
/* *list becomes the items of text: with split, pieces between runs of
   blanks and commas; without, the whole text as one item. */
BROKKAN_API void WINAPI FilterStringToStruct(const char* text, FilterString** list, INT32 split);
/* The items joined by single blanks, at most size - 2 characters, never an
   item cut; the text's length. */
BROKKAN_API int WINAPI FilterStructToString(const FilterString* list, char* buffer, INT32 size);
BROKKAN_API void WINAPI FreeFilterStrings(FilterString* list);
BROKKAN_API void WINAPI FreeOneFilter(ProxyFilter* filter);
BROKKAN_API void WINAPI FreeFilters(ProxyFilter* first);
BROKKAN_API void WINAPI FreeFiltersForProfile(ProxyProfile* profile);

#ifdef __cplusplus
}
#endif

#endif /* BROKKAN_PROFILE_H */
