// Web-server log folders planted where the servers keep them on this
// (test) machine, removed again when the object dies: an IIS W3C folder
// under the system folder, an Apache installation with an access log under
// Program Files, and a folder of text files that are no logs.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace planted {

inline std::string SystemFolder() {
  char path[MAX_PATH] = "";
  GetSystemDirectoryA(path, MAX_PATH);
  return path;
}
inline std::string ProgramFiles() {
  char path[MAX_PATH] = "";
  GetEnvironmentVariableA("ProgramFiles", path, MAX_PATH);
  return path;
}

inline void RemoveTree(const std::string& path) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((path + "\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = fd.cFileName;
      if (name == "." || name == "..") continue;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveTree(path + "\\" + name);
      else DeleteFileA((path + "\\" + name).c_str());
    } while (FindNextFileA(h, &fd));
    FindClose(h);
  }
  RemoveDirectoryA(path.c_str());
}

inline bool WriteFile(const std::string& path, const std::string& text) {
  for (size_t i = 3; i < path.size(); ++i)
    if (path[i] == '\\') CreateDirectoryA(path.substr(0, i).c_str(), nullptr);
  HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD n = 0;
  const BOOL ok = ::WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
  CloseHandle(f);
  return ok && n == text.size();
}

inline std::string W3cLog(const char* date) {
  return std::string("#Software: Internet Information Services 6.0\r\n#Version: 1.0\r\n#Date: ") + date +
         " 00:00:00\r\n"
         "#Fields: date time c-ip cs-username s-ip cs-method cs-uri-stem cs-uri-query sc-status sc-bytes "
         "cs(User-Agent)\r\n" +
         date + " 01:00:00 198.51.100.7 - 192.0.2.1 GET /index.html - 200 1234 Mozilla/5.0\r\n" + date +
         " 01:00:05 198.51.100.7 - 192.0.2.1 GET /logo.gif - 200 900 Mozilla/5.0\r\n";
}

constexpr char kCombinedLog[] =
    "198.51.100.8 - - [04/Mar/2024:05:00:00 +0000] \"GET / HTTP/1.1\" 200 512 \"-\" \"Mozilla/5.0\"\n"
    "198.51.100.9 - - [04/Mar/2024:05:01:00 +0000] \"GET /about.html HTTP/1.1\" 200 800 "
    "\"http://www.example.org/\" \"Mozilla/5.0\"\n";

// Plants the folders; every tree it made goes again at destruction (and
// any left by an earlier run that died is removed first).
class Folders {
 public:
  // `iis`, `apache`: plant those logs; `notes`: the folder of non-log
  // files, with `notes` files in it.
  Folders(bool iis, bool apache, int notes) {
    for (const std::string& t : Trees()) RemoveTree(t);
    if (iis) {
      WriteFile(IisFolder() + "\\ex240304.log", W3cLog("2024-03-04"));
      WriteFile(IisFolder() + "\\ex240305.log", W3cLog("2024-03-05"));
    }
    if (apache) {
      WriteFile(ApacheRoot() + "\\logs\\access.log", kCombinedLog);
      WriteFile(ApacheRoot() + "\\logs\\error.log",
                "[Mon Mar 04 05:00:00.123456 2024] [core:error] [pid 12:tid 34] [client 198.51.100.8:5100] "
                "AH00128: File does not exist: C:/site/missing.html\n");
      WriteFile(ApacheRoot() + "\\conf\\httpd.conf", "# Site\nListen 80\nServerName www.example.org:80\n");
    }
    for (int i = 0; i < notes; ++i)
      WriteFile(NotesFolder() + "\\note" + std::to_string(i) + ".txt",
                "Remember: the \"summer\" campaign starts on Monday, 4 March.\r\nAsk Sam about the banner, then "
                "reply to the mail [urgent].\r\n");
  }
  ~Folders() {
    for (const std::string& t : Trees()) RemoveTree(t);
  }
  Folders(const Folders&) = delete;
  Folders& operator=(const Folders&) = delete;

  static std::string IisFolder() { return SystemFolder() + "\\LogFiles\\W3SVC7"; }
  static std::string ApacheRoot() { return ProgramFiles() + "\\Apache Software Foundation\\Apache2.4"; }
  static std::string NotesFolder() { return ProgramFiles() + "\\nginx-1.24\\logs"; }

 private:
  static std::vector<std::string> Trees() {
    return {IisFolder(), ProgramFiles() + "\\Apache Software Foundation", ProgramFiles() + "\\nginx-1.24"};
  }
};

}  // namespace planted
