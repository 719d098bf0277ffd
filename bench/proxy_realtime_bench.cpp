// Times the real-time database of a proxy profile through Brokkan.dll's
// exports: the log fed day by day into a growing copy with a real-time pass
// (RIR_UpdateRealtime until it has nothing new) after each step, beside a
// plain analysis of the whole log; then the database report of the whole
// range (RIR_DoRealtime) beside the plain report (RIR_DoSummary). The days go
// into a file database and, in the same steps, into the ODBC tables of each
// data source given. Processor seconds are the main thread's, where all of
// it runs. VX_PROFILE=FILE samples the passes, VX_PROFILE_PLAIN=FILE the
// plain analysis, for bench/profile_report.py with Brokkan.dll.
//   proxy_realtime_bench PRODUCTFOLDER LOGFILE GROWINGLOG [SQLITE-CONNECT [PG-CONNECT]]
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench_kit.h"
#include "bench_sampler.h"
#include "brokkan_db.h"
#include "brokkan_profile.h"
#include "brokkan_realtime.h"
#include "brokkan_register.h"
#include "brokkan_session.h"
#include "brokkan_url.h"
#include "proxy_bench_run.h"
#include "quillan_report_files.h"

namespace {

int WINAPI Pump(int) {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  return 1;
}
void WINAPI ShowError(HWND, const char* caption, const char* text, UINT, UINT, BOOL) {
  fprintf(stderr, "engine error: %s: %s\n", caption ? caption : "", text ? text : "");
}
INT_PTR WINAPI HostProgress(DWORD_PTR, const char*, INT32, INT32, INT32) { return 0; }

// The log's lines grouped by the UTC day of their first field (seconds).
std::vector<std::string> DaysOf(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> days;
  std::string line;
  long long day = -1;
  while (std::getline(in, line)) {
    const long long d = atoll(line.c_str()) / 86400;
    if (days.empty() || d != day) {
      if (days.empty() || d > day) days.emplace_back();
      day = d;
    }
    days.back() += line + "\n";
  }
  return days;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: proxy_realtime_bench PRODUCTFOLDER LOGFILE GROWINGLOG [SQLITE-CONNECT [PG-CONNECT]]\n");
    return 2;
  }
  PinToAskedProcessor();
  const std::string tree = std::string(argv[1]) + "\\";
  ProxyBenchDll dll;
  decltype(&::ProxyFastRefresh) ProxyFastRefresh = nullptr;
  decltype(&::RIR_UpdateRealtime) RIR_UpdateRealtime = nullptr;
  decltype(&::RIR_DoRealtime) RIR_DoRealtime = nullptr;
  decltype(&::RIR_CreateODBCTables) RIR_CreateODBCTables = nullptr;
  if (!LoadProxyBenchDll(tree, &dll) || !dll.Bind(&ProxyFastRefresh, "ProxyFastRefresh") ||
      !dll.Bind(&RIR_UpdateRealtime, "RIR_UpdateRealtime") || !dll.Bind(&RIR_DoRealtime, "RIR_DoRealtime") ||
      !dll.Bind(&RIR_CreateODBCTables, "RIR_CreateODBCTables"))
    return 2;
  DWORD network = 0;
  const short slot =
      dll.RIR_Register(60, 17742, nullptr, &network, dll.module, GetModuleHandleA(nullptr), 0, nullptr, ShowError);
  if (slot < 0) {
    fprintf(stderr, "registration refused\n");
    return 1;
  }
  const ProxyBenchCalls calls = dll.calls();

  // The plain analysis and report of the whole log.
  ProxyBenchRun plain;
  if (!PrepareProxyBenchRun(calls, tree, argv[2], "Plain", &plain)) return 1;
  ThreadProfile plainSampling("Brokkan.dll", -1, "VX_PROFILE_PLAIN");
  double c0 = ThreadSeconds();
  // Reports go in the bench tree: a bare name is saved in the folder the
  // bench was started from.
  char report[MAX_PATH];
  snprintf(report, sizeof report, "%splain.htm", tree.c_str());
  WORD status = 0;
  ProxReportSession* s = dll.RIR_Cre8Report(nullptr, plain.profile, plain.file.c_str(), "Plain", report, 76, 1, 0,
                                            0xFFFFFFFF, PROX_REPORT_KIND_ANALYSIS, 0, nullptr, nullptr, "Plain report",
                                            plain.content, plain.contentCount, &status);
  if (!s) {
    fprintf(stderr, "no session (status %u)\n", status);
    return 1;
  }
  while (dll.RIR_PeekReport(s, nullptr, nullptr) == PROX_PEEK_AGAIN) {
  }
  const double plainAnalysis = ThreadSeconds() - c0;
  plainSampling.Finish();
  const DWORD records = dll.ADT_GetReportRecCount(s);
  c0 = ThreadSeconds();
  const DWORD written = dll.RIR_DoSummary(s, Pump, nullptr);
  const double plainReport = ThreadSeconds() - c0;
  dll.RIR_CloseReport(s, nullptr);
  dll.RIR_FreeURL(plain.profile);

  // The same log fed day by day into the real-time databases: files, and
  // the ODBC tables of each data source named on the command line, each
  // with a growing log of its own and timed on its own.
  const std::vector<std::string> days = DaysOf(argv[2]);
  if (days.empty()) {
    fprintf(stderr, "the log has no line\n");
    return 1;
  }
  struct Store {
    const char* name;
    WORD brisklane;
    std::string connect;
    std::string log;
    ProxyProfile* profile = nullptr;
    double updates = 0, report = 0, updatesWall = 0;  // wall time counts a server's own work too
    int passes = 0;
    WORD built = 0;
  };
  std::vector<Store> stores = {{"files", 1, "", argv[3]}};
  if (argc > 4 && *argv[4]) stores.push_back({"SQLite", 2, argv[4], std::string(argv[3]) + ".sqlite.log"});
  if (argc > 5 && *argv[5]) stores.push_back({"PostgreSQL", 2, argv[5], std::string(argv[3]) + ".pg.log"});
  for (Store& st : stores) {
    { std::ofstream(st.log, std::ios::binary | std::ios::trunc) << days[0]; }
    ProxyProfile* rt = st.profile = dll.ProxyProfile_New();
    snprintf(rt->Description, sizeof rt->Description, "Real-time %s", st.name);
    snprintf(rt->LogFilePath, sizeof rt->LogFilePath, "%s", st.log.c_str());
    snprintf(rt->ODBCBrisklane, sizeof rt->ODBCBrisklane, "%s", st.connect.c_str());
    rt->DNSLookup = 0;
    rt->RealtimeAnalysis = 1;
    rt->Brisklane = st.brisklane;
    if (dll.CreateProxyProfile(rt) != 0) {
      fprintf(stderr, "cannot save the real-time profile\n");
      return 1;
    }
    if (st.brisklane == 2 && RIR_CreateODBCTables(rt) != 1) {
      fprintf(stderr, "cannot create the tables in %s\n", st.name);
      return 1;
    }
  }
  ThreadProfile sampling("Brokkan.dll", -1);
  // The stores' passes take turns day by day, as the host's timer runs the
  // passes of several real-time profiles: each database keeps its own day.
  for (size_t d = 0; d < days.size(); ++d) {
    for (Store& st : stores) {
      if (d) std::ofstream(st.log, std::ios::binary | std::ios::app) << days[d];
      ProxyFastRefresh(st.profile, nullptr, 0, nullptr);
      double c0 = ThreadSeconds();
      const auto w0 = std::chrono::steady_clock::now();
      DWORD answer;
      do {
        answer = RIR_UpdateRealtime(0, st.profile, HostProgress);
        ++st.passes;
      } while (answer == PROX_UPDATE_CALL_AGAIN);
      st.updates += ThreadSeconds() - c0;
      st.updatesWall += std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
      if (answer == PROX_UPDATE_CANCELLED) {
        fprintf(stderr, "update cancelled\n");
        return 1;
      }
    }
  }
  sampling.Finish();
  for (Store& st : stores) {
    double c0 = ThreadSeconds();
    char rtReport[MAX_PATH];
    snprintf(rtReport, sizeof rtReport, "%srealtime_%s.htm", tree.c_str(), st.name);
    st.built = RIR_DoRealtime(st.profile, rtReport, "", Pump, nullptr, 0, 0, 0xFFFFFFFF, nullptr, "ENGLISH",
                              plain.content, plain.contentCount, "Real-time report", 0, 0);
    st.report = ThreadSeconds() - c0;
  }

  printf("log: %lu lines in %zu daily steps, %d real-time passes\n", records, days.size(), stores[0].passes);
  printf("%-44s %8.2f cpu-s\n", "plain analysis (RIR_Cre8Report+PeekReport)", plainAnalysis);
  printf("%-44s %8.2f cpu-s%s\n", "plain report (RIR_DoSummary)", plainReport, written ? "" : " (not written)");
  for (const Store& st : stores) {
    printf("[%s]\n", st.name);
    printf("%-44s %8.2f cpu-s  (%.2f x the plain analysis), %.2f s wall\n", "  real-time passes, all steps",
           st.updates, plainAnalysis > 0 ? st.updates / plainAnalysis : 0, st.updatesWall);
    printf("%-44s %8.2f cpu-s  (answer %u)\n", "  database report of the whole range", st.report, st.built);
    printf("%-44s %8.2f cpu-s vs %8.2f cpu-s\n", "  plain analysis+report vs passes+database report",
           plainAnalysis + plainReport, st.updates + st.report);
  }
  GlobalFree(plain.content);
  dll.ProxyProfile_Free(plain.profile);
  for (Store& st : stores) dll.ProxyProfile_Free(st.profile);
  dll.RIR_DeRegister(slot);
  return 0;
}
