// Runs a proxy report session over one log as the proxy module drives it
// (RIR_Cre8Report, RIR_PeekReport until it ends, RIR_DoSummary) and prints
// every table of the finished run whole: the template counters, each
// section's items in their report order with their interval counters,
// TopName values and user-site links, the surf sessions and the report
// totals. Two builds that count alike print the same bytes.
//   proxy_dump PRODUCTFOLDER LOGFILE OUTFILE
// PRODUCTFOLDER is a copy of the product (it gets a profile and a working
// template) whose vxm_prox\template\template.var uses the sections to count.
#include <windows.h>

#include <cstdio>
#include <string>

#include "brokkan_profile.h"
#include "proxy_bench_run.h"
#include "brokkan_register.h"
#include "brokkan_session.h"
#include "brokkan_url.h"
#include "proxy_session.h"
#include "proxy_tables.h"
#include "quillan_report_files.h"

namespace {

// Drives one proxy session to its end and writes its tables as plain text. main registers the
// engine, prepares the profile and section list, creates the session, pumps it and asks for the
// summary; only then do the dump functions read the tables in place through the session's run.
// DumpTemplate prints the overall counters, and DumpTable prints each section and the surf
// sessions, using Slots, Label and DumpLinks for the parts of an item. The tables belong to the
// session, so the dumping must be over before RIR_CloseReport.
void WINAPI ShowError(HWND, const char* caption, const char* text, UINT, UINT, BOOL) {
  fprintf(stderr, "engine error: %s: %s\n", caption ? caption : "", text ? text : "");
}

// Taking the array by reference keeps its length in the type, so an array of another size does not
// compile and each line has INTERVAL_SLOTS values.
void Slots(FILE* out, const char* name, const uint32_t (&v)[INTERVAL_SLOTS]) {
  fprintf(out, "%s", name);
  for (uint32_t x : v) fprintf(out, " %u", x);
  fputc('\n', out);
}
// The overload for doubles prints no decimals: 1536.0 comes out as 1536, in the same form as the
// integer counters.
void Slots(FILE* out, const char* name, const double (&v)[INTERVAL_SLOTS]) {
  fprintf(out, "%s", name);
  for (double x : v) fprintf(out, " %.0f", x);
  fputc('\n', out);
}

// A missing item or string gets a visible mark, as a null pointer must not reach %s.
const char* Label(const NameTable* item) { return item && item->vxString ? item->vxString : "(null)"; }

// bySite selects both the order and the label: 1 sorts by site and prints the site of each link, 0
// does the same for the user. An empty array prints nothing, not even its heading.
void DumpLinks(FILE* out, const char* name, ProxLinkArray* array, int bySite) {
  if (array->count == 0) return;
  // If no ordered list comes back, the heading with the count is still written and the loop is
  // skipped.
  UserOnSite* const* links = ProxOrderedLinks(array, bySite);
  fprintf(out, "    %s %u\n", name, array->count);
  for (uint32_t i = 0; links && i < array->count; ++i) {
    const UserOnSite* l = links[i];
    fprintf(out, "      %s\thits %u visits %u bytes %.0f time %u last %u first %u open %u\n",
            Label(bySite ? l->site : l->user), l->vxHits, l->vxSessions, l->vxBytes, l->vxTime, l->vxLastTime,
            l->vxFirstTime, l->vxOpen);
  }
}

void DumpTable(FILE* out, const char* name, SummaryTable* table) {
  // Deleted items are dumped along with the live ones, so the range is the sum of both: a count of
  // 5 with 2 deleted visits indexes 0 to 6.
  const uint32_t used = table->vxCount + table->DeleteCount;
  fprintf(out, "== %s: count %u deleted %u top %u lists %d %d %d %d %d\n", name, table->vxCount, table->DeleteCount,
          table->TopCount, table->DeleteListHead, table->DateListHead, table->DateListTail, table->TopTableListHead,
          table->TopTableListTail);
  // A table without an item array gives its heading line only.
  for (uint32_t i = 0; table->ItemArray && i < used; ++i) {
    ProxNameTable* item = ProxItem(table, i);
    // An empty place still gets a line with its index, so a difference between two dumps shows at
    // the right position.
    if (!item) {
      fprintf(out, "  [%u] (none)\n", i);
      continue;
    }
    fprintf(out,
            "  [%u] %s\thits %u users %u noncached %u bytes %.0f overflow %u top %u deleted %u links %d %d "
            "seen %u original %u pages %u/%u/%u time %u/%u\n",
            i, Label(item), item->vxTotalByHits, item->vxTotalByUsers, item->vxNonCachedTotalByHits,
            item->vxTotalBytes, item->vxOverflow, item->vxTopFlag, item->vxDeleted, item->vxPrevLink,
            item->vxNextLink, item->vxLastDateTime, item->vxOriginalIndex, item->vxLastPageWasForm,
            item->vxLastPageTime, item->vxLastPageEntryItem, item->vxTimeOnPages, item->vxTimeOnPagesCount);
    // The item's counters are expanded into two full arrays first, so that every item prints the
    // same number of columns.
    uint32_t hits[INTERVAL_SLOTS], users[INTERVAL_SLOTS];
    ExpandIntervals(item, hits, users);
    Slots(out, "    hits", hits);
    Slots(out, "    users", users);
    const auto* names = static_cast<const TopNameTable*>(item->vxTopNames);
    // Entries without values are skipped, but the index printed is the real one: with entries 0
    // and 2 filled, the lines read "topname 0:" and "topname 2:". Each value is a number from
    // pathSteps, not a text.
    for (uint32_t e = 0; names && e < item->vxTopNamesCount; ++e) {
      if (names[e].count == 0) continue;
      fprintf(out, "    topname %u:", e);
      for (uint16_t v = 0; v < names[e].count; ++v) fprintf(out, " %u", names[e].pathSteps[v]);
      fputc('\n', out);
    }
    // An array the item carries is put in order as it is dumped.
    const ProxItemLinks links = ProxLinksOf(*table, *item);
    // The counts tested come from the ProxLinksOf result, while DumpLinks gets the item's own
    // arrays, because it needs ones it can put in order. Sites are sorted and labelled by site,
    // both user lists by user.
    if (links.sites.count) DumpLinks(out, "sites", &item->sites, 1);
    if (links.users.count) DumpLinks(out, "users", &item->users, 0);
    if (links.authUsers.count) DumpLinks(out, "auth users", &item->authUsers, 0);
    if (links.currentLink) fprintf(out, "    on %s\n", Label(links.currentLink->site));
  }
}

// The order of the lines and their wording are fixed, since two dumps are compared byte by byte;
// moving a line makes dumps from before and after the change differ.
void DumpTemplate(FILE* out, const ProxTemplateTable& t) {
  fprintf(out, "today %u \"%s\" hits %u users %u days %u\n", t.TodayDateTime, t.Today, t.TodaysHits, t.TodaysUsers,
          t.DaysCounted);
  fprintf(out, "weekdays %u hits %u visits %u weekends %u hits %u visits %u sessions time %u count %u\n",
          t.WeekdayCount, t.WeekdayHits, t.WeekdayVisits, t.WeekendCount, t.WeekendHits, t.WeekendVisits,
          t.UserSessionsTime, t.UserSessionsTimeCount);
  fprintf(out, "busiest \"%s\" %u quietest \"%s\" %u busiest visits \"%s\" %u quietest visits \"%s\" %u\n",
          t.BusiestHitsDay, t.BusiestHitsDayHits, t.QuietestHitsDay, t.QuietestHitsDayHits, t.BusiestVisitsDay,
          t.BusiestVisitsDayVisits, t.QuietestVisitsDay, t.QuietestVisitsDayVisits);
  fprintf(out, "documents %u\n", t.DocumentHits);
  Slots(out, "new sessions", t.NewSessions);
  Slots(out, "home sessions", t.HomeSessions);
  Slots(out, "foreign sessions", t.ForeignSessions);
  Slots(out, "unknown sessions", t.UnknownSessions);
  Slots(out, "hits", t.Hits);
  Slots(out, "cached hits", t.CachedHits);
  Slots(out, "internet bytes", t.InternetBytes);
  Slots(out, "other source hits", t.OtherSourceHits);
  Slots(out, "other method hits", t.OtherMethodHits);
  fprintf(out, "failed 1000 %u 10061 %u 10065 %u 11001 %u\n", t.Failed1000, t.Failed10061, t.Failed10065,
          t.Failed11001);
  // Neither this line nor the next ends itself: the newline comes at the start of the fprintf that
  // follows the loop. Anything printed in between would land on the same line.
  fprintf(out, "failed 500-505");
  for (uint32_t v : t.FailedServer) fprintf(out, " %u", v);
  fprintf(out, "\nfailed 400-407");
  for (uint32_t v : t.FailedClient) fprintf(out, " %u", v);
  fprintf(out, "\ntables %u\n", t.TopTablesCount);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: proxy_dump PRODUCTFOLDER LOGFILE OUTFILE\n");
    return 2;
  }
  // The separator is added here because the paths below append file names directly.
  const std::string tree = std::string(argv[1]) + "\\";
  // Any module of the product folder makes it the program folder.
  HMODULE anchor = LoadLibraryA((tree + "FTP4W32.dll").c_str());
  if (!anchor) {
    fprintf(stderr, "no FTP4W32.dll in %s\n", argv[1]);
    return 1;
  }
  DWORD network = 0;
  // The anchor module is passed to the registration and stays loaded until after RIR_DeRegister. A
  // negative slot means the registration was refused.
  const short slot = RIR_Register(60, 17742, nullptr, &network, anchor, GetModuleHandleA(nullptr), 0, nullptr, ShowError);
  if (slot < 0) return 1;

  ProxyBenchRun prepared;
  // The functions fill ProxyBenchCalls by position, so their order must follow the order of its
  // fields.
  if (!PrepareProxyBenchRun({::RIR_ReadTemplateSectionList, ::ProxyProfile_New, ::CreateProxyProfile, ::RIR_OpenURL, ::RIR_CloseURL}, tree, argv[2], "Benchmark", &prepared)) return 1;
  ProxyProfile* profile = prepared.profile;
  // A reference into prepared, which must therefore live as long as the session work below.
  const std::string& file = prepared.file;
  HGLOBAL content = prepared.content;
  const uint16_t contentCount = prepared.contentCount;
  // In the bench tree: a bare name is saved in the folder the bench was started from.
  char report[MAX_PATH];
  snprintf(report, sizeof report, "%sreport.htm", tree.c_str());
  WORD status = 0;
  ProxReportSession* s = RIR_Cre8Report(nullptr, profile, file.c_str(), profile->Description, report, 76, 1, 0,
                                        0xFFFFFFFF, PROX_REPORT_KIND_ANALYSIS, 0, nullptr, nullptr,
                                        "Proxy traffic benchmark", content, contentCount, &status);
  // run is checked too, because the tables are reached through it further down.
  if (!s || !s->run) {
    fprintf(stderr, "no session (status %u)\n", status);
    return 1;
  }
  WORD answer;
  // The last answer is kept and written to the first line of the dump, so a session that ended
  // with a failure does not look like a finished one.
  while ((answer = RIR_PeekReport(s, nullptr, nullptr)) == PROX_PEEK_AGAIN) {
  }
  // Until the report writer exists the summary answers 0; the analysis is
  // finished all the same.
  const DWORD summary = RIR_DoSummary(s, nullptr, nullptr);
  // Starts empty, so the first line shows "" if no message is filled in.
  char reason[512] = "";
  RIR_GetSummaryErrMsg(reason);
  // Borrowed from the run, which keeps ownership; the pointer must not be used after
  // RIR_CloseReport.
  ProxAnalysisTables* t = s->run->tables.get();
  // Binary mode keeps each newline a single byte, where text mode on Windows would write two.
  FILE* out = fopen(argv[3], "wb");
  if (!out || !t) return 1;
  fprintf(out, "records %lu answer %u summary %lu \"%s\" format %u\n", ADT_GetReportRecCount(s), answer, summary,
          reason, t->LogFormat);
  // Lists every section, chosen or not, so a difference in the settings shows before the
  // differences in the tables that it causes.
  for (uint32_t i = 0; i < PROX_SectionCount; ++i) {
    const ProxSectionEntry& e = t->Settings.sections.entries[i];
    fprintf(out, "section %u %s selected %u empty %u top row %u\n", i, e.name, e.selected, e.empty, e.topRow);
  }
  DumpTemplate(out, t->Template);
  for (uint32_t i = 0; i < PROX_SectionCount; ++i) {
    char name[64];
    // A name too long for the buffer is cut at 63 characters; the section number comes first and
    // stays readable.
    snprintf(name, sizeof name, "section %u %s", i, t->Settings.sections.entries[i].name);
    DumpTable(out, name, &t->Sections[i]);
  }
  // The surf sessions are kept in the same kind of table as a section, so the same function prints
  // them.
  DumpTable(out, "surf sessions", &t->SurfSessions);
  const ProxReportTotals& r = t->Totals;
  fprintf(out, "totals sessions %u users %u sites %u hits %u bytes %.0f\n", r.TotalSurfSessions, r.TotalUniqueUsers,
          r.TotalSitesVisited, r.TotalHits, r.TotalBytes);
  fprintf(out, "averages sessions %u users %u sites %u hits %u bytes %.0f\n", r.AvgSurfSessions, r.AvgUniqueUsers,
          r.AvgSitesVisited, r.AvgHits, r.AvgBytes);
  fclose(out);
  // The session goes first, as it was created on the profile and the section list. Those two
  // follow, then the registration, and last the module the registration was given.
  RIR_CloseReport(s, nullptr);
  GlobalFree(content);
  RIR_FreeURL(profile);
  ProxyProfile_Free(profile);
  RIR_DeRegister(slot);
  FreeLibrary(anchor);
  return 0;
}
