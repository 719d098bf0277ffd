// Per-hit analysis: counts one hit that passed the profile's filters into
// the session's analysis tables (summary, visitors and the selected report
// sections), and decides what a visit, a page, a form, a download and an
// entry page are.
#pragma once

#include <cstdint>

#include "analysis_tables.h"
#include "quillan_filter.h"
#include "quillan_record.h"
#include "quillan_serverlist.h"

// What the analysis needs of its report session.
struct HitContext {
  bool hasSession = false;              // without one, no visit is banned
  const Filter* filters = nullptr;      // the profile's filters (visit tests)
  const ServerList* servers = nullptr;  // the profile's servers
  int overrideMultiHome = 0;            // page names ignore server names
  const char* topFolder = "";           // program folder, ends in '\'
};

// 1 when the hit was counted or skipped by rule, 0 when an insertion ran out
// of memory (the counts made before stay).
int AnalyzeHit(const HitContext& context, AnalysisTables* tables, RirRecord* record);

// Interval slot of a time: month slots for ranges reported by months, else
// the interval arithmetic folded into the range (unsigned 32-bit).
uint16_t AnalysisIntervalSlot(const AnalysisTables* tables, uint32_t time);

struct RunContext;
void TurnOnReferrerSections(RunContext& run);
void TurnOnAgentSections(RunContext& run);


// The error-page label of a 404: URL, tab, referrer ("(no URL)" and
// "(no referrer)" for empty ones), cut to size.
void BuildErrorPageText(const char* url, const char* referrer, char* buffer, int size);
