// The section driver: the chapter and section markers of a report section
// and the text of each of its row variables (labels, descriptions, counts,
// percentages, totals, per-server columns, search details, page paths,
// company names, debug figures).
#pragma once

#include <cstdint>
#include <string>

#include "analysis_tables.h"
#include "quillan_report.h"

// name is the whole variable name, section the section name it begins
// with; table may be null (statistics chapters). Always 0.
int ResolveSectionVariable(ReportSession* session, AnalysisTables* tables, std::string& out, const char* name,
                           const char* section, SummaryTable* table, uint16_t sectionNumber, uint32_t firstRow,
                           int* markerFlag, RIR_STATUS_CALLBACK status);

// A "file:" label made absolute against the data-files folder and written
// with '/' and '|' (file:///C|/Data/a.htm); other labels unchanged.
std::string ConvertFileLink(const std::string& label, const std::string& dataFolder);
