// Times the report output of an analysis session against the analysis
// itself: one profile over the bench log, counted into the tables with
// RIR_PeekReport, then written by RIR_DoSummary with the standard template.
//   summary_bench <log> <report folder> <product folder>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "bench_kit.h"
#include "folders.h"
#include "quillan.h"

namespace {
// Counts one log into a report session, then writes the report from that same session, printing
// elapsed and CPU seconds for both phases. The small functions here are stub callbacks for the
// engine, which let it run with no user interface. The program folder must be set first, since the
// data and template paths are built from it; registration, template sections and profile then have
// to be ready before the session is created. Most set-up failures return their own exit code.
BOOL WINAPI Pump() { return FALSE; }
void WINAPI ShowNothing(HWND, const char*, const char*, UINT, UINT, BOOL) {}
int WINAPI Peek(int) { return 1; }
int WINAPI Status(int, const char*, int) { return 1; }
double Seconds(std::chrono::steady_clock::time_point from) {
  // The steady clock is not moved by changes to the system time, so an interval cannot come out
  // negative.
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  if (argc < 4) return 2;
  Engine_SetProgramFolder(argv[3]);  // the product tree
  char program[MAX_PATH];
  RIR_GetExePath(program);
  // No separator is added here, so the path from RIR_GetExePath has to end with a backslash.
  std::string data = std::string(program) + "vxm_log\\datfiles\\";
  // The result is ignored because the call also fails when the folder already exists, as on a
  // second run.
  CreateDirectoryA(data.c_str(), nullptr);
  DWORD network = 0;
  if (RIR_Register(data.c_str(), 60, 1, Pump, &network, GetModuleHandleA(nullptr), nullptr, ShowNothing) < 0) return 3;

  uint16_t count = 0;
  HGLOBAL sections = nullptr;
  std::string templ = std::string(program) + "vxm_log\\template\\template.var";
  if (!SelectAllTemplateSections(templ.c_str(), &sections, &count)) return 4;

  AnalysisProfile* profile = AnalysisProfile_New();
  ServerList_AddServer(&profile->Servers, "", argv[1], "", "");
  FileInfo_AddServerList(nullptr, "bench", "", &profile->Servers, &profile->LogSources, TRUE, nullptr);
  std::string report = std::string(argv[2]) + "\\site.htm";
  // Creates only the last folder of the path; its parent must exist already.
  CreateDirectoryA(argv[2], nullptr);

  WORD status = 0;
  ReportSession* session = RIR_Cre8Report(nullptr, profile, "bench.wlp", "Bench", report.c_str(), 76, 0, 0,
                                          0x7FFFFFFF, REPORT_KIND_ANALYSIS, 0, "Bench", "english", "Bench",
                                          sections, count, 0, &status);
  if (!session) return 6;
  auto start = std::chrono::steady_clock::now();
  const double cpu0 = ThreadSeconds();
  unsigned long records = 0;
  for (;;) {
    WORD record = 0;
    WORD answer = RIR_PeekReport(session, nullptr, &record);
    // Added before the answer is tested, so that whatever the final call reports is counted too.
    records += record;
    if (answer != REPORT_PEEK_AGAIN) break;
  }
  double analysis = Seconds(start);
  const double cpu1 = ThreadSeconds();
  // Started between the two measurements, so its cost falls in neither phase; that is why the
  // clocks are read afresh below.
  InitGSWLibrary(1, nullptr);  // the web-log module starts the chart server as it loads
  start = std::chrono::steady_clock::now();
  const double cpu2 = ThreadSeconds();
  DWORD written = RIR_DoSummary(session, Peek, Status);
  double output = Seconds(start);
  const double cpu3 = ThreadSeconds();
  char error[kSummaryErrMsgSize] = "";
  // On success the text stays empty and the final %s prints nothing.
  if (!written) RIR_GetSummaryErrMsg(error);
  // The percentage compares CPU time, not elapsed time: 8 cpu-s of analysis and 2 cpu-s of report
  // give 25.0%.
  printf("records %lu\nanalysis %.2f s, %.2f cpu-s\nreport   %.2f s, %.2f cpu-s (%.1f%% of the analysis' cpu)%s%s\n",
         records, analysis, cpu1 - cpu0, output, cpu3 - cpu2, 100.0 * (cpu3 - cpu2) / (cpu1 - cpu0),
         written ? "" : "  FAILED: ", error);
  // Released in reverse order of dependence: the session before the profile it was created on, and
  // the section list last. This also runs when writing the report failed.
  RIR_CloseReport(session, &status);
  RemoteADT_CloseReport(profile);
  AnalysisProfile_Free(profile);
  RIR_DeRegister(0);
  FreeGSWLibrary(1);
  GlobalFree(sections);
  return written ? 0 : 1;
}
