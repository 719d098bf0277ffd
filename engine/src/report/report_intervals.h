// The intervals of a report (how its period is cut into at most 32 slots),
// the period and creation texts of its header, the work-hour and after-hour
// sums of the hours table, and the cut-off above which the big tables
// (companies, users, paths) stop growing.
#pragma once

#include <stdint.h>

#include "report_period.h"
#include "table_items.h"

struct ReportSession;

// Interval scales of the report language with a fixed meaning.
constexpr uint16_t kIntervalKindUpTo7Days = 9;
constexpr uint16_t kIntervalKindUpTo14Days = 10;
constexpr uint16_t kIntervalKindUpTo28Days = 11;
constexpr uint16_t kIntervalKindUpTo31Days = 12;
constexpr uint16_t kIntervalKind12Months = 17;
constexpr uint16_t kIntervalKind24Months = 18;

// Sets the interval count, kind and length of the tables for a period.
// realtimeMonths 12 or 24: the report covers that many months of the file
// database, whatever the period. Periods of more than a day and less than 31
// days from their first midnight are counted in days; others take the first
// scale of the language that covers them, or scale 0.
void ChooseIntervalsForPeriod(ReportPeriod* tables, uint32_t start, uint32_t end, int realtimeMonths);
// The same for the session's period and tables.
void ChooseReportIntervals(ReportSession* session, int realtimeMonths = 0);

// "<start> - <end>" of the period, each as "%D %T" in UTC, cut to the
// tables' 100-character field.
void SetPeriodText(ReportPeriod* tables, uint32_t start, uint32_t end);
void SetReportPeriodText(ReportSession* session);
// The current local time in the language's ReportGeneratedOnTimeFmt.
void SetReportCreatedText(ReportPeriod* tables);

// Hits of the rows "HH:00-HH:59" of the hours table for the language's work
// hours or after hours; an hour without a row adds 0.
uint32_t SumWorkHoursHits(const ReportPeriod* tables, const SummaryTable* hours);
uint32_t SumAfterHoursHits(const ReportPeriod* tables, const SummaryTable* hours);

// [Defaults] BigTableCutoff of the module INI (10000), read once per process.
uint32_t GetBigTableCutoff();
