// Where a record that passed the profile's filters is counted, and where the
// analysis of a run is closed before its report. These are the one entry
// the per-hit analysis of the proxy tables takes over; until then a hit is
// only tallied (records, first and last time, bytes).
#pragma once

#include "proxy_run.h"
#include "quillan_record.h"

// Counts one hit into the run. 1 counted (or nothing to count), 0 when
// memory ran out: the run then fails.
int ProxAnalyzeHit(ProxRun& run, RirRecord& hit);
// Closes the analysis before the report: the last day's summary, open
// visits, sorted tables. Nothing is counted after it.
void ProxFinishAnalysis(ProxRun& run);
