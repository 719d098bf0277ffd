// The web engine's sections for the report variables: a section's table
// (null past the sections), a visitor row's path text, and the page titles
// of the documents section; the row and sum accessors are in table_access.h.
#pragma once

#include <string>

#include "analysis_tables.h"
#include "quillan_report.h"
#include "table_access.h"

SummaryTable* GetSummaryTable(AnalysisTables* tables, uint32_t n);
std::string ItemPathText(AnalysisTables* tables, const SummaryTable* table, int bottom, uint32_t row);
int IsTitleFetchType(const AnalysisTables* tables, const char* extension);
int GetPageTitleForURL(AnalysisTables* tables, const char* url, std::string& out, RIR_STATUS_CALLBACK status);
