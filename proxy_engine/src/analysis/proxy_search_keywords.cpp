// The search-engine and keyword scan of a proxy hit's URL.
#include "proxy_search_keywords.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common_parsing_functions.h"
#include "text_scan.h"

ProxSearchEngines::~ProxSearchEngines() { FreeSearchEngineList(&list_); }

bool ProxSearchEngines::Load(const char* programFolder) {
  if (loaded_) return true;
  // Read once per run: a missing file would otherwise be looked for again
  // on every hit of the log.
  loaded_ = true;
  if (!LoadSearchEngineList(programFolder, &list_)) return false;
  try {
    for (const SearchEngine* e = list_; e; e = e->Next) order_.push_back(e);
  } catch (const std::bad_alloc&) {
    order_.clear();
    FreeSearchEngineList(&list_);
    return false;
  }
  // The shared reader keeps the file's order; here the engine listed last
  // is tried first.
  std::reverse(order_.begin(), order_.end());
  return true;
}

namespace {

bool IsSeparator(char c) { return c == '"' || c == '=' || c == ' ' || c == '+'; }

// strstr's answer within the length bytes of text, the needle's first byte
// looked for 16 bytes a step: every hit's URL is searched for every
// engine's texts, and the CRT's strstr goes byte by byte under Wine.
const char* FindText(const char* text, size_t length, const char* needle) {
  const size_t n = strlen(needle);
  if (n == 0) return text;
  for (size_t i = 0; i + n <= length; ++i) {
    const size_t span = length - n + 1 - i;
    const size_t k = textscan::FirstOf(text + i, span, needle[0]);
    if (k == span) return nullptr;
    i += k;
    if (memcmp(text + i + 1, needle + 1, n - 1) == 0) return text + i;
  }
  return nullptr;
}

}  // namespace

const SearchEngine* ProxKeywordScan::Start(const ProxSearchEngines& engines, const char* url) {
  cursor_ = nullptr;
  text_[0] = '\0';
  if (!url) return nullptr;
  const size_t length = strnlen(url, kUrlSize - 1);
  memcpy(text_, url, length);
  text_[length] = '\0';

  for (const SearchEngine* e : engines.order()) {
    for (const SearchEngineText* id = e->IDs; id; id = id->Next) {
      if (!id->Text[0]) continue;
      const char* found = FindText(text_, length, id->Text);
      if (!found) continue;
      const char* from = found + strlen(id->Text);
      for (const SearchEngineText* ind = e->KeywordIndicators; ind; ind = ind->Next) {
        if (!ind->Text[0]) continue;
        char* at = const_cast<char*>(FindText(from, length - static_cast<size_t>(from - text_), ind->Text));
        if (!at || !at[strlen(ind->Text)]) continue;
        cursor_ = at + strlen(ind->Text);
        // Keywords end at the first '&'. Cut there first and decode once, so
        // an escaped '&' or '%' stays part of a word.
        if (char* amp = strchr(cursor_, '&')) *amp = '\0';
        UnescapeURL(cursor_);
        return e;
      }
    }
  }
  return nullptr;
}

bool ProxKeywordScan::Next(char* out, size_t size) {
  if (!cursor_) return false;
  char word[kWordSize];
  size_t length = 0;
  for (;;) {
    const char c = *cursor_;
    if (c == '\0' || IsSeparator(c)) {
      if (c) ++cursor_;
      word[length] = '\0';
      if (length && CleanSearchWord(word)) {
        if (size) {
          const size_t n = strnlen(word, size - 1);
          memcpy(out, word, n);
          out[n] = '\0';
        }
        if (!c) cursor_ = nullptr;
        return true;
      }
      if (!c) {
        cursor_ = nullptr;
        return false;
      }
      length = 0;
    } else {
      // A run longer than a keyword keeps its first 199 characters.
      if (length < kWordSize - 1) word[length++] = c;
      ++cursor_;
    }
  }
}

bool ProxKeywordScan::NextCounted(char* out, size_t size) {
  while (Next(out, size)) {
    if (PrepareSearchTerm(out)) return true;
  }
  return false;
}
