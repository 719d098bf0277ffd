// What the steps of the per-hit analysis share: the working values of one
// hit and the small helpers every section step uses.
#pragma once

#include <cstdint>

#include "analysis_run_caches.h"
#include "analysis_tables.h"
#include "per_hit_analysis.h"
#include "report_sections.h"
#include "row_hint.h"
#include "run_context.h"
#include "top_lists.h"

struct CompanyRecord;
struct PageFacts;
struct VisitRecord;

struct HitState {
  const HitContext* context;
  AnalysisTables* tables;
  RirRecord* record;
  AnalysisRunCaches* caches;
  RunContext* run;            // the run's section list
  uint16_t slot;
  uint32_t time;
  uint32_t newVisit;          // the hit opened a visit
  NameTable* visitor;         // successful hits only
  uint32_t visitorNumber;     // its item number + 1
  VisitRecord* visit;         // the visit's entries, when not in the visitor's row
  const CompanyRecord* company;  // the visitor's company, null when not found
  ClientRows* client;         // the client's kept rows (ClientRowsOf)
  bool clientFound;
  bool clientKeyed;           // clientKey holds the client's key
  ClientIndex::Key clientKey;
  uint32_t hostHash;          // the host's index hash (TopListLabelHash), for every table it labels
  bool referrerKeyed;         // referrerKey holds the referrer's key
  ReferrerIndex::Key referrerKey;
  ReferrerRows* referrer;     // the referrer's kept rows (ReferrerRowsOf)
  bool referrerFound;
  PageKey pageKey;            // its URL's key in the page cache (and FTP)
  const char* page;           // page name (shared classification buffer)
  PageFacts* facts;           // what the page steps take from the URL; page points into it
  int pathPos;
  const char* extension;
  int form, document, put;
};

// A visit enters the site at its first page, by the test the page sections
// use: a stylesheet, script or picture fetched first is no entry page, and
// a visit that saw no page has none. The visitor item carries the mark (and
// so does the database that keeps it between passes).
constexpr uint32_t kVisitEntryCounted = 2;  // beside bit 0, a banned visit
inline bool EntersVisitHere(const HitState& s) {
  return s.visitor && !s.put && (s.document || s.form) && !(s.visitor->vxBanned & kVisitEntryCounted);
}

inline bool Selected(const HitState& s, int section) { return s.run->sections[section].Selected != 0; }
inline void ClearEmpty(HitState& s, int section) { s.run->sections[section].Empty = 0; }
inline SummaryTable* Section(AnalysisTables* tables, int section) {
  return &tables->Template.TopTablesPtr[section];
}
// The row now at a kept row number (from 1), or null when the number is past
// the table's rows; the row may hold another label by now.
inline NameTable* RowAtNumber(const SummaryTable* table, uint32_t number) {
  if (!number || !table->ItemArray || number > table->vxCount + table->DeleteCount || number > table->ChunkSize)
    return nullptr;
  return table->ItemArray[number - 1];
}

// Finds or adds the label in the section; the item, or null when out of
// memory. *number receives the item number.
NameTable* CountLabel(AnalysisTables* tables, int section, const char* label, uint32_t* number = nullptr);
// The same for a label that hits repeat, with *hint the row where it was
// counted last. Only for a hint kept by something that always gives the same
// label (a URL's page name, an hour): while the table's row stamp is the
// hint's, the row is taken without a look at its label.
NameTable* CountLabelHinted(AnalysisTables* tables, int section, const char* label, RowHint* hint);
// The row of a hint when the table's rows are unchanged since the stamp, or
// when it carries exactly `label` (then stamped); else null.
NameTable* HintedItem(SummaryTable* table, const char* label, RowHint* hint);
// The same with *hint a bare item number + 1, for labels that may change
// under one hint (texts of the report language, server names): the label is
// compared every time.
NameTable* CountLabelChecked(AnalysisTables* tables, int section, const char* label, uint32_t* hint);
// The item at hint (number + 1) of a plain table when it carries exactly
// `label`, else null.
NameTable* CheckedItem(const SummaryTable* table, const char* label, uint32_t hint);

// The rows the hit's client was counted in at its last visit, looked up
// once per hit; null when memory ran out.
ClientRows* ClientRowsOf(HitState& s);

// The rows kept for the hit's referrer (not empty, not "-"), looked up once
// per hit; null when memory ran out.
ReferrerRows* ReferrerRowsOf(HitState& s, const char* referrer);

// The steps of a hit that need only the hit, its visit and its page name.
// 1, or 0 when an insertion failed.
int CountSectionSteps(HitState& s);

// The page name of a hit whose method is known, and what it is; false
// without a URL.
bool BuildHitPage(HitState& s);
// The section steps: 1, or 0 when an insertion failed.
int CountEntryPage(HitState& s);
int AnalyzeAds(HitState& s);
void CountHomePageHit(HitState& s);
int AnalyzeDocument(HitState& s);
int AnalyzeUpload(HitState& s);
int AnalyzeDownload(HitState& s);
int AnalyzeExtension(HitState& s);
int AnalyzeDatabase(HitState& s);
int AnalyzeDirectory(HitState& s);
int AnalyzeReferrer(HitState& s);
int AnalyzeAuthUser(HitState& s);
int AnalyzeAgent(HitState& s);
int AnalyzeSuffix(HitState& s);
int AnalyzeVisitorOrigin(HitState& s);
int AnalyzeCompany(HitState& s);
int AnalyzeHour(HitState& s);
int AnalyzeWeekday(HitState& s);
int AnalyzeForm(HitState& s);

// Search engines, words and phrases of the hit's referrer.
int AnalyzeSearchKeywords(HitState& s);
int AnalyzeSearchPhrase(HitState& s);
// Looks the visitor's domain up among the intranet entries and in the
// company-name file; the record or null.
const CompanyRecord* LookupVisitorCompany(HitState& s);
const char* CompanyCountry(const CompanyRecord* company);
const char* CompanyState(const CompanyRecord* company);
const char* CompanyCity(const CompanyRecord* company);

// Step of the time on pages; 1 when the visitor had a previous page.
int RecordVisitorPage(AnalysisTables* tables, int form, NameTable* visitor, uint32_t item, uint32_t time);
