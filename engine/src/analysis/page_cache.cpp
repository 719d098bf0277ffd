// The page facts of a hit's URL and their cache; see page_cache.h.
#include "page_cache.h"

#include <stdio.h>
#include <string.h>

#include <functional>
#include <new>

#include "analysis_tables.h"
#include "vx_ui.h"

namespace {

std::string_view CutAtQuery(const char* text, size_t limit) {
  size_t n = strnlen(text, limit);
  const void* q = memchr(text, '?', n);
  return std::string_view(text, q ? static_cast<size_t>(static_cast<const char*>(q) - text) : n);
}

uint32_t HashKey(std::string_view url, std::string_view server, bool ftp) {
  size_t hash = std::hash<std::string_view>{}(url);
  if (!server.empty()) hash ^= std::hash<std::string_view>{}(server) * 0x9E3779B97F4A7C15ull;
  if (ftp) hash ^= 0x5bd1e995;
  return static_cast<uint32_t>(hash ^ (hash >> 32));
}

}  // namespace

std::string_view ExtensionLabelOf(const char* extension, const char* url, const FilterString* defaults) {
  if (extension && *extension) return CutAtQuery(extension, VXUI_PATH_LEN);
  std::string_view path = url ? CutAtQuery(url, VXUI_PATH_LEN) : std::string_view();
  size_t dot = path.rfind('.');
  if (dot != std::string_view::npos && dot + 1 < path.size()) return path.substr(dot + 1);
  if (defaults && defaults->text)
    if (const char* last = strrchr(defaults->text, '.')) return CutAtQuery(last + 1, VXUI_PATH_LEN);
  return {};
}

bool PageIsDownload(PageFacts& facts, const AnalysisTables* tables) {
  if (facts.download < 0)
    facts.download = MatchFileType(facts.extension, tables->DownloadTypesCount, tables->DownloadTypes) ? 1 : 0;
  return facts.download != 0;
}

bool PageIsSiteHome(PageFacts& facts, const AnalysisTables* tables, bool sitePage) {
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
  if (!facts.extensionKnown) {
    facts.extensionLabel = ExtensionLabelOf(facts.extension, facts.url, tables->DefaultPages);
    facts.extensionKnown = true;
  }
  return facts.extensionLabel;
}

bool PageCache::SameSettings(const AnalysisTables* tables, int overrideMultiHome) const {
  const Settings& s = settings_;
  return settingsKnown_ && s.overrideMultiHome == overrideMultiHome && s.defaults == tables->DefaultPages &&
         s.documents == tables->DocumentTypes && s.documentCount == tables->DocumentTypesCount &&
         s.downloads == tables->DownloadTypes && s.downloadCount == tables->DownloadTypesCount &&
         strcmp(s.site.c_str(), tables->HomePageURL) == 0;
}

void PageCache::Restart() {
  entries_.clear();
  std::fill(slots_.begin(), slots_.end(), 0);
  chunks_.clear();
  chunkUsed_ = kTextChunk;
  hits_ = 0;
}

void PageCache::Forget() {
  Restart();
  std::vector<Entry>().swap(entries_);
  std::vector<uint32_t>().swap(slots_);
  settingsKnown_ = false;
  resting_ = 0;
}

char* PageCache::Keep(const char* text, size_t length) {
  if (chunkUsed_ + length + 1 > kTextChunk) {
    chunks_.emplace_back(new char[kTextChunk]);
    chunkUsed_ = 0;
  }
  char* copy = chunks_.back().get() + chunkUsed_;
  memcpy(copy, text, length);
  copy[length] = '\0';
  chunkUsed_ += length + 1;
  return copy;
}

PageFacts* PageCache::Build(const AnalysisTables* tables, int overrideMultiHome, const RirRecord* hit, int ftp,
                            PageNameScratch& scratch, PageFacts& into) {
  PageNameSettings names;
  names.siteURL = tables->HomePageURL;
  names.overrideMultiHome = overrideMultiHome;
  names.defaultPages = tables->DefaultPages;
  into = PageFacts();
  into.page = BuildPageName(names, hit, ftp, &into.pathPos, &into.extension, scratch);
  if (!into.page) return nullptr;
  into.url = hit->lpszURL;
  into.document = IsDocumentURL(tables->DocumentTypesCount, tables->DocumentTypes, into.page, into.extension) != 0;
  return &into;
}

PageFacts* PageCache::Insert(const PageFacts& built, uint32_t hash, const char* url, size_t urlLength,
                             const char* server, size_t serverLength, bool ftp) {
  size_t pageLength = strlen(built.page);
  if (slots_.empty()) slots_.assign(2 * kMaxEntries, 0);
  Entry entry{built, hash, static_cast<uint32_t>(urlLength), nullptr, static_cast<uint16_t>(serverLength), ftp};
  entry.facts.url = Keep(url, urlLength);
  entry.server = Keep(server, serverLength);
  char* page = Keep(built.page, pageLength);
  if (built.extension) entry.facts.extension = page + (built.extension - built.page);
  entry.facts.page = page;
  entries_.push_back(entry);
  size_t mask = slots_.size() - 1;
  size_t at = hash & mask;
  while (slots_[at]) at = (at + 1) & mask;
  slots_[at] = static_cast<uint32_t>(entries_.size());
  return &entries_.back().facts;
}

PageFacts* PageCache::Classify(const AnalysisTables* tables, int overrideMultiHome, const RirRecord* hit, int ftp,
                               PageNameScratch& scratch) {
  if (!hit || !hit->lpszURL || resting_ || IsDominoURL(hit->lpszURL)) {
    if (resting_) --resting_;
    return Build(tables, overrideMultiHome, hit, ftp, scratch, scratchFacts_);
  }
  if (!SameSettings(tables, overrideMultiHome)) {
    Forget();
    settings_ = Settings{tables->HomePageURL,        overrideMultiHome,          tables->DefaultPages,
                         tables->DocumentTypes,      tables->DownloadTypes,      tables->DocumentTypesCount,
                         tables->DownloadTypesCount};
    settingsKnown_ = true;
  }
  const char* url = hit->lpszURL;
  size_t urlLength = strnlen(url, kMaxUrl + 1);
  if (urlLength > kMaxUrl) return Build(tables, overrideMultiHome, hit, ftp, scratch, scratchFacts_);
  // The server name is part of the page name only when the site URL is not.
  const bool named = hit->szServerName[0] && !overrideMultiHome;
  std::string_view server = named ? std::string_view(hit->szServerName, strnlen(hit->szServerName, sizeof hit->szServerName))
                                  : std::string_view();
  const bool keyFtp = ftp != 0;
  uint32_t hash = HashKey(std::string_view(url, urlLength), server, keyFtp);
  if (!slots_.empty()) {
    size_t mask = slots_.size() - 1;
    for (size_t at = hash & mask; slots_[at]; at = (at + 1) & mask) {
      Entry& e = entries_[slots_[at] - 1];
      if (e.hash != hash || e.urlLength != urlLength || e.serverLength != server.size() || e.ftp != keyFtp ||
          memcmp(e.facts.url, url, urlLength) != 0 || memcmp(e.server, server.data(), server.size()) != 0)
        continue;
      ++hits_;
      // What a page-name build would leave: no Domino parts.
      if (!scratch.domino.database.empty()) scratch.domino = DominoParts();
      return &e.facts;
    }
  }
  PageFacts* built = Build(tables, overrideMultiHome, hit, ftp, scratch, scratchFacts_);
  if (!built) return nullptr;
  size_t need = urlLength + server.size() + strlen(built->page) + 3;
  bool full = entries_.size() >= kMaxEntries ||
              (chunks_.size() >= kMaxChunks && chunkUsed_ + need > kTextChunk);
  if (full) {
    // URLs that repeat less than once each on average are not worth keeping
    // for the next stretch of the log.
    bool worth = hits_ >= entries_.size();
    Restart();
    if (!worth) {
      resting_ = kRestHits;
      return built;
    }
  }
  try {
    return Insert(*built, hash, url, urlLength, server.data(), server.size(), keyFtp);
  } catch (const std::bad_alloc&) {
    Restart();
    return built;
  }
}
