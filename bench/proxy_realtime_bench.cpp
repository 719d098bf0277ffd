// Times the real-time database of a proxy profile through Brokkan.dll's
// exports: the log fed day by day into a growing copy with a real-time pass
// (RIR_UpdateRealtime until it has nothing new) after each step, beside a
// plain analysis of the whole log; then the database report of the whole
// range (RIR_DoRealtime) beside the plain report (RIR_DoSummary). Processor
// seconds are the main thread's, where all of it runs.
//   proxy_realtime_bench PRODUCTFOLDER LOGFILE GROWINGLOG
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench_kit.h"
#include "brokkan_profile.h"
#include "brokkan_realtime.h"
#include "brokkan_register.h"
#include "brokkan_session.h"
#include "brokkan_url.h"
#include "proxy_bench_run.h"
#include "quillan_report_files.h"

namespace {

template <typename F>
F Bind(HMODULE dll, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
}
#define BIND(fn) auto fn = Bind<decltype(&::fn)>(dll, #fn)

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
    fprintf(stderr, "usage: proxy_realtime_bench PRODUCTFOLDER LOGFILE GROWINGLOG\n");
    return 2;
  }
  PinToAskedProcessor();
  const std::string tree = std::string(argv[1]) + "\\";
  HMODULE dll = LoadLibraryExA((tree + "Brokkan.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!dll) {
    fprintf(stderr, "no Brokkan.dll in %s\n", argv[1]);
    return 2;
  }
  BIND(RIR_Register);
  BIND(RIR_DeRegister);
  BIND(RIR_ReadTemplateSectionList);
  BIND(ProxyProfile_New);
  BIND(ProxyProfile_Free);
  BIND(CreateProxyProfile);
  BIND(RIR_OpenURL);
  BIND(RIR_CloseURL);
  BIND(RIR_FreeURL);
  BIND(RIR_Cre8Report);
  BIND(RIR_PeekReport);
  BIND(RIR_DoSummary);
  BIND(RIR_CloseReport);
  BIND(ADT_GetReportRecCount);
  BIND(ProxyFastRefresh);
  BIND(RIR_UpdateRealtime);
  BIND(RIR_DoRealtime);
  if (!RIR_Register || !RIR_DeRegister || !RIR_ReadTemplateSectionList || !ProxyProfile_New || !ProxyProfile_Free ||
      !CreateProxyProfile || !RIR_OpenURL || !RIR_CloseURL || !RIR_FreeURL || !RIR_Cre8Report || !RIR_PeekReport ||
      !RIR_DoSummary || !RIR_CloseReport || !ADT_GetReportRecCount || !ProxyFastRefresh || !RIR_UpdateRealtime ||
      !RIR_DoRealtime) {
    fprintf(stderr, "an export is missing\n");
    return 2;
  }
  DWORD network = 0;
  const short slot = RIR_Register(60, 17742, nullptr, &network, dll, GetModuleHandleA(nullptr), 0, nullptr, ShowError);
  if (slot < 0) {
    fprintf(stderr, "registration refused\n");
    return 1;
  }
  const ProxyBenchCalls calls{RIR_ReadTemplateSectionList, ProxyProfile_New, CreateProxyProfile, RIR_OpenURL,
                              RIR_CloseURL};

  // The plain analysis and report of the whole log.
  ProxyBenchRun plain;
  if (!PrepareProxyBenchRun(calls, tree, argv[2], "Plain", &plain)) return 1;
  double c0 = ThreadSeconds();
  // Reports go in the bench tree: a bare name is saved in the folder the
  // bench was started from.
  char report[MAX_PATH];
  snprintf(report, sizeof report, "%splain.htm", tree.c_str());
  WORD status = 0;
  ProxReportSession* s = RIR_Cre8Report(nullptr, plain.profile, plain.file.c_str(), "Plain", report, 76, 1, 0,
                                        0xFFFFFFFF, PROX_REPORT_KIND_ANALYSIS, 0, nullptr, nullptr, "Plain report",
                                        plain.content, plain.contentCount, &status);
  if (!s) {
    fprintf(stderr, "no session (status %u)\n", status);
    return 1;
  }
  while (RIR_PeekReport(s, nullptr, nullptr) == PROX_PEEK_AGAIN) {
  }
  const double plainAnalysis = ThreadSeconds() - c0;
  const DWORD records = ADT_GetReportRecCount(s);
  c0 = ThreadSeconds();
  const DWORD written = RIR_DoSummary(s, Pump, nullptr);
  const double plainReport = ThreadSeconds() - c0;
  RIR_CloseReport(s, nullptr);
  RIR_FreeURL(plain.profile);

  // The same log fed day by day into a real-time profile's database.
  const std::vector<std::string> days = DaysOf(argv[2]);
  if (days.empty()) {
    fprintf(stderr, "the log has no line\n");
    return 1;
  }
  { std::ofstream(argv[3], std::ios::binary | std::ios::trunc) << days[0]; }
  ProxyProfile* rt = ProxyProfile_New();
  snprintf(rt->Description, sizeof rt->Description, "Real-time");
  snprintf(rt->LogFilePath, sizeof rt->LogFilePath, "%s", argv[3]);
  rt->DNSLookup = 0;
  rt->RealtimeAnalysis = 1;
  rt->Brisklane = 1;
  if (CreateProxyProfile(rt) != 0) {
    fprintf(stderr, "cannot save the real-time profile\n");
    return 1;
  }
  double updates = 0;
  int passes = 0;
  for (size_t d = 0; d < days.size(); ++d) {
    if (d) std::ofstream(argv[3], std::ios::binary | std::ios::app) << days[d];
    ProxyFastRefresh(rt, nullptr, 0, nullptr);
    c0 = ThreadSeconds();
    DWORD answer;
    do {
      answer = RIR_UpdateRealtime(0, rt, HostProgress);
      ++passes;
    } while (answer == PROX_UPDATE_CALL_AGAIN);
    updates += ThreadSeconds() - c0;
    if (answer == PROX_UPDATE_CANCELLED) {
      fprintf(stderr, "update cancelled\n");
      return 1;
    }
  }
  c0 = ThreadSeconds();
  char rtReport[MAX_PATH];
  snprintf(rtReport, sizeof rtReport, "%srealtime.htm", tree.c_str());
  const WORD built = RIR_DoRealtime(rt, rtReport, "", Pump, nullptr, 0, 0, 0xFFFFFFFF, nullptr, "ENGLISH",
                                    plain.content, plain.contentCount, "Real-time report", 0, 0);
  const double dbReport = ThreadSeconds() - c0;

  printf("log: %lu lines in %zu daily steps, %d real-time passes\n", records, days.size(), passes);
  printf("%-44s %8.2f cpu-s\n", "plain analysis (RIR_Cre8Report+PeekReport)", plainAnalysis);
  printf("%-44s %8.2f cpu-s  (%.2f x the plain analysis)\n", "real-time passes, all steps", updates,
         plainAnalysis > 0 ? updates / plainAnalysis : 0);
  printf("%-44s %8.2f cpu-s%s\n", "plain report (RIR_DoSummary)", plainReport, written ? "" : " (not written)");
  printf("%-44s %8.2f cpu-s  (answer %u)\n", "database report of the whole range", dbReport, built);
  printf("%-44s %8.2f cpu-s vs %8.2f cpu-s\n", "plain analysis+report vs passes+database report",
         plainAnalysis + plainReport, updates + dbReport);
  GlobalFree(plain.content);
  ProxyProfile_Free(plain.profile);
  ProxyProfile_Free(rt);
  RIR_DeRegister(slot);
  return 0;
}
