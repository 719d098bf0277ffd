// Language-record copy and release, split names, company look-up.
#include "settings_copy.h"

#include <stdlib.h>
#include <string.h>

#include "report_language.h"
#include "report_session.h"

namespace {

AnalysisTables* TablesOf(const ReportSession* session) {
  return session ? static_cast<AnalysisTables*>(session->tables) : nullptr;
}

// Null sources are skipped, so the target must already be zeroed for those entries to read as
// null. On failure the texts copied so far stay in the target for its owner to release.
int CopyTexts(char* const* from, char** to, int count) {
  for (int i = 0; i < count; ++i) {
    if (!from[i]) continue;
    if (!(to[i] = _strdup(from[i]))) return 0;
  }
  return 1;
}

int CopyText(const char* from, char** to) { return !from || (*to = _strdup(from)) != nullptr; }

// An absent or empty list counts as success and leaves the target as it was. The count is stored
// right after the allocation, so if a name fails to copy, the list still has its true length when
// it is released.
int CopyCountries(const CountryEntry* from, uint16_t count, CountryEntry** to, uint16_t* toCount) {
  if (!from || !count) return 1;
  if (!(*to = static_cast<CountryEntry*>(calloc(count, sizeof(CountryEntry))))) return 0;
  *toCount = count;
  for (uint16_t i = 0; i < count; ++i) {
    memcpy((*to)[i].code, from[i].code, sizeof from[i].code);
    if (!CopyText(from[i].name, &(*to)[i].name)) return 0;
  }
  return 1;
}

// Expects a zeroed target, and may leave it partly filled when it answers 0. The counts in the
// slots table must match the array lengths in ReportLanguage; a new text array needs a line here
// or it stays null in the copy.
int CopyLanguage(const ReportLanguage& s, ReportLanguage* d) {
  const struct {
    char* const* from;
    char** to;
    int count;
  } slots[] = {
      {s.shortWeekdays, d->shortWeekdays, 7},     {s.longWeekdays, d->longWeekdays, 7},
      {s.shortMonths, d->shortMonths, 12},        {s.longMonths, d->longMonths, 12},
      {s.returnCodeTexts, d->returnCodeTexts, 21}, {s.genericTexts, d->genericTexts, 5},
      {s.ipTypeTexts, d->ipTypeTexts, 4},         {s.suffixTexts, d->suffixTexts, 9},
      {s.legendTexts, d->legendTexts, 9},         {s.intlTexts, d->intlTexts, 4},
  };
  for (const auto& slot : slots)
    if (!CopyTexts(slot.from, slot.to, slot.count)) return 0;
  d->dateOrder = s.dateOrder;
  // The count is limited to 24 while the array is copied whole, so a count of 30 in the source
  // becomes 24 here.
  d->afterHourCount = s.afterHourCount > 24 ? 24 : s.afterHourCount;
  memcpy(d->afterHours, s.afterHours, sizeof d->afterHours);
  d->workHourCount = s.workHourCount > 24 ? 24 : s.workHourCount;
  memcpy(d->workHours, s.workHours, sizeof d->workHours);
  if (s.intervals && s.intervalCount) {
    if (!(d->intervals = static_cast<IntervalScale*>(calloc(s.intervalCount, sizeof(IntervalScale))))) return 0;
    d->intervalCount = s.intervalCount;
    for (uint16_t i = 0; i < s.intervalCount; ++i) {
      const IntervalScale& from = s.intervals[i];
      IntervalScale& to = d->intervals[i];
      to.stepSeconds = from.stepSeconds;
      to.stepCount = from.stepCount;
      if (!CopyText(from.pointFormat, &to.pointFormat) || !CopyText(from.name, &to.name) ||
          !CopyText(from.rangeFormat, &to.rangeFormat))
        return 0;
    }
  }
  return CopyCountries(s.countries, s.countryCount, &d->countries, &d->countryCount) &&
         CopyCountries(s.usStates, s.usStateCount, &d->usStates, &d->usStateCount);
}

}  // namespace

// The old language is released before the new one is filled, so the two sessions must not share a
// Language record. Missing tables or a missing source language answer 0 before anything is
// changed. If copying fails midway, the partial record stays attached to the destination, where
// FreeAnalysisSettings can reach it.
int CopyAnalysisSettings(ReportSession* destination, const ReportSession* source) {
  AnalysisTables* to = TablesOf(destination);
  const AnalysisTables* from = TablesOf(source);
  if (!to || !from || !from->Language) return 0;
  FreeReportLanguage(to->Language);
  to->Language = static_cast<ReportLanguage*>(calloc(1, sizeof(ReportLanguage)));
  if (!to->Language) return 0;
  return CopyLanguage(*from->Language, to->Language);
}

void FreeAnalysisSettings(ReportSession* session) {
  if (!session) return;
  // A session may hold its tables only as a global memory handle; locking it yields the pointer,
  // which is kept in the session.
  if (!session->tables && session->tablesHandle) session->tables = GlobalLock(session->tablesHandle);
  AnalysisTables* tables = TablesOf(session);
  if (!tables) return;
  FreeReportLanguage(tables->Language);
  // Cleared so that no later call reads or frees the released record.
  tables->Language = nullptr;
}

void SplitAtDots(SplitName* name) {
  if (!name) return;
  name->count = 0;
  if (!name->parts || !*name->parts) return;
  name->count = 1;
  for (char* p = name->parts; *p; ++p) {
    if (*p != '.') continue;
    *p = '\0';
    ++name->count;
  }
}

int StoreSplitName(IntranetEntry* entry, const SplitName& name) {
  if (!entry) return 0;
  size_t length = 0;
  // Adds up the labels with their terminators, using the running length as the start of the next
  // one: "a" and "bc" move it from 0 to 2 to 5.
  for (uint16_t i = 0; i < name.count; ++i) length += strlen(name.parts + length) + 1;
  // malloc(0) may answer null, which would look like a failure, so at least one byte is requested.
  char* copy = static_cast<char*>(malloc(length ? length : 1));
  if (!copy) return 0;
  if (length) memcpy(copy, name.parts, length);
  // Released only after the copy is complete, so a failed allocation leaves the entry as it was.
  free(entry->labels);
  entry->labels = copy;
  entry->labelCount = name.count;
  return 1;
}

// The intranet entries come before the company file, so a match there wins. The record is zeroed
// first, even when the other arguments are missing.
int LookupCompanyName(const AnalysisTables* tables, int64_t size, const char* domain, CompanyRecord* out) {
  if (!out) return 0;
  memset(out, 0, sizeof *out);
  if (!tables || !domain) return 0;
  for (uint16_t i = 0; tables->Intranet && i < tables->IntranetCount; ++i) {
    const IntranetEntry* e = tables->Intranet[i];
    if (!e) continue;
    const char* texts[5] = {e->name, e->company, e->city, e->state, e->country};
    if (MatchIntranetCompany(texts, domain, out)) return 1;
  }
  if (!tables->CompanyFile || tables->CompanyFile == INVALID_HANDLE_VALUE) return 0;
  return LookupCompanyInFile(tables->CompanyFile, size, domain, out);
}

// Tries the full domain, then only its last two labels: "a.b.example.com" is followed by
// "example.com", without trying "b.example.com".
int LookupCompanyOfDomain(const AnalysisTables* tables, const char* domain, CompanyRecord* out) {
  if (!tables || !domain) return 0;
  if (LookupCompanyName(tables, tables->CompanyFileSize, domain, out)) return 1;
  const char* last = strrchr(domain, '.');
  if (!last) return 0;
  // Starts at the last dot and walks back to the character after the dot before it, or to the
  // start of the domain.
  const char* two = last;
  while (two > domain && two[-1] != '.') --two;
  if (two == domain) return 0;  // the domain has two labels at most: tried already
  return LookupCompanyName(tables, tables->CompanyFileSize, two, out);
}
