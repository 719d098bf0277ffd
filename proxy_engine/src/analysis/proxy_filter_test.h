// Whether a proxy hit counts: the profile's include and exclude filters,
// tested on every record that leaves the DNS queue, before the analysis.
#pragma once

#include "brokkan_profile.h"
#include "quillan_record.h"

class ProxSearchEngines;

// Star patterns, case-blind: "*" alone matches everything; a star in front
// matches the end of the text, one at the end its start, stars at both ends
// anything that holds the rest; no star, the whole text.
bool ProxWildcardMatch(const char* pattern, const char* text);
// A pattern of the list matches the text. asWritten false puts a star
// before and after every pattern.
bool ProxMatchPatternList(const FilterString* list, const char* text, bool asWritten);
// Every pattern of the keyword list matches one of the URL's search
// keywords; "*" matches any URL.
bool ProxKeywordMatches(const ProxSearchEngines& engines, const char* url, const char* pattern);

// What a filter test needs of the run: the search engines of keywords.ini,
// read at the first keyword criterion met.
struct ProxFilterContext {
  ProxSearchEngines* engines;
  const char* programFolder;  // where keywords.ini is
};

// The record meets every criterion of the filter: client address, site,
// authenticated user, then keywords; an empty list is no criterion.
bool ProxFilterMatchesHit(ProxFilterContext& run, const ProxyFilter* filter, const RirRecord* record);
// An include filter matches (or the profile has no filters at all).
bool ProxMatchIncludeFilters(ProxFilterContext& run, const ProxyProfile* profile, const RirRecord* record);
// An exclude filter matches.
bool ProxMatchExcludeFilters(ProxFilterContext& run, const ProxyProfile* profile, const RirRecord* record);
// The hit counts: an include filter takes it and no exclude filter drops it.
bool HitPassesFilters(ProxFilterContext& run, const ProxyProfile* profile, const RirRecord* record);
