/*
 * Finds an installed browser and talks to a running one over DDE. The search goes through registry
 * keys, then INI files, then fixed paths, and accepts a candidate only when its program file
 * exists. To open a target, a local path is first turned into a file URL, then offered to Netscape
 * and, if that gives no answer, to Internet Explorer. Each request sets up and tears down its own
 * DDE instance, so no conversation outlives a call. Plain document display takes none of these
 * steps and goes straight to vx_ui.
 */
#include "browser.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "vx_paths.h"
#include "vx_registry.h"
#include "vx_ui.h"

namespace vxh {
namespace {

struct RegistryBrowser {
  const char* key;
  // Appended when the registry value names a folder and not a program.
  const char* file;
  const char* name;
};
constexpr RegistryBrowser kRegistryBrowsers[] = {
    {"SOFTWARE\\Classes\\http\\shell\\open\\command", "NETSCAPE.EXE", "Default Browser"},
    {"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Netscape.exe", "NETSCAPE.EXE", "Netscape Navigator"},
    {"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\IEXPLORE.EXE", "IEXPLORE.EXE", "Internet Explorer"},
};

struct IniBrowser {
  const char* file;
  const char* section;
  const char* key;
  const char* browser;
  const char* name;
};
constexpr IniBrowser kIniBrowsers[] = {
    {"WIN.INI", "Netscape", "ini", "NETSCAPE.EXE", "Netscape Navigator"},
    {"MOSAIC.INI", "Document Caching", "Cache Directory", "MOSAIC.EXE", "Mosaic"},
    {"QDECK.INI", "QMOSAIC", "Program", "QMOSAIC.EXE", "Quarterdeck QMosaic"},
    {"WEBSTATN.INI", "Setup", "BaseDir", "BROWSE95.EXE", "Oracle PowerBrowser"},
};

struct FixedBrowser {
  const char* path;
  const char* name;
};
constexpr FixedBrowser kFixedBrowsers[] = {
    {"C:\\Program Files\\Plus!\\Microsoft Internet\\iexplore.exe", "Internet Explorer"},
    {"C:\\PROGRA~1\\PLUS!\\MICROS~1\\IEXPLORE.EXE", "Internet Explorer"},
    {"C:\\Program Files\\Netscape\\Navigator\\Program\\Netscape.exe", "Netscape Navigator"},
    {"C:\\PROGRA~1\\NETSCAPE\\NAVIGA~1\\PROGRAM\\NETSCAPE.EXE", "Netscape Navigator"},
    {"C:\\WEBSITE\\EMOSAIC\\EMOSAIC.EXE", "Web Site EMosaic"},
};

// Size of the INI value buffer, and the length a registry value must stay below to be considered.
constexpr size_t kValueLen = 260;
constexpr DWORD kDdeTimeoutMs = 60000;

std::string quoted(const std::string& text) {
  // A quote inside would end the field early; in a URL it may be escaped.
  std::string out = "\"";
  // The request items are comma-separated fields in quotes, so a"b is sent as "a%22b".
  for (char c : text) out += c == '"' ? std::string("%22") : std::string(1, c);
  return out + "\"";
}

// One DDE request to a browser's service and topic; 1 when it answered.
int dde_request(const char* service, const char* topic, const std::string& item_text) {
  // Must start at zero: DdeInitializeA takes a non-zero value as an existing instance to change,
  // not as a request for a new one.
  DWORD instance = 0;
  if (DdeInitializeA(&instance, DdeCallBack, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR) return 0;
  int answered = 0;
  HSZ service_handle = DdeCreateStringHandleA(instance, service, CP_WINANSI);
  HSZ topic_handle = DdeCreateStringHandleA(instance, topic, CP_WINANSI);
  HSZ item = DdeCreateStringHandleA(instance, item_text.c_str(), CP_WINANSI);
  if (!item) item = DdeCreateStringHandleA(instance, "Vexlanes", CP_WINANSI);
  if (service_handle && topic_handle && item) {
    if (HCONV conversation = DdeConnect(instance, service_handle, topic_handle, nullptr)) {
      // A synchronous request that can block for a minute. DDEML runs a message loop while it
      // waits, so the program's windows may receive messages before this returns.
      HDDEDATA data =
          DdeClientTransaction(nullptr, 0, conversation, item, CF_TEXT, XTYP_REQUEST, kDdeTimeoutMs, nullptr);
      if (data) {
        DWORD window_id = 0;  // the browser's window id; kept by none
        // At most four bytes are copied. Whatever they hold, having received a data handle is what
        // counts as an answer.
        DdeGetData(data, reinterpret_cast<LPBYTE>(&window_id), sizeof window_id, 0);
        DdeFreeDataHandle(data);
        answered = 1;
      }
      DdeDisconnect(conversation);
    }
  }
  // String handles belong to the instance, so they go before DdeUninitialize; those that could not
  // be created are null and skipped.
  for (HSZ h : {service_handle, topic_handle, item})
    if (h) DdeFreeStringHandle(instance, h);
  DdeUninitialize(instance);
  return answered;
}
}  // namespace

std::string BrowserPathFromCommand(const std::string& value, const char* browser_file) {
  // For "C:\NS\NETSCAPE.EXE" -h "%1" the text between the first pair of quotes is taken. Without a
  // leading quote the text runs to the first quote or the end, and the cut after .EXE below
  // removes the arguments.
  size_t start = value.find_first_not_of('"');
  if (start == std::string::npos) return {};
  size_t end = value.find('"', start);
  std::string path = value.substr(start, end == std::string::npos ? std::string::npos : end - start);
  // Upper case lets the two searches below match any spelling of the extension.
  std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) { return std::toupper(c); });
  if (path.empty()) return {};
  if (path.find("EXE") == std::string::npos) path = BuildProgramPath(path.c_str(), browser_file);
  // Keeps the four characters of .EXE and drops the rest: C:\B\IEXPLORE.EXE -NOHOME becomes
  // C:\B\IEXPLORE.EXE.
  size_t exe = path.find(".EXE");
  if (exe != std::string::npos) path.erase(exe + 4);
  return path;
}

bool FindDefaultBrowser(std::string* path, std::string* display_name) {
  // Writes both outputs only for a file that exists, so they keep their old contents when the
  // search fails.
  auto found = [&](const std::string& p, const char* name) {
    if (p.empty() || !FileExists(p.c_str())) return false;
    *path = p;
    *display_name = name;
    return true;
  };
  for (const auto& b : kRegistryBrowsers) {
    std::string value;
    if (find_registry_string(HKEY_LOCAL_MACHINE, b.key, "", &value) && value.size() < kValueLen &&
        found(BrowserPathFromCommand(value, b.file), b.name))
      return true;
  }
  for (const auto& b : kIniBrowsers) {
    char folder[kValueLen] = {};
    // The file names carry no path, so Windows looks for them in its own directory. A missing
    // file, section or key gives an empty folder and the row is passed over.
    GetPrivateProfileStringA(b.section, b.key, "", folder, sizeof folder, b.file);
    if (folder[0] && found(BuildProgramPath(folder, b.browser), b.name)) return true;
  }
  for (const auto& b : kFixedBrowsers) {
    std::string p = b.path;
    // Raises the drive letter after each miss, so every fixed path is tried on C:, D: and E:.
    for (int raise = 0; raise < 3; ++raise, ++p[0])
      if (found(p, b.name)) return true;
  }
  return false;
}

std::string BrowserTarget(const char* target) {
  // Four characters are compared without regard to case, so "https:" also passes as a URL.
  if (_strnicmp(target, "ftp:", 4) == 0 || _strnicmp(target, "http", 4) == 0) return target;
  std::string url = target;
  if (url.size() > 1 && url[1] == ':') url[1] = '|';
  std::replace(url.begin(), url.end(), '\\', '/');
  return "file:///" + url;
}

int OpenURLInIE(const char* url) {
  return dde_request("IEXPLORE", "WWW_OpenURL",
                     quoted(url) + ",\"\",0xFFFFFFFF,0,\"\",\"\",\"\",\"Vexlanes\"");
}

int OpenURLInNetscape(const char* url) {
  return dde_request("NETSCAPE", "WWW_OpenURL", quoted(url) + ",\"\",0,3,\"\",\"\",\"\"");
}

int ActivateNetscape() { return dde_request("NETSCAPE", "WWW_Activate", "0xFFFFFFFF,0"); }
int ActivateMosaic() { return dde_request("MOSAIC", "WWW_Activate", "0xFFFFFFFF,0"); }

int OpenURLInBrowser(const char* target) {
  if (!target || !*target) return 0;
  // Only brings a browser forward. The result is not needed, because the open requests below are
  // made either way.
  if (!ActivateNetscape()) ActivateMosaic();
  const std::string url = BrowserTarget(target);
  int result = OpenURLInNetscape(url.c_str());
  if (!result) result = OpenURLInIE(url.c_str());
  return result;
}

BOOL OpenHTMDocument(HWND owner, const char* document, int) { return VXUI_ShowHTMDocument(owner, document); }

}  // namespace vxh

// Requests here are synchronous and get their data from DdeClientTransaction itself, so the
// callback has nothing to deliver.
extern "C" HDDEDATA CALLBACK DdeCallBack(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) {
  return nullptr;
}
