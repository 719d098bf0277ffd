#include "nt_event_monitor.h"

#include <winnetwk.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "alert_dispatch.h"
#include "event_log_api.h"
#include "event_record_text.h"
#include "event_recovery.h"
#include "spool_queue.h"
#include "status_log.h"

namespace vxalrt {

namespace {

std::atomic<EventRecoveryRunner> g_recovery{&RunRecoveryActions};

constexpr DWORD kReadBufferSize = 16384;
// A record larger than the read buffer gets a buffer of its size, up to this.
constexpr DWORD kLargestRecord = 1u << 20;
constexpr size_t kAlertTextLimit = 1023;
constexpr int kLogCount = 3;
const char* const kLogNames[kLogCount] = {"Application", "Security", "System"};

const StringList& SourcesOf(const MonitorConfig& config, int log) {
  return log == 0 ? config.AppSources : log == 1 ? config.SecSources : config.SysSources;
}

// The connection to the machine whose logs are read, made with the
// profile's credentials; cancelled at the end of the poll when it was made.
class MachineConnection {
 public:
  MachineConnection(const char* machine, const MonitorConfig& config) {
    if (!machine || !*machine) return;
    lstrcpynA(remote_, machine, sizeof remote_);
    NETRESOURCEA resource{};
    resource.dwType = RESOURCETYPE_ANY;
    resource.lpRemoteName = remote_;
    connected_ = WNetAddConnection2A(&resource, config.Password, config.UserName, 0) == NO_ERROR;
  }
  ~MachineConnection() {
    if (connected_) WNetCancelConnection2A(remote_, 0, FALSE);
  }
  MachineConnection(const MachineConnection&) = delete;
  MachineConnection& operator=(const MachineConnection&) = delete;

 private:
  char remote_[MAX_PATH] = "";
  bool connected_ = false;
};

bool RecordMatches(const MonitorConfig& config, const EVENTLOGRECORD* record, int log) {
  bool match = config.EventAllSources;
  if (!match) {
    std::string source = GetEventSourceName(record);
    for (const std::string& name : SourcesOf(config, log))
      if (name == source) {
        match = true;
        break;
      }
  }
  if (match && config.PortID != 31) {
    switch (record->EventType) {
      case EVENTLOG_ERROR_TYPE: case EVENTLOG_WARNING_TYPE: case EVENTLOG_INFORMATION_TYPE:
      case EVENTLOG_AUDIT_SUCCESS: case EVENTLOG_AUDIT_FAILURE:
        match = (config.PortID & record->EventType) != 0;
        break;
      default:
        break;  // other types keep their match
    }
  }
  if (match && config.EventFilter) match = config.EventFilter->MatchEventFilters(record, kLogNames[log]);
  return match;
}

void ReportRecord(MonitorEntry& entry, const EVENTLOGRECORD* record, int log, StatusLog* status_log,
                  AlertQueues* queues) {
  const AlertProfile& profile = *entry.profile;
  const AlertConfig& own = *profile.GetAlertConfig();
  std::string when = FormatEventTime(record);
  std::string source = GetEventSourceName(record);
  std::string type = GetEventTypeName(record);
  std::string description = GetEventMessageText(record, kLogNames[log]);
  std::string message = when + "\r\nSource:\t" + source + "\r\nType:\t" + type + "\r\nCategory:\t0\r\n" +
                        description + "\r\n";
  if (message.size() > kAlertTextLimit) message.resize(kAlertTextLimit);

  time_t now = time(nullptr);
  bool pager_on_time = own.IsPagerEnabled() && own.GetPagerAlert()->GetTimeRange().IsActiveAt(now);
  WriteIncidentEntry(status_log, entry, static_cast<time_t>(record->TimeWritten), pager_on_time);

  if (queues) {
    AlertConfig copy(own);
    if (own.IsAudioEnabled()) queues->GetAudioQueue().Enqueue(*copy.GetAudioAlert());
    if (own.IsEmailEnabled()) {
      copy.GetEmailAlert()->SetMessage(message.c_str());
      queues->GetEmailQueue().Enqueue(*copy.GetEmailAlert());
    }
    if (own.IsSnmpEnabled()) {
      copy.GetSnmpAlert()->SetMessage(message.c_str());
      queues->GetSnmpQueue().Enqueue(*copy.GetSnmpAlert());
    }
    if (pager_on_time) {
      PagerAlert* pager = copy.GetPagerAlert();
      pager->SetMessage(pager->IsNumeric() ? pager->GetActiveID() : message.c_str());
      queues->GetPagerQueue().Enqueue(*pager);
    }
  }
  g_recovery.load()(entry);
}

// Walks one log newest first down to the baseline. False when the log
// could not be read to its end (the baseline must then stay).
bool WalkLog(MonitorEntry& entry, const MonitorConfig& config, HANDLE handle, int log, uint32_t now,
             uint32_t baseline, std::vector<char>& buffer, StatusLog* status_log, AlertQueues* queues) {
  const EventLogApi& api = CurrentEventLogApi();
  DWORD count = 0;
  if (!api.Count(handle, &count)) return false;
  DWORD visited = 0;
  while (visited < count) {
    DWORD read = 0, needed = 0;
    if (!api.Read(handle, EVENTLOG_SEQUENTIAL_READ | EVENTLOG_BACKWARDS_READ, 0, buffer.data(),
                  static_cast<DWORD>(buffer.size()), &read, &needed)) {
      DWORD error = GetLastError();
      if (error == ERROR_INSUFFICIENT_BUFFER && needed > buffer.size() && needed <= kLargestRecord) {
        buffer.resize(needed);
        continue;
      }
      return error == ERROR_HANDLE_EOF;
    }
    if (read == 0 || read > buffer.size()) return true;
    for (DWORD at = 0; at + sizeof(DWORD) <= read && visited < count;) {
      const auto* record = reinterpret_cast<const EVENTLOGRECORD*>(buffer.data() + at);
      // A record that claims more than was read, or less than its fixed
      // part, ends the walk: nothing after it can be trusted.
      if (record->Length < sizeof(EVENTLOGRECORD) || record->Length > read - at) return true;
      ++visited;
      at += record->Length;
      if (record->TimeWritten >= now) continue;  // the next poll reports it
      if (record->TimeWritten <= baseline) return true;
      if (RecordMatches(config, record, log)) ReportRecord(entry, record, log, status_log, queues);
    }
  }
  return true;
}

}  // namespace

void SetEventRecoveryRunner(EventRecoveryRunner runner) {
  g_recovery.store(runner ? runner : &RunRecoveryActions);
}

namespace {
// The engine copies the poll's baseline back from its working copy after
// the probe, so the copy must carry what was set on the profile.
void MirrorBaseline(const MonitorConfig& own, MonitorConfig& copy) {
  if (&own == &copy) return;
  copy.LastEventTime = own.LastEventTime;
  copy.ResetBaseline = own.ResetBaseline;
}
}  // namespace

int32_t CheckNtEventLog(MonitorEntry& entry, MonitorConfig& config, StatusLog* log, AlertQueues* queues,
                        char*) {
  return CheckNtEventLogAt(entry, config, log, queues, static_cast<uint32_t>(time(nullptr)));
}

int32_t CheckNtEventLogAt(MonitorEntry& entry, MonitorConfig& config, StatusLog* log, AlertQueues* queues,
                          uint32_t now) {
  if (!entry.profile) return kProbeUp;
  MonitorConfig& own = *entry.profile->GetMonitorConfig();
  uint32_t baseline;
  {
    ProfileWriteLock lock;
    if (own.ResetBaseline) {
      own.LastEventTime = now;
      own.ResetBaseline = false;
    }
    baseline = own.LastEventTime;
    MirrorBaseline(own, config);
  }

  std::vector<char> buffer(kReadBufferSize);
  const EventLogApi& api = CurrentEventLogApi();
  const char* machine = config.EventHostName[0] ? config.EventHostName : nullptr;
  bool every_log_read = true;
  {
    MachineConnection connection(machine, config);
    HANDLE handles[kLogCount];
    for (int i = 0; i < kLogCount; ++i) handles[i] = api.Open(machine, kLogNames[i]);
    for (int i = 0; i < kLogCount; ++i) {
      if (SourcesOf(config, i).empty()) continue;
      if (!handles[i]) {
        every_log_read = false;
        continue;
      }
      if (!WalkLog(entry, config, handles[i], i, now, baseline, buffer, log, queues)) every_log_read = false;
    }
    for (HANDLE handle : handles)
      if (handle) api.Close(handle);
  }

  // A log that could not be read keeps the baseline where it was, so its
  // records are reported once the machine answers again. The baseline ends
  // a second before the poll: records of the poll's own second come next time.
  if (every_log_read) {
    ProfileWriteLock lock;
    if (!own.ResetBaseline && own.LastEventTime == baseline) {
      own.LastEventTime = now - 1;
      entry.profile->Write();
    }
    MirrorBaseline(own, config);
  }
  return kProbeUp;
}

}  // namespace vxalrt
