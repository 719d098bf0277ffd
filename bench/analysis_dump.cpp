// Runs a full analysis session like analysis_bench and writes every section
// table (labels with their counters, in label order) and the summary
// counters, so that two builds can be compared for identical results.
//   analysis_dump DATAFOLDER WORKTEMPLATE LOGFILE OUTFILE
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis_tables.h"
#include "analysis_tables_report.h"
#include "bench_kit.h"
#include "folders.h"
#include "quillan.h"
#include "quillan_session.h"
#include "report_session.h"
#include "table_memory.h"

namespace {
// Runs one session over one log to its end, then reads the counters straight out of the session's
// tables and writes them as text. Registration comes first, then the profile with its log source
// and the template's sections, which together make the session. The tables are reached through the
// session, so all writing is done before it is closed. DumpTable sorts its rows, so the order of
// items in memory does not show up as a difference between two dumps.
BOOL WINAPI Pump() { return FALSE; }
void WINAPI ShowError(HWND, const char* caption, const char* text, UINT, UINT, BOOL) {
  fprintf(stderr, "engine error: %s: %s\n", caption ? caption : "", text ? text : "");
}

void DumpTable(FILE* out, const char* name, const SummaryTable* table) {
  std::vector<std::string> rows;
  // Deleted items keep their slots and are skipped below, so the live count alone would stop
  // short: 5 live and 2 deleted items mean 7 slots to look at. The loop is also held to ChunkSize
  // and copes with a missing array.
  uint32_t used = table->vxCount + table->DeleteCount;
  // Items of a count-only table end before the visit fields.
  const bool details = TableItemsHaveDetails(table);
  for (uint32_t i = 0; table->ItemArray && i < used && i < table->ChunkSize; ++i) {
    const NameTable* item = table->ItemArray[i];
    if (!item || item->vxDeleted) continue;
    // A null label is written as "(null)", which keeps it apart from an empty one.
    std::string row = item->vxString ? item->vxString : "(null)";
    char counts[200];
    snprintf(counts, sizeof counts, "\t%u\t%u\t%u\t%.0f\t%u\t%u\t%u\t%u", item->vxTotalByHits, item->vxTotalByUsers,
             item->vxNonCachedTotalByHits, item->vxTotalBytes, item->vxTopFlag, item->vxOverflow,
             details ? item->vxTimeOnPages : 0, details ? item->vxTimeOnPagesCount : 0);
    row += counts;
    for (int s = 0; s < INTERVAL_SLOTS; ++s) {
      snprintf(counts, sizeof counts, " %u/%u", IntervalHits(item, s), IntervalUsers(item, s));
      row += counts;
    }
    rows.push_back(row);
  }
  // Whole rows are compared, so items with equal labels are ordered by their counters and still
  // come out the same way each time.
  std::sort(rows.begin(), rows.end());
  fprintf(out, "== %s (%zu)\n", name, rows.size());
  for (const auto& r : rows) fprintf(out, "%s\n", r.c_str());
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    fprintf(stderr, "usage: analysis_dump DATAFOLDER TEMPLATE LOGFILE OUTFILE\n");
    return 2;
  }
  // Linked without the DLL, the engine would take this program's folder for
  // the product's: the product tree is the one that holds the data folder.
  std::string tree = argv[1];
  const std::string tail = "vxm_log\\datfiles\\";
  // The comparison ignores case. "C:\P\vxm_log\datfiles\" is cut to "C:\P\"; a folder given
  // without its last backslash does not match and is used whole.
  if (tree.size() >= tail.size() && _stricmp(tree.c_str() + tree.size() - tail.size(), tail.c_str()) == 0)
    tree.resize(tree.size() - tail.size());
  Engine_SetProgramFolder(tree);
  DWORD network = 0;
  if (RIR_Register(argv[1], 60, 17742, Pump, &network, GetModuleHandleA(nullptr), nullptr, ShowError) < 0) return 1;
  RIR_NotifyIniFileChanged(0);
  AnalysisProfile* profile = AnalysisProfile_New();
  ServerList_AddServer(&profile->Servers, "", argv[3], "", "");
  FileInfo_AddServerList(nullptr, "bench", "", &profile->Servers, &profile->LogSources, TRUE, nullptr);
  HGLOBAL sections = nullptr;
  uint16_t sectionCount = 0;
  if (!SelectAllTemplateSections(argv[2], &sections, &sectionCount)) return 1;
  WORD status = 0;
  // The span runs from 0 to 0x7FFFFFFF, where batch_engine passes the log's own start and end, so
  // entries are not limited to a measured span.
  ReportSession* s = RIR_Cre8Report(nullptr, profile, "bench.wlp", "Benchmark", "", 76, 0, 0, 0x7FFFFFFF,
                                    REPORT_KIND_ANALYSIS, 0, nullptr, nullptr, "Benchmark", sections,
                                    sectionCount, 0, &status);
  if (!s) return 1;
  WORD answer;
  // The calls themselves move the session on, so the body is empty. Any other answer ends the
  // loop, and it is written to the dump, so a session that ended in failure differs from a
  // completed one.
  while ((answer = RIR_PeekReport(s, nullptr, nullptr)) == REPORT_PEEK_AGAIN) {
  }
  auto* tables = static_cast<AnalysisTables*>(s->tables);
  FILE* out = fopen(argv[4], "w");
  if (!out || !tables) return 1;
  // Has to come before the first counter is printed, since everything below is read from the
  // tables it works on.
  FinishAnalysis(tables);
  const TemplateTable& t = tables->Template;
  fprintf(out, "records %lu answer %u\n", ADT_GetReportRecCount(s), answer);
  fprintf(out, "hits %u users %u doc %u forms %u/%u failed %u %u %u %u %u / %u %u %u %u\n", t.TodaysHits, t.TodaysUsers,
          t.DocumentHits, t.FormHits, t.FailedFormHits, t.Failed400, t.Failed401, t.Failed402, t.Failed403,
          t.Failed404, t.Failed500, t.Failed501, t.Failed502, t.Failed503);
  fprintf(out, "days %u weekend %u/%u/%u weekday %u/%u/%u busiest %s %u quietest %s %u sessions %u/%u\n",
          t.DaysCounted, t.WeekendCount, t.WeekendHits, t.WeekendVisits, t.WeekdayCount, t.WeekdayHits,
          t.WeekdayVisits, t.BusiestHitsDay, t.BusiestHitsDayHits, t.QuietestHitsDay, t.QuietestHitsDayHits,
          static_cast<unsigned>(t.UserSessionsTime), t.UserSessionsTimeCount);
  // The byte counts go through double to suit the format; whole numbers stay exact up to 2^53.
  for (int sl = 0; sl < INTERVAL_SLOTS; ++sl)
    fprintf(out, "slot %d: %u %u %u %u %.0f %u %u %u %u\n", sl, t.IntervalHits[sl], t.IntervalVisits[sl],
            t.IntervalCachedHits[sl], t.IntervalFailedHits[sl], static_cast<double>(t.IntervalBytes[sl]),
            t.IntervalDomesticVisits[sl], t.IntervalInternationalVisits[sl], t.IntervalUnresolvedVisits[sl],
            t.IntervalHomePageHits[sl]);
  for (uint32_t i = 0; i < t.TopTablesCount; ++i) {
    char name[32];
    // Sections are named by their index alone, so two dumps line up only when both runs used the
    // same template.
    snprintf(name, sizeof name, "section %u", i);
    DumpTable(out, name, &t.TopTablesPtr[i]);
  }
  if (t.TopUsersPtr) DumpTable(out, "visitors", t.TopUsersPtr);
  fclose(out);
  // The session goes first, while the profile and the section list it was made from still exist;
  // the engine is left last.
  RIR_CloseReport(s, nullptr);
  GlobalFree(sections);
  RemoteADT_CloseReport(profile);
  AnalysisProfile_Free(profile);
  RIR_DeRegister(0);
  return 0;
}
