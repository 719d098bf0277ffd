// A stored day's tables added into the tables of a longer span (a real-time
// report, or the day itself when a pass adds to what it stored before):
// the template counters, every table's items by label, and the user-site
// links of both user tables.
#pragma once

#include <cstdint>
#include <string>

#include "proxy_tables.h"

// Where a slot of a day goes in the report: the report slot holding the
// time, or -1 before the report's first slot or after its last.
using ProxSlotFinder = int (*)(const ProxAnalysisTables* report, uint32_t time);
int ProxSlotOfTime(const ProxAnalysisTables* report, uint32_t time);

// Adds day into report. dayStart: the time of the day's slot 0; the day's
// slots are dayLength/daySlots seconds each (hours for a stored day). 1
// sameDay: both hold parts of the same day. 1 merged; 0 when memory ran out or a link's site or user is missing from
// the report (*error says which; what was added stays).
int ProxMergeIntervalTables(ProxAnalysisTables* report, const ProxAnalysisTables* day, uint32_t dayStart,
                            uint32_t slotLength, ProxSlotFinder finder, bool sameDay, std::string* error);

// The sections of merged tables that have something to show: those whose
// table holds items, but for documents past their cutoff and companies
// past the big-table cutoff.
void ProxMarkMergedSections(ProxAnalysisTables* report);
