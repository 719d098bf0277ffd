// The "Title, URL" page (the log's description, location, login and line
// format) and the "DNS Lookup" page.
#include <windows.h>

#include <commctrl.h>
#include <prsht.h>

#include <cstring>
#include <string>

#include "file_choosers.h"
#include "language.h"
#include "module_state.h"
#include "profile_sheet.h"
#include "prox_ids.h"
#include "vx_login_dialog.h"
#include "vx_url_text.h"
#include "vx_ui.h"

namespace vxprox {
namespace {

// The scheme combo's entries, by position; an "odbc:" path keeps kind 4,
// which the combo does not list.
constexpr const char* kSchemes[] = {"file:///", "ftp://", "http://"};
constexpr int kFormatCount = 8;
// The position of a text here is the value saved as LogFileFormat, so the order is part of the
// profile's format: picking the last entry, position 7, saves 7. A further format goes at the end,
// with kFormatCount raised.
constexpr WORD kFormatTexts[kFormatCount] = {11036, 11037, 11038, 11039, 11040, 11041, 11042, IDS_FORMAT_SQUID};

struct TitleUrlState {
  // Held apart from the combo because the combo has no entry for an ODBC source and shows no
  // selection for it. InitTitleUrl sets it from the profile before the page is used.
  int kind = vxh::kUrlFile;  // of the path being edited
};
TitleUrlState g_title;

// Needs sheet_state().profile to be set before a page is created. It is the working copy, so what
// Browse and SchemeChanged write to it at once still goes when the sheet is cancelled.
ProxyProfile& Profile() { return *sheet_state().profile; }

void ShowKind(HWND page) {
  const int kind = g_title.kind;
  // Kinds 0 to 2 equal the positions in kSchemes; kind 4, ODBC, takes the other branch, where -1
  // clears the selection. CB_SETCURSEL sends no CBN_SELCHANGE, so this does not set off
  // SchemeChanged.
  if (kind >= 0 && kind < 3) SendDlgItemMessageA(page, IDC_LOG_SCHEME, CB_SETCURSEL, kind, 0);
  else SendDlgItemMessageA(page, IDC_LOG_SCHEME, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  WORD button = IDS_BUTTON_BROWSE;
  if (kind == vxh::kUrlFtp) button = IDS_BUTTON_DETAILS;
  else if (kind == vxh::kUrlHttp) button = IDS_BUTTON_LOGIN;
  SetDlgItemTextA(page, IDB_LOG_BROWSE, vxlog::LoadLngString(button, 0));
  std::string example = std::string(vxlog::LoadLngString(IDS_EXAMPLE, 1)) + " ";
  switch (kind) {
    case vxh::kUrlFtp: example += "ftp.example.com/logs/access.log"; break;
    case vxh::kUrlHttp: example += "www.example.com/logs/access.log"; break;
    case vxh::kUrlOdbc: example += vxlog::LoadLngString(IDS_EXAMPLE_ODBC, 2); break;
    default: example += "c:\\websrvr\\sample.log"; break;
  }
  SetDlgItemTextA(page, IDT_EXAMPLE, example.c_str());
  // Incremental updates are offered for http only; hidden, the box stays
  // ticked so the stored value reads as on.
  HWND incremental = GetDlgItem(page, IDX_INCREMENTAL);
  EnableWindow(incremental, kind == vxh::kUrlHttp);
  // The box's own style bit is read because IsWindowVisible would also answer false while the page
  // around it is still hidden, as it is during WM_INITDIALOG.
  if (!(GetWindowLongA(incremental, GWL_STYLE) & WS_VISIBLE)) CheckDlgButton(page, IDX_INCREMENTAL, BST_CHECKED);
}

void InitTitleUrl(HWND page) {
  InitPage(page);
  ProxyProfile& p = Profile();
  SendDlgItemMessageA(page, IDE_DESCRIPTION, EM_LIMITTEXT, PROXY_DESCRIPTION_LEN, 0);
  SetDlgItemTextA(page, IDE_DESCRIPTION, p.Description);
  for (const char* scheme : kSchemes) SendDlgItemMessageA(page, IDC_LOG_SCHEME, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(scheme));
  std::string path;
  // SplitUrl takes the scheme off: the combo shows it, the edit field gets the rest, and Apply
  // joins the two again with MakeUrl.
  g_title.kind = vxh::SplitUrl(&path, p.LogFilePath);
  // The ODBC source keeps its whole stored text.
  if (g_title.kind == vxh::kUrlOdbc) path = p.LogFilePath;
  SendDlgItemMessageA(page, IDE_LOG_PATH, EM_LIMITTEXT, PROXY_PATH_LEN - 1, 0);
  SetDlgItemTextA(page, IDE_LOG_PATH, path.c_str());
  CheckDlgButton(page, IDX_INCREMENTAL, p.IncrementalUpdate ? BST_CHECKED : BST_UNCHECKED);
  for (WORD id : kFormatTexts) {
    char text[64];
    lstrcpynA(text, vxlog::LoadLngString(id, 0), sizeof text);
    SendDlgItemMessageA(page, IDC_LOG_FORMAT, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }
  // A stored format outside the table, such as 8, shows entry 0, and Apply then saves 0 in its
  // place.
  SendDlgItemMessageA(page, IDC_LOG_FORMAT, CB_SETCURSEL, p.LogFileFormat < kFormatCount ? p.LogFileFormat : 0, 0);
  // Comes last, because it selects an entry in the scheme combo filled above and may override the
  // incremental tick just set from the profile.
  ShowKind(page);
}

std::string FieldText(HWND page, int id, int size) {
  // The size counts the terminator, so at most size - 1 characters come back: a field holding
  // "abcdef" read with size 4 gives "abc". An empty field gives an empty string.
  std::string text(static_cast<size_t>(size), '\0');
  text.resize(static_cast<size_t>(GetDlgItemTextA(page, id, text.data(), size)));
  return text;
}

// The value of `key` in an ODBC connection text ("KEY=value;..."), keys
// compared without regard to case; empty when absent.
std::string ConnectionValue(const std::string& text, const char* key) {
  // For "DSN=web;UID=bob" and the key "uid", the first item ends at 7 and does not match, the
  // search goes on at 8, and "UID=bob" splits at its first '=' to give "bob". Items without '='
  // are passed over and the first match wins.
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(';', at);
    if (end == std::string::npos) end = text.size();
    const std::string item = text.substr(at, end - at);
    const size_t eq = item.find('=');
    if (eq != std::string::npos && _stricmp(item.substr(0, eq).c_str(), key) == 0) return item.substr(eq + 1);
    at = end + 1;
  }
  return "";
}

// What the button opens follows g_title.kind: a file dialog, the ODBC source chooser or a server
// login. Cancelling it changes neither path nor login. A chosen path goes to the edit field and
// waits there for Apply, while a user name and password go straight to the working copy.
void Browse(HWND page) {
  ProxyProfile& p = Profile();
  std::string path = FieldText(page, IDE_LOG_PATH, PROXY_PATH_LEN);
  if (g_title.kind == vxh::kUrlFile) {
    char chosen[MAX_PATH];
    lstrcpynA(chosen, path.c_str(), sizeof chosen);
    if (vxlog::ChooseLogFileName(page, chosen)) SetDlgItemTextA(page, IDE_LOG_PATH, chosen);
  } else if (g_title.kind == vxh::kUrlOdbc) {
    char connection[299] = "";
    if (!ProxChooseOdbcSource(page, connection)) return;
    // Only the source's name goes into the path: the completed text may
    // hold a password in the clear, which goes to the profile's login,
    // stored scrambled.
    const std::string dsn = ConnectionValue(connection, "DSN");
    lstrcpynA(p.LogFileUsername, ConnectionValue(connection, "UID").c_str(), sizeof p.LogFileUsername);
    std::string password = ConnectionValue(connection, "PWD");
    lstrcpynA(p.LogFilePassword, password.c_str(), sizeof p.LogFilePassword);
    SecureZeroMemory(password.data(), password.size());
    SecureZeroMemory(connection, sizeof connection);
    SetDlgItemTextA(page, IDE_LOG_PATH, ("odbc:DSN=" + dsn).c_str());
  } else {
    vxh::LoginRecord login = {};
    login.mode = 1;
    lstrcpynA(login.user, p.LogFileUsername, sizeof login.user);
    lstrcpynA(login.password, p.LogFilePassword, sizeof login.password);
    char remote[VXUI_PATH_LEN];
    lstrcpynA(remote, path.c_str(), sizeof remote);
    // For FTP the dialog can change the path in remote through this pointer, which is good for the
    // modal call alone. For HTTP it is null, and the path field stays as typed.
    login.remote_path = g_title.kind == vxh::kUrlFtp ? remote : nullptr;
    const WORD tpl = g_title.kind == vxh::kUrlFtp ? IDD_FTP_LOGIN : IDD_HTTP_LOGIN;
    if (vxh::RunLoginDialog(page, vxlog::module().language, vxlog::GetDialogTemplate(tpl), &login) != 1) return;
    lstrcpynA(p.LogFileUsername, login.user, sizeof p.LogFileUsername);
    lstrcpynA(p.LogFilePassword, login.password, sizeof p.LogFilePassword);
    if (login.remote_path) SetDlgItemTextA(page, IDE_LOG_PATH, remote);
  }
}

void SchemeChanged(HWND page) {
  const LRESULT at = SendDlgItemMessageA(page, IDC_LOG_SCHEME, CB_GETCURSEL, 0, 0);
  // Choosing the current scheme again must not wipe the login. From an ODBC source, kind 4, each
  // of the three entries counts as a change.
  if (at < 0 || at > 2 || at == g_title.kind) return;
  g_title.kind = static_cast<int>(at);
  // A login belongs to the server it was given for.
  ProxyProfile& p = Profile();
  SecureZeroMemory(p.LogFileUsername, sizeof p.LogFileUsername);
  SecureZeroMemory(p.LogFilePassword, sizeof p.LogFilePassword);
  ShowKind(page);
}

int Complain(HWND page, int field, WORD text_id, WORD caption_id) {
  vxlog::MessageBoxById(page, text_id, caption_id, MB_OK | MB_ICONEXCLAMATION);
  SetFocus(GetDlgItem(page, field));
  return 0;
}

// The page's checks; on success its fields go to the profile. 1 when they
// did.
int Apply(HWND page) {
  ProxyProfile& p = Profile();
  // The checks come before the first write, so a refused page leaves the profile's description,
  // path and format as they were.
  const std::string description = FieldText(page, IDE_DESCRIPTION, PROXY_DESCRIPTION_LEN);
  if (description.empty()) return Complain(page, IDE_DESCRIPTION, IDS_DESCRIPTION_TEXT, IDS_DESCRIPTION_CAPTION);
  const std::string path = FieldText(page, IDE_LOG_PATH, PROXY_PATH_LEN);
  if (path.empty()) return Complain(page, IDE_LOG_PATH, IDS_PATH_TEXT, IDS_PATH_CAPTION);
  std::string url;
  if (!vxh::MakeUrl(g_title.kind, path, &url) || url.size() >= sizeof p.LogFilePath)
    return Complain(page, IDE_LOG_PATH, IDS_URL_TEXT, IDS_URL_CAPTION);
  lstrcpynA(p.Description, description.c_str(), sizeof p.Description);
  lstrcpynA(p.LogFilePath, url.c_str(), sizeof p.LogFilePath);
  p.IncrementalUpdate = IsDlgButtonChecked(page, IDX_INCREMENTAL) == BST_CHECKED ? 1 : 0;
  const LRESULT format = SendDlgItemMessageA(page, IDC_LOG_FORMAT, CB_GETCURSEL, 0, 0);
  p.LogFileFormat = format < 0 ? 0 : static_cast<UINT32>(format);
  return 1;
}

}  // namespace

INT_PTR CALLBACK TitleUrlPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  if (HandlePageMessage(page, message)) return TRUE;
  switch (message) {
    case WM_INITDIALOG: InitTitleUrl(page); return TRUE;
    case WM_DESTROY: DestroyPage(page); return FALSE;
    case WM_COMMAND:
      if (LOWORD(wparam) == IDC_LOG_SCHEME && HIWORD(wparam) == CBN_SELCHANGE) SchemeChanged(page);
      else if (LOWORD(wparam) == IDB_LOG_BROWSE && HIWORD(wparam) == BN_CLICKED) Browse(page);
      return FALSE;
    case WM_NOTIFY: {
      const UINT code = reinterpret_cast<NMHDR*>(lparam)->code;
      if (code == PSN_SETACTIVE) ActivatePage(page, 0);
      // A wizard checks on Next, a sheet as its tab is left and on OK.
      const bool wizard = sheet_state().mode == kSheetNew;
      // PSN_KILLACTIVE goes unchecked in a wizard, so an unfinished page does not hold the user
      // there on the way back. In a sheet, OK sends PSN_KILLACTIVE to the page in front before
      // PSN_APPLY goes out, so a bad field there is complained of once.
      if (code == PSN_WIZNEXT || (code == PSN_KILLACTIVE && !wizard) || code == PSN_APPLY) {
        if (!Apply(page)) return AnswerNotify(page, code == PSN_KILLACTIVE ? TRUE : RefuseChange(page, code));
        // The Database page checks real-time analysis against the log on
        // OK; when it was never opened, its check is made here.
        const ProxyProfile& p = Profile();
        // Comes after Apply, so it judges the path just typed and not the one the sheet was opened
        // with.
        if (code == PSN_APPLY && !sheet_state().database_page && p.Brisklane && p.RealtimeAnalysis &&
            !IsLocalLogPath(p.LogFilePath)) {
          MessageBoxA(page, vxlog::LoadLngString(IDS_REALTIME_LOCAL_ONLY, 0), vxlog::kMessageCaption,
                      MB_OK | MB_ICONEXCLAMATION);
          return AnswerNotify(page, RefuseChange(page, code));
        }
        return AnswerNotify(page, code == PSN_APPLY ? PSNRET_NOERROR : FALSE);
      }
      return FALSE;
    }
    default: return FALSE;
  }
}

INT_PTR CALLBACK DnsPageProc(HWND page, UINT message, WPARAM, LPARAM lparam) {
  if (HandlePageMessage(page, message)) return TRUE;
  switch (message) {
    case WM_INITDIALOG:
      InitPage(page);
      // The position in the combo is the stored DNSLookup value, 0 to 2, so this order must stay.
      for (WORD id : {IDS_DNS_QUICK, IDS_DNS_RESOLVE, IDS_DNS_AUTO})
        SendDlgItemMessageA(page, IDC_DNS_MODE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(vxlog::LoadLngString(id, 0)));
      SendDlgItemMessageA(page, IDC_DNS_MODE, CB_SETCURSEL, Profile().DNSLookup <= 2 ? Profile().DNSLookup : 0, 0);
      return TRUE;
    case WM_DESTROY: DestroyPage(page); return FALSE;
    case WM_NOTIFY: {
      const UINT code = reinterpret_cast<NMHDR*>(lparam)->code;
      if (code == PSN_SETACTIVE) ActivatePage(page, 1);
      // The combo offers no wrong choice, so leaving this page is not refused; no selection at all
      // is saved as 0.
      if (code == PSN_WIZNEXT || code == PSN_KILLACTIVE || code == PSN_APPLY) {
        const LRESULT at = SendDlgItemMessageA(page, IDC_DNS_MODE, CB_GETCURSEL, 0, 0);
        Profile().DNSLookup = static_cast<BYTE>(at < 0 ? 0 : at);
        return AnswerNotify(page, code == PSN_APPLY ? PSNRET_NOERROR : FALSE);
      }
      return FALSE;
    }
    default: return FALSE;
  }
}

}  // namespace vxprox
