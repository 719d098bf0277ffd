// The Advanced Brisklane page: an alternate folder for the profile's local
// database files.
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include "db_page_common.h"
#include "db_pages.h"
#include "db_pages_ids.h"
#include "fixed_field.h"
#include "vx_ui.h"

namespace vxlog {

namespace {

// Lets a profile keep its database files in the default folder or in one of its own; an empty
// BrisklaneRepository stands for the default. WM_INITDIALOG loads the profile's choice into the
// controls, and the checkbox then decides whether the edit and browse button are usable. Next,
// Finish and Apply share one store step, whose result goes to AnswerStore together with the
// notification code. The folder picker can also be called from outside the page and answers 0 for
// both cancel and failure.
char g_caption[256];

// Reads the checkbox, not the profile, so Start must set the box before calling this.
void EnableFolder(HWND page) {
  const bool own = IsDlgButtonChecked(page, IDX_DATABASE_DEFAULT_FOLDER) != BST_CHECKED;
  EnableWindow(GetDlgItem(page, IDE_DATABASE_FOLDER), own);
  EnableWindow(GetDlgItem(page, IDB_DATABASE_FOLDER), own);
}

void Start(HWND page) {
  InitProfilePage(page, g_caption, IDC_PAGE_PICTURE, 11);
  const AnalysisProfile* p = db_pages_sheet().profile;
  CheckDlgButton(page, IDX_DATABASE_DEFAULT_FOLDER, p->BrisklaneRepository[0] ? BST_UNCHECKED : BST_CHECKED);
  SendDlgItemMessageA(page, IDE_DATABASE_FOLDER, EM_LIMITTEXT, PROFILE_REPOSITORY_LEN - 1, 0);
  SetDlgItemTextA(page, IDE_DATABASE_FOLDER, p->BrisklaneRepository);
  EnableFolder(page);
}

bool Store(HWND page) {
  AnalysisProfile* p = db_pages_sheet().profile;
  if (IsDlgButtonChecked(page, IDX_DATABASE_DEFAULT_FOLDER) == BST_CHECKED) {
    // Start reads an empty repository back as "default folder", so clearing the field is how that
    // choice is saved.
    p->BrisklaneRepository[0] = '\0';
  } else {
    char folder[PROFILE_REPOSITORY_LEN] = "";
    GetDlgItemTextA(page, IDE_DATABASE_FOLDER, folder, sizeof folder);
    if (!folder[0]) {
      PageMessage(page, IDS_DATABASE_FOLDER_MISSING, MB_OK);
      return false;
    }
    // The copy comes first because CheckDatabaseFolderInUse compares the profile's field, not the
    // text in the edit.
    CopyField(p->BrisklaneRepository, folder);
    if (CheckDatabaseFolderInUse(page, p)) return false;
  }
  if (!db_pages_sheet().adding) PropSheet_CancelToClose(GetParent(page));
  return true;
}

int CALLBACK CenterBrowser(HWND window, UINT message, LPARAM, LPARAM) {
  if (message == BFFM_INITIALIZED) VXUI_CenterDialog(window);
  return 0;
}

}  // namespace

// The caller's buffer must hold MAX_PATH bytes. It is emptied first, so a return of 0 leaves an
// empty string in it.
int BrowseForDatabaseFolder(HWND owner, char* folder) {
  folder[0] = '\0';
  char display[MAX_PATH] = "";
  BROWSEINFOA info = {};
  info.hwndOwner = owner;
  info.pszDisplayName = display;
  info.lpszTitle = "Select the path where Brisklane files for this profile will be saved.";
  info.ulFlags = BIF_RETURNONLYFSDIRS;
  info.lpfn = CenterBrowser;
  LPITEMIDLIST item = SHBrowseForFolderA(&info);
  if (!item) return 0;
  char path[MAX_PATH] = "";
  const BOOL ok = SHGetPathFromIDListA(item, path);
  // The shell hands ownership of the item list to the caller, so it is freed before the result is
  // tested and both outcomes release it.
  CoTaskMemFree(item);
  if (!ok) return 0;
  lstrcpynA(folder, path, MAX_PATH);
  return 1;
}

}  // namespace vxlog

INT_PTR CALLBACK AdvancedDatabasePageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  using namespace vxlog;
  if (CommonProfilePageMessage(page, message, lparam, {g_caption, true, 7016})) return TRUE;
  switch (message) {
    case WM_INITDIALOG:
      Start(page);
      return TRUE;
    case WM_COMMAND:
      if (HIWORD(wparam) != BN_CLICKED) break;
      if (LOWORD(wparam) == IDX_DATABASE_DEFAULT_FOLDER) EnableFolder(page);
      if (LOWORD(wparam) == IDB_DATABASE_FOLDER) {
        char folder[MAX_PATH];
        BrowseForDatabaseFolder(page, folder);
        SetDlgItemTextA(page, IDE_DATABASE_FOLDER, folder);
      }
      return TRUE;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lparam);
      switch (header->code) {
        case PSN_SETACTIVE:
          ActivateProfilePage(page, IDD_ADVANCED_DATABASE_PAGE,
                              PSWIZB_BACK | (db_pages_sheet().zazidiro_allowed ? PSWIZB_NEXT : PSWIZB_FINISH));
          // A result of 0 accepts the activation; returning TRUE makes the dialog manager use it.
          SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
          return TRUE;
        case PSN_WIZNEXT:
        case PSN_WIZFINISH:
        case PSN_APPLY:
          return AnswerStore(page, header->code, Store(page));
      }
      break;
    }
  }
  return FALSE;
}
