/*
 * What the table code asks of the report output: the closing of days and
 * visits, the end of an analysis, and the report-language label of
 * overflow items.
 */
#ifndef QUILLAN_ANALYSIS_TABLES_REPORT_H
#define QUILLAN_ANALYSIS_TABLES_REPORT_H

#include <stdint.h>

#include "day_summary.h"
#include "top_lists.h"

struct AnalysisTables;

/* Ends the visit of item `visitor` of the top-users table: time on pages,
   exit page, path through the site and single-page visits. */
void FinishVisit(AnalysisTables* tables, uint32_t visitor);
/* Counts a label into a section as one visit of the slot (what an ended
   visit leaves in the exit and single-page sections). */
void CountVisitEnd(AnalysisTables* tables, int section, const char* label, uint16_t slot);
/* Closes the last day and ends every visit still open. */
void FinishAnalysis(AnalysisTables* tables);
/* The `Generic` `Others` text of the report language; never null. */
const char* AnalysisOthersLabel(const AnalysisTables* tables);

/* The owner of the web tables' items: visits end through FinishVisit, and
   the overflow item takes AnalysisOthersLabel. Made where it is used, since
   the tables block may move between calls. */
struct WebTableOwner : TableOwner {
  explicit WebTableOwner(AnalysisTables* tables);
};

#endif /* QUILLAN_ANALYSIS_TABLES_REPORT_H */
