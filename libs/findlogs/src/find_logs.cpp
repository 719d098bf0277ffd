// FindLogs_Find: walks the usual web-server log folders of this machine,
// keeps the files the engine reads as access logs, and describes up to ten
// of them in the caller's record. Daily logs of one folder ("ex240304.log",
// "ex240305.log") become one pattern ("ex*.log"), as a profile reads them.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "findlogs.h"
#include "log_folders.h"
#include "log_recognizer.h"
#include "vx_win_barrier.h"
#include "vx_win_text.h"

namespace findlogs {
namespace {

// A folder of years of daily logs is not read file by file: each name
// pattern is read until one file of it is recognised, and at most this
// many names are looked at per folder.
constexpr size_t kMaxNamesPerFolder = 2000;

// The name with every run of digits turned into '*'.
std::string NamePattern(const std::string& name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    if (isdigit(static_cast<unsigned char>(name[i]))) {
      while (i + 1 < name.size() && isdigit(static_cast<unsigned char>(name[i + 1]))) ++i;
      out += '*';
    } else {
      out += name[i];
    }
  }
  return out;
}

std::vector<std::string> FileNames(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
  } while (names.size() < kMaxNamesPerFolder && FindNextFileA(h, &found));
  FindClose(h);
  std::sort(names.begin(), names.end());
  return names;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return text;
}

// The first value of the directive in a server's configuration file (an
// Apache "ServerName www.example.com:80" or an nginx "server_name
// www.example.com;"), without port or semicolon; "" when none.
std::string SiteFromConfig(const std::string& path, const std::string& key) {
  if (path.empty()) return "";
  HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  if (f == INVALID_HANDLE_VALUE) return "";
  std::string text(65536, '\0');
  DWORD got = 0;
  const BOOL read = ReadFile(f, text.data(), static_cast<DWORD>(text.size()), &got, nullptr);
  CloseHandle(f);
  if (!read) return "";
  text.resize(got);
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || _strnicmp(line.c_str() + first, key.c_str(), key.size()) != 0) continue;
    const size_t value = line.find_first_not_of(" \t", first + key.size());
    if (value == std::string::npos || value == first + key.size()) continue;
    std::string site = line.substr(value, line.find_first_of(" \t\r;:", value) - value);
    if (!site.empty() && site != "_" && site.find_first_of("\"'$*") == std::string::npos) return Lower(site);
  }
  return "";
}

std::string ComputerName() {
  char name[MAX_COMPUTERNAME_LENGTH + 1] = "";
  DWORD size = sizeof name;
  return GetComputerNameA(name, &size) && name[0] ? Lower(name) : "localhost";
}

class Search {
 public:
  Search(HWND parent, FindLogsRecord* record, FindLogsCallback callback)
      : parent_(parent), record_(record), callback_(callback) {}

  void Run() {
    char folder[sizeof record_->program_folder + 1] = "";
    vxw::CopyBounded(folder, sizeof folder, record_->program_folder);
    LogRecognizer recognizer(folder);
    if (!recognizer.ready()) {
      record_->result = FINDLOGS_FAILED;
      return;
    }
    for (const LogFolder& f : UsualLogFolders()) {
      if (!Report(("Searching " + f.path + "...").c_str()) || !SearchFolder(recognizer, f)) {
        record_->result = FINDLOGS_STOPPED;
        return;
      }
      if (record_->count == FINDLOGS_MAX_LOGS) break;
    }
    record_->result = record_->count ? FINDLOGS_FOUND : FINDLOGS_NOTHING;
  }

 private:
  // False when the caller asks to stop.
  bool Report(const char* text) { return !callback_ || callback_(parent_, text) == 0; }

  bool SearchFolder(const LogRecognizer& recognizer, const LogFolder& folder) {
    std::vector<std::string> taken;
    std::string site;
    for (const std::string& name : FileNames(folder.path)) {
      if (!Report("")) return false;
      const std::string pattern = NamePattern(name);
      if (std::find(taken.begin(), taken.end(), pattern) != taken.end()) continue;
      const int kind = recognizer.Recognize(folder.path + "\\" + name);
      if (!kind) continue;
      taken.push_back(pattern);
      if (site.empty()) site = SiteFromConfig(folder.site_config, folder.site_key);
      if (site.empty()) site = ComputerName();
      Add(kind, site, folder.path + "\\" + pattern);
      if (record_->count == FINDLOGS_MAX_LOGS) break;
    }
    return true;
  }

  void Add(int kind, const std::string& site, const std::string& path) {
    FindLogsFoundLog& log = record_->logs[record_->count++];
    memset(&log, 0, sizeof log);
    log.kind = static_cast<uint16_t>(kind);
    vxw::CopyBounded(log.site, site.c_str());
    vxw::CopyBounded(log.url, path.c_str());
  }

  HWND parent_;
  FindLogsRecord* record_;
  FindLogsCallback callback_;
};

}  // namespace
}  // namespace findlogs

extern "C" FINDLOGS_API void WINAPI FindLogs_Find(WORD, HWND parent, FindLogsRecord* record, FindLogsCallback callback,
                                                  WORD) try {
  if (!record) return;
  record->result = FINDLOGS_NOTHING;
  record->count = 0;
  findlogs::Search(parent, record, callback).Run();
} VXW_BARRIER()
