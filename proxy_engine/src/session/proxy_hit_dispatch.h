// Where a record that passed the profile's filters is counted into the run's
// tables, and where the analysis of a run is closed before its report.
#pragma once

#include "proxy_run.h"
#include "quillan_record.h"

// Counts one hit into the run. 1 counted (or nothing to count), 0 when
// memory ran out: the run then fails.
int ProxAnalyzeHit(ProxRun& run, RirRecord& hit);
// Closes the analysis before the report: the last day's summary, open
// visits, sorted tables. Nothing is counted after it.
void ProxFinishSessionAnalysis(ProxRun& run);
