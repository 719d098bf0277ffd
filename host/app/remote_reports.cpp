/*
 * Works on report folders two levels below the users root, one folder per user and one per report,
 * and names each by an item of the form user\report. IsReportItem vets and normalises an item that
 * comes as text, while the list functions build items from the folders on disk. RemoveOldReports
 * ties the rest together: it lists every item, reads its status file for the submission time and
 * deletes the folder when that time is too old.
 */
#include "remote_reports.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "remote_paths.h"
#include "vx_remote_request.h"

namespace vxh::remote {

namespace {

// A missing folder gives an empty list. Sorting is by characters, not by number, so "10" comes
// before "9".
std::vector<std::string> SubFolders(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && found.cFileName[0] != '.') {
      names.emplace_back(found.cFileName);
    }
  } while (FindNextFileA(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

// Taking the array by reference lets the compiler supply N. A text that fills its whole field
// loses its last character.
template <size_t N>
void Terminate(char (&field)[N]) {
  field[N - 1] = '\0';
}

}  // namespace

// Splits at the first separator, so a second one lands in number and fails the digit test.
// "ann/12" is normalised to "ann\12"; on failure normalised is left untouched.
bool IsReportItem(const std::string& item, const RemoteUserSession* session, std::string* normalised) {
  size_t sep = item.find_first_of("\\/");
  if (sep == std::string::npos || sep == 0) return false;
  std::string user = item.substr(0, sep);
  std::string number = item.substr(sep + 1);
  if (number.empty() || number.size() > 8) return false;
  for (char c : number) {
    if (c < '0' || c > '9') return false;
  }
  if (!IsPlainName(user)) return false;
  // The name comparison ignores case. It is skipped for a null session as well as for an
  // administrator.
  if (session && !session->administrator && lstrcmpiA(user.c_str(), session->name) != 0) return false;
  if (normalised) *normalised = user + "\\" + number;
  return true;
}

// Nothing is checked here, so item must already be vetted or come from a listing.
std::string StatusFilePath(const std::string& users_root, const std::string& item) {
  return users_root + "\\" + item + "\\" VX_REMOTE_STATUS_FILE_NAME;
}

bool ReadStatusFile(const std::string& users_root, const std::string& item, RemoteReportStatusFile* status) {
  std::memset(status, 0, sizeof *status);
  // Without FILE_SHARE_WRITE the open would fail while another handle had the file open for
  // writing.
  HANDLE file = CreateFileA(StatusFilePath(users_root, item).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD read = 0;
  BOOL ok = ReadFile(file, status, sizeof *status, &read, nullptr);
  CloseHandle(file);
  // A short read is cleared again so that the caller gets zeros rather than half a record. A
  // longer file passes, and only its first part is used.
  if (!ok || read != sizeof *status) {
    std::memset(status, 0, sizeof *status);
    return false;
  }
  Terminate(status->Description);
  Terminate(status->Message);
  Terminate(status->Format);
  Terminate(status->EMail);
  Terminate(status->OutputPath);
  Terminate(status->UserName);
  return true;
}

std::vector<std::string> ListUserReports(const std::string& users_root, const std::string& user) {
  std::vector<std::string> items;
  if (!IsPlainName(user)) return items;
  for (const std::string& report : SubFolders(users_root + "\\" + user)) items.push_back(user + "\\" + report);
  return items;
}

std::vector<std::string> ListAllReports(const std::string& users_root) {
  std::vector<std::string> items;
  for (const std::string& user : SubFolders(users_root)) {
    for (const std::string& report : SubFolders(users_root + "\\" + user)) items.push_back(user + "\\" + report);
  }
  return items;
}

// Only files directly in the folder are deleted. A subfolder makes RemoveDirectoryA fail, so false
// can be returned after the files are already gone.
bool DeleteReportFolder(const std::string& users_root, const std::string& item) {
  std::string folder = users_root + "\\" + item;
  if (!IsInsideFolder(folder, users_root)) return false;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA((folder + "\\" + found.cFileName).c_str());
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  if (!RemoveDirectoryA(folder.c_str())) return false;
  // Cutting at the last backslash turns root\ann\12 into root\ann, so item needs both its parts.
  RemoveDirectoryA(folder.substr(0, folder.rfind('\\')).c_str());  // only when empty
  return true;
}

int RemoveOldReports(const std::string& users_root, int days, const FILETIME& now_local) {
  if (days <= 0) return 0;
  ULARGE_INTEGER now;
  now.LowPart = now_local.dwLowDateTime;
  now.HighPart = now_local.dwHighDateTime;
  // FILETIME counts units of 100 ns, so one day is 864,000,000,000, which needs 64-bit arithmetic.
  unsigned long long span = static_cast<unsigned long long>(days) * 86400ULL * 10000000ULL;
  // Stopping at zero prevents an unsigned wrap that would make every report look old.
  unsigned long long cut = now.QuadPart > span ? now.QuadPart - span : 0;
  int removed = 0;
  for (const std::string& item : ListAllReports(users_root)) {
    RemoteReportStatusFile status;
    // A report whose status cannot be read has no known age and is kept.
    if (!ReadStatusFile(users_root, item, &status)) continue;
    ULARGE_INTEGER when;
    when.LowPart = status.Submitted.dwLowDateTime;
    when.HighPart = status.Submitted.dwHighDateTime;
    if (when.QuadPart < cut && DeleteReportFolder(users_root, item)) ++removed;
  }
  return removed;
}

const char* ReportExtension(const char* format) {
  static const char* const kExtensions[] = {"htm", "doc", "xls", "cvs", "txt"};
  // Null, empty or non-digit text counts as 0 and gives "htm". "2" gives "xls", while "10" is out
  // of range and falls back to "htm".
  int n = (format && format[0] >= '0' && format[0] <= '9') ? std::atoi(format) : 0;
  return (n >= 0 && n <= 4) ? kExtensions[n] : "htm";
}

}  // namespace vxh::remote
