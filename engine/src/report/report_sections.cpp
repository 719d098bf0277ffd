// The names of the report sections, in section-table order, and a run's
// section list with its initial state.
#include "report_sections.h"
#include "run_context.h"

// The position in this list is the section number, so the order must match ReportSectionNumber:
// index 20 is "GeneralStats", as SECTION_GeneralStats is 20. A name inserted in the middle without
// its enum value would shift the names of all later sections.
const char* const kReportSectionNames[REPORT_SECTION_COUNT] = {
    "TopWeekdays",      "TopHours",          "TopExtensions",     "TopSuffixes",
    "TopCountries",     "TopForms",          "TopDownloads",      "TopDocuments",
    "TopDirectory",     "TopCompanies",      "TopUsers",          "TopReferers",
    "TopBrowsers",      "TopPlatforms",      "TopCities",         "TopStates",
    "TopVisitors",      "TopServerErrors",   "TopClientErrors",   "TopFormErrors",
    "GeneralStats",     "TechnicalStats",    "ActivityStats",     "TopReferingSites",
    "TopBottom",        "TopEntry",          "TopExit",           "TopSinglePage",
    "ObsoleteTopPaths", "TopAds",            "TopAdClicks",       "TopAdViews",
    "TopSpiders",       "TopNetscape",       "TopExplorer",       "TopUploads",
    "TopAuthUsers",     "TopBandwidth",      "TopPaths",          "TopSearchEngines",
    "TopSearchKeywords", "Top404Errors",     "TopDatabases",      "TopSearchKeyPhrases",
    "TopSearchPhraseEngines",
};

RunContext::RunContext() {
  for (uint32_t n = 0; n < REPORT_SECTION_COUNT; ++n) {
    bool stats = n == SECTION_GeneralStats || n == SECTION_TechnicalStats || n == SECTION_ActivityStats;
    // The values follow the member order of ReportSection: only the three statistics sections
    // start selected, and every section starts empty with zero counts.
    sections[n] = ReportSection{kReportSectionNames[n], stats ? 1u : 0u, 1, 0, 0, 0};
  }
}

void RunContext::SelectAll() {
  for (ReportSection& section : sections) section.Selected = 1;
}

// Unlike the constructor, this deselects the statistics sections too. TopCount is left as it was,
// so top counts already set survive the clearing.
void RunContext::ClearSelection() {
  for (ReportSection& section : sections) {
    section.Empty = 1;
    section.Selected = 0;
    section.RowCount = 0;
  }
}
