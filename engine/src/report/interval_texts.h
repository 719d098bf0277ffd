// Texts of the interval slots and the report period, made from the analysis
// tables' interval settings and the report language's interval kinds.
#pragma once

#include "report_period.h"

// Output sizes: an interval start or label holds at most 49 characters, a
// report period 3 x 39 characters plus its separators.
constexpr int kIntervalTextSize = 50;
constexpr int kReportPeriodSize = 130;

// 1 with the start of the slot, or 0 with an empty text when the slot is not
// below the interval count.
int FormatIntervalStart(const ReportPeriod* tables, int slot, char* out);
// 1 with "start - end" of the slot (one text when both read the same), or 0
// with an empty text as above.
int FormatIntervalLabel(const ReportPeriod* tables, int slot, char* out);
// "start - end (kind name)" of the whole session; 1.
int FormatReportPeriod(const ReportPeriod* tables, char* out);
