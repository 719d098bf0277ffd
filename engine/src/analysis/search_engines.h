// Search engines and what people searched for: the engine list of
// keywords.ini, matching a referrer against it, the word scan of its query
// text, and the sorted engine/word detail arrays of the search sections.
//
// The counting into the analysis tables belongs to the per-hit analysis: it
// loads the list into the tables (LoadSearchEngineList), takes the engine,
// words and phrase of a hit's referrer from ReadSearchTerms, inserts them
// into their sections and links each word or phrase with its engine through
// CountSearchDetail on both items.
//
// Everything here is C heap (malloc/free), as the tables that hold it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "text_keyed_map.h"

// One text of an engine's ID or indicator list.
struct SearchEngineText {
  char* Text;
  SearchEngineText* Next;
};

struct SearchEngine {
  char* Name;                           // as written in keywords.ini
  SearchEngineText* IDs;                // host-name fragments, newest first
  SearchEngineText* KeywordIndicators;  // query fragments before the words, newest first
  SearchEngine* Next;                   // file order
};

// The engine, word or phrase linked to an item of a search section. Items
// keep their arrays of pointers to these in case-insensitive order of Text.
struct SearchDetail {
  uint32_t reserved[2];
  uint32_t Hits;
  uint32_t Sessions;  // hits that opened a visit
  char* Text;         // owned
};

// Reads [SearchEngines] Engine1, Engine2, ... up to the first missing key
// or "NoMore" and appends an engine per name to *head. 1, or 0 when memory
// ran out (what was appended stays on the list).
int ReadSearchEngineNames(const char* iniPath, SearchEngine** head);
// Fill each engine's IDs and KeywordIndicators from its own section, each
// series up to the first missing key or "NoMore". 1, or 0 out of memory.
int ReadSearchEngineIDs(const char* iniPath, SearchEngine* list);
int ReadKeywordIndicators(const char* iniPath, SearchEngine* list);

// Loads topFolder + "keywords.ini" into *head while the list is empty (a
// missing file leaves it empty, and the next call tries again). 1 loaded or
// already loaded; 0 out of memory, with *head freed back to null.
int LoadSearchEngineList(const char* topFolder, SearchEngine** head);
// Frees every engine with its texts; *head becomes null.
void FreeSearchEngineList(SearchEngine** head);
// The same for a list held as void* (ReportLanguage::freeSearchEngines).
void ReleaseSearchEngines(void* first);

// The engines whose IDs occur in each site met so far, in list order: a
// run's referrers come from few sites, so each site is held against the
// whole list once.
struct SearchSites {
  const SearchEngine* list = nullptr;  // the list the answers are from
  TextKeyedMap<std::vector<const SearchEngine*>> engines;
};

// The referrer being examined, the caller's. After a match, text holds the
// site part, a NUL, and the query text cut at the end of the indicated
// value; cursor points at the next unread character of that value.
struct SearchMatch {
  static constexpr size_t kReferrerSize = 300;
  char text[kReferrerSize];
  bool matched = false;
  char* cursor = nullptr;
};

// Matches a referrer against the list and keeps it in `match` for
// NextSearchWord. The engine, or null (match cleared). With sites, the
// site's engines are taken from there (and kept there).
const SearchEngine* MatchSearchEngine(const SearchEngine* list, const char* referrer, SearchMatch& match,
                                      SearchSites* sites = nullptr);
// The next word of the matched query value into out (cut to outSize). 1 with
// a word; 0 when there is none left or nothing matched.
int NextSearchWord(SearchMatch& match, char* out, size_t outSize);
// Trims spaces and double quotes at both ends in place. 0 when less than two
// characters are left.
int CleanSearchWord(char* word);
// Lower-cases a word or phrase in place for counting. 0 for "and" and "or",
// which are not counted.
int PrepareSearchTerm(char* text);

// What a referrer brings: the engine, its words and the whole phrase, all
// lower case and without "and"/"or" terms, ready to count.
struct SearchTerms {
  const SearchEngine* engine = nullptr;
  std::vector<std::string> words;  // section 39, each linked with the engine
  std::string phrase;              // section 43 when not empty
  SearchSites sites;               // kept from referrer to referrer
};
// 1 when the referrer comes from a known engine (even with no usable word:
// the engine is still counted), 0 otherwise.
int ReadSearchTerms(const SearchEngine* list, const char* referrer, SearchTerms* out);

// Finds or inserts the detail for text in an item's detail array
// (*details is a SearchDetail** of *count entries). Null when out of memory,
// with nothing changed.
SearchDetail* FindOrAddSearchDetail(uint32_t* count, void** details, const char* text);
// Adds one hit (and one session with newVisit) to the detail for text.
// 1, or 0 when it could not be added.
int CountSearchDetail(uint32_t* count, void** details, const char* text, int newVisit);
// Frees the details with their texts and the array; count becomes 0.
void FreeSearchDetails(uint32_t* count, void** details);
