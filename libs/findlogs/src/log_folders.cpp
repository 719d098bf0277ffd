// Where the common Windows web servers keep their logs: a table of base
// folders and relative patterns, matched against what exists.
#include "log_folders.h"

#include <windows.h>

#include <cstdlib>

namespace findlogs {
namespace {

enum class Base { System, SystemDrive, ProgramFiles };

struct FolderRule {
  Base base;
  const char* pattern;      // wildcard components under the base
  const char* site_config;  // relative to the log folder's parent; "" for none
  const char* site_key;
};

// Folders are reported in this order, and the search stops at ten logs, so earlier rules win when
// there are many.
const FolderRule kRules[] = {
    {Base::System, "LogFiles\\W3SVC*", "", ""},
    {Base::SystemDrive, "inetpub\\logs\\LogFiles\\W3SVC*", "", ""},
    {Base::ProgramFiles, "Apache*\\logs", "conf\\httpd.conf", "ServerName"},
    {Base::ProgramFiles, "Apache*\\Apache*\\logs", "conf\\httpd.conf", "ServerName"},
    {Base::SystemDrive, "Apache*\\logs", "conf\\httpd.conf", "ServerName"},
    {Base::ProgramFiles, "nginx*\\logs", "conf\\nginx.conf", "server_name"},
    {Base::SystemDrive, "nginx*\\logs", "conf\\nginx.conf", "server_name"},
};

std::string Environment(const char* name) {
  char value[MAX_PATH];
  const DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
  // On success n excludes the terminator; when the buffer is too small it is the size needed. An
  // unset variable and one that does not fit both give "".
  return n && n < sizeof value ? std::string(value, n) : std::string();
}

// Callers add their own backslash, so "C:\" has to become "C:".
std::string WithoutSlash(std::string path) {
  while (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  return path;
}

std::vector<std::string> BaseFolders(Base base) {
  std::vector<std::string> out;
  switch (base) {
    case Base::System: {
      char path[MAX_PATH];
      const UINT n = GetSystemDirectoryA(path, sizeof path);
      if (n && n < sizeof path) out.push_back(WithoutSlash(path));
      break;
    }
    case Base::SystemDrive: {
      std::string drive = Environment("SystemDrive");
      if (drive.empty()) drive = "C:";
      out.push_back(WithoutSlash(drive));
      break;
    }
    case Base::ProgramFiles:
      for (const char* name : {"ProgramW6432", "ProgramFiles", "ProgramFiles(x86)"}) {
        const std::string folder = WithoutSlash(Environment(name));
        if (folder.empty()) continue;
        bool seen = false;
        // In a 64-bit process the first two variables normally name the same folder, so repeats
        // are dropped, ignoring case.
        for (const std::string& f : out) seen = seen || lstrcmpiA(f.c_str(), folder.c_str()) == 0;
        if (!seen) out.push_back(folder);
      }
      break;
  }
  return out;
}

bool IsFolder(const std::string& path) {
  const DWORD a = GetFileAttributesA(path.c_str());
  // INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a missing path would pass
  // as a folder.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string Parent(const std::string& path) {
  const size_t cut = path.find_last_of('\\');
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

}  // namespace

// Resolves the pattern one component at a time, keeping the folders that match so far. For
// "Apache*\logs" the first round collects the Apache folders and the second keeps those with a
// logs folder inside. The result is empty as soon as a round finds nothing.
std::vector<std::string> MatchFolders(const std::string& base, const std::string& pattern) {
  std::vector<std::string> level = {base};
  size_t from = 0;
  while (from <= pattern.size() && !level.empty()) {
    size_t to = pattern.find('\\', from);
    if (to == std::string::npos) to = pattern.size();
    const std::string part = pattern.substr(from, to - from);
    from = to + 1;
    std::vector<std::string> next;
    for (const std::string& folder : level) {
      if (part.find_first_of("*?") == std::string::npos) {
        if (IsFolder(folder + "\\" + part)) next.push_back(folder + "\\" + part);
        continue;
      }
      WIN32_FIND_DATAA found;
      HANDLE h = FindFirstFileA((folder + "\\" + part).c_str(), &found);
      if (h == INVALID_HANDLE_VALUE) continue;
      do {
        // Skips "." and "..", and with them any folder whose name begins with a dot.
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || found.cFileName[0] == '.') continue;
        next.push_back(folder + "\\" + found.cFileName);
      } while (FindNextFileA(h, &found));
      FindClose(h);
    }
    level.swap(next);
    if (to == pattern.size()) break;
  }
  return level;
}

// Joins the matches of all rules. A folder reached twice, compared without regard to case, is
// listed once, with the configuration file of the rule that found it first.
std::vector<LogFolder> UsualLogFolders() {
  std::vector<LogFolder> out;
  for (const FolderRule& rule : kRules)
    for (const std::string& base : BaseFolders(rule.base))
      for (const std::string& folder : MatchFolders(base, rule.pattern)) {
        bool seen = false;
        for (const LogFolder& f : out) seen = seen || lstrcmpiA(f.path.c_str(), folder.c_str()) == 0;
        if (seen) continue;
        LogFolder entry{folder, "", rule.site_key};
        // For "C:\Apache24\logs" this gives "C:\Apache24\conf\httpd.conf". Rules without a file
        // leave it empty, and the search then uses the computer name as the site.
        if (rule.site_config[0]) entry.site_config = Parent(folder) + "\\" + rule.site_config;
        out.push_back(entry);
      }
  return out;
}

}  // namespace findlogs
