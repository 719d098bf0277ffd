// The chart of a report section ("<Section>Graph[spec]" in a template):
// drawn through the chart server, saved beside the report pages, and
// answered with the image's name for the page's image tag.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "analysis_tables.h"
#include "chart_drawing.h"

struct ReportSession;
// The module's status callback: (1, file, 0) names a file of the report,
// (0, text, 0) shows a status text.
typedef int(WINAPI* ChartStatusCallback)(int flag, const char* text, int kind);

// The "Graph" and "NoeditGraph" branch of the section driver. out receives
// the image's name (its full path with [Report] "Full Path"), or stays empty
// with *markerFlag set when no chart is drawn. Save and conversion failures
// go to the report's last error text and do not change the answer. 0.
int DrawSectionChart(ReportSession* session, AnalysisTables* tables, std::string& out, const char* name,
                     const char* section, SummaryTable* table, uint16_t sectionNumber, uint32_t firstRow,
                     int* markerFlag, ChartStatusCallback status);
