// Making and ending the run of a proxy report session (see proxy_run.h).
#include "proxy_run.h"

#include <new>

#include "realtime_slots.h"
#include "report_language_paths.h"

namespace {

constexpr size_t kTitleLength = 200;

}  // namespace

// A null result leaves nothing for the caller to free.
std::unique_ptr<ProxRun> ProxNewRun(const ProxRunSource& source) {
  std::unique_ptr<ProxRun> run(new (std::nothrow) ProxRun);
  if (!run) return nullptr;
  run->tables.reset(ProxAllocAnalysisTables());
  if (!run->tables) return nullptr;
  run->programFolder = ReportFiles_ProgramFolder();
  run->filters.engines = &run->engines;
  // Points into the run's own string, as the engines pointer does into the run. The run stays at
  // one heap address, but programFolder must not be changed afterwards.
  run->filters.programFolder = run->programFolder.c_str();
  run->realtimePeriods = source.realtimePeriods;
  const std::string title = source.title ? source.title : "";
  run->title = title.substr(0, kTitleLength);

  ProxSettingsSource settings;
  settings.profile = source.profile;
  settings.language = source.language;
  settings.start = source.start;
  settings.end = source.end;
  settings.reportPath = source.reportPath;
  settings.templates.sections = source.contentList;
  settings.templates.sectionCount = source.contentCount;
  settings.templates.styleName = source.style ? source.style : "";
  settings.templates.languageName = source.language;
  settings.realtimePeriods = source.realtimePeriods;
  settings.workTemplate = source.report;
  if (!ProxLoadAnalysisSettings(settings, run->tables->Settings)) {
    // Ended explicitly, because the tables' deleter passes 0 where ProxEndRun passes 1 and would
    // leave a working template behind.
    ProxEndRun(run);
    return nullptr;
  }
  ProxApplySettings(run->tables.get());
  return run;
}

int ProxRunPeriodsFromRange() {
  const RealtimeMonthTables& months = Realtime_MonthTables();
  // Tested first, so 12 wins if both flags are set.
  if (months.byMonths) return 12;
  if (months.twoYears) return 24;
  return 0;
}

void ProxEndRun(std::unique_ptr<ProxRun>& run) {
  if (!run) return;
  // The working template is the run's own copy; the next run makes another.
  run->caches.reset();
  // Released from the pointer so that its deleter does not free the tables a second time.
  ProxFreeAnalysisTables(run->tables.release(), 1);
  run.reset();
}
