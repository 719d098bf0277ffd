// One poll of one monitor: the probe its type calls for, run in the calling
// worker thread, bounded in time, answering up or down with the short text
// ("code words") the status log and the alerts carry.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "monitor_config.h"

namespace vxalrt {

struct MonitorEntry;
class StatusLog;
class AlertQueues;
class MonitorEngine;

enum ProbeVerdict : int32_t { kProbeDown = 0, kProbeUp = 1 };

// The caller's result text: filled with "0 OK" before the probe, which
// overwrites it only on the paths that have a text of their own.
constexpr size_t kProbeTextSize = 200;
constexpr size_t kOdbcSummarySize = 2048;
constexpr char kProbeOkText[] = "0 OK";
constexpr char kUnsupportedTypeText[] = "5 Unsupported Monitor Type";

// What the probes keep per monitor entry between polls. Each entry has its
// own, so an ODBC alert carries its own monitor's error summary.
struct ProbeScratch {
  // Verdict of the previous poll (1 up, 0 down); an entry starts up. Only the
  // service probe reads it, to carry a "start pending" state over.
  int32_t last_result = kProbeUp;
  // Set by an ODBC probe whose custom query failed; cleared by every ODBC
  // probe before it runs.
  bool odbc_summary_present = false;
  char odbc_summary[kOdbcSummarySize] = "";
};

// Module-wide settings the probes read.
struct ProbeSettings {
  // [General] MaxConnectTime of the module INI, seconds.
  DWORD max_connect_seconds = 20;
  // When it points at a nonzero value the long waits (TCP connect, DNS
  // reply) give up at their next check, so a stopping module is not held.
  const std::atomic<uint32_t>* stop = nullptr;
  // For the monitors that raise their own alerts: the entry polled, the
  // status log and the alert queues (each may be null).
  MonitorEntry* entry = nullptr;
  StatusLog* log = nullptr;
  AlertQueues* queues = nullptr;
  // The engine whose worker probes; the SNMP Trap listener walks its entries.
  MonitorEngine* engine = nullptr;
};

// True when the type (with the entry's port) has a probe in this build;
// the others answer kUnsupportedTypeText and down.
bool IsProbeSupported(int32_t monitor_type);

// Probes the monitor once. config: the profile's monitor settings (the
// worker's copy: the file and log-file probes keep their baselines in it);
// host_name
// and port_id: the entry's copies of HostName and PortID (the entry may be
// edited while a probe runs); text: kProbeTextSize bytes, filled with
// kProbeOkText by the caller. Returns kProbeUp or kProbeDown.
int32_t RunProbe(MonitorConfig& config, const char* host_name, int32_t port_id, ProbeScratch& scratch,
                 char* text, const ProbeSettings& settings);

// The single probes, for the dispatch and the tests. Each follows RunProbe's
// text rule.
int32_t ProbeEcho(const char* host, char* text);
int32_t ProbeTcp(const char* host, int32_t port, char* text, const ProbeSettings& settings);
int32_t ProbeDns(const char* host, int32_t port, char* text, const ProbeSettings& settings);
int32_t ProbeUrl(const char* url, const ProbeSettings& settings);
int32_t ProbeDiskSpace(const MonitorConfig& config, const char* path, int32_t min_free_mib, char* text);
int32_t ProbeOdbc(const MonitorConfig& config, const char* data_source, ProbeScratch& scratch);
int32_t ProbeService(const MonitorConfig& config, int32_t last_result, char* text);

}  // namespace vxalrt
