// Release of the sub-entry arrays that rows of some section tables carry:
// per-server counts (countries and the three error sections), 32 byte
// totals (bandwidth) and search details (search engines, keywords, key
// phrases). They go before the tables themselves are freed.
#pragma once

#include <stdint.h>

#include "analysis_tables.h"

// Frees count SearchDetail records (SearchDetail*[]) with their texts, then
// the array.
void FreeEngineDetailArray(void* details, uint32_t count);
void FreeKeywordDetailArray(void* details, uint32_t count);
// Every row of a search table: its details freed, pointer and count 0.
void FreeEngineDetails(SummaryTable* table);
void FreeKeywordDetails(SummaryTable* table);

// Frees *array when set and clears it.
void FreeServerCounts(void** array);
void FreeBandwidthCounts(void** array);
// Every row of the table: its array freed, count 0.
void FreeCountryServerCounts(SummaryTable* table);
void FreeServerErrorServerCounts(SummaryTable* table);
void FreeClientErrorServerCounts(SummaryTable* table);
void Free404ErrorServerCounts(SummaryTable* table);
void FreeBandwidthItemCounts(SummaryTable* table);
