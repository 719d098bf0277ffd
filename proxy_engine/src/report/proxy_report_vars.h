// The variables of a proxy report template: header figures, statistics,
// style settings and column markers, answered from the run's tables in a
// fixed order of matching (names without case; the first name that
// matches, exactly or as a prefix, answers).
#pragma once

#include <string>

#include "proxy_report_run.h"

// 1 when the name is one of the report's variables (also with an empty
// value); 0 with an empty value otherwise, or when the run has no tables.
// *markerFlag is set (never cleared) when the value is a marker text.
int ProxExpandReportVariable(const ProxReportRun& run, const char* name, std::string& value, int* markerFlag);

// Days the report covers up to now: a started day counts whole.
uint32_t ProxReportDays(const ProxAnalysisTables* tables, time_t now);
// The header totals and their averages per report day, into run.totals.
void ProxComputeReportTotals(ProxReportRun& run);
