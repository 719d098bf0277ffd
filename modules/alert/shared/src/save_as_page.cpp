// The Save As / Mail To page of the report dialogs.
#include <memory>

#include "dialog_helpers.h"
#include "report_dialogs.h"
#include "report_dialogs_res.h"
#include "vx_ui.h"
#include "vx_win_text.h"

namespace vxrep {

const DestinationControls kSaveAsPageControls = {IDC_SAVE_AS_TYPE, IDE_SAVE_AS_DESTINATION, IDE_MAIL_ADDRESS,
                                                 IDT_SAVE_AS_EXAMPLE, IDB_SAVE_AS_BROWSE, IDT_MAIL_LABEL,
                                                 IDT_MAIL_NOTE};

namespace {

// One per page, on the heap. The setup is a copy, but its url and type fields point to the
// caller's storage, which must outlive the page.
struct PageState {
  SaveAsPageSetup setup;
  int type = kUrlFile;
};

PageState* StateOf(HWND page) { return reinterpret_cast<PageState*>(GetWindowLongPtrA(page, GWLP_USERDATA)); }

// Runs at creation and again on kMsgReloadSaveAs, so a caller that changed the url behind the
// setup can have the page show it. The destination type is set anew through the pointer.
void Load(HWND page, PageState* s) {
  InitReportDestination(*s->setup.module, page, kSaveAsPageControls, s->setup.fields.url, &s->type);
}

// File destinations get a file chooser and FTP ones the login dialog; for other types the button
// does nothing.
void OnBrowse(HWND page, PageState* s) {
  const ReportModule& module = *s->setup.module;
  if (s->type == kUrlFile) {
    char text[VXUI_PATH_LEN];
    GetDlgItemTextA(page, IDE_SAVE_AS_DESTINATION, text, sizeof text);
    std::string path = text;
    if (BrowseReportFileName(module, page, &path)) SetDlgItemTextA(page, IDE_SAVE_AS_DESTINATION, path.c_str());
  } else if (s->type == kUrlFtp) {
    LoginInfo login{};
    vxw::CopyBounded(login.user, s->setup.fields.user);
    vxw::CopyBounded(login.password, s->setup.fields.password);
    GetDlgItemTextA(page, IDE_SAVE_AS_DESTINATION, login.url, sizeof login.url);
    if (RunServerLoginDialog(module, page, &login) == 1) {
      // An accepted login goes to the caller's fields at once, without waiting for Store, while
      // the url goes just to the control. Both target buffers must hold 41 characters, as the
      // bound is given here and not taken from the setup.
      vxw::CopyBounded(s->setup.fields.user, 41, login.user);
      vxw::CopyBounded(s->setup.fields.password, 41, login.password);
      SetDlgItemTextA(page, IDE_SAVE_AS_DESTINATION, login.url);
    }
    // Runs after acceptance and cancel alike. Unlike a plain memset, SecureZeroMemory is not
    // optimized away for a buffer that is no longer read.
    SecureZeroMemory(login.password, sizeof login.password);
  }
}

// Checks and stores the entries; the page's answer.
LRESULT Store(HWND page, PageState* s) {
  std::string url;
  // Nothing is stored before the check passes, so a refused entry leaves the caller's url and type
  // as they were.
  if (!ValidateReportDestination(*s->setup.module, page, s->setup.tab, s->setup.page_index, kSaveAsPageControls,
                                 s->type, &url))
    return kPageInvalid;
  vxw::CopyBounded(s->setup.fields.url, s->setup.fields.url_size, url.c_str());
  *s->setup.fields.type = static_cast<uint32_t>(s->type);
  return 0;
}

INT_PTR CALLBACK SaveAsPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  PageState* s = StateOf(page);
  switch (message) {
    case WM_INITDIALOG: {
      // The state arrives with this message. Messages sent earlier find a null pointer, which is
      // why the other cases test s.
      s = reinterpret_cast<PageState*>(lparam);
      SetWindowLongPtrA(page, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(s));
      SendDlgItemMessageA(page, IDT_MAIL_LABEL, WM_SETFONT,
                          reinterpret_cast<WPARAM>(VXUI_GetBoldFaceFont(GetDlgItem(page, IDT_MAIL_LABEL))), 0);
      Load(page, s);
      return TRUE;
    }
    case kMsgReloadSaveAs:
      if (s) Load(page, s);
      return TRUE;
    case WM_COMMAND:
      if (!s) return FALSE;
      if (LOWORD(wparam) == IDC_SAVE_AS_TYPE && HIWORD(wparam) == CBN_SELCHANGE) {
        OnReportDestinationType(*s->setup.module, page, kSaveAsPageControls, &s->type);
        return TRUE;
      }
      if (LOWORD(wparam) == IDB_SAVE_AS_BROWSE && HIWORD(wparam) == BN_CLICKED) {
        OnBrowse(page, s);
        return TRUE;
      }
      if (LOWORD(wparam) == IDOK) {
        // A dialog procedure's return value just says whether the message was handled. The answer
        // for the sender of IDOK, 0 or kPageInvalid, has to go through DWLP_MSGRESULT.
        SetWindowLongPtrA(page, DWLP_MSGRESULT, Store(page, s));
        return TRUE;
      }
      return FALSE;
    case WM_NCDESTROY:
      // This is the last message the window gets, so no later one can reach the freed state.
      delete s;
      SetWindowLongPtrA(page, GWLP_USERDATA, 0);
      return FALSE;
  }
  return FALSE;
}

}  // namespace

HWND CreateSaveAsPage(HWND parent, const RECT& area, const SaveAsPageSetup& setup) {
  LPCDLGTEMPLATEA tpl = VXUI_LANGDLGBOX_MAKEINTRESOURCE(IDD_REPORT_SAVE_AS, setup.module->instance);
  if (!tpl) return nullptr;
  auto state = std::make_unique<PageState>();
  // The setup must be in place before the page is created, because WM_INITDIALOG runs inside the
  // create call and loads the controls from it.
  state->setup = setup;
  HWND page = CreateDialogIndirectParamA(setup.module->instance, tpl, parent, SaveAsPageProc,
                                         reinterpret_cast<LPARAM>(state.get()));
  if (!page) return nullptr;
  state.release();  // the page owns it now
  SetWindowPos(page, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top, 0);
  return page;
}

}  // namespace vxrep
