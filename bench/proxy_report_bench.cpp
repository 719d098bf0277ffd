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
  HMODULE dll = LoadLibraryExA((tree + "Brokkan.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!dll) {
    fprintf(stderr, "no Brokkan.dll in %s\n", argv[1]);
    return 2;
  }
  BIND(RIR_Register);
  BIND(RIR_DeRegister);
  BIND(InitGSWLibrary);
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
  BIND(RIR_GetSummaryErrMsg);
  BIND(RIR_CloseReport);
  BIND(ADT_GetReportRecCount);
  if (!RIR_Register || !RIR_DeRegister || !InitGSWLibrary || !RIR_ReadTemplateSectionList || !ProxyProfile_New ||
      !ProxyProfile_Free || !CreateProxyProfile || !RIR_OpenURL || !RIR_CloseURL || !RIR_FreeURL || !RIR_Cre8Report ||
      !RIR_PeekReport || !RIR_DoSummary || !RIR_GetSummaryErrMsg || !RIR_CloseReport || !ADT_GetReportRecCount) {
    fprintf(stderr, "an export is missing\n");
    return 2;
  }
  DWORD network = 0;
  const short slot = RIR_Register(60, 17742, nullptr, &network, dll, GetModuleHandleA(nullptr), 0, nullptr, ShowError);
  if (slot < 0) {
    fprintf(stderr, "registration refused\n");
    return 1;
  }
  // The proxy module starts the chart server as it loads.
  InitGSWLibrary(1, nullptr);

  ProxyBenchRun prepared;
  if (!PrepareProxyBenchRun({RIR_ReadTemplateSectionList, ProxyProfile_New, CreateProxyProfile, RIR_OpenURL, RIR_CloseURL}, tree, argv[2], "Proxy of the bench office", &prepared)) return 1;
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
  ProxReportSession* s = RIR_Cre8Report(nullptr, profile, file.c_str(), profile->Description, report, 76, 1, start,
                                        end, PROX_REPORT_KIND_ANALYSIS, 0, style, "english",
                                        "Internet use through the office proxy", content, contentCount, &status);
  if (!s) {
    fprintf(stderr, "no session (status %u)\n", status);
    return 1;
  }
  while (RIR_PeekReport(s, nullptr, nullptr) == PROX_PEEK_AGAIN) {
  }
  const double w1 = Seconds(), c1 = ThreadSeconds();
  const DWORD written = RIR_DoSummary(s, Pump, Status);
  const double w2 = Seconds(), c2 = ThreadSeconds();
  const DWORD records = ADT_GetReportRecCount(s);
  printf("records  %lu\nanalysis %.2f s, %.2f cpu-s\nreport   %.2f s, %.2f cpu-s (%.1f%% of the analysis' cpu)\n",
         records, w1 - w0, c1 - c0, w2 - w1, c2 - c1, 100.0 * (c2 - c1) / (c1 - c0));
  if (!written) {
    char error[512] = "";
    RIR_GetSummaryErrMsg(error);
    printf("report FAILED: %s\n", error);
  }
  RIR_CloseReport(s, nullptr);
  GlobalFree(content);
  RIR_FreeURL(profile);
  ProxyProfile_Free(profile);
  // Stops the chart server too.
  RIR_DeRegister(slot);
  return written ? 0 : 1;
}
