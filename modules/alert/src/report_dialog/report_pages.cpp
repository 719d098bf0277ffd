// The Range and Content and the Style pages of the alert report dialog.
#include "report_pages.h"

#include <memory>
#include <string>

#include "alert_reports_res.h"
#include "dialog_helpers.h"
#include "report_folders.h"
#include "vx_ui.h"
#include "vx_win_text.h"

namespace vxalrt::report {
namespace {

struct PageState {
  AlertReportSettings* settings;
  HWND tab;
  int index;
};

PageState* StateOf(HWND page) { return reinterpret_cast<PageState*>(GetWindowLongPtrA(page, GWLP_USERDATA)); }

HWND CreatePage(HWND parent, const RECT& area, UINT id, DLGPROC proc, AlertReportSettings* settings, HWND tab,
                int index) {
  HINSTANCE instance = AlertReportModule().instance;
  LPCDLGTEMPLATEA tpl = VXUI_LANGDLGBOX_MAKEINTRESOURCE(id, instance);
  if (!tpl) return nullptr;
  auto state = std::make_unique<PageState>(PageState{settings, tab, index});
  HWND page = CreateDialogIndirectParamA(instance, tpl, parent, proc, reinterpret_cast<LPARAM>(state.get()));
  if (!page) return nullptr;
  state.release();  // the page owns it now
  SetWindowPos(page, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top, 0);
  return page;
}

// A refusal: the page comes forward with the focus on the field. The
// answer is set last, since the focus change's messages clear it.
void Refuse(HWND page, PageState* s, int field) {
  vxrep::ShowInvalidPage(page, s->tab, s->index);
  SetFocus(GetDlgItem(page, field));
  SetWindowLongPtrA(page, DWLP_MSGRESULT, vxrep::kPageInvalid);
}

// ---- Range and Content ------------------------------------------------------

void ShowKind(HWND page, int kind) {
  int button = kind == kCompleteReport ? IDR_AREPORT_COMPLETE : kind == kSummaryReport ? IDR_AREPORT_SUMMARY
                                                                                      : IDR_AREPORT_SHORT;
  CheckRadioButton(page, IDR_AREPORT_SHORT, IDR_AREPORT_SUMMARY, button);
  // The summary covers the devices' state now: no range applies.
  EnableWindow(GetDlgItem(page, IDC_AREPORT_RANGE), button != IDR_AREPORT_SUMMARY);
}

INT_PTR CALLBACK ContentPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  PageState* s = StateOf(page);
  switch (message) {
    case WM_INITDIALOG:
      s = reinterpret_cast<PageState*>(lparam);
      SetWindowLongPtrA(page, GWLP_USERDATA, lparam);
      for (const char* name : kTimeRangeNames)
        SendDlgItemMessageA(page, IDC_AREPORT_RANGE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
      SendDlgItemMessageA(page, IDC_AREPORT_RANGE, CB_SETCURSEL, s->settings->time_range, 0);
      ShowKind(page, s->settings->report_type);
      return TRUE;
    case vxrep::kMsgReloadContent:
      if (!s) return FALSE;
      // The range too: a loaded report would otherwise be started, and
      // memorized again, with the range shown before.
      SendDlgItemMessageA(page, IDC_AREPORT_RANGE, CB_SETCURSEL, s->settings->time_range, 0);
      ShowKind(page, s->settings->report_type);
      return TRUE;
    case WM_COMMAND:
      if (!s) return FALSE;
      switch (LOWORD(wparam)) {
        case IDR_AREPORT_SHORT:
        case IDR_AREPORT_COMPLETE:
        case IDR_AREPORT_SUMMARY:
          if (HIWORD(wparam) == BN_CLICKED)
            EnableWindow(GetDlgItem(page, IDC_AREPORT_RANGE), LOWORD(wparam) != IDR_AREPORT_SUMMARY);
          return TRUE;
        case IDOK: {
          AlertReportSettings* r = s->settings;
          r->report_type = IsDlgButtonChecked(page, IDR_AREPORT_SHORT)      ? kShortReport
                           : IsDlgButtonChecked(page, IDR_AREPORT_COMPLETE) ? kCompleteReport
                                                                           : kSummaryReport;
          LRESULT range = SendDlgItemMessageA(page, IDC_AREPORT_RANGE, CB_GETCURSEL, 0, 0);
          r->time_range = range >= 0 && range <= kLast50 ? static_cast<int32_t>(range) : kAllOfLog;
          SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
          return TRUE;
        }
      }
      return FALSE;
    case WM_NCDESTROY:
      delete s;
      SetWindowLongPtrA(page, GWLP_USERDATA, 0);
      return FALSE;
  }
  return FALSE;
}

// ---- Style ------------------------------------------------------------------

void FillLanguages(HWND page) {
  HWND combo = GetDlgItem(page, IDC_AREPORT_LANGUAGE);
  SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("(Default)"));
  std::string folder = vxrep::ModuleFolder(AlertReportModule()) + "TEMPLATE\\";
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "*.RPL").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      VXUI_StripExtension(found.cFileName);
      SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(found.cFileName));
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  SendMessageA(combo, CB_SETCURSEL, 0, 0);
}

void FillStyles(HWND page) {
  HWND combo = GetDlgItem(page, IDC_AREPORT_STYLE);
  std::string ini = vxrep::ProgramFolder(AlertReportModule()) + "Style.ini";
  for (int i = 1; i < 1000; ++i) {
    char key[32], value[256];
    wsprintfA(key, "Style %d", i);
    GetPrivateProfileStringA("Vexlanes Styles", key, "", value, sizeof value, ini.c_str());
    if (!value[0]) break;
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(value));
  }
  SendMessageA(combo, CB_SETCURSEL, 0, 0);
}

void SelectPrefix(HWND page, int id, const char* text) {
  if (!text[0]) return;
  LRESULT at = SendDlgItemMessageA(page, id, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
  if (at != CB_ERR) SendDlgItemMessageA(page, id, CB_SETCURSEL, at, 0);
}

std::string ComboText(HWND page, int id) {
  char text[256] = "";
  GetDlgItemTextA(page, id, text, sizeof text);
  return text;
}

INT_PTR CALLBACK StylePageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  PageState* s = StateOf(page);
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(page, GWLP_USERDATA, lparam);
      SendDlgItemMessageA(page, IDE_AREPORT_TITLE, EM_LIMITTEXT, 255, 0);
      for (int id : {IDT_AREPORT_TITLE_LABEL, IDT_AREPORT_LANGUAGE_LABEL, IDT_AREPORT_STYLE_LABEL})
        SendDlgItemMessageA(page, id, WM_SETFONT, reinterpret_cast<WPARAM>(VXUI_GetBoldFaceFont(GetDlgItem(page, id))),
                            0);
      FillLanguages(page);
      FillStyles(page);
      return TRUE;
    case vxrep::kMsgReloadStyle: {
      if (!s) return FALSE;
      AlertReportSettings* r = s->settings;
      SelectPrefix(page, IDC_AREPORT_LANGUAGE, r->language);
      SelectPrefix(page, IDC_AREPORT_STYLE, r->style);
      const char* title = r->title[0] ? r->title : r->description[0] ? r->description : "Alert Monitor Report";
      SetDlgItemTextA(page, IDE_AREPORT_TITLE, title);
      return TRUE;
    }
    case WM_COMMAND:
      if (!s || LOWORD(wparam) != IDOK) return FALSE;
      {
        char title[256] = "";
        GetDlgItemTextA(page, IDE_AREPORT_TITLE, title, sizeof title);
        if (!title[0]) {
          Refuse(page, s, IDE_AREPORT_TITLE);
          return TRUE;
        }
        vxw::CopyBounded(s->settings->title, title);
        vxw::CopyBounded(s->settings->language, ComboText(page, IDC_AREPORT_LANGUAGE).c_str());
        vxw::CopyBounded(s->settings->style, ComboText(page, IDC_AREPORT_STYLE).c_str());
        SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
        return TRUE;
      }
    case WM_NCDESTROY:
      delete s;
      SetWindowLongPtrA(page, GWLP_USERDATA, 0);
      return FALSE;
  }
  return FALSE;
}

}  // namespace

HWND CreateReportContentPage(HWND parent, const RECT& area, AlertReportSettings* settings, HWND tab, int index) {
  return CreatePage(parent, area, IDD_AREPORT_CONTENT, ContentPageProc, settings, tab, index);
}

HWND CreateReportStylePage(HWND parent, const RECT& area, AlertReportSettings* settings, HWND tab, int index) {
  return CreatePage(parent, area, IDD_AREPORT_STYLE, StylePageProc, settings, tab, index);
}

void SelectReportLanguage(HWND style_page, const char* language) {
  SelectPrefix(style_page, IDC_AREPORT_LANGUAGE, language);
}

}  // namespace vxalrt::report
