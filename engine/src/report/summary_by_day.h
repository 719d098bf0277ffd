// The "SummaryByDay" report variables: the averages of working days and
// weekends, the most and least active weekday, and the busiest and
// quietest day of the analysis.
#pragma once

#include <string>

#include "analysis_tables.h"
#include "quillan_report.h"

// Answers 1 for every name of the family; a name the family does not know
// leaves out unchanged. Referrer and agent logs answer "%%Remove%%" with
// *markerFlag set.
int ResolveSummaryByDayVariable(AnalysisTables* tables, const char* name, std::string& out, int* markerFlag,
                                RIR_STATUS_CALLBACK status);
