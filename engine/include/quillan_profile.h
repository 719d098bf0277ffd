/*
 * The analysis profile: the engine's record of one web-log profile (which
 * logs, how to read and filter them, database and real-time settings), and
 * the ZAZidiro blocks that enrich two of its reports from an ODBC table.
 * In-memory records shared with the web-log module.
 */
#ifndef QUILLAN_PROFILE_H
#define QUILLAN_PROFILE_H

#include <time.h>

#include "quillan_api.h"
#include "quillan_fileinfo.h"
#include "quillan_filter.h"
#include "quillan_serverlist.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZAZIDIRO_TEXT_LEN 300
#define ZAZIDIRO_TITLE_LEN 100
#define ZAZIDIRO_STATEMENT_LEN 512

typedef struct ZAZidiroData {
  INT32 ZAZidiroDataType;       /* SQL data type number */
  INT32 ZAZidiroColumnNumber;   /* from 1 */
  char ZAZidiroDataColumn[ZAZIDIRO_TEXT_LEN];
  char* lpValue;                /* run-time buffer of the look-up; freed with the column */
  LONG_PTR ValueLength;         /* run-time length word; as wide as ODBC's length on x64 */
  INT32 ZAZidiroReportSequence; /* from 0 */
  struct ZAZidiroData* next;
} ZAZidiroData;

typedef struct ZAZidiro {
  INT32 ZAZidiroEnabled;
  char ZAZidiroDSN[ZAZIDIRO_TEXT_LEN];
  char ZAZidiroTable[ZAZIDIRO_TEXT_LEN];
  char ZAZidiroKeyColumn[ZAZIDIRO_TEXT_LEN];
  char ZAZidiroReportTitle[ZAZIDIRO_TITLE_LEN];
  char ZAZidiroStatement[ZAZIDIRO_STATEMENT_LEN]; /* replaces the built select when set; never stored */
  INT32 ZAZidiroShowOnlyZAZidiro;
  ZAZidiroData* lpColumns;
} ZAZidiro;

QUILLAN_API ZAZidiro* WINAPI AllocZAZidiro(void);
QUILLAN_API ZAZidiroData* WINAPI AllocZAZidiroData(void);
QUILLAN_API void WINAPI FreeZAZidiro(ZAZidiro* block);
QUILLAN_API void WINAPI FreeZAZidiroColumns(ZAZidiroData* first);
QUILLAN_API ZAZidiro* WINAPI MakeCopyOfZAZidiro(const ZAZidiro* block);

#define PROFILE_VERSION 4
#define PROFILE_FILENAME_LEN 32
#define PROFILE_FILEEXT_LEN 32
#define PROFILE_DESCRIPTION_LEN 80   /* the profile file keeps 79 characters */
#define PROFILE_HOMEPAGE_LEN 260
#define PROFILE_HOMEPAGE_USER_LEN 41
#define PROFILE_SAVETO_LEN 256
#define PROFILE_ODBC_LEN 301
#define PROFILE_REPOSITORY_LEN 260
#define PROFILE_LOGOWNER_LEN 100

/* wLogSourceOptions bits. */
#define LOGSOURCE_FILE 1
#define LOGSOURCE_FTP 2
#define LOGSOURCE_HTTP 4
#define LOGSOURCE_ZIP 8
#define LOGSOURCE_GZIP 16
#define LOGSOURCE_ODBC 32

typedef struct AnalysisProfile {
  WORD wVersion;
  char szFileName[PROFILE_FILENAME_LEN];   /* profile file's base name */
  char szFileExt[PROFILE_FILEEXT_LEN];
  char Description[PROFILE_DESCRIPTION_LEN];
  ServerList Servers;
  char HomePageDefaults[PROFILE_HOMEPAGE_LEN];
  char HomePageBaseDir[PROFILE_HOMEPAGE_LEN];
  char HomePageUsername[PROFILE_HOMEPAGE_USER_LEN];
  char HomePagePassword[PROFILE_HOMEPAGE_USER_LEN];
  BYTE DNSLookup;
  INT32 OverrideMultiHome;
  BYTE bSourcesReady;          /* the log sources were last found readable */
  UINT32 dwLogSizeKB;
  time_t tLogStart;
  time_t tLogEnd;
  INT32 RealtimeAnalysis;
  WORD BrisklaneFlag;
  WORD wRealtimeState;
  INT32 dwRealtimeReport;
  INT32 dwRealtimeUpdate;
  INT32 IncrementalUpdate;
  WORD RealtimeReportFrequency;
  INT32 RealtimeReportInterval;
  INT32 RealtimeReports;
  char ReportSaveToPath[PROFILE_SAVETO_LEN];
  time_t tDatabaseStart;
  time_t tDatabaseEnd;
  INT32 LogFileFormat;
  char ODBCDataSource[PROFILE_ODBC_LEN];
  char BrisklaneRepository[PROFILE_REPOSITORY_LEN];
  char LogOwner[PROFILE_LOGOWNER_LEN];
  char ODBCBrisklane[PROFILE_ODBC_LEN];
  INT32 dwDatabaseState;
  FileInfo LogSources;         /* one run's open sources: never stored or copied */
  WORD wLogSourceOptions;      /* LOGSOURCE_* */
  INT32 DontShowOverlapMsg;
  DWORD_PTR dwClientLink;      /* the module's value for this profile: never stored or copied */
  Filter* lpFilters;
  ZAZidiro* lpZAZidiroIP;
  ZAZidiro* lpZAZidiroAuthUser;
} AnalysisProfile;

QUILLAN_API AnalysisProfile* WINAPI AnalysisProfile_New(void);
/* Defaults only: frees nothing, so use it on a new or freed record. */
QUILLAN_API void WINAPI AnalysisProfile_Init(AnalysisProfile* profile);
QUILLAN_API void WINAPI AnalysisProfile_FreeInternals(AnalysisProfile* profile);
QUILLAN_API void WINAPI AnalysisProfile_Free(AnalysisProfile* profile);
/* Makes dst an independent copy of src's persistent and status fields. */
QUILLAN_API void WINAPI AnalysisProfile_CopyNonRuntime(AnalysisProfile* dst, const AnalysisProfile* src);

#ifdef __cplusplus
}
#endif

#endif /* QUILLAN_PROFILE_H */
