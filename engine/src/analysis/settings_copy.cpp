// Language-record copy and release, split names, company look-up.
#include "settings_copy.h"

#include <stdlib.h>
#include <string.h>

#include "analysis_settings.h"
#include "report_language.h"
#include "report_session.h"

namespace {

// Copies and frees the language record of a session's tables, splits dotted names into labels for
// intranet entries, and finds the company behind a domain. The tables hang off the session as an
// untyped pointer, which is cast here; a null session gives null. A split name passes from
// SplitAtDots to StoreSplitName as one run of 0-ended parts plus a count, and the domain look-up
// tries the intranet list before the company file.
AnalysisTables* TablesOf(const ReportSession* session) {
  return session ? static_cast<AnalysisTables*>(session->tables) : nullptr;
}

}  // namespace

int CopyAnalysisSettings(ReportSession* destination, const ReportSession* source) {
  AnalysisTables* to = TablesOf(destination);
  const AnalysisTables* from = TablesOf(source);
  if (!to || !from || !from->Language) return 0;
  FreeReportLanguage(to->Language);
  to->Language = nullptr;
  return CopyReportLanguage(from->Language, &to->Language);
}

void FreeAnalysisSettings(ReportSession* session) {
  if (!session) return;
  // The locked pointer stays in the session, so a later call finds it set and does not lock again.
  if (!session->tables && session->tablesHandle) session->tables = GlobalLock(session->tablesHandle);
  AnalysisTables* tables = TablesOf(session);
  if (!tables) return;
  FreeReportLanguage(tables->Language);
  tables->Language = nullptr;
}

void SplitAtDots(SplitName* name) {
  if (!name) return;
  name->count = 0;
  if (!name->parts || !*name->parts) return;
  name->count = 1;
  // Each dot adds a part, even an empty one: "a..b" gives a count of 3.
  for (char* p = name->parts; *p; ++p) {
    if (*p != '.') continue;
    *p = '\0';
    ++name->count;
  }
}

int StoreSplitName(IntranetEntry* entry, const SplitName& name) {
  if (!entry) return 0;
  size_t length = 0;
  // Steps from part to part over the 0 bytes: "a" and "bc" add 2 and 3, so length is 5.
  for (uint16_t i = 0; i < name.count; ++i) length += strlen(name.parts + length) + 1;
  // malloc(0) may return null, which would pass for lack of memory, hence at least one byte. The
  // old labels are freed only once the copy is complete.
  char* copy = static_cast<char*>(malloc(length ? length : 1));
  if (!copy) return 0;
  if (length) memcpy(copy, name.parts, length);
  free(entry->labels);
  entry->labels = copy;
  entry->labelCount = name.count;
  return 1;
}

int LookupCompanyName(const AnalysisTables* tables, int64_t size, const char* domain, CompanyRecord* out) {
  if (!out) return 0;
  memset(out, 0, sizeof *out);
  if (!tables || !domain) return 0;
  // The first matching entry in list order wins, and the file is then not read.
  for (uint16_t i = 0; tables->Intranet && i < tables->IntranetCount; ++i) {
    const IntranetEntry* e = tables->Intranet[i];
    if (!e) continue;
    const char* texts[5] = {e->name, e->company, e->city, e->state, e->country};
    if (MatchIntranetCompany(texts, domain, out)) return 1;
  }
  if (!tables->CompanyFile || tables->CompanyFile == INVALID_HANDLE_VALUE) return 0;
  return LookupCompanyInFile(tables->CompanyFile, size, domain, out);
}

int LookupCompanyOfDomain(const AnalysisTables* tables, const char* domain, CompanyRecord* out) {
  if (!tables || !domain) return 0;
  if (LookupCompanyName(tables, tables->CompanyFileSize, domain, out)) return 1;
  const char* last = strrchr(domain, '.');
  if (!last) return 0;
  const char* two = last;
  while (two > domain && two[-1] != '.') --two;
  if (two == domain) return 0;  // the domain has two labels at most: tried already
  return LookupCompanyName(tables, tables->CompanyFileSize, two, out);
}
