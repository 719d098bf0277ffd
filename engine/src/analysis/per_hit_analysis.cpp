// The order of the per-hit analysis: interval slot, log-format checks, day
// closing, the visit, intranet names, summary counters and the page steps
// that note what the visitor saw; then the sections that need only the hit
// (bandwidth, errors, users, search words, company, the other page steps of
// per_hit_analysis_sections.cpp).
#include "per_hit_analysis.h"

#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include <initializer_list>
#include <new>
#include <vector>
#include <iterator>

#include "analysis_run_caches.h"
#include "analysis_tables_report.h"
#include "engine_settings.h"
#include "engine_text_cache.h"
#include "filter_eval.h"
#include "hit_classify.h"
#include "per_hit_analysis_internal.h"
#include "realtime_slots.h"
#include "report_language.h"
#include "table_memory.h"
#include "top_lists.h"
#include "top_lists_index.h"
#include "visit_book.h"

namespace {

constexpr int kErrorTextLen = 1561;
constexpr UINT kTextNoReferrer = 5766;
constexpr UINT kTextNoURL = 5767;

// Interval kinds of ranges reported by months (12 or 24 month slots).
constexpr uint16_t kIntervalKindMonths = 17;
constexpr uint16_t kIntervalKindTwoYears = 18;

// [ReturnCodes] positions in the language record.
constexpr int kReturnCode400 = 11;
constexpr int kReturnCode500 = 16;
constexpr int kReturnCodeUndefined = 20;

const char* ReturnCodeText(const AnalysisTables* tables, int index) {
  const ReportLanguage* language = tables->Language;
  if (language && language->returnCodeTexts[index]) return language->returnCodeTexts[index];
  return kReturnCodeRows[index].text;
}

bool AllSelected(const RunContext& run, std::initializer_list<int> sections) {
  for (int section : sections)
    if (!run.sections[section].Selected) return false;
  return true;
}

// Keeps referrer-only and agent-only logs apart from the others. False
// when the hit is skipped.
bool CheckLogFormat(AnalysisTables* tables, const RirRecord* record) {
  uint16_t format = record->wLogFormat;
  if (format == 7 || format == 8) {
    if (tables->LogFormatCode != 1 && tables->LogFormatCode != format) return false;
    if (tables->LogFormatCode != format) tables->LogFormatCode = format;
    RunContext& run = AnalysisTables_Run(tables);
    bool on = format == 7 ? AllSelected(run, {SECTION_TopReferingSites, SECTION_TopReferers})
                          : AllSelected(run, {SECTION_TopBrowsers, SECTION_TopPlatforms, SECTION_TopSpiders,
                                         SECTION_TopNetscape, SECTION_TopExplorer});
    if (on) return true;
    if (format == 7)
      TurnOnReferrerSections(run);
    else
      TurnOnAgentSections(run);
    return true;
  }
  tables->LogFormatCode = format;
  return true;
}

// Finds or adds the visitor of a successful hit and counts its visit.
// 1 go on, 2 the hit belongs to a banned visit, 0 out of memory.
int CountVisitor(HitState& s) {
  AnalysisTables* tables = s.tables;
  RirRecord* record = s.record;
  const char* cookie = record->lpszCookie && strcmp(record->lpszCookie, "-") != 0 ? record->lpszCookie : nullptr;
  uint32_t created = 0;
  WebTableOwner owner(tables);
  s.hostHash = TopListLabelHash(record->szHostName);
  uint32_t number = InsertTopItemExHashed(1, &created, &owner, tables->Template.TopUsersPtr, record->szHostName,
                                          cookie, s.hostHash, s.time, tables->CachedTime, 0);
  if (number == 0) return 0;
  SummaryTable* visitors = tables->Template.TopUsersPtr;
  s.visitor = visitors->ItemArray[number - 1];
  s.visitorNumber = number;
  s.visit = created ? VisitBook_Start(visitors, number - 1) : VisitBook_Find(visitors, number - 1);
  // The top-users row kept for this number belongs to a former visitor, or
  // to a label that a cookie may just have replaced.
  auto& rows = s.caches->topUserRows;
  if ((created || cookie) && number <= rows.size())
    rows[number - 1] = {created ? RowHint{0, 0} : rows[number - 1].row, nullptr, nullptr};
  if (created && number <= s.caches->originRows.size()) s.caches->originRows[number - 1] = {};
  s.newVisit = created;
  NameTable* visitor = s.visitor;
  if (created || record->wLogFormat == 7) {
    if (s.context->hasSession && !PassesReferrerEntryFilters(s.context->filters, record)) {
      visitor->vxBanned |= 1;
      return 2;
    }
    ++tables->Template.TodaysUsers;
    if (s.slot < INTERVAL_SLOTS) ++tables->Template.IntervalVisits[s.slot];
  } else if (visitor->vxBanned & 1) {
    return 2;
  }
  AddIntervalCounts(visitor, s.slot, 1, 0);
  ++visitor->vxTotalByHits;
  visitor->vxTotalBytes += record->dwBytes;
  return 1;
}

int CountBandwidth(HitState& s) {
  ClearEmpty(s, SECTION_TopBandwidth);
  char server[SERVERINFO_NAME_LEN] = "";
  if (s.context->servers) ServerList_GetServerName(s.context->servers, s.record->wServerIndex, server);
  uint32_t index = s.record->wServerIndex;
  RowHint unhinted{0, 0};
  RowHint* hint = index < std::size(s.caches->serverItems) ? &s.caches->serverItems[index] : &unhinted;
  NameTable* item = CountLabelHinted(s.tables, SECTION_TopBandwidth, server, hint);
  if (!item) return 0;
  CountIntervalHitAndUser(item, s.slot, s.newVisit);
  if (s.record->dwStatus == 304 || s.record->dwBytes == 0) return 1;
  if (!item->vxTopNames) {
    item->vxTopNames = calloc(INTERVAL_SLOTS, sizeof(double));
    if (!item->vxTopNames) return 0;
    item->vxTopNamesCount = INTERVAL_SLOTS;
  }
  if (s.slot < item->vxTopNamesCount) static_cast<double*>(item->vxTopNames)[s.slot] += s.record->dwBytes;
  item->vxTotalBytes += s.record->dwBytes;
  return 1;
}

// `hint` is null for labels that hits rarely repeat.
int CountErrorLabel(HitState& s, int section, const char* label, RowHint* hint) {
  NameTable* item = hint ? CountLabelHinted(s.tables, section, label, hint) : CountLabel(s.tables, section, label);
  if (!item) return 0;
  CountIntervalHit(item, s.slot);
  if (s.context->servers) CountServerHit(item, s.record->wServerIndex, s.context->servers);
  return 1;
}

int CountFailedHit(HitState& s) {
  TemplateTable& summary = s.tables->Template;
  DWORD status = s.record->dwStatus;
  // A status always goes to the same section under the same label.
  RowHint* hint = status < std::size(s.caches->errorItems) ? &s.caches->errorItems[status] : nullptr;
  if (status >= 500 && status <= 503) {
    uint32_t* failed[] = {&summary.Failed500, &summary.Failed501, &summary.Failed502, &summary.Failed503};
    ++*failed[status - 500];
    if (!Selected(s, SECTION_TopServerErrors)) return 1;
    ClearEmpty(s, SECTION_TopServerErrors);
    return CountErrorLabel(s, SECTION_TopServerErrors, ReturnCodeText(s.tables, kReturnCode500 + (status - 500)), hint);
  }
  ClearEmpty(s, SECTION_TopClientErrors);
  char text[100];
  const char* label = text;
  if (status >= 400 && status <= 404) {
    uint32_t* failed[] = {&summary.Failed400, &summary.Failed401, &summary.Failed402, &summary.Failed403,
                          &summary.Failed404};
    ++*failed[status - 400];
    label = ReturnCodeText(s.tables, kReturnCode400 + (status - 400));
    if (status == 404 && Selected(s, SECTION_Top404Errors)) {
      char page[kErrorTextLen];
      BuildErrorPageText(s.record->lpszURL, s.record->lpszReferrer, page, sizeof page);
      if (!CountErrorLabel(s, SECTION_Top404Errors, page, nullptr)) return 0;
      ClearEmpty(s, SECTION_Top404Errors);
    }
  } else {
    // The language's format takes the code; a format without exactly one
    // number conversion is not trusted with it.
    const char* format = ReturnCodeText(s.tables, kReturnCodeUndefined);
    const char* conv = strchr(format, '%');
    if (!conv || strchr(conv + 1, '%') || !strpbrk(conv, "du")) format = kReturnCodeRows[kReturnCodeUndefined].text;
    snprintf(text, sizeof text, format, static_cast<int>(status));
  }
  if (!Selected(s, SECTION_TopClientErrors)) return 1;
  return CountErrorLabel(s, SECTION_TopClientErrors, label, hint);
}

// Every hit of a visitor asks for the same row: the row is kept by visitor
// item. A visitor found by the hit's host name has that name as its label
// (without case, as rows are found), so while the visitor keeps the label it
// had when its row was found, the row is the host's without a look at the
// row's label; while the table's row stamp is unchanged, without a look at
// the row at all.
int CountTopUser(HitState& s) {
  ClearEmpty(s, SECTION_TopUsers);
  SummaryTable* table = Section(s.tables, SECTION_TopUsers);
  // The section holds every client and only counts: a table the analysis
  // fills from empty takes items without details, a quarter smaller.
  if (!table->vxCount && !table->DeleteCount) SetTableItemBytes(table, kCountItemBytes);
  const char* host = s.record->szHostName;
  const char* cookie = s.record->lpszCookie;
  const bool byHost = !cookie || !*cookie || strcmp(cookie, "-") == 0;
  AnalysisRunCaches::TopUserRow* row = nullptr;
  if (s.visitorNumber) {
    auto& rows = s.caches->topUserRows;
    try {
      if (rows.size() < s.visitorNumber)
        rows.resize(s.visitorNumber + s.visitorNumber / 2, {RowHint{0, 0}, nullptr, nullptr});
      row = &rows[s.visitorNumber - 1];
    } catch (const std::bad_alloc&) {
    }
  }
  NameTable* item = nullptr;
  if (row && row->row.item) {
    if (byHost && row->visitorLabel && row->visitorLabel == s.visitor->vxString) {
      if (row->row.stamp && row->row.stamp == table->RowStamp) {
        item = table->ItemArray[row->row.item - 1];
      } else {
        NameTable* kept = RowAtNumber(table, row->row.item);
        if (kept && !kept->vxDeleted && !kept->vxTopFlag && !kept->vxOverflow) {
          item = kept;
          row->row.stamp = TableRowStamp(table);
        }
      }
    } else {
      item = CheckedItem(table, host, row->row.item);
    }
  }
  if (!item) {
    // A new visit: the row the client had last time, or a look-up.
    ClientRows* client = s.newVisit ? ClientRowsOf(s) : nullptr;
    uint32_t number = 0;
    if (client && client->topUser) {
      RowHint kept{client->topUser, client->topUserStamp};
      if (HintedItem(table, host, &kept)) number = kept.item;
    }
    if (!number) {
      WebTableOwner owner(s.tables);
      number = InsertTopItemHashed(&owner, table, host, s.hostHash, s.time, s.tables->MaxTopCount);
      if (!number) return 0;
    }
    item = table->ItemArray[number - 1];
    if (client) *client = {number, TableRowStamp(table), client->company, client->companyTime};
    if (row) *row = {RowHint{number, byHost ? TableRowStamp(table) : 0}, byHost ? s.visitor->vxString : nullptr};
  }
  if (row) row->item = item;
  CountIntervalHitAndUser(item, s.slot, s.newVisit);
  return 1;
}

// An item (its counting fields and the line its label and flags share)
// from memory, ahead of a count in it.
void PrefetchItem(const void* item) {
  const char* at = static_cast<const char*>(item);
  __builtin_prefetch(at);
  __builtin_prefetch(at + offsetof(NameTable, vxString));
}

// Every hit of a visitor counts in its top-users row, a row of a table as
// large as the log's clients and so seldom in cache. Its hint is asked for
// once the visitor is known, and the row once the hint is in: both fetches
// from memory run beside the steps in between. A new visit of a client
// without a kept row looks its host up: the look-up's slot is asked for now.
void PrefetchTopUserHint(HitState& s) {
  if (!Selected(s, SECTION_TopUsers) || !s.visitorNumber) return;
  const auto& rows = s.caches->topUserRows;
  if (s.visitorNumber <= rows.size()) __builtin_prefetch(&rows[s.visitorNumber - 1]);
  if (!s.newVisit) return;
  const ClientRows* client = ClientRowsOf(s);
  const TopListIndex* index = Section(s.tables, SECTION_TopUsers)->Lookup;
  if (!client || client->topUser || !index) return;
  index->PrefetchHashed(s.hostHash);
}

// A new visit starts from the row its client had last time (its slot was
// asked for as the hit began): the row is read ahead through the item
// array, which the count reads next anyway. A look-up reads its slot's
// item, that item's row and the row's label one after another: once the
// slot is in, the item the slot most likely names is read ahead, and its row
// asked for.
void PrefetchTopUserRow(HitState& s) {
  if (!Selected(s, SECTION_TopUsers) || !s.visitorNumber) return;
  const SummaryTable* table = Section(s.tables, SECTION_TopUsers);
  if (!s.newVisit) {
    const auto& rows = s.caches->topUserRows;
    if (s.visitorNumber > rows.size()) return;
    const uint32_t number = rows[s.visitorNumber - 1].row.item;
    const NameTable* item = rows[s.visitorNumber - 1].item;
    if (!item) return;
    if (table->ItemArray && number && number <= table->ChunkSize) __builtin_prefetch(&table->ItemArray[number - 1]);
    PrefetchItem(item);
    return;
  }
  const ClientRows* client = ClientRowsOf(s);
  if (!client) return;
  if (client->topUser) {
    if (const NameTable* row = RowAtNumber(table, client->topUser)) PrefetchItem(row);
    return;
  }
  const TopListIndex* index = table->Lookup;
  const uint32_t guess = index ? index->Guess(s.hostHash) : TopListIndex::kNone;
  if (const NameTable* row = guess != TopListIndex::kNone ? RowAtNumber(table, guess + 1) : nullptr) {
    PrefetchItem(row);
    __builtin_prefetch(&row->vxString);
  }
}

void CountTemplateHit(TemplateTable& summary, const RirRecord* record, uint16_t slot) {
  bool inRange = slot < INTERVAL_SLOTS;
  if (record->wMethod == RIR_METHOD_OTHER && inRange) ++summary.IntervalOtherMethodHits[slot];
  if (record->bSuccess) ++summary.TodaysHits;
  if (!inRange) return;
  ++summary.IntervalHits[slot];
  if (record->dwStatus == 304)
    ++summary.IntervalCachedHits[slot];
  else if (!record->bSuccess)
    ++summary.IntervalFailedHits[slot];
  else
    summary.IntervalBytes[slot] += record->dwBytes;
}

bool OpensVisitPages(HitState& s) {
  if (!EntersVisitHere(s)) return false;
  s.visitor->vxBanned |= kVisitEntryCounted;
  return true;
}

// The page steps that note what the visitor saw.
int VisitPageSteps(HitState& s) {
  if (s.record->bSuccess) {
    if (!AnalyzeAds(s)) return 0;
    if (!s.put) CountHomePageHit(s);
    if (s.document && !AnalyzeDocument(s)) return 0;
    if (s.put) {
      if (!AnalyzeUpload(s)) return 0;
    } else if (s.extension && *s.extension && !AnalyzeDownload(s)) {
      return 0;
    }
    if (!AnalyzeDatabase(s) || !AnalyzeDirectory(s)) return 0;
  }
  if (s.form && !AnalyzeForm(s)) return 0;
  return 1;
}

}  // namespace

ClientRows* ClientRowsOf(HitState& s) {
  if (!s.clientFound) {
    s.clientFound = true;
    if (!s.clientKeyed) s.clientKey = ClientIndex::ClientKey(s.record->szHostName);
    s.client = s.caches->clients.Find(s.record->szHostName, s.clientKey);
  }
  return s.client;
}

ReferrerRows* ReferrerRowsOf(HitState& s, const char* referrer) {
  if (!s.referrerFound) {
    s.referrerFound = true;
    if (!s.referrerKeyed) {
      s.referrerKey = ReferrerIndex::TextKey(referrer);
      s.referrerKeyed = true;
    }
    s.referrer = s.caches->referrers.Find(referrer, s.referrerKey);
  }
  return s.referrer;
}

NameTable* CountLabel(AnalysisTables* tables, int section, const char* label, uint32_t* number) {
  SummaryTable* table = Section(tables, section);
  uint32_t n = InsertTopItem(table, label ? label : "");
  if (!n) return nullptr;
  if (number) *number = n - 1;
  return table->ItemArray[n - 1];
}

NameTable* CheckedItem(const SummaryTable* table, const char* label, uint32_t hint) {
  NameTable* item = label ? RowAtNumber(table, hint) : nullptr;
  if (!item) return nullptr;
  // Tables kept with a time-out (overflow item 0) move items around.
  const NameTable* first = table->ItemArray[0];
  if (item && first && !first->vxOverflow && !item->vxDeleted && !item->vxTopFlag && item->vxString &&
      strcmp(item->vxString, label) == 0)
    return item;
  return nullptr;
}

NameTable* HintedItem(SummaryTable* table, const char* label, RowHint* hint) {
  if (hint->stamp && hint->stamp == table->RowStamp) return table->ItemArray[hint->item - 1];
  NameTable* item = CheckedItem(table, label, hint->item);
  if (item) hint->stamp = TableRowStamp(table);
  return item;
}

NameTable* CountLabelHinted(AnalysisTables* tables, int section, const char* label, RowHint* hint) {
  SummaryTable* table = Section(tables, section);
  if (NameTable* item = HintedItem(table, label, hint)) return item;
  uint32_t number = 0;
  NameTable* item = CountLabel(tables, section, label, &number);
  *hint = item ? RowHint{number + 1, TableRowStamp(table)} : RowHint{0, 0};
  return item;
}

NameTable* CountLabelChecked(AnalysisTables* tables, int section, const char* label, uint32_t* hint) {
  if (NameTable* item = CheckedItem(Section(tables, section), label, *hint)) return item;
  uint32_t number = 0;
  NameTable* item = CountLabel(tables, section, label, &number);
  if (item) *hint = number + 1;
  return item;
}

uint16_t AnalysisIntervalSlot(const AnalysisTables* tables, uint32_t time) {
  const RealtimeMonthTables& months = Realtime_MonthTables();
  if (months.byMonths && tables->IntervalKind == kIntervalKindMonths) return FindRealtimeSlot12(time);
  if (months.twoYears && tables->IntervalKind == kIntervalKindTwoYears) return FindRealtimeSlot24(time);
  uint32_t span = static_cast<uint32_t>(tables->IntervalCount) * tables->IntervalLength;
  if (span == 0) return 0;
  return static_cast<uint16_t>(((time - tables->IntervalBase) % span) / tables->IntervalLength);
}

void TurnOnReferrerSections(RunContext& run) {
  run.sections[SECTION_TopReferingSites].Selected = 1;
  run.sections[SECTION_TopReferers].Selected = 1;
}

void TurnOnAgentSections(RunContext& run) {
  for (int section : {SECTION_TopBrowsers, SECTION_TopPlatforms, SECTION_TopSpiders, SECTION_TopNetscape,
                      SECTION_TopExplorer})
    run.sections[section].Selected = 1;
}

void BuildErrorPageText(const char* url, const char* referrer, char* buffer, int size) {
  if (!buffer || size <= 0) return;
  const char* shownURL = url && *url ? url : EngineTextOr(kTextNoURL, "(no URL)");
  const char* shownReferrer = referrer && *referrer ? referrer : EngineTextOr(kTextNoReferrer, "(no referrer)");
  // "URL<tab>referrer", cut to the buffer.
  size_t room = static_cast<size_t>(size) - 1;
  size_t n = strnlen(shownURL, room);
  memcpy(buffer, shownURL, n);
  if (n < room) buffer[n++] = '\t';
  size_t rest = strnlen(shownReferrer, room - n);
  memcpy(buffer + n, shownReferrer, rest);
  buffer[n + rest] = '\0';
}

int CountSectionSteps(HitState& s) {
  RirRecord* record = s.record;
  bool pageSteps = s.page && record->bSuccess;
  if (record->bSuccess) {
    if (Selected(s, SECTION_TopBandwidth) && !CountBandwidth(s)) return 0;
  } else if (!CountFailedHit(s)) {
    return 0;
  }
  if (record->bSuccess && Selected(s, SECTION_TopUsers) && !CountTopUser(s)) return 0;
  if (!AnalyzeSearchKeywords(s) || !AnalyzeSearchPhrase(s)) return 0;
  if (s.newVisit && (Selected(s, SECTION_TopCountries) || Selected(s, SECTION_TopVisitors) ||
                     Selected(s, SECTION_TopStates) || Selected(s, SECTION_TopCities) || Selected(s, SECTION_TopCompanies)))
    s.company = LookupVisitorCompany(s);
  if (!pageSteps) return 1;
  if (!AnalyzeVisitorOrigin(s)) return 0;
  if (OpensVisitPages(s) && !CountEntryPage(s)) return 0;
  if (!s.put && !AnalyzeExtension(s)) return 0;
  int (*steps[])(HitState&) = {AnalyzeReferrer, AnalyzeAuthUser, AnalyzeAgent,  AnalyzeSuffix,
                               AnalyzeCompany,  AnalyzeHour,     AnalyzeWeekday};
  for (auto step : steps)
    if (!step(s)) return 0;
  return 1;
}

int AnalyzeHit(const HitContext& context, AnalysisTables* tables, RirRecord* record) {
  if (!tables || !record || !tables->Template.TopTablesPtr || !tables->Template.TopUsersPtr) return 0;
  if (record->dwFromReader == 0) return 1;
  HitState s{};
  s.context = &context;
  s.tables = tables;
  s.record = record;
  s.caches = AnalysisRunCaches_Of(tables);
  if (!s.caches) return 0;
  s.run = &AnalysisTables_Run(tables);
  s.time = static_cast<uint32_t>(record->tHitTime);
  s.slot = AnalysisIntervalSlot(tables, s.time);
  if (!CheckLogFormat(tables, record)) return 1;
  UpdateDailySummary(tables, &tables->Template, s.time);
  // The URL's page facts are read after the visit steps: their slot's fetch
  // from memory runs beside those.
  if (record->wMethod != RIR_METHOD_OTHER) {
    const int ftp = record->lpszProtocol && _strnicmp(record->lpszProtocol, "FTP", 3) == 0;
    s.pageKey = PageCache::KeyOf(record, context.overrideMultiHome, ftp);
    s.caches->pageFacts.Prefetch(s.pageKey);
  }

  if (record->bSuccess) {
    // A hit that opens a visit reads its client's rows after the visit's
    // look-up: both fetches from memory run at once.
    if (Selected(s, SECTION_TopUsers) || Selected(s, SECTION_TopCompanies)) {
      s.clientKey = ClientIndex::ClientKey(record->szHostName);
      s.clientKeyed = true;
      s.caches->clients.Prefetch(s.clientKey);
    }
    int visit = CountVisitor(s);
    if (visit != 1) return visit == 2 ? 1 : 0;
    PrefetchTopUserHint(s);
    const char* referrer = record->lpszReferrer;
    if ((s.newVisit || record->wLogFormat == 7) && referrer && *referrer && strcmp(referrer, "-") != 0 &&
        (Selected(s, SECTION_TopReferers) || Selected(s, SECTION_TopReferingSites))) {
      s.referrerKey = ReferrerIndex::TextKey(referrer);
      s.referrerKeyed = true;
      s.caches->referrers.Prefetch(s.referrerKey);
    }
  }
  MatchIntranetName(tables->Intranet, tables->IntranetCount, record->szHostName, record->szDomain,
                    sizeof record->szDomain);
  CountTemplateHit(tables->Template, record, s.slot);
  if (record->wMethod != RIR_METHOD_OTHER && !BuildHitPage(s)) return 0;
  if (record->bSuccess) PrefetchTopUserRow(s);
  if (s.referrerKeyed) s.caches->referrers.PrefetchText(s.referrerKey);
  if (record->wMethod != RIR_METHOD_OTHER && !VisitPageSteps(s)) return 0;

  return CountSectionSteps(s);
}
