// Parts of the analysis settings that a second run copies or a finished run
// frees (the report-language record), the split names of the intranet list,
// and the company behind a visitor's domain.
#pragma once

#include <stdint.h>

#include "analysis_tables.h"
#include "company_names.h"

struct ReportSession;

// Gives the destination session's tables a copy of the source session's
// language record, without its search-engine list (its owner loads that).
// 1, or 0 when memory ran out: the half-built copy stays attached for
// FreeAnalysisSettings.
int CopyAnalysisSettings(ReportSession* destination, const ReportSession* source);
// Frees the language record of the session's tables. A session that holds
// only the handle gets it locked and keeps the pointer.
void FreeAnalysisSettings(ReportSession* session);

// A dotted name held as its parts, each ended by a 0 byte.
struct SplitName {
  uint16_t count;
  char* parts;
};
// Splits the text in place: "intra.example.com" gives intra, example, com;
// an empty text gives no part.
void SplitAtDots(SplitName* name);
// The entry takes its own copy of the parts. 1, or 0 out of memory.
int StoreSplitName(IntranetEntry* entry, const SplitName& name);

// The company of a domain: an intranet entry of that name first, else the
// company file of the tables (size bytes). 1 found with the record filled.
int LookupCompanyName(const AnalysisTables* tables, int64_t size, const char* domain, CompanyRecord* out);
// The whole domain, then its last two labels ("www.sales.example.com" is
// retried as "example.com").
int LookupCompanyOfDomain(const AnalysisTables* tables, const char* domain, CompanyRecord* out);
