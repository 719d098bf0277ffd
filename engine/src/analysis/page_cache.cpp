// The page facts of a hit's URL and their cache; see page_cache.h.
#include "page_cache.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <new>
#include <type_traits>

#include "analysis_tables.h"
#include "text_scan.h"
#include "vx_ui.h"

namespace {

// The view points into text and is not NUL-terminated at the cut: "gif?x=1" gives the three bytes
// "gif". The limit also bounds the scan for the terminator.
std::string_view CutAtQuery(const char* text, size_t limit) {
  size_t n = strnlen(text, limit);
  const void* q = memchr(text, '?', n);
  return std::string_view(text, q ? static_cast<size_t>(static_cast<const char*>(q) - text) : n);
}

// The server's hash is multiplied before it is mixed in, so a server text equal to the URL does
// not cancel it out. The upper half is folded into the lower because the slot index comes from the
// low bits.
uint32_t HashKey(std::string_view url, std::string_view server, bool ftp) {
  size_t hash = std::hash<std::string_view>{}(url);
  if (!server.empty()) hash ^= std::hash<std::string_view>{}(server) * 0x9E3779B97F4A7C15ull;
  if (ftp) hash ^= 0x5bd1e995;
  return static_cast<uint32_t>(hash ^ (hash >> 32));
}

}  // namespace

// The result borrows from whichever argument supplied it, so it lives no longer than the hit's
// URL, the page name or the default-page list. The query is cut before the dot is sought:
// "/a/pic.gif?v=1.2" gives "gif", not "2".
std::string_view ExtensionLabelOf(const char* extension, const char* url, const FilterString* defaults) {
  if (extension && *extension) return CutAtQuery(extension, VXUI_PATH_LEN);
  std::string_view path = url ? CutAtQuery(url, VXUI_PATH_LEN) : std::string_view();
  size_t dot = path.rfind('.');
  // A dot at the very end names no type, so "/a." goes on to the default page.
  if (dot != std::string_view::npos && dot + 1 < path.size()) return path.substr(dot + 1);
  // Which of several default pages a server answered a directory with is
  // not in the log: only a site that names one default page has its type.
  if (defaults && defaults->text && !defaults->next)
    if (const char* last = strrchr(defaults->text, '.')) return CutAtQuery(last + 1, VXUI_PATH_LEN);
  return {};
}

// The answer is kept in facts, so the file type list is searched once per entry. It depends on the
// list's content alone, which is why Bind can leave it in place for new tables with equal
// settings.
bool PageIsDownload(PageFacts& facts, const AnalysisTables* tables) {
  if (facts.download < 0)
    facts.download = MatchFileType(facts.extension, tables->DownloadTypesCount, tables->DownloadTypes) ? 1 : 0;
  return facts.download != 0;
}

bool PageIsSiteHome(PageFacts& facts, const AnalysisTables* tables, bool sitePage) {
  // sitePage counts only at the first call for these facts; later calls return the stored answer.
  // With an empty site URL, root is "/" and just a sitePage hit can be the home page.
  if (facts.home < 0) {
    const char* site = tables->HomePageURL;
    char root[TABLES_PATH_LEN + 1];
    snprintf(root, sizeof root, "%s/", site);
    bool same = VXUI_stricmpf(facts.page, root) == 0 || (site[0] && VXUI_stricmpf(facts.page, site) == 0);
    size_t siteLength = strlen(site);
    facts.home = same && (sitePage || (siteLength && _strnicmp(facts.page, site, siteLength) == 0)) ? 1 : 0;
  }
  return facts.home != 0;
}

size_t PageFormLength(PageFacts& facts) {
  // Only the length is kept, since the form's name is the start of facts.page; the stripped copy
  // is dropped on return.
  if (facts.formLength < 0) {
    char page[kPageNameLen];
    StripQueryUnlessDomino(facts.page, page, sizeof page);
    facts.formLength = static_cast<int32_t>(strlen(page));
  }
  return static_cast<size_t>(facts.formLength);
}

size_t PageDirectoryLength(PageFacts& facts, const AnalysisTables* tables) {
  if (facts.directoryLength < 0) {
    char directory[kPageNameLen];
    PageDirectoryInto(facts.page, tables->HomePageURL, directory);
    facts.directoryLength = static_cast<int32_t>(strlen(directory));
  }
  return static_cast<size_t>(facts.directoryLength);
}

std::string_view PageExtensionLabel(PageFacts& facts, const AnalysisTables* tables) {
  // A flag of its own marks the label as known, because an empty label is a valid answer and must
  // not be worked out again.
  if (!facts.extensionKnown) {
    facts.extensionLabel = ExtensionLabelOf(facts.extension, facts.url, tables->DefaultPages);
    facts.extensionKnown = true;
  }
  return facts.extensionLabel;
}

// Everything is copied, so the result outlives the tables' lists. Order counts in the later
// comparison: the same types in another order are other settings.
PageCache::Settings PageCache::SettingsOf(const AnalysisTables* tables, int overrideMultiHome) {
  Settings s;
  s.site.assign(tables->HomePageURL, strnlen(tables->HomePageURL, sizeof tables->HomePageURL));
  s.overrideMultiHome = overrideMultiHome;
  for (const FilterString* page = tables->DefaultPages; page; page = page->next)
    s.defaults.emplace_back(page->text ? page->text : "");
  auto types = [](FileType* const* list, uint16_t count, std::vector<std::pair<std::string, uint32_t>>& into) {
    for (uint16_t i = 0; list && i < count; ++i)
      if (list[i])
        into.emplace_back(std::string(list[i]->name, strnlen(list[i]->name, sizeof list[i]->name)), list[i]->kind);
  };
  types(tables->DocumentTypes, tables->DocumentTypesCount, s.documents);
  types(tables->DownloadTypes, tables->DownloadTypesCount, s.downloads);
  return s;
}

// Lists are compared by address and count, not content, to stay cheap on every hit. A new list
// could land at a freed one's address, so Unbind must be called before the lists go; a false
// bound_ then forces the comparison by content in Bind.
bool PageCache::SameSettings(const AnalysisTables* tables, int overrideMultiHome) const {
  const Settings& s = settings_;
  const Lists& l = lists_;
  return bound_ && s.overrideMultiHome == overrideMultiHome && l.defaults == tables->DefaultPages &&
         l.documents == tables->DocumentTypes && l.documentCount == tables->DocumentTypesCount &&
         l.downloads == tables->DownloadTypes && l.downloadCount == tables->DownloadTypesCount &&
         // The site text with its terminator: it came from this field, so
         // the compare stays inside it.
         s.site.size() < sizeof tables->HomePageURL &&
         textscan::SameBytes(s.site.c_str(), tables->HomePageURL, s.site.size() + 1);
}

void PageCache::Bind(const AnalysisTables* tables, int overrideMultiHome) {
  Settings now = SettingsOf(tables, overrideMultiHome);
  if (settingsKnown_ && now == settings_) {
    // The rows belonged to other tables, and an extension label may point
    // into their default-page list.
    for (const Slot& slot : slots_) {
      if (!slot.entry) continue;
      PageFacts& facts = slot.entry->facts;
      // Just the rows and the label are reset. The page name, kind and lengths follow from
      // settings that were found equal, so they still hold.
      std::fill(std::begin(facts.items), std::end(facts.items), RowHint{});
      facts.extensionKnown = false;
      facts.extensionLabel = {};
    }
  } else {
    // Forget comes first: it clears settingsKnown_, which is set again below.
    Forget();
    settings_ = std::move(now);
    settingsKnown_ = true;
  }
  lists_ = Lists{tables->DefaultPages, tables->DocumentTypes, tables->DownloadTypes, tables->DocumentTypesCount,
                 tables->DownloadTypesCount};
  bound_ = true;
}

// Entries are dropped with their chunks, unrun.
static_assert(std::is_trivially_destructible_v<PageFacts>);

// Makes every PageFacts pointer into the cache invalid. The slot array keeps its size and the
// settings stay known, so the next Insert can go ahead without a Bind.
void PageCache::Restart(bool keepChunks) {
  count_ = 0;
  std::fill(slots_.begin(), slots_.end(), Slot{});
  if (!keepChunks) chunks_.clear();
  chunk_ = 0;
  // With no chunk left, the fill mark stands at the end, so the next Insert finds no room and
  // allocates before it indexes chunks_.
  chunkUsed_ = chunks_.empty() ? kChunk : 0;
  hits_ = 0;
}

void PageCache::Forget() {
  Restart(false);
  std::vector<Slot>().swap(slots_);
  settingsKnown_ = false;
  bound_ = false;
  resting_ = 0;
}

// Looks for no equal key and needs a free slot to end its probe: callers have searched already and
// keep the array at most half full.
void PageCache::Place(Entry* entry) {
  // The mask works because the size is a power of two: Insert starts at 1024 and doubles.
  size_t mask = slots_.size() - 1;
  size_t at = entry->hash & mask;
  while (slots_[at].entry) at = (at + 1) & mask;
  slots_[at] = Slot{entry->hash, entry};
}

PageFacts* PageCache::Build(const AnalysisTables* tables, int overrideMultiHome, const RirRecord* hit, int ftp,
                            PageNameScratch& scratch, PageFacts& into) {
  PageNameSettings names;
  names.siteURL = tables->HomePageURL;
  names.overrideMultiHome = overrideMultiHome;
  names.defaultPages = tables->DefaultPages;
  // Clears the lazy answers and row hints of the previous URL, as scratchFacts_ is used again and
  // again.
  into = PageFacts();
  into.page = BuildPageName(names, hit, ftp, &into.pathPos, &into.extension, scratch);
  if (!into.page) return nullptr;
  into.url = hit->lpszURL;
  into.query = hit->lpszURL && strchr(hit->lpszURL, '?');
  into.document = IsDocumentURL(tables->DocumentTypesCount, tables->DocumentTypes, into.page, into.extension) != 0;
  return &into;
}

PageFacts* PageCache::Insert(const PageFacts& built, uint32_t hash, std::string_view url, std::string_view server,
                             bool ftp) {
  // The 513th entry makes 2 * 513 = 1026 > 1024, so the slots grow to 2048. The new array is
  // allocated before the swap, so a failed allocation leaves the old one whole.
  if (2 * (count_ + 1) > slots_.size()) {
    std::vector<Slot> old(std::max<size_t>(1024, 2 * slots_.size()), Slot{});
    old.swap(slots_);
    for (const Slot& slot : old)
      if (slot.entry) Place(slot.entry);
  }
  size_t pageLength = strlen(built.page);
  size_t size = sizeof(Entry) + url.size() + server.size() + pageLength + 3;
  // Rounded up so that the next entry in the chunk starts aligned. The 3 above are the texts'
  // terminators.
  size = (size + alignof(Entry) - 1) & ~(alignof(Entry) - 1);
  if (chunkUsed_ + size > kChunk) {
    // Chunks kept by Restart are filled again before a new one is allocated.
    if (!chunks_.empty() && chunk_ + 1 < chunks_.size()) {
      ++chunk_;
    } else {
      std::unique_ptr<char[]> chunk(new char[kChunk]);
      chunks_.push_back(std::move(chunk));
      chunk_ = chunks_.size() - 1;
    }
    chunkUsed_ = 0;
  }
  char* at = chunks_[chunk_].get() + chunkUsed_;
  chunkUsed_ += size;
  char* texts = at + sizeof(Entry);
  auto keep = [&texts](std::string_view text) {
    char* copy = texts;
    memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    texts += text.size() + 1;
    return copy;
  };
  auto* entry = new (at) Entry{hash, static_cast<uint32_t>(url.size()), static_cast<uint16_t>(server.size()), ftp, built};
  // The order is fixed: Entry::server() expects the server name right after the URL's terminator.
  entry->facts.url = keep(url);
  keep(server);
  const char* page = keep(std::string_view(built.page, pageLength));
  // Moved to the same offset in the copy, which holds only while the extension points into the
  // page name. Classify keeps Domino URLs out, whose extension may lie in the scratch.
  if (built.extension) entry->facts.extension = page + (built.extension - built.page);
  entry->facts.page = page;
  ++count_;
  Place(entry);
  return &entry->facts;
}

PageKey PageCache::KeyOf(const RirRecord* hit, int overrideMultiHome, int ftp) {
  PageKey key;
  key.ftp = ftp != 0;
  if (!hit || !hit->lpszURL) return key;
  const char* text = hit->lpszURL;
  // A URL of 5000 bytes gives a key of 2049, which matches no entry and which Classify refuses to
  // keep.
  key.url = std::string_view(text, textscan::FirstOfTerminated(text, kMaxUrl + 1));
  // The server name is part of the page name only when the site URL is not.
  if (hit->szServerName[0] && !overrideMultiHome)
    key.server = std::string_view(hit->szServerName,
                                  textscan::FirstOfTerminated(hit->szServerName, sizeof hit->szServerName));
  key.valid = true;
  key.hash = HashKey(key.url, key.server, key.ftp);
  return key;
}

void PageCache::Prefetch(const PageKey& key) const {
  if (key.valid && !resting_ && !slots_.empty()) __builtin_prefetch(&slots_[key.hash & (slots_.size() - 1)]);
}

PageFacts* PageCache::Classify(const AnalysisTables* tables, int overrideMultiHome, const RirRecord* hit,
                               const PageKey& key, PageNameScratch& scratch) {
  const int ftp = key.ftp;
  // Resting hits are counted down here, those without a URL too. Their facts go into
  // scratchFacts_, which the next such build overwrites.
  if (!key.valid || resting_) {
    if (resting_) --resting_;
    return Build(tables, overrideMultiHome, hit, ftp, scratch, scratchFacts_);
  }
  if (!SameSettings(tables, overrideMultiHome)) Bind(tables, overrideMultiHome);
  const std::string_view url = key.url, server = key.server;
  const bool keyFtp = key.ftp;
  const uint32_t hash = key.hash;
  // Before the first Insert the slot array is empty and the mask would be meaningless.
  if (count_) {
    size_t mask = slots_.size() - 1;
    for (size_t at = hash & mask; slots_[at].entry; at = (at + 1) & mask) {
      // An equal hash is not enough, as two keys can share 32 bits; the lengths and bytes decide
      // below.
      if (slots_[at].hash != hash) continue;
      Entry& e = *slots_[at].entry;
      if (e.urlLength != url.size() || e.serverLength != server.size() || e.ftp != keyFtp ||
          !textscan::SameBytes(e.facts.url, url.data(), url.size()) ||
          !textscan::SameBytes(e.server(), server.data(), server.size()))
        continue;
      ++hits_;
      // What a page-name build would leave: no Domino parts (only other
      // pages are kept).
      if (!scratch.domino.database.empty()) scratch.domino = DominoParts();
      return &e.facts;
    }
  }
  PageFacts* built = Build(tables, overrideMultiHome, hit, ftp, scratch, scratchFacts_);
  if (!built || url.size() > kMaxUrl || IsDominoURL(hit->lpszURL)) return built;
  // An upper bound of the size Insert computes: a whole alignment is added instead of rounding.
  size_t need = sizeof(Entry) + url.size() + server.size() + strlen(built->page) + 3 + alignof(Entry);
  bool full = count_ >= kMaxEntries || (chunk_ + 1 >= kMaxChunks && chunkUsed_ + need > kChunk);
  if (full) {
    // URLs that repeat less than once each on average are not worth keeping
    // for the next stretch of the log; the memory goes while the cache rests.
    bool worth = hits_ >= count_;
    // built survives this, since it points into the hit and the scratch, not the chunks. With
    // 32768 entries, 40000 hits keep the chunks, while 20000 free them and the next 262144 hits
    // bypass the cache.
    Restart(worth);
    if (!worth) {
      resting_ = kRestHits;
      return built;
    }
  }
  try {
    // Returns the kept entry, not built, so lazy answers and rows noted for this hit serve the
    // URL's later hits.
    return Insert(*built, hash, url, server, keyFtp);
  } catch (const std::bad_alloc&) {
    // Running out of memory costs only the entries: the chunks are freed, this hit uses the
    // uncached facts and the next one starts filling again.
    Restart(false);
    return built;
  }
}
