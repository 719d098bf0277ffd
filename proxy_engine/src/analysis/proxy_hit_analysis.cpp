// The per-hit analysis of a proxy run. A hit moves the template counters and
// its surf session, then every selected section it has something for; a
// section that the report does not show is skipped, except the sites and
// users, which come and go together because their links join them.
#include "proxy_hit_analysis.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "ascii_case.h"
#include "company_names.h"
#include "day_summary.h"
#include "engine_texts.h"
#include "hit_classify.h"
#include "proxy_agents.h"
#include "realtime_slots.h"
#include "text_keyed_map.h"
#include "top_lists_index.h"

namespace {

constexpr size_t kRequestSize = 300;
constexpr size_t kUrlPartMax = 250;
constexpr size_t kLabelSize = 300;
// Kept answers are forgotten past these counts, so endless variety costs
// time, not memory.
constexpr size_t kMaxSites = 1000000;
constexpr size_t kMaxDomains = 65536;

// [Generic] Others; [Legends] Unknown and International.
constexpr int kGenericOthers = 2;
constexpr int kLegendUnknown = 1;
constexpr int kLegendInternational = 2;
// Rows of the proxy's [ReturnCodes] keys.
constexpr int kRowFirst400 = 11;
constexpr int kRowFirst500 = 19;
constexpr int kRow1000 = 25, kRow10061 = 26, kRow10065 = 27, kRow11001 = 28, kRowUndefined = 29;

const char* const kShortDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// What a site name gives, worked out the first time the site is seen.
struct SiteFacts {
  int orgType = -1;  // index into the settings' org-type words, -1 none
  enum : uint8_t { kNoCode, kShortCode, kLongCode } codeKind = kNoCode;
  char code[3] = "";  // the country code of a short last label, upper-cased
};

struct DomainAnswer {
  bool found = false;
  CompanyRecord record{};
};

// A site row's facts, kept under its item number; the item and label it was
// worked out for prove the row is still that site.
struct SiteRow {
  const NameTable* item = nullptr;
  const char* label = nullptr;
  SiteFacts facts;
};

// The rows a surf session's client was last counted in (item number + 1,
// 0 none), kept under the session's item number.
struct ClientRows {
  uint32_t user = 0;
  uint32_t company = 0;
};

}  // namespace

struct ProxHitCaches {
  explicit ProxHitCaches(std::string others) : agents(std::move(others)) {}
  ProxAgentCache agents;
  TextKeyedMap<SiteFacts> sites;
  TextKeyedMap<DomainAnswer> domains;
  SiteFacts scratchSite;
  DomainAnswer scratchDomain;
  // Item-number side arrays, so that a hit reads what its site or client
  // was given before with one array access instead of a look-up by text.
  const ProxAnalysisTables* rowsOf = nullptr;
  std::vector<SiteRow> siteRows;
  std::vector<ClientRows> clientRows;
};

ProxHitCaches* ProxNewHitCaches(const ProxAnalysisTables* tables) {
  const ReportLanguage* lang = tables ? tables->Settings.language.get() : nullptr;
  try {
    return new ProxHitCaches(LanguageGenericText(lang, kGenericOthers));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void ProxFreeHitCaches(ProxHitCaches* caches) { delete caches; }

namespace {

// Tables past this many rows have label indexes larger than the processor's
// caches keep; below it the look-up finds its slot there anyway.
constexpr uint32_t kPrefetchedRows = 16384;

// The memory that the look-up of a label in a large table waits for, asked
// for a step at a time while the hit's other counting goes on: the index
// slot, then the item array's row the slot names, then the item. Each step
// reads only what the one before fetched. Only memory is warmed; the
// look-up decides, so a guess gone stale is harmless.
struct RowWarmer {
  const SummaryTable* table = nullptr;
  uint32_t hash = 0;
  uint32_t item = TopListIndex::kNone;

  void Start(const SummaryTable* t, const char* label) {
    if (t->vxCount <= kPrefetchedRows || !t->Lookup) return;
    table = t;
    hash = t->Lookup->Prefetch(label);
  }
  void Next() {
    if (!table || !table->Lookup || !table->ItemArray) return;
    const uint32_t used = std::min(table->vxCount + table->DeleteCount, table->ChunkSize);
    if (item == TopListIndex::kNone) {
      item = table->Lookup->Guess(hash);
      if (item < used) __builtin_prefetch(&table->ItemArray[item]);
    } else if (item < used) {
      if (const NameTable* row = table->ItemArray[item]) __builtin_prefetch(&row->vxString);
    }
  }
};

struct Hit {
  const ProxHitContext* context;
  RowWarmer site, user;  // the look-ups of CountUsersAndSites
  ProxAnalysisTables* tables;
  RirRecord* record;
  uint32_t time;
  uint16_t slot;
  bool newSession;
  uint32_t session;  // item number in the surf-session table
  NameTable* sessionItem;
  NameTable* siteItem;  // the hit's row in the sites table, once counted
  uint32_t siteNumber;
  ClientRows* client;  // the session's kept rows, null when memory ran out
};

const char* Txt(const char* text) { return text ? text : ""; }

// Row `number` of a side array, grown with its table; null when memory ran
// out, and the caller then looks up by text as before. The arrays serve one
// tables block: another one starts them afresh.
template <typename Row>
Row* SideRow(Hit& h, std::vector<Row> ProxHitCaches::*rows, uint32_t number) {
  ProxHitCaches& c = *h.context->caches;
  if (c.rowsOf != h.tables) {
    c.siteRows.clear();
    c.clientRows.clear();
    c.rowsOf = h.tables;
  }
  std::vector<Row>& side = c.*rows;
  if (number >= side.size()) {
    try {
      side.resize(std::max<size_t>(static_cast<size_t>(number) + 1, side.size() * 2));
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  return &side[number];
}

ProxSectionEntry& Entry(ProxAnalysisTables* t, ProxSection section) { return t->Settings.sections.entries[section]; }
bool Selected(ProxAnalysisTables* t, ProxSection section) { return Entry(t, section).selected != 0; }
void Mark(ProxAnalysisTables* t, ProxSection section) { Entry(t, section).empty = 0; }
SummaryTable* Table(ProxAnalysisTables* t, ProxSection section) { return &t->Sections[section]; }

const ReportLanguage* Language(const ProxAnalysisTables* t) { return t->Settings.language.get(); }

const char* LegendText(const ProxAnalysisTables* t, int index, const char* fallback) {
  const ReportLanguage* lang = Language(t);
  return lang && lang->legendTexts[index] ? lang->legendTexts[index] : fallback;
}

const char* ReturnCodeText(const ProxAnalysisTables* t, int row) {
  const ReportLanguage* lang = Language(t);
  return lang && lang->returnCodeTexts[row] ? lang->returnCodeTexts[row] : "";
}

// Adds the label into the table by label; null when memory ran out.
NameTable* AddItem(SummaryTable* table, const char* label, uint32_t* number = nullptr) {
  const uint32_t n = ProxAddTableItem(table, label);
  if (!n) return nullptr;
  if (number) *number = n - 1;
  return table->ItemArray[n - 1];
}

// Adds and counts a hit, and a user on a new session.
bool CountSessionItem(Hit& h, ProxSection section, const char* label) {
  NameTable* item = AddItem(Table(h.tables, section), label);
  if (!item) return false;
  Mark(h.tables, section);
  CountIntervalHitAndUser(item, h.slot, h.newSession ? 1 : 0);
  return true;
}

uint16_t SlotOf(const ProxHitContext& context, const ProxAnalysisTables* t, uint32_t time) {
  if (context.realtimePeriods == 12) return FindRealtimeSlot12(time);
  if (context.realtimePeriods == 24) return FindRealtimeSlot24(time);
  const uint32_t span = static_cast<uint32_t>(t->IntervalCount) * t->IntervalLength;
  if (span == 0) return 0;
  return static_cast<uint16_t>(((time - t->IntervalBase) % span) / t->IntervalLength);
}

// The fallback text of a status: its "%d" conversion (with an optional zero
// flag and width) filled in, every other '%' kept as text, so a language
// file's text is never a format of its own.
void FormatUndefinedStatus(const char* format, uint32_t status, char* out, size_t size) {
  size_t n = 0;
  bool done = false;
  for (const char* p = format; *p && n + 1 < size; ++p) {
    if (*p == '%' && !done) {
      const char* q = p + 1;
      const bool zero = *q == '0';
      if (zero) ++q;
      int width = 0;
      while (*q >= '0' && *q <= '9' && width < 20) width = width * 10 + (*q++ - '0');
      if (*q == 'd' || *q == 'u') {
        char number[32];
        snprintf(number, sizeof number, zero ? "%0*u" : "%*u", width, static_cast<unsigned>(status));
        for (const char* c = number; *c && n + 1 < size; ++c) out[n++] = *c;
        done = true;
        p = q;
        continue;
      }
    }
    out[n++] = *p;
  }
  out[n] = '\0';
}

int CountSourceClass(Hit& h) {
  const uint32_t source = h.record->dwCacheSource;
  const ReportLanguage* lang = Language(h.tables);
  if (!Selected(h.tables, PROX_SummaryProxyStatus) || source >= kProxySummarySlots || !lang) return 1;
  const char* text = lang->proxySummaryTexts[source];
  if (!text || !*text) return 1;
  NameTable* item = AddItem(Table(h.tables, PROX_SummaryProxyStatus), text);
  if (!item) return 0;
  Mark(h.tables, PROX_SummaryProxyStatus);
  CountIntervalHit(item, h.slot);
  item->vxTotalBytes += h.record->dwBytes;
  return 1;
}

int CountCacheCategory(Hit& h) {
  if (!Selected(h.tables, PROX_DetailedProxyStatus)) return 1;
  const uint32_t category = h.record->dwCacheCategory;
  const ReportLanguage* lang = Language(h.tables);
  const char* label = category < kProxyDetailedSlots && lang ? lang->proxyDetailedTexts[category] : nullptr;
  if (category == 0 && h.record->lpszCacheWord && *h.record->lpszCacheWord) label = h.record->lpszCacheWord;
  if (!label || !*label) return 1;
  NameTable* item = AddItem(Table(h.tables, PROX_DetailedProxyStatus), label);
  if (!item) return 0;
  Mark(h.tables, PROX_DetailedProxyStatus);
  CountIntervalHit(item, h.slot);
  item->vxTotalBytes += h.record->dwBytes;
  return 1;
}

// The counter and [ReturnCodes] row of a status that the server and
// network section counts; null for any other status.
uint32_t* ServerFailure(ProxTemplateTable& t, uint32_t status, int* row) {
  switch (status) {
    case 1000: *row = kRow1000; return &t.Failed1000;
    case 10061: *row = kRow10061; return &t.Failed10061;
    case 10065: *row = kRow10065; return &t.Failed10065;
    case 11001: *row = kRow11001; return &t.Failed11001;
    default: break;
  }
  if (status >= 500 && status <= 505) {
    *row = kRowFirst500 + static_cast<int>(status - 500);
    return &t.FailedServer[status - 500];
  }
  return nullptr;
}

int CountFailedHit(Hit& h) {
  ProxTemplateTable& t = h.tables->Template;
  const uint32_t status = h.record->dwStatus;
  int row = 0;
  if (uint32_t* counter = ServerFailure(t, status, &row)) {
    // A server or network failure is never a client's, whichever section
    // the report shows.
    if (!Selected(h.tables, PROX_TopServerErrors)) return 1;
    ++*counter;
    return CountSessionItem(h, PROX_TopServerErrors, ReturnCodeText(h.tables, row)) ? 1 : 0;
  }
  if (!Selected(h.tables, PROX_TopClientErrors)) return 1;
  char label[kLabelSize];
  if (status >= 400 && status <= 407) {
    ++t.FailedClient[status - 400];
    snprintf(label, sizeof label, "%s", ReturnCodeText(h.tables, kRowFirst400 + static_cast<int>(status - 400)));
  } else {
    const char* format = ReturnCodeText(h.tables, kRowUndefined);
    FormatUndefinedStatus(*format ? format : "%03d Incomplete / Undefined", status, label, sizeof label);
  }
  return CountSessionItem(h, PROX_TopClientErrors, label) ? 1 : 0;
}

// Engine names count in section 31 and keywords in section 30, as the
// report's templates name them.
int CountSearch(Hit& h) {
  const bool engines = Selected(h.tables, PROX_TopSearchKeywords);
  const bool words = Selected(h.tables, PROX_TopSearchEngines);
  const ProxHitContext& c = *h.context;
  if ((!engines && !words) || !c.engines || !c.keywords) return 1;
  if (!c.engines->Load(c.programFolder)) return 0;
  const SearchEngine* engine = c.keywords->Start(*c.engines, h.record->lpszURL);
  if (!engine) return 1;
  if (engines && engine->Name && !CountSessionItem(h, PROX_TopSearchKeywords, engine->Name)) return 0;
  if (!words) return 1;
  char word[ProxKeywordScan::kWordSize];
  while (c.keywords->NextCounted(word, sizeof word))
    if (!CountSessionItem(h, PROX_TopSearchEngines, word)) return 0;
  return 1;
}

// Adds the hit into the item's non-cached figures unless the proxy only
// confirmed a copy the client holds.
void CountNonCached(const Hit& h, NameTable* item) {
  if (h.record->dwStatus == 304) return;
  ++item->vxNonCachedTotalByHits;
  item->vxTotalBytes += h.record->dwBytes;
}

// The client's row in the users table. The row the session's client was
// counted in is taken again while it is still this client's: a session
// found by its cookie may be another address's. The table has no time-out,
// so a row keeps its number and label.
NameTable* UserRow(Hit& h) {
  SummaryTable* users = Table(h.tables, PROX_TopUsers);
  const char* client = Txt(h.record->lpszClientHost);
  ClientRows* rows = h.client;
  if (rows && rows->user && rows->user <= users->vxCount + users->DeleteCount) {
    NameTable* item = users->ItemArray[rows->user - 1];
    if (item && !item->vxDeleted && !item->vxTopFlag && !item->vxOverflow && item->vxString &&
        strcmp(item->vxString, client) == 0)
      return item;
  }
  uint32_t number = 0;
  NameTable* item = AddItem(users, client, &number);
  if (item && rows) rows->user = number + 1;
  return item;
}

int CountUsersAndSites(Hit& h) {
  ProxAnalysisTables* t = h.tables;
  if (!Selected(t, PROX_TopVisitedSites) && !Selected(t, PROX_TopAuthUsers) && !Selected(t, PROX_TopUsers)) return 1;
  for (ProxSection s : {PROX_TopVisitedSites, PROX_TopAuthUsers, PROX_TopUsers}) {
    Entry(t, s).selected = 1;
    Mark(t, s);
  }
  RirRecord* r = h.record;
  uint32_t siteNumber = 0;
  NameTable* site = AddItem(Table(t, PROX_TopVisitedSites), r->szSite, &siteNumber);
  if (!site) return 0;
  h.siteItem = site;
  h.siteNumber = siteNumber;
  CountIntervalHit(site, h.slot);
  if (ProxAddTopNameValue(&t->SurfSessions, h.sessionItem, PROX_SEEN_SITES, siteNumber))
    CountIntervalUser(site, h.slot);
  CountNonCached(h, site);

  NameTable* user = UserRow(h);
  if (!user) return 0;
  CountIntervalHitAndUser(user, h.slot, h.newSession ? 1 : 0);
  CountNonCached(h, user);
  auto* siteItem = static_cast<ProxNameTable*>(site);
  if (!ProxCountUserOnSite(t, static_cast<ProxNameTable*>(user), siteItem, h.time, r->dwBytes, PROX_USERS)) return 0;

  const char* name = Txt(r->lpszUserName);
  if (!*name) return 1;
  char bare[kLabelSize];
  size_t n = 0;
  for (const char* p = name; *p && n + 1 < sizeof bare; ++p)
    if (*p != '<' && *p != '>') bare[n++] = *p;
  bare[n] = '\0';
  NameTable* auth = AddItem(Table(t, PROX_TopAuthUsers), bare);
  if (!auth) return 0;
  CountIntervalHit(auth, h.slot);
  if (auth->vxLastDateTime < h.time) {
    // Silence longer than a session's is a new visit of the person, even
    // within one surf session of the client.
    if (h.time - auth->vxLastDateTime > t->Settings.cachedTime) CountIntervalUser(auth, h.slot);
    auth->vxLastDateTime = h.time;
  }
  CountNonCached(h, auth);
  return ProxCountUserOnSite(t, static_cast<ProxNameTable*>(auth), siteItem, h.time, r->dwBytes, PROX_AUTH_USERS);
}

bool HasWordNoCase(const std::vector<std::string>& words, const char* text) {
  for (const std::string& w : words)
    if (AsciiIEquals(w.c_str(), text)) return true;
  return false;
}

// The request as the report names it: scheme, host and path, the query cut.
void BuildRequest(const RirRecord* r, bool ftp, char* out) {
  const char* host = Txt(r->lpszServer);
  const char* url = Txt(r->lpszURL);
  size_t n = 0;
  auto put = [&](const char* text, size_t max) {
    for (size_t i = 0; text[i] && i < max && n + 1 < kRequestSize; ++i) out[n++] = text[i];
    out[n] = '\0';
  };
  out[0] = '\0';
  if (*host) {
    put(ftp ? "ftp://" : "http://", kRequestSize);
    put(host, kRequestSize);
    if (ftp && *url && *url != '/' && *url != '\\' && n && out[n - 1] != '/' && out[n - 1] != '\\') put("/", 1);
  }
  if (*url) {
    if (strncmp(url, "ftp://", 6) == 0 || strncmp(url, "http://", 7) == 0) n = 0;
    put(url, kUrlPartMax);
  }
  if (char* query = strchr(out, '?')) *query = '\0';
}

const char* ExtensionOf(const char* request) {
  const char* dot = strrchr(request, '.');
  if (!dot) return nullptr;
  for (const char* p = dot; *p; ++p)
    if (*p == '/' || *p == '\\') return nullptr;
  return dot + 1;
}

int CountRequest(Hit& h, bool ftp, bool upload) {
  ProxAnalysisTables* t = h.tables;
  RirRecord* r = h.record;
  if (!strchr(Txt(r->lpszServer), '/') && !strchr(Txt(r->lpszURL), '/')) return 1;
  char request[kRequestSize];
  BuildRequest(r, ftp, request);
  const char* extension = ExtensionOf(request);
  const ProxAnalysisSettings& s = t->Settings;

  if (Table(t, PROX_TopDocuments)->vxCount > s.topDocsCutoff) {
    Entry(t, PROX_TopDocuments).selected = 0;
    Entry(t, PROX_TopDocuments).empty = 1;
  }
  if (Selected(t, PROX_TopDocuments) && !upload && (!extension || HasWordNoCase(s.documentTypes, extension))) {
    uint32_t number = 0;
    NameTable* doc = AddItem(Table(t, PROX_TopDocuments), request, &number);
    if (!doc) return 0;
    Mark(t, PROX_TopDocuments);
    ++t->Template.DocumentHits;
    CountIntervalHit(doc, h.slot);
    ProxCountTimeOnPage(&t->SurfSessions, Table(t, PROX_TopDocuments), h.session, number, h.time);
    if (ProxAddTopNameValue(&t->SurfSessions, h.sessionItem, PROX_SEEN_DOCUMENTS, number))
      CountIntervalUser(doc, h.slot);
  }
  ProxSection fileSection = PROX_SectionCount;
  uint32_t seen = 0;
  if (upload && Selected(t, PROX_TopUploads)) {
    fileSection = PROX_TopUploads;
    seen = PROX_SEEN_UPLOADS;
  } else if (!upload && extension && Selected(t, PROX_TopDownloads) && HasWordNoCase(s.downloadTypes, extension)) {
    fileSection = PROX_TopDownloads;
    seen = PROX_SEEN_DOWNLOADS;
  }
  if (fileSection != PROX_SectionCount) {
    uint32_t number = 0;
    NameTable* file = AddItem(Table(t, fileSection), request, &number);
    if (!file) return 0;
    Mark(t, fileSection);
    CountIntervalHit(file, h.slot);
    if (ProxAddTopNameValue(&t->SurfSessions, h.sessionItem, seen, number)) CountIntervalUser(file, h.slot);
  }
  if (Selected(t, PROX_TopExtensions) && !upload && extension && r->dwStatus != 304) {
    char label[kRequestSize + 2] = "*.";
    strcat(label, extension);
    NameTable* item = AddItem(Table(t, PROX_TopExtensions), label);
    if (!item) return 0;
    Mark(t, PROX_TopExtensions);
    CountIntervalHit(item, h.slot);
    item->vxTotalBytes += r->dwBytes;
  }
  return 1;
}

int CountAgent(Hit& h) {
  ProxAnalysisTables* t = h.tables;
  if (!Selected(t, PROX_TopBrowsers) && !Selected(t, PROX_TopPlatforms) && !Selected(t, PROX_TopSpiders) &&
      !Selected(t, PROX_TopNetscape) && !Selected(t, PROX_TopExplorer))
    return 1;
  RirRecord* r = h.record;
  if (r->lpszUserAgent && *r->lpszUserAgent) {
    if (char* blanks = strstr(r->lpszUserAgent, "  ")) *blanks = '\0';
    Mark(t, PROX_TopBrowsers);
    Mark(t, PROX_TopPlatforms);
  }
  const ProxAgentClass* agent = h.context->caches->agents.Classify(Txt(r->lpszUserAgent));
  if (agent->robot[0] && Selected(t, PROX_TopSpiders) && !CountSessionItem(h, PROX_TopSpiders, agent->robot)) return 0;
  if (!agent->browser[0]) return 1;
  if (Selected(t, PROX_TopBrowsers) && !CountSessionItem(h, PROX_TopBrowsers, agent->browser)) return 0;
  if (agent->version[0]) {
    const ProxSection versions = agent->explorer ? PROX_TopExplorer : PROX_TopNetscape;
    if (Selected(t, versions) && !CountSessionItem(h, versions, agent->version)) return 0;
  }
  if (Selected(t, PROX_TopPlatforms) && !CountSessionItem(h, PROX_TopPlatforms, agent->platform)) return 0;
  return 1;
}

SiteFacts WorkOutSite(const ProxAnalysisSettings& s, const char* site) {
  SiteFacts facts;
  const std::string suffix = DomainSuffix(site);
  if (!suffix.empty())
    for (size_t i = 0; i < s.orgTypes.size(); ++i)
      if (AsciiIEquals(s.orgTypes[i].word.c_str(), suffix.c_str())) {
        facts.orgType = static_cast<int>(i);
        break;
      }
  const char* dot = strrchr(site, '.');
  if (!dot || !dot[1]) return facts;
  const char* code = dot + 1;
  bool digits = true;
  for (const char* p = code; *p; ++p)
    if (*p < '0' || *p > '9') digits = false;
  if (digits) return facts;
  if (HasWordNoCase(s.usDomains, code)) {
    facts.codeKind = SiteFacts::kShortCode;
    strcpy(facts.code, "US");
  } else if (strlen(code) <= 2) {
    facts.codeKind = SiteFacts::kShortCode;
    for (size_t i = 0; code[i]; ++i) facts.code[i] = static_cast<char>(toupper(static_cast<unsigned char>(code[i])));
  } else {
    facts.codeKind = SiteFacts::kLongCode;
  }
  return facts;
}

const SiteFacts& FactsOf(Hit& h) {
  ProxHitCaches& c = *h.context->caches;
  const char* site = h.record->szSite;
  // A counted site keeps its facts with its row; labels that are one row
  // differ only in case, which the facts do not see.
  if (h.siteItem)
    if (SiteRow* row = SideRow(h, &ProxHitCaches::siteRows, h.siteNumber)) {
      if (row->item != h.siteItem || row->label != h.siteItem->vxString) {
        row->facts = WorkOutSite(h.tables->Settings, site);
        row->item = h.siteItem;
        row->label = h.siteItem->vxString;
      }
      return row->facts;
    }
  if (auto found = c.sites.find(std::string_view(site)); found != c.sites.end()) return found->second;
  const SiteFacts facts = WorkOutSite(h.tables->Settings, site);
  try {
    if (c.sites.size() >= kMaxSites) c.sites.clear();
    return c.sites.emplace(site, facts).first->second;
  } catch (const std::bad_alloc&) {
    c.scratchSite = facts;
    return c.scratchSite;
  }
}

// The company of the client's resolved name, asked once per name.
const CompanyRecord* CompanyOf(Hit& h) {
  ProxHitCaches& c = *h.context->caches;
  const ProxAnalysisSettings& s = h.tables->Settings;
  const char* key = h.record->szDomain;
  if (!*key) return nullptr;
  auto found = c.domains.find(std::string_view(key));
  const DomainAnswer* answer = nullptr;
  if (found != c.domains.end()) {
    answer = &found->second;
  } else {
    DomainAnswer fresh;
    fresh.found = ProxLookupDomain(h.tables, s.companyFile, s.companyFileSize, 0, key, &fresh.record) != 0;
    try {
      if (c.domains.size() >= kMaxDomains) c.domains.clear();
      answer = &c.domains.emplace(key, fresh).first->second;
    } catch (const std::bad_alloc&) {
      c.scratchDomain = fresh;
      answer = &c.scratchDomain;
    }
  }
  return answer->found ? &answer->record : nullptr;
}

int CountSuffix(Hit& h) {
  ProxAnalysisTables* t = h.tables;
  if (!Selected(t, PROX_TopSuffixes)) return 1;
  const SiteFacts& facts = FactsOf(h);
  if (facts.orgType < 0) return 1;
  const uint16_t type = t->Settings.orgTypes[static_cast<size_t>(facts.orgType)].type;
  const ReportLanguage* lang = Language(t);
  const char* label = lang && type < 9 && lang->suffixTexts[type] ? lang->suffixTexts[type] : "";
  return CountSessionItem(h, PROX_TopSuffixes, label) ? 1 : 0;
}

int CountSessionOrigin(Hit& h) {
  ProxAnalysisTables* t = h.tables;
  const ProxAnalysisSettings& s = t->Settings;
  const SiteFacts& facts = FactsOf(h);
  char code[sizeof CompanyRecord{}.Country] = "";
  const CompanyRecord* company = nullptr;
  bool asked = false;
  if (facts.codeKind == SiteFacts::kShortCode) {
    strcpy(code, facts.code);
  } else if (facts.codeKind == SiteFacts::kLongCode) {
    company = CompanyOf(h);
    asked = true;
    if (company)
      for (size_t i = 0; company->Country[i] && i + 1 < sizeof code; ++i)
        code[i] = static_cast<char>(toupper(static_cast<unsigned char>(company->Country[i])));
  }
  const uint16_t slot = h.slot;
  const bool anyHome = s.country == "*";
  const bool home = *code && (anyHome || AsciiIEquals(code, s.country.c_str()));
  if (slot < INTERVAL_SLOTS) {
    if (!*code)
      ++t->Template.UnknownSessions[slot];
    else if (home)
      ++t->Template.HomeSessions[slot];
    else
      ++t->Template.ForeignSessions[slot];
  }
  if (*code && Selected(t, PROX_TopCountries) && !CountSessionItem(h, PROX_TopCountries, code)) return 0;
  if (Selected(t, PROX_TopVisitors)) {
    const char* label = LegendText(t, kLegendUnknown, "Unknown");
    if (*code) {
      if (anyHome)
        label = LookupCountryName(Language(t), s.country.c_str());
      else if (home)
        label = code;
      else
        label = LegendText(t, kLegendInternational, "International");
    }
    if (!CountSessionItem(h, PROX_TopVisitors, label)) return 0;
  }
  const bool states = *code && Selected(t, PROX_TopStates) && (AsciiIEquals(code, "US") || AsciiIEquals(code, "CA"));
  const bool cities = *code && Selected(t, PROX_TopCities) && home;
  if (!states && !cities) return 1;
  if (!asked) company = CompanyOf(h);
  if (!company) return 1;
  if (states && company->State[0] && !CountSessionItem(h, PROX_TopStates, company->State)) return 0;
  if (cities && company->City[0]) {
    char label[kLabelSize];
    const char* country = LookupCountryName(Language(t), code);
    if (company->State[0])
      snprintf(label, sizeof label, "%s, %s, %s", company->City, LookupUSStateName(Language(t), company->State),
               country);
    else
      snprintf(label, sizeof label, "%s, %s", company->City, country);
    if (!CountSessionItem(h, PROX_TopCities, label)) return 0;
  }
  return 1;
}

int CountCompany(Hit& h) {
  ProxAnalysisTables* t = h.tables;
  if (!Selected(t, PROX_TopCompanies) && !Selected(t, PROX_TopCities) && !Selected(t, PROX_TopStates)) return 1;
  Mark(t, PROX_TopCompanies);
  const EngineFixedTexts& texts = Engine_FixedTexts();
  const char* name = h.record->szDomain;
  if (texts.numericIP == name) name = Txt(h.record->lpszClientHost);
  if (!*name) name = texts.unknown.c_str();
  uint32_t isNew = 0;
  const ProxAnalysisSettings& s = t->Settings;
  SummaryTable* companies = Table(t, PROX_TopCompanies);
  const uint32_t n =
      h.client ? InsertTopItemKept(&t->Owner, companies, name, h.time, s.cachedTime, s.maxTopCount,
                                   &h.client->company, &isNew)
               : ProxAddTableItem(t, 0, &isNew, companies, name, nullptr, h.time, s.cachedTime, s.maxTopCount);
  if (!n) return 0;
  CountIntervalHitAndUser(companies->ItemArray[n - 1], h.slot, isNew ? 1 : 0);
  return 1;
}

int CountWeekday(Hit& h) {
  ProxAnalysisTables* t = h.tables;
  if (!Selected(t, PROX_TopWeekdays)) return 1;
  const ReportLanguage* lang = Language(t);
  auto name = [&](int day) { return lang && lang->shortWeekdays[day] ? lang->shortWeekdays[day] : kShortDays[day]; };
  if (Entry(t, PROX_TopWeekdays).empty) {
    Mark(t, PROX_TopWeekdays);
    for (int day = 0; day < 7; ++day)
      if (!AddItem(Table(t, PROX_TopWeekdays), name(day))) return 0;
  }
  // Hit times are local-clock seconds; 1 January 1970 was a Thursday.
  return CountSessionItem(h, PROX_TopWeekdays, name(static_cast<int>((h.time / 86400u + 4) % 7))) ? 1 : 0;
}

int CountHour(Hit& h) {
  ProxAnalysisTables* t = h.tables;
  if (!Selected(t, PROX_TopHours)) return 1;
  char label[16];
  if (Entry(t, PROX_TopHours).empty) {
    Mark(t, PROX_TopHours);
    for (int hour = 0; hour < 24; ++hour) {
      snprintf(label, sizeof label, "%02d:00-%02d:59", hour, hour);
      if (!AddItem(Table(t, PROX_TopHours), label)) return 0;
    }
  }
  const int hour = static_cast<int>((h.time % 86400u) / 3600u);
  memcpy(label, "00:00-00:59", 12);
  label[0] = label[6] = static_cast<char>('0' + hour / 10);
  label[1] = label[7] = static_cast<char>('0' + hour % 10);
  return CountSessionItem(h, PROX_TopHours, label) ? 1 : 0;
}

}  // namespace

int ProxCountTimeOnPage(SummaryTable* sessions, SummaryTable* documents, uint32_t sessionItem, uint32_t document,
                        uint32_t time) {
  NameTable* session = sessions->ItemArray[sessionItem];
  const uint32_t last = session->vxLastPageTime;
  const uint32_t at = time > last ? time : last;
  int stepped = 0;
  if (last) {
    session->vxTimeOnPages += at - last;
    ++session->vxTimeOnPagesCount;
    if (session->vxLastPageEntryItem < documents->vxCount + documents->DeleteCount) {
      NameTable* previous = documents->ItemArray[session->vxLastPageEntryItem];
      previous->vxTimeOnPages += at - last;
      ++previous->vxTimeOnPagesCount;
    }
    stepped = 1;
  }
  session->vxLastPageTime = at;
  session->vxLastPageEntryItem = document;
  return stepped;
}

int ProxLookupDomain(const ProxAnalysisTables* tables, HANDLE file, uint32_t sizeLow, uint32_t sizeHigh,
                     const char* key, CompanyRecord* out) {
  if (!key || !*key || !out) return 0;
  if (tables)
    for (const ProxIntranetEntry& e : tables->Settings.intranet) {
      const char* texts[5] = {e.domain.c_str(), e.description.c_str(), e.city.c_str(), e.state.c_str(),
                              e.country.c_str()};
      if (MatchIntranetCompany(texts, key, out)) return 1;
    }
  if (!file || file == INVALID_HANDLE_VALUE) return 0;
  const int64_t size = static_cast<int64_t>((static_cast<uint64_t>(sizeHigh) << 32) | sizeLow);
  return LookupCompanyInFile(file, size, key, out);
}

int ProxAnalyzeHit(const ProxHitContext& context, ProxAnalysisTables* tables, RirRecord* record) {
  if (!tables || !record || !context.caches) return 0;
  if (!record->dwFromReader) return 1;
  Hit h{};
  h.context = &context;
  h.tables = tables;
  h.record = record;
  h.time = static_cast<uint32_t>(record->tHitTime);
  h.slot = SlotOf(context, tables, h.time);
  const bool inSlot = h.slot < INTERVAL_SLOTS;
  ProxTemplateTable& t = tables->Template;
  tables->LogFormat = record->wLogFormat;
  h.site.Start(Table(tables, PROX_TopVisitedSites), record->szSite);
  h.user.Start(Table(tables, PROX_TopUsers), Txt(record->lpszClientHost));
  UpdateDailySummary(tables, &t, h.time);
  const ProxAnalysisSettings& s = tables->Settings;

  if (Selected(tables, PROX_TopBandwidth) && record->dwBytes) {
    NameTable* item = AddItem(Table(tables, PROX_TopBandwidth), " ");
    if (!item) return 0;
    Mark(tables, PROX_TopBandwidth);
    CountIntervalHit(item, h.slot);
  }

  uint32_t isNew = 0;
  const uint32_t n = ProxAddTableItem(tables, 1, &isNew, &tables->SurfSessions, Txt(record->lpszClientHost),
                                      record->lpszCookie, h.time, s.cachedTime, 0);
  if (!n) return 0;
  h.session = n - 1;
  h.sessionItem = tables->SurfSessions.ItemArray[h.session];
  h.newSession = isNew != 0;
  if (h.newSession) {
    ++t.TodaysUsers;
    if (inSlot) ++t.NewSessions[h.slot];
  }
  CountIntervalHit(h.sessionItem, h.slot);
  h.sessionItem->vxTotalBytes += record->dwBytes;
  // A new session's item may have been another client's.
  h.client = SideRow(h, &ProxHitCaches::clientRows, h.session);
  if (h.client && h.newSession) *h.client = ClientRows{};
  h.site.Next();
  h.user.Next();

  if (!CountSourceClass(h) || !CountCacheCategory(h)) return 0;
  if (!record->bSuccess && !CountFailedHit(h)) return 0;
  if (!CountSearch(h)) return 0;

  if (record->wMethod == RIR_METHOD_OTHER) {
    if (inSlot) ++t.OtherMethodHits[h.slot];
    return 1;
  }
  const bool ftp = _strnicmp(Txt(record->lpszMethod), "FTP", 3) == 0;
  const bool upload = record->wMethod == RIR_METHOD_PUT;
  ++t.TodaysHits;
  if (inSlot) {
    ++t.Hits[h.slot];
    if (record->dwCacheSource == 1)
      t.InternetBytes[h.slot] += record->dwBytes;
    else if (record->dwCacheSource == 2)
      ++t.CachedHits[h.slot];
    else
      ++t.OtherSourceHits[h.slot];
  }

  h.site.Next();
  h.user.Next();
  if (!CountUsersAndSites(h) || !CountRequest(h, ftp, upload) || !CountAgent(h) || !CountSuffix(h)) return 0;
  if (h.newSession && !CountSessionOrigin(h)) return 0;
  if (!CountCompany(h) || !CountWeekday(h) || !CountHour(h)) return 0;
  return 1;
}
