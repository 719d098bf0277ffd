// Search engines in the requested URL of a proxy hit: people behind a proxy
// send their queries straight to the engines, so the engine and its
// keywords are read from the URL itself (not a referrer). The engine list is
// keywords.ini through the shared reader; the scan is this engine's.
#pragma once

#include <cstddef>
#include <vector>

#include "search_engines.h"

// The run's engine list, read from keywords.ini at its first use and freed
// with the run. Engines are tried last-listed first, as are each engine's
// IDs and indicators.
class ProxSearchEngines {
 public:
  ProxSearchEngines() = default;
  ~ProxSearchEngines();
  ProxSearchEngines(const ProxSearchEngines&) = delete;
  ProxSearchEngines& operator=(const ProxSearchEngines&) = delete;

  // Reads programFolder + "keywords.ini" once per run; a missing file gives
  // an empty list. false only when memory ran out (the list stays empty).
  bool Load(const char* programFolder);
  bool loaded() const { return loaded_; }
  const std::vector<const SearchEngine*>& order() const { return order_; }

 private:
  SearchEngine* list_ = nullptr;
  std::vector<const SearchEngine*> order_;
  bool loaded_ = false;
};

// The keyword cursor over one URL. A cursor is the caller's (one per run),
// so nothing is shared between runs.
class ProxKeywordScan {
 public:
  static constexpr size_t kUrlSize = 300;   // at most 299 characters of the URL
  static constexpr size_t kWordSize = 200;  // at most 199 characters a keyword

  // The engine that the URL shows (one of its IDs, then one of its
  // indicators after that ID with something following), or null. Starts
  // the keywords afresh.
  const SearchEngine* Start(const ProxSearchEngines& engines, const char* url);
  // The next keyword as written, trimmed of blanks and quotes, into out
  // (cut to size - 1). false when none is left: keywords end at the first
  // '&' after the indicator, and one-character words are passed over.
  bool Next(char* out, size_t size);
  // The next keyword to count: lower case, the words "and" and "or" passed
  // over.
  bool NextCounted(char* out, size_t size);

 private:
  char text_[kUrlSize] = {};
  char* cursor_ = nullptr;
};
