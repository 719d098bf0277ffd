/*
 * Lets the user pick a file or a folder through the system dialogs, and joins the texts of two
 * edits into one path. ChooseLogFileName works out a starting folder and name, passes them to
 * ChooseFileDlg and remembers the folder of the chosen file for next time. ChooseFileDlg writes to
 * both buffers even when the user cancels, so callers should go by its result. The two callbacks
 * only adjust the system dialogs as they open.
 */
#include "file_choosers.h"

#include <direct.h>
#include <commdlg.h>
#include <cderr.h>
#include <shlobj.h>

#include <cstring>
#include <string>

#include "language.h"
#include "shared_ids.h"
#include "module_state.h"
#include "quillan.h"
#include "vx_paths.h"
#include "vx_windows.h"

namespace vxlog {
namespace {

// The OK button reads "Select".
UINT_PTR CALLBACK SelectButtonHook(HWND hook, UINT message, WPARAM, LPARAM lparam) {
  // An Explorer-style hook receives a child window of the dialog, so the button is reached through
  // its parent. The message is tested first because lparam points to an OFNOTIFY only for
  // WM_NOTIFY.
  if (message == WM_NOTIFY && reinterpret_cast<const OFNOTIFYA*>(lparam)->hdr.code == CDN_INITDONE)
    SendMessageA(GetParent(hook), CDM_SETCONTROLTEXT, IDOK, reinterpret_cast<LPARAM>("Select"));
  return 0;
}

int CALLBACK CenterBrowseCallback(HWND browser, UINT message, LPARAM, LPARAM) {
  if (message == BFFM_INITIALIZED) vxh::CenterDialog(browser);
  return 0;
}

}  // namespace

int ChooseFileDlg(HWND owner, char* path, char* folder, const char* default_name, const char* filter,
                  const char* title, int open) {
  char filters[512] = "";
  // One byte less than the buffer, which leaves room for the second terminator written below.
  lstrcpynA(filters, filter ? filter : "", sizeof filters - 1);
  // Measured before the separators become zeros, since strlen would then stop at the first one.
  // "Logs", 0x01, "*.log" turns into two strings followed by the empty string that ends the list.
  const size_t filter_length = strlen(filters);
  for (size_t i = 0; i < filter_length; ++i)
    if (filters[i] == '\x01') filters[i] = '\0';
  filters[filter_length + 1] = '\0';
  // The default extension: after the first "*." of the first pattern.
  char extension[16] = "";
  const char* pattern = filters + strlen(filters) + 1;
  if (const char* star = strstr(pattern, "*.")) {
    size_t n = 0;
    // "*.log;*.txt" gives "log", while "*.*" gives nothing and so no default extension. At most 15
    // characters are taken.
    for (star += 2; star[n] && star[n] != ';' && star[n] != '*' && star[n] != '?' && n + 1 < sizeof extension; ++n)
      extension[n] = star[n];
    extension[n] = '\0';
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    // An existing file decides the folder; otherwise the path is built from the folder and the
    // default name.
    if (path[0] && vxh::FileExists(path)) {
      lstrcpynA(folder, vxh::GetPathFolder(path).c_str(), MAX_PATH);
    } else {
      lstrcpynA(path, vxh::BuildProgramPath(folder, default_name ? default_name : "").c_str(), MAX_PATH);
    }
    const size_t n = strlen(folder);
    if (n > 0 && folder[n - 1] == '\\') folder[n - 1] = '\0';
    char file_title[MAX_PATH];
    lstrcpynA(file_title, vxh::GetPathFileName(path).c_str(), sizeof file_title);
    OPENFILENAMEA dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filters;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = path;
    dialog.nMaxFile = MAX_PATH;
    dialog.lpstrFileTitle = file_title;
    dialog.nMaxFileTitle = sizeof file_title;
    dialog.lpstrInitialDir = folder;
    dialog.lpstrTitle = title;
    dialog.lpstrDefExt = extension[0] ? extension : nullptr;
    dialog.lpfnHook = SelectButtonHook;
    dialog.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_LONGNAMES |
                   (open ? OFN_FILEMUSTEXIST : 0);
    const BOOL chosen = open ? GetOpenFileNameA(&dialog) : GetSaveFileNameA(&dialog);
    // Only a file name the dialog rejects leads to a second try. A cancel or another error returns
    // 0 here.
    if (chosen || CommDlgExtendedError() != FNERR_INVALIDFILENAME) return chosen;
    // A name the dialog cannot take: start over from nothing.
    path[0] = folder[0] = '\0';
    default_name = "";
  }
  return 0;
}

int BrowseForFolder(HWND owner, char* folder, void*, const char* title) {
  char display[MAX_PATH] = "";
  BROWSEINFOA browse = {};
  browse.hwndOwner = owner;
  browse.pszDisplayName = display;
  browse.lpszTitle = title;
  browse.ulFlags = BIF_RETURNONLYFSDIRS;
  browse.lpfn = CenterBrowseCallback;
  LPITEMIDLIST item = SHBrowseForFolderA(&browse);
  if (!item) return 0;
  // Fails for an item that has no file system path, and the result is then 0 as for a cancel.
  const BOOL found = SHGetPathFromIDListA(item, folder);
  // The item list belongs to the caller and is freed whether or not a path was found.
  CoTaskMemFree(item);
  return found ? 1 : 0;
}

void JoinFolderAndFile(HWND dialog, int folder_id, int file_id, char* out) {
  char first[128] = "", second[128] = "";
  GetDlgItemTextA(dialog, folder_id, first, sizeof first);
  // Without this edit the second text stays empty, and the separator is still added: "C:\LOGS"
  // gives "C:\LOGS\".
  if (HWND file = GetDlgItem(dialog, file_id)) GetWindowTextA(file, second, sizeof second);
  out[0] = '\0';
  if (!first[0]) return;
  std::string joined = first;
  // A first text without any backslash is joined with a slash, as a URL needs.
  const char separator = strchr(first, '\\') ? '\\' : '/';
  const char last = joined.back();
  if (last != '\\' && last != '/' && second[0] != '\\' && second[0] != '/') joined += separator;
  joined += second;
  lstrcpynA(out, joined.c_str(), MAX_PATH);
}

int ChooseLogFileName(HWND owner, char* path) {
  char folder[MAX_PATH] = "";
  if (!path[0]) GetModuleProfileString("Defaults", "LogFilePath", "", folder, sizeof folder);
  if (!folder[0]) {
    const std::string datfiles = module().program_folder + identity().folder;
    // _mkdir makes one level at a time, so the parent comes first. A folder that already exists
    // only makes the call fail, which is ignored.
    _mkdir(datfiles.c_str());
    _mkdir((datfiles + "\\DATFILES").c_str());
    lstrcpynA(folder, (datfiles + "\\DATFILES").c_str(), sizeof folder);
  }
  const std::string name = path[0] ? vxh::GetPathFileName(path) : "LOGFILE.LOG";
  char filter[kLngStringSize], title[kLngStringSize];
  LoadLngString(IDS_LOG_FILE_FILTER, filter);
  LoadLngString(IDS_LOG_FILE_TITLE, title);
  const int chosen = ChooseFileDlg(owner, path, folder, name.c_str(), filter, title, 1);
  // Stored only after a choice, so a cancel keeps the remembered folder.
  if (chosen) WriteModuleProfileString("Defaults", "LogFilePath", vxh::GetPathFolder(path).c_str());
  return chosen;
}

}  // namespace vxlog
