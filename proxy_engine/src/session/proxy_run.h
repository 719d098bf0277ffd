// The state of one proxy analysis run: its tables (which hold its settings,
// the section list and TopDocsCutoff among them), the search engines and the
// keyword cursor, the real-time period flags, the report title and what the
// analysis remembers from hit to hit.
// The session that runs the report owns it, so nothing of a run is left in
// the engine for the next one. The engine still runs one report at a time:
// the record queue is engine-wide.
#pragma once

#include <ctime>
#include <memory>
#include <string>

#include "proxy_analysis_settings.h"
#include "proxy_filter_test.h"
#include "proxy_search_keywords.h"
#include "proxy_tables.h"

struct ProxHitCaches;
void ProxFreeHitCaches(ProxHitCaches* caches);

struct ProxTablesDeleter {
  void operator()(ProxAnalysisTables* tables) const { ProxFreeAnalysisTables(tables, 0); }
};
struct ProxHitCachesDeleter {
  void operator()(ProxHitCaches* caches) const { ProxFreeHitCaches(caches); }
};

struct ProxRun {
  // What the run counts into, with the settings it was loaded with.
  std::unique_ptr<ProxAnalysisTables, ProxTablesDeleter> tables;
  // What the per-hit analysis keeps from hit to hit; made at the first hit.
  std::unique_ptr<ProxHitCaches, ProxHitCachesDeleter> caches;
  ProxSearchEngines engines;      // keywords.ini, read at the first keyword met
  ProxKeywordScan keywords;       // the cursor over one URL's keywords
  ProxFilterContext filters{};    // the filter test's view of the above
  // 12 or 24 month slots when the report's range was cut into months by
  // the range step before the run; 0 otherwise.
  int realtimePeriods = 0;
  std::string programFolder;
  std::string title;              // at most 200 characters
  bool finished = false;          // the summary step closed the analysis
};

// What a run is made from.
struct ProxRunSource {
  const ProxyProfile* profile = nullptr;
  const char* language = "ENGLISH";
  const char* style = "";
  const char* reportPath = "";
  const char* title = "";
  time_t start = 0, end = 0;
  HGLOBAL contentList = nullptr;  // the template items of the content choices
  uint16_t contentCount = 0;
  int realtimePeriods = 0;
  // False for a run that writes no report (a stored day, which counts every
  // section): it makes no working template.
  bool report = true;
};

// Loads the run's settings and selects its sections from the template.
// Null when memory ran out.
std::unique_ptr<ProxRun> ProxNewRun(const ProxRunSource& source);
// The real-time period flags the range step left for this run: 12, 24 or 0.
int ProxRunPeriodsFromRange();
// Frees the run and the working template file its settings made.
void ProxEndRun(std::unique_ptr<ProxRun>& run);
