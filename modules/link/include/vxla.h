/*
 * vxm_link: the link analysis module's records, its working structure and
 * the VXLA_ exports that the outside site manager binds by name.
 */
#ifndef VXLA_H
#define VXLA_H

#include <windows.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VXLA_API __declspec(dllexport)

/* Page flags (LinkPageRecord.pageFlags). */
#define LINK_PAGE_ANALYZED 0x1
#define LINK_PAGE_HEAD_SENT 0x2
#define LINK_PAGE_HEAD_200 0x4
#define LINK_PAGE_GET_SENT 0x8
#define LINK_PAGE_CONTENT 0x10
#define LINK_PAGE_OUTSIDE 0x20
#define LINK_PAGE_CREATED 0x40
#define LINK_PAGE_REDIRECT 0x80
#define LINK_PAGE_TAKEN 0x100

/* Scheme kinds (LinkPageRecord.schemeKind). */
enum {
  LINK_SCHEME_UNDEFINED = 0,
  LINK_SCHEME_HTTP = 1,
  LINK_SCHEME_FTP = 2,
  LINK_SCHEME_MAILTO = 3,
  LINK_SCHEME_FILE = 4,
  LINK_SCHEME_GOPHER = 5,
  LINK_SCHEME_NEWS = 6,
  LINK_SCHEME_TELNET = 7,
  LINK_SCHEME_HTTPS = 8
};

/* One page record, as it lies in DOZAZADO.DAT and in the scan's table.
   Words marked "handle" hold a side-table handle (0: none) while a scan
   runs and a file offset in the file; never an address.

   offset size field
   0      256  host
   256    1024 path
   1280   4    index
   1288   4    page flags
   1292   4    tag flags
   1296   4    report classes
   1304   4    scheme kind
   1308   4    URL hash
   1312   4    content length
   1320   4    Last-Modified (seconds since 1970)
   1324   4    status of the first redirect
   1328   4    redirect count / query variant
   1332   4x6  strings: URL before redirect, title, META, base folder,
               user name, password
   1356   4    port inside the URL
   1360   4    content class
   1368   4    download milliseconds
   1372   4    status
   1376   24   report totals
   1400   4    socket of a fetch, -1 otherwise
   1404   4    report page size
   1412   4    string: link text
   1416   4    report reference count
   1420   4    time-out status
   1424   24   parents count, list, offset; children count, list, offset */
#pragma pack(push, 1)
typedef struct LinkPageRecord {
  char host[256];
  char path[1024];
  uint32_t index;
  uint32_t reserved1;
  uint32_t pageFlags;
  uint32_t tagFlags;
  uint32_t reportClasses;
  uint32_t reserved2;
  int32_t schemeKind;
  uint32_t hash;
  int32_t contentLength;
  uint32_t reserved3;
  int32_t lastModified;
  int32_t redirectStatus;
  int32_t redirectCount;
  uint32_t preRedirectUrl;
  uint32_t title;
  uint32_t metaText;
  uint32_t baseFolder;
  uint32_t userName;
  uint32_t password;
  int32_t port;
  int32_t contentClass;
  uint32_t reserved4;
  int32_t downloadMs;
  int32_t status;
  uint32_t totalsA[3];
  uint32_t totalsB[3];
  int32_t socket;
  int32_t pageSize;
  uint32_t reserved5;
  uint32_t linkText;
  int32_t referenceCount;
  int32_t timeoutStatus;
  int32_t parentsCount;
  uint32_t parentsList;
  uint32_t parentsOffset;
  int32_t childrenCount;
  uint32_t childrenList;
  uint32_t childrenOffset;
} LinkPageRecord;
#pragma pack(pop)

/* One entry of a page's parents or children list, as DOZAZADO.REF holds it
   and VXLA_ReadReferenceList hands it out.

   offset size field
   0      4    index of the other page
   4      4    occurrences: how many times the link occurs between the two */
#pragma pack(push, 1)
typedef struct LinkReference {
  uint32_t index;
  int32_t occurrences;
} LinkReference;
#pragma pack(pop)

/* Settings flags (LinkAnalysisDataStruct.flags). */
#define LINK_OUTSIDE_LINKS 0x1
#define LINK_DOWNLOAD_EVERYTHING 0x2
#define LINK_WRITE_DATA_FILES 0x4
#define LINK_STAY_BELOW 0x8
#define LINK_CLEAN_DIR 0x10
#define LINK_CASE_SENSITIVE 0x20
#define LINK_DEBUG_MODE 0x40
#define LINK_REPORT_ASKED 0x80
#define LINK_DONT_USE_PROXY 0x100
#define LINK_SEARCH_ALL_INSIDE 0x200
#define LINK_STOP_REQUESTED 0x400
#define LINK_WORKERS_RUNNING 0x800
#define LINK_SCHEDULED_RUN 0x1000
#define LINK_SCAN_COMPLETE 0x2000
#define LINK_DATABASE_SAVED 0x10000

#define LINK_MAX_THREADS 60
#define LINK_USER_LEN 41 /* user names and passwords: 40 characters */

/* One exclude filter. */
typedef struct LinkFilter {
  char url[1024];
  uint32_t flags; /* 1: the URL and everything below it */
  uint32_t unused;
} LinkFilter;

/* A content class row: its name, its DOZAZADO.INI key, its id and the
   extensions loaded for it. */
#define LINK_MAX_EXTENSIONS 100
typedef struct LinkFileType {
  const char* name;
  const char* key;
  int classId;
  int count;
  char extensions[LINK_MAX_EXTENSIONS][16];
} LinkFileType;
#define LINK_FILE_TYPE_COUNT 14

typedef struct LinkStatus {
  int code;
  const char* text;
} LinkStatus;

/* The working structure of a link analysis: settings read from the link
   profile, DOZAZADO.INI and the base INI, and the state of a scan. The
   caller allocates and zeroes it. */
typedef struct LinkAnalysisDataStruct {
  HWND scanDialog;
  HWND threadStatusWindow;
  HWND notifyWindow;
  UINT notifyMessage;

  HINSTANCE instance;
  int32_t socketsStarted;
  uint32_t flags;
  uint32_t reserved1;

  int32_t searchMode; /* 0 web server, 1 local folder */
  int32_t numThreads;
  int32_t insideSearchDepth;
  int32_t dialupTimeout;
  int32_t generalPurposeTimeout;
  int32_t inBetweenDelay;
  int32_t currentTimeout;
  uint32_t serverLinks;
  uint32_t fileTypeLinks;

  int32_t limits[10]; /* BrokenLinks ... Syntax */

  int32_t proxyPort;
  int32_t elapsedSeconds;
  int32_t pageCount;
  int32_t reserved2;
  int32_t counters[14];
  int32_t capacityBlocks;
  int32_t numFilters;
  int32_t destinationKind;
  int32_t cookieCount;
  int32_t redirectCutoff;
  int32_t startPort; /* port of the starting URL, 0 for the default */

  void* locks[5];
  HANDLE debugFile;
  int32_t unattended;

  LinkFilter* filters;
  void* cookies;
  const void* tagTable;
  const void* schemeTable;
  const char* const* contentClassNames;
  void* reserved3;
  const LinkStatus* statusTable;
  int64_t startTime;

  char webServerName[64];
  char siteKey[64];
  char startingPage[1024];
  char username[LINK_USER_LEN];
  char password[LINK_USER_LEN];
  char description[80];
  char localFilePath[260];
  char userAgent[64];
  char proxyHost[64];
  char httpProxyAuth[64];
  char schedulerLogPath[260];
  char programFolder[260];
  char moduleFolder[260];
  char dataFolder[260];
  char profilePath[260];
  char iniPath[260];
  char datPath[260];
  char refPath[260];
  char dydPath[260];
  char debugPath[260];
  char appTitle[128];
  char destination[1024];
  char destinationUser[LINK_USER_LEN];
  char destinationPassword[LINK_USER_LEN];
  char uploadPath[1024];
  char uploadUsername[LINK_USER_LEN];
  char uploadPassword[LINK_USER_LEN];

  HANDLE dataPathMutex;

  /* The content classes with the extension lists of DOZAZADO.INI. */
  LinkFileType fileTypes[LINK_FILE_TYPE_COUNT];

  /* The running scan's tables, workers and locks (null outside a scan);
     owned by the engine. */
  void* scan;

  /* The report settings of a memorized report: the report language (a
     .RPL name in the module's TEMPLATE folder), the style (a section of
     Style.ini) and the title. The destination is `destination` with
     `destinationKind`, the FTP login `uploadUsername` and `uploadPassword`,
     the table limits `limits`. */
  char reportLanguage[256];
  char reportStyle[256];
  char reportTitle[256];
} LinkAnalysisDataStruct;

/* The status text of a code into out (at least 64 bytes; "" for an unknown
   code); returns out. */
VXLA_API char* WINAPI VXLA_GetErrorString(int code, char* out);
/* The content class of a URL by its extension (1 HTML when nothing matches,
   13 map when the last segment holds "map"). */
VXLA_API int WINAPI GetHTTPContentType(LinkAnalysisDataStruct* data, const char* url);
/* The URL of a record as the site manager shows it, into out (1024 bytes). */
VXLA_API void WINAPI VXLA_ConstructFullURL(LinkAnalysisDataStruct* data, const LinkPageRecord* record, char* out,
                                           BOOL with_port);
/* The file a fetched record's data is written to: the profile data folder,
   the record's index and its extension. out holds MAX_PATH bytes. */
VXLA_API char* WINAPI VXLA_ComputeSaveFilename(LinkAnalysisDataStruct* data, const LinkPageRecord* record,
                                               char* out);

/* Fills the caller's zeroed structure from the link profile, DOZAZADO.INI
   and the base INI. */
VXLA_API void WINAPI VXLA_GetLinkAnalysisDataStruct(LinkAnalysisDataStruct* data, const char* profile,
                                                    BOOL count_pages);
/* Writes the profile part back to the link profile and the module part to
   DOZAZADO.INI. Nonzero when both were written. */
VXLA_API BOOL WINAPI VXLA_WriteLinkAnalysisDataStruct(void* unused, LinkAnalysisDataStruct* data,
                                                      const char* profile);

/* ---- The link database ----------------------------------------------------
   While a scan runs the exports work on its tables in memory (string and
   list words then hold handles, never addresses); afterwards on the files
   DOZAZADO.DAT, .REF and .DYD of the profile's data folder. */

/* 1 when DOZAZADO.DAT has a readable header of version 2 with its reserved
   word 0 (version must be 2 and zero 0); *terminated then says whether the
   scan was stopped before it completed. */
VXLA_API BOOL WINAPI VXLA_CheckDatabaseVersion(LinkAnalysisDataStruct* data, int version, int zero,
                                               int* terminated);
/* Record `index` into buffer (1448 bytes); null when the index is out of
   range, the buffer is null or the record cannot be read. */
VXLA_API LinkPageRecord* WINAPI VXLA_ReadDatabaseItem(LinkAnalysisDataStruct* data, int index,
                                                      LinkPageRecord* buffer);
/* Stores record at `index`; 1 when stored. */
VXLA_API BOOL WINAPI VXLA_WriteDatabaseItem(LinkAnalysisDataStruct* data, int index, const LinkPageRecord* record);
/* The text of a record's string word into buffer (1024 bytes); 0 for a word
   of 0, or a text that cannot be read or does not fit. */
VXLA_API BOOL WINAPI VXLA_GetDynamicData(LinkAnalysisDataStruct* data, uint32_t offset, char* buffer);
/* The page's title into buffer (128 bytes), or "This page not yet
   analyzed..." / "Missing title..."; returns buffer. */
VXLA_API char* WINAPI VXLA_GetPageTitle(LinkAnalysisDataStruct* data, const LinkPageRecord* record, char* buffer);
/* The page's parents (which 0) or children (1) in a new block that the
   caller frees with VXUI_MyFree2; null when the list is empty or cannot be
   read. */
VXLA_API LinkReference* WINAPI VXLA_ReadReferenceList(LinkAnalysisDataStruct* data, const LinkPageRecord* record,
                                                       int which, int* count);
/* The n-th parent's record into buffer and its display text (mode 1 the
   full URL, 0 the site-relative text) into text (1024 bytes); null when
   there is none. */
VXLA_API LinkPageRecord* WINAPI VXLA_GetPageParent(LinkAnalysisDataStruct* data, const LinkPageRecord* record,
                                                   char* text, int n, int mode, LinkPageRecord* buffer);
/* The n-th child whose status is status_filter (-1: any) into buffer and
   its display text into text; when fewer match, text stays empty and buffer
   holds the last child read. Null when the page has no children. */
VXLA_API LinkPageRecord* WINAPI VXLA_GetPageChild(LinkAnalysisDataStruct* data, const LinkPageRecord* record,
                                                  char* text, int n, int status_filter, int mode,
                                                  LinkPageRecord* buffer);

/* ---- The spider engine ----------------------------------------------------
   StartUp prepares and starts a scan of the structure's settings: the
   tables, the HTTP client, the worker threads and the start page as record
   0 (window: the scan dialog, whose LED windows the workers light, or
   null); 1 when the workers run. CleanUp, after the workers ended, frees
   their buffers and threads, the client's locks and sockets, the filters
   and cookies; it returns 0. */
VXLA_API BOOL WINAPI VXLA_AnalysisEngineStartUp(HWND window, LinkAnalysisDataStruct* data);
VXLA_API BOOL WINAPI VXLA_AnalysisEngineCleanUp(HWND window, LinkAnalysisDataStruct* data);

/* ---- The report ----------------------------------------------------------
   Classifies the profile's database (the classes are written back into
   DOZAZADO.DAT) and, with LINK_REPORT_ASKED in the flags, writes the HTML
   report from the module's templates and opens it (not with
   LINK_SCHEDULED_RUN) or sends it by FTP or e-mail (destination kinds 1 and
   3). progress: a progress window with its status text window, or null for
   one of the run's own. 1 when the report was produced (and sent). */
VXLA_API BOOL WINAPI VXLA_GenerateLinkAnalysisSummary(HWND owner, LinkAnalysisDataStruct* data, HWND progress,
                                                      HWND status);

/* ---- The analysis run, the data-path lock and the profile sheet ----------
   DoLinkAnalysis scans the profile (reading it first when the structure
   has no data folder yet) under its data-path lock, with the report after
   the scan when `report` is nonzero: the scan dialog's result, or 0 when
   the lock was not obtained. CreateMutexEx marks the database of data_path
   (its DOZAZADO.DAT) in use: the handle, or null when another run holds it
   and the caller did not wait for it (ask: ask first; wait: show the wait
   dialog). DestroyMutexEx closes *handle and zeroes it. */
VXLA_API INT_PTR WINAPI VXLA_DoLinkAnalysis(HWND parent, LinkAnalysisDataStruct* data, const char* profile,
                                            int report);
VXLA_API HANDLE WINAPI VXLA_CreateMutexEx(HWND parent, const char* data_path, BOOL ask, BOOL wait);
VXLA_API void WINAPI VXLA_DestroyMutexEx(HANDLE* handle);
/* A manual-reset event, not signalled, named after the site manager's
   program path; the caller owns the handle. */
VXLA_API HANDLE WINAPI VXLA_CreateSiteMgrEvent(void);
/* Edits the profile in its property sheet: a wizard when new_profile is
   set, the module options for kind 2. upload_page adds the Upload Path
   page. 1 when saved, 0 when cancelled or not written. */
VXLA_API INT_PTR WINAPI VXLA_DoLinkAnalysisWizard(HWND parent, LinkAnalysisDataStruct* data, BOOL new_profile,
                                                  const char* profile, int kind, BOOL upload_page);

/* One link profile file: its full path and its [Main] Description. */
#pragma pack(push, 1)
typedef struct LinkProfileFileEntry {
  char path[260];
  char description[80];
} LinkProfileFileEntry;
#pragma pack(pop)
/* The *.LAP files of the module folder, each with its description ("No
   profile description found" for an empty one): a block of *count entries
   that the caller releases with VXUI_MyFree, or null with *count 0 when
   there is none. */
VXLA_API LinkProfileFileEntry* WINAPI VXLA_GetProfileFileList(int* count);

#ifdef __cplusplus
}
static_assert(sizeof(LinkPageRecord) == 1448, "page record layout");
static_assert(sizeof(LinkReference) == 8, "reference entry layout");
static_assert(sizeof(LinkProfileFileEntry) == 340, "profile file entry layout");
#endif

#endif /* VXLA_H */
