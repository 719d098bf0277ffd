// Search engines of keywords.ini, referrer matching and the word scan.
#include "search_engines.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "ascii_case.h"
#include "common_parsing_functions.h"
#include "ini_sections.h"
#include "vx_win_text.h"

namespace {

constexpr char kNoMore[] = "NoMore";
constexpr size_t kValueSize = 260;
constexpr size_t kWordSize = 200;
constexpr size_t kPhraseSize = 2048;

// Reads Key1, Key2, ... of a section until a missing key or "NoMore"; each
// value goes to add(). 1, or 0 when add() or the reading ran out of memory.
template <class Add>
int read_series(IniSections& ini, const char* section, const char* key, Add add) {
  try {
    for (int n = 1;; ++n) {
      char name[64];
      snprintf(name, sizeof name, "%s%d", key, n);
      std::string value = ini.Get(section, name, kNoMore, kValueSize);
      if (value == kNoMore) return 1;
      if (!add(value.c_str())) return 0;
    }
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

int push_front(SearchEngineText** list, const char* value) {
  auto* node = static_cast<SearchEngineText*>(malloc(sizeof(SearchEngineText)));
  if (!node) return 0;
  node->Text = vxw::DuplicateText(value);
  if (!node->Text) {
    free(node);
    return 0;
  }
  node->Next = *list;
  *list = node;
  return 1;
}

void free_texts(SearchEngineText* list) {
  while (list) {
    SearchEngineText* next = list->Next;
    free(list->Text);
    free(list);
    list = next;
  }
}

bool is_word_separator(char c) { return c == '"' || c == '=' || c == ' ' || c == '+'; }

int compare_nocase(const char* a, const char* b) { return AsciiICompare(a, b); }

// Copies a collected word out when it is usable.
int finish_word(char* word, size_t length, char* out, size_t outSize) {
  word[length] = '\0';
  if (!length || !CleanSearchWord(word)) return 0;
  if (outSize) {
    strncpy(out, word, outSize - 1);
    out[outSize - 1] = '\0';
  }
  return 1;
}

}  // namespace

namespace {

int read_engine_names(IniSections& ini, SearchEngine** head) {
  SearchEngine** tail = head;
  while (*tail) tail = &(*tail)->Next;
  return read_series(ini, "SearchEngines", "Engine", [&](const char* value) {
    auto* engine = static_cast<SearchEngine*>(calloc(1, sizeof(SearchEngine)));
    if (!engine) return 0;
    engine->Name = vxw::DuplicateText(value);
    if (!engine->Name) {
      free(engine);
      return 0;
    }
    *tail = engine;
    tail = &engine->Next;
    return 1;
  });
}

int read_engine_ids(IniSections& ini, SearchEngine* list) {
  for (SearchEngine* e = list; e; e = e->Next) {
    if (!read_series(ini, e->Name, "ID", [&](const char* v) { return push_front(&e->IDs, v); })) return 0;
  }
  return 1;
}

int read_keyword_indicators(IniSections& ini, SearchEngine* list) {
  for (SearchEngine* e = list; e; e = e->Next) {
    if (!read_series(ini, e->Name, "KeywordIndicator",
                     [&](const char* v) { return push_front(&e->KeywordIndicators, v); }))
      return 0;
  }
  return 1;
}

// The file read once for all three steps.
template <class Read, class List>
int read_from(const char* iniPath, Read read, List list) {
  try {
    IniSections ini(iniPath ? iniPath : "");
    return read(ini, list);
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

}  // namespace

int ReadSearchEngineNames(const char* iniPath, SearchEngine** head) { return read_from(iniPath, read_engine_names, head); }

int ReadSearchEngineIDs(const char* iniPath, SearchEngine* list) { return read_from(iniPath, read_engine_ids, list); }

int ReadKeywordIndicators(const char* iniPath, SearchEngine* list) {
  return read_from(iniPath, read_keyword_indicators, list);
}

namespace {

// Each session (each day of a real-time update) asks for the list, and the
// file's sections cost a profile call apiece: the last list read is kept
// with the file's size and time, and copied while they stay the same.
struct ReadList {
  std::mutex lock;
  std::string path;
  WIN32_FILE_ATTRIBUTE_DATA stamp{};
  SearchEngine* list = nullptr;
};

ReadList& LastRead() {
  static ReadList* last = new ReadList;  // never freed: sessions may end after static destructors
  return *last;
}

bool StampOf(const std::string& path, WIN32_FILE_ATTRIBUTE_DATA* stamp) {
  return path.find_first_of("\\/") != std::string::npos &&
         GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, stamp) &&
         !(stamp->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool SameStamp(const WIN32_FILE_ATTRIBUTE_DATA& a, const WIN32_FILE_ATTRIBUTE_DATA& b) {
  return a.nFileSizeLow == b.nFileSizeLow && a.nFileSizeHigh == b.nFileSizeHigh &&
         CompareFileTime(&a.ftLastWriteTime, &b.ftLastWriteTime) == 0;
}

// A copy of the texts in the same order; 0 out of memory.
int copy_texts(const SearchEngineText* from, SearchEngineText** to) {
  for (; from; from = from->Next) {
    auto* node = static_cast<SearchEngineText*>(malloc(sizeof(SearchEngineText)));
    if (!node) return 0;
    node->Text = vxw::DuplicateText(from->Text);
    node->Next = nullptr;
    *to = node;
    if (!node->Text) return 0;
    to = &node->Next;
  }
  return 1;
}

// Appends a copy of the list to *head; 0 out of memory (what was copied
// stays on the list).
int copy_list(const SearchEngine* from, SearchEngine** head) {
  SearchEngine** tail = head;
  while (*tail) tail = &(*tail)->Next;
  for (; from; from = from->Next) {
    auto* engine = static_cast<SearchEngine*>(calloc(1, sizeof(SearchEngine)));
    if (!engine) return 0;
    *tail = engine;
    tail = &engine->Next;
    engine->Name = vxw::DuplicateText(from->Name);
    if (!engine->Name || !copy_texts(from->IDs, &engine->IDs) ||
        !copy_texts(from->KeywordIndicators, &engine->KeywordIndicators))
      return 0;
  }
  return 1;
}

}  // namespace

int LoadSearchEngineList(const char* topFolder, SearchEngine** head) {
  if (*head) return 1;
  std::string path = std::string(topFolder ? topFolder : "") + "keywords.ini";
  WIN32_FILE_ATTRIBUTE_DATA stamp{};
  const bool stamped = StampOf(path, &stamp);
  ReadList& last = LastRead();
  std::lock_guard<std::mutex> hold(last.lock);
  if (stamped && last.list && last.path == path && SameStamp(last.stamp, stamp)) {
    if (copy_list(last.list, head)) return 1;
    FreeSearchEngineList(head);
    return 0;
  }
  int loaded = read_from(path.c_str(), [](IniSections& ini, SearchEngine** list) {
    return read_engine_names(ini, list) && read_engine_ids(ini, *list) && read_keyword_indicators(ini, *list) ? 1 : 0;
  }, head);
  if (!loaded) {
    FreeSearchEngineList(head);
    return 0;
  }
  FreeSearchEngineList(&last.list);
  last.path.clear();
  // Kept only when the file was the same before the reading as after it.
  WIN32_FILE_ATTRIBUTE_DATA after{};
  if (stamped && *head && StampOf(path, &after) && SameStamp(stamp, after)) {
    if (copy_list(*head, &last.list)) {
      last.path = path;
      last.stamp = stamp;
    } else {
      FreeSearchEngineList(&last.list);
    }
  }
  return 1;
}

void FreeSearchEngineList(SearchEngine** head) {
  SearchEngine* e = *head;
  while (e) {
    SearchEngine* next = e->Next;
    free_texts(e->IDs);
    free_texts(e->KeywordIndicators);
    free(e->Name);
    free(e);
    e = next;
  }
  *head = nullptr;
}

void ReleaseSearchEngines(void* first) {
  auto* head = static_cast<SearchEngine*>(first);
  FreeSearchEngineList(&head);
}

namespace {

constexpr size_t kMaxSites = 65536;

bool SiteHasID(const SearchEngine* e, const char* site) {
  for (const SearchEngineText* id = e->IDs; id; id = id->Next)
    if (strstr(site, id->Text)) return true;
  return false;
}

// The engines of the list whose IDs occur in the site, in list order; null
// when memory ran out (the caller then walks the list).
const std::vector<const SearchEngine*>* EnginesOfSite(SearchSites* sites, const SearchEngine* list, const char* site) {
  try {
    if (sites->list != list || sites->engines.size() >= kMaxSites) {
      sites->engines.clear();
      sites->list = list;
    }
    if (auto found = sites->engines.find(std::string_view(site)); found != sites->engines.end())
      return &found->second;
    auto at = sites->engines.try_emplace(site).first;
    for (const SearchEngine* e = list; e; e = e->Next)
      if (SiteHasID(e, site)) at->second.push_back(e);
    return &at->second;
  } catch (const std::bad_alloc&) {
    sites->engines.clear();
    return nullptr;
  }
}

}  // namespace

const SearchEngine* MatchSearchEngine(const SearchEngine* list, const char* referrer, SearchMatch& m,
                                      SearchSites* sites) {
  m.matched = false;
  m.cursor = nullptr;
  // Copied up to its end only: every referrer with a query comes here.
  size_t length = referrer ? strnlen(referrer, SearchMatch::kReferrerSize - 1) : 0;
  if (length) memcpy(m.text, referrer, length);
  m.text[length] = '\0';

  char* dot = strchr(m.text, '.');
  char* slash = dot ? strchr(dot, '/') : nullptr;
  if (!slash) return nullptr;
  *slash = '\0';
  const char* site = m.text;
  char* query = strchr(slash + 1, '?');
  if (!query) return nullptr;

  // The first engine of the list whose ID occurs in the site and whose
  // indicator leads a value in the query.
  auto indicated = [&](const SearchEngine* e) {
    for (const SearchEngineText* ind = e->KeywordIndicators; ind; ind = ind->Next) {
      char* at = *ind->Text ? strstr(query, ind->Text) : nullptr;
      if (!at || !at[strlen(ind->Text)]) continue;
      m.cursor = at + strlen(ind->Text);
      // Only the indicated value is read. Cut it at its first '&' before
      // decoding it, once: an escaped "&" or "%" inside a word stays part
      // of the word.
      if (char* amp = strchr(m.cursor, '&')) *amp = '\0';
      UnescapeURL(m.cursor);
      m.matched = true;
      return true;
    }
    return false;
  };
  if (const auto* engines = sites ? EnginesOfSite(sites, list, site) : nullptr) {
    for (const SearchEngine* e : *engines)
      if (indicated(e)) return e;
    return nullptr;
  }
  for (const SearchEngine* e = list; e; e = e->Next)
    if (SiteHasID(e, site) && indicated(e)) return e;
  return nullptr;
}

int NextSearchWord(SearchMatch& m, char* out, size_t outSize) {
  if (!m.matched || !m.cursor) return 0;
  char word[kWordSize];
  size_t length = 0;
  char* p = m.cursor;
  for (;;) {
    char c = *p;
    if (is_word_separator(c)) {
      ++p;
      if (finish_word(word, length, out, outSize)) {
        m.cursor = p;
        return 1;
      }
      length = 0;
    } else if (c == '\0') {
      m.cursor = p;
      return finish_word(word, length, out, outSize);
    } else if (length == kWordSize - 1) {
      // A 200th character is dropped and ends the word.
      m.cursor = p + 1;
      return finish_word(word, length, out, outSize);
    } else {
      word[length++] = c;
      ++p;
    }
  }
}

int CleanSearchWord(char* word) {
  const char* start = word;
  while (*start == ' ' || *start == '"') ++start;
  if (!*start) return 0;
  size_t n = strlen(start);
  while (n && (start[n - 1] == ' ' || start[n - 1] == '"')) --n;
  if (n == 1) return 0;
  memmove(word, start, n);
  word[n] = '\0';
  return 1;
}

int PrepareSearchTerm(char* text) {
  for (char* p = text; *p; ++p) *p = static_cast<char>(AsciiLower(static_cast<unsigned char>(*p)));
  return strcmp(text, "and") != 0 && strcmp(text, "or") != 0;
}

int ReadSearchTerms(const SearchEngine* list, const char* referrer, SearchTerms* out) {
  SearchMatch match;
  out->engine = MatchSearchEngine(list, referrer, match, &out->sites);
  out->words.clear();
  out->phrase.clear();
  if (!out->engine) return 0;
  try {
    char word[kWordSize];
    while (NextSearchWord(match, word, sizeof word)) {
      size_t n = strlen(word);
      if (out->phrase.size() + 1 + n < kPhraseSize) {
        if (!out->phrase.empty()) out->phrase += ' ';
        out->phrase += word;
      }
      if (PrepareSearchTerm(word)) out->words.emplace_back(word);
    }
    if (!PrepareSearchTerm(out->phrase.data())) out->phrase.clear();
  } catch (const std::bad_alloc&) {
    // Count what was collected; the rest of this hit is lost.
  }
  return 1;
}

SearchDetail* FindOrAddSearchDetail(uint32_t* count, void** details, const char* text) {
  auto* array = static_cast<SearchDetail**>(*details);
  SearchDetail** end = array + *count;
  SearchDetail** at = std::lower_bound(
      array, end, text, [](const SearchDetail* d, const char* t) { return compare_nocase(d->Text, t) < 0; });
  if (at != end && compare_nocase((*at)->Text, text) == 0) return *at;

  size_t index = static_cast<size_t>(at - array);
  auto* detail = static_cast<SearchDetail*>(calloc(1, sizeof(SearchDetail)));
  if (!detail) return nullptr;
  detail->Text = vxw::DuplicateText(text);
  auto* grown = detail->Text ? static_cast<SearchDetail**>(realloc(array, (*count + 1) * sizeof(SearchDetail*)))
                             : nullptr;
  if (!grown) {
    free(detail->Text);
    free(detail);
    return nullptr;
  }
  memmove(grown + index + 1, grown + index, (*count - index) * sizeof(SearchDetail*));
  grown[index] = detail;
  *details = grown;
  ++*count;
  return detail;
}

int CountSearchDetail(uint32_t* count, void** details, const char* text, int newVisit) {
  SearchDetail* d = FindOrAddSearchDetail(count, details, text);
  if (!d) return 0;
  ++d->Hits;
  if (newVisit) ++d->Sessions;
  return 1;
}

void FreeSearchDetails(uint32_t* count, void** details) {
  auto* array = static_cast<SearchDetail**>(*details);
  for (uint32_t i = 0; array && i < *count; ++i) {
    // A day read back short from a damaged mirror leaves empty slots.
    if (!array[i]) continue;
    free(array[i]->Text);
    free(array[i]);
  }
  free(array);
  *details = nullptr;
  *count = 0;
}
