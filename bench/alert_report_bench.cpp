// One complete alert report (the event table, range "All of log") over a
// status log of ENTRIES entries spread over PROFILES profiles, as the
// progress dialog makes it: read, summarise, write through vx_script.
// Prints the seconds of each stage and the process's peak memory.
//   alert_report_bench.exe FOLDER ENTRIES PROFILES
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_kit.h"
#include "entry_format.h"
#include "report/alert_report.h"

using namespace vxalrt::report;

namespace {

// Builds a synthetic status log in memory, writes it into a module folder prepared with the
// template files, and runs the report stages over it, all on one AlertReportRun. Reading fills
// run.events, whose count goes into the control file; the events are then summarised and handed to
// the script function. A failure in the set-up, the reading or the control file ends the program
// with 1.
std::string ProgramFolder() {
  char path[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, path, sizeof path);
  std::string p = path;
  return p.substr(0, p.find_last_of('\\') + 1);
}

bool Copy(const std::string& from, const std::string& to) { return CopyFileA(from.c_str(), to.c_str(), FALSE); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: alert_report_bench FOLDER ENTRIES PROFILES\n");
    return 2;
  }
  std::string folder = argv[1];
  if (folder.back() != '\\') folder += '\\';
  int entries = atoi(argv[2]), profiles = atoi(argv[3]);
  std::string product = getenv("VX_PRODUCT") ? getenv("VX_PRODUCT") : ProgramFolder();
  if (product.back() != '\\') product += '\\';
  std::string module = folder + "vxm_alrt\\";
  // CreateDirectoryA makes one level at a time, so parents come before children. The results are
  // ignored, which lets a second run reuse the folders.
  CreateDirectoryA(folder.c_str(), nullptr);
  CreateDirectoryA(module.c_str(), nullptr);
  CreateDirectoryA((module + "TEMPLATE").c_str(), nullptr);
  CreateDirectoryA((module + "TEMPLATE\\IMAGES").c_str(), nullptr);
  for (const char* f : {"COMPLETE.VAR", "ENGLISH.RPL", "IMAGES\\ALERT.GIF", "IMAGES\\ALERTUP.GIF",
                        "IMAGES\\ALERTDN.GIF"})
    if (!Copy(product + "vxm_alrt\\template\\" + f, module + "TEMPLATE\\" + f)) {
      fprintf(stderr, "cannot copy %s\n", f);
      return 1;
    }

  // The log: each profile in turn goes down and up again, every 30 s.
  const int64_t t0 = 1700000000;
  std::string bytes = vxls::FileHeader();
  VXLS_WRITE_FIELD f[6] = {};
  for (int i = 0; i < entries; ++i) {
    // With 3 profiles, entries 0 to 2 are profiles 1 to 3 going up, 3 to 5 the same profiles going
    // down, and 6 to 8 up again. PROFILES must be at least 1, as it divides here.
    int profile = i % profiles + 1;
    bool down = (i / profiles) % 2 == 1;
    snprintf(f[0].text, sizeof f[0].text, "MON1");
    f[0].id = 1;
    f[1].id = 4;
    snprintf(f[1].text, sizeof f[1].text, i < profiles ? "INIT" : "STATUS");
    f[2].id = 5;
    snprintf(f[2].text, sizeof f[2].text, down ? "DOWN" : "UP");
    f[3].id = 6;
    snprintf(f[3].text, sizeof f[3].text, "EMAIL ops@example.com");
    f[4].id = 8;
    snprintf(f[4].text, sizeof f[4].text, "%d", profile);
    f[5].id = 11;
    snprintf(f[5].text, sizeof f[5].text, "E%d probe answer %d", i % 7, i);
    // The cast comes before the multiplication so that large entry numbers do not overflow an int.
    // With 3 profiles the entries fall at 0, 10, 20 and 30 s, so profile 1 returns after 30 s.
    // Beyond 30 profiles, neighbouring entries can share a second.
    vxls::EncodeEntry(f, 6, t0 + static_cast<int64_t>(i) * 30 / profiles, bytes);
  }
  // Share mode 0 keeps other opens out while this handle lives, so it has to be closed before the
  // report reads the log. CREATE_ALWAYS drops the entries of an earlier run.
  HANDLE log = CreateFileA((module + "VXM_ALRT.LOG").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(log, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(log);

  HMODULE script = LoadLibraryA((product + "vx_script.dll").c_str());
  auto runner = reinterpret_cast<ScriptRunner>(reinterpret_cast<void*>(GetProcAddress(script, "RunScript")));
  if (!runner) {
    fprintf(stderr, "vx_script.dll not found under %s\n", product.c_str());
    return 1;
  }
  AlertReportSettings settings{};
  settings.report_type = kCompleteReport;
  settings.time_range = kAllOfLog;
  snprintf(settings.destination, sizeof settings.destination, "file:///%sreport.htm", folder.c_str());
  ReportPaths paths{folder, module, product + "vx_logstat.dll", folder};
  AlertReportRun run;
  run.settings = &settings;
  run.profile_id = 1;
  run.profile_name = "Bench";
  // A fixed clock, 40 s after the first entry, gives each run the same time whatever the day.
  run.clock = [&] { return static_cast<time_t>(t0 + 40); };

  double start = Seconds();
  if (!ReadReportEvents(run, paths.logstat_dll, module + "VXM_ALRT.LOG", kAllOfLog, nullptr)) return 1;
  double read = Seconds();
  std::string message;
  // Needs the event count, so it follows the reading. It runs before the second stage is clocked,
  // so its time is printed as part of "summarise".
  if (!WriteReportControlFile(run, static_cast<int>(run.events.size()), kCompleteReport, settings.destination, 0,
                              module, folder, nullptr, &message)) {
    fprintf(stderr, "%s\n", message.c_str());
    return 1;
  }
  SummariseEvents(run, nullptr);
  double summed = Seconds();
  INT_PTR code = StartReportScript(run, paths, runner);
  double written_at = Seconds();
  PROCESS_MEMORY_COUNTERS pmc{};
  // The peak is that of the whole process and includes the encoded log, which is still held in
  // bytes.
  GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
  printf("entries %d profiles %d events %zu script %d\n", entries, profiles, run.events.size(),
         static_cast<int>(code));
  printf("read %.3f s, summarise %.3f s, write %.3f s, total %.3f s\n", read - start, summed - read,
         written_at - summed, written_at - start);
  printf("peak working set %.1f MB\n", pmc.PeakWorkingSetSize / 1048576.0);
  return code == 0 ? 0 : 1;
}
