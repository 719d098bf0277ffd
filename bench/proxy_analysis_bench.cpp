// Times a full proxy analysis session (the sections the product folder's
// template uses, look-ups off) over one log through Brokkan.dll's exports,
// pumped as the proxy module pumps it: RIR_PeekReport until it ends, then
// RIR_DoSummary's finishing step.
//   proxy_analysis_bench PRODUCTFOLDER LOGFILE
// With VX_CPUTIME set, prints the main thread's processor time too; with
// VX_PROFILE=FILE the session is sampled (bench/profile_report.py reads it).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_kit.h"
#include "bench_sampler.h"
#include "proxy_bench_run.h"
#include "brokkan_profile.h"
#include "brokkan_register.h"
#include "brokkan_session.h"
#include "brokkan_url.h"
#include "quillan_report_files.h"

namespace {

unsigned long long g_pumps = 0;
int WINAPI Pump(int) {
  ++g_pumps;
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  return 1;
}
void WINAPI ShowError(HWND, const char* caption, const char* text, UINT, UINT, BOOL) {
  fprintf(stderr, "engine error: %s: %s\n", caption ? caption : "", text ? text : "");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: proxy_analysis_bench PRODUCTFOLDER LOGFILE\n");
    return 2;
  }
  const int cpu = PinToAskedProcessor();
  const std::string tree = std::string(argv[1]) + "\\";
  ProxyBenchDll dll;
  if (!LoadProxyBenchDll(tree, &dll)) return 2;
  DWORD network = 0;
  const short slot =
      dll.RIR_Register(60, 17742, nullptr, &network, dll.module, GetModuleHandleA(nullptr), 0, nullptr, ShowError);
  if (slot < 0) {
    fprintf(stderr, "registration refused\n");
    return 1;
  }
  ProxyBenchRun prepared;
  if (!PrepareProxyBenchRun(dll.calls(), tree, argv[2], "Benchmark", &prepared)) return 1;
  ProxyProfile* profile = prepared.profile;
  const std::string& file = prepared.file;
  HGLOBAL content = prepared.content;
  const uint16_t contentCount = prepared.contentCount;

  ThreadProfile sampling("Brokkan.dll", cpu);
  const double t0 = Seconds();
  // In the bench tree: a bare name is saved in the folder the bench was started from.
  char report[MAX_PATH];
  snprintf(report, sizeof report, "%sreport.htm", tree.c_str());
  WORD status = 0;
  ProxReportSession* s = dll.RIR_Cre8Report(nullptr, profile, file.c_str(), profile->Description, report, 76, 1, 0,
                                            0xFFFFFFFF, PROX_REPORT_KIND_ANALYSIS, 0, nullptr, nullptr,
                                            "Proxy traffic benchmark", content, contentCount, &status);
  if (!s) {
    fprintf(stderr, "no session (status %u)\n", status);
    return 1;
  }
  WORD answer;
  while ((answer = dll.RIR_PeekReport(s, nullptr, nullptr)) == PROX_PEEK_AGAIN) {
  }
  // The finishing step (day close, surf-session times, the report order);
  // it answers 0 until a report writer exists.
  dll.RIR_DoSummary(s, Pump, nullptr);
  const double t = Seconds() - t0;
  sampling.Finish();
  const DWORD records = dll.ADT_GetReportRecCount(s);
  printf("%-34s %8lu lines %8.2f s %12.0f lines/s%s\n", "Vexlane proxy analysis session", records, t, records / t,
         answer == PROX_PEEK_DONE ? "" : " (ended with a failure)");
  if (getenv("VX_CPUTIME")) {
    FILETIME created, ended, kernel, user;
    GetThreadTimes(GetCurrentThread(), &created, &ended, &kernel, &user);
    auto seconds = [](const FILETIME& f) {
      return (static_cast<double>(f.dwHighDateTime) * 4294967296.0 + f.dwLowDateTime) / 1e7;
    };
    printf("  thread time: user %.2f s, system %.2f s\n", seconds(user), seconds(kernel));
  }
  dll.RIR_CloseReport(s, nullptr);
  GlobalFree(content);
  dll.RIR_FreeURL(profile);
  dll.ProxyProfile_Free(profile);
  dll.RIR_DeRegister(slot);
  return 0;
}
