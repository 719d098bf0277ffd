// Times a whole proxy report through Brokkan.dll's exports as the proxy
// module makes it: the chart server started as the module starts it, the
// product template with every section chosen, RIR_PeekReport to the end,
// then RIR_DoSummary writing the report with its charts. The analysis and
// the writing are timed apart, in seconds and in the thread's processor
// seconds.
//   proxy_report_bench PRODUCTFOLDER LOGFILE REPORTFILE [STYLE [START END]]
// START and END bound the report period (seconds since 1970, UTC); without
// them the report covers all time.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_kit.h"
#include "proxy_bench_run.h"
#include "brokkan_profile.h"
#include "brokkan_register.h"
#include "brokkan_session.h"
#include "brokkan_url.h"
#include "quillan_charts.h"
#include "quillan_report_files.h"

namespace {

int WINAPI Pump(int) {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  return 1;
}
int WINAPI Status(int, const char*, int) { return 1; }
void WINAPI ShowError(HWND, const char* caption, const char* text, UINT, UINT, BOOL) {
  fprintf(stderr, "engine error: %s: %s\n", caption ? caption : "", text ? text : "");
}


}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: proxy_report_bench PRODUCTFOLDER LOGFILE REPORTFILE [STYLE [START END]]\n");
    return 2;
  }
  const std::string tree = std::string(argv[1]) + "\\";
  ProxyBenchDll dll;
  decltype(&::InitGSWLibrary) InitGSWLibrary = nullptr;
  decltype(&::RIR_GetSummaryErrMsg) RIR_GetSummaryErrMsg = nullptr;
  if (!LoadProxyBenchDll(tree, &dll) || !dll.Bind(&InitGSWLibrary, "InitGSWLibrary") ||
      !dll.Bind(&RIR_GetSummaryErrMsg, "RIR_GetSummaryErrMsg"))
    return 2;
  DWORD network = 0;
  const short slot =
      dll.RIR_Register(60, 17742, nullptr, &network, dll.module, GetModuleHandleA(nullptr), 0, nullptr, ShowError);
  if (slot < 0) {
    fprintf(stderr, "registration refused\n");
    return 1;
  }
  // The proxy module starts the chart server as it loads.
  InitGSWLibrary(1, nullptr);

  ProxyBenchRun prepared;
  if (!PrepareProxyBenchRun(dll.calls(), tree, argv[2], "Proxy of the bench office", &prepared)) return 1;
  ProxyProfile* profile = prepared.profile;
  const std::string& file = prepared.file;
  HGLOBAL content = prepared.content;
  const uint16_t contentCount = prepared.contentCount;

  char report[MAX_PATH];
  snprintf(report, sizeof report, "%s", argv[3]);
  const char* style = argc > 4 ? argv[4] : nullptr;
  const DWORD start = argc > 6 ? strtoul(argv[5], nullptr, 10) : 0;
  const DWORD end = argc > 6 ? strtoul(argv[6], nullptr, 10) : 0xFFFFFFFF;
  WORD status = 0;
  const double w0 = Seconds(), c0 = ThreadSeconds();
  ProxReportSession* s = dll.RIR_Cre8Report(nullptr, profile, file.c_str(), profile->Description, report, 76, 1, start,
                                            end, PROX_REPORT_KIND_ANALYSIS, 0, style, "english",
                                            "Internet use through the office proxy", content, contentCount, &status);
  if (!s) {
    fprintf(stderr, "no session (status %u)\n", status);
    return 1;
  }
  while (dll.RIR_PeekReport(s, nullptr, nullptr) == PROX_PEEK_AGAIN) {
  }
  const double w1 = Seconds(), c1 = ThreadSeconds();
  const DWORD written = dll.RIR_DoSummary(s, Pump, Status);
  const double w2 = Seconds(), c2 = ThreadSeconds();
  const DWORD records = dll.ADT_GetReportRecCount(s);
  printf("records  %lu\nanalysis %.2f s, %.2f cpu-s\nreport   %.2f s, %.2f cpu-s (%.1f%% of the analysis' cpu)\n",
         records, w1 - w0, c1 - c0, w2 - w1, c2 - c1, 100.0 * (c2 - c1) / (c1 - c0));
  if (!written) {
    char error[512] = "";
    RIR_GetSummaryErrMsg(error);
    printf("report FAILED: %s\n", error);
  }
  dll.RIR_CloseReport(s, nullptr);
  GlobalFree(content);
  dll.RIR_FreeURL(profile);
  dll.ProxyProfile_Free(profile);
  // Stops the chart server too.
  dll.RIR_DeRegister(slot);
  return written ? 0 : 1;
}
