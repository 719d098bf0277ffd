/*
 * Loads, saves and copies the settings of one monitor, held in an INI section "Monitor" and its
 * side sections. Read fills the fields from a profile file, ReadOldFormat does so for files that
 * store the type as a number, and WriteTo puts the keys out through an IniWriter, with Write
 * wrapping it in a rewrite of the whole file. The path last given stays in FilePath, so later
 * calls may leave it out. The type is a number in memory and a name in the file, which ties
 * loading and saving to the same name tables.
 */
#include "monitor_config.h"

#include <windows.h>

#include <cstring>
#include <ctime>
#include <string>

#include "protocol_table.h"

namespace vxalrt {

namespace {
const char kMonitor[] = "Monitor";
// Indexed by type number: entry 0 belongs to MT_DISK_SPACE and entry 11 to MT_LOG_FILE, so the
// order must follow FixedMonitorType. The texts also go into saved profiles, and a reworded one
// would no longer match the files that hold the old wording.
const char* const kFixedTypeNames[] = {"Disk Space", "NT Event",       "NT Service",     "ODBC",
                                       "URL",        "DNS",            "SNMP Get",       "SNMP Trap",
                                       "Windows System", "Netware Server", "File",       "Log File"};

uint32_t Now() { return static_cast<uint32_t>(time(nullptr)); }

// lstrcpynA counts the terminator in the size, so a 256-byte field keeps at most 255 characters
// and longer text is cut. Null text empties the field.
void Copy(char* field, size_t size, const char* text) { lstrcpynA(field, text ? text : "", static_cast<int>(size)); }

void ReadText(const char* file, const char* key, char* field, size_t size) {
  Copy(field, size, ReadProfileString(kMonitor, key, "", file, size - 1).c_str());
}

uint32_t ReadU32(const char* file, const char* key, uint32_t def) {
  return static_cast<uint32_t>(ReadProfileInt(kMonitor, key, static_cast<int32_t>(def), file));
}

void ReadPassword(const char* file, char* field) {
  // Room for the scrambled form of the longest password.
  std::string stored = ReadProfileString(kMonitor, "Password", "", file, 1023);
  // The limit of 165 includes the terminator, which leaves 164 characters, the same bound
  // SetPassword applies, although the field itself is larger.
  Copy(field, 165, UnscramblePassword(stored).c_str());
}

int ProtocolType(const char* name) { return GetProtocolMonitorType(name); }
}  // namespace

// Sets the defaults before reading, because Read leaves the type alone when the file names none it
// knows; such a monitor stays a PING one. The recovery set is made here since Read and WriteTo use
// it without a null test.
MonitorConfig::MonitorConfig(const char* path) : Recovery(std::make_unique<RecoverySet>()) {
  MonitorType = ProtocolType("PING");
  LastPollTime = Now();
  if (path) Read(path);
}

// Makes a copy that shares no owned object with the source: the event filter and the recovery set
// are cloned, so ProbeCycle can work on the copy while the profile is edited. FilePath is not
// carried over, hence Write on the copy returns false until it is given a path.
MonitorConfig::MonitorConfig(const MonitorConfig& o)
    : MonitorType(o.MonitorType),
      PortID(o.PortID),
      SNMPCompareId(o.SNMPCompareId),
      TrapAddresses(o.TrapAddresses),
      TrapTypes(o.TrapTypes),
      EnableSNMPTrapIPFilter(o.EnableSNMPTrapIPFilter),
      EnableSNMPTrapOIDFilter(o.EnableSNMPTrapOIDFilter),
      EnableSNMPTrapSpecificFilter(o.EnableSNMPTrapSpecificFilter),
      SNMPTrapType(o.SNMPTrapType),
      FileMonitorFlags(o.FileMonitorFlags),
      FileChanged(o.FileChanged),
      FileCreateTime(o.FileCreateTime),
      FileModTime(o.FileModTime),
      FileSize(o.FileSize),
      FileEoln(o.FileEoln),
      LogFileComparison(o.LogFileComparison),
      LogFileFieldDelim(o.LogFileFieldDelim),
      LogFileFilter(o.LogFileFilter),
      LogFileField(o.LogFileField),
      LastEventTime(o.LastEventTime),
      EventFilter(o.EventFilter ? std::make_unique<EventLogFilter>(*o.EventFilter) : nullptr),
      AppSources(o.AppSources),
      SecSources(o.SecSources),
      SysSources(o.SysSources),
      EventAllSources(o.EventAllSources),
      EnableODBCQuery(o.EnableODBCQuery),
      LastPollTime(o.LastPollTime),
      PollTime(o.PollTime),
      FailTime(o.FailTime),
      PollTimeUnit(o.PollTimeUnit),
      FailTimeUnit(o.FailTimeUnit),
      UpAlarm(o.UpAlarm),
      Disabled(o.Disabled),
      ResetBaseline(o.ResetBaseline),
      Recovery(std::make_unique<RecoverySet>(*o.Recovery)) {
  memcpy(HostName, o.HostName, sizeof HostName);
  memcpy(HostPath, o.HostPath, sizeof HostPath);
  memcpy(HostDesc, o.HostDesc, sizeof HostDesc);
  memcpy(UserName, o.UserName, sizeof UserName);
  memcpy(Password, o.Password, sizeof Password);
  memcpy(SNMPComparator, o.SNMPComparator, sizeof SNMPComparator);
  memcpy(SNMPTrapSpec, o.SNMPTrapSpec, sizeof SNMPTrapSpec);
  memcpy(FileComparator, o.FileComparator, sizeof FileComparator);
  memcpy(EventLog, o.EventLog, sizeof EventLog);
  memcpy(EventHostName, o.EventHostName, sizeof EventHostName);
  memcpy(ODBCQuery, o.ODBCQuery, sizeof ODBCQuery);
}

void MonitorConfig::SetHostName(const char* t) { Copy(HostName, sizeof HostName, t); }
void MonitorConfig::SetHostDesc(const char* t) { Copy(HostDesc, sizeof HostDesc, t); }
void MonitorConfig::SetUserName(const char* t) { Copy(UserName, sizeof UserName, t); }
void MonitorConfig::SetPassword(const char* t) { Copy(Password, 165, t); }
void MonitorConfig::SetHostPath(const char* t) { Copy(HostPath, sizeof HostPath, t); }

// A null or empty path means the one used last; the result is false when there has never been one.
bool MonitorConfig::TakePath(const char* path) {
  if (path && *path) Copy(FilePath, sizeof FilePath, path);
  return FilePath[0] != '\0';
}

const char* MonitorConfig::GetMonitorTypeName() const {
  if (MonitorType >= 0 && MonitorType < kFirstProtocolType) return kFixedTypeNames[MonitorType];
  if (IsProtocolMonitorType(MonitorType)) return GetProtocolName(MonitorType);
  return "UNKNOWN";
}

// Compares the fixed names first, with case, then asks the protocol table. A name found in neither
// leaves MonitorType as it was instead of resetting it.
void MonitorConfig::SetMonitorTypeByName(const char* name) {
  if (!name) return;
  for (int i = 0; i < kFirstProtocolType; ++i)
    if (strcmp(name, kFixedTypeNames[i]) == 0) {
      MonitorType = i;
      return;
    }
  int type = GetProtocolMonitorType(name);
  if (type != -1) MonitorType = type;
}

bool MonitorConfig::Read(const char* path) {
  if (!TakePath(path)) return false;
  const char* f = FilePath;
  ReadText(f, "HostName", HostName, sizeof HostName);
  ReadText(f, "EventHostName", EventHostName, sizeof EventHostName);
  ReadText(f, "HostDesc", HostDesc, sizeof HostDesc);
  ReadPassword(f, Password);
  ReadText(f, "UserName", UserName, sizeof UserName);
  ReadText(f, "HostPath", HostPath, sizeof HostPath);
  SetMonitorTypeByName(ReadProfileString(kMonitor, "MonitorType", "", f, 255).c_str());
  LastEventTime = ReadU32(f, "LastEventTime", Now());
  ReadText(f, "EventLog", EventLog, sizeof EventLog);
  ReadText(f, "SNMPComparator", SNMPComparator, sizeof SNMPComparator);
  ReadText(f, "FileComparator", FileComparator, sizeof FileComparator);
  EnableODBCQuery = ReadU32(f, "EnableODBCQuery", 0) != 0;
  ReadText(f, "ODBCQuery", ODBCQuery, sizeof ODBCQuery);
  SNMPCompareId = ReadU32(f, "SNMPCompareId", 0);
  SNMPTrapType = ReadU32(f, "SNMPTrapType", 0);
  ReadText(f, "SNMPTrapSpec", SNMPTrapSpec, sizeof SNMPTrapSpec);
  EnableSNMPTrapIPFilter = ReadU32(f, "EnableSNMPTrapIPFilter", 0) != 0;
  EnableSNMPTrapOIDFilter = ReadU32(f, "EnableSNMPTrapOIDFilter", 0) != 0;
  EnableSNMPTrapSpecificFilter = ReadU32(f, "EnableSNMPTrapSpecificFilter", 0) != 0;
  TrapAddresses = ReadStringList("Monitor_SNMP_Trap_Addr", f);
  TrapTypes = ReadStringList("Monitor_SNMP_Trap_OID", f);
  FileMonitorFlags = ReadU32(f, "FileMonitorFlags", 0);
  LogFileComparison = ReadU32(f, "LogFileComparison", 0);
  LogFileFieldDelim = ReadU32(f, "LogFileFieldDelim", 0);
  LogFileField = ReadU32(f, "LogFileField", 0);
  LogFileFilter = ReadU32(f, "LogFileFilter", 0);
  ReadPrivateProfileInt64(kMonitor, "FileCreateTime", nullptr, &FileCreateTime, f);
  ReadPrivateProfileInt64(kMonitor, "FileModTime", nullptr, &FileModTime, f);
  ReadPrivateProfileInt64(kMonitor, "FileSize", nullptr, &FileSize, f);
  ReadPrivateProfileInt64(kMonitor, "FileEoln", nullptr, &FileEoln, f);
  if (ReadProfileInt(kMonitor, "HasRecovery", 0, f) > 0) Recovery->Read(f);
  EventAllSources = ReadU32(f, "EventAllSources", 0) != 0;
  AppSources = ReadStringList("Monitor_Event_App", f);
  SecSources = ReadStringList("Monitor_Event_Sec", f);
  SysSources = ReadStringList("Monitor_Event_Sys", f);
  if (ReadU32(f, "EventFilter", 0) != 0) {
    if (!EventFilter) EventFilter = std::make_unique<EventLogFilter>();
    EventFilter->Load(f, "Monitor");
  }
  // These two flags need exactly 1, whereas the other flags accept a number other than 0: a stored
  // 2 would read as no up alarm.
  UpAlarm = ReadU32(f, "UpAlarm", 1) == 1;
  Disabled = ReadU32(f, "Disabled", 0) == 1;
  LastPollTime = ReadU32(f, "LastPollTime", Now());
  // A missing count becomes 5 and a missing unit 1, which IntervalMs turns into 300000 ms, five
  // minutes. The starting values in the class give one minute.
  PollTime = ReadU32(f, "PollTime", 5);
  FailTime = ReadU32(f, "FailTime", 5);
  PollTimeUnit = ReadU32(f, "PollTimeUnit", 1);
  FailTimeUnit = ReadU32(f, "FailTimeUnit", 1);
  PortID = static_cast<int32_t>(ReadU32(f, "PortID", 0));
  // A PING monitor has no port; an older save that stored one is mended.
  if (MonitorType != -1 && MonitorType == ProtocolType("PING") && PortID != -1) {
    // The mend comes last because Write saves the whole object: done earlier, it would store
    // fields not yet read over the values in the file. It writes to FilePath, so reading a profile
    // can change it on disk.
    PortID = -1;
    Write();
  }
  return true;
}

// Reads just the keys listed here and leaves the other fields at their current values. Nothing is
// written back; a later Write stores the type by name, in the form Read expects.
bool MonitorConfig::ReadOldFormat(const char* path) {
  if (!TakePath(path)) return false;
  const char* f = FilePath;
  ReadText(f, "HostName", HostName, sizeof HostName);
  ReadPassword(f, Password);
  ReadText(f, "UserName", UserName, sizeof UserName);
  ReadText(f, "HostPath", HostPath, sizeof HostPath);
  UpAlarm = ReadU32(f, "UpAlarm", 1) == 1;
  Disabled = ReadU32(f, "Disabled", 0) == 1;
  LastPollTime = ReadU32(f, "LastPollTime", Now());
  PollTime = ReadU32(f, "PollTime", 5);
  FailTime = ReadU32(f, "FailTime", 5);
  PollTimeUnit = ReadU32(f, "PollTimeUnit", 1);
  FailTimeUnit = ReadU32(f, "FailTimeUnit", 1);
  int32_t old_type = ReadProfileInt(kMonitor, "MonitorType", 0, f);
  PortID = static_cast<int32_t>(ReadU32(f, "PortID", 0));
  // Indexed by the old type number. The null places 0, 1, 2 and 9 are never looked up, since the
  // branches below send those numbers elsewhere: 6 gives "HTTP", but 9 goes to MT_ODBC.
  static const char* const kOldProtocols[16] = {nullptr,  nullptr, nullptr, "FINGER", "FTP",    "GOPHER",
                                                "HTTP",   "IRCHAT", "NNTP", nullptr,  "PING",   "POP3",
                                                "RWHOIS", "SMTP",  "TELNET", "WHOIS"};
  if (old_type == 1) {
    MonitorType = MT_DISK_SPACE;
  } else if (old_type == 2) {
    MonitorType = MT_DNS;
  } else if (old_type == 9) {
    MonitorType = MT_ODBC;
  } else if (old_type >= 3 && old_type <= 15) {
    MonitorType = ProtocolType(kOldProtocols[old_type]);
    if (old_type == 10) PortID = -1;
  } else {
    MonitorType = ProtocolType("PING");
  }
  return true;
}

bool MonitorConfig::WriteTo(IniWriter& out) const {
  const char* m = kMonitor;
  out.Int(m, "UpAlarm", UpAlarm ? 1 : 0);
  out.Int(m, "Disabled", Disabled ? 1 : 0);
  // Written as 1 without a test because both constructors create the set; Read skips the set when
  // this key is missing.
  out.Int(m, "HasRecovery", 1);
  Recovery->Write(out);
  out.Int(m, "EnableODBCQuery", EnableODBCQuery ? 1 : 0);
  out.Str(m, "ODBCQuery", ODBCQuery);
  out.Int(m, "LastEventTime", LastEventTime);
  out.Str(m, "EventLog", EventLog);
  out.Str(m, "HostName", HostName);
  out.Str(m, "EventHostName", EventHostName);
  out.Str(m, "HostDesc", HostDesc);
  out.Str(m, "UserName", UserName);
  out.Str(m, "Password", ScramblePassword(Password).c_str());
  out.Str(m, "HostPath", HostPath);
  // Stored by name, so that renumbering the protocol types would not change what a saved profile
  // means.
  out.Str(m, "MonitorType", GetMonitorTypeName());
  out.Str(m, "SNMPComparator", SNMPComparator);
  out.Str(m, "FileComparator", FileComparator);
  out.Int(m, "SNMPCompareId", SNMPCompareId);
  out.Int(m, "SNMPTrapType", SNMPTrapType);
  out.Str(m, "SNMPTrapSpec", SNMPTrapSpec);
  out.Int(m, "EnableSNMPTrapIPFilter", EnableSNMPTrapIPFilter ? 1 : 0);
  out.Int(m, "EnableSNMPTrapOIDFilter", EnableSNMPTrapOIDFilter ? 1 : 0);
  out.Int(m, "EnableSNMPTrapSpecificFilter", EnableSNMPTrapSpecificFilter ? 1 : 0);
  out.List("Monitor_SNMP_Trap_Addr", TrapAddresses);
  out.List("Monitor_SNMP_Trap_OID", TrapTypes);
  out.Int(m, "FileMonitorFlags", FileMonitorFlags);
  out.Int(m, "LogFileComparison", LogFileComparison);
  out.Int(m, "LogFileFieldDelim", LogFileFieldDelim);
  out.Int(m, "LogFileField", LogFileField);
  out.Int(m, "LogFileFilter", LogFileFilter);
  out.Int64(m, "FileCreateTime", FileCreateTime);
  out.Int64(m, "FileModTime", FileModTime);
  out.Int64(m, "FileSize", FileSize);
  out.Int64(m, "FileEoln", FileEoln);
  out.Int(m, "PollTime", PollTime);
  out.Int(m, "PollTimeUnit", PollTimeUnit);
  out.Int(m, "FailTime", FailTime);
  out.Int(m, "FailTimeUnit", FailTimeUnit);
  out.Int(m, "PortID", static_cast<uint32_t>(PortID));
  out.Int(m, "EventAllSources", EventAllSources ? 1 : 0);
  out.List("Monitor_Event_App", AppSources);
  out.List("Monitor_Event_Sec", SecSources);
  out.List("Monitor_Event_Sys", SysSources);
  out.Int(m, "EventFilter", EventFilter ? 1 : 0);
  if (EventFilter) EventFilter->Save(out, "Monitor");
  return out.ok;
}

// The lambda fills the temporary file and reports through WriteTo whether that worked;
// RewriteIniFile gets this result, so a failed write must not be turned into true.
bool MonitorConfig::Write(const char* path) {
  if (!TakePath(path)) return false;
  return RewriteIniFile(FilePath, [this](const char* temp) {
    IniWriter out{temp};
    return WriteTo(out);
  });
}

// Called by ProbeCycle under the entry's lock, after the check that the entry is still the
// worker's. It takes back the fields listed here and nothing else, so settings such as the host or
// the intervals stay the profile's own.
void MonitorConfig::TakeBaselineFrom(const MonitorConfig& probed) {
  FileMonitorFlags = probed.FileMonitorFlags;
  FileChanged = probed.FileChanged;
  FileCreateTime = probed.FileCreateTime;
  FileModTime = probed.FileModTime;
  FileSize = probed.FileSize;
  FileEoln = probed.FileEoln;
  LastEventTime = probed.LastEventTime;
  ResetBaseline = probed.ResetBaseline;
}

}  // namespace vxalrt
