// Event records in the platform's EVENTLOGRECORD layout, the message
// sources of the test message library registered in the test prefix, and a
// feeder that stands in for the event logs behind the event-log interface.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "event_log_api.h"
#include "vx_testkit.h"

namespace alerttest {

struct RecordSpec {
  DWORD time = 0;  // time written, calendar seconds
  DWORD id = 1000;
  WORD type = EVENTLOG_ERROR_TYPE;
  WORD category = 0;
  std::string source = "VexTestDisk";
  std::vector<std::string> strings;
};

// One record as ReadEventLogA lays it out: the fixed part, source and
// computer names, the insertion strings, padding to four bytes and the
// closing copy of the length.
inline std::vector<char> BuildRecord(const RecordSpec& spec) {
  std::vector<char> bytes(sizeof(EVENTLOGRECORD));
  auto append = [&](const std::string& text) { bytes.insert(bytes.end(), text.c_str(), text.c_str() + text.size() + 1); };
  append(spec.source);
  append("TESTHOST");
  while (bytes.size() % 4) bytes.push_back(0);
  DWORD strings_at = static_cast<DWORD>(bytes.size());
  for (const std::string& s : spec.strings) append(s);
  while (bytes.size() % 4) bytes.push_back(0);
  bytes.resize(bytes.size() + sizeof(DWORD));
  DWORD length = static_cast<DWORD>(bytes.size());
  memcpy(bytes.data() + length - sizeof(DWORD), &length, sizeof length);
  EVENTLOGRECORD fixed{};
  fixed.Length = length;
  fixed.Reserved = 0x654c664c;  // "LfLe"
  fixed.TimeGenerated = spec.time;
  fixed.TimeWritten = spec.time;
  fixed.EventID = spec.id;
  fixed.EventType = spec.type;
  fixed.NumStrings = static_cast<WORD>(spec.strings.size());
  fixed.EventCategory = spec.category;
  fixed.StringOffset = strings_at;
  fixed.UserSidOffset = strings_at;
  fixed.DataOffset = length - sizeof(DWORD);
  memcpy(bytes.data(), &fixed, sizeof fixed);
  return bytes;
}

inline std::string MessageLibrary() { return vxtest::test_bin_file("event_messages.dll"); }

// Registers the test sources under the event-log key of the prefix:
// VexTestDisk (descriptions and categories from the library), VexTestPlain
// (a key without message files), VexTestList (a list whose first file is
// missing and whose second names its folder through a variable).
inline void RegisterTestSources() {
  std::string library = MessageLibrary();
  std::string folder = library.substr(0, library.find_last_of('\\'));
  SetEnvironmentVariableA("VEX_EVENT_MESSAGES", folder.c_str());
  struct Source {
    const char* log;
    const char* name;
    std::string messages, categories;
  } sources[] = {
      {"Application", "VexTestDisk", library, library},
      {"System", "VexTestDisk", library, library},
      {"Application", "VexTestPlain", "", ""},
      {"Application", "VexTestList", "C:\\vex-missing\\none.dll;%VEX_EVENT_MESSAGES%\\event_messages.dll",
       "%VEX_EVENT_MESSAGES%\\event_messages.dll"},
  };
  for (const Source& s : sources) {
    std::string path = std::string("SYSTEM\\CurrentControlSet\\Services\\EventLog\\") + s.log + "\\" + s.name;
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
      continue;
    if (!s.messages.empty()) {
      RegSetValueExA(key, "EventMessageFile", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(s.messages.c_str()),
                     static_cast<DWORD>(s.messages.size() + 1));
      RegSetValueExA(key, "CategoryMessageFile", 0, REG_EXPAND_SZ,
                     reinterpret_cast<const BYTE*>(s.categories.c_str()), static_cast<DWORD>(s.categories.size() + 1));
    }
    RegCloseKey(key);
  }
}

// The event logs of this machine and of others, fed by the test. A machine
// listed as unreachable opens no log; every read is recorded per log.
class EventLogFeeder {
 public:
  static EventLogFeeder& Get() {
    static EventLogFeeder feeder;
    return feeder;
  }
  void Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    logs_.clear();
    unreachable_.clear();
    reads_.clear();
  }
  // Appends a record (the newest) to the log of the machine ("" = this one).
  void Write(const std::string& log, const RecordSpec& spec, const std::string& machine = "") {
    std::lock_guard<std::mutex> lock(mutex_);
    logs_[machine + "|" + log].push_back(BuildRecord(spec));
  }
  // Appends the bytes of a record as they are, damaged or not.
  void WriteBytes(const std::string& log, const std::vector<char>& bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    logs_["|" + log].push_back(bytes);
  }
  void SetUnreachable(const std::string& machine, bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (on) unreachable_.insert(machine);
    else unreachable_.erase(machine);
  }
  int Reads(const std::string& log) {
    std::lock_guard<std::mutex> lock(mutex_);
    return reads_[log];
  }
  const vxalrt::EventLogApi* Api() const { return &api_; }

 private:
  struct Reader {
    std::string key, log;
    size_t left;  // records not yet read, counted from the oldest
  };

  static HANDLE WINAPI Open(LPCSTR machine, LPCSTR log) {
    EventLogFeeder& f = Get();
    std::lock_guard<std::mutex> lock(f.mutex_);
    std::string name = machine ? machine : "";
    if (f.unreachable_.count(name)) {
      SetLastError(RPC_S_SERVER_UNAVAILABLE);
      return nullptr;
    }
    std::string key = name + "|" + log;
    return new Reader{key, log, f.logs_[key].size()};
  }
  static BOOL WINAPI Count(HANDLE handle, PDWORD count) {
    EventLogFeeder& f = Get();
    std::lock_guard<std::mutex> lock(f.mutex_);
    *count = static_cast<DWORD>(f.logs_[static_cast<Reader*>(handle)->key].size());
    return TRUE;
  }
  static BOOL WINAPI Read(HANDLE handle, DWORD flags, DWORD, LPVOID buffer, DWORD size, DWORD* read, DWORD* needed) {
    EventLogFeeder& f = Get();
    std::lock_guard<std::mutex> lock(f.mutex_);
    auto* reader = static_cast<Reader*>(handle);
    ++f.reads_[reader->log];
    *read = *needed = 0;
    if (flags != (EVENTLOG_SEQUENTIAL_READ | EVENTLOG_BACKWARDS_READ)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    const auto& records = f.logs_[reader->key];
    if (reader->left == 0) {
      SetLastError(ERROR_HANDLE_EOF);
      return FALSE;
    }
    char* out = static_cast<char*>(buffer);
    while (reader->left > 0) {
      const std::vector<char>& r = records[reader->left - 1];
      if (*read + r.size() > size) break;
      memcpy(out + *read, r.data(), r.size());
      *read += static_cast<DWORD>(r.size());
      --reader->left;
    }
    if (*read == 0 && reader->left == 0) {
      SetLastError(ERROR_HANDLE_EOF);
      return FALSE;
    }
    if (*read == 0) {
      *needed = static_cast<DWORD>(records[reader->left - 1].size());
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    return TRUE;
  }
  static BOOL WINAPI Close(HANDLE handle) {
    delete static_cast<Reader*>(handle);
    return TRUE;
  }

  std::mutex mutex_;
  std::map<std::string, std::vector<std::vector<char>>> logs_;
  std::set<std::string> unreachable_;
  std::map<std::string, int> reads_;
  const vxalrt::EventLogApi api_{&Open, &Count, &Read, &Close};
};

}  // namespace alerttest
