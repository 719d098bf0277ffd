/*
 * The day summary of a tables block (bytes 0-371 of both engines'
 * templates), closed day by day in the report language's day format.
 */
#ifndef QUILLAN_DAY_SUMMARY_H
#define QUILLAN_DAY_SUMMARY_H

#include <stdint.h>

#include "report_period.h"
#include "table_items.h"

/* Closes the current day into the busiest/quietest days and the weekday and
   weekend totals when the hit's day (by the language's day format) differs
   from it. Time 0 closes the day that is open. */
void UpdateDailySummary(const ReportPeriod* period, DaySummary* summary, uint32_t time);
/* Adds a stored day's summary to a report's: its busiest and quietest
   marks, and the day to the weekday or weekend totals. */
void MergeDaySummary(DaySummary* report, const DaySummary* day);

#endif /* QUILLAN_DAY_SUMMARY_H */
