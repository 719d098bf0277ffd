// The chart of a proxy report section: which rows and intervals it shows
// and their values, labels and legends; the shared chart drawing does the
// rest.
#pragma once

#include <cstdint>
#include <string>

#include "proxy_report_run.h"

// The "Graph" and "NoeditGraph" cells. value receives the image's name
// (its full path with the full-path switch), or stays empty with
// *markerFlag set when no chart is drawn (an empty table, a NoeditGraph, a
// chart line the grammar rejects). Save and conversion failures go to
// the last error text and keep the image's name. 1.
int ProxDrawSectionChart(const ProxReportRun& run, const char* name, const char* section, SummaryTable* table,
                         uint16_t index, uint16_t firstRow, std::string& value, int* markerFlag);
