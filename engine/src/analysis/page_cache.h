// What the page steps of a hit take from its URL (page name, kind, labels
// and the rows they were counted in), worked out once per distinct URL: a
// log names a few thousand URLs over millions of hits.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hit_classify.h"

struct AnalysisTables;

// The rows a page is counted in, by section.
enum PageRow {
  PAGE_ROW_DOCUMENT,
  PAGE_ROW_UPLOAD,
  PAGE_ROW_DOWNLOAD,
  PAGE_ROW_DIRECTORY,
  PAGE_ROW_EXTENSION,
  PAGE_ROW_FORM,
  PAGE_ROW_ENTRY,       // the entry row of the page name
  PAGE_ROW_ENTRY_FORM,  // the entry row of a form (the page without its query)
  PAGE_ROW_COUNT
};

// The answers of one URL. Texts point into the cache (or, for a URL it did
// not keep, into the hit and the scratch) and hold until the next hit.
struct PageFacts {
  const char* url = nullptr;        // the URL as logged
  const char* page = nullptr;       // its page name
  const char* extension = nullptr;  // into page (or the Domino scratch), null when none
  int pathPos = 0;
  bool document = false;
  bool query = false;  // the URL has a "?"
  // Worked out when a step first asks: -1 not yet.
  int8_t download = -1;
  int8_t home = -1;  // the home page by the site URL (not the IIS rule)
  int32_t formLength = -1;       // the page without its query
  int32_t directoryLength = -1;  // the page's directory
  bool extensionKnown = false;
  std::string_view extensionLabel;  // the file-extension row's label
  // The page's row in each section (CountLabelHinted).
  RowHint items[PAGE_ROW_COUNT] = {};
};

// Lazy answers; tables are the ones the facts were made with. sitePage:
// the page name begins with the site URL (no server name was used).
bool PageIsDownload(PageFacts& facts, const AnalysisTables* tables);
bool PageIsSiteHome(PageFacts& facts, const AnalysisTables* tables, bool sitePage);
size_t PageFormLength(PageFacts& facts);
size_t PageDirectoryLength(PageFacts& facts, const AnalysisTables* tables);
std::string_view PageExtensionLabel(PageFacts& facts, const AnalysisTables* tables);

// The file-extension label of a page: its extension, else the last dot's
// text of the URL's path, else the default page's when the site names just
// one (else empty); up to a "?" and at most a path's length.
std::string_view ExtensionLabelOf(const char* extension, const char* url, const FilterString* defaults);

// What a hit's facts are looked up by: its URL, server name (when part of
// the page name) and FTP. Points into the hit, so it lives with the hit.
struct PageKey {
  std::string_view url;     // cut after kMaxUrl + 1 bytes: a longer one is not kept
  std::string_view server;  // empty when not part of the page name
  bool ftp = false;
  bool valid = false;       // false: the hit has no URL
  uint32_t hash = 0;
};

// Facts by URL, server name (when it is part of the page name) and FTP.
// Bounded: when full it starts again, and when its URLs hardly repeat it
// rests for a while, so a log of distinct URLs costs what it did without.
class PageCache {
 public:
  // The key of the hit's URL (overrideMultiHome: the site URL, not the
  // server name, begins the page name).
  static PageKey KeyOf(const RirRecord* hit, int overrideMultiHome, int ftp);
  // Asks for the key's slot ahead of Classify, so that its fetch from memory
  // overlaps the hit's other look-ups.
  void Prefetch(const PageKey& key) const;
  // The facts of the hit's URL (key: KeyOf the same hit, settings and FTP),
  // or null when the hit has no URL. The page name settings are those of
  // tables and overrideMultiHome; a change of them empties the cache.
  PageFacts* Classify(const AnalysisTables* tables, int overrideMultiHome, const RirRecord* hit, const PageKey& key,
                      PageNameScratch& scratch);
  // Drops every entry (the settings the facts came from are going).
  void Forget();
  // Parts the entries from the tables at hand, whose lists are going: the
  // next Classify compares the settings of its tables by content and keeps
  // the entries when they are the same, without the rows they held.
  void Unbind() { bound_ = false; }
  size_t size() const { return count_; }

  static constexpr size_t kMaxEntries = 1 << 15;
  static constexpr size_t kMaxUrl = 2048;  // longer URLs are built every time
  static constexpr size_t kChunk = 1 << 16;
  static constexpr size_t kMaxChunks = 128;  // 8 MB of entries and texts
  static constexpr size_t kRestHits = 8 * kMaxEntries;

 private:
  // An entry and its texts (URL, server name, page name) lie together in
  // one chunk, so a hit reads a line or two.
  struct Entry {
    uint32_t hash;
    uint32_t urlLength;
    uint16_t serverLength;
    bool ftp;
    PageFacts facts;
    const char* server() const { return facts.url + urlLength + 1; }
  };
  // The page-name settings by content, to compare with tables made later.
  struct Settings {
    std::string site;
    int overrideMultiHome = 0;
    std::vector<std::string> defaults;
    std::vector<std::pair<std::string, uint32_t>> documents, downloads;
    bool operator==(const Settings&) const = default;
  };
  // Where the tables at hand hold those lists: compared on every hit.
  struct Lists {
    const void* defaults = nullptr;
    const void* documents = nullptr;
    const void* downloads = nullptr;
    uint16_t documentCount = 0, downloadCount = 0;
  };
  static Settings SettingsOf(const AnalysisTables* tables, int overrideMultiHome);
  bool SameSettings(const AnalysisTables* tables, int overrideMultiHome) const;
  // Takes the tables' settings: the entries stay when their content is what
  // they were made with, else go.
  void Bind(const AnalysisTables* tables, int overrideMultiHome);
  // Drops the entries; their chunks stay for the next ones when asked.
  void Restart(bool keepChunks);
  PageFacts* Build(const AnalysisTables* tables, int overrideMultiHome, const RirRecord* hit, int ftp,
                   PageNameScratch& scratch, PageFacts& into);
  PageFacts* Insert(const PageFacts& built, uint32_t hash, std::string_view url, std::string_view server, bool ftp);
  // The hash rides in the slot: a probe past another key reads no entry.
  struct Slot {
    uint32_t hash;
    Entry* entry;
  };
  void Place(Entry* entry);

  bool settingsKnown_ = false;
  Settings settings_;
  bool bound_ = false;
  Lists lists_;
  size_t count_ = 0;
  std::vector<Slot> slots_;  // open addressing, at most half full
  std::vector<std::unique_ptr<char[]>> chunks_;
  size_t chunk_ = 0;           // the chunk being filled
  size_t chunkUsed_ = kChunk;  // of that chunk
  size_t hits_ = 0;            // of the entries there now
  size_t resting_ = 0;         // hits left before the cache is used again
  PageFacts scratchFacts_;     // of a URL not kept
};
