// A dialog that lets the user pick a folder on an FTP server, listing the
// server's folders through WinINet with the login the caller gives.
#include <windows.h>
#include <wininet.h>

#include <string>

#include "vx_ui.h"
#include "vx_ui_res.h"

namespace {

// Shows a modal dialog in which the user walks through an FTP server's folders and picks one. One
// BrowseState carries everything: split_path fills in the address, connect opens the two WinINet
// handles, and the dialog lists and changes the folder through them. The state lives on the stack
// of VXUI_FtpBrowse, which holds because the modal dialog ends before that function returns. The
// caller's path changes only when the user confirms with OK; the user name and password are only
// read.
struct BrowseState {
  std::string host;  // host[:port] as typed
  INTERNET_PORT port = INTERNET_DEFAULT_FTP_PORT;
  std::string server;
  std::string user, password;
  std::string folder;  // "/" or "/a/b/"
  HINTERNET internet = nullptr;
  HINTERNET session = nullptr;
};

// "ftp://host[:port]/folder" or "host/folder"; false without a host.
bool split_path(const char* path, BrowseState* s) {
  std::string text = path ? path : "";
  const size_t scheme = text.find("://");
  if (scheme != std::string::npos) text = text.substr(scheme + 3);
  const size_t slash = text.find('/');
  s->host = text.substr(0, slash);
  s->folder = slash == std::string::npos ? "/" : text.substr(slash);
  // The folder ends in a slash from here on: the listing pattern, the subfolder names and the step
  // to the parent all build on that.
  if (s->folder.back() != '/') s->folder += '/';
  const size_t at = s->host.rfind('@');  // a login in the address is not used
  if (at != std::string::npos) s->host = s->host.substr(at + 1);
  // The host keeps its port for the address handed back to the caller, while WinINet takes the
  // server and the port apart.
  s->server = s->host;
  const size_t colon = s->host.rfind(':');
  if (colon != std::string::npos) {
    s->server = s->host.substr(0, colon);
    const int port = atoi(s->host.c_str() + colon + 1);
    if (port <= 0 || port > 65535) return false;
    s->port = static_cast<INTERNET_PORT>(port);
  }
  return !s->server.empty();
}

bool connect(BrowseState* s) {
  s->internet = InternetOpenA("Vexlane", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  if (!s->internet) return false;
  // Without a user name both pointers are null, which makes WinINet log in anonymously, and a
  // password given alone is ignored.
  s->session = InternetConnectA(s->internet, s->server.c_str(), s->port,
                                s->user.empty() ? nullptr : s->user.c_str(),
                                s->user.empty() ? nullptr : s->password.c_str(), INTERNET_SERVICE_FTP,
                                INTERNET_FLAG_PASSIVE, 0);
  return s->session != nullptr;
}

void close(BrowseState* s) {
  // The session was opened from the internet handle, so it is closed first. Null handles are
  // skipped, which lets this run after a connect that got only halfway.
  if (s->session) InternetCloseHandle(s->session);
  if (s->internet) InternetCloseHandle(s->internet);
  s->session = s->internet = nullptr;
}

// Lists the folders of the current folder; false when the server refused.
bool list_folder(HWND dialog, BrowseState* s) {
  HWND list = GetDlgItem(dialog, VXUI_IDC_FTP_LIST);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  SetDlgItemTextA(dialog, VXUI_IDC_FTP_FOLDER, s->folder.c_str());
  // The root has no parent, so it gets no ".." entry.
  if (s->folder != "/") SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(".."));
  WIN32_FIND_DATAA found;
  HINTERNET find = FtpFindFirstFileA(s->session, (s->folder + "*").c_str(), &found, INTERNET_FLAG_RELOAD, 0);
  // WinINet reports an empty folder as a failed search with ERROR_NO_MORE_FILES; that still counts
  // as listed.
  if (!find) return GetLastError() == ERROR_NO_MORE_FILES;
  do {
    const std::string name = found.cFileName;
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != "." && name != "..")
      SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  } while (InternetFindNextFileA(find, &found));
  // An FTP session allows one open search at a time, so the next listing would fail if this one
  // stayed open.
  InternetCloseHandle(find);
  return true;
}

void open_selected(HWND dialog, BrowseState* s) {
  HWND list = GetDlgItem(dialog, VXUI_IDC_FTP_LIST);
  const LRESULT index = SendMessageA(list, LB_GETCURSEL, 0, 0);
  if (index < 0) return;
  char name[MAX_PATH] = "";
  // LB_GETTEXT takes no buffer size, so a name that would not fit with its closing zero is
  // ignored.
  if (SendMessageA(list, LB_GETTEXTLEN, index, 0) >= static_cast<LRESULT>(sizeof name)) return;
  SendMessageA(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(name));
  // Kept so that a refused folder can be undone: the old one is put back and listed again, since
  // the list box has already been emptied.
  const std::string previous = s->folder;
  if (lstrcmpA(name, "..") == 0) {
    // The search starts before the closing slash: "/a/b/" has 5 characters, so it looks back from
    // index 3, finds the slash at 2 and keeps "/a/".
    const size_t cut = s->folder.rfind('/', s->folder.size() - 2);
    s->folder = cut == std::string::npos ? "/" : s->folder.substr(0, cut + 1);
  } else {
    s->folder += std::string(name) + "/";
  }
  if (!list_folder(dialog, s)) {
    s->folder = previous;
    list_folder(dialog, s);
  }
}

INT_PTR CALLBACK browse_proc(HWND dialog, UINT message, WPARAM wp, LPARAM lp) {
  // This is null until WM_INITDIALOG has stored the pointer, so earlier messages must not use it.
  auto* s = reinterpret_cast<BrowseState*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(dialog, DWLP_USER, lp);
      s = reinterpret_cast<BrowseState*>(lp);
      VXUI_CenterDialog(dialog);
      if (!list_folder(dialog, s))
        SetDlgItemTextA(dialog, VXUI_IDC_FTP_STATUS, "The server did not list this folder.");
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case VXUI_IDC_FTP_LIST:
          if (HIWORD(wp) == LBN_DBLCLK) open_selected(dialog, s);
          return TRUE;
        case IDOK:
          EndDialog(dialog, 1);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
      }
      break;
  }
  return FALSE;
}

}  // namespace

BOOL WINAPI VXUI_FtpBrowse(char* user, char* password, char* path) {
  if (!path) return FALSE;
  BrowseState s;
  s.user = user ? user : "";
  s.password = password ? password : "";
  if (!split_path(path, &s)) {
    MessageBoxA(GetActiveWindow(), "Enter the FTP server's address first (ftp://server/folder).", "Vexlanes",
                MB_OK | MB_ICONWARNING);
    return FALSE;
  }
  HWND owner = GetActiveWindow();
  HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  const bool connected = connect(&s);
  SetCursor(old);
  if (!connected) {
    // The internet handle may be open even though the login failed.
    close(&s);
    MessageBoxA(owner, "Unable to log in to the FTP server.", "Vexlanes", MB_OK | MB_ICONWARNING);
    return FALSE;
  }
  const INT_PTR chosen = DialogBoxParamA(VXUI_GetBitmapInstance(), MAKEINTRESOURCEA(VXUI_IDD_FTP_BROWSE), owner,
                                         browse_proc, reinterpret_cast<LPARAM>(&s));
  close(&s);
  // DialogBoxParamA gives -1 when the dialog could not be created, so only the 1 from OK counts as
  // a choice.
  if (chosen != 1) return FALSE;
  // The path buffer must hold VXUI_PATH_LEN characters, since the chosen address can be longer
  // than the one it came with.
  VXUI_BufCopy(path, ("ftp://" + s.host + s.folder).c_str(), VXUI_PATH_LEN);
  return TRUE;
}
