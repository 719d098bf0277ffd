/*
 * What the table code asks of the report output: the end of a visitor's
 * visit and the report-language label of overflow items.
 */
#ifndef QUILLAN_ANALYSIS_TABLES_REPORT_H
#define QUILLAN_ANALYSIS_TABLES_REPORT_H

#include <stdint.h>

struct AnalysisTables;

/* Ends the visit of item `visitor` of the top-users table. */
void FinishVisit(AnalysisTables* tables, uint32_t visitor);
/* The `Generic` `Others` text of the report language; never null. */
const char* AnalysisOthersLabel(const AnalysisTables* tables);

#endif /* QUILLAN_ANALYSIS_TABLES_REPORT_H */
