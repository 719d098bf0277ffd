// First-run set-up (first_run.h).
#include "first_run.h"

#include <algorithm>
#include <cctype>

#include "base_ids.h"
#include "browser.h"
#include "host_state.h"
#include "vx_base_settings.h"
#include "vx_language_resources.h"
#include "vx_program_folder.h"
#include "vx_windows.h"

namespace vxh {

namespace {

// Set by StartupSetup and kept until ClearProxyDetected is called.
bool g_proxy_detected = false;
constexpr DWORD kProxyField = 100;  // bytes of the proxy texts read from the registry

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(tolower(c)); });
  return text;
}

// A string value cut to the field: at most field - 1 characters, ended at
// its first NUL, whatever the stored data holds. "" when missing or not a
// string.
std::string registry_text(HKEY key, const char* name, DWORD field) {
  DWORD type = 0, size = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return "";
  if (type != REG_SZ && type != REG_EXPAND_SZ) return "";
  // Registry strings need not be stored with a terminator. The extra zero byte guarantees one,
  // whatever the second query fills in.
  std::string data(size + 1, '\0');
  if (RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&data[0]), &size) != ERROR_SUCCESS)
    return "";
  // With a field of 100 at most 99 characters remain, as in a C buffer of that size.
  data.resize(std::min<size_t>(strnlen(data.c_str(), size), field - 1));
  return data;
}

// Value is meaningful only when this answers true: the data must be a REG_DWORD of exactly four
// bytes.
bool registry_dword(HKEY key, const char* name, DWORD* value) {
  DWORD type = 0, size = sizeof *value;
  return RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS &&
         type == REG_DWORD && size == sizeof *value;
}

std::string explorer_proxy() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", 0, KEY_READ,
                    &key) != ERROR_SUCCESS)
    return "";
  DWORD enabled = 0;
  std::string proxy;
  if (registry_dword(key, "ProxyEnable", &enabled) && enabled == 1) {
    proxy = lower(registry_text(key, "ProxyServer", kProxyField));
    // ProxyServer holds either one proxy for all protocols or a list by protocol. From
    // "ftp=a:21;http=b:80;https=c:443" the two cuts leave "b:80"; a plain "b:80" passes through
    // unchanged.
    size_t http = proxy.find("http=");
    if (http != std::string::npos) proxy = proxy.substr(http + 5);
    proxy = proxy.substr(0, proxy.find(';'));
  }
  RegCloseKey(key);
  return proxy;
}

std::string navigator_proxy() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Netscape\\Netscape Navigator\\Proxy Information", 0, KEY_READ,
                    &key) != ERROR_SUCCESS)
    return "";
  DWORD type = 0;
  std::string proxy;
  // Host and port are used only when the type is exactly 1; for other types the result stays
  // empty.
  if (registry_dword(key, "Proxy Type", &type) && type == 1) {
    proxy = registry_text(key, "HTTP_Proxy", kProxyField);
    DWORD port = 0;
    // The port is stored apart from the host: "proxy" and 8080 become "proxy:8080". A missing or
    // zero port leaves the host alone.
    if (!proxy.empty() && registry_dword(key, "Http_ProxyPort", &port) && port != 0)
      proxy += ":" + std::to_string(port);
    proxy = lower(proxy);
  }
  RegCloseKey(key);
  return proxy;
}

// Reads a value of the previous installation from vx_prev.ini in the program folder; a missing
// file or key gives "". The folder path must end in a backslash, since the file name is joined on
// directly.
std::string previous(const char* name) {
  char text[260] = "";
  GetPrivateProfileStringA("Previous", name, "", text, sizeof text, (GetProgramFolderPath() + "vx_prev.ini").c_str());
  return text;
}

}  // namespace

bool ProxyDetectedAtStart() { return g_proxy_detected; }
void ClearProxyDetected() { g_proxy_detected = false; }

// The searches are case-sensitive, so the caller has to pass the path in lower case.
std::string BrowserProxy(const std::string& browser) {
  if (browser.find("iexplore.exe") != std::string::npos) return explorer_proxy();
  if (browser.find("netscape.exe") != std::string::npos) return navigator_proxy();
  return "";
}

bool TakeBrowserProxy(const std::string& proxy) {
  if (proxy.empty()) return false;
  // Credentials the user gave for this proxy stay; a different proxy has
  // none of them.
  const bool changed = lstrcmpiA(read_ini_text(keys::HTTPProxy).c_str(), proxy.c_str()) != 0;
  write_ini_text(keys::ProxyEnable, "TRUE");
  write_ini_text(keys::HTTPProxy, proxy);
  if (changed) write_ini_text(keys::HTTPProxyAuth, "");
  return true;
}

int StartupSetup(HWND) {
  std::string path = ReadBrowserPath();
  if (!path.empty()) {
    WriteBrowserPath(path);
  } else {
    std::string name;
    // Without a browser there is no proxy to take, and the settings stay untouched; the start
    // still counts as done.
    if (!FindDefaultBrowser(&path, &name)) return 1;
    WriteBrowserPath(path);
  }
  // Paths found through the registry come back in upper case, hence the lowering before
  // BrowserProxy compares them.
  if (TakeBrowserProxy(BrowserProxy(lower(path)))) g_proxy_detected = true;
  return 1;
}

// The stored setting says "don't display", so it is inverted here; a stored 0 means the offer may
// be shown.
int ReadShowImportDialog() { return read_ini_int(keys::DontDisplayImportDlg) == 0 ? 1 : 0; }

void SetDontShowImportDialog() {
  WriteIniULong(keys::DontDisplayImportDlg.section, keys::DontDisplayImportDlg.key, 1, GetIniFilePath().c_str());
}

int HasUnimportedPreviousInstall() {
  const std::string migrated = previous("Migrated");
  // A missing Migrated entry reads as "", which atoi turns into 0, so it counts as not yet
  // imported. There must also be an old InstallPath to import from.
  return atoi(migrated.c_str()) == 0 && !previous("InstallPath").empty() ? 1 : 0;
}

int IsNewInstallLocation() {
  const std::string folder = GetProgramFolderPath();
  auto same = [&](std::string other) {
    // Makes "C:\VX" equal to the program folder "C:\VX\".
    if (!other.empty() && other.back() != '\\') other += '\\';
    return lstrcmpiA(other.c_str(), folder.c_str()) == 0;
  };
  // Answers 0 only when InstallPath is the current folder and InstallPath2 is either empty or the
  // same folder.
  if (!same(previous("InstallPath"))) return 1;
  const std::string second = previous("InstallPath2");
  return second.empty() || same(second) ? 0 : 1;
}

// The dialog appears only when the user has not turned it off, an earlier installation awaits
// import, the folder is new and the import program is present.
int OfferSettingsImport(HWND panel) {
  const std::string program = GetProgramFolderPath() + "vximport.exe";
  if (!ReadShowImportDialog() || !HasUnimportedPreviousInstall() || !IsNewInstallLocation() ||
      GetFileAttributesA(program.c_str()) == INVALID_FILE_ATTRIBUTES)
    return 0;
  if (DialogBoxIndirectParamA(LanguageModule(), LoadDialogTemplate(IDD_IMPORT), nullptr, ImportDlg, 0) != 1) return 0;
  STARTUPINFOA si{sizeof si};
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION pi{};
  // CreateProcessA takes a writable command line, so the string's own buffer is passed. The quotes
  // keep a folder with spaces in one argument.
  std::string command = "\"" + program + "\"";
  if (CreateProcessA(program.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                     GetProgramFolderPath().c_str(), &si, &pi)) {
    // Closing the handles does not end the import program; it runs on independently.
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    // Posted, so this function can return 1 to its caller before the panel handles the close.
    PostMessageA(panel, WM_CLOSE, 0, 0);
    return 1;
  }
  MessageBoxA(panel,
              "The Vexlanes product was installed in a new location.\nRun vximport.exe from the new directory to import "
              "your old settings.",
              "Error", MB_OK | MB_ICONERROR);
  return 0;
}

}  // namespace vxh

using namespace vxh;

INT_PTR CALLBACK ImportDlg(HWND dialog, UINT message, WPARAM wp, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      // The font is kept in the dialog's user slot until WM_DESTROY, which releases it.
      SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(PrepWindowFonts(dialog)));
      CenterDialog(dialog);
      SetCursor(LoadCursor(nullptr, IDC_ARROW));
      return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case IDOK: case IDCANCEL: case IDC_IMPORT_NOW: case IDC_IMPORT_NOT_NOW:
          // The check box is honoured with every one of these buttons, including the one that
          // starts the import.
          if (IsDlgButtonChecked(dialog, IDC_IMPORT_DONT_ASK) == BST_CHECKED) SetDontShowImportDialog();
          EndDialog(dialog, LOWORD(wp) == IDOK || LOWORD(wp) == IDC_IMPORT_NOW ? 1 : 2);
          return TRUE;
      }
      break;
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of this value internally, so they are masked off before the
      // comparison.
      if ((wp & 0xFFF0) == SC_CLOSE) {
        EndDialog(dialog, 2);
        return TRUE;
      }
      break;
    case WM_DESTROY: {
      auto font = reinterpret_cast<HFONT>(GetWindowLongPtrA(dialog, DWLP_USER));
      if (font && font != reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0))) DeleteObject(font);
      break;
    }
  }
  return FALSE;
}
