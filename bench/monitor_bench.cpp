// The monitor engine under load: one TCP monitor per port of PORTS_FILE
// (lines "up PORT" for ports that listen, "down PORT" for closed ones), each
// polled every second, written as profile files into BASE_FOLDER and run by
// the module object with [General] Thread=WORKERS for SECONDS.
//   monitor_bench.exe BASE_FOLDER PORTS_FILE LOGSTAT_DLL SECONDS WORKERS
// Prints polls per second, the share of polls started more than 1 s after
// they were due, the lateness at the 50th, 95th and 99th hundredths and the
// largest, and the process's processor seconds while monitoring. A poll is
// seen when its entry's last-cycle tick moves; its lateness is that tick
// less the entry's next-poll tick seen before it (the first poll of each
// entry is not counted). The entries are sampled every 100 ms.
#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_kit.h"
#include "monitor_module.h"
#include "protocol_table.h"

using namespace vxalrt;

namespace {

double CpuSeconds() {
  FILETIME created, ended, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
  auto s = [](const FILETIME& f) {
    return static_cast<double>((static_cast<uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 1e7;
  };
  return s(kernel) + s(user);
}

struct Seen {
  uint32_t last_cycle = 0;
  uint32_t next_poll = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    fprintf(stderr, "usage: monitor_bench BASE_FOLDER PORTS_FILE LOGSTAT_DLL SECONDS WORKERS\n");
    return 2;
  }
  const std::string base = std::string(argv[1]) + "\\";
  const int seconds = atoi(argv[4]);
  const std::string module_folder = base + "vxm_alrt";
  const std::string ini = module_folder + "\\vxm_alrt.ini";
  CreateDirectoryA(module_folder.c_str(), nullptr);
  CreateDirectoryA((module_folder + "\\datfiles").c_str(), nullptr);
  WritePrivateProfileStringA("General", "Thread", argv[5], ini.c_str());
  WritePrivateProfileStringA("General", "StartupDelay", "0", ini.c_str());
  WritePrivateProfileStringA("General", "GenerateStartupAlerts", "0", ini.c_str());
  LoadProtocolTable((module_folder + "\\ipmon.ini").c_str());
  if (GetProtocolMonitorType("HTTP") < 0) {
    fprintf(stderr, "no protocol table in %s\n", module_folder.c_str());
    return 1;
  }

  FILE* ports = fopen(argv[2], "r");
  if (!ports) {
    fprintf(stderr, "cannot read %s\n", argv[2]);
    return 1;
  }
  char kind[16];
  int port = 0, count = 0, listening = 0;
  while (fscanf(ports, "%15s %d", kind, &port) == 2) {
    AlertProfile p;
    p.NewID();
    char text[64];
    snprintf(text, sizeof text, "%s port %d", kind, port);
    p.SetDescription(text);
    MonitorConfig* c = p.GetMonitorConfig();
    c->MonitorType = GetProtocolMonitorType("HTTP");
    c->SetHostName("127.0.0.1");
    c->PortID = port;
    c->PollTime = 1;
    c->PollTimeUnit = 0;
    c->FailTime = 1;
    c->FailTimeUnit = 0;
    snprintf(text, sizeof text, "\\datfiles\\lert%04d.amp", count++);
    if (!p.Write((module_folder + text).c_str())) {
      fprintf(stderr, "cannot write %s\n", text);
      return 1;
    }
    if (strcmp(kind, "up") == 0) ++listening;
  }
  fclose(ports);

  // The module's entry starts WinSock for the probes; here the bench does.
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  MonitorModule module(base, argv[3]);
  const double cpu0 = CpuSeconds();
  const double t0 = Seconds();
  module.StartMonitoring();
  std::vector<MonitorEntryPtr> entries;
  std::vector<Seen> seen;
  std::vector<int32_t> lateness;
  lateness.reserve(static_cast<size_t>(count) * (seconds + 5));
  uint64_t samples = 0;
  while (Seconds() - t0 < seconds) {
    Sleep(100);
    if (entries.size() < static_cast<size_t>(count)) {
      entries = module.Engine().Entries();
      seen.resize(entries.size());
    }
    for (size_t i = 0; i < entries.size(); ++i) {
      MonitorEntry& e = *entries[i];
      EnterCriticalSection(&e.lock);
      uint32_t last = e.last_cycle_tick, next = e.next_poll_tick;
      LeaveCriticalSection(&e.lock);
      if (last != seen[i].last_cycle && seen[i].last_cycle != 0 && seen[i].next_poll != 0)
        lateness.push_back(TickDiff(last, seen[i].next_poll));
      seen[i] = {last, next};
    }
    ++samples;
  }
  const double wall = Seconds() - t0;
  const double cpu = CpuSeconds() - cpu0;
  module.StopMonitoring(130000);

  int up = 0, down = 0;
  for (const MonitorEntryPtr& e : entries) {
    MonitorEntryView v = ViewMonitorEntry(*e);
    if (v.monitor_state == kMonitorUp) ++up;
    if (v.monitor_state == kMonitorDown) ++down;
  }
  std::sort(lateness.begin(), lateness.end());
  size_t late = 0;
  for (int32_t ms : lateness)
    if (ms > 1000) ++late;
  auto at = [&](double share) {
    return lateness.empty() ? 0 : lateness[std::min(lateness.size() - 1, static_cast<size_t>(share * lateness.size()))];
  };
  printf("monitors: %d (%d on listening ports), workers: %s, seconds: %.1f\n", count, listening, argv[5], wall);
  printf("at the end: %d up, %d down\n", up, down);
  printf("polls seen: %zu, polls per second: %.1f\n", lateness.size(), lateness.size() / wall);
  printf("started more than 1 s past due: %.2f%% (%zu)\n", lateness.empty() ? 0.0 : 100.0 * late / lateness.size(),
         late);
  printf("lateness ms: median %d, 95th %d, 99th %d, largest %d\n", at(0.5), at(0.95), at(0.99),
         lateness.empty() ? 0 : lateness.back());
  printf("processor seconds while monitoring: %.2f (this process, the 100 ms sampler included)\n", cpu);
  return 0;
}
