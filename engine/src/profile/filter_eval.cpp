// Filter evaluation of a hit: include and exclude tests over a profile's
// filters, the criteria in their order, and the shared pattern matching.
#include "filter_eval.h"

#include <cassert>
#include <cctype>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "filters.h"
#include "hit_classify.h"
#include "quillan_parsing.h"
#include "quillan_time.h"
#include "vx_ui.h"

namespace {

// Decides whether a hit, or a visit judged by its first hit, passes a list of include and exclude
// filters. The flag bits fall into visit criteria (referrer and entry page) and hit criteria, and
// each of the two public tests looks at its own group. Within a filter the enabled criteria must
// all hold, while the entries of one list are alternatives. One matching include filter is enough,
// and a matching exclude filter then overrules it. The text lists are compared through
// MatchPattern, except for the file names, which have a matcher of their own.
constexpr UINT32 kVisitCriteria = FILTER_REFERRER | FILTER_ENTRYPAGE;
// Every bit outside the two named groups counts as a hit criterion, so a new visit criterion must
// be added to kVisitCriteria or the hit test will take it for its own.
constexpr UINT32 kHitCriteria = ~(kVisitCriteria | ENABLE_DEFAULT);
constexpr UINT32 kDominoCriteria = FILTER_DOMINO_DB | FILTER_DOMINO_VIEW | FILTER_DOMINO_DOC | FILTER_DOMINO_CMD;
// URL texts of the directory-and-files and entry-page tests are cut here.
constexpr size_t kUrlCopyLen = 259;

const char* Safe(const char* text) { return text ? text : ""; }

bool CharEq(char a, char b, bool caseSensitive) {
  if (caseSensitive) return a == b;
  // The cast matters because tolower is undefined for the negative values a plain char can have.
  return tolower(static_cast<unsigned char>(a)) == tolower(static_cast<unsigned char>(b));
}

bool TextEq(const std::string& a, const std::string& b, bool cs) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!CharEq(a[i], b[i], cs)) return false;
  return true;
}

bool StartsWith(const std::string& text, const std::string& part, bool cs) {
  return text.size() >= part.size() && TextEq(text.substr(0, part.size()), part, cs);
}

bool EndsWith(const std::string& text, const std::string& part, bool cs) {
  return text.size() >= part.size() && TextEq(text.substr(text.size() - part.size()), part, cs);
}

bool Contains(const std::string& text, const std::string& part, bool cs) {
  if (part.size() > text.size()) return false;
  // An empty part is found in any text, even an empty one, since the loop then runs once at
  // position 0. MatchPattern needs this for a pattern made of two stars.
  for (size_t i = 0; i + part.size() <= text.size(); ++i)
    if (TextEq(text.substr(i, part.size()), part, cs)) return true;
  return false;
}

// Segments between '/' and '\' separators; empty segments are skipped.
std::vector<std::string> Segments(const std::string& path) {
  // "/a//b/" gives "a" and "b".
  std::vector<std::string> out;
  std::string cur;
  for (char c : path) {
    if (c == '/' || c == '\\') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

// Tells whether an enabled criterion has a value to test. FilterMatchesHit passes over a criterion
// whose list is missing, so without this check an exclude filter with flags but no lists would
// drop every hit.
bool HasActiveCriterion(const Filter* f) {
  UINT32 fl = f->dwFlags;
  if ((fl & FILTER_RETURNCODES) && f->ReturnCodes[0] != 0) return true;
  if ((fl & FILTER_USERS) && (f->Users || f->AddressRanges || f->Subnets)) return true;
  if ((fl & FILTER_MULTIHOME) && f->MultiHomeDomain) return true;
  if ((fl & FILTER_DIRECTORY) && f->Directory) return true;
  if ((fl & FILTER_FILES) && f->Files) return true;
  if ((fl & FILTER_BROWSER) && f->Browser) return true;
  if ((fl & FILTER_SEARCHKEYWORDS) && f->SearchKeywords) return true;
  if ((fl & FILTER_ADS) && (f->AdClick || f->AdView)) return true;
  if ((fl & FILTER_USERNAME) && (f->Username || f->UsernameAll)) return true;
  if ((fl & FILTER_HOURS) && f->HourAllNone == 0) return true;
  if (fl & FILTER_DAYS) {
    // The mask that says nothing differs by type: all days for an include filter, no day for an
    // exclude filter. An exclude filter with all days set is therefore active.
    UINT32 neutral = f->FilterType == FILTER_INCLUDE ? FILTER_ALL_DAYS : 0;
    if (f->DayMask != neutral) return true;
  }
  if ((fl & FILTER_DOMINO_DB) && f->DominoDb) return true;
  if ((fl & FILTER_DOMINO_VIEW) && f->DominoView) return true;
  if ((fl & FILTER_DOMINO_DOC) && f->DominoDoc) return true;
  if ((fl & FILTER_DOMINO_CMD) && (f->DominoCmd || f->DominoArg)) return true;
  return false;
}

// One part of a file pattern against a base name or an extension.
bool FilePartMatches(const std::string& part, const std::string& text, bool cs) {
  // A star in front compares the end of the text, so "*log" accepts "catalog". A later star
  // compares the text before it, so "in*" accepts "index".
  if (!part.empty() && part[0] == '*') return EndsWith(text, part.substr(1), cs);
  size_t star = part.find('*');
  if (star != std::string::npos) return StartsWith(text, part.substr(0, star), cs);
  return TextEq(part, text, cs);
}

bool DirectoryAndFilesMatch(const Filter* f, const char* url) {
  const bool subDirs = f->IncludeSubDirs != 0;
  // Root directory with subdirectories and "*.*" covers the whole site, so the URL need not be
  // split.
  if (subDirs && f->Directory && f->Files && strcmp(Safe(f->Directory->text), "/") == 0 &&
      strcmp(Safe(f->Files->text), "*.*") == 0)
    return true;

  std::string copy = Safe(url);
  if (!copy.empty() && copy[0] == '/') copy.erase(0, 1);
  if (copy.size() > kUrlCopyLen) copy.resize(kUrlCopyLen);
  // A Domino URL is cut behind its database, which then counts as the file: "mail/a.nsf/view?Open"
  // becomes "mail/a.nsf".
  int nsf = FindNsf(copy.c_str());
  if (nsf >= 0) copy.resize(nsf + 4);
  size_t q = copy.find('?');
  if (q != std::string::npos) copy.resize(q);
  size_t hash = copy.rfind('#');
  if (hash != std::string::npos) copy.resize(hash);
  char dir[ENTRYPAGE_PART_LEN] = "", base[ENTRYPAGE_PART_LEN] = "", ext[ENTRYPAGE_PART_LEN] = "";
  SplitURLPath(copy.c_str(), dir, sizeof dir, base, sizeof base, ext, sizeof ext);

  if ((f->dwFlags & FILTER_DIRECTORY) && f->Directory) {
    bool any = false;
    for (const FilterString* d = f->Directory; d && !any; d = d->next) {
      const char* p = Safe(d->text);
      // With subdirectories included, a root or empty entry covers every directory.
      if (subDirs && (!strcmp(p, "/") || !strcmp(p, "\\") || !*p)) any = true;
      else if (MatchFilterDirectory(p, dir, subDirs, f->DirectoryCaseSensitive)) any = true;
    }
    if (!any) return false;
  }

  if (!(f->dwFlags & FILTER_FILES) || !f->Files) return true;
  const char* first = Safe(f->Files->text);
  if (!strcmp(first, "*.*") || !strcmp(first, "*")) return true;
  // Neither a name nor an extension means that the URL asks for a directory. IncludeDefaultPages
  // decides this case, and the patterns are not tried.
  if (!*base && !*ext) return f->IncludeDefaultPages != 0;
  const bool cs = f->FilesCaseSensitive != 0;
  for (const FilterString* p = f->Files; p; p = p->next) {
    std::string pattern = Safe(p->text);
    // The split is at the last dot, so "a.b.htm" has the name part "a.b" and the extension part
    // "htm".
    size_t dot = pattern.rfind('.');
    std::string namePart = dot == std::string::npos ? pattern : pattern.substr(0, dot);
    std::string extPart = dot == std::string::npos ? "" : pattern.substr(dot + 1);
    // A part that the URL lacks is not compared: a file without an extension is judged by the name
    // part alone.
    if (namePart != "*" && *base && !FilePartMatches(namePart, base, cs)) continue;
    if (extPart != "*" && *ext && !FilePartMatches(extPart, ext, cs)) continue;
    return true;
  }
  return false;
}

// Ranges and subnets against one dotted address.
bool AddressMatches(const Filter* f, const char* address) {
  if (!IsItAnIPAddr(address)) return false;
  UINT32 a = 0;
  if (!VXUI_ParseDottedAddress(address, &a)) return false;
  // Both ends of a range belong to it.
  for (const FilterAddressRange* r = f->AddressRanges; r; r = r->next)
    if (r->first <= a && a <= r->last) return true;
  for (const FilterSubnet* s = f->Subnets; s; s = s->next) {
    VXUI_ADDRESS_PAIR pair{s->address, s->mask};
    if (VXUI_IsAddressInSubnet(a, &pair)) return true;
  }
  return false;
}

bool UsersMatch(const Filter* f, const RirRecord* hit) {
  // The host name is tried against the name patterns first. A filter without ranges and subnets
  // ends there, since the address tests have nothing to compare.
  if (MatchAnyPattern(f->Users, hit->szHostName, 1, 0)) return true;
  if (!f->AddressRanges && !f->Subnets) return false;
  if (AddressMatches(f, hit->szHostName)) return true;
  const char* client = Safe(hit->lpszClientHost);
  // The client host gets a second try only when it differs from the host name, as the same text
  // would give the same answer.
  return strcmp(client, hit->szHostName) != 0 && AddressMatches(f, client);
}

bool DominoMatches(const Filter* f, const char* url, bool* skip) {
  *skip = false;
  if (FindNsf(url) < 0) {
    // Without a database the Domino criteria say nothing, unless they are
    // all the filter has.
    if ((f->dwFlags & kHitCriteria & ~kDominoCriteria) == 0) return false;
    *skip = true;
    return true;
  }
  // The table below holds references into parts, so parts must live until the loop has ended.
  DominoParts parts = SplitDominoURL(url);
  struct {
    UINT32 bit;
    const FilterString* list;
    const std::string& part;
  } tests[] = {
      {FILTER_DOMINO_DB, f->DominoDb, parts.database},      {FILTER_DOMINO_VIEW, f->DominoView, parts.view},
      {FILTER_DOMINO_DOC, f->DominoDoc, parts.lastSegment}, {FILTER_DOMINO_CMD, f->DominoCmd, parts.command},
      {FILTER_DOMINO_CMD, f->DominoArg, parts.arguments},
  };
  // Each enabled criterion with a list must match. Command and arguments share one flag bit but
  // are tested separately, so both lists have to match when both are given.
  for (const auto& t : tests)
    if ((f->dwFlags & t.bit) && t.list && !MatchAnyPattern(t.list, t.part.c_str(), 1, 0)) return false;
  return true;
}

bool FilterMatchesHit(const Filter* f, const RirRecord* hit) {
  // IncludeTest and ExcludeTest deal with ENABLE_DEFAULT before they call this; a new caller must
  // do so too.
  assert(!(f->dwFlags & ENABLE_DEFAULT) && "QUILLAN");
  const UINT32 fl = f->dwFlags;
  const char* url = Safe(hit->lpszURL);

  if (fl & kDominoCriteria) {
    bool skip;
    if (!DominoMatches(f, url, &skip)) return false;
  }
  if ((fl & FILTER_RETURNCODES) && !FilterMatchesReturnCode(f, hit->dwStatus)) return false;
  if ((fl & (FILTER_DIRECTORY | FILTER_FILES)) && (f->Directory || f->Files) && !DirectoryAndFilesMatch(f, url))
    return false;
  // An empty mask and a full one both mean no restriction here.
  if ((fl & FILTER_DAYS) && f->DayMask != FILTER_ALL_DAYS && f->DayMask != 0) {
    time_t t = hit->tHitTime;
    // tm_wday counts from Sunday as 0, so a hit on Wednesday tests bit 3, the value 8.
    if (!(f->DayMask & (1u << GetGmTm(&t)->tm_wday))) return false;
  }
  if ((fl & FILTER_HOURS) && !f->HourAllNone) {
    time_t t = hit->tHitTime;
    int h = GetGmTm(&t)->tm_hour;
    // The end hour is not included: 9 to 17 accepts the hours 9 through 16. When begin is not
    // below end the span runs over midnight, so 22 to 6 accepts 22, 23 and 0 through 5. Equal
    // hours accept the whole day.
    bool in = f->HourBegin < f->HourEnd ? (h >= f->HourBegin && h < f->HourEnd)
                                        : (h >= f->HourBegin || h < f->HourEnd);
    if (!in) return false;
  }
  if ((fl & FILTER_USERS) && !UsersMatch(f, hit)) return false;
  if ((fl & FILTER_ADS) && f->AdClick && !MatchAnyPattern(f->AdClick, url, 0, 0)) {
    // A missing view list cannot rescue a failed click list.
    if (!f->AdView || !MatchAnyPattern(f->AdView, url, 0, 0)) return false;
  }
  if ((fl & FILTER_MULTIHOME) && f->MultiHomeDomain && !MatchAnyPattern(f->MultiHomeDomain, hit->szServerName, 1, 0))
    return false;
  // The browser patterns are unanchored, so a plain word may stand anywhere in the user agent.
  if ((fl & FILTER_BROWSER) && f->Browser && !MatchAnyPattern(f->Browser, Safe(hit->lpszUserAgent), 0, 0))
    return false;
  if (fl & FILTER_USERNAME) {
    const char* user = Safe(hit->lpszUserName);
    // UsernameAll asks only for some user name and takes precedence over the list.
    if (f->UsernameAll) {
      if (!*user) return false;
    } else if (f->Username && !MatchAnyPattern(f->Username, user, 1, f->UsernameCaseSensitive)) {
      return false;
    }
  }
  if ((fl & FILTER_SEARCHKEYWORDS) && f->SearchKeywords && !MatchAnyPattern(f->SearchKeywords, url, 1, 0))
    return false;
  return true;
}

bool EntryPageMatches(const EntryPageFilter* e, const std::string& url, const char* dir, const char* base,
                      const char* ext, int cs) {
  const char* star = strchr(e->directory, '*');
  // An entry with just a directory that ends in its only star is a prefix of the whole URL:
  // "/shop*" accepts "/shop/cart.htm" and "/shopping".
  if (!e->baseName[0] && !e->extension[0] && star && star[1] == '\0')
    return MatchPattern(e->directory, url.c_str(), 1, cs) != 0;
  bool nameMatches = MatchPattern(e->baseName, base, 1, cs) && MatchPattern(e->extension, ext, 1, cs);
  // An entry without a directory accepts the page in any directory.
  if (!e->directory[0]) return nameMatches;
  // Subdirectories are not included here, so the directory must have as many segments as the
  // entry.
  return nameMatches && MatchFilterDirectory(e->directory, dir, 0, cs);
}

bool FilterMatchesVisit(const Filter* f, const RirRecord* hit) {
  if ((f->dwFlags & FILTER_REFERRER) && f->Referrer) {
    const char* referrer = Safe(hit->lpszReferrer);
    // The first entry alone can ask for visits without a referrer, and the rest of the list is
    // then not read.
    if (!_stricmp(Safe(f->Referrer->text), "(No Referrer)")) {
      if (*referrer) return false;
    } else if (!MatchAnyPattern(f->Referrer, referrer, 1, 0)) {
      return false;
    }
  }
  if ((f->dwFlags & FILTER_ENTRYPAGE) && f->EntryPage) {
    std::string url = Safe(hit->lpszURL);
    if (url.size() > kUrlCopyLen) url.resize(kUrlCopyLen);
    char dir[ENTRYPAGE_PART_LEN], base[ENTRYPAGE_PART_LEN], ext[ENTRYPAGE_PART_LEN];
    SplitEntryPagePath(url.c_str(), dir, base, ext);
    bool any = false;
    for (const EntryPageFilter* e = f->EntryPage; e && !any; e = e->next)
      any = EntryPageMatches(e, url, dir, base, ext, f->EntryPageCaseSensitive);
    if (!any) return false;
  }
  return true;
}

bool IncludeTest(const Filter* f, const RirRecord* hit) {
  bool seen = false;
  for (; f; f = f->next) {
    if (f->FilterType != FILTER_INCLUDE) continue;
    // An include filter that is a default or has visit criteria only lets every hit through at
    // this stage; PassesReferrerEntryFilters judges the visit criteria.
    if ((f->dwFlags & ENABLE_DEFAULT) || !(f->dwFlags & kHitCriteria) || FilterMatchesHit(f, hit)) return true;
    seen = true;
  }
  // Without any include filter all hits are included, which also holds for an empty list.
  return !seen;
}

bool ExcludeTest(const Filter* f, const RirRecord* hit) {
  for (; f; f = f->next) {
    // Here the same two cases mean the opposite of what they do in IncludeTest: such a filter
    // excludes no hit.
    if (f->FilterType != FILTER_EXCLUDE || (f->dwFlags & ENABLE_DEFAULT) || !(f->dwFlags & kHitCriteria))
      continue;
    if (HasActiveCriterion(f) && FilterMatchesHit(f, hit)) return true;
  }
  return false;
}

bool UsesVisitCriteria(const Filter* f) {
  return !(f->dwFlags & ENABLE_DEFAULT) && (f->dwFlags & kVisitCriteria);
}

// An exclude filter whose visit criteria have no lists would otherwise
// match, and drop, every visit.
bool HasActiveVisitCriterion(const Filter* f) {
  return ((f->dwFlags & FILTER_REFERRER) && f->Referrer) || ((f->dwFlags & FILTER_ENTRYPAGE) && f->EntryPage);
}

}  // namespace

int MatchPattern(const char* pattern, const char* text, int anchored, int caseSensitive) {
  std::string p = Safe(pattern);
  // A lone star must be answered before the next step. Unanchored it would grow to three stars,
  // and the middle one would be searched for as a character.
  if (p == "*") return 1;
  if (!anchored) p = "*" + p + "*";
  bool lead = !p.empty() && p.front() == '*';
  // One star is taken from each end and chooses the comparison: "*a" tests the end, "a*" the
  // start, "*a*" any place, "a" the whole text. Stars left over are ordinary characters. An empty
  // anchored pattern equals only an empty text.
  if (lead) p.erase(0, 1);
  bool trail = !p.empty() && p.back() == '*';
  if (trail) p.pop_back();
  std::string t = Safe(text);
  bool cs = caseSensitive != 0;
  if (lead && trail) return Contains(t, p, cs);
  if (lead) return EndsWith(t, p, cs);
  if (trail) return StartsWith(t, p, cs);
  return TextEq(t, p, cs);
}

// Returns 1 at the first entry that matches, and skips entries without text. A null list gives 0,
// so callers for whom a missing list means no restriction test for it first.
int MatchAnyPattern(const FilterString* list, const char* text, int anchored, int caseSensitive) {
  for (; list; list = list->next)
    if (list->text && MatchPattern(list->text, text, anchored, caseSensitive)) return 1;
  return 0;
}

int FilterMatchesReturnCode(const Filter* filter, DWORD status) {
  const INT32* codes = filter->ReturnCodes;
  // A first code of 0 (no codes) or -1 accepts every status.
  if (codes[0] == 0 || codes[0] == -1) return 1;
  // The list ends at the first 0 or at the last slot, so a full array needs no closing 0.
  for (int i = 0; i < FILTER_RETURNCODE_SLOTS && codes[i] != 0; ++i)
    if (static_cast<DWORD>(codes[i]) == status) return 1;
  return 0;
}

// Compares segment by segment from the root, and a star works within its own segment only. "/docs"
// matches "/docs/a" just when includeSubDirs is set. A pattern without segments matches the root
// directory, or every directory when includeSubDirs is set.
int MatchFilterDirectory(const char* pattern, const char* directory, int includeSubDirs, int caseSensitive) {
  std::string p = Safe(pattern), d = Safe(directory);
  if (!p.empty() && (p[0] == '/' || p[0] == '\\')) p.erase(0, 1);
  if (!d.empty() && d[0] == '/') d.erase(0, 1);
  auto ps = Segments(p), ds = Segments(d);
  if (ps.size() > ds.size()) return 0;
  for (size_t k = 0; k < ps.size(); ++k)
    if (!MatchPattern(ps[k].c_str(), ds[k].c_str(), 1, caseSensitive)) return 0;
  return ds.size() == ps.size() || includeSubDirs ? 1 : 0;
}

int HitPassesFilters(const Filter* filters, const RirRecord* hit) {
  if (!hit) return 0;
  // The exclude test runs only for an included hit and has the last word.
  return IncludeTest(filters, hit) && !ExcludeTest(filters, hit) ? 1 : 0;
}

int PassesReferrerEntryFilters(const Filter* filters, const RirRecord* firstHit) {
  if (!firstHit) return 0;
  bool anyInclude = false, included = false;
  for (const Filter* f = filters; f && !included; f = f->next) {
    // Include filters without visit criteria are passed over and do not set anyInclude, so a list
    // with hit criteria alone does not reject the visit.
    if (f->FilterType != FILTER_INCLUDE || !UsesVisitCriteria(f)) continue;
    anyInclude = true;
    included = FilterMatchesVisit(f, firstHit);
  }
  if (anyInclude && !included) return 0;
  // Reached when an include filter matched or none had visit criteria; one matching exclude filter
  // still rejects the visit.
  for (const Filter* f = filters; f; f = f->next)
    if (f->FilterType == FILTER_EXCLUDE && UsesVisitCriteria(f) && HasActiveVisitCriterion(f) &&
        FilterMatchesVisit(f, firstHit))
      return 0;
  return 1;
}
