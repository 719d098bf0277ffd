// Times a full analysis session (every report section, DNS off) over one
// log through the engine's exports, as the web-log module drives it.
//   analysis_bench DATAFOLDER WORKTEMPLATE LOGFILE
// With VX_DNS set, look-ups are on (a log of one client measures what the
// queue costs per record); the message pumps are then counted too.
// With VX_PROFILE=FILE set, a sampler thread notes the main thread's call
// stack every millisecond into FILE (for bench/profile_report.py).
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <string>
#include <vector>

#include "bench_kit.h"
#include "bench_sampler.h"
#include "quillan.h"
#include "quillan_session.h"

namespace {
unsigned long long g_pumps = 0;
// A process without the window library has no window to keep live; the
// bench loads that library only when the engine did (see CMakeLists.txt).
BOOL WINAPI Pump() {
  ++g_pumps;
  if (!GetModuleHandleW(L"user32.dll")) return FALSE;
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  return FALSE;
}
void WINAPI ShowError(HWND, const char* caption, const char* text, UINT, UINT, BOOL) {
  fprintf(stderr, "engine error: %s: %s\n", caption ? caption : "", text ? text : "");
}

// The result lines go straight to the standard output handle: the C
// runtime's stdout costs milliseconds at its first use under Wine, a
// sizeable part of a short run. Lines end in CR LF, as that text-mode
// stream wrote them.
__attribute__((format(gnu_printf, 1, 2))) void Print(const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  int length = vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (length < 0) return;
  if (static_cast<size_t>(length) >= sizeof line) length = sizeof line - 1;
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line, static_cast<DWORD>(length), &written, nullptr);
}

void WalkHeap() {
  // Free blocks of the C heap by the size classes of its free lists.
  HANDLE heap = reinterpret_cast<HANDLE>(_get_heap_handle());
  PROCESS_HEAP_ENTRY entry{};
  unsigned long long counts[6] = {}, busy[6] = {}, bySize[64] = {}, busySize[64] = {};
  const SIZE_T limits[5] = {0x100, 0x200, 0x400, 0x1000, 0x10000};
  HeapLock(heap);
  while (HeapWalk(heap, &entry)) {
    if (entry.wFlags & PROCESS_HEAP_REGION) continue;
    int k = 0;
    while (k < 5 && entry.cbData > limits[k]) ++k;
    if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) ++busy[k]; else if (!(entry.wFlags & PROCESS_HEAP_UNCOMMITTED_RANGE)) ++counts[k];
    if (k == 1 && !(entry.wFlags & (PROCESS_HEAP_ENTRY_BUSY | PROCESS_HEAP_UNCOMMITTED_RANGE))) {
      if (getenv("VX_HEAPDUMP") && entry.cbData / 16 == 17 && bySize[17] % 500 == 7) {
        const unsigned char* b = static_cast<const unsigned char*>(entry.lpData);
        fprintf(stderr, "free %lu: ", static_cast<unsigned long>(entry.cbData));
        for (SIZE_T i = 0; i < entry.cbData && i < 200; ++i) fputc(b[i] >= 32 && b[i] < 127 ? b[i] : '.', stderr);
        fputc('\n', stderr);
      }
      ++bySize[entry.cbData / 16];
    }
    if (k == 1 && (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)) ++busySize[entry.cbData / 16];
  }
  HeapUnlock(heap);
  for (int k = 0; k < 6; ++k) fprintf(stderr, "class %d: free %llu busy %llu\n", k, counts[k], busy[k]);
  for (int k = 16; k < 64; ++k) fprintf(stderr, "  %d bytes: free %llu busy %llu\n", k * 16, bySize[k], busySize[k]);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: analysis_bench DATAFOLDER TEMPLATE LOGFILE\n");
    return 2;
  }
  const int cpu = PinToAskedProcessor();
  if (getenv("VX_LFH")) {
    ULONG two = 2;
    HeapSetInformation(reinterpret_cast<HANDLE>(_get_heap_handle()), HeapCompatibilityInformation, &two, sizeof two);
  }
  RIR_InitApplicationPath(GetModuleHandleA("Quillan.dll"));
  DWORD network = 0;
  if (RIR_Register(argv[1], 60, 17742, Pump, &network, GetModuleHandleA(nullptr), nullptr, ShowError) < 0) {
    fprintf(stderr, "registration refused\n");
    return 1;
  }
  RIR_NotifyIniFileChanged(0);

  AnalysisProfile* profile = AnalysisProfile_New();
  ServerList_AddServer(&profile->Servers, "", argv[3], "", "");
  if (getenv("VX_DNS")) {
    profile->DNSLookup = 1;
    LoadLibraryA("user32.dll");  // as in the program: the pump then looks at the queue
  }
  FileInfo_AddServerList(nullptr, "bench", "", &profile->Servers, &profile->LogSources, TRUE, nullptr);

  ThreadProfile sampling("Quillan.dll", cpu);

  HGLOBAL sections = nullptr;
  uint16_t sectionCount = 0;
  if (!SelectAllTemplateSections(argv[2], &sections, &sectionCount)) {
    fprintf(stderr, "cannot read the template %s\n", argv[2]);
    return 1;
  }
  double t0 = Seconds();
  WORD status = 0;
  ReportSession* s = RIR_Cre8Report(nullptr, profile, "bench.wlp", "Benchmark", "", 76, 0, 0, 0x7FFFFFFF,
                                    REPORT_KIND_ANALYSIS, 0, nullptr, nullptr, "Benchmark", sections,
                                    sectionCount, 0, &status);
  if (!s) {
    fprintf(stderr, "no session (status %u)\n", status);
    return 1;
  }
  WORD answer;
  unsigned long long stopAt = getenv("VX_HEAPWALK_AT") ? strtoull(getenv("VX_HEAPWALK_AT"), nullptr, 10) : 0;
  while ((answer = RIR_PeekReport(s, nullptr, nullptr)) == REPORT_PEEK_AGAIN) {
    if (stopAt && ADT_GetReportRecCount(s) >= stopAt) {
      WalkHeap();
      break;
    }
  }
  double t = Seconds() - t0;
  sampling.Finish();
  DWORD records = ADT_GetReportRecCount(s);
  Print("%-34s %8lu lines %8.2f s %12.0f lines/s%s\r\n", "Vexlane analysis session", records, t, records / t,
         answer == REPORT_PEEK_DONE ? "" : " (ended with a failure)");
  if (getenv("VX_CPUTIME")) {
    // Processor time of this thread: less swayed by a busy machine than the clock.
    FILETIME created, ended, kernel, user;
    GetThreadTimes(GetCurrentThread(), &created, &ended, &kernel, &user);
    auto seconds = [](const FILETIME& f) { return (static_cast<double>(f.dwHighDateTime) * 4294967296.0 + f.dwLowDateTime) / 1e7; };
    Print("  thread time: user %.2f s, system %.2f s\r\n", seconds(user), seconds(kernel));
  }
  if (getenv("VX_PROFILE") || getenv("VX_DNS")) fprintf(stderr, "message pumps: %llu\n", g_pumps);
  if (getenv("VX_HEAPWALK")) WalkHeap();
  RIR_CloseReport(s, nullptr);
  GlobalFree(sections);
  RemoteADT_CloseReport(profile);
  AnalysisProfile_Free(profile);
  RIR_DeRegister(0);
  return 0;
}
