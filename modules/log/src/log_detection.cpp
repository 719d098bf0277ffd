// Detection of the web servers configured on this machine: each detector
// reads its server's registry keys or configuration files and makes one
// local-file profile per log location; the pass ends with one message
// saying how many profiles were made.
#include "log_detection.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "fixed_field.h"
#include "language.h"
#include "log_ids.h"
#include "module_state.h"

namespace vxlog {
namespace {

constexpr char kIisKey[] = "SYSTEM\\CurrentControlSet\\Services\\W3SVC\\Parameters";
constexpr char kWebSiteKey[] = "Software\\OReilly\\WebServer\\CurrentVersion";
constexpr char kCBuilderKey[] = "Software\\InternetFactory\\CBuilder\\HTTP\\Servers";
constexpr char kNetscapeEnterpriseKey[] = "SOFTWARE\\Netscape\\Enterprise\\3.5.1";
constexpr char kNetscapeKey[] = "SOFTWARE\\Netscape";

// Raised only by AddDetectedLogProfile once a profile is complete, and set to 0 at the start of
// each pass.
int g_made = 0;  // profiles made in this pass

struct ProfileDeleter {
  void operator()(AnalysisProfile* p) const { AnalysisProfile_Free(p); }
};

// Holds an open registry key and closes it when it goes out of scope; copying is off because two
// owners would close the same handle. A key that could not be opened makes Text and Subkey return
// false, so callers need no test of their own.
struct Key {
  HKEY h = nullptr;
  Key(HKEY root, const std::string& path) {
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) h = nullptr;
  }
  ~Key() {
    if (h) RegCloseKey(h);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  explicit operator bool() const { return h != nullptr; }

  // A text value, cut to size - 1 characters; false when missing or not text.
  bool Text(const char* name, char* out, DWORD size) const {
    out[0] = '\0';
    // A value longer than this buffer makes the query fail and counts as missing.
    std::string value(4096, '\0');
    DWORD type = 0, bytes = static_cast<DWORD>(value.size());
    if (!h || RegQueryValueExA(h, name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &bytes) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
      return false;
    // Registry text may be stored with or without its closing zero, so the length is searched for
    // within the bytes returned: seven characters and a zero report 8 bytes and give 7. Variables
    // in a REG_EXPAND_SZ value are left as they stand.
    value.resize(strnlen(value.c_str(), bytes));
    lstrcpynA(out, value.c_str(), static_cast<int>(size));
    return true;
  }
  // The name of subkey `index`; false past the last.
  bool Subkey(DWORD index, std::string* name) const {
    // Room for the longest key name, 255 characters, and its closing zero; on return size no
    // longer counts the zero.
    char text[256];
    DWORD size = sizeof text;
    if (!h || RegEnumKeyExA(h, index, text, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) return false;
    name->assign(text, size);
    return true;
  }
};

std::string WindowsFolder() {
  char path[MAX_PATH] = "";
  const UINT n = GetWindowsDirectoryA(path, sizeof path);
  // When the buffer is too small, the call returns the size it needs, which is not below sizeof
  // path, and the result is an empty string.
  return n && n < sizeof path ? std::string(path, n) : std::string();
}

// Each line of a text file, without its line end, cut to `longest`
// characters (the rest of a longer line is dropped).
template <typename Each>
bool ForEachLine(const std::string& path, size_t longest, Each each) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  std::string line;
  bool over = false;
  for (int c; (c = fgetc(f)) != EOF;) {
    if (c == '\n' || c == '\r') {
      // CR and LF each end a line, so a CR LF file yields an additional empty line after each real
      // one. The callbacks must ignore empty lines, as those here do by testing how the line
      // starts.
      if (!line.empty() || !over) each(line);
      line.clear();
      over = false;
    } else if (line.size() < longest) {
      line += static_cast<char>(c);
    } else {
      over = true;
    }
  }
  // Delivers a last line that has no line end.
  if (!line.empty()) each(line);
  fclose(f);
  return true;
}

// The value of an obj.conf "access=": a backslash keeps the next
// character, double quotes switch quoting and are dropped, and outside
// quotes "=", a blank or the line end ends it. At most 255 characters.
std::string ObjConfToken(const char* at) {
  // For "d:/logs/my access" in quotes followed by a blank and more text, the quotes go, the inner
  // blank stays and the blank after the closing quote ends the token.
  std::string token;
  bool quoted = false;
  for (; *at && token.size() < 255; ++at) {
    const char c = *at;
    if (c == '\\') {
      if (!at[1]) break;
      token += c;
      if (token.size() < 255) token += *++at;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && (c == '=' || c == ' ' || c == '\r' || c == '\n')) {
      break;
    } else {
      token += c;
    }
  }
  return token;
}

// The Netscape servers ("https-...") under `key`: each one's obj.conf is
// read. The number of profiles made.
int ScanNetscapeServers(HWND owner, const std::string& key) {
  Key servers(HKEY_LOCAL_MACHINE, key);
  int made = 0;
  std::string name;
  for (DWORD i = 0; servers.Subkey(i, &name); ++i) {
    if (_strnicmp(name.c_str(), "https-", 6) != 0) continue;
    char config[MAX_PATH];
    if (Key(HKEY_LOCAL_MACHINE, key + "\\" + name).Text("ConfigurationPath", config, sizeof config))
      made += ReadNetscapeObjConf(owner, config, name.c_str());
  }
  return made;
}

}  // namespace

// Creates the entry first, fills it in, then saves it. The smart pointer frees the profile on each
// way out, and the count rises only after the save succeeded, so a false result adds nothing to
// it.
bool AddDetectedLogProfile(HWND, const char* path, const char* description) {
  std::unique_ptr<AnalysisProfile, ProfileDeleter> p(AnalysisProfile_New());
  if (!p) return false;
  p->wRealtimeState = 0;
  if (RIR_CreateCyberEntry(p.get()) != 0) return false;
  CopyField(p->Description, description);
  ServerList_FreeContents(&p->Servers);
  ServerList_SetProtocol(&p->Servers, LOGPROTOCOL_FILE);
  ServerList_AddServer(&p->Servers, "LocalMachine", path, "", "");
  CopyField(p->HomePageDefaults, LoadLngString(IDS_DETECTED_HOME_PAGES, 2));
  p->HomePageBaseDir[0] = '\0';
  p->HomePageUsername[0] = '\0';
  p->HomePagePassword[0] = '\0';
  p->DNSLookup = 0;
  if (RIR_UpdateCyberEntry(p.get()) != 0) {
    // The entry was already created above, so a failed update removes it again instead of leaving
    // a half-filled profile behind.
    RIR_DeleteSet(p.get(), (std::string(p->szFileName) + "." + p->szFileExt).c_str(), 0, nullptr);
    return false;
  }
  ++g_made;
  return true;
}

int DetectIISLogs(HWND owner) {
  char folder[MAX_PATH];
  if (!Key(HKEY_LOCAL_MACHINE, kIisKey).Text("LogFileDirectory", folder, sizeof folder)) return kServerNotFound;
  // The value exists but is empty: the server counts as found, though there is no folder to make a
  // profile for.
  if (!folder[0]) return kServerFound;
  std::string path = folder;
  static constexpr char kRoot[] = "%SystemRoot%";
  // Compares 12 characters at each position, whatever their case, and replaces the first match.
  // With C:\Windows, "%SystemRoot%\System32\LogFiles\" ends up as
  // "C:\Windows\System32\LogFiles\in*.log". The bound is written as a sum because a subtraction
  // would wrap round for a path shorter than 12.
  for (size_t at = 0; at + sizeof kRoot - 1 <= path.size(); ++at)
    if (_strnicmp(path.c_str() + at, kRoot, sizeof kRoot - 1) == 0) {
      path.replace(at, sizeof kRoot - 1, WindowsFolder());
      break;
    }
  while (!path.empty() && path.back() == '\\') path.pop_back();
  AddDetectedLogProfile(owner, (path + "\\in*.log").c_str(), "IIS Log File");
  return kServerFound;
}

int DetectWebSiteLogs(HWND owner) {
  char root[MAX_PATH], folder[MAX_PATH], log[MAX_PATH];
  if (!Key(HKEY_LOCAL_MACHINE, kWebSiteKey).Text("ServerRoot", root, sizeof root)) return kServerNotFound;
  Key logs(HKEY_LOCAL_MACHINE, std::string(kWebSiteKey) + "\\Logs");
  if (!logs.Text("LogDir", folder, sizeof folder) || !logs.Text("TransferLog", log, sizeof log)) return kServerNotFound;
  // Joins three values, so C:\WebSite, logs and access.log give C:\WebSite\logs\access.log.
  AddDetectedLogProfile(owner, (std::string(root) + "\\" + folder + "\\" + log).c_str(), "O'Reilly WebSite Log File");
  return kServerFound;
}

int DetectCBuilderLogs(HWND owner) {
  Key servers(HKEY_LOCAL_MACHINE, kCBuilderKey);
  if (!servers) return kServerNotFound;
  std::string name;
  for (DWORD i = 0; servers.Subkey(i, &name); ++i) {
    Key server(HKEY_LOCAL_MACHINE, std::string(kCBuilderKey) + "\\" + name);
    char description[PROFILE_DESCRIPTION_LEN + 1], log[MAX_PATH];
    // A server without its values ends the walk; the profiles made stay.
    if (!server.Text("Description", description, sizeof description) || !server.Text("LogFile", log, sizeof log))
      return kServerNotFound;
    AddDetectedLogProfile(owner, log, description);
  }
  return kServerFound;
}

int ReadNetscapeObjConf(HWND owner, const char* config_path, const char* server_key) {
  std::string path = std::string(config_path) + "\\obj.conf";
  for (char& c : path)
    if (c == '/') c = '\\';
  int made = 0;
  ForEachLine(path, 1023, [&](const std::string& line) {
    if (line.compare(0, 4, "Init") != 0 || line.find("flex-init") == std::string::npos ||
        line.find("format.access=") == std::string::npos)
      return;
    // The leading blank keeps this from matching inside "format.access=", which the line must also
    // contain. The 8 added below is the length of " access=".
    const size_t at = line.find(" access=");
    if (at == std::string::npos) return;
    const std::string log = ObjConfToken(line.c_str() + at + 8);
    char description[PROFILE_DESCRIPTION_LEN];
    snprintf(description, sizeof description, "Netscape Log File %s", server_key);
    if (AddDetectedLogProfile(owner, log.c_str(), description)) ++made;
  });
  return made;
}

// Looks under the Enterprise 3.5.1 key first. Only when that made no profile does it go through
// each subkey of the Netscape key and look for "https-" servers directly beneath it.
int DetectNetscapeLogs(HWND owner) {
  int made = ScanNetscapeServers(owner, kNetscapeEnterpriseKey);
  if (!made) {
    Key netscape(HKEY_LOCAL_MACHINE, kNetscapeKey);
    std::string name;
    for (DWORD i = 0; netscape.Subkey(i, &name); ++i) made += ScanNetscapeServers(owner, std::string(kNetscapeKey) + "\\" + name);
  }
  return made ? kServerFound : kServerNotFound;
}

int DetectDominoLogs(HWND owner) {
  const std::string ini = WindowsFolder() + "\\notes.ini";
  char folder[MAX_PATH] = "";
  GetPrivateProfileStringA("Notes", "Directory", "", folder, sizeof folder, ini.c_str());
  if (!folder[0]) return kServerNotFound;
  int made = 0;
  const bool read = ForEachLine(std::string(folder) + "\\domino.cnf", 399, [&](const std::string& line) {
    if (_strnicmp(line.c_str(), "accesslog ", 10) != 0) return;
    const size_t start = line.find_first_not_of(" \t", 10);
    if (start == std::string::npos) return;
    // The text after the keyword and its blanks is taken as the log's base name: "accesslog
    // d:\logs\access" gives d:\logs\access.*, which covers files with any extension.
    if (AddDetectedLogProfile(owner, (line.substr(start) + ".*").c_str(), "Lotus Domino Log File")) ++made;
  });
  return read && made ? kServerFound : kServerNotFound;
}

}  // namespace vxlog

using namespace vxlog;

extern "C" INT_PTR WINAPI VXM_AutoDetectProfiles(HWND owner) {
  g_made = 0;
  bool any = false;
  // The detector stands before ||, so each one runs even after an earlier one found its server.
  for (int (*detect)(HWND) : {DetectIISLogs, DetectWebSiteLogs, DetectCBuilderLogs, DetectNetscapeLogs, DetectDominoLogs})
    any = detect(owner) == kServerFound || any;
  if (!any) {
    MessageBoxById(owner, IDS_NOTHING_DETECTED, IDS_NOTHING_DETECTED_CAPTION, MB_OK | MB_ICONINFORMATION);
    return kServerNotFound;
  }
  char text[kLngStringSize + 16];
  // Found servers and made profiles are counted apart, so the number can be 0, for example when
  // IIS has an empty log folder value and nothing else is found.
  snprintf(text, sizeof text, LoadLngString(IDS_DETECTED, 0), g_made);
  MessageBoxA(owner, text, LoadLngString(IDS_DETECTED_CAPTION, 1), MB_OK | MB_ICONINFORMATION);
  return kServerFound;
}
