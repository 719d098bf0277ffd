// Classification rules of the per-hit analysis: page names (also of Lotus
// Domino ".nsf" URLs), forms, documents and file types, page directories,
// spiders, browsers, browser versions and platforms of user agents, intranet
// names, domain suffixes and the country of a visit.
//
// The page name, the Domino parts and the version texts live in buffers
// shared by the process and are valid until the next hit is classified;
// analysis runs one hit at a time in one thread.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include "quillan_filter.h"
#include "quillan_record.h"
#include "row_hint.h"
#include "text_keyed_map.h"

constexpr int kPageNameLen = 1300;      // page name buffer, 1299 characters
constexpr int kPageQueryLen = 1024;     // query kept with a page name
constexpr int kDominoViewLen = 100;     // view part, 99 characters
constexpr int kAgentNameLen = 100;      // agent-derived names, 99 characters

// The parts of a Domino URL.
struct DominoParts {
  std::string pathPrefix;     // what precedes the database name ("/mail")
  std::string database;       // ends ".nsf"
  std::string view;           // at most 99 characters
  std::string lastSegment;
  std::string beforeDocId;    // the segment before a document id
  std::string command;        // "OpenDocument"
  std::string arguments;      // what follows the command and its "&"s
};
// The Domino parts of a URL (all empty when it names no ".nsf" database).
DominoParts SplitDominoURL(const char* url);
// Position of the first '.' that starts ".nsf" (any case), or -1.
int FindNsf(const char* text);

// What page names need of the session and its analysis settings.
struct PageNameSettings {
  const char* siteURL = "";             // the profile's site URL, no trailing slash
  int overrideMultiHome = 0;            // the session ignores server names
  const FilterString* defaultPages = nullptr;  // "index.html", ...
};

// What a page-name build leaves for the rest of the hit. The caller owns it
// (the analysis keeps one per run); the answers point into it and hold
// until its next build.
struct PageNameScratch {
  char pageName[kPageNameLen];
  char dominoExtension[kPageNameLen];
  DominoParts domino;  // of the hit's URL, empty for other pages
  // The prefix of the last site URL asked for ("http://host").
  bool siteKnown = false;
  std::string siteURL, sitePrefix;
};

// Whether the URL's first dot starts ".nsf" ending there: its page name is
// the Domino form.
bool IsDominoURL(const char* url);
// The page name of a hit (in scratch.pageName), or null without a URL.
// pathPos: where the path begins (after scheme and server). extension: the
// extension text, pointing into the page name (or, for Domino pages, into
// scratch.dominoExtension), null when the page has none.
const char* BuildPageName(const PageNameSettings& settings, const RirRecord* hit, int ftp, int* pathPos,
                          const char** extension, PageNameScratch& scratch);
// The Domino form of the above; the extension is the Domino command or a
// text derived from it.
const char* BuildDominoPageName(const PageNameSettings& settings, const RirRecord* hit, int ftp, int* pathPos,
                                const char** extension, PageNameScratch& scratch);

// POST, or GET with a query unless the hit's Domino command (domino, from
// its page-name build) is one of the Domino open commands.
int IsFormHit(const RirRecord* hit, const DominoParts& domino);
// The same with the URL's "?" already known (query).
int IsFormRequest(unsigned method, bool query, const DominoParts& domino);
int IsPutHit(const RirRecord* hit);

// One decision of a file-type list entry: mode 0 counts the type in URLs
// without a query, 1 only with one, 2 in both. The text may hold a query
// ("pl?x=1"). 1, 0, or -1 when the entry is not about this text.
int FileTypeEntryDecides(const char* name, uint32_t mode, const char* text);

// `list` is a counted array of file-type records with `name` (text) and
// `kind` (query mode) fields, as the analysis settings hold them. The first
// entry equal to the text (without its query) decides; none gives 0.
template <class FileTypeRecord>
int MatchFileType(const char* text, uint16_t count, FileTypeRecord* const* list) {
  if (!text || !list) return 0;
  for (uint16_t i = 0; i < count; ++i) {
    if (!list[i]) continue;
    int d = FileTypeEntryDecides(list[i]->name, list[i]->kind, text);
    if (d >= 0) return d;
  }
  return 0;
}

// With an extension, whether it is a document type; without one, whether
// the page name has no query.
template <class FileTypeRecord>
int IsDocumentURL(uint16_t count, FileTypeRecord* const* documentTypes, const char* pageName,
                  const char* extension) {
  if (extension && *extension) return MatchFileType(extension, count, documentTypes);
  return pageName && !strchr(pageName, '?') ? 1 : 0;
}

// A copy of at most size - 1 characters, cut at the first "?" unless the
// copy holds ".nsf" (any case) after a ".".
void StripQueryUnlessDomino(const char* url, char* buffer, int size);

// The directory of a page name, with its prefix ("http://srv/docs").
std::string PageDirectory(const char* pageName, const char* siteURL);
// The same into `out` (kPageNameLen bytes), without the heap.
void PageDirectoryInto(const char* pageName, const char* siteURL, char* out);

// Names derived from a user agent. Empty texts are not counted.
struct AgentNames {
  std::string spider;          // empty when no spider word occurs
  std::string browser;
  std::string explorerVersion; // "Explorer 4.x" for Explorer agents, else empty
  std::string netscapeVersion; // "Netscape 3.x" for Netscape agents, else empty
  std::string platform;
  // Where the analysis counted these names last in the spider, browser,
  // Explorer, Netscape and platform sections.
  RowHint items[5] = {};
};
// Cuts the hit's agent at its first two consecutive blanks (in the record)
// and classifies it. `others` is the report language's text for unknown
// browsers and platforms.
AgentNames ClassifyAgent(RirRecord* hit, const char* others);
// The same, remembered by agent text: a log repeats a few thousand agents
// over millions of hits. An answer stays valid until the next Classify.
class AgentNameCache {
 public:
  AgentNameCache() = default;
  // A copy's slots would name the other map's entries.
  AgentNameCache(const AgentNameCache&) = delete;
  AgentNameCache& operator=(const AgentNameCache&) = delete;

  AgentNames& Classify(RirRecord* hit, const char* others);

 private:
  // The agents met last, by a slot from a few of their bytes: most hits
  // find theirs there, without hashing the whole text. Names the map's
  // own key and value, which stay where they are until the map is cleared.
  struct Recent {
    const std::string* key = nullptr;
    AgentNames* names = nullptr;
  };
  static constexpr size_t kRecentSlots = 256;
  static size_t RecentSlot(std::string_view agent);
  void Clear();

  std::string others_;
  TextKeyedMap<AgentNames> names_;
  Recent recent_[kRecentSlots];
};
std::string ExplorerVersionName(const char* agent);
std::string NetscapeVersionName(const char* agent);

// An intranet list entry as the analysis settings hold it: five texts from
// the list line, the kind, and the kind's match data.
enum { INTRANET_HOSTNAME = 1, INTRANET_SUBNET = 2, INTRANET_RANGE = 3 };
struct IntranetEntry {
  char* name;
  char* company;
  char* city;
  char* state;
  char* country;
  uint32_t kind;
  uint32_t subnet[2];         // network and mask, host byte order
  uint16_t labelCount;
  char* labels;               // labelCount NUL-terminated label patterns
  uint32_t range[2];          // first and last address, host byte order
};
// 1 when the client address matches an entry (the first in order); its name
// is then copied into name (nameSize bytes, cut to fit).
int MatchIntranetName(IntranetEntry* const* entries, uint16_t count, const char* clientAddress, char* name,
                      int nameSize);

// The suffix of a domain name: the text after the first "." from the end
// that has more than two characters after it ("co.uk", "com"); empty when
// there is none or it is all digits.
std::string DomainSuffix(const char* domain);
// The name paired with the first key equal to the domain's suffix, or null.
const char* LookupDomainSuffix(const char* domain, uint16_t count, char* const* keys, char* const* names);

// The country code of a visit: the company record's country when it was
// found, else taken from the domain name ("US" for a US domain, a short
// top-level label upper-cased). Empty when there is none.
std::string VisitCountry(const char* companyCountry, const char* domain, uint16_t usCount,
                         char* const* usDomains);
// The same without the heap: companyCountry itself, a constant, or the
// code in `buffer`.
const char* VisitCountryCode(const char* companyCountry, const char* domain, uint16_t usCount,
                             char* const* usDomains, char (&buffer)[3]);
