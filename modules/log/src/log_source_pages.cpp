// The profile sheet's log source pages: Title, URL for a site on one
// server, List of Servers for a cluster, and the dialog that edits one
// server of the list.
#include <windows.h>

#include <commctrl.h>
#include <shlwapi.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "file_choosers.h"
#include "language.h"
#include "log_ids.h"
#include "module_state.h"
#include "odbc_connection.h"
#include "profile_sheet.h"
#include "settings.h"
#include "small_dialogs.h"
#include "vx_list_view.h"
#include "vx_url_text.h"
#include "vx_windows.h"

namespace vxlog {
namespace {

// Log file formats: the stored value is the row's position.
constexpr WORD kLogFormatNames[] = {11036, 11037, 11038, 11039, 11040, 11041, 11042, 11043, 11079, 11046,
                                    11134, 11044, 11045, 11047, 11048, 11049, 11050, 11051, 11052, 11053,
                                    11054, 11055, 11056, 11057, 11058, 11059, 11060, 11061, 11062, 11063,
                                    11064, 11065, 11066, 11067, 11137, 11136, 11135};
// FillFormats checks stored values against a literal 37, so both numbers must change together when
// a format is added.
static_assert(sizeof kLogFormatNames / sizeof kLogFormatNames[0] == 37);

// Protocols in the order of the combo box; the last only where ODBC loads.
constexpr UINT kProtocols[] = {LOGPROTOCOL_FILE, LOGPROTOCOL_FTP, LOGPROTOCOL_HTTP, LOGPROTOCOL_ODBC};
// Runs parallel to kProtocols: one combo index picks from both, so the two must keep the same
// order.
constexpr const char* kProtocolPrefixes[] = {"file:///", "ftp://", "http://", "odbc:"};

// A protocol not in the table gives 0, the file entry, so the result can always index the tables.
int ProtocolIndex(UINT protocol) {
  for (int i = 0; i < 4; ++i)
    if (kProtocols[i] == protocol) return i;
  return 0;
}

// The row position is what gets stored, so the combo must keep the order of insertion. A stored
// value outside 0 to 36 selects row 0: 36 picks the last format, 37 falls back to the first.
void FillFormats(HWND page, INT32 format) {
  HWND combo = GetDlgItem(page, IDC_LOG_FORMAT);
  char text[kLngStringSize];
  for (WORD id : kLogFormatNames) {
    LoadLngString(id, text);
    // Cuts each caption to 63 characters before it goes into the combo.
    text[63] = '\0';
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }
  SendMessageA(combo, CB_SETCURSEL, format >= 0 && format < 37 ? format : 0, 0);
}

// CB_GETCURSEL answers -1 when nothing is selected; that becomes format 0, so a negative value is
// never stored.
INT32 SelectedFormat(HWND page) {
  const LRESULT i = SendDlgItemMessageA(page, IDC_LOG_FORMAT, CB_GETCURSEL, 0, 0);
  return i >= 0 ? static_cast<INT32>(i) : 0;
}

// The login, details or browse button's caption by protocol.
void SetProtocolButton(HWND page, int button, UINT protocol) {
  const WORD id = protocol == LOGPROTOCOL_FTP ? IDS_BUTTON_DETAILS
                  : protocol == LOGPROTOCOL_HTTP ? IDS_BUTTON_LOGIN
                                                 : IDS_BUTTON_BROWSE;
  SetDlgItemTextA(page, button, LoadLngString(id, 2));
}

// ---- Title, URL --------------------------------------------------------------

UINT g_title_protocol = 0;

// The Title page edits only the first server of the list. The answer can be null, so callers test
// it before use.
ServerInfo* FirstServer() { return ServerList_Get(&sheet_state().profile->Servers, 0); }

void TitleUrlInit(HWND page) {
  AnalysisProfile* p = sheet_state().profile;
  SendDlgItemMessageA(page, IDE_DESCRIPTION, EM_LIMITTEXT, PROFILE_DESCRIPTION_LEN, 0);
  SetDlgItemTextA(page, IDE_DESCRIPTION, p->Description);
  HWND protocols = GetDlgItem(page, IDC_LOG_PROTOCOL);
  // ODBC is last in the table, so leaving it out does not shift the indexes of the other three.
  const int offered = IsODBCAvailable(kOdbcCheckOnce) ? 4 : 3;
  for (int i = 0; i < offered; ++i)
    SendMessageA(protocols, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kProtocolPrefixes[i]));
  g_title_protocol = ServerList_GetProtocol(&p->Servers);
  SendMessageA(protocols, CB_SETCURSEL, ProtocolIndex(g_title_protocol), 0);
  SendDlgItemMessageA(page, IDE_LOG_PATH, EM_LIMITTEXT, SERVERINFO_PATH_LEN, 0);
  FillFormats(page, p->LogFileFormat);
  // An empty list gets one blank server, so that browsing and storing have an entry to write their
  // path and login into.
  if (ServerList_Count(&p->Servers) == 0) {
    ServerList_Init(&p->Servers);
    ServerList_SetProtocol(&p->Servers, sheet_state().protocol);
    ServerList_AddServer(&p->Servers, "", "", "", "");
  }
  char path[SERVERINFO_PATH_LEN] = "";
  if (ServerInfo* first = FirstServer()) ServerInfo_GetPath(first, path);
  SetDlgItemTextA(page, IDE_LOG_PATH, path);
  HWND incremental = GetDlgItem(page, IDX_INCREMENTAL);
  EnableWindow(incremental, g_title_protocol == LOGPROTOCOL_HTTP);
  // Hidden, it stays checked, so the page always stores 1.
  CheckDlgButton(page, IDX_INCREMENTAL,
                 !IsWindowVisible(incremental) || p->IncrementalUpdate ? BST_CHECKED : BST_UNCHECKED);
  // Posted rather than sent, so the caption is set after WM_INITDIALOG has returned.
  PostMessageA(page, kMsgProtocolButton, 0, 0);
}

// Each protocol has its own chooser, and what it accepts goes into the profile at once, not when
// the page is stored. The exception is the path from a login dialog: it returns to the edit field
// only, and TitleUrlStore copies it to the server later.
void TitleUrlBrowse(HWND page) {
  ServerInfo* first = FirstServer();
  if (!first) return;
  char path[MAX_PATH] = "";
  GetDlgItemTextA(page, IDE_LOG_PATH, path, SERVERINFO_PATH_LEN);
  if (g_title_protocol == LOGPROTOCOL_FTP || g_title_protocol == LOGPROTOCOL_HTTP) {
    LoginRecord login = {};
    // The same number picks the dialog template below: 1 for FTP, 2 for HTTP.
    login.mode = g_title_protocol == LOGPROTOCOL_FTP ? 1 : 2;
    char user[SERVERINFO_USER_LEN];
    ServerInfo_GetUsername(first, user);
    lstrcpynA(login.user, user, sizeof login.user);
    // The stored password never goes into the dialog; an empty field keeps it.
    login.remote_path = path;
    const WORD id = login.mode == 1 ? IDD_FTP_LOGIN : IDD_HTTP_LOGIN;
    if (vxh::RunLoginDialog(page, module().language, GetDialogTemplate(id), &login) == 1) {
      ServerInfo_SetUsername(first, login.user);
      if (login.password[0]) ServerInfo_SetPassword(first, login.password);
      SetDlgItemTextA(page, IDE_LOG_PATH, path);
      NoteProfileChanged(page);
    }
    // Reached after OK and after Cancel alike, so a typed password does not stay on the stack
    // either way.
    SecureZeroMemory(login.password, sizeof login.password);
  } else if (g_title_protocol == LOGPROTOCOL_FILE) {
    if (ChooseLogFileName(page, path)) {
      SetDlgItemTextA(page, IDE_LOG_PATH, path);
      ServerInfo_SetPath(first, path);
      NoteProfileChanged(page);
    }
  } else if (g_title_protocol == LOGPROTOCOL_ODBC) {
    char connect[300] = "";
    if (ChooseOdbcSource(page, connect, FALSE)) {
      AnalysisProfile* p = sheet_state().profile;
      // The profile keeps the whole connect string, cut to the field's size; the path below takes
      // only the source name.
      lstrcpynA(p->ODBCDataSource, connect, sizeof p->ODBCDataSource);
      // The name becomes the path only when further keywords follow it.
      const char* dsn = StrStrIA(connect, "DSN=");
      // The search starts 4 characters in, past "DSN=". From "DSN=Logs;UID=web" the name is
      // "Logs"; "DSN=Logs" has no semicolon, so `end` is null and the path stays as it was.
      const char* end = dsn ? strchr(dsn + 4, ';') : nullptr;
      if (end) {
        std::string name(dsn + 4, end);
        SetDlgItemTextA(page, IDE_LOG_PATH, name.c_str());
        ServerInfo_SetPath(first, name.c_str());
      }
      NoteProfileChanged(page);
    }
  }
}

// Checks the page and then stores it; 0 lets the sheet go on, and a refusal answers through
// RefuseStep. The description is written before its check, so a refused step has already changed
// it. The path, protocol, incremental flag and format are written only after all checks have
// passed.
LRESULT TitleUrlStore(HWND page, UINT code) {
  AnalysisProfile* p = sheet_state().profile;
  auto refuse = [&](WORD text, WORD caption) {
    PageMessage(page, text, caption, MB_OK | MB_ICONEXCLAMATION);
    return RefuseStep(page, IDD_TITLE_URL, code);
  };
  char description[PROFILE_DESCRIPTION_LEN + 1] = "";
  GetDlgItemTextA(page, IDE_DESCRIPTION, description, PROFILE_DESCRIPTION_LEN);
  lstrcpynA(p->Description, description, sizeof p->Description);
  if (!description[0]) return refuse(IDS_NO_DESCRIPTION, IDS_NO_DESCRIPTION_CAPTION);
  char path[SERVERINFO_PATH_LEN] = "";
  GetDlgItemTextA(page, IDE_LOG_PATH, path, SERVERINFO_PATH_LEN);
  if (!path[0]) return refuse(IDS_NO_PATH, IDS_NO_PATH_CAPTION);
  std::string lower = path;
  // The cast to unsigned char matters: tolower is undefined for negative values, which a plain
  // char above 127 can be.
  for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  // Matches anywhere in the path and in either case, so "D:\LOG.NSF" is caught. The question only
  // decides whether help opens; the step is refused after Yes and No alike.
  if (lower.find(".nsf") != std::string::npos) {
    if (MessageBoxA(page, LoadLngString(IDS_NSF_TEXT, 0), LoadLngString(IDS_NSF_CAPTION, 1),
                    MB_YESNO | MB_ICONQUESTION) == IDYES) {
      // Swaps the file name and keeps the folder: "C:\App\a.hlp" becomes "C:\App\vxm_dom.hlp".
      // Without a backslash, npos + 1 wraps to 0 and the bare file name is left.
      const std::string help = module().help_file.substr(0, module().help_file.find_last_of('\\') + 1) + "vxm_dom.hlp";
      WinHelpA(page, help.c_str(), HELP_CONTEXT, 12014);
    }
    return RefuseStep(page, IDD_TITLE_URL, code);
  }
  std::string url;
  // Only ODBC is translated. The other protocol constants go to MakeUrl as they are, so their
  // values must equal its URL kinds.
  const int kind = g_title_protocol == LOGPROTOCOL_ODBC ? vxh::kUrlOdbc : static_cast<int>(g_title_protocol);
  // The built URL is not used; only whether the path can form one counts.
  if (!vxh::MakeUrl(kind, path, &url)) return refuse(IDS_BAD_URL_PATH, IDS_BAD_URL_PATH_CAPTION);
  if (ServerInfo* first = FirstServer()) ServerInfo_SetPath(first, path);
  ServerList_SetProtocol(&p->Servers, g_title_protocol);
  p->IncrementalUpdate = IsDlgButtonChecked(page, IDX_INCREMENTAL) == BST_CHECKED ? 1 : 0;
  p->LogFileFormat = SelectedFormat(page);
  return 0;
}

// ---- List of Servers -----------------------------------------------------------

ServerList* g_server_copy = nullptr;  // the list as the page found it, for Cancel
// The row to select again after the list view is refilled, or -1 for none.
int g_selected_server = -1;

// Rebuilds the view from the profile's server list, so row numbers and list indexes agree; the
// commands depend on that when they turn a selected row into a server.
void RefreshServers(HWND page) {
  ServerList* list = &sheet_state().profile->Servers;
  HWND view = GetDlgItem(page, IDC_SERVER_LIST);
  const int count = static_cast<int>(ServerList_Count(list));
  // Asked before the rows are deleted, since an emptied view has no selection left to read. An
  // index that is still too large is dropped by the range test further down.
  if (g_selected_server >= count) g_selected_server = vxh::GetFirstSelectedListItem(view);
  ListView_DeleteAllItems(view);
  for (int i = 0; i < count; ++i) {
    char name[SERVERINFO_NAME_LEN], path[SERVERINFO_PATH_LEN];
    ServerList_GetServerName(list, i, name);
    ServerList_GetPath(list, i, path);
    // The tab separates the two columns. The placeholder is for display only; the stored name
    // stays empty.
    std::string row = std::string(name[0] ? name : "<no name>") + "\t" + path;
    AddTabbedListRow(view, row.c_str());
  }
  if (g_selected_server >= 0 && g_selected_server < count)
    ListView_SetItemState(view, g_selected_server, LVIS_SELECTED, LVIS_SELECTED);
  // Counted after the selection is restored, so the buttons match what the user now sees selected.
  const int selected = vxh::CountSelectedListItems(view);
  EnableWindow(GetDlgItem(page, IDB_SERVER_EDIT), selected == 1);
  EnableWindow(GetDlgItem(page, IDB_SERVER_DELETE), selected >= 1);
}

// Runs the server dialog over `server` until its name is unique in the
// list (`self`: the server's own index, -1 for a new one, which does not
// count). Warns once about a path that another server reads too.
bool EditServer(HWND page, ServerInfo* server, int self) {
  // The dialog writes straight into `server`, so a second round opens with the values just typed.
  // It also means that a false answer can leave changes from an earlier round behind; the caller
  // has to restore or free the server.
  ServerList* list = &sheet_state().profile->Servers;
  for (;;) {
    // Anything but 1 ends the edit, which covers Cancel (0) and a dialog that could not be created
    // (-1).
    if (DialogBoxIndirectParamA(module().language, GetDialogTemplate(IDD_SERVER_LOCATION), page,
                                ServerLocationDlgProc, reinterpret_cast<LPARAM>(server)) != 1)
      return false;
    int same_name = 0, same_path = 0;
    const int count = static_cast<int>(ServerList_Count(list));
    for (int i = 0; i < count; ++i) {
      // Without this skip, an existing server saved under its old name would clash with itself.
      if (i == self) continue;
      const ServerInfo* other = ServerList_Get(list, i);
      // Case does not count, so "Web1" and "WEB1" clash, and so do two servers with empty names.
      if (lstrcmpiA(other->name, server->name) == 0) ++same_name;
      if (lstrcmpiA(other->path, server->path) == 0) ++same_path;
    }
    if (same_name) {
      PageMessage(page, IDS_DUPLICATE_NAME, IDS_DUPLICATE_NAME_CAPTION, MB_OK | MB_ICONEXCLAMATION);
      continue;
    }
    if (same_path) PageMessage(page, IDS_DUPLICATE_PATH, IDS_DUPLICATE_PATH_CAPTION, MB_OK | MB_ICONINFORMATION);
    return true;
  }
}

// Add, edit and delete act directly on the profile's list. The cases that succeed break out to the
// shared end, which marks the profile changed and posts a refresh; a cancelled or impossible
// command returns early and does neither.
void ServerListCommand(HWND page, WORD id) {
  ServerList* list = &sheet_state().profile->Servers;
  HWND view = GetDlgItem(page, IDC_SERVER_LIST);
  switch (id) {
    case IDB_SERVER_ADD: {
      g_selected_server = vxh::GetFirstSelectedListItem(view);
      ServerInfo* server = ServerInfo_New("", "");
      if (!server) return;
      if (!EditServer(page, server, -1)) {
        // The new server is not in the list yet, so it must be freed here; once added, it is left
        // to the list.
        ServerInfo_Free(server);
        return;
      }
      ServerList_Add(list, server);
      // With no row selected, the new server becomes the selection: added to an empty list, the
      // count is 1 and the index 0. An existing selection is kept.
      if (g_selected_server < 0) g_selected_server = static_cast<int>(ServerList_Count(list)) - 1;
      break;
    }
    case IDB_SERVER_EDIT: {
      const int index = vxh::GetFirstSelectedListItem(view);
      ServerInfo* server = index >= 0 ? ServerList_Get(list, index) : nullptr;
      if (!server) return;
      // A snapshot of the whole struct, because EditServer can change the server and still answer
      // false. It is wiped on both ways out.
      ServerInfo saved = *server;
      if (!EditServer(page, server, index)) {
        ServerInfo_Copy(server, &saved);
        SecureZeroMemory(&saved, sizeof saved);
        return;
      }
      SecureZeroMemory(&saved, sizeof saved);
      g_selected_server = index;
      break;
    }
    case IDB_SERVER_DELETE: {
      const int index = vxh::GetFirstSelectedListItem(view);
      if (index < 0 || ServerList_Count(list) == 0) return;
      if (MessageBoxA(page, LoadLngString(IDS_DELETE_SERVER, 0), LoadLngString(IDS_DELETE_SERVER_CAPTION, 1),
                      MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
      ServerList_Delete(list, index);
      break;
    }
    // Other button clicks on the page land here and must not mark the profile changed.
    default: return;
  }
  NoteProfileChanged(page);
  PostMessageA(page, kMsgRefreshServers, 0, 0);
}

// The servers themselves are already in the profile, since each command edits the list in place.
// Only the description, the incremental flag and the format remain to be stored.
LRESULT ServerListStore(HWND page, UINT code) {
  AnalysisProfile* p = sheet_state().profile;
  char description[PROFILE_DESCRIPTION_LEN + 1] = "";
  GetDlgItemTextA(page, IDE_DESCRIPTION, description, PROFILE_DESCRIPTION_LEN);
  lstrcpynA(p->Description, description, sizeof p->Description);
  if (!description[0]) {
    PageMessage(page, IDS_NO_DESCRIPTION, IDS_NO_DESCRIPTION_CAPTION, MB_OK | MB_ICONEXCLAMATION);
    return RefuseStep(page, IDD_SERVER_LIST, code);
  }
  if (ListView_GetItemCount(GetDlgItem(page, IDC_SERVER_LIST)) == 0) {
    PageMessage(page, IDS_NO_SERVERS, IDS_NO_SERVERS_CAPTION, MB_OK | MB_ICONEXCLAMATION);
    return RefuseStep(page, IDD_SERVER_LIST, code);
  }
  // Cleared whatever the profile held before; incremental update is offered only on the Title
  // page, for HTTP.
  p->IncrementalUpdate = 0;
  p->LogFileFormat = SelectedFormat(page);
  return 0;
}

}  // namespace

INT_PTR CALLBACK TitleUrlPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  // Static because the caption is loaded at WM_INITDIALOG and used again when a later title
  // message arrives.
  static char caption[kLngStringSize];
  switch (message) {
    case WM_INITDIALOG:
      InitProfilePage(page, caption);
      TitleUrlInit(page);
      return TRUE;
    case kMsgProfilePageTitle: SetAddProfileTitle(page, caption); return TRUE;
    case kMsgProtocolButton: SetProtocolButton(page, IDB_LOG_BROWSE, g_title_protocol); return TRUE;
    case WM_DESTROY: DestroyProfilePage(page); return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDC_LOG_PROTOCOL:
          if (HIWORD(wparam) == CBN_SELCHANGE) {
            const LRESULT i = SendDlgItemMessageA(page, IDC_LOG_PROTOCOL, CB_GETCURSEL, 0, 0);
            // No selection (-1) falls back to the first entry, file, so the table is never read
            // out of range.
            g_title_protocol = kProtocols[i >= 0 && i < 4 ? i : 0];
            // A login belongs to the server it was given for.
            if (ServerInfo* first = FirstServer()) {
              ServerInfo_SetUsername(first, "");
              ServerInfo_SetPassword(first, "");
            }
            EnableWindow(GetDlgItem(page, IDX_INCREMENTAL), g_title_protocol == LOGPROTOCOL_HTTP);
            PostMessageA(page, kMsgProtocolButton, 0, 0);
            NoteProfileChanged(page);
          }
          return TRUE;
        case IDB_LOG_BROWSE: TitleUrlBrowse(page); return TRUE;
        case IDB_EXAMPLES: ShowModuleHelp(page, 4156, false); return TRUE;
      }
      return FALSE;
    case WM_NOTIFY: {
      const auto* note = reinterpret_cast<const NMHDR*>(lparam);
      switch (note->code) {
        case PSN_SETACTIVE: ActivateProfilePage(page, IDD_TITLE_URL); return AnswerNotify(page, 0);
        case PSN_WIZNEXT:
        case PSN_WIZFINISH:
        // Next, Finish and Apply share one check-and-store; its result goes back to the sheet
        // through AnswerNotify.
        case PSN_APPLY: return AnswerNotify(page, TitleUrlStore(page, note->code));
        case PSN_RESET:
          sheet_state().result = 0;
          ServerList_FreeContents(&sheet_state().profile->Servers);
          return AnswerNotify(page, 0);
        case PSN_HELP: ShowModuleHelp(page, 4003, false); return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}

// Commands change the profile's list while the page is open, so the page copies the list at the
// start and puts it back when the sheet is cancelled.
INT_PTR CALLBACK ServerListPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  static char caption[kLngStringSize];
  switch (message) {
    case WM_INITDIALOG: {
      InitProfilePage(page, caption);
      AnalysisProfile* p = sheet_state().profile;
      g_server_copy = ServerList_New();
      if (g_server_copy) ServerList_Copy(g_server_copy, &p->Servers);
      g_selected_server = -1;
      SendDlgItemMessageA(page, IDE_DESCRIPTION, EM_LIMITTEXT, PROFILE_DESCRIPTION_LEN, 0);
      SetDlgItemTextA(page, IDE_DESCRIPTION, p->Description);
      HWND view = GetDlgItem(page, IDC_SERVER_LIST);
      RECT box;
      GetClientRect(view, &box);
      char header[kLngStringSize * 2 + 16];
      char name[kLngStringSize];
      LoadLngString(IDS_SERVER_NAME_COLUMN, name);
      // Each column is "width,title", with a tab between columns. In a view 400 pixels wide the
      // columns take 75 and 320, which leaves 5 spare.
      snprintf(header, sizeof header, "75,%s\t%ld,%s", name, static_cast<long>(box.right - 80),
               LoadLngString(IDS_SERVER_PATH_COLUMN, 2));
      vxh::InsertListColumns(view, header);
      EnableWindow(GetDlgItem(page, IDB_SERVER_EDIT), FALSE);
      EnableWindow(GetDlgItem(page, IDB_SERVER_DELETE), FALSE);
      FillFormats(page, p->LogFileFormat);
      PostMessageA(page, kMsgRefreshServers, 0, 0);
      return TRUE;
    }
    case kMsgProfilePageTitle: SetAddProfileTitle(page, caption); return TRUE;
    case kMsgRefreshServers: RefreshServers(page); return TRUE;
    case WM_DRAWITEM:
      if (wparam == IDC_SERVER_LIST) {
        DrawStateListViewItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
        return TRUE;
      }
      return FALSE;
    case WM_DESTROY:
      DestroyProfilePage(page);
      // The sheet sends PSN_RESET before it destroys its pages, so the copy is still there when
      // Cancel needs it.
      if (g_server_copy) ServerList_Free(g_server_copy);
      g_server_copy = nullptr;
      return FALSE;
    case WM_COMMAND:
      // Edit and combo boxes send WM_COMMAND too, with other codes; the test keeps their
      // notifications out of the button handling.
      if (HIWORD(wparam) == BN_CLICKED) ServerListCommand(page, LOWORD(wparam));
      return FALSE;
    case WM_NOTIFY: {
      const auto* note = reinterpret_cast<const NMHDR*>(lparam);
      // The list view's notifications are dealt with first and never reach the sheet codes below.
      if (note->idFrom == IDC_SERVER_LIST) {
        if (note->code == LVN_ITEMCHANGED) {
          const int selected = vxh::CountSelectedListItems(note->hwndFrom);
          // Editing needs exactly one row, deleting at least one; RefreshServers applies the same
          // rule after a refill.
          EnableWindow(GetDlgItem(page, IDB_SERVER_EDIT), selected == 1);
          EnableWindow(GetDlgItem(page, IDB_SERVER_DELETE), selected >= 1);
        }
        return FALSE;
      }
      switch (note->code) {
        case PSN_SETACTIVE: ActivateProfilePage(page, IDD_SERVER_LIST); return AnswerNotify(page, 0);
        case PSN_WIZNEXT:
        case PSN_WIZFINISH:
        case PSN_APPLY: return AnswerNotify(page, ServerListStore(page, note->code));
        case PSN_RESET:
          sheet_state().result = 0;
          // If the copy could not be made at the start, Cancel leaves the edited list as it is.
          if (g_server_copy) ServerList_Copy(&sheet_state().profile->Servers, g_server_copy);
          return AnswerNotify(page, 0);
        case PSN_HELP: ShowModuleHelp(page, 7020, true); return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}

// Edits the server whose pointer arrives in lparam. The pointer is kept in the dialog's user data
// and must stay valid until the modal dialog ends. The server is written on OK only, and names are
// not checked here: EditServer compares them afterwards and opens the dialog again on a clash.
INT_PTR CALLBACK ServerLocationDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowLongPtrA(dialog, DWLP_USER, lparam);
      auto* server = reinterpret_cast<ServerInfo*>(lparam);
      if (sheet_state().bold_font) {
        vxh::SwitchFontToBold(dialog, 30001, sheet_state().bold_font);
        vxh::SwitchFontToBold(dialog, 30002, sheet_state().bold_font);
      }
      SendDlgItemMessageA(dialog, IDE_LOG_PATH, EM_LIMITTEXT, SERVERINFO_PATH_LEN, 0);
      char name[SERVERINFO_NAME_LEN], path[SERVERINFO_PATH_LEN];
      ServerInfo_GetName(server, name);
      ServerInfo_GetPath(server, path);
      SetDlgItemTextA(dialog, IDE_SERVER_NAME, name);
      SetDlgItemTextA(dialog, IDE_LOG_PATH, path);
      vxh::CenterDialog(dialog);
      return TRUE;
    }
    case WM_COMMAND: {
      auto* server = reinterpret_cast<ServerInfo*>(GetWindowLongPtrA(dialog, DWLP_USER));
      switch (LOWORD(wparam)) {
        case IDB_LOG_BROWSE: {
          char path[MAX_PATH] = "";
          GetDlgItemTextA(dialog, IDE_LOG_PATH, path, SERVERINFO_PATH_LEN);
          // Browsing changes only the edit field, so Cancel still leaves the server's path alone.
          if (ChooseLogFileName(dialog, path)) SetDlgItemTextA(dialog, IDE_LOG_PATH, path);
          return TRUE;
        }
        case IDB_EXAMPLES: ShowModuleHelp(dialog, 7027, true); return TRUE;
        case IDB_HELP: ShowModuleHelp(dialog, 7021, true); return TRUE;
        case IDOK: {
          char name[SERVERINFO_NAME_LEN] = "", path[SERVERINFO_PATH_LEN] = "";
          GetDlgItemTextA(dialog, IDE_SERVER_NAME, name, sizeof name);
          GetDlgItemTextA(dialog, IDE_LOG_PATH, path, sizeof path);
          ServerInfo_SetName(server, name);
          ServerInfo_SetPath(server, path);
          // EditServer takes 1 as accepted; Cancel ends with 0.
          EndDialog(dialog, 1);
          return TRUE;
        }
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}

}  // namespace vxlog
