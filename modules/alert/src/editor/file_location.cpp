// The location controls that the File and Log File pages share: a scheme
// list, the path, and Browse for a local file or Login for a server.
#include <windows.h>
#include <commdlg.h>

#include <cstdio>
#include <cstring>

#include "editor_page.h"
#include "editor_res.h"
#include "report_dialogs.h"
#include "system_file_page_ids.h"
#include "system_file_pages.h"

namespace vxalrt::editor {

namespace {

// Turns a stored location string into a scheme choice plus a path and back, and ties saved
// credentials to the server they were entered for. LocationPageDlg runs a page from its
// LocationPage: it loads the controls, remembers the login, and hands extra commands to the page's
// own hook. On saving, FileScheme_SaveLocation composes the location and drops the login if the
// server has changed. LocationPage_Save must run before LocationPage_Validate, because a refused
// location is passed on through too_long.
constexpr const char* kSchemes[] = {"file:///", "ftp://", "http://"};

bool StartsWith(const char* text, const char* prefix) { return _strnicmp(text, prefix, strlen(prefix)) == 0; }

// The search starts at the top of the list and matches by prefix, without regard to case.
void SelectScheme(HWND page, const char* scheme) {
  SendDlgItemMessageA(page, IDC_FILE_SCHEME, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                      reinterpret_cast<LPARAM>(scheme));
}

}  // namespace

// Selecting an entry from code sends no CBN_SELCHANGE, so the caller still has to call
// FileScheme_UpdateButtons to bring the buttons in line.
void FileScheme_Fill(HWND list, int* kind) {
  SendMessageA(list, CB_RESETCONTENT, 0, 0);
  for (const char* scheme : kSchemes) SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(scheme));
  SendMessageA(list, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("file:///"));
  if (kind) *kind = kLocationLocal;
}

void FileScheme_ShowPath(HWND page, const char* location) {
  if (StartsWith(location, "http:")) {
    SelectScheme(page, "http://");
    SetDlgItemTextA(page, IDC_FILE_PATH, strlen(location) > 7 ? location + 7 : "");
  } else if (StartsWith(location, "ftp:")) {
    SelectScheme(page, "ftp://");
    SetDlgItemTextA(page, IDC_FILE_PATH, strlen(location) > 6 ? location + 6 : "");
  } else {
    SelectScheme(page, "file:///");
    SetDlgItemTextA(page, IDC_FILE_PATH, location);
  }
}

void FileScheme_ComposePath(HWND page, char* out, int size) {
  char path[512];
  GetItemText(page, IDC_FILE_PATH, path, sizeof path);
  out[0] = 0;
  if (!path[0]) return;
  char scheme[32] = "";
  GetItemText(page, IDC_FILE_SCHEME, scheme, sizeof scheme);
  // A local or share path is stored without a scheme.
  const char* prefix = StartsWith(scheme, "http:") ? "http://" : StartsWith(scheme, "ftp:") ? "ftp://" : "";
  snprintf(out, static_cast<size_t>(size), "%s%s", prefix, path);
}

// Derives the kind from the text of the scheme list and shows either Browse or Login, never both.
// The kind is also returned if the caller asks for it.
void FileScheme_UpdateButtons(HWND page, int* kind) {
  char scheme[32] = "";
  GetItemText(page, IDC_FILE_SCHEME, scheme, sizeof scheme);
  int k = StartsWith(scheme, "http:") ? kLocationWeb : StartsWith(scheme, "ftp:") ? kLocationFtp : kLocationLocal;
  if (kind) *kind = k;
  ShowWindow(GetDlgItem(page, IDC_FILE_BROWSE), k == kLocationLocal ? SW_SHOW : SW_HIDE);
  ShowWindow(GetDlgItem(page, IDC_FILE_LOGIN), k == kLocationLocal ? SW_HIDE : SW_SHOW);
}

void FileScheme_Browse(HWND page, const char* title) {
  char folder[MAX_PATH];
  snprintf(folder, sizeof folder, "%svxm_alrt\\", Context().base_folder);
  char file[2048];
  GetItemText(page, IDC_FILE_PATH, file, sizeof file);
  // Splits the current path so the dialog opens where the file is: "C:\logs\a.log" gives the
  // folder "C:\logs" and the name "a.log". A name without a backslash stays whole, and the default
  // folder is used.
  if (!file[0]) {
    lstrcpynA(file, "default.log", sizeof file);
  } else if (char* slash = strrchr(file, '\\')) {
    *slash = 0;
    lstrcpynA(folder, file, sizeof folder);
    // Source and target overlap in the same buffer, so memmove is needed. The extra 1 carries the
    // terminator along.
    memmove(file, slash + 1, strlen(slash + 1) + 1);
  }
  OPENFILENAMEA dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = page;
  dialog.lpstrFilter = "All Files (*.*)\0*.*\0";
  // The buffer is both the name first shown and the place for the full path chosen. On cancel the
  // path control is left alone.
  dialog.lpstrFile = file;
  dialog.nMaxFile = sizeof file;
  dialog.lpstrInitialDir = folder;
  dialog.lpstrTitle = title;
  dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  if (GetOpenFileNameA(&dialog)) SetDlgItemTextA(page, IDC_FILE_PATH, file);
}

// Works on a copy, so a cancelled dialog leaves the login as it was. Any kind other than web is
// treated as FTP.
void FileScheme_Login(HWND page, int kind, FileLogin* login) {
  vxrep::LoginInfo record{};
  record.kind = kind == kLocationWeb ? vxrep::LoginInfo::kLoginWeb : vxrep::LoginInfo::kLoginFtp;
  lstrcpynA(record.user, login->user, sizeof record.user);
  lstrcpynA(record.password, login->password, sizeof record.password);
  GetItemText(page, IDC_FILE_PATH, record.url, sizeof record.url);
  vxrep::ReportModule module{};
  module.instance = Context().instance;
  if (vxrep::RunServerLoginDialog(module, page, &record) == 1) {
    // The path must be set before the location is composed from the controls below, since the
    // dialog may have changed the address and login->server is derived from it.
    SetDlgItemTextA(page, IDC_FILE_PATH, record.url);
    lstrcpynA(login->user, record.user, sizeof login->user);
    lstrcpynA(login->password, record.password, sizeof login->password);
    char location[2048];
    FileScheme_ComposePath(page, location, sizeof location);
    FileLocation_Server(location, login->server, sizeof login->server);
  }
  SecureZeroMemory(record.password, sizeof record.password);
}

void FileLocation_Server(const char* location, char* out, int size) {
  out[0] = 0;
  const char* scheme = StartsWith(location, "http://") ? "http://" : StartsWith(location, "ftp://") ? "ftp://" : nullptr;
  if (!scheme) return;
  const char* host = location + strlen(scheme);
  size_t length = strcspn(host, "/");
  snprintf(out, static_cast<size_t>(size), "%s%.*s", scheme, static_cast<int>(length), host);
  CharLowerA(out);
}

// Records which server the stored credentials belong to, for the comparison made when saving.
void FileLogin_Take(FileLogin* login, const MonitorConfig* config) {
  lstrcpynA(login->user, config->UserName, sizeof login->user);
  lstrcpynA(login->password, config->Password, sizeof login->password);
  FileLocation_Server(config->HostName, login->server, sizeof login->server);
}

bool FileScheme_SaveLocation(HWND page, MonitorConfig* config, const FileLogin& login) {
  char location[2048];
  FileScheme_ComposePath(page, location, sizeof location);
  // Refused by the check, never cut.
  if (strlen(location) >= sizeof config->HostName) return false;
  config->SetHostName(location);
  char server[300];
  FileLocation_Server(location, server, sizeof server);
  bool same_server = strcmp(server, login.server) == 0;
  config->SetUserName(same_server ? login.user : "");
  config->SetPassword(same_server ? login.password : "");
  return true;
}

}  // namespace vxalrt::editor

namespace vxalrt::editor {

void LocationPage_Save(LocationPage& kind, HWND page, AlertProfile* profile) {
  kind.too_long = !FileScheme_SaveLocation(page, profile->GetMonitorConfig(), kind.login);
}

bool LocationPage_Validate(LocationPage& kind, HWND page, AlertProfile* profile) {
  int index = MonitorPageIndex(profile);
  // After a refused save HostName still holds the old location, which could pass the checks below.
  // The flag catches that, and is cleared so that one refusal is reported once.
  if (kind.too_long && kind.state.profile == profile && GetDlgItem(page, IDC_FILE_PATH)) {
    kind.too_long = false;
    return FailCheck(page, index, IDC_FILE_PATH, kLocationTooLong);
  }
  if (!profile->GetMonitorConfig()->HostName[0]) return FailCheck(page, index, IDC_FILE_PATH, "You must enter a file name.");
  return MonitorPage_ValidateTiming(page, profile);
}

// Shared dialog procedure; whatever differs between the pages comes from kind.
INT_PTR LocationPageDlg(LocationPage& kind, HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      if (AlertProfile* profile = BeginPage(page, kind.state, lparam)) {
        DecoratePage(page, {IDC_GROUP, IDC_GROUP2});
        kind.too_long = false;
        const MonitorConfig* config = profile->GetMonitorConfig();
        MonitorPage_LoadTiming(page, config);
        FileScheme_Fill(GetDlgItem(page, IDC_FILE_SCHEME), &kind.kind);
        FileScheme_ShowPath(page, config->HostName);
        FileLogin_Take(&kind.login, config);
        kind.load(page, config);
        // Has to follow FileScheme_ShowPath, because the buttons depend on the scheme selected
        // there.
        FileScheme_UpdateButtons(page, &kind.kind);
      }
      return TRUE;
    case WM_DESTROY:
      SecureZeroMemory(kind.login.password, sizeof kind.login.password);
      UndecoratePage(page);
      return FALSE;
    case WM_COMMAND: {
      int id = LOWORD(wparam);
      // Reacts to any notification from the scheme list and comes before the profile test, as it
      // touches nothing but controls and kind.
      if (id == IDC_FILE_SCHEME) {
        FileScheme_UpdateButtons(page, &kind.kind);
        return TRUE;
      }
      if (HIWORD(wparam) != BN_CLICKED || !kind.state.profile) return FALSE;
      if (id == IDC_FILE_BROWSE) {
        FileScheme_Browse(page, kind.browse_title);
        return TRUE;
      }
      if (id == IDC_FILE_LOGIN) {
        FileScheme_Login(page, kind.kind, &kind.login);
        return TRUE;
      }
      return kind.command && kind.command(page, id, kind.state.profile) ? TRUE : FALSE;
    }
    case WM_NOTIFY:
      return HandlePageNotify(page, kind.state, kind.spec, reinterpret_cast<NMHDR*>(lparam)) ? TRUE : FALSE;
    default:
      return FALSE;
  }
}

}  // namespace vxalrt::editor
