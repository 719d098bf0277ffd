// The per-hit analysis's use of the search-engine list and the company
// names: search engines, words and phrases of a hit's referrer, and the
// company record of a new visitor's domain.
#include <string.h>

#include <string>
#include <string_view>

#include "analysis_run_caches.h"
#include "company_names.h"
#include "per_hit_analysis_internal.h"
#include "report_language.h"
#include "search_engines.h"
#include "top_lists.h"

namespace {

// The engine list hangs on the report-language record and is loaded at the
// first hit that needs it (again while the list stays empty).
SearchEngine* SearchEngineList(HitState& s) {
  ReportLanguage* language = s.tables->Language;
  if (!language) return nullptr;
  auto** head = reinterpret_cast<SearchEngine**>(&language->searchEngines);
  if (!*head) {
    if (!LoadSearchEngineList(s.context->topFolder, head)) return reinterpret_cast<SearchEngine*>(-1);
    language->freeSearchEngines = ReleaseSearchEngines;
  }
  return *head;
}

NameTable* CountEngine(HitState& s, int section, const SearchEngine* engine) {
  if (!engine || !engine->Name) return nullptr;
  ClearEmpty(s, section);
  NameTable* item = CountLabel(s.tables, section, engine->Name);
  if (item) CountIntervalHitAndUser(item, s.slot, s.newVisit);
  return item;
}

// Counts a word or phrase and links it with its engine both ways.
void CountTerm(HitState& s, int section, const std::string& term, NameTable* engineItem) {
  ClearEmpty(s, section);
  NameTable* item = CountLabel(s.tables, section, term.c_str());
  if (!item) return;
  CountIntervalHitAndUser(item, s.slot, s.newVisit);
  if (!engineItem || !engineItem->vxString) return;
  CountSearchDetail(&engineItem->vxTopNamesCount, &engineItem->vxTopNames, term.c_str(), s.newVisit);
  CountSearchDetail(&item->vxTopNamesCount, &item->vxTopNames, engineItem->vxString, s.newVisit);
}

bool SearchSelected(const HitState& s, int a, int b) { return Selected(s, a) || Selected(s, b); }

// The stamp of the engine list now loaded, new when the list is another.
uint32_t SearchListStamp(AnalysisRunCaches& caches, const void* list) {
  if (list != caches.searchList) {
    caches.searchList = list;
    if (!++caches.searchListStamp) ++caches.searchListStamp;
  }
  return caches.searchListStamp;
}

}  // namespace

int AnalyzeSearchKeywords(HitState& s) {
  SearchTerms& terms = s.caches->terms;
  s.caches->termsFound = false;
  const char* referrer = s.record->lpszReferrer;
  if (!referrer || !*referrer) return 1;
  // Most referrers are pages of the site or of other sites: one found to
  // bring no search is not read again while the same list is loaded. Only
  // a hit whose referrer was keyed for its sections asks.
  const void* loaded = s.tables->Language ? s.tables->Language->searchEngines : nullptr;
  ReferrerRows* kept = loaded && s.referrerKeyed ? ReferrerRowsOf(s, referrer) : nullptr;
  const uint32_t stamp = kept ? SearchListStamp(*s.caches, loaded) : 0;
  if (kept && kept->searchless == stamp) return 1;
  if (!strchr(referrer, '?')) {
    if (kept) kept->searchless = stamp;
    return 1;
  }
  if (!SearchSelected(s, SECTION_TopSearchEngines, SECTION_TopSearchKeywords) &&
      !SearchSelected(s, SECTION_TopSearchKeyPhrases, SECTION_TopSearchPhraseEngines))
    return 1;
  SearchEngine* list = SearchEngineList(s);
  if (list == reinterpret_cast<SearchEngine*>(-1)) return 0;
  if (!list) return 1;
  if (!ReadSearchTerms(list, referrer, &terms)) {
    if (kept && list == loaded) kept->searchless = stamp;
    return 1;
  }
  s.caches->termsFound = true;
  if (!SearchSelected(s, SECTION_TopSearchEngines, SECTION_TopSearchKeywords)) return 1;
  NameTable* engineItem = CountEngine(s, SECTION_TopSearchKeywords, terms.engine);
  for (const std::string& word : terms.words) CountTerm(s, SECTION_TopSearchEngines, word, engineItem);
  return 1;
}

int AnalyzeSearchPhrase(HitState& s) {
  const SearchTerms& terms = s.caches->terms;
  if (!s.caches->termsFound || !SearchSelected(s, SECTION_TopSearchKeyPhrases, SECTION_TopSearchPhraseEngines)) return 1;
  s.caches->termsFound = false;
  NameTable* engineItem = CountEngine(s, SECTION_TopSearchPhraseEngines, terms.engine);
  if (!terms.phrase.empty()) CountTerm(s, SECTION_TopSearchKeyPhrases, terms.phrase, engineItem);
  return 1;
}

namespace {

constexpr size_t kMaxCompanyAnswers = 65536;

// The kept answer for the domain, asked of the file when there is none;
// null when the file has no record of it. `scratch` holds the record when
// it cannot be kept.
const CompanyRecord* LookupCompanyKept(CompanyAnswers& kept, HANDLE file, int64_t size, const char* domain,
                                       CompanyRecord* scratch) {
  if (kept.file != file || kept.size != size) {
    kept.Forget();
    kept.file = file;
    kept.size = size;
  }
  const std::string_view key(domain);
  if (!kept.last || !kept.answers.key_eq()(kept.last->first, key)) {
    auto at = kept.answers.find(key);
    if (at == kept.answers.end()) {
      CompanyAnswers::Answer answer{};
      answer.found = LookupCompanyInFile(file, size, domain, &answer.record) != 0;
      if (kept.answers.size() >= kMaxCompanyAnswers) kept.Clear();
      try {
        at = kept.answers.emplace(domain, answer).first;
      } catch (...) {
        if (!answer.found) return nullptr;
        *scratch = answer.record;
        return scratch;
      }
    }
    kept.last = &*at;
  }
  return kept.last->second.found ? &kept.last->second.record : nullptr;
}

}  // namespace

const CompanyRecord* LookupVisitorCompany(HitState& s) {
  CompanyRecord& record = s.caches->company;
  const AnalysisTables* tables = s.tables;
  const char* domain = s.record->szDomain;
  if (!*domain) return nullptr;
  for (uint16_t i = 0; tables->Intranet && i < tables->IntranetCount; ++i) {
    const IntranetEntry* entry = tables->Intranet[i];
    if (!entry) continue;
    const char* texts[5] = {entry->name, entry->company, entry->city, entry->state, entry->country};
    if (MatchIntranetCompany(texts, domain, &record)) return &record;
  }
  HANDLE file = tables->CompanyFile;
  if (!file || file == INVALID_HANDLE_VALUE) return nullptr;
  return LookupCompanyKept(s.caches->companies, file, tables->CompanyFileSize, domain, &record);
}

const char* CompanyCountry(const CompanyRecord* company) { return company ? company->Country : nullptr; }
const char* CompanyState(const CompanyRecord* company) { return company ? company->State : ""; }
const char* CompanyCity(const CompanyRecord* company) { return company ? company->City : ""; }
