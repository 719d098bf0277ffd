// A hit of a session counted into its run's tables, and the analysis closed
// before the report.
#include "proxy_hit_dispatch.h"

#include "proxy_hit_analysis.h"

int ProxAnalyzeHit(ProxRun& run, RirRecord& hit) {
  if (!run.tables) return 0;
  if (!run.caches && !(run.caches.reset(ProxNewHitCaches(run.tables.get())), run.caches)) return 0;
  ProxHitContext context;
  context.caches = run.caches.get();
  context.engines = &run.engines;
  context.keywords = &run.keywords;
  context.programFolder = run.programFolder.c_str();
  context.realtimePeriods = run.realtimePeriods;
  return ProxAnalyzeHit(context, run.tables.get(), &hit);
}

void ProxFinishSessionAnalysis(ProxRun& run) {
  if (run.finished) return;
  if (run.tables) ProxFinishAnalysis(run.tables.get());
  run.finished = true;
}
