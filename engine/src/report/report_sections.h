/*
 * The report sections: 45 named sections, in the order of the section
 * tables of the analysis tables. Which sections a report holds and which
 * of them received data is the run's own (RunContext, run_context.h).
 */
#ifndef QUILLAN_REPORT_SECTIONS_H
#define QUILLAN_REPORT_SECTIONS_H

#include <stdint.h>

#define REPORT_SECTION_COUNT 45

enum ReportSectionNumber {
  SECTION_TopWeekdays = 0,
  SECTION_TopHours = 1,
  SECTION_TopExtensions = 2,
  SECTION_TopSuffixes = 3,
  SECTION_TopCountries = 4,
  SECTION_TopForms = 5,
  SECTION_TopDownloads = 6,
  SECTION_TopDocuments = 7,
  SECTION_TopDirectory = 8,
  SECTION_TopCompanies = 9,
  SECTION_TopUsers = 10,
  SECTION_TopReferers = 11,
  SECTION_TopBrowsers = 12,
  SECTION_TopPlatforms = 13,
  SECTION_TopCities = 14,
  SECTION_TopStates = 15,
  SECTION_TopVisitors = 16,
  SECTION_TopServerErrors = 17,
  SECTION_TopClientErrors = 18,
  SECTION_TopFormErrors = 19,
  SECTION_GeneralStats = 20,
  SECTION_TechnicalStats = 21,
  SECTION_ActivityStats = 22,
  SECTION_TopReferingSites = 23,
  SECTION_TopBottom = 24,
  SECTION_TopEntry = 25,
  SECTION_TopExit = 26,
  SECTION_TopSinglePage = 27,
  SECTION_ObsoleteTopPaths = 28,
  SECTION_TopAds = 29,
  SECTION_TopAdClicks = 30,
  SECTION_TopAdViews = 31,
  SECTION_TopSpiders = 32,
  SECTION_TopNetscape = 33,
  SECTION_TopExplorer = 34,
  SECTION_TopUploads = 35,
  SECTION_TopAuthUsers = 36,
  SECTION_TopBandwidth = 37,
  SECTION_TopPaths = 38,
  SECTION_TopSearchEngines = 39,
  SECTION_TopSearchKeywords = 40,
  SECTION_Top404Errors = 41,
  SECTION_TopDatabases = 42,
  SECTION_TopSearchKeyPhrases = 43,
  SECTION_TopSearchPhraseEngines = 44,
};

struct ReportSection {
  const char* Name;
  uint32_t Selected;   /* the report holds the section */
  uint32_t Empty;      /* 1 until an item is put into its table */
  uint16_t RowCount;   /* largest bracketed number on its template lines */
  uint16_t Unused;     /* always 0 */
  uint32_t TopCount;   /* the template's top count for the section */
};

extern const char* const kReportSectionNames[REPORT_SECTION_COUNT];

#endif /* QUILLAN_REPORT_SECTIONS_H */
