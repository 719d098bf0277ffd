// Saving and restoring the monitors' states around a recovery reboot.
#include "monitor_state_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "reboot.h"

namespace vxalrt {
namespace {

constexpr char kSection[] = "MonitorState";

// The value is read as text so that a missing key, text without digits and a number above
// 4294967295 can each fall back. "12x" gives 12, since parsing stops at the first non-digit, while
// "-1" wraps to a huge 64-bit value and takes the fallback.
uint32_t ReadNumber(const char* key, uint32_t fallback, const char* path) {
  char text[32] = "";
  GetPrivateProfileStringA(kSection, key, "", text, sizeof text, path);
  if (text[0] == '\0') return fallback;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (end == text || value > 0xFFFFFFFFull) return fallback;
  return static_cast<uint32_t>(value);
}

// An empty folder gets no backslash, so the bare name comes back instead of a path from the
// drive's root.
std::string Join(const char* folder, const char* name) {
  std::string path = folder;
  if (!path.empty() && path.back() != '\\') path += '\\';
  return path + name;
}

// Deletes every file of the folder matching the pattern.
void DeleteMatching(const char* folder, const char* pattern) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(Join(folder, pattern).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) DeleteFileA(Join(folder, found.cFileName).c_str());
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

}  // namespace

bool ReadMonitorStateRecord(MonitorStateRecord& record, const char* path) {
  // Each field is assigned from the file or from this fresh record, so nothing the caller's record
  // held survives. A file that cannot be read gives profile 0 with both states 5.
  const MonitorStateRecord defaults;
  record.ProfileID = ReadNumber("ProfileID", defaults.ProfileID, path);
  record.LastState = ReadNumber("LastState", defaults.LastState, path);
  record.LastPollState = ReadNumber("LastPollState", defaults.LastPollState, path);
  record.LastRecoveryAction = ReadNumber("LastRecoveryAction", defaults.LastRecoveryAction, path);
  record.LastRecoveryActionAttempt = ReadNumber("LastRecoveryActionAttempt", defaults.LastRecoveryActionAttempt, path);
  return true;
}

bool FindFreeStateFileName(const char* folder, char* out) {
  for (int number = 0; number <= 9999; ++number) {
    char name[32];
    std::snprintf(name, sizeof name, "lert%04d.msf", number);
    const std::string path = Join(folder, name);
    // The path and its terminator must fit the caller's MAX_PATH buffer. Every number prints as
    // four digits, so a path too long for one name is too long for all, and the search stops.
    if (path.size() >= MAX_PATH) return false;
    // Only "file not found" counts as free. A missing folder reports a different error for each
    // number, so the search runs through and returns false.
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_FILE_NOT_FOUND) {
      std::memcpy(out, path.c_str(), path.size() + 1);
      return true;
    }
  }
  return false;
}

bool WriteMonitorStateRecord(const MonitorStateRecord& record, const char* path) {
  char text[256];
  // With five ten-digit numbers the text takes 155 characters, so it fits the buffer and length is
  // the exact byte count to write.
  const int length = std::snprintf(text, sizeof text,
                                   "[MonitorState]\r\nProfileID=%lu\r\nLastState=%lu\r\nLastPollState=%lu\r\n"
                                   "LastRecoveryAction=%lu\r\nLastRecoveryActionAttempt=%lu\r\n",
                                   static_cast<unsigned long>(record.ProfileID),
                                   static_cast<unsigned long>(record.LastState),
                                   static_cast<unsigned long>(record.LastPollState),
                                   static_cast<unsigned long>(record.LastRecoveryAction),
                                   static_cast<unsigned long>(record.LastRecoveryActionAttempt));
  // The temporary name ends in ".tmp", which no restore ever reads.
  const std::string temporary = std::string(path) + ".tmp";
  HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  // The data is flushed before the rename, because a restart may follow at once and the final name
  // must not appear ahead of its contents.
  const bool whole = WriteFile(file, text, static_cast<DWORD>(length), &written, nullptr) &&
                     written == static_cast<DWORD>(length) && FlushFileBuffers(file);
  // The file was opened without sharing, so it must be closed before it can be renamed or deleted.
  CloseHandle(file);
  // Without the replace flag the move fails if the target exists, so callers pass a name from
  // FindFreeStateFileName. On failure the temporary copy is removed.
  if (!whole || !MoveFileExA(temporary.c_str(), path, MOVEFILE_WRITE_THROUGH)) {
    DeleteFileA(temporary.c_str());
    return false;
  }
  return true;
}

int SaveMonitorStates(const char* state_folder, const char* module_ini, const std::vector<MonitorToSave>& monitors) {
  WritePrivateProfileStringA("General", "RecoveryReboot", "1", module_ini);
  CreateDirectoryA(state_folder, nullptr);
  DeleteMatching(state_folder, "*.msf");
  // Copies left by a cut-off write end in ".tmp" and need a pattern of their own.
  DeleteMatching(state_folder, "*.msf.tmp");
  int saved = 0;
  for (const MonitorToSave& monitor : monitors) {
    char path[MAX_PATH];
    // The search restarts at 0000 each time and relies on the files already written: with two
    // saved, the third monitor gets lert0002.msf. A failed write leaves its number free for the
    // next monitor.
    if (!FindFreeStateFileName(state_folder, path)) continue;
    if (!WriteMonitorStateRecord(monitor.state, path)) continue;
    // The profile is written only once its state is on disk, and its result does not change the
    // count.
    if (monitor.write_profile) monitor.write_profile();
    ++saved;
  }
  return saved;
}

int SaveMonitorStatesAndRestart(const char* state_folder, const char* module_ini,
                                const std::vector<MonitorToSave>& monitors) {
  const int saved = SaveMonitorStates(state_folder, module_ini, monitors);
  // The restart comes after every state file is closed, and it follows even when nothing was
  // saved.
  RebootLocalComputer();
  return saved;
}

std::vector<MonitorStateRecord> RestoreMonitorStates(const char* state_folder, const char* module_ini) {
  std::vector<MonitorStateRecord> records;
  const UINT mark = GetPrivateProfileIntA("General", "RecoveryReboot", 0, module_ini);
  // The mark is cleared before any file is read, so a start that is cut short here does not
  // restore the same states again next time.
  WritePrivateProfileStringA("General", "RecoveryReboot", "0", module_ini);
  if (mark == 0) return records;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(Join(state_folder, "*.msf").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return records;
  std::vector<std::string> read;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    // "*.msf" also matches longer extensions on some systems.
    const size_t length = std::strlen(found.cFileName);
    // The length test keeps length - 4 from wrapping below zero for very short names.
    if (length < 4 || _stricmp(found.cFileName + length - 4, ".msf") != 0) continue;
    const std::string path = Join(state_folder, found.cFileName);
    MonitorStateRecord record;
    ReadMonitorStateRecord(record, path.c_str());
    records.push_back(record);
    // Paths are collected and deleted after the search is closed, so the folder does not change
    // while it is being enumerated.
    read.push_back(path);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  for (const std::string& path : read) DeleteFileA(path.c_str());
  return records;
}

// The pointer leads into the caller's vector and holds only while that vector lives and is not
// changed.
const MonitorStateRecord* FindMonitorState(const std::vector<MonitorStateRecord>& records, uint32_t profile_id) {
  for (const MonitorStateRecord& record : records)
    if (record.ProfileID == profile_id) return &record;
  return nullptr;
}

}  // namespace vxalrt
