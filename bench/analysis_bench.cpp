// Times a full analysis session (every report section, DNS off) over one
// log through the engine's exports, as the web-log module drives it.
//   analysis_bench DATAFOLDER WORKTEMPLATE LOGFILE
#include <windows.h>

#include <cstdio>
#include <string>

#include "quillan.h"
#include "quillan_session.h"

namespace {
BOOL WINAPI Pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  return FALSE;
}
void WINAPI ShowError(HWND, const char* caption, const char* text, UINT, UINT, BOOL) {
  fprintf(stderr, "engine error: %s: %s\n", caption ? caption : "", text ? text : "");
}
double Seconds() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: analysis_bench DATAFOLDER WORKTEMPLATE LOGFILE\n");
    return 2;
  }
  SetProcessAffinityMask(GetCurrentProcess(), 1);
  RIR_InitApplicationPath(GetModuleHandleA("Quillan.dll"));
  DWORD network = 0;
  if (RIR_Register(argv[1], 60, 17742, Pump, &network, GetModuleHandleA(nullptr), nullptr, ShowError) < 0) {
    fprintf(stderr, "registration refused\n");
    return 1;
  }
  RIR_NotifyIniFileChanged(0);

  AnalysisProfile* profile = AnalysisProfile_New();
  ServerList_AddServer(&profile->Servers, "", argv[3], "", "");
  FileInfo_AddServerList(nullptr, "bench", "", &profile->Servers, &profile->LogSources, TRUE, nullptr);

  double t0 = Seconds();
  WORD status = 0;
  ReportSession* s = RIR_Cre8Report(nullptr, profile, "bench.wlp", "Benchmark", "", 76, 0, 0, 0x7FFFFFFF,
                                    REPORT_KIND_ANALYSIS, 0, nullptr, nullptr, argv[2], 0, 0, 0, &status);
  if (!s) {
    fprintf(stderr, "no session (status %u)\n", status);
    return 1;
  }
  WORD answer;
  while ((answer = RIR_PeekReport(s, nullptr, nullptr)) == REPORT_PEEK_AGAIN) {
  }
  double t = Seconds() - t0;
  DWORD records = ADT_GetReportRecCount(s);
  printf("%-34s %8lu lines %8.2f s %12.0f lines/s%s\n", "Vexlane analysis session", records, t, records / t,
         answer == REPORT_PEEK_DONE ? "" : " (ended with a failure)");
  RIR_CloseReport(s, nullptr);
  RemoteADT_CloseReport(profile);
  AnalysisProfile_Free(profile);
  RIR_DeRegister(0);
  return 0;
}
