// The tally that stands for the per-hit analysis until the proxy tables
// count hits (see proxy_hit_dispatch.h).
#include "proxy_hit_dispatch.h"

int ProxAnalyzeHit(ProxRun& run, RirRecord& hit) {
  ProxRunTally& t = run.tally;
  if (t.hits == 0) t.firstTime = hit.tHitTime;
  t.lastTime = hit.tHitTime;
  ++t.hits;
  t.bytes += hit.dwBytes;
  return 1;
}

void ProxFinishAnalysis(ProxRun& run) { run.finished = true; }
