// The section variables of a proxy report: the cells of a section's table
// rows, the site-user and user-site detail tables, the markers that keep
// or remove a section or chapter, and the section's chart.
#pragma once

#include <cstdint>
#include <string>

#include "proxy_report_run.h"

// Answers `name` of section `section` (the prefix that matched) over
// `table`. index selects the section's entry of the run's section list;
// firstRow is the first row the totals count. Always 1: a suffix it does
// not know gives the empty text and keeps the line. "Drops the line": empty
// text with *markerFlag set.
int ProxExpandSection(const ProxReportRun& run, const char* name, const char* section, SummaryTable* table,
                      uint16_t index, uint16_t firstRow, std::string& value, int* markerFlag);

// Row and sub-row of a cell: the number after the last '[', and the one
// after the ',' that follows it (0 without).
void ProxCellIndex(const char* name, uint32_t* row, uint32_t* sub);
