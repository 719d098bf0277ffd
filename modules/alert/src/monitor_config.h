// What one alert profile watches and how often: section "Monitor" of the
// profile file and the sections that hang off it.
#pragma once
#include <cstdint>
#include <memory>

#include "event_log_filter.h"
#include "ini_utils.h"
#include "recovery_actions.h"

namespace vxalrt {

// The numbers run from 0 without a gap and index kFixedTypeNames, so a new type needs its name at
// the same place there. Numbers from kFirstProtocolType up are looked up in the protocol table.
enum FixedMonitorType : int32_t {
  MT_DISK_SPACE = 0,
  MT_NT_EVENT,
  MT_NT_SERVICE,
  MT_ODBC,
  MT_URL,
  MT_DNS,
  MT_SNMP_GET,
  MT_SNMP_TRAP,
  MT_WINDOWS_SYSTEM,
  MT_NETWARE_SERVER,
  MT_FILE,
  MT_LOG_FILE,
};

// Holds no lock of its own: the engine guards a profile's settings with the entry's claim and
// lock, and probes work on a copy. Assignment is ruled out, so a copy is made through the
// constructor.
class MonitorConfig {
 public:
  explicit MonitorConfig(const char* path = nullptr);
  MonitorConfig(const MonitorConfig& other);
  MonitorConfig& operator=(const MonitorConfig&) = delete;

  bool Read(const char* path = nullptr);
  bool ReadOldFormat(const char* path = nullptr);
  // Rewrites the whole file through a temporary copy.
  bool Write(const char* path = nullptr);
  // Writes the sections into an open writer, for the profile's own rewrite.
  bool WriteTo(IniWriter& out) const;

  // What a probe stored on the worker's copy: the file and event
  // baselines and the flags the probes keep.
  void TakeBaselineFrom(const MonitorConfig& probed);

  const char* GetMonitorTypeName() const;
  void SetMonitorTypeByName(const char* name);

  int32_t GetMonitorType() const { return MonitorType; }
  void SetMonitorType(int32_t type) { MonitorType = type; }
  const char* GetHostName() const { return HostName; }
  void SetHostName(const char* text);
  const char* GetHostDesc() const { return HostDesc; }
  void SetHostDesc(const char* text);
  const char* GetUserName() const { return UserName; }
  void SetUserName(const char* text);
  const char* GetPassword() const { return Password; }
  void SetPassword(const char* text);
  const char* GetHostPath() const { return HostPath; }
  void SetHostPath(const char* text);
  int32_t GetPortID() const { return PortID; }
  void SetPortID(int32_t port) { PortID = port; }
  bool GetUpAlarm() const { return UpAlarm; }
  void SetUpAlarm(bool on) { UpAlarm = on; }
  uint32_t GetPollTime() const { return PollTime; }
  void SetPollTime(uint32_t v) { PollTime = v; }
  uint32_t GetFailTime() const { return FailTime; }
  void SetFailTime(uint32_t v) { FailTime = v; }
  uint32_t GetPollTimeUnit() const { return PollTimeUnit; }
  void SetPollTimeUnit(uint32_t v) { PollTimeUnit = v; }
  uint32_t GetFailTimeUnit() const { return FailTimeUnit; }
  void SetFailTimeUnit(uint32_t v) { FailTimeUnit = v; }

  // Empty until Read, ReadOldFormat or Write is given a path; the copy constructor leaves it
  // empty.
  char FilePath[256] = "";
  int32_t MonitorType = -1;
  char HostName[256] = "";
  char HostPath[256] = "";
  char HostDesc[256] = "";
  char UserName[256] = "";
  char Password[256] = "";  // clear in memory, at most 164 characters
  // -1 stands for no port, as on a PING monitor.
  int32_t PortID = 0;
  uint32_t SNMPCompareId = 0;
  char SNMPComparator[256] = "";
  StringList TrapAddresses;
  StringList TrapTypes;
  bool EnableSNMPTrapIPFilter = false;
  bool EnableSNMPTrapOIDFilter = false;
  bool EnableSNMPTrapSpecificFilter = false;
  uint32_t SNMPTrapType = 0;
  char SNMPTrapSpec[256] = "";
  uint32_t FileMonitorFlags = 2;
  // Not kept in the file. A probe's value comes back through TakeBaselineFrom, and ProbeCycle
  // clears it once the change has been alerted.
  uint32_t FileChanged = 0;
  uint64_t FileCreateTime = 0;
  uint64_t FileModTime = 0;
  uint64_t FileSize = 0;
  uint64_t FileEoln = 0;
  char FileComparator[256] = "";
  uint32_t LogFileComparison = 0;
  uint32_t LogFileFieldDelim = 0;
  uint32_t LogFileFilter = 0;
  uint32_t LogFileField = 0;
  char EventLog[256] = "";
  uint32_t LastEventTime = 0;
  // Null means no filter; WriteTo then stores 0 under the EventFilter key.
  std::unique_ptr<EventLogFilter> EventFilter;
  char EventHostName[256] = "";
  StringList AppSources;
  StringList SecSources;
  StringList SysSources;
  bool EventAllSources = true;
  bool EnableODBCQuery = false;
  char ODBCQuery[2048] = "";
  uint32_t LastPollTime = 0;
  // Counted in the unit given by PollTimeUnit: 1 is minutes, 2 is hours, and another number
  // seconds.
  uint32_t PollTime = 1;
  uint32_t FailTime = 1;
  uint32_t PollTimeUnit = 1;
  uint32_t FailTimeUnit = 1;
  bool UpAlarm = true;
  bool Disabled = false;
  // Not kept in the file, so a freshly loaded monitor starts with true until a probe's copy hands
  // back another value.
  bool ResetBaseline = true;
  // Must not be null: both constructors fill it, and Read, WriteTo and copying use it without a
  // test.
  std::unique_ptr<RecoverySet> Recovery;

 private:
  bool TakePath(const char* path);
};

}  // namespace vxalrt
