/*
 * Writes the files that tell a remote request how its run ended. WriteRemoteErrorFile lets a
 * message replace the output only after InsideRemoteReports accepts the path; WriteMessageFile
 * alone makes no such test. FinishRemoteStatus reads the whole status record, mails the report if
 * asked, and writes the record back in place, so the fields it does not set survive.
 */
#include "remote_status.h"

#include <windows.h>

#include <cstring>

#include "fixed_field.h"
#include "module_state.h"
#include "report_loop.h"
#include "vx_remote_status.h"

namespace vxlog {

std::string RemoteReportsRoot() { return module().program_folder + "Reports\\Remote Reports\\users"; }

bool InsideRemoteReports(const std::string& path) {
  const std::string root = RemoteReportsRoot();
  char full[MAX_PATH * 2];
  const DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  // 0 is a failure, and a value of the buffer's size or more means the path did not fit.
  if (n == 0 || n >= sizeof full) return false;
  // A path that resolves to another spelling (dot segments, forward
  // slashes, a trailing dot) is refused rather than followed.
  if (lstrcmpiA(full, path.c_str()) != 0) return false;
  return n > root.size() + 1 && _strnicmp(full, root.c_str(), root.size()) == 0 && full[root.size()] == '\\';
}

bool WriteRemoteErrorFile(const std::string& target, const std::string& message) {
  return InsideRemoteReports(target) && WriteMessageFile(target, message);
}

bool WriteMessageFile(const std::string& target, const std::string& message) {
  HANDLE f = CreateFileA(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  const std::string text = message + "\r\n";
  DWORD put = 0;
  const bool ok = WriteFile(f, text.c_str(), static_cast<DWORD>(text.size() + 1), &put, nullptr) &&
                  put == text.size() + 1;  // with its terminating zero
  CloseHandle(f);
  return ok;
}

void FinishRemoteStatus(std::string target, bool success, const std::string& last_error,
                        const std::function<bool(const std::string& address)>& mail) {
  CharLowerBuffA(target.data(), static_cast<DWORD>(target.size()));
  HANDLE f = CreateFileA(RemoteStatusPath(target).c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  RemoteReportStatusFile record = {};
  DWORD got = 0;
  if (ReadFile(f, &record, sizeof record, &got, nullptr) && got == sizeof record) {
    const std::string address(record.EMail, strnlen(record.EMail, sizeof record.EMail));
    // A failed mailing turns a good run into a failed one. Without an address, or without `mail`,
    // the run's own outcome stands.
    if (success && !address.empty() && mail) success = mail(address);
    record.Status = success ? VX_REMOTE_STATUS_DONE : VX_REMOTE_STATUS_FAILED;
    memset(record.Message, 0, sizeof record.Message);
    CopyField(record.Message, last_error.c_str());
    // No password is ever kept in the file.
    SecureZeroMemory(record.Password, sizeof record.Password);
    DWORD put = 0;
    // Reading left the file position behind the record; without going back the write would append
    // a second one.
    SetFilePointer(f, 0, nullptr, FILE_BEGIN);
    WriteFile(f, &record, sizeof record, &put, nullptr);
    FlushFileBuffers(f);
  }
  CloseHandle(f);
}

}  // namespace vxlog
