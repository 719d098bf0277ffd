// One poll of a Log File monitor over a log that grew by a whole file of
// lines, with a field filter: the lines read per second and the alerts
// spooled (e-mail, status-log entry and spool file per match).
//   logfile_bench.exe BASE_FOLDER SOURCE_LOG LOGSTAT_DLL FIELD SUFFIX
#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench_kit.h"
#include "monitor_engine.h"
#include "pager_alert.h"

namespace {

int CountFiles(const std::string& pattern) {
  WIN32_FIND_DATAA f;
  HANDLE h = FindFirstFileA(pattern.c_str(), &f);
  if (h == INVALID_HANDLE_VALUE) return 0;
  int n = 0;
  do ++n;
  while (FindNextFileA(h, &f));
  FindClose(h);
  return n;
}

int32_t Poll(vxalrt::MonitorEntry& e) {
  vxalrt::MonitorConfig working(*e.profile->GetMonitorConfig());
  char text[vxalrt::kProbeTextSize] = "0 OK";
  vxalrt::ProbeSettings settings;
  settings.entry = &e;
  int32_t verdict = vxalrt::RunProbe(working, e.host_name, e.port, e.scratch, text, settings);
  e.profile->GetMonitorConfig()->TakeBaselineFrom(working);
  return verdict;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: logfile_bench BASE_FOLDER SOURCE_LOG LOGSTAT_DLL FIELD SUFFIX\n");
    return 2;
  }
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  std::string base = argv[1];
  if (base.back() != '\\') base += '\\';
  CreateDirectoryA((base + "vxm_alrt").c_str(), nullptr);
  vxalrt::StatusLog log;
  if (!log.Bind(argv[3])) {
    std::fprintf(stderr, "vx_logstat.dll not bound: %s\n", argv[3]);
    return 1;
  }
  log.SetPath(base + "vxm_alrt\\vxm_alrt.log");
  vxalrt::AlertQueues queues(base.c_str(), &vxalrt::SendPagerAlert);
  vxalrt::MonitorEngine engine(base, &queues, &log);
  vxalrt::MonitorRunning = 1;  // the queues spool; no sender runs

  const std::string watched = base + "watched.log";
  HANDLE empty = CreateFileA(watched.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  CloseHandle(empty);
  auto p = std::make_shared<vxalrt::AlertProfile>();
  p->ProfileID = 1;
  p->SetDescription("Access log");
  vxalrt::MonitorConfig* c = p->GetMonitorConfig();
  c->MonitorType = vxalrt::MT_LOG_FILE;
  c->SetHostName(watched.c_str());
  c->LogFileFilter = 1;
  c->LogFileFieldDelim = 32;
  c->LogFileField = static_cast<uint32_t>(std::atoi(argv[4]));
  c->LogFileComparison = 32;  // ends with
  lstrcpynA(c->FileComparator, argv[5], sizeof c->FileComparator);
  // "log-only": the status-log entries without the spooled e-mails.
  const bool mail = argc < 7 || std::string(argv[6]) != "log-only";
  p->GetAlertConfig()->SetEmailEnabled(mail);
  p->GetAlertConfig()->GetEmailAlert()->SetAddress("ops@example.com");
  engine.AddMonitorEntry(p);
  vxalrt::MonitorEntry& entry = *engine.FindEntry(p.get());
  Poll(entry);  // the starting point: the empty file's end

  // The log grows by the whole source file.
  if (!CopyFileA(argv[2], watched.c_str(), FALSE)) {
    std::fprintf(stderr, "cannot copy %s\n", argv[2]);
    return 1;
  }
  const unsigned long long lines = PlainSplit(watched.c_str());
  const double start = Seconds();
  Poll(entry);
  const double took = Seconds() - start;
  const int alerts = CountFiles(queues.Folder() + "\\*.eap");
  std::printf("vexlane poll: %llu lines in %.3f s = %.0f lines/s, %d alerts spooled\n", lines, took,
              static_cast<double>(lines) / took, alerts);
  vxalrt::MonitorRunning = 0;
  return 0;
}
