// The process-wide report section list with its initial state: only the
// three statistics sections start selected, every section starts empty.
#include "report_sections.h"

#define SECTION(name) {#name, 0, 1, 0, 0, 0}
#define STATS_SECTION(name) {#name, 1, 1, 0, 0, 0}

ReportSection ReportSectionList[REPORT_SECTION_COUNT] = {
    SECTION(TopWeekdays),        SECTION(TopHours),          SECTION(TopExtensions),
    SECTION(TopSuffixes),        SECTION(TopCountries),      SECTION(TopForms),
    SECTION(TopDownloads),       SECTION(TopDocuments),      SECTION(TopDirectory),
    SECTION(TopCompanies),       SECTION(TopUsers),          SECTION(TopReferers),
    SECTION(TopBrowsers),        SECTION(TopPlatforms),      SECTION(TopCities),
    SECTION(TopStates),          SECTION(TopVisitors),       SECTION(TopServerErrors),
    SECTION(TopClientErrors),    SECTION(TopFormErrors),     STATS_SECTION(GeneralStats),
    STATS_SECTION(TechnicalStats), STATS_SECTION(ActivityStats), SECTION(TopReferingSites),
    SECTION(TopBottom),          SECTION(TopEntry),          SECTION(TopExit),
    SECTION(TopSinglePage),      SECTION(ObsoleteTopPaths),  SECTION(TopAds),
    SECTION(TopAdClicks),        SECTION(TopAdViews),        SECTION(TopSpiders),
    SECTION(TopNetscape),        SECTION(TopExplorer),       SECTION(TopUploads),
    SECTION(TopAuthUsers),       SECTION(TopBandwidth),      SECTION(TopPaths),
    SECTION(TopSearchEngines),   SECTION(TopSearchKeywords), SECTION(Top404Errors),
    SECTION(TopDatabases),       SECTION(TopSearchKeyPhrases), SECTION(TopSearchPhraseEngines),
};

uint16_t ReportSectionCount = REPORT_SECTION_COUNT;
