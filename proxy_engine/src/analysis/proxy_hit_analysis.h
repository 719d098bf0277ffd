// Counting one proxy hit into the tables of its run: the template counters,
// the surf sessions, users and sites with their links, and every selected
// section. What is worked out once per distinct agent, site or domain is
// kept in the run's caches.
#pragma once

#include <cstdint>

#include "company_names.h"
#include "proxy_search_keywords.h"
#include "proxy_tables.h"
#include "quillan_record.h"

struct ProxHitCaches;
// The caches of a run; null when memory ran out. Free with ProxFreeHitCaches.
ProxHitCaches* ProxNewHitCaches(const ProxAnalysisTables* tables);
void ProxFreeHitCaches(ProxHitCaches* caches);

// What a hit is counted with besides the tables.
struct ProxHitContext {
  ProxHitCaches* caches = nullptr;
  ProxSearchEngines* engines = nullptr;
  ProxKeywordScan* keywords = nullptr;
  const char* programFolder = "";  // where keywords.ini is
  int realtimePeriods = 0;         // 12 or 24 month slots, else 0
};

// 1 counted (or nothing to count), 0 when an item could not be added: the
// run then stops.
int ProxAnalyzeHit(const ProxHitContext& context, ProxAnalysisTables* tables, RirRecord* hit);

// The time between two documents of a surf session goes to the session and
// to the earlier document. 1 when a step was added, 0 for the session's
// first document.
int ProxCountTimeOnPage(SummaryTable* sessions, SummaryTable* documents, uint32_t sessionItem, uint32_t document,
                        uint32_t time);

// Who is behind a domain: the run's intranet entries first (when tables is
// given), then the company file. 1 found, with the record filled.
int ProxLookupDomain(const ProxAnalysisTables* tables, HANDLE file, uint32_t sizeLow, uint32_t sizeHigh,
                     const char* key, CompanyRecord* out);
