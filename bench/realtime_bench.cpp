// The real-time path over one log beside the plain report session on it:
// a read-only session and a full analysis session (every section, look-ups
// off), the real-time update of the whole log into an empty file database,
// then the report of everything stored, as tables alone and as written
// pages. The stored hits and bytes are checked against the analysis: the
// update leaves the log's newest second for a later pass, and nothing else.
// Each step is timed on the clock and in processor seconds of the process
// (steadier than the clock on a busy machine). VX_PROFILE=FILE samples the
// update passes, VX_PROFILE_PLAIN=FILE the plain analysis, for
// profile_report.py.
//   realtime_bench LOGFILE PRODUCTFOLDER\ DBFOLDER REPORTFOLDER [RUNS]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "bench_kit.h"
#include "bench_sampler.h"
#include "analysis_settings.h"
#include "analysis_tables.h"
#include "common_parsing_functions.h"
#include "brisklane_db.h"
#include "engine_register.h"
#include "folders.h"
#include "log_timespan.h"
#include "quillan.h"
#include "realtime_report.h"
#include "report_session.h"
#include "report_templates.h"
#include "vx_protocol.h"

namespace {

BOOL WINAPI Pump() { return FALSE; }
void WINAPI ShowError(HWND, const char* caption, const char* text, UINT, UINT, BOOL) {
  fprintf(stderr, "engine error: %s: %s\n", caption ? caption : "", text ? text : "");
}
int WINAPI Peek(int) { return 1; }
int WINAPI Status(int, const char*, int) { return 1; }
int WINAPI KeepProfile(AnalysisProfile*) { return 0; }

// Records the passes read, the largest count each pass reported, and the
// calls: each costs the program a redraw and a pump.
unsigned long long g_passRecords = 0, g_readRecords = 0, g_hostCalls = 0;
INT_PTR WINAPI Progress(PROFILE*, const char*, INT32 count, INT32, INT32) {
  ++g_hostCalls;
  if (count > 0 && static_cast<unsigned long long>(count) > g_passRecords) g_passRecords = count;
  return 1;
}

struct Totals {
  unsigned long long hits = 0, visits = 0;
  double bytes = 0;
};

Totals TotalsOf(const AnalysisTables* t) {
  Totals c;
  if (!t) return c;
  for (int i = 0; i < INTERVAL_SLOTS; ++i) {
    c.hits += t->Template.IntervalHits[i];
    c.visits += t->Template.IntervalVisits[i];
    c.bytes += t->Template.IntervalBytes[i];
  }
  return c;
}

// Processor seconds (user and system) of the whole process so far.
// VX_PHASE_STAMPS=1: the performance counter at each phase's start and end
// on stderr (100 ns ticks of the monotonic clock under Wine), to cut a
// system-wide sample record (perf record -k monotonic_raw) into phases.
void Stamp(const char* phase) {
  static const bool wanted = getenv("VX_PHASE_STAMPS") != nullptr;
  if (!wanted) return;
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  fprintf(stderr, "phase %s %lld\n", phase, static_cast<long long>(now.QuadPart));
}

double ProcessSeconds() {
  FILETIME created, ended, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user)) return 0;
  auto seconds = [](const FILETIME& f) {
    return (static_cast<double>(f.dwHighDateTime) * 4294967296.0 + f.dwLowDateTime) / 1e7;
  };
  return seconds(user) + seconds(kernel);
}

// A step's clock and processor seconds.
struct Timed {
  double wall = 1e30, cpu = 1e30;
  void Keep(double w, double c) {
    wall = std::min(wall, w);
    cpu = std::min(cpu, c);
  }
};

void Line(const char* what, unsigned long long lines, const Timed& t, const char* extra = "") {
  if (lines)
    printf("%-40s %9llu lines %8.2f s %10.0f lines/s %7.2f cpu-s %9.0f lines/cpu-s%s\n", what, lines, t.wall,
           t.wall > 0 ? lines / t.wall : 0.0, t.cpu, t.cpu > 0 ? lines / t.cpu : 0.0, extra);
  else
    printf("%-40s %15s %8.2f s %28s %7.2f cpu-s%s\n", what, "", t.wall, "", t.cpu, extra);
}

AnalysisProfile* PlainProfile(const char* log) {
  AnalysisProfile* p = AnalysisProfile_New();
  p->DNSLookup = 0;
  ServerList_AddServer(&p->Servers, "", log, "", "");
  FileInfo_AddServerList(nullptr, "bench", "", &p->Servers, &p->LogSources, TRUE, nullptr);
  return p;
}

void FreeProfile(AnalysisProfile* p) {
  RemoteADT_CloseReport(p);
  FileInfo_CloseAll(&p->LogSources);
  AnalysisProfile_Free(p);
}

// Lines of the log, and how many of them share its newest second (and
// their bytes).
void ScanLog(const char* log, unsigned long long* lines, unsigned long long* lastSecond, double* lastBytes) {
  AnalysisProfile* p = PlainProfile(log);
  *lines = *lastSecond = 0;
  *lastBytes = 0;
  time_t newest = 0;
  if (FileInfo_Open(&p->LogSources, p, 0, 0x7FFFFFFF, nullptr, nullptr, nullptr)) {
    for (;;) {
      RirRecord* rec = nullptr;
      WORD st = FileInfo_ReadRecord(&p->LogSources, p, &rec);
      if (st == FILEINFO_END) break;
      if (!rec) continue;
      ++*lines;
      if (rec->tHitTime > newest) {
        newest = rec->tHitTime;
        *lastSecond = 0;
        *lastBytes = 0;
      }
      if (rec->tHitTime == newest) {
        ++*lastSecond;
        // The analysis counts the bytes of successful hits other than 304s.
        if (rec->bSuccess && rec->dwStatus != 304) *lastBytes += rec->dwBytes;
      }
      RirRecord_Free(rec);
    }
  }
  FreeProfile(p);
}

// A whole session of the given kind; for an analysis, its totals too.
unsigned long long Session(const char* log, WORD kind, Totals* totals) {
  AnalysisProfile* p = PlainProfile(log);
  WORD status = 0;
  ReportSession* s = RIR_Cre8Report(nullptr, p, "bench.wlp", "bench", "", 76, 0, 0, 0x7FFFFFFF, kind, 0, nullptr,
                                    nullptr, "", 0, 0, 0, &status);
  unsigned long long n = 0;
  if (s) {
    // The database counts every section; the plain analysis is made to
    // count the same.
    s->run->SelectAll();
    WORD answer;
    {
      ThreadProfile sampling(nullptr, -1, kind == REPORT_KIND_ANALYSIS ? "VX_PROFILE_PLAIN" : nullptr);
      while ((answer = RIR_PeekReport(s, nullptr, nullptr)) == REPORT_PEEK_AGAIN) {
      }
    }
    if (answer != REPORT_PEEK_DONE) fprintf(stderr, "session ended with %u\n", answer);
    n = ADT_GetReportRecCount(s);
    if (totals) *totals = TotalsOf(static_cast<AnalysisTables*>(s->tables));
    RIR_CloseReport(s, nullptr);
  } else {
    fprintf(stderr, "no session, status %04X\n", status);
  }
  FreeProfile(p);
  return n;
}

void RemoveTree(const std::string& folder) {
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      std::string path = folder + "\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveTree(path);
      else DeleteFileA(path.c_str());
    } while (FindNextFileA(h, &found));
    FindClose(h);
  }
  RemoveDirectoryA(folder.c_str());
}

AnalysisProfile* RealtimeProfile(const char* log, const char* db) {
  AnalysisProfile* p = AnalysisProfile_New();
  strcpy(p->szFileName, "bench");
  p->DNSLookup = 0;
  p->BrisklaneFlag = BRISKLANE_FILES;
  p->RealtimeAnalysis = 1;
  snprintf(p->BrisklaneRepository, sizeof p->BrisklaneRepository, "%s", db);
  ServerList_AddServer(&p->Servers, "", log, "", "");
  // The host keeps the log span in the profile; each pass refreshes it.
  DWORD start = 0, end = 0;
  if (GetLogFileStartAndEndTimes(p, &p->Servers, &start, &end)) {
    p->tLogStart = start;
    p->tLogEnd = end;
  }
  return p;
}

struct Run {
  double update = 0, build = 0, pages = 0;
  double updateCpu = 0, buildCpu = 0, pagesCpu = 0;
  int passes = 0;
  DWORD lastAnswer = 0;
  Totals stored;
  WORD written = 0;
};

Run RealtimeRun(const char* log, const char* db, const char* reportFolder, HGLOBAL sections, uint16_t count) {
  Run r;
  RemoveTree(db);
  AnalysisProfile* p = RealtimeProfile(log, db);
  PROFILE host{};
  host.Realtime = 1;
  g_readRecords = 0;
  g_hostCalls = 0;
  Stamp("update");
  double t0 = Seconds(), c0 = ProcessSeconds();
  {
    // VX_PROFILE samples the update passes (this program holds the engine).
    ThreadProfile sampling(nullptr, -1);
    for (;;) {
      g_passRecords = 0;
      r.lastAnswer = RIR_UpdateRealtime(&host, p, Progress);
      ++r.passes;
      g_readRecords += g_passRecords;
      if (r.lastAnswer != REALTIME_CALL_AGAIN || r.passes > 10000) break;
    }
  }
  r.update = Seconds() - t0;
  r.updateCpu = ProcessSeconds() - c0;
  Stamp("update-end");
  // VX_IDLE_PASSES=N: N more calls once the database is up to date, as the
  // host's timer makes them while the log does not grow.
  if (const int idle = getenv("VX_IDLE_PASSES") ? atoi(getenv("VX_IDLE_PASSES")) : 0; idle > 0) {
    Stamp("idle");
    const double i0 = Seconds(), ic0 = ProcessSeconds();
    for (int n = 0; n < idle; ++n) RIR_UpdateRealtime(&host, p, Progress);
    Stamp("idle-end");
    fprintf(stderr, "idle passes: %d, %.2f ms each (%.2f cpu-ms)\n", idle, (Seconds() - i0) * 1000 / idle,
            (ProcessSeconds() - ic0) * 1000 / idle);
  }

  // Everything stored, as tables: what the pages are written from.
  time_t from = p->tDatabaseStart, to = p->tDatabaseEnd;
  {
    auto session = std::make_unique<ReportSession>();
    session->profile = p;
    SessionFolders folders = Engine_SessionFolders(Engine_DataFolder());
    snprintf(session->upperFolder, sizeof session->upperFolder, "%s", folders.parent.c_str());
    snprintf(session->topFolder, sizeof session->topFolder, "%s", folders.grandparent.c_str());
    snprintf(session->reportPath, sizeof session->reportPath, "%s", folders.data.c_str());
    t0 = Seconds();
    c0 = ProcessSeconds();
    uint16_t built =
        BuildRealtimeReport(p, "bench", from, to, "site.htm", "", session.get(), &p->Servers, nullptr, 0);
    r.build = Seconds() - t0;
    r.buildCpu = ProcessSeconds() - c0;
    auto* tables = static_cast<AnalysisTables*>(session->tables);
    if (built != kBuildDone) fprintf(stderr, "database report tables: answer %u\n", built);
    r.stored = TotalsOf(tables);
    if (tables) FreeTemplateTables(&tables->Template);
    ReleaseSessionTables(session.get());
  }

  // The same range through the export, pages and charts written.
  RemoveTree(reportFolder);
  CreateDirectoryA(reportFolder, nullptr);
  std::string report = std::string(reportFolder) + "\\site.htm";
  t0 = Seconds();
  c0 = ProcessSeconds();
  r.written = RIR_DoRealtime(p, report.c_str(), "", Peek, Status, 0, from, to, nullptr, "english", sections, count,
                             "Bench", 0, 0);
  r.pages = Seconds() - t0;
  r.pagesCpu = ProcessSeconds() - c0;
  if (r.written != REALTIME_REPORT_DONE) {
    char error[kSummaryErrMsgSize] = "";
    RIR_GetSummaryErrMsg(error);
    fprintf(stderr, "RIR_DoRealtime answered %u %s\n", r.written, error);
  }
  FreeProfile(p);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    fprintf(stderr, "usage: realtime_bench LOGFILE PRODUCTFOLDER\\ DBFOLDER REPORTFOLDER [RUNS]\n");
    return 2;
  }
  const char* log = argv[1];
  const char* db = argv[3];
  const char* reportFolder = argv[4];
  int runs = argc > 5 ? atoi(argv[5]) : 1;
  if (runs < 1) runs = 1;
  PinToAskedProcessor();

  Engine_SetProgramFolder(argv[2]);
  char program[MAX_PATH];
  RIR_GetExePath(program);
  std::string data = std::string(program) + "vxm_log\\datfiles\\";
  CreateDirectoryA(data.c_str(), nullptr);
  DWORD network = 0;
  if (RIR_Register(data.c_str(), 60, 1, Pump, &network, GetModuleHandleA(nullptr), nullptr, ShowError) < 0) {
    fprintf(stderr, "registration failed\n");
    return 1;
  }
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
  auto* entries = static_cast<TemplateSectionEntry*>(GlobalLock(sections));
  for (uint16_t k = 0; k < count; ++k) entries[k].selected = 1;
  GlobalUnlock(sections);
  InitGSWLibrary(1, nullptr);  // charts of the written report

  unsigned long long lines = 0, lastSecond = 0;
  double lastBytes = 0;
  ScanLog(log, &lines, &lastSecond, &lastBytes);  // also warms the file cache
  printf("log: %llu lines, %llu in its newest second; %d run(s), best shown\n", lines, lastSecond, runs);

  Timed readOnly, analysis, update, build, pages;
  unsigned long long readOnlyLines = 0, analysisLines = 0;
  Totals whole;
  Run last;
  bool ok = true;
  for (int round = 0; round < runs; ++round) {
    double t0 = Seconds(), c0 = ProcessSeconds();
    readOnlyLines = Session(log, REPORT_KIND_READ_ONLY, nullptr);
    double t1 = Seconds() - t0, c1 = ProcessSeconds() - c0;
    readOnly.Keep(t1, c1);
    t0 = Seconds();
    c0 = ProcessSeconds();
    Stamp("analysis");
    analysisLines = Session(log, REPORT_KIND_ANALYSIS, &whole);
    Stamp("analysis-end");
    double t2 = Seconds() - t0, c2 = ProcessSeconds() - c0;
    analysis.Keep(t2, c2);
    last = RealtimeRun(log, db, reportFolder, sections, count);
    printf("run %d: read only %.2f s (%.2f cpu-s), analysis %.2f s (%.2f cpu-s), update %.2f s (%.2f cpu-s), "
           "tables %.2f s, written %.2f s\n",
           round + 1, t1, c1, t2, c2, last.update, last.updateCpu, last.build, last.pages);
    fflush(stdout);
    update.Keep(last.update, last.updateCpu);
    build.Keep(last.build, last.buildCpu);
    pages.Keep(last.pages, last.pagesCpu);
    ok = ok && last.lastAnswer == REALTIME_UP_TO_DATE && last.written == REALTIME_REPORT_DONE;
  }

  Line("plain session, read only", readOnlyLines, readOnly);
  Line("plain session, analysis (DNS off)", analysisLines, analysis);
  char extra[128];
  snprintf(extra, sizeof extra, "  %d passes, %llu records read, %llu host calls", last.passes, g_readRecords,
           g_hostCalls);
  Line("real-time update into an empty database", lines, update, extra);
  Line("database report, tables of all stored", 0, build);
  Line("database report, written (RIR_DoRealtime)", 0, pages);
  printf("hits   analysis %llu, stored %llu (newest second held back: %llu)\n", whole.hits, last.stored.hits,
         lastSecond);
  printf("bytes  analysis %.0f, stored %.0f (held back: %.0f)\n", whole.bytes, last.stored.bytes, lastBytes);
  printf("visits analysis %llu, stored %llu\n", whole.visits, last.stored.visits);
  bool counts = whole.hits == analysisLines && last.stored.hits + lastSecond == whole.hits &&
                last.stored.bytes + lastBytes == whole.bytes;
  if (!counts) printf("COUNTS DIFFER\n");
  if (!ok) printf("A RUN FAILED (update answer %lu, report answer %u)\n", last.lastAnswer, last.written);

  FreeGSWLibrary(1);
  GlobalFree(sections);
  TimeSpan_SetHooks(nullptr);
  RIR_DeRegister(0);
  return ok && counts ? 0 : 1;
}
