// The FTP browser (ftp_browser.h): the engine lists the folder into two
// files, a short one of names and a long one of the server's lines, which
// say what is a folder.
#include "ftp_browser.h"

#include <commctrl.h>

#include <fstream>
#include <sstream>
#include <string>

#include "brokkan_url.h"
#include "ftp_listing.h"
#include "language.h"
#include "module_state.h"
#include "prox_ids.h"
#include "vx_list_view.h"
#include "vx_ui.h"

// The engine's text of its last transfer failure (104 bytes at most).
extern "C" BROKKAN_API void WINAPI RIR_GetURLErrMsg(char* buffer);

namespace vxprox {
namespace {

// State image numbers count from 1, with 0 meaning no picture, and are kept in four bits of a
// row's state, so none may exceed 15. RowState reads them back, which makes them the only record
// of what kind of row it is.
constexpr int kUpState = 12, kFolderState = 13, kFileState = 14;
constexpr int kNameWidth = 400;

// The browser's state while it is open.
struct Browser {
  // The caller's record, not a copy: its user and password serve each listing, and its path
  // changes only in TakeChosenPath, so a cancelled dialog leaves it as it was.
  ProxLoginRecord* login = nullptr;
  FtpLocation at;  // the host, the current folder and the chosen file
  HIMAGELIST states = nullptr;
};
// Points at a local of ProxShowFtpBrowser while its modal dialog runs. Not being null also marks a
// browser as open, which is how a second one is turned away.
Browser* g_browser = nullptr;

// `opened` tells a file that could not be opened from an empty one, since both give an empty
// string. Binary mode keeps the CRs, which the listing code strips itself.
std::string ReadWhole(const std::string& path, bool* opened) {
  std::ifstream in(path, std::ios::binary);
  *opened = in.is_open();
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

HWND List(HWND dialog) { return GetDlgItem(dialog, IDL_FTP_FILES); }

void AddRow(HWND list, const std::string& name, int state) {
  LVITEMA item{};
  item.mask = LVIF_TEXT | LVIF_STATE;
  // The present count is one past the last index, so the row is asked for at the end and folders
  // stay ahead of files.
  item.iItem = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
  item.pszText = const_cast<char*>(name.c_str());
  item.state = INDEXTOSTATEIMAGEMASK(state);
  item.stateMask = LVIS_STATEIMAGEMASK;
  SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
}

// The one column reaches the list's right edge (less a vertical scroll bar
// once the rows need one), so no blank header stands beside it.
void FitNameColumn(HWND list) {
  RECT r{};
  GetClientRect(list, &r);
  SendMessageA(list, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(r.right > kNameWidth ? r.right : kNameWidth, 0));
}

// Names come back cut to 259 characters and a null, the size of the buffer.
std::string RowText(HWND list, int row) {
  char text[MAX_PATH] = "";
  LVITEMA item{};
  item.pszText = text;
  item.cchTextMax = sizeof text;
  SendMessageA(list, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
  return text;
}

// The mask leaves only bits 12 to 15, so a folder row gives 0xD000, and shifted by 12 that is 13,
// kFolderState.
int RowState(HWND list, int row) {
  return static_cast<int>(SendMessageA(list, LVM_GETITEMSTATE, row, LVIS_STATEIMAGEMASK) >> 12);
}

// A start of -1 searches from the first row on, and a result of -1 means that nothing is selected.
int SelectedRow(HWND list) {
  return static_cast<int>(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

// The folder and file in the path line; a start that does not fit gives
// way to "..." one character at a time.
void ShowPathLine(HWND dialog) {
  HWND line = GetDlgItem(dialog, IDT_FTP_PATH);
  std::string text = FtpFolderAndFile(g_browser->at.folder, g_browser->at.file);
  RECT r;
  GetClientRect(line, &r);
  HDC dc = GetDC(line);
  // A fresh device context has the system font, so the control's own font must be selected or the
  // widths measured would not be those drawn.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(line, WM_GETFONT, 0, 0)));
  auto wide = [&](const std::string& t) {
    SIZE s{};
    GetTextExtentPoint32A(dc, t.c_str(), static_cast<int>(t.size()), &s);
    return s.cx > r.right;
  };
  // Characters go from the front because the end, with the file name, matters most: a long
  // "/pub/logs/a.log" may end up as ".../logs/a.log". At least one is dropped, and the loop stops
  // with "..." alone if nothing else fits.
  if (wide(text)) {
    std::string rest = text;
    do rest.erase(0, 1);
    while (!rest.empty() && wide("..." + rest));
    text = "..." + rest;
  }
  // The control's font is put back out of the context before the context is released.
  SelectObject(dc, old);
  ReleaseDC(line, dc);
  SetWindowTextA(line, text.c_str());
}

// The path the browser hands back: host, folder and file.
void TakeChosenPath() {
  // A path of more than 299 characters is cut to fit the record, and the terminating null is
  // written in either case.
  lstrcpynA(g_browser->login->path, JoinFtpPath(g_browser->at).c_str(), sizeof g_browser->login->path);
}

// A double-click: a file is chosen; a folder or ".." is opened, and a
// folder that cannot be listed ends the browser.
void Open(HWND dialog, int row) {
  HWND list = List(dialog);
  if (row < 0) return;
  const int state = RowState(list, row);
  if (state == kFileState) {
    g_browser->at.file = RowText(list, row);
    TakeChosenPath();
    EndDialog(dialog, 1);
    return;
  }
  if (state == kUpState) g_browser->at.folder = FtpParentFolder(g_browser->at.folder);
  else if (state == kFolderState) g_browser->at.folder = FtpChildFolder(g_browser->at.folder, RowText(list, row));
  else return;
  // The old file name belonged to the folder just left; kept, it would be joined to the new one in
  // the path line and in the path handed back.
  g_browser->at.file.clear();
  // ProxFtpListFolder has already told the user about a failure, so the dialog only has to end,
  // with 0 for nothing chosen.
  if (ProxFtpListFolder(dialog) == -1) EndDialog(dialog, 0);
  else ShowPathLine(dialog);
}

bool Start(HWND dialog, ProxLoginRecord* login) {
  g_browser->login = login;
  g_browser->at = SplitFtpPath(login->path);
  HWND list = List(dialog);
  // The bitmap is cut into pictures 16 pixels wide, and its magenta pixels become transparent.
  g_browser->states = ImageList_LoadImageA(vxlog::module().instance, MAKEINTRESOURCEA(IDB_FTP_STATES), 16, 0,
                                           RGB(255, 0, 255), IMAGE_BITMAP, LR_CREATEDIBSECTION);
  if (g_browser->states) SendMessageA(list, LVM_SETIMAGELIST, LVSIL_STATE, reinterpret_cast<LPARAM>(g_browser->states));
  LVCOLUMNA column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  column.cx = kNameWidth;
  column.pszText = const_cast<char*>("Filename");
  SendMessageA(list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
  FitNameColumn(list);
  SetDlgItemTextA(dialog, IDT_FTP_HOST, g_browser->at.host.c_str());
  ShowPathLine(dialog);
  // The folder is listed before the search below, which needs the rows. False makes FtpBrowseDlg
  // end the dialog with 0.
  if (ProxFtpListFolder(dialog) == -1) return false;
  LVFINDINFOA find{};
  find.flags = LVFI_STRING;
  find.psz = g_browser->at.file.c_str();
  // An empty name is not searched for, so no row is selected then. Otherwise the search begins
  // before the first row, and the row found is selected, focused and scrolled into view.
  const int row = g_browser->at.file.empty()
                      ? -1
                      : static_cast<int>(SendMessageA(list, LVM_FINDITEMA, static_cast<WPARAM>(-1),
                                                      reinterpret_cast<LPARAM>(&find)));
  if (row >= 0) {
    LVITEMA item{};
    item.state = item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
    SendMessageA(list, LVM_ENSUREVISIBLE, row, FALSE);
  }
  // Drawn again because the listing may have replaced at.folder with the engine's form of it.
  ShowPathLine(dialog);
  return true;
}

void OnListNotify(HWND dialog, const NMHDR* note) {
  HWND list = List(dialog);
  if (note->code == LVN_ITEMCHANGED) {
    // The selection is read from the list rather than from the notification, as a change is also
    // reported for the row that loses it. With no selection, or on "..", the file name becomes
    // empty; a folder row's name is taken as a file's is.
    const int row = SelectedRow(list);
    g_browser->at.file = row >= 0 && RowState(list, row) != kUpState ? RowText(list, row) : std::string();
  } else if (note->code == NM_DBLCLK) {
    // iItem is -1 when the double-click missed the rows; the selected row then serves, and Open
    // ignores a -1 that still remains.
    const int row = reinterpret_cast<const NMITEMACTIVATE*>(note)->iItem;
    Open(dialog, row >= 0 ? row : SelectedRow(list));
    // Open may have shown a message box, which dispatches messages of its own, so the window and
    // the state are checked again before they are used.
    if (!IsWindow(dialog) || !g_browser) return;
  }
  ShowPathLine(dialog);
}

}  // namespace

bool BrowseFromLoginDialog(HWND owner, vxh::LoginRecord* login) {
  if (!login || !login->remote_path) return false;
  // The browser works on this copy, so the login dialog's path is written only when it returns 1.
  ProxLoginRecord record{};
  record.kind = 1;
  lstrcpynA(record.user, login->user, sizeof record.user);
  lstrcpynA(record.password, login->password, sizeof record.password);
  lstrcpynA(record.path, login->remote_path, sizeof record.path);
  const bool chosen = ProxShowFtpBrowser(owner, &record) == 1;
  if (chosen) VXUI_BufCopy(login->remote_path, record.path, VXUI_PATH_LEN);
  // The record is not read again, so a plain memset could be optimised away and leave the password
  // on the stack; SecureZeroMemory is not.
  SecureZeroMemory(record.password, sizeof record.password);
  return chosen;
}

}  // namespace vxprox

using namespace vxprox;

extern "C" int WINAPI ProxShowFtpBrowser(HWND owner, ProxLoginRecord* login) {
  if (!login || g_browser) return 0;
  LPCDLGTEMPLATEA dialog = vxlog::GetDialogTemplate(IDD_FTP_BROWSER);
  if (!dialog) return 0;
  // A local is enough for the state, because the modal call below returns only once the dialog has
  // ended. g_browser must be set before that call, since FtpBrowseDlg ignores messages without it.
  Browser browser;
  g_browser = &browser;
  const INT_PTR result = DialogBoxIndirectParamA(vxlog::module().instance, dialog, owner, FtpBrowseDlg,
                                                 reinterpret_cast<LPARAM>(login));
  g_browser = nullptr;
  if (browser.states) ImageList_Destroy(browser.states);
  // A dialog that could not be created gives -1, which counts as nothing chosen.
  return result == 1 ? 1 : 0;
}

extern "C" int WINAPI ProxFtpListFolder(HWND browser) {
  if (!g_browser) return -1;
  ProxLoginRecord* login = g_browser->login;
  // The buffer goes both ways: the engine gets the folder in it with its size, and what it holds
  // afterwards becomes at.folder, but only after a successful listing.
  char folder[300];
  lstrcpynA(folder, g_browser->at.folder.c_str(), sizeof folder);
  char short_path[MAX_PATH] = "", long_path[MAX_PATH] = "";
  HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  const int listed = RIR_GetFTPDirectory(g_browser->at.host.c_str(), login->user, login->password, folder,
                                         sizeof folder, short_path, long_path);
  SetCursor(old);
  if (listed != 0) {
    char error[256] = "";
    RIR_GetURLErrMsg(error);
    char text[vxlog::kLngStringSize];
    // The engine's own text comes first and the module's string only fills in. It is copied into
    // `error` because `text` is used again for the caption.
    if (!error[0]) lstrcpynA(error, vxlog::LoadLngString(IDS_FTP_CANNOT_OPEN, text), sizeof error);
    MessageBoxA(browser, error, vxlog::LoadLngString(IDS_FTP_TRANSFER_ERROR, text), MB_OK | MB_ICONEXCLAMATION);
    return -1;
  }
  g_browser->at.folder = folder;
  HWND list = List(browser);
  SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
  bool short_open = false, long_open = false;
  const std::string names = ReadWhole(short_path, &short_open), lines = ReadWhole(long_path, &long_open);
  // Both files are deleted before the check below, so neither is left behind when the other could
  // not be opened.
  DeleteFileA(short_path);
  DeleteFileA(long_path);
  if (!short_open || !long_open) return 0;
  // "/" and an empty folder have nothing above them and get no ".." row; "/pub", with four
  // characters, does.
  if (g_browser->at.folder.size() > 1) AddRow(list, "..", kUpState);
  for (const FtpEntry& entry : ClassifyFtpListing(names, lines))
    AddRow(list, entry.name, entry.folder ? kFolderState : kFileState);
  // Fitted after the rows are in, because only then is it settled whether a scroll bar narrows the
  // client area.
  FitNameColumn(list);
  return 0;
}

extern "C" INT_PTR CALLBACK FtpBrowseDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  // The dialog's messages mean nothing without the state they work on, so they get the default
  // handling.
  if (!g_browser) return FALSE;
  switch (message) {
    case WM_INITDIALOG:
      VXUI_CenterDialog(dialog);
      if (!Start(dialog, reinterpret_cast<ProxLoginRecord*>(lparam))) EndDialog(dialog, 0);
      return TRUE;
    case WM_MEASUREITEM: {
      auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lparam);
      if (item->CtlID != IDL_FTP_FILES) return FALSE;
      HDC screen = GetDC(nullptr);
      HGDIOBJ old = SelectObject(screen, GetStockObject(DEFAULT_GUI_FONT));
      TEXTMETRICA tm{};
      GetTextMetricsA(screen, &tm);
      SelectObject(screen, old);
      ReleaseDC(nullptr, screen);
      // Rows are never lower than the 16 pixels of the state pictures: a font height of 13 gives
      // 16, one of 20 gives 18.
      item->itemHeight = static_cast<UINT>(tm.tmHeight - 2 > 16 ? tm.tmHeight - 2 : 16);
      return TRUE;
    }
    case WM_DRAWITEM:
      if (wparam != IDL_FTP_FILES) return FALSE;
      vxh::DrawListViewStateItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
      return TRUE;
    case WM_NOTIFY: {
      const auto* note = reinterpret_cast<const NMHDR*>(lparam);
      if (note->idFrom != IDL_FTP_FILES) return FALSE;
      OnListNotify(dialog, note);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        // OK takes whatever the path line stands for at that moment, while a double-click on a
        // file sets the name first.
        case IDOK:
          TakeChosenPath();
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
