/*
 * The analysis tables of a report session: one movable global block that
 * holds the session's analysis settings, the session summary
 * (TemplateTable) and, hung on it, the 45 section tables and the top-users
 * table, each a list of named items with counters in 32 interval slots.
 *
 * In-memory forms. Their leading fields lie exactly as in the stored
 * records (analysis_tables_records.h); only the pointer fields differ, so a
 * record converts with one copy of the common part and the pointers by
 * hand (TemplateTableToRecord and friends).
 *
 * Items and labels belong to their table (table_memory.h); everything else
 * that hangs on the block (arrays, detail arrays, settings lists) is C heap:
 * malloc/calloc/realloc and free.
 */
#ifndef QUILLAN_ANALYSIS_TABLES_H
#define QUILLAN_ANALYSIS_TABLES_H

#include <windows.h>

#include <stddef.h>
#include <stdint.h>

#include "analysis_tables_records.h"
#include "table_items.h"
#include "hit_classify.h"
#include "quillan_filter.h"
#include "quillan_report_files.h"
#include "quillan_serverlist.h"
#include "report_frame_fields.h"
#include "report_period.h"
#include "search_engines.h"

#define ANALYSIS_TABLES_SIZE 31889
#define TEMPLATE_TABLE_SIZE 1840
#define SUMMARY_TABLE_SIZE 60
#define NAME_TABLE_SIZE 348
#define TOP_NAME_TABLE_SIZE 14

#define VISITOR_TOP_NAMES 12     /* detail entries of a visitor */
#define VISITOR_PATH_ENTRY 11    /* the entry that holds the visitor's path */
#define VISITOR_PATH_MAX_STEPS 6
#define PATH_KIND_DOCUMENT 0
#define PATH_KIND_FORM 1

/* Visitor detail entry types 0 to 10: item numbers already counted. */
enum VisitorTopNameType {
  TOPNAME_DOCUMENTS = 0,
  TOPNAME_DOWNLOADS = 1,
  TOPNAME_UPLOADS = 2,
  TOPNAME_FORMS = 3,
  TOPNAME_DIRECTORIES = 4,
  TOPNAME_AD_VIEWS = 8,
  TOPNAME_AD_CLICKS = 9,
};

struct ReportLanguage;  /* report-language texts (report_language.h) */

/* TopNameTable, NameTable and SummaryTable are the items and tables both
   engines count into (table_items.h). A visitor's detail entries hold
   16-bit item numbers (types 0 to 10) or, for the path entry, 32-bit steps
   (item | kind << 16). Items of the search sections (39, 40, 43, 44) hold an
   array of pointers to SearchDetail (search_engines.h). */

/* The day summary (bytes 0-371) is common to both engines' templates. */
struct TemplateTable : DaySummary {
  uint32_t IntervalVisits[INTERVAL_SLOTS];
  uint32_t IntervalDomesticVisits[INTERVAL_SLOTS];
  uint32_t IntervalInternationalVisits[INTERVAL_SLOTS];
  uint32_t IntervalUnresolvedVisits[INTERVAL_SLOTS];
  uint32_t DocumentHits;
  uint32_t IntervalHits[INTERVAL_SLOTS];
  uint32_t IntervalHomePageHits[INTERVAL_SLOTS];
  uint32_t IntervalCachedHits[INTERVAL_SLOTS];
  double IntervalBytes[INTERVAL_SLOTS];
  uint32_t IntervalFailedHits[INTERVAL_SLOTS];
  uint32_t IntervalOtherMethodHits[INTERVAL_SLOTS];
  uint32_t FormHits;
  uint32_t FailedFormHits;
  uint32_t Failed500, Failed501, Failed502, Failed503;
  uint32_t Failed400, Failed401, Failed402, Failed403, Failed404;
  uint32_t TopTablesCount;     /* 45 once the section tables hang here */
  SummaryTable* TopTablesPtr;  /* TopTablesCount tables, in section order */
  SummaryTable* TopUsersPtr;   /* one table of visitors */
};
#define TEMPLATE_TABLE_COMMON_BYTES 1832

/* Ad-view list entry: patterns NUL-separated, upper case. */
struct AdViewEntry {
  char Name[100];
  uint16_t ViewCount;
  char ViewPatterns[256];
  uint16_t ClickCount;
  char ClickPatterns[256];
};

#define TABLES_PATH_LEN 260
#define TABLES_TEXT_LEN 256
#define TABLES_SHORT_TEXT_LEN 100
#define TABLES_COUNTRY_LEN 40
#define TABLES_HOMEPAGE_USER_LEN 41

/* Sizes and versions are the ones stored; the in-memory block is larger.
   The report period (report_period.h) is the block's part that the shared
   interval, header-text and day-summary code takes. */
struct AnalysisTables : ReportPeriod {
  uint32_t size;     /* 31889 */
  uint32_t version;  /* 769 */

  /* Settings: filled by the settings loader, freed with the tables. */
  char TemplatePath[TABLES_PATH_LEN];   /* working template, deleted at free */
  char ReportPath[TABLES_PATH_LEN];
  HANDLE CompanyFile;                   /* INVALID_HANDLE_VALUE or 0: none */
  uint32_t CompanyFileSize;
  uint32_t CompanyFileIsBig;
  uint16_t IntranetCount;
  IntranetEntry** Intranet;
  uint16_t AdViewCount;
  AdViewEntry** AdViews;
  uint32_t MaxTopCount;
  uint32_t MaxCachedCount;
  uint32_t CachedTime;                  /* visit time-out, seconds */
  char ReportTitle[TABLES_TEXT_LEN];
  char LogDescription[TABLES_TEXT_LEN];
  char WebDomain[TABLES_TEXT_LEN];
  char HomePageBase[TABLES_PATH_LEN];
  char HomePageURL[TABLES_PATH_LEN];
  char HomePageUser[TABLES_HOMEPAGE_USER_LEN];
  char HomePagePassword[TABLES_HOMEPAGE_USER_LEN];
  FilterString* DefaultPages;
  uint32_t DefaultPageIsDocument;
  uint16_t DocumentTypesCount;
  FileType** DocumentTypes;
  uint16_t DownloadTypesCount;
  FileType** DownloadTypes;
  uint16_t FetchTitleTypesCount;
  char** FetchTitleTypes;
  uint16_t USDomainsCount;
  char** USDomains;
  uint16_t SuffixCount;                 /* shared by the two lists below */
  char** SuffixKeys;
  char** SuffixNames;
  char HomeCountry[TABLES_COUNTRY_LEN];
  uint32_t CreationTime;

  TemplateTable Template;
  uint16_t LogFormatCode;               /* of the last record counted */
  uint32_t SortColumn;                  /* style's "Sort By": 2 orders by user sessions */
  char TempPagePath[TABLES_PATH_LEN];   /* temporary first page in Base\Images\ */
  ReportOutputFields Report;            /* style and page fields of the report writer */
  struct AnalysisRunCaches* RunCaches;  /* made at the first hit, see analysis_run_caches.h */
  struct RunContext* Run;               /* the run counted for: its session's, or OwnRun */
  struct RunContext* OwnRun;            /* made for tables without a session, freed with them */
};

/* Block life. AllocAnalysisTables answers an unlocked block, or null. */
HGLOBAL AllocAnalysisTables();
void FreeAnalysisTables(HGLOBAL handle);
void FreeAnalysisSettingsLists(AnalysisTables* tables, int deleteTemplate);
void TouchGlobalBlock(HGLOBAL handle);

template <class T>
void FreeCountedPointerList(T**& array, uint16_t& count) {
  if (array) {
    for (uint16_t i = 0; i < count; ++i) free(array[i]);
    free(array);
  }
  array = nullptr;
  count = 0;
}

/* Counters (the interval counters are in table_items.h). A server number outside the list counts nothing. */
void CountServerHit(NameTable* item, uint32_t server, const ServerList* servers);

/* Visitor detail entries. All answer 1 done, 0 refused or out of memory.
   The visitor is an item of the visitors table of `tables` (TopUsersPtr),
   whose memory holds the entries and their values; without tables they
   come from the C heap. */
int InitTopNames(AnalysisTables* tables, NameTable* visitor);
int AddVisitorTopName(AnalysisTables* tables, NameTable* visitor, uint32_t type, uint32_t itemNumber);
int AppendPathStep(AnalysisTables* tables, uint16_t* count, uint32_t** values, uint32_t itemNumber,
                   uint32_t kind);

/* Record conversion. The pointer fields of the record take the offsets
   given; those of the in-memory form come back null. */
void TemplateTableToRecord(const TemplateTable& in, uint32_t topTables, uint32_t topUsers,
                           TemplateTableRecord* out);
void TemplateTableFromRecord(const TemplateTableRecord& in, TemplateTable* out);
void SummaryTableToRecord(const SummaryTable& in, uint32_t items, uint32_t sortIndex, SummaryTableRecord* out);
void SummaryTableFromRecord(const SummaryTableRecord& in, SummaryTable* out);
/* `details`: the item has the fields from vxTopNames on
   (TableItemsHaveDetails). */
void NameTableToRecord(const NameTable& in, uint32_t label, uint32_t detail, bool details, NameTableRecord* out);
void NameTableFromRecord(const NameTableRecord& in, bool details, NameTable* out);
void TopNameTableToRecord(const TopNameTable& in, uint32_t values, TopNameTableRecord* out);
void TopNameTableFromRecord(const TopNameTableRecord& in, TopNameTable* out);

#endif /* QUILLAN_ANALYSIS_TABLES_H */
