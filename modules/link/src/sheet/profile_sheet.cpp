// The profile wizard and sheet: building and running them, and the pages
// Express or Advanced Setup, Starting URL, Upload Path and the Web Server
// Login dialog.
#include <cstdio>
#include <cstring>
#include <string>

#include "link_module.h"
#include "link_module_res.h"
#include "link_options.h"
#include "link_report.h"
#include "link_sheet.h"
#include "link_url.h"
#include "vx_ui.h"
#include "vx_win_barrier.h"
#include "vx_win_text.h"

namespace vxlink {
namespace {

// The page that was active when each kind of sheet last closed.
WORD g_last_page[3] = {};

// The id serves both as the dialog template and as the key that RowOf searches for.
struct PageRow {
  WORD id;
  DLGPROC procedure;
  DWORD help;
};
// A page id that VXLA_DoLinkAnalysisWizard puts into its list must have a row here, because the
// procedure is taken from RowOf's result without a null test.
constexpr PageRow kPageRows[] = {
    {IDD_LINK_SETUP_KIND, SetupKindPageProc, 3001},   {IDD_LINK_START_URL, StartUrlPageProc, 3002},
    {IDD_LINK_VERIFICATION, VerificationPageProc, 3003}, {IDD_LINK_FILTERS, FiltersPageProc, 3004},
    {IDD_LINK_UPLOAD, UploadPageProc, 3005},
};

const PageRow* RowOf(WORD id) {
  for (const PageRow& row : kPageRows)
    if (row.id == id) return &row;
  return nullptr;
}

void SetWizardButtons(HWND page, DWORD buttons) { PropSheet_SetWizButtons(GetParent(page), buttons); }

// ---- Express or Advanced Setup (127) -----------------------------------------------

INT_PTR CALLBACK SetupKindProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  // Some messages reach a dialog before WM_INITDIALOG; the context is still null then and they get
  // the default handling.
  SheetContext* ctx = PageContext(page, message, lparam);
  if (!ctx) return FALSE;
  switch (message) {
    case WM_INITDIALOG:
      CheckRadioButton(page, IDR_SETUP_EXPRESS, IDR_SETUP_ADVANCED,
                       ctx->mode == kAdvanced ? IDR_SETUP_ADVANCED : IDR_SETUP_EXPRESS);
      VXUI_SubclassFancyBitmap(GetDlgItem(page, IDC_SETUP_EXPRESS_PICTURE), IDB_LINK_EXPRESS, ctx->instance);
      VXUI_SubclassFancyBitmap(GetDlgItem(page, IDC_SETUP_ADVANCED_PICTURE), IDB_LINK_ADVANCED, ctx->instance);
      return TRUE;
    case WM_COMMAND:
      // A click on a picture selects the radio button that belongs to it, so the mode can be read
      // from the buttons alone.
      if (LOWORD(wparam) == IDC_SETUP_EXPRESS_PICTURE || LOWORD(wparam) == IDC_SETUP_ADVANCED_PICTURE)
        CheckRadioButton(page, IDR_SETUP_EXPRESS, IDR_SETUP_ADVANCED,
                         LOWORD(wparam) == IDC_SETUP_EXPRESS_PICTURE ? IDR_SETUP_EXPRESS : IDR_SETUP_ADVANCED);
      return TRUE;
    case WM_NOTIFY:
      switch (reinterpret_cast<const NMHDR*>(lparam)->code) {
        case PSN_SETACTIVE: SetWizardButtons(page, PSWIZB_NEXT); return PageResult(page, 0);
        // The mode stored here decides the buttons of the Starting URL page: Finish for kExpress,
        // Next for kAdvanced.
        case PSN_KILLACTIVE:
        case PSN_WIZNEXT:
          ctx->mode = IsDlgButtonChecked(page, IDR_SETUP_ADVANCED) ? kAdvanced : kExpress;
          return PageResult(page, 0);
        // Sent when the sheet is cancelled; a result of 0 keeps VXLA_DoLinkAnalysisWizard from
        // writing the profile.
        case PSN_RESET: ctx->result = 0; return PageResult(page, 0);
        case PSN_HELP: ShowLinkHelp(page, 3001); return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

// ---- Starting URL (3000) -------------------------------------------------------------

void ShowSearchMode(HWND page, int mode) {
  // Shows one group and hides the other. Callers reduce the selection to 0 (web) or 1 (local file)
  // first, since another value would hide both.
  const int web[] = {IDE_START_URL, IDE_START_DOMAIN, IDT_START_URL_LABEL, IDT_START_DOMAIN_LABEL};
  const int local[] = {IDE_START_LOCAL_PATH, IDT_START_LOCAL_LABEL, IDB_START_BROWSE};
  for (int id : web) ShowWindow(GetDlgItem(page, id), mode == 0 ? SW_SHOW : SW_HIDE);
  for (int id : local) ShowWindow(GetDlgItem(page, id), mode == 1 ? SW_SHOW : SW_HIDE);
}

// The page's controls into the structure; false (with the message shown
// and the focus on the field) when one is missing.
bool StoreStartUrl(HWND page, SheetContext* ctx) {
  LinkAnalysisDataStruct* d = ctx->data;
  auto refuse = [&](int id, const char* text) {
    MessageBoxA(page, text, kCaption, MB_OK | MB_ICONINFORMATION);
    SetFocus(GetDlgItem(page, id));
    return false;
  };
  char description[80];
  GetDlgItemTextA(page, IDE_START_DESCRIPTION, description, sizeof description);
  if (!description[0]) return refuse(IDE_START_DESCRIPTION, "Please enter a description.");
  int mode = static_cast<int>(SendDlgItemMessageA(page, IDC_START_SCHEME, CB_GETCURSEL, 0, 0)) == 1 ? 1 : 0;
  if (mode == 0) {
    char url[kUrlLen];
    GetDlgItemTextA(page, IDE_START_URL, url, sizeof url);
    // Both parts start empty, so the test below also refuses a URL for which the split fills in
    // nothing.
    char host[kUrlLen] = "", path[kUrlLen] = "";
    LinkUrl_SplitHostPath(url, host, path, false);
    if (!host[0] || !path[0])
      return refuse(IDE_START_URL,
                    "Please enter a complete URL, with web server domain name and starting page.\r\n\r\n"
                    "Example: http://www.example.com/index.html");
    char domain[kUrlLen];
    GetDlgItemTextA(page, IDE_START_DOMAIN, domain, sizeof domain);
    if (!domain[0]) return refuse(IDE_START_DOMAIN, "Please enter a domain name.");
    // Copied only after the web fields have passed their checks. The local path is left alone in
    // this mode, as the server and page are in the other, so switching modes loses neither.
    vxw::CopyBounded(d->webServerName, host);
    vxw::CopyBounded(d->startingPage, path);
  } else {
    char local[MAX_PATH];
    GetDlgItemTextA(page, IDE_START_LOCAL_PATH, local, sizeof local);
    if (!local[0])
      return refuse(IDE_START_LOCAL_PATH,
                    "Please enter a path to the home page HTML file.\r\n\r\nExample: c:\\website\\root\\index.htm");
    vxw::CopyBounded(d->localFilePath, local);
  }
  vxw::CopyBounded(d->description, description);
  d->searchMode = mode;
  return true;
}

INT_PTR CALLBACK StartUrlProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  SheetContext* ctx = PageContext(page, message, lparam);
  if (!ctx) return FALSE;
  LinkAnalysisDataStruct* d = ctx->data;
  switch (message) {
    case WM_INITDIALOG: {
      // The limits are one below the buffers in StoreStartUrl (79 for 80 bytes), which leaves room
      // for the terminating null.
      SendDlgItemMessageA(page, IDE_START_DESCRIPTION, EM_LIMITTEXT, 79, 0);
      SendDlgItemMessageA(page, IDE_START_URL, EM_LIMITTEXT, kUrlLen - 1, 0);
      SendDlgItemMessageA(page, IDE_START_DOMAIN, EM_LIMITTEXT, kUrlLen - 1, 0);
      SendDlgItemMessageA(page, IDE_START_LOCAL_PATH, EM_LIMITTEXT, MAX_PATH - 1, 0);
      // The order matters: index 0 stands for searchMode 0 and index 1 for searchMode 1.
      SendDlgItemMessageA(page, IDC_START_SCHEME, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("http://"));
      SendDlgItemMessageA(page, IDC_START_SCHEME, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("file://"));
      SendDlgItemMessageA(page, IDC_START_SCHEME, CB_SETCURSEL, d->searchMode == 1 ? 1 : 0, 0);
      SetDlgItemTextA(page, IDE_START_DESCRIPTION, d->description);
      // The profile holds server and page separately, so the URL is joined again for display.
      // Without a server name both fields stay empty.
      if (d->webServerName[0]) {
        char url[kUrlLen] = "";
        LinkUrl_Join(d, nullptr, d->webServerName, d->startingPage, url, 0, false);
        SetDlgItemTextA(page, IDE_START_URL, url);
        SetDlgItemTextA(page, IDE_START_DOMAIN, d->webServerName);
      }
      SetDlgItemTextA(page, IDE_START_LOCAL_PATH, d->localFilePath);
      ShowSearchMode(page, d->searchMode == 1 ? 1 : 0);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDC_START_SCHEME:
          if (HIWORD(wparam) == CBN_SELCHANGE)
            ShowSearchMode(page, SendDlgItemMessageA(page, IDC_START_SCHEME, CB_GETCURSEL, 0, 0) == 1 ? 1 : 0);
          break;
        // Filling the field in WM_INITDIALOG raises EN_CHANGE as well; the focus test lets through
        // only changes made while the user is in the field.
        case IDE_START_URL:
          // The domain follows the URL while it is typed.
          if (HIWORD(wparam) == EN_CHANGE && GetFocus() == GetDlgItem(page, IDE_START_URL)) {
            char url[kUrlLen], host[kUrlLen] = "", path[kUrlLen] = "";
            GetDlgItemTextA(page, IDE_START_URL, url, sizeof url);
            LinkUrl_SplitHostPath(url, host, path, false);
            SetDlgItemTextA(page, IDE_START_DOMAIN, host);
          }
          break;
        case IDB_START_BROWSE: {
          char path[VXUI_PATH_LEN] = "";
          GetDlgItemTextA(page, IDE_START_LOCAL_PATH, path, sizeof path);
          if (VXUI_GetFilename(page, ctx->instance, path, nullptr, "INDEX.HTM", "HTML Files|*.htm;*.html", "Browse",
                               TRUE))
            SetDlgItemTextA(page, IDE_START_LOCAL_PATH, path);
          break;
        }
        // The login goes straight into the structure when its dialog is closed with OK, not when
        // this page is left.
        case IDB_START_LOGIN: LinkLoginDialog(page, d->username, d->password, false, nullptr); break;
      }
      return TRUE;
    case WM_NOTIFY:
      switch (reinterpret_cast<const NMHDR*>(lparam)->code) {
        case PSN_SETACTIVE:
          ctx->active = IDD_LINK_START_URL;
          // In Express mode the wizard ends here: the later pages are never shown, and their
          // settings stay as VXLA_GetLinkAnalysisDataStruct loaded them.
          if (ctx->wizard) SetWizardButtons(page, PSWIZB_BACK | (ctx->mode == kExpress ? PSWIZB_FINISH : PSWIZB_NEXT));
          return PageResult(page, 0);
        // TRUE as the message result keeps the user on this page, FALSE lets the change go ahead;
        // hence the inverted answer of StoreStartUrl.
        case PSN_KILLACTIVE: return PageResult(page, StoreStartUrl(page, ctx) ? FALSE : TRUE);
        // Finishing needs the same check, and here too a nonzero result keeps the wizard open.
        case PSN_WIZFINISH: return PageResult(page, StoreStartUrl(page, ctx) ? FALSE : TRUE);
        case PSN_WIZBACK: return PageResult(page, 0);
        case PSN_RESET: ctx->result = 0; return PageResult(page, 0);
        case PSN_HELP: ShowLinkHelp(page, 3002); return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

// ---- Upload Path (140) ---------------------------------------------------------------

void StoreUpload(HWND page, LinkAnalysisDataStruct* d) {
  char path[1024];
  GetDlgItemTextA(page, IDE_UPLOAD_PATH, path, sizeof path);
  const bool ftp = SendDlgItemMessageA(page, IDC_UPLOAD_SCHEME, CB_GETCURSEL, 0, 0) == 1;
  std::string value = path[0] ? std::string(ftp ? "ftp://" : "file://") + path : "";
  vxw::CopyBounded(d->uploadPath, value.c_str());
}

INT_PTR CALLBACK UploadProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  SheetContext* ctx = PageContext(page, message, lparam);
  if (!ctx) return FALSE;
  LinkAnalysisDataStruct* d = ctx->data;
  switch (message) {
    case WM_INITDIALOG: {
      SendDlgItemMessageA(page, IDC_UPLOAD_SCHEME, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("file://"));
      SendDlgItemMessageA(page, IDC_UPLOAD_SCHEME, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("ftp://"));
      SendDlgItemMessageA(page, IDE_UPLOAD_PATH, EM_LIMITTEXT, 1023, 0);
      const char* path = d->uploadPath;
      int scheme = 0;
      if (_strnicmp(path, "ftp://", 6) == 0) scheme = 1, path += 6;
      else if (_strnicmp(path, "file://", 7) == 0) path += 7;
      SendDlgItemMessageA(page, IDC_UPLOAD_SCHEME, CB_SETCURSEL, scheme, 0);
      SetDlgItemTextA(page, IDE_UPLOAD_PATH, path);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wparam) == IDB_UPLOAD_LOGIN) {
        // The controls are stored first because the login dialog needs the scheme and path now on
        // the page, not those from when it was opened. This holds even if the login is then
        // cancelled.
        StoreUpload(page, d);
        const bool ftp = _strnicmp(d->uploadPath, "ftp://", 6) == 0;
        char path[VXUI_PATH_LEN];
        // Browsing works on a copy. A chosen folder goes into the edit box, and the structure
        // takes it from there at the next StoreUpload.
        vxw::CopyBounded(path, d->uploadPath);
        if (LinkLoginDialog(page, d->uploadUsername, d->uploadPassword, ftp, path) && ftp &&
            _strnicmp(path, "ftp://", 6) == 0)
          SetDlgItemTextA(page, IDE_UPLOAD_PATH, path + 6);
      }
      return TRUE;
    case WM_NOTIFY:
      switch (reinterpret_cast<const NMHDR*>(lparam)->code) {
        case PSN_SETACTIVE:
          ctx->active = IDD_LINK_UPLOAD;
          if (ctx->wizard) SetWizardButtons(page, PSWIZB_BACK | PSWIZB_FINISH);
          return PageResult(page, 0);
        case PSN_KILLACTIVE:
        // Unlike the Starting URL page, this one has no check and always lets the user go on; an
        // empty upload path is accepted.
        case PSN_WIZFINISH: StoreUpload(page, d); return PageResult(page, 0);
        case PSN_RESET: ctx->result = 0; return PageResult(page, 0);
        case PSN_HELP: ShowLinkHelp(page, 3005); return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

// ---- Web Server Login (136) ----------------------------------------------------------

struct LoginFields {
  // Points at the caller's buffers, LINK_USER_LEN bytes each for user and password. path may be
  // null, which hides the browse button.
  char* user;
  char* password;
  bool ftp;
  char* path;
};

INT_PTR CALLBACK LoginProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  // Must come before the read below, so that WM_INITDIALOG itself already finds its fields.
  if (message == WM_INITDIALOG) SetWindowLongPtrA(dialog, DWLP_USER, lparam);
  auto* f = reinterpret_cast<LoginFields*>(GetWindowLongPtrA(dialog, DWLP_USER));
  if (!f) return FALSE;
  switch (message) {
    case WM_INITDIALOG:
      SendDlgItemMessageA(dialog, IDE_LOGIN_USER, EM_LIMITTEXT, LINK_USER_LEN - 1, 0);
      SendDlgItemMessageA(dialog, IDE_LOGIN_PASSWORD, EM_LIMITTEXT, LINK_USER_LEN - 1, 0);
      SetDlgItemTextA(dialog, IDE_LOGIN_USER, f->user);
      SetDlgItemTextA(dialog, IDE_LOGIN_PASSWORD, f->password);
      if (f->ftp)
        SetDlgItemTextA(dialog, IDT_LOGIN_HELP, VXUI_GetString(IDS_LINK_FTP_LOGIN_HELP, ModuleInstance(), nullptr));
      // The browser writes into f->path, so the button appears only for an FTP login that came
      // with a path buffer.
      ShowWindow(GetDlgItem(dialog, IDB_LOGIN_BROWSE), f->ftp && f->path ? SW_SHOW : SW_HIDE);
      VXUI_CenterDialog(dialog);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDB_LOGIN_BROWSE: {
          // Uses what is typed at the moment, so browsing works before OK. The local password copy
          // is wiped afterwards; the caller's user and password stay untouched.
          char user[LINK_USER_LEN], password[LINK_USER_LEN];
          GetDlgItemTextA(dialog, IDE_LOGIN_USER, user, sizeof user);
          GetDlgItemTextA(dialog, IDE_LOGIN_PASSWORD, password, sizeof password);
          VXUI_FtpBrowse(user, password, f->path);
          SecureZeroMemory(password, sizeof password);
          return TRUE;
        }
        // The only place where the caller's user and password are written; Cancel leaves both as
        // they were.
        case IDOK:
          GetDlgItemTextA(dialog, IDE_LOGIN_USER, f->user, LINK_USER_LEN);
          GetDlgItemTextA(dialog, IDE_LOGIN_PASSWORD, f->password, LINK_USER_LEN);
          EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

}  // namespace

// Must be called for WM_INITDIALOG with the original lparam, which for a sheet page points to its
// PROPSHEETPAGE; later messages read back the pointer stored then.
SheetContext* PageContext(HWND page, UINT message, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    auto* sheet_page = reinterpret_cast<const PROPSHEETPAGEA*>(lparam);
    SetWindowLongPtrA(page, DWLP_USER, sheet_page ? sheet_page->lParam : 0);
  }
  return reinterpret_cast<SheetContext*>(GetWindowLongPtrA(page, DWLP_USER));
}

// A dialog procedure's own return value only says whether the message was handled; the answer to a
// notification travels in DWLP_MSGRESULT. Set it last, since messages handled in between can
// overwrite it.
INT_PTR PageResult(HWND page, LONG_PTR result) {
  SetWindowLongPtrA(page, DWLP_MSGRESULT, result);
  return TRUE;
}

void ShowLinkHelp(HWND owner, DWORD topic) {
  char folder[VXUI_PATH_LEN], help[VXUI_PATH_LEN];
  VXUI_GetLocalDirectory(ModuleInstance(), folder);
  VXUI_ConstructFullFilename(folder, "HELP\\ENGLISH\\VXM_LINK.HLP", help);
  WinHelpA(owner, help, HELP_CONTEXT, topic);
}

// The fields can live on the stack because DialogBoxParamA returns only after the dialog has
// closed. Its failure values differ from IDOK and so count as not confirmed.
bool LinkLoginDialog(HWND owner, char* user, char* password, bool ftp, char* path) {
  LoginFields f = {user, password, ftp, path};
  return DialogBoxParamA(ModuleInstance(), MAKEINTRESOURCEA(IDD_LINK_LOGIN), owner, LoginProc,
                         reinterpret_cast<LPARAM>(&f)) == IDOK;
}

// The function-level try gives exceptions a handler here, such as std::bad_alloc from the string
// in StoreUpload, since they must not unwind through the Windows code that called the procedure.
INT_PTR CALLBACK SetupKindPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) try {
  return SetupKindProc(page, message, wparam, lparam);
} VXW_BARRIER(FALSE)
INT_PTR CALLBACK StartUrlPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) try {
  return StartUrlProc(page, message, wparam, lparam);
} VXW_BARRIER(FALSE)
INT_PTR CALLBACK UploadPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) try {
  return UploadProc(page, message, wparam, lparam);
} VXW_BARRIER(FALSE)

}  // namespace vxlink

using namespace vxlink;

// Loads the profile into data, runs the sheet over it and writes it back. Answers 1 only when the
// sheet was confirmed and the profile written. After a cancel, data can still hold edits from
// pages already left, but the file is not written.
extern "C" INT_PTR WINAPI VXLA_DoLinkAnalysisWizard(HWND parent, LinkAnalysisDataStruct* data, BOOL new_profile,
                                                    const char* profile, int kind, BOOL upload_page) try {
  if (!data || !profile) return 0;
  if (kind == kOptionsSheet) return 0;  // the options live in the options frame
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES | ICC_UPDOWN_CLASS};
  InitCommonControlsEx(&controls);
  // Has to come before the sheet is built: the caption uses the description, and the pages fill
  // their controls from data.
  VXLA_GetLinkAnalysisDataStruct(data, profile, FALSE);
  // The pages keep a pointer to this local, which stays valid because PropertySheetA is modal here
  // and returns only once the sheet is closed.
  SheetContext ctx;
  ctx.data = data;
  ctx.instance = ModuleInstance();
  ctx.wizard = new_profile != FALSE;
  ctx.parent = parent;
  ctx.upload_page = upload_page != FALSE;
  if (ctx.wizard) ctx.pages.push_back(IDD_LINK_SETUP_KIND);
  // The order in this list is the order of the wizard's steps and of the sheet's tabs; the upload
  // page comes last, so it can offer Finish.
  for (WORD id : {IDD_LINK_START_URL, IDD_LINK_VERIFICATION, IDD_LINK_FILTERS}) ctx.pages.push_back(id);
  if (ctx.upload_page) ctx.pages.push_back(IDD_LINK_UPLOAD);

  std::vector<PROPSHEETPAGEA> pages;
  UINT start = 0;
  for (WORD id : ctx.pages) {
    PROPSHEETPAGEA p = {};
    p.dwSize = sizeof p;
    p.dwFlags = PSP_HASHELP;
    p.hInstance = ctx.instance;
    p.pszTemplate = MAKEINTRESOURCEA(id);
    p.pfnDlgProc = RowOf(id)->procedure;
    p.lParam = reinterpret_cast<LPARAM>(&ctx);
    // The sheet reopens on the page remembered from last time. If that page is not in this sheet,
    // such as the upload page when upload_page is FALSE, start stays 0. The wizard always begins
    // at its first page.
    if (!ctx.wizard && id == g_last_page[kProfileSheet]) start = static_cast<UINT>(pages.size());
    pages.push_back(p);
  }
  char caption[160];
  // The fixed text takes 29 characters, so a description of 79 gives 108 and fits; snprintf would
  // cut a longer one.
  snprintf(caption, sizeof caption, "Edit Link Analysis Profile (%s)", data->description);
  PROPSHEETHEADERA header = {};
  header.dwSize = sizeof header;
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_HASHELP | (ctx.wizard ? PSH_WIZARD : 0);
  header.hwndParent = parent;
  header.hInstance = ctx.instance;
  header.pszCaption = ctx.wizard ? "" : caption;
  header.nPages = static_cast<UINT>(pages.size());
  header.nStartPage = start;
  // PSH_PROPSHEETPAGE makes the sheet read ppsp as an array, so the vector must be complete before
  // data() is taken.
  header.ppsp = pages.data();
  INT_PTR shown = PropertySheetA(&header);
  // 0 means cancelled and a negative value that the sheet could not be shown; neither may lead to
  // a write.
  if (shown <= 0) ctx.result = 0;
  // Remembered after a cancel too, but not for the wizard. active is 0 while no page has recorded
  // itself, and the earlier value is then kept.
  if (!ctx.wizard && ctx.active) g_last_page[kProfileSheet] = ctx.active;
  // The pages have already stored their controls into data, so the write needs nothing more from
  // them. A failed write is reported and turns the answer into 0.
  if (ctx.result == 1 && !VXLA_WriteLinkAnalysisDataStruct(nullptr, data, profile)) {
    LinkModule_ReportError(data, "The link analysis profile could not be written.");
    ctx.result = 0;
  }
  return ctx.result;
} VXW_BARRIER(0)
