// Evaluation of a hit against a profile's filters: the per-hit include and
// exclude tests, the once-per-visit referrer and entry-page tests, and the
// pattern matching both share.
#pragma once

#include "quillan_filter.h"
#include "quillan_record.h"

// The pattern "*" matches everything. Not anchored, the pattern is enclosed
// in '*' first. One leading and one trailing '*' stand for any text; every
// other character, '*' included, matches only itself. 1 match, 0 none.
int MatchPattern(const char* pattern, const char* text, int anchored, int caseSensitive);
// 1 when any pattern of the list matches; 0 for an empty list.
int MatchAnyPattern(const FilterString* list, const char* text, int anchored, int caseSensitive);

// 1 when the code list is empty, begins with -1 (every code), or holds status.
int FilterMatchesReturnCode(const Filter* filter, DWORD status);

// Directory match used by the directory filter and the entry pages: the
// pattern's '/'- or '\'-separated segments must match the directory's first
// segments (anchored patterns); a directory with more segments matches only
// with subdirectories. Leading separators are ignored.
int MatchFilterDirectory(const char* pattern, const char* directory, int includeSubDirs, int caseSensitive);

// 1 when the hit passes the filter list of a profile (the include test gives
// 1 and the exclude test 0), else 0. A null list passes every hit.
int HitPassesFilters(const Filter* filters, const RirRecord* hit);

// 1 when a visit, judged by its first hit, passes the referrer and
// entry-page criteria of the filter list, else 0.
int PassesReferrerEntryFilters(const Filter* filters, const RirRecord* firstHit);
