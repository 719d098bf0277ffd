/*
 * Merging a stored day's tables into the tables of a real-time report that
 * covers several days: the day's open visits are ended, its summary and
 * hourly interval arrays are added into the report's interval slots, every
 * section's items are added by label, and the path labels of TopPaths are
 * rewritten from the day's item numbers to the report's.
 *
 * A path label is a run of "%08x" groups, one per step: item number in the
 * low 16 bits, kind in bits 16-30 (0 document, 1 form). While labels are
 * rewritten, bit 31 marks a step that already holds a report item number.
 */
#ifndef QUILLAN_DAY_MERGE_H
#define QUILLAN_DAY_MERGE_H

#include <stdint.h>

#include "analysis_tables.h"
#include "day_summary.h"

/* Merges day into report as day number dayNumber of the report (from 0).
   firstHourFlag set: the day's hours before firstHour are left out (the
   report starts then). Progress runs from progressFrom to progressTo per
   cent. 1 merged, 0 stopped by the host (the report is then partly
   merged). The day's tables are changed: visits end, items are folded. */
int MergeIntervalTables(AnalysisTables* report, AnalysisTables* day, uint32_t dayNumber, int progressFrom,
                        int progressTo, int firstHourFlag, uint32_t unused, uint32_t firstHour, uint32_t dayTime);

/* Hours per interval slot, rounded up; the interval length is set to the
   rounded value. */
uint32_t RoundIntervalToHours(AnalysisTables* tables);
/* The report slot of hour (firstHour + hourOffset) of day dayNumber; may be
   at or beyond the report's interval count, which the caller drops. */
uint32_t GetIntervalSlot(const AnalysisTables* report, uint32_t hours, uint32_t dayNumber, uint32_t hourOffset,
                         uint32_t firstHour, uint32_t dayTime);
/* n - 1 for the first n (1..24) at which other's interval base + n interval
   lengths is no longer before tables' interval base; 24 at most. */
void GetIntervalOffset(const AnalysisTables* tables, const AnalysisTables* other, uint32_t* count);

/* Month slots of ranges reported by 12 or 24 months: the range code
   installs its finders (time -> slot). Without them such ranges are slotted
   by day like the others. */
typedef uint16_t (*MonthSlotFinder)(uint32_t time);
void DayMerge_SetMonthSlotFinders(MonthSlotFinder twelve, MonthSlotFinder twentyFour);

void MergeTable(AnalysisTables* report, SummaryTable* reportTable, SummaryTable* dayTable, uint32_t dayNumber,
                uint32_t h0, uint32_t firstHour, uint32_t dayTime, uint32_t section);
/* For the top-list tables (companies, users): the day's overflow item is
   left out. */
void MergeTopTable(AnalysisTables* report, SummaryTable* reportTable, SummaryTable* dayTable, uint32_t dayNumber,
                   uint32_t h0, uint32_t firstHour, uint32_t dayTime, uint32_t section);
void MergeItemCounts(AnalysisTables* report, NameTable* reportItem, const NameTable* dayItem, uint32_t dayNumber,
                     uint32_t h0, uint32_t firstHour, uint32_t dayTime, uint32_t section);
void MergeServerCounts(NameTable* reportItem, const NameTable* dayItem);
void MergeBandwidth(NameTable* reportItem, const NameTable* dayItem, uint32_t reportSlot, uint32_t daySlot);
void MergeKeywordDetails(NameTable* reportItem, const NameTable* dayItem);
void MergeEngineDetails(NameTable* reportItem, const NameTable* dayItem);

void RemapPathLabels(AnalysisTables* report, AnalysisTables* day, SummaryTable* dayPaths);
/* Writes "%08x" of (newNumber | bit 31, plus bit 16 for a form) over every
   group equal to oldValue in the labels of the path items from fromItem on. */
void ReplacePathStep(SummaryTable* paths, uint32_t fromItem, uint32_t oldValue, uint32_t newNumber, int form);
void ClearPathMarks(SummaryTable* paths);

/* Ends every open visit of the visitors table. 1. */
int FinishAllVisits(AnalysisTables* tables, SummaryTable* visitors);

#endif /* QUILLAN_DAY_MERGE_H */
