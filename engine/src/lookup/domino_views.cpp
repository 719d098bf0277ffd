// Domino view names: a URL whose database path is followed by a 32-digit
// view identifier gets the view's name, read from the database's navigator
// page through WinINet and kept in the title cache.
#include <windows.h>
#include <wininet.h>

#include <cstring>
#include <string>

#include "error_display.h"
#include "http_client.h"
#include "page_titles.h"
#include "quillan_callbacks.h"
#include "report_frame.h"
#include "report_writer_pending.h"
#include "title_cache.h"

namespace {

struct WinInet {
  enum State { kNotTried, kBound, kUnavailable } state = kNotTried;
  HMODULE module = nullptr;
  decltype(&::InternetOpenA) open = nullptr;
  decltype(&::InternetOpenUrlA) openUrl = nullptr;
  decltype(&::InternetReadFile) read = nullptr;
  decltype(&::InternetCloseHandle) close = nullptr;
};

// WinINet, bound once for the process.
WinInet g_inet;
// The library that binding loads; empty for the system folder's WININET.DLL.
std::string g_inet_path;

template <typename F>
bool BindEntry(HMODULE m, F& f, const char* name) {
  f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, name)));
  return f != nullptr;
}

std::string WinInetPath() {
  if (!g_inet_path.empty()) return g_inet_path;
  char path[MAX_PATH];
  UINT n = GetSystemDirectoryA(path, MAX_PATH);
  return n && n < MAX_PATH - 13 ? std::string(path) + "\\WININET.DLL" : std::string();
}

// Binds WinINet from the system folder once per process; a failure is
// shown once and not tried again. The client's error display takes the
// message when it has one, so an unattended run logs it instead of waiting
// on a box.
bool BindWinInet() {
  if (g_inet.state != WinInet::kNotTried) return g_inet.state == WinInet::kBound;
  const std::string path = WinInetPath();
  HMODULE m = path.empty() ? nullptr : LoadLibraryA(path.c_str());
  if (m && BindEntry(m, g_inet.open, "InternetOpenA") && BindEntry(m, g_inet.openUrl, "InternetOpenUrlA") &&
      BindEntry(m, g_inet.read, "InternetReadFile") && BindEntry(m, g_inet.close, "InternetCloseHandle")) {
    g_inet.module = m;
    g_inet.state = WinInet::kBound;
    return true;
  }
  if (glpfnDisplayReportError)
    Engine_ShowError("Vexlanes", "Unable to load WININET.DLL");
  else
    MessageBoxA(nullptr, "Unable to load WININET.DLL", "Vexlanes", MB_OK | MB_ICONSTOP);
  if (m) FreeLibrary(m);
  g_inet = WinInet{};
  g_inet.state = WinInet::kUnavailable;
  return false;
}

bool IsLowerHex(char c) { return c && strchr("0123456789abcdef", c) != nullptr; }

// The view name on the navigator page: the link text after the identifier's
// "?openview">, spaces as '+'. Empty when the page does not name it.
std::string ReadViewName(const std::string& navigator, const std::string& id) {
  const char* agent = GetHttpUserAgent();
  HINTERNET net = g_inet.open(agent, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  if (!net) return "";
  std::string name;
  HINTERNET page = g_inet.openUrl(net, navigator.c_str(), "Accept: */*\r\n", static_cast<DWORD>(-1),
                                  INTERNET_FLAG_RAW_DATA, 0);
  if (page) {
    char piece[1024];
    DWORD got = 0;
    while (name.empty() && g_inet.read(page, piece, 1023, &got) && got > 0) {
      piece[got] = '\0';
      std::string text(piece, got);
      for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
      size_t at = text.find(id);
      if (at == std::string::npos) continue;
      size_t open = text.find("?openview\">", at + id.size());
      if (open == std::string::npos) break;
      open += 11;
      size_t end = text.find("</a>", open);
      name = text.substr(open, end == std::string::npos ? std::string::npos : end - open);
      if (name.size() > 399) name.resize(399);
      for (char& c : name)
        if (c == ' ') c = '+';
      break;
    }
    g_inet.close(page);
  }
  g_inet.close(net);
  return name;
}

}  // namespace

void DominoViews_UseWinInetLibrary(const char* path) {
  if (g_inet.module) FreeLibrary(g_inet.module);
  g_inet = WinInet{};
  g_inet_path = path ? path : "";
}

void ResolveDominoView(const char* text, std::string& out, RIR_STATUS_CALLBACK status) {
  out = text ? text : "";
  if (!text || PageTitlesOff()) return;
  const std::string url = text;
  size_t nsf = std::string::npos;
  for (size_t k = 0; k + 5 <= url.size(); ++k) {
    if (_strnicmp(url.c_str() + k, ".nsf/", 5) == 0) {
      nsf = k + 5;
      break;
    }
  }
  if (nsf == std::string::npos || url.size() < nsf + 32) return;
  for (size_t k = 0; k < 32; ++k)
    if (!IsLowerHex(url[nsf + k])) return;
  if (nsf + 32 < url.size() && IsLowerHex(url[nsf + 32])) return;
  const std::string id = url.substr(nsf, 32);
  const std::string navigator = url.substr(0, nsf) + "$defaultNav";
  if (navigator.size() > 399 || _strnicmp(navigator.c_str(), "http://", 7) != 0) return;
  // Navigator pages are read only from the profile's own site.
  if (!IsInTitleFetchScope(navigator)) return;
  const std::string key = "View:" + navigator + "?" + id;
  if (status) status(0, "Resolving Domino View", 0);
  std::string name;
  if (!TitleCache_Lookup(key, name)) {
    // WinINet is loaded only for an address that names a view: every
    // report's page addresses pass through here.
    if (!BindWinInet()) return;
    name = ReadViewName(navigator, id);
    TitleCache_Store(key, name.c_str());
  }
  if (name.empty()) return;
  const size_t at = url.find(id);
  out = url.substr(0, at) + "<B>" + name + "</B>" + url.substr(at + 32);
}
