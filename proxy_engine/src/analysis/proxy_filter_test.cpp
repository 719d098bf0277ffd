// The filter test of a proxy hit.
#include "proxy_filter_test.h"

#include <cstring>

#include "ascii_case.h"
#include "proxy_search_keywords.h"

namespace {

// Record fields and list entries may be null; they are compared as empty text, so strcmp and
// strlen never get a null pointer.
const char* Text(const char* text) { return text ? text : ""; }

// Both texts must have n characters left, which Matches checks first. With n zero the answer is
// true.
bool EqualsAt(const char* text, const char* part, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (AsciiLower(static_cast<unsigned char>(text[i])) != AsciiLower(static_cast<unsigned char>(part[i])))
      return false;
  return true;
}

// The pattern's core (between its optional stars) against the text.
bool Matches(const char* core, size_t n, bool front, bool back, const char* text) {
  const size_t length = strlen(text);
  if (!front && !back) return n == length && EqualsAt(text, core, n);
  // This must come before the subtraction below, as length - n would wrap around for a text
  // shorter than the core.
  if (n > length) return false;
  if (front && !back) return EqualsAt(text + length - n, core, n);
  if (!front) return EqualsAt(text, core, n);
  // An empty core matches at position 0 even in empty text, so "**" matches everything.
  for (size_t at = 0; at + n <= length; ++at)
    if (EqualsAt(text + at, core, n)) return true;
  return false;
}

bool PatternMatches(const char* pattern, const char* text, bool asWritten) {
  if (strcmp(pattern, "*") == 0) return true;
  size_t n = strlen(pattern);
  // With asWritten false, "ads" also finds "loads.com"; as written it matches only "ads" in full.
  bool front = !asWritten, back = !asWritten;
  // "*.com" becomes the core ".com" with n = 4, compared at offset 7 of "example.com". A star
  // inside the pattern stays an ordinary character.
  if (n && pattern[0] == '*') {
    front = true;
    ++pattern;
    --n;
  }
  if (n && pattern[n - 1] == '*') {
    back = true;
    --n;
  }
  return Matches(pattern, n, front, back, text);
}

// Unlike the other lists, where one match is enough, one unmatched pattern here fails the hit.
bool KeywordsMatch(ProxFilterContext& run, const FilterString* keywords, const char* url) {
  for (const FilterString* k = keywords; k; k = k->next) {
    const char* pattern = Text(k->text);
    // Skipped before the load, so a list of "*" alone needs no engine list.
    if (strcmp(pattern, "*") == 0) continue;
    // Without an engine list no URL has keywords.
    if (!run.engines || !run.engines->Load(run.programFolder)) return false;
    if (!ProxKeywordMatches(*run.engines, url, pattern)) return false;
  }
  return true;
}

}  // namespace

bool ProxWildcardMatch(const char* pattern, const char* text) {
  return PatternMatches(Text(pattern), Text(text), true);
}

bool ProxMatchPatternList(const FilterString* list, const char* text, bool asWritten) {
  for (; list; list = list->next)
    if (PatternMatches(Text(list->text), Text(text), asWritten)) return true;
  return false;
}

bool ProxKeywordMatches(const ProxSearchEngines& engines, const char* url, const char* pattern) {
  if (strcmp(Text(pattern), "*") == 0) return true;
  // Each call scans the URL afresh, so several patterns may match the same keyword.
  ProxKeywordScan scan;
  scan.Start(engines, url);
  char word[ProxKeywordScan::kWordSize];
  while (scan.Next(word, sizeof word))
    if (ProxWildcardMatch(pattern, word)) return true;
  return false;
}

bool ProxFilterMatchesHit(ProxFilterContext& run, const ProxyFilter* filter, const RirRecord* record) {
  // Keywords come last, so the engine list is loaded only for hits that met the other criteria.
  if (filter->UsersByIP && !ProxMatchPatternList(filter->UsersByIP, record->lpszClientHost, true)) return false;
  if (filter->Sites && !ProxMatchPatternList(filter->Sites, record->szSite, true)) return false;
  if (filter->AuthUsers && !ProxMatchPatternList(filter->AuthUsers, record->lpszUserName, true)) return false;
  if (filter->Keywords && !KeywordsMatch(run, filter->Keywords, record->lpszURL)) return false;
  return true;
}

bool ProxMatchIncludeFilters(ProxFilterContext& run, const ProxyProfile* profile, const RirRecord* record) {
  // Once the profile has a filter, a hit needs a matching include filter, even if all filters are
  // excludes.
  if (!profile->Filters) return true;
  for (const ProxyFilter* f = profile->Filters; f; f = f->next)
    if (f->FilterType == PROXY_FILTER_INCLUDE && ProxFilterMatchesHit(run, f, record)) return true;
  return false;
}

bool ProxMatchExcludeFilters(ProxFilterContext& run, const ProxyProfile* profile, const RirRecord* record) {
  for (const ProxyFilter* f = profile->Filters; f; f = f->next)
    if (f->FilterType == PROXY_FILTER_EXCLUDE && ProxFilterMatchesHit(run, f, record)) return true;
  return false;
}

bool HitPassesFilters(ProxFilterContext& run, const ProxyProfile* profile, const RirRecord* record) {
  // Exclude filters are tested only on hits that were let in, and they win over any include.
  return ProxMatchIncludeFilters(run, profile, record) && !ProxMatchExcludeFilters(run, profile, record);
}
