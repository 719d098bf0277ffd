// The real-time update of one log into the file database, a SQLite mirror
// and a PostgreSQL mirror in the same run, each followed by the report of
// everything stored (tables, then written pages); the stored totals of the
// three must agree.
//   odbc_bench LOGFILE PRODUCTFOLDER\ WORKFOLDER SQLITE_CONNECT [PG_CONNECT]
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "analysis_settings.h"
#include "analysis_tables.h"
#include "bench_kit.h"
#include "brisklane_db.h"
#include "engine_register.h"
#include "folders.h"
#include "log_timespan.h"
#include "quillan.h"
#include "realtime_report.h"
#include "report_sections.h"
#include "report_session.h"
#include "report_templates.h"
#include "vx_protocol.h"

namespace {

// Takes the same log through each store in turn and compares what was stored. main makes the
// shared preparations once (engine registration, time span hooks, a section list with every
// section chosen), and these must stand before the first RunStore and be released after the last.
// RunStore gives each store its own profile, times the update, the table build and the page
// writing one after the other, and returns the timings and summed totals in a Result. main prints
// a row per Result and checks the totals against those of the first store. The callbacks handed to
// the engine answer with constants or print to stderr.
BOOL WINAPI Pump() { return FALSE; }
void WINAPI ShowError(HWND, const char* caption, const char* text, UINT, UINT, BOOL) {
  fprintf(stderr, "engine error: %s: %s\n", caption ? caption : "", text ? text : "");
}
int WINAPI Peek(int) { return 1; }
int WINAPI Status(int, const char*, int) { return 1; }
int WINAPI KeepProfile(AnalysisProfile*) { return 0; }

// name ends up in the profile, database and report names, so two stores must not share one. kind
// goes into BrisklaneFlag, and connect stays empty for the file store.
struct Store {
  const char* name;
  WORD kind;
  std::string connect;
};

// update, build and pages are wall-clock seconds; hits, visits and bytes are sums over the
// interval slots of the report tables.
struct Result {
  double update = 0, build = 0, pages = 0;
  unsigned long long hits = 0, visits = 0;
  double bytes = 0;
  bool ok = false;
};

// A stage that fails does not end the run: the later stages still go ahead, the cleanup is still
// reached, and ok comes back false. sections stays the caller's and serves the next store too.
Result RunStore(const char* log, const std::string& work, const Store& store, HGLOBAL sections, uint16_t count) {
  Result r;
  AnalysisProfile* p = AnalysisProfile_New();
  snprintf(p->szFileName, sizeof p->szFileName, "bench_%s", store.name);
  // With look-ups off, the timings do not depend on how fast a name server answers.
  p->DNSLookup = 0;
  p->BrisklaneFlag = store.kind;
  p->RealtimeAnalysis = 1;
  std::string db = work + "\\db_" + store.name;
  snprintf(p->BrisklaneRepository, sizeof p->BrisklaneRepository, "%s", db.c_str());
  snprintf(p->ODBCBrisklane, sizeof p->ODBCBrisklane, "%s", store.connect.c_str());
  ServerList_AddServer(&p->Servers, "", log, "", "");
  DWORD start = 0, end = 0;
  // The profile takes the log's span only when one was found; otherwise both fields keep what
  // AnalysisProfile_New gave them.
  if (GetLogFileStartAndEndTimes(p, &p->Servers, &start, &end)) {
    p->tLogStart = start;
    p->tLogEnd = end;
  }
  // Tables left in the database by an earlier run would add to this run's totals, so they are
  // dropped and made anew before the update. This happens before the clock starts and is not part
  // of the update time.
  if (store.kind == BRISKLANE_ODBC) {
    RIR_DeleteODBCDatabase(p);
    if (!RIR_CreateODBCTables(p)) fprintf(stderr, "%s: tables not created\n", store.name);
  }
  PROFILE host{};
  host.Realtime = 1;
  double t0 = Seconds();
  DWORD answer = 0;
  // The update works in passes and asks to be called again until it has finished. The limit ends a
  // run that keeps asking: after 10000 passes answer is still REALTIME_CALL_AGAIN, so ok becomes
  // false below.
  for (int passes = 0; passes < 10000; ++passes)
    if ((answer = RIR_UpdateRealtime(&host, p, nullptr)) != REALTIME_CALL_AGAIN) break;
  r.update = Seconds() - t0;

  // Read once after the update, so that the table build and the page writing cover the same span.
  time_t from = p->tDatabaseStart, to = p->tDatabaseEnd;
  auto session = std::make_unique<ReportSession>();
  session->profile = p;
  SessionFolders folders = Engine_SessionFolders(Engine_DataFolder());
  snprintf(session->upperFolder, sizeof session->upperFolder, "%s", folders.parent.c_str());
  snprintf(session->topFolder, sizeof session->topFolder, "%s", folders.grandparent.c_str());
  snprintf(session->reportPath, sizeof session->reportPath, "%s", folders.data.c_str());
  t0 = Seconds();
  uint16_t built = BuildRealtimeReport(p, p->szFileName, from, to, "site.htm", "", session.get(), &p->Servers,
                                       nullptr, 0);
  r.build = Seconds() - t0;
  // The totals must be summed before the tables are freed. A session without tables leaves them at
  // zero.
  if (auto* t = static_cast<AnalysisTables*>(session->tables)) {
    for (int i = 0; i < INTERVAL_SLOTS; ++i) {
      r.hits += t->Template.IntervalHits[i];
      r.visits += t->Template.IntervalVisits[i];
      r.bytes += t->Template.IntervalBytes[i];
    }
    FreeTemplateTables(&t->Template);
  }
  ReleaseSessionTables(session.get());

  std::string folder = work + "\\report_" + store.name;
  CreateDirectoryA(folder.c_str(), nullptr);
  std::string report = folder + "\\site.htm";
  t0 = Seconds();
  WORD written = RIR_DoRealtime(p, report.c_str(), "", Peek, Status, 0, from, to, nullptr, "english", sections, count,
                                "Bench", 0, 0);
  r.pages = Seconds() - t0;
  // All three stages must have ended with their own success code; the message below shows which
  // one did not.
  r.ok = answer == REALTIME_UP_TO_DATE && built == kBuildDone && written == REALTIME_REPORT_DONE;
  if (!r.ok) fprintf(stderr, "%s: update %lu, tables %u, pages %u\n", store.name, answer, built, written);
  // The database is deleted while the profile still holds its connect string, so this comes before
  // AnalysisProfile_Free.
  if (store.kind == BRISKLANE_ODBC) RIR_DeleteODBCDatabase(p);
  RemoteADT_CloseReport(p);
  FileInfo_CloseAll(&p->LogSources);
  AnalysisProfile_Free(p);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    fprintf(stderr, "usage: odbc_bench LOGFILE PRODUCTFOLDER\\ WORKFOLDER SQLITE_CONNECT [PG_CONNECT]\n");
    return 2;
  }
  const char* log = argv[1];
  std::string work = argv[3];
  // The file store comes first and is therefore the one the others are compared with.
  std::vector<Store> stores = {{"files", BRISKLANE_FILES, ""}, {"sqlite", BRISKLANE_ODBC, argv[4]}};
  // An empty fifth argument counts as no PostgreSQL store.
  if (argc > 5 && argv[5][0]) stores.push_back({"postgresql", BRISKLANE_ODBC, argv[5]});

  Engine_SetProgramFolder(argv[2]);
  char program[MAX_PATH];
  RIR_GetExePath(program);
  std::string data = std::string(program) + "vxm_log\\datfiles\\";
  // Only the last folder of the path is created, so vxm_log must already exist. A folder that is
  // already there does no harm, as the result is not looked at.
  CreateDirectoryA(data.c_str(), nullptr);
  DWORD network = 0;
  if (RIR_Register(data.c_str(), 60, 1, Pump, &network, GetModuleHandleA(nullptr), nullptr, ShowError) < 0) {
    fprintf(stderr, "registration failed\n");
    return 1;
  }
  // Static, so the pointer given to TimeSpan_SetHooks stays valid until the hooks are cleared at
  // the end.
  static const TimeSpanHooks hooks{KeepProfile, GetDatabaseTimeSpan};
  TimeSpan_SetHooks(&hooks);
  uint16_t count = 0;
  HGLOBAL sections = nullptr;
  char header[kTemplateHeaderSize];
  std::string templ = std::string(program) + "vxm_log\\template\\template.var";
  if (!RIR_ReadTemplateSectionList(templ.c_str(), &count, &sections, header)) {
    fprintf(stderr, "no section list in %s\n", templ.c_str());
    return 1;
  }
  // The flags are set in the shared block itself, so every RunStore call writes pages for all
  // sections.
  auto* entries = static_cast<TemplateSectionEntry*>(GlobalLock(sections));
  for (uint16_t k = 0; k < count; ++k) entries[k].selected = 1;
  GlobalUnlock(sections);
  InitGSWLibrary(1, nullptr);

  printf("%-12s %10s %10s %10s %12s %10s %16s\n", "store", "update s", "tables s", "pages s", "hits", "visits",
         "bytes");
  std::vector<Result> results;
  for (const Store& store : stores) {
    Result r = RunStore(log, work, store, sections, count);
    printf("%-12s %10.2f %10.2f %10.2f %12llu %10llu %16.0f%s\n", store.name, r.update, r.build, r.pages, r.hits,
           r.visits, r.bytes, r.ok ? "" : "  FAILED");
    // Shows a finished row at once, even when output goes to a pipe and the next store takes long.
    fflush(stdout);
    results.push_back(r);
  }
  bool same = true;
  // The byte sums are doubles compared exactly. That works for whole numbers up to 2^53, which add
  // without rounding, whatever the order of the slots.
  for (const Result& r : results)
    same = same && r.hits == results[0].hits && r.visits == results[0].visits && r.bytes == results[0].bytes;
  printf(same ? "stored totals agree\n" : "STORED TOTALS DIFFER\n");
  FreeGSWLibrary(1);
  GlobalFree(sections);
  TimeSpan_SetHooks(nullptr);
  RIR_DeRegister(0);
  return same ? 0 : 1;
}
