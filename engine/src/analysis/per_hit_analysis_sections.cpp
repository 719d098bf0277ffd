// The section steps of the per-hit analysis: each tests its sections'
// selection before any work, uses fixed buffers and allocates only through
// the tables. The page steps take the page name, its kind and its rows
// from the page cache (page_cache.h), once per distinct URL.
#include <ctype.h>
#include <new>
#include <stdio.h>
#include <string.h>

#include "analysis_run_caches.h"
#include "analysis_tables_report.h"
#include "ascii_case.h"
#include "engine_settings.h"
#include "engine_texts.h"
#include "hit_classify.h"
#include "company_names.h"
#include "page_cache.h"
#include "per_hit_analysis_internal.h"
#include "report_language.h"
#include "row_fetch.h"
#include "top_lists.h"
#include "visit_book.h"
#include "vx_ui.h"

namespace {

constexpr int kUrlBufferLen = 1024;
constexpr int kReferrerQueryKeep = 35;
constexpr int kReferringSiteLen = 200;

// [Generic] and [Legends] positions in the language record.
constexpr int kGenericNoReferrer = 0;
constexpr int kGenericOthers = 2;
constexpr int kGenericFailedForms = 3;
constexpr int kGenericSuccessfulForms = 4;
constexpr int kLegendUnknown = 1;
constexpr int kLegendInternational = 2;

const char* GenericText(const AnalysisTables* tables, int index) {
  if (tables->Language && tables->Language->genericTexts[index]) return tables->Language->genericTexts[index];
  return kGenericRows[index].text;
}

const char* LegendText(const AnalysisTables* tables, int index) {
  if (tables->Language && tables->Language->legendTexts[index]) return tables->Language->legendTexts[index];
  return kLegendRows[index].text;
}

bool AnySelected(const HitState& s, std::initializer_list<int> sections) {
  for (int section : sections)
    if (Selected(s, section)) return true;
  return false;
}

void CopyCut(char* buffer, size_t size, const char* text) {
  size_t n = text ? strnlen(text, size - 1) : 0;
  if (n) memcpy(buffer, text, n);
  buffer[n] = '\0';
}

// A visitor's detail entries keep item numbers in 16 bits. A page that
// would become a row past them is not added to a section whose rows they
// keep: its hits go to the section's "Others" row, which no visitor's
// entries name (kNotKept stands for its number), and the labels folded
// there are counted for the report.
constexpr uint32_t kKeptRows = 0x10000;
constexpr uint32_t kNotKept = UINT32_MAX;

bool Kept(uint32_t number) { return number < kKeptRows; }

NameTable* CountFoldedPage(HitState& s, int section, const char* label, uint32_t* number) {
  *number = kNotKept;
  AnalysisRunCaches::FoldedRows* rows = nullptr;
  try {
    rows = &s.caches->folded[section];
    rows->labels.emplace(label);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return CountLabelHinted(s.tables, section, AnalysisOthersLabel(s.tables), &rows->othersItem);
}

// Counts a user on the item once per visitor (detail entry type). The row
// of folded pages is named by no visitor's entries: a visit counts there
// when it starts on one of them.
void CountUserOnce(HitState& s, NameTable* item, uint32_t type, uint32_t number) {
  if (!Kept(number)) {
    if (s.newVisit) CountIntervalUser(item, s.slot);
    return;
  }
  if (!s.visitor) return;
  if (s.visit ? VisitRecord_AddPage(s.visit, type, number) : AddVisitorTopName(s.tables, s.visitor, type, number))
    CountIntervalUser(item, s.slot);
}

// Counts a label of the hit's page (the whole page name, or its first
// `length` characters) in the section's row that the page keeps; *number
// receives the item number.
NameTable* CountPageRow(HitState& s, int section, PageRow row, const char* label, size_t length = SIZE_MAX,
                        uint32_t* number = nullptr) {
  char text[kPageNameLen];
  if (length != SIZE_MAX && label[length] != '\0') {
    memcpy(text, label, length);
    text[length] = '\0';
    label = text;
  }
  RowHint* hint = &s.facts->items[row];
  if (number) {
    SummaryTable* table = Section(s.tables, section);
    if (uint64_t{table->vxCount} + table->DeleteCount >= kKeptRows && !HintedItem(table, label, hint) &&
        !FindTopItem(table, label))
      return CountFoldedPage(s, section, label, number);
  }
  NameTable* item = CountLabelHinted(s.tables, section, label, hint);
  if (item && number) *number = hint->item - 1;
  return item;
}

void AppendVisitorPath(HitState& s, uint32_t number, uint32_t kind) {
  if (!Kept(number) || !Selected(s, SECTION_TopPaths) || !s.visitor) return;
  if (s.visit) {
    VisitRecord_AppendPathStep(s.visit, number, kind);
    return;
  }
  if (!InitTopNames(s.tables, s.visitor)) return;
  TopNameTable& path = static_cast<TopNameTable*>(s.visitor->vxTopNames)[VISITOR_PATH_ENTRY];
  AppendPathStep(s.tables, &path.count, &path.pathSteps, number, kind);
}

// Every pattern of a NUL-separated list occurs in the text; an empty list
// matches nothing.
bool AllPatternsOccur(const char* patterns, uint16_t count, size_t area, const char* text) {
  if (count == 0) return false;
  const char* p = patterns;
  const char* end = patterns + area;
  for (uint16_t i = 0; i < count; ++i) {
    if (p >= end) return false;
    if (!strstr(text, p)) return false;
    p += strnlen(p, end - p) + 1;
  }
  return true;
}

int CountAd(HitState& s, const char* name, int section, uint32_t type) {
  ClearEmpty(s, SECTION_TopAds);
  ClearEmpty(s, section);
  NameTable* ad = CountLabel(s.tables, SECTION_TopAds, name);
  if (!ad) return 0;
  CountIntervalHit(ad, s.slot);
  uint32_t number = 0;
  NameTable* item = CountLabel(s.tables, section, name, &number);
  if (!item) return 0;
  CountIntervalHit(item, s.slot);
  CountUserOnce(s, item, type, number);
  return 1;
}

// The section of each page row.
constexpr int kPageRowSections[PAGE_ROW_COUNT] = {SECTION_TopDocuments, SECTION_TopUploads,   SECTION_TopDownloads,
                                                  SECTION_TopDirectory, SECTION_TopExtensions, SECTION_TopForms,
                                                  SECTION_TopEntry,     SECTION_TopEntry};

// A page's rows are counted a step or several after the page is known, and
// rows met once per visit are seldom in cache. The rows this hit will likely
// count in are read here, all at once, so that their misses overlap instead
// of stalling one step after another. (Prefetches here were measured to
// leave the stall at the counts.)
void TouchPageRows(const HitState& s) {
  const PageFacts& facts = *s.facts;
  const RirRecord* record = s.record;
  const bool entry = EntersVisitHere(s);
  const bool rows[PAGE_ROW_COUNT] = {record->bSuccess && s.document && !s.put,
                                     record->bSuccess && s.put,
                                     record->bSuccess && !s.put && s.extension && *s.extension,
                                     record->bSuccess != 0,
                                     !s.put && record->dwStatus != 304,
                                     s.form && record->bSuccess,
                                     entry && !s.form,
                                     entry && s.form};
  uint32_t read = 0;
  for (int row = 0; row < PAGE_ROW_COUNT; ++row) {
    if (!rows[row]) continue;
    // A stale hint reads another row.
    if (const NameTable* item = RowAtNumber(Section(s.tables, kPageRowSections[row]), facts.items[row].item))
      read += TouchCountingFields(item);
  }
  KeepRead(read);
}

}  // namespace

bool BuildHitPage(HitState& s) {
  RirRecord* record = s.record;
  PageFacts* facts = s.caches->pageFacts.Classify(s.tables, s.context->overrideMultiHome, record, s.pageKey, s.caches->pages);
  if (!facts) return false;
  s.facts = facts;
  s.page = facts->page;
  s.pathPos = facts->pathPos;
  s.extension = facts->extension;
  s.form = IsFormRequest(record->wMethod, facts->query, s.caches->pages.domino);
  s.document = facts->document;
  s.put = record->wMethod == RIR_METHOD_PUT;
  TouchPageRows(s);
  return true;
}

int CountEntryPage(HitState& s) {
  ClearEmpty(s, SECTION_TopEntry);
  NameTable* item = s.form ? CountPageRow(s, SECTION_TopEntry, PAGE_ROW_ENTRY_FORM, s.page, PageFormLength(*s.facts))
                           : CountPageRow(s, SECTION_TopEntry, PAGE_ROW_ENTRY, s.page);
  if (!item) return 0;
  CountIntervalHitAndUser(item, s.slot, 1);
  return 1;
}

int AnalyzeAds(HitState& s) {
  if (!AnySelected(s, {SECTION_TopAds, SECTION_TopAdClicks, SECTION_TopAdViews}) || !s.tables->AdViews) return 1;
  char url[kUrlBufferLen];
  CopyCut(url, sizeof url, s.record->lpszURL);
  for (char* p = url; *p; ++p) *p = static_cast<char>(toupper(static_cast<unsigned char>(*p)));
  for (uint16_t i = 0; i < s.tables->AdViewCount; ++i) {
    const AdViewEntry* entry = s.tables->AdViews[i];
    if (!entry) continue;
    bool view = AllPatternsOccur(entry->ViewPatterns, entry->ViewCount, sizeof entry->ViewPatterns, url);
    bool click = AllPatternsOccur(entry->ClickPatterns, entry->ClickCount, sizeof entry->ClickPatterns, url);
    if (view && !CountAd(s, entry->Name, SECTION_TopAdViews, TOPNAME_AD_VIEWS)) return 0;
    if (click && !CountAd(s, entry->Name, SECTION_TopAdClicks, TOPNAME_AD_CLICKS)) return 0;
    if (view || click) break;
  }
  return 1;
}

void CountHomePageHit(HitState& s) {
  const AnalysisTables* tables = s.tables;
  bool home = false;
  if (s.record->wLogFormat == 3 && !Engine_Settings().overrideIISHomePage) {
    const char* path = s.page + s.pathPos;
    while (*path == '/' || *path == '\\') ++path;
    home = *path == '\0';
  } else {
    home = PageIsSiteHome(*s.facts, tables, !s.record->szServerName[0] || s.context->overrideMultiHome);
  }
  if (home && s.slot < INTERVAL_SLOTS) ++s.tables->Template.IntervalHomePageHits[s.slot];
}

int RecordVisitorPage(AnalysisTables* tables, int form, NameTable* visitor, uint32_t item, uint32_t time) {
  if (!visitor) return 0;
  int had = 0;
  if (visitor->vxLastPageTime != 0) {
    uint32_t last = visitor->vxLastPageTime;
    uint32_t step = (time > last ? time : last) - last;
    visitor->vxTimeOnPages += step;
    ++visitor->vxTimeOnPagesCount;
    SummaryTable* pages = Section(tables, visitor->vxLastPageWasForm == 1 ? SECTION_TopForms : SECTION_TopDocuments);
    uint32_t previous = visitor->vxLastPageEntryItem;
    if (pages->ItemArray && previous < pages->vxCount + pages->DeleteCount && pages->ItemArray[previous]) {
      pages->ItemArray[previous]->vxTimeOnPages += step;
      ++pages->ItemArray[previous]->vxTimeOnPagesCount;
    }
    had = 1;
  }
  visitor->vxLastPageWasForm = form ? 1 : 0;
  visitor->vxLastPageTime = time;
  visitor->vxLastPageEntryItem = item;
  return had;
}

int AnalyzeDocument(HitState& s) {
  if (s.put) return 1;
  // Page views are a general statistic: counted whichever sections a
  // report chose, not only with the page sections.
  ++s.tables->Template.DocumentHits;
  if (!AnySelected(s, {SECTION_TopDocuments, SECTION_TopEntry, SECTION_TopExit, SECTION_TopPaths, SECTION_TopSinglePage,
                    SECTION_TopBottom}))
    return 1;
  ClearEmpty(s, SECTION_TopDocuments);
  ClearEmpty(s, SECTION_TopBottom);
  if (Selected(s, SECTION_TopPaths)) ClearEmpty(s, SECTION_TopPaths);  // off once past the cut-off
  uint32_t number = 0;
  NameTable* item = CountPageRow(s, SECTION_TopDocuments, PAGE_ROW_DOCUMENT, s.page, SIZE_MAX, &number);
  if (!item) return 0;
  CountIntervalHit(item, s.slot);
  AppendVisitorPath(s, number, PATH_KIND_DOCUMENT);
  if (Kept(number)) RecordVisitorPage(s.tables, 0, s.visitor, number, s.time);
  CountUserOnce(s, item, TOPNAME_DOCUMENTS, number);
  return 1;
}

namespace {

// The hit's row of the section, counted with its visit; null when it
// could not be added.
NameTable* CountPageWithUser(HitState& s, int section, PageRow row, uint32_t type) {
  ClearEmpty(s, section);
  uint32_t number = 0;
  NameTable* item = CountPageRow(s, section, row, s.page, SIZE_MAX, &number);
  if (!item) return nullptr;
  CountIntervalHit(item, s.slot);
  CountUserOnce(s, item, type, number);
  return item;
}

}  // namespace

int AnalyzeUpload(HitState& s) {
  if (!Selected(s, SECTION_TopUploads)) return 1;
  return CountPageWithUser(s, SECTION_TopUploads, PAGE_ROW_UPLOAD, TOPNAME_UPLOADS) ? 1 : 0;
}

int AnalyzeDownload(HitState& s) {
  if (!Selected(s, SECTION_TopDownloads) || !PageIsDownload(*s.facts, s.tables)) return 1;
  NameTable* item = CountPageWithUser(s, SECTION_TopDownloads, PAGE_ROW_DOWNLOAD, TOPNAME_DOWNLOADS);
  if (!item) return 0;
  // The bytes sent, as the file types count them: a cached answer sends none.
  if (s.record->dwStatus != 304) item->vxTotalBytes += s.record->dwBytes;
  return 1;
}

int AnalyzeExtension(HitState& s) {
  if (s.record->dwStatus == 304) return 1;
  ClearEmpty(s, SECTION_TopExtensions);
  std::string_view label = PageExtensionLabel(*s.facts, s.tables);
  NameTable* item = CountPageRow(s, SECTION_TopExtensions, PAGE_ROW_EXTENSION, label.data() ? label.data() : "",
                                 label.size());
  if (!item) return 0;
  CountIntervalHit(item, s.slot);
  item->vxTotalBytes += s.record->dwBytes;
  return 1;
}

int AnalyzeDatabase(HitState& s) {
  const DominoParts& domino = s.caches->pages.domino;
  if (domino.database.empty() || !Selected(s, SECTION_TopDatabases)) return 1;
  ClearEmpty(s, SECTION_TopDatabases);
  char label[kPageNameLen];
  snprintf(label, sizeof label, "%s%s/%s", s.tables->HomePageURL, domino.pathPrefix.c_str(), domino.database.c_str());
  NameTable* item = CountLabel(s.tables, SECTION_TopDatabases, label);
  if (!item) return 0;
  CountIntervalHitAndUser(item, s.slot, 1);
  return 1;
}

int AnalyzeDirectory(HitState& s) {
  if (!Selected(s, SECTION_TopDirectory) || (s.record->lpszURL && _strnicmp(s.record->lpszURL, "http://", 7) == 0))
    return 1;
  size_t length = PageDirectoryLength(*s.facts, s.tables);
  ClearEmpty(s, SECTION_TopDirectory);
  uint32_t number = 0;
  NameTable* item = CountPageRow(s, SECTION_TopDirectory, PAGE_ROW_DIRECTORY, s.page, length, &number);
  if (!item) return 0;
  CountIntervalHit(item, s.slot);
  CountUserOnce(s, item, TOPNAME_DIRECTORIES, number);
  if (s.record->dwStatus != 304) {
    ++item->vxNonCachedTotalByHits;
    item->vxTotalBytes += s.record->dwBytes;
  }
  return 1;
}

namespace {

// Length of the referrer's "http://", "https://" or "ftp://" (any case),
// 0 for another scheme.
size_t SiteSchemeLength(const char* text) {
  for (const char* scheme : {"http://", "https://", "ftp://"}) {
    size_t i = 0;
    while (scheme[i] && AsciiLower(static_cast<unsigned char>(text[i])) == scheme[i]) ++i;
    if (!scheme[i]) return i;
  }
  return 0;
}

// The referring site: scheme and host of the referrer, ending in "/" (cut
// to the buffer). Other referrers are kept whole as far as they fit.
void ReferringSite(const char* referrer, char* site, size_t size) {
  size_t n = strnlen(referrer, size - 1);
  size_t start = SiteSchemeLength(referrer);
  size_t cut = n;
  if (start != 0)
    for (cut = start; cut < n && referrer[cut] != '/' && referrer[cut] != '\\' && referrer[cut] != ':';) ++cut;
  memcpy(site, referrer, cut);
  if (cut < n) site[cut++] = '/';
  site[cut] = '\0';
}

}  // namespace

namespace {

// The row of a hint while its table's rows are unchanged, else null.
NameTable* StampedItem(SummaryTable* table, const RowHint& hint) {
  return hint.stamp && hint.stamp == table->RowStamp ? table->ItemArray[hint.item - 1] : nullptr;
}

}  // namespace

int AnalyzeReferrer(HitState& s) {
  if (!AnySelected(s, {SECTION_TopReferers, SECTION_TopReferingSites})) return 1;
  if (!s.newVisit && s.record->wLogFormat != 7) return 1;
  const char* referrer = s.record->lpszReferrer && strcmp(s.record->lpszReferrer, "-") != 0 ? s.record->lpszReferrer : "";
  const char* none = GenericText(s.tables, kGenericNoReferrer);
  // A referrer's labels follow from its text: the rows it was counted in
  // last are taken without them while their table's rows are unchanged.
  ReferrerRows* kept = *referrer ? ReferrerRowsOf(s, referrer) : nullptr;
  if (Selected(s, SECTION_TopReferers)) {
    NameTable* item = nullptr;
    if (!*referrer) {
      item = CountLabelHinted(s.tables, SECTION_TopReferers, none, &s.caches->noReferrerItems[0]);
    } else {
      ClearEmpty(s, SECTION_TopReferers);
      if (kept) item = StampedItem(Section(s.tables, SECTION_TopReferers), kept->referrer);
      if (!item) {
        char text[kUrlBufferLen];
        CopyCut(text, sizeof text, referrer);
        if (char* q = strchr(text, '?'); q && strlen(q + 1) > kReferrerQueryKeep) q[1 + kReferrerQueryKeep] = '\0';
        item = kept ? CountLabelHinted(s.tables, SECTION_TopReferers, text, &kept->referrer)
                    : CountLabel(s.tables, SECTION_TopReferers, text);
      }
    }
    if (!item) return 0;
    CountIntervalHitAndUser(item, s.slot, 1);
  }
  if (Selected(s, SECTION_TopReferingSites)) {
    NameTable* item = nullptr;
    if (!*referrer) {
      item = CountLabelHinted(s.tables, SECTION_TopReferingSites, none, &s.caches->noReferrerItems[1]);
    } else {
      ClearEmpty(s, SECTION_TopReferingSites);
      if (kept) item = StampedItem(Section(s.tables, SECTION_TopReferingSites), kept->site);
      if (!item) {
        char site[kReferringSiteLen];
        ReferringSite(referrer, site, sizeof site);
        item = kept ? CountLabelHinted(s.tables, SECTION_TopReferingSites, site, &kept->site)
                    : CountLabel(s.tables, SECTION_TopReferingSites, site);
      }
    }
    if (!item) return 0;
    CountIntervalHitAndUser(item, s.slot, 1);
  }
  return 1;
}

int AnalyzeAuthUser(HitState& s) {
  const char* user = s.record->lpszUserName;
  if (s.tables->Template.TopTablesCount <= SECTION_TopAuthUsers || !Selected(s, SECTION_TopAuthUsers) || !user ||
      !*user || strcmp(user, "-") == 0)
    return 1;
  ClearEmpty(s, SECTION_TopAuthUsers);
  NameTable* item = CountLabel(s.tables, SECTION_TopAuthUsers, user);
  if (!item) return 0;
  CountIntervalHit(item, s.slot);
  if (item->vxLastDateTime < s.time) {
    if (s.time - item->vxLastDateTime > s.tables->CachedTime) CountIntervalUser(item, s.slot);
    item->vxLastDateTime = s.time;
  }
  return 1;
}

int AnalyzeAgent(HitState& s) {
  if (!AnySelected(s, {SECTION_TopBrowsers, SECTION_TopPlatforms, SECTION_TopSpiders, SECTION_TopNetscape,
                    SECTION_TopExplorer}))
    return 1;
  AgentNames& names = s.caches->agents.Classify(s.record, GenericText(s.tables, kGenericOthers));
  const char* agent = s.record->lpszUserAgent;
  if (agent && *agent && strcmp(agent, "-") != 0) {
    ClearEmpty(s, SECTION_TopBrowsers);
    ClearEmpty(s, SECTION_TopPlatforms);
  }
  struct {
    int section;
    const std::string& name;
    RowHint& hint;
  } counts[] = {{SECTION_TopSpiders, names.spider, names.items[0]},
                {SECTION_TopBrowsers, names.browser, names.items[1]},
                {SECTION_TopExplorer, names.explorerVersion, names.items[2]},
                {SECTION_TopNetscape, names.netscapeVersion, names.items[3]},
                {SECTION_TopPlatforms, names.platform, names.items[4]}};
  for (const auto& c : counts) {
    if (c.name.empty() || !Selected(s, c.section)) continue;
    if (c.section != SECTION_TopBrowsers && c.section != SECTION_TopPlatforms) ClearEmpty(s, c.section);
    NameTable* item = CountLabelHinted(s.tables, c.section, c.name.c_str(), &c.hint);
    if (!item) return 0;
    CountIntervalHitAndUser(item, s.slot, s.newVisit);
  }
  return 1;
}

int AnalyzeSuffix(HitState& s) {
  if (!Selected(s, SECTION_TopSuffixes)) return 1;
  const char* name =
      LookupDomainSuffix(s.record->szDomain, s.tables->SuffixCount, s.tables->SuffixKeys, s.tables->SuffixNames);
  if (!name) return 1;
  ClearEmpty(s, SECTION_TopSuffixes);
  NameTable* item = CountLabel(s.tables, SECTION_TopSuffixes, name);
  if (!item) return 0;
  CountIntervalHitAndUser(item, s.slot, s.newVisit);
  return 1;
}

namespace {

// Counts a new visit under its label; *kept (when given) receives the row.
// *checked, when given, is the row the label had last time
// (CountLabelChecked).
int CountVisitLabel(HitState& s, int section, const char* label, uint32_t* checked, RowHint* kept) {
  ClearEmpty(s, section);
  uint32_t number = 0;
  NameTable* item = nullptr;
  if (checked) {
    item = CountLabelChecked(s.tables, section, label, checked);
    number = *checked - 1;
  } else {
    item = CountLabel(s.tables, section, label, &number);
  }
  if (!item) return 0;
  CountIntervalHitAndUser(item, s.slot, 1);
  if (kept) *kept = {number + 1, TableRowStamp(Section(s.tables, section))};
  return 1;
}

// "City, State, Country" (names of the language; without a state, "City,
// Country"), written once for a run of visits from one city: the language's
// names are found by a walk through its lists. Written into `buffer` when
// it cannot be kept.
const char* CityLabel(HitState& s, const char* city, const char* state, const char* country, char (&buffer)[300]) {
  AnalysisRunCaches::CityLabel& kept = s.caches->cityLabel;
  const ReportLanguage* language = s.tables->Language;
  if (kept.language == language && !kept.label.empty() && kept.city == city && kept.state == state &&
      kept.country == country)
    return kept.label.c_str();
  const char* countryName = LookupCountryName(language, country);
  if (*state)
    snprintf(buffer, sizeof buffer, "%s, %s, %s", city, LookupUSStateName(language, state), countryName);
  else
    snprintf(buffer, sizeof buffer, "%s, %s", city, countryName);
  try {
    kept.city = city;
    kept.state = state;
    kept.country = country;
    kept.label = buffer;
  } catch (const std::bad_alloc&) {
    kept.label.clear();
    return buffer;
  }
  kept.language = language;
  return kept.label.c_str();
}

// The rows kept for the visitor's visit, null without a visitor number or
// memory.
AnalysisRunCaches::OriginRows* VisitOriginRows(HitState& s) {
  if (!s.visitorNumber) return nullptr;
  auto& rows = s.caches->originRows;
  try {
    if (rows.size() < s.visitorNumber) rows.resize(s.visitorNumber + s.visitorNumber / 2);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return &rows[s.visitorNumber - 1];
}

// A later hit of a visit counts as a hit in the rows its first page hit
// found. A row is taken only while its table's rows are unchanged.
void CountVisitOriginHit(HitState& s) {
  if (!s.visitorNumber || s.visitorNumber > s.caches->originRows.size()) return;
  const AnalysisRunCaches::OriginRows& rows = s.caches->originRows[s.visitorNumber - 1];
  const struct {
    int section;
    const RowHint& row;
  } kept[] = {{SECTION_TopVisitors, rows.visitors}, {SECTION_TopStates, rows.states}, {SECTION_TopCities, rows.cities}};
  for (const auto& k : kept) {
    SummaryTable* table = Section(s.tables, k.section);
    if (!k.row.item || !k.row.stamp || k.row.stamp != table->RowStamp || !Selected(s, k.section)) continue;
    CountIntervalHit(table->ItemArray[k.row.item - 1], s.slot);
  }
}

}  // namespace

int AnalyzeVisitorOrigin(HitState& s) {
  if (!s.newVisit) {
    CountVisitOriginHit(s);
    return 1;
  }
  AnalysisRunCaches::OriginRows* rows = VisitOriginRows(s);
  if (rows) *rows = {};
  AnalysisTables* tables = s.tables;
  TemplateTable& summary = tables->Template;
  const char* home = tables->HomeCountry;
  bool anyHome = strcmp(home, "*") == 0;
  char code[3];
  const char* country =
      VisitCountryCode(CompanyCountry(s.company), s.record->szDomain, tables->USDomainsCount, tables->USDomains, code);
  bool domestic = *country && (anyHome || _stricmp(country, home) == 0);
  if (s.slot < INTERVAL_SLOTS) {
    if (!*country)
      ++summary.IntervalUnresolvedVisits[s.slot];
    else if (domestic)
      ++summary.IntervalDomesticVisits[s.slot];
    else
      ++summary.IntervalInternationalVisits[s.slot];
  }
  if (*country && Selected(s, SECTION_TopCountries)) {
    ClearEmpty(s, SECTION_TopCountries);
    auto letter = [](char c) { return c >= 'A' && c <= 'Z'; };
    bool code2 = letter(country[0]) && letter(country[1]) && !country[2];
    NameTable* item =
        code2 ? CountLabelHinted(tables, SECTION_TopCountries, country,
                                 &s.caches->countryItems[(country[0] - 'A') * 26 + (country[1] - 'A')])
              : CountLabel(tables, SECTION_TopCountries, country);
    if (!item) return 0;
    CountIntervalHitAndUser(item, s.slot, 1);
    if (s.context->servers) CountServerHit(item, s.record->wServerIndex, s.context->servers);
  }
  if (Selected(s, SECTION_TopVisitors)) {
    // By kind: unknown, every country home, domestic, international.
    const int kind = !*country ? 0 : anyHome ? 1 : domestic ? 2 : 3;
    const char* label = kind == 0   ? LegendText(tables, kLegendUnknown)
                        : kind == 1 ? LookupCountryName(tables->Language, home)
                        : kind == 2 ? country
                                    : LegendText(tables, kLegendInternational);
    if (!CountVisitLabel(s, SECTION_TopVisitors, label, &s.caches->visitorKindItems[kind],
                         rows ? &rows->visitors : nullptr))
      return 0;
  }
  const char* state = CompanyState(s.company);
  if (Selected(s, SECTION_TopStates) && s.company && *state && (strcmp(country, "US") == 0 || strcmp(country, "CA") == 0)) {
    auto letter = [](char c) { return c >= 'A' && c <= 'Z'; };
    uint32_t* checked = letter(state[0]) && letter(state[1]) && !state[2]
                            ? &s.caches->stateItems[(state[0] - 'A') * 26 + (state[1] - 'A')]
                            : nullptr;
    if (!CountVisitLabel(s, SECTION_TopStates, state, checked, rows ? &rows->states : nullptr)) return 0;
  }
  const char* city = CompanyCity(s.company);
  if (Selected(s, SECTION_TopCities) && s.company && (domestic || anyHome) && *city && strcmp(city, "N/A") != 0) {
    char buffer[300];
    const char* label = CityLabel(s, city, state, country, buffer);
    if (!CountVisitLabel(s, SECTION_TopCities, label, &s.caches->cityLabel.item, rows ? &rows->cities : nullptr))
      return 0;
  }
  return 1;
}

int AnalyzeCompany(HitState& s) {
  if (!AnySelected(s, {SECTION_TopCompanies, SECTION_TopStates, SECTION_TopCities})) return 1;
  ClearEmpty(s, SECTION_TopCompanies);
  const char* label = s.record->szDomain;
  // A numeric client's domain is the client's own text for it, which its
  // language library may translate: the client counts under its address,
  // whose hash the visitors' look-up took.
  const uint32_t* labelHash = nullptr;
  if (strcmp(label, Engine_FixedTexts().numericIP.c_str()) == 0) {
    label = s.record->szHostName[0] ? s.record->szHostName : "Unknown";
    if (label == s.record->szHostName && s.visitor) labelHash = &s.hostHash;
  }
  SummaryTable* table = Section(s.tables, SECTION_TopCompanies);
  RowHint* row = s.visitorNumber ? AnalysisRunCaches_Hint(s.caches->companyRows, s.visitorNumber - 1) : nullptr;
  uint32_t* kept = row ? &row->item : nullptr;
  // A new visit starts from the row its client had last time: the one kept
  // under its number is most likely aged out, or another visitor's. A row
  // met too long ago is left to the look-up (whose slot is fetched while
  // items age) rather than read cold only to be found aged out.
  ClientRows* client = s.newVisit ? ClientRowsOf(s) : nullptr;
  const uint32_t timeout = s.tables->CachedTime;
  if (kept && s.newVisit)
    *kept = client && !(static_cast<uint32_t>(client->companyTime + timeout) < s.time) ? client->company : 0;
  WebTableOwner owner(s.tables);
  uint32_t number = kept ? InsertTopItemKept(&owner, table, label, s.time, timeout, s.tables->MaxTopCount, kept,
                                             nullptr, labelHash)
                         : InsertTopItemEx(0, nullptr, &owner, table, label, nullptr, s.time, timeout, 0,
                                           s.tables->MaxTopCount);
  if (!number) return 0;
  if (client) {
    client->company = number;
    client->companyTime = s.time;
  }
  CountIntervalHitAndUser(table->ItemArray[number - 1], s.slot, s.newVisit);
  return 1;
}

int AnalyzeHour(HitState& s) {
  if (!Selected(s, SECTION_TopHours)) return 1;
  char label[16];
  if (s.run->sections[SECTION_TopHours].Empty) {
    ClearEmpty(s, SECTION_TopHours);
    for (int hour = 0; hour < 24; ++hour) {
      snprintf(label, sizeof label, "%02d:00-%02d:59", hour, hour);
      if (!CountLabel(s.tables, SECTION_TopHours, label)) return 0;
    }
  }
  int hour = static_cast<int>((s.time % 86400u) / 3600u);
  // "HH:00-HH:59" without a formatter on every hit.
  memcpy(label, "00:00-00:59", 12);
  label[0] = label[6] = static_cast<char>('0' + hour / 10);
  label[1] = label[7] = static_cast<char>('0' + hour % 10);
  NameTable* item = CountLabelHinted(s.tables, SECTION_TopHours, label, &s.caches->hourItems[hour]);
  if (!item) return 0;
  CountIntervalHitAndUser(item, s.slot, s.newVisit);
  return 1;
}

// The day summary names the busiest and the quietest day of the week from
// this table, and a template may show those rows in any chapter: the table
// is counted whatever sections the report holds, while the weekday section
// itself stays empty (and out of the report) unless it was chosen.
int AnalyzeWeekday(HitState& s) {
  const bool shown = Selected(s, SECTION_TopWeekdays);
  static const char* const kShortDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  auto name = [&](int day) {
    const ReportLanguage* language = s.tables->Language;
    return language && language->shortWeekdays[day] ? language->shortWeekdays[day] : kShortDays[day];
  };
  if (shown ? s.run->sections[SECTION_TopWeekdays].Empty != 0
            : Section(s.tables, SECTION_TopWeekdays)->vxCount == 0) {
    if (shown) ClearEmpty(s, SECTION_TopWeekdays);
    for (int day = 0; day < 7; ++day)
      if (!CountLabel(s.tables, SECTION_TopWeekdays, name(day))) return 0;
  }
  // 1 January 1970 was a Thursday.
  int day = static_cast<int>((s.time / 86400u + 4) % 7);
  NameTable* item = CountLabelHinted(s.tables, SECTION_TopWeekdays, name(day), &s.caches->weekdayItems[day]);
  if (!item) return 0;
  CountIntervalHitAndUser(item, s.slot, s.newVisit);
  return 1;
}

int AnalyzeForm(HitState& s) {
  TemplateTable& summary = s.tables->Template;
  ++summary.FormHits;
  if (!s.record->bSuccess) {
    ++summary.FailedFormHits;
  } else if (AnySelected(s, {SECTION_TopForms, SECTION_TopEntry, SECTION_TopExit, SECTION_TopPaths,
                          SECTION_TopSinglePage})) {
    ClearEmpty(s, SECTION_TopForms);
    if (Selected(s, SECTION_TopPaths)) ClearEmpty(s, SECTION_TopPaths);
    uint32_t number = 0;
    NameTable* item = CountPageRow(s, SECTION_TopForms, PAGE_ROW_FORM, s.page, PageFormLength(*s.facts), &number);
    if (!item) return 0;
    CountIntervalHit(item, s.slot);
    if (!s.document) {
      AppendVisitorPath(s, number, PATH_KIND_FORM);
      if (Kept(number)) RecordVisitorPage(s.tables, 1, s.visitor, number, s.time);
    }
    CountUserOnce(s, item, TOPNAME_FORMS, number);
  }
  if (Selected(s, SECTION_TopFormErrors)) {
    ClearEmpty(s, SECTION_TopFormErrors);
    const char* label = GenericText(s.tables, s.record->bSuccess ? kGenericSuccessfulForms : kGenericFailedForms);
    RowHint* hint = &s.caches->formResultItems[s.record->bSuccess ? 1 : 0];
    NameTable* item = CountLabelHinted(s.tables, SECTION_TopFormErrors, label, hint);
    if (!item) return 0;
    CountIntervalHitAndUser(item, s.slot, s.newVisit);
  }
  return 1;
}
