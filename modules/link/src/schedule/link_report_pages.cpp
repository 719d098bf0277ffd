// The Content and Style pages of the link report dialog.
#include "link_report_pages.h"

#include <commctrl.h>

#include <memory>
#include <string>

#include "dialog_helpers.h"
#include "link_profile.h"
#include "link_report_module.h"
#include "link_schedule_res.h"
#include "report_folders.h"
#include "vx_ui.h"
#include "vx_win_text.h"

namespace {

struct PageState {
  LinkMemorizedReport* record;
  HWND tab;
  int index;
  int current[10];  // the limits as edited
  int selected = 0;
};

PageState* StateOf(HWND page) { return reinterpret_cast<PageState*>(GetWindowLongPtrA(page, GWLP_USERDATA)); }

HWND CreatePage(HWND parent, const RECT& area, UINT id, DLGPROC proc, LinkMemorizedReport* record, HWND tab,
                int index) {
  const vxrep::ReportModule& module = vxlink::LinkReportModule();
  LPCDLGTEMPLATEA tpl = VXUI_LANGDLGBOX_MAKEINTRESOURCE(id, module.instance);
  if (!tpl) return nullptr;
  auto state = std::make_unique<PageState>();
  state->record = record;
  state->tab = tab;
  state->index = index;
  for (int i = 0; i < 10; ++i) state->current[i] = LinkReportTable_Default(i);
  HWND page = CreateDialogIndirectParamA(module.instance, tpl, parent, proc, reinterpret_cast<LPARAM>(state.get()));
  if (!page) return nullptr;
  state.release();  // the page owns it now
  SetWindowPos(page, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top, 0);
  return page;
}

// ---- Content page -----------------------------------------------------------

void ShowTable(HWND page, PageState* s, int table) {
  s->selected = table;
  SendDlgItemMessageA(page, IDL_TABLES, LB_SETCURSEL, table, 0);
  vxrep::InitNumericRangeField(page, IDC_TABLE_LIMIT_SPIN, IDE_TABLE_LIMIT, IDT_TABLE_LIMIT_RANGE, 1,
                               LinkReportTable_Max(table), 1, s->current[table]);
}

// The edited limit into the current values; false (after telling the user)
// when it is out of range.
bool TakeLimit(HWND page, PageState* s) {
  int value = 0;
  int ok = vxrep::ValidateNumericRangeField(vxlink::LinkReportModule(), page, IDE_TABLE_LIMIT, 1,
                                            LinkReportTable_Max(s->selected), LinkReportTable_Default(s->selected),
                                            &value);
  s->current[s->selected] = value;
  return ok != 0;
}

}  // namespace

INT_PTR CALLBACK LinkReportTablesPage_DialogProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  PageState* s = StateOf(page);
  switch (message) {
    case WM_INITDIALOG:
      s = reinterpret_cast<PageState*>(lparam);
      SetWindowLongPtrA(page, GWLP_USERDATA, lparam);
      for (const auto& limit : vxlink::kReportLimits)
        SendDlgItemMessageA(page, IDL_TABLES, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(limit.name));
      ShowTable(page, s, 0);
      return TRUE;
    case vxrep::kMsgReloadContent:
      if (!s) return FALSE;
      for (int i = 0; i < 10; ++i) s->current[i] = s->record->limits[i] ? s->record->limits[i] : LinkReportTable_Default(i);
      ShowTable(page, s, s->selected);
      return TRUE;
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lparam);
      if (s && hdr->idFrom == IDC_TABLE_LIMIT_SPIN && hdr->code == UDN_DELTAPOS) {
        s->current[s->selected] =
            vxrep::OnNumericRangeSpin(page, IDC_TABLE_LIMIT_SPIN, IDE_TABLE_LIMIT, 1, LinkReportTable_Max(s->selected),
                                      reinterpret_cast<NMUPDOWN*>(lparam));
        SetWindowLongPtrA(page, DWLP_MSGRESULT, 1);  // the value is already set
        return TRUE;
      }
      return FALSE;
    }
    case WM_COMMAND:
      if (!s) return FALSE;
      if (LOWORD(wparam) == IDL_TABLES && HIWORD(wparam) == LBN_SELCHANGE) {
        int wanted = static_cast<int>(SendDlgItemMessageA(page, IDL_TABLES, LB_GETCURSEL, 0, 0));
        if (!TakeLimit(page, s)) {
          SendDlgItemMessageA(page, IDL_TABLES, LB_SETCURSEL, s->selected, 0);
          return TRUE;
        }
        if (wanted >= 0 && wanted < 10) ShowTable(page, s, wanted);
        return TRUE;
      }
      if (LOWORD(wparam) == IDOK) {
        if (!TakeLimit(page, s)) {
          vxrep::ShowInvalidPage(page, s->tab, s->index);
          SetFocus(GetDlgItem(page, IDE_TABLE_LIMIT));
          SetWindowLongPtrA(page, DWLP_MSGRESULT, vxrep::kPageInvalid);
          return TRUE;
        }
        for (int i = 0; i < 10; ++i) s->record->limits[i] = s->current[i];
        SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
        return TRUE;
      }
      return FALSE;
    case WM_NCDESTROY:
      delete s;
      SetWindowLongPtrA(page, GWLP_USERDATA, 0);
      return FALSE;
  }
  return FALSE;
}

// ---- Style page -------------------------------------------------------------

namespace {

void FillLanguages(HWND page) {
  HWND combo = GetDlgItem(page, IDC_STYLE_LANGUAGE);
  SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("(Default)"));
  std::string folder = vxrep::ModuleFolder(vxlink::LinkReportModule()) + "TEMPLATE\\";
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
  HWND combo = GetDlgItem(page, IDC_STYLE_STYLE);
  std::string ini = vxrep::ProgramFolder(vxlink::LinkReportModule()) + "Style.ini";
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
  char text[256];
  GetDlgItemTextA(page, id, text, sizeof text);
  return text;
}

}  // namespace

INT_PTR CALLBACK LinkReportStylePage_DialogProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  PageState* s = StateOf(page);
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(page, GWLP_USERDATA, lparam);
      SendDlgItemMessageA(page, IDE_STYLE_TITLE, EM_LIMITTEXT, 255, 0);
      SendDlgItemMessageA(page, IDT_STYLE_TITLE_LABEL, WM_SETFONT,
                          reinterpret_cast<WPARAM>(VXUI_GetBoldFaceFont(GetDlgItem(page, IDT_STYLE_TITLE_LABEL))), 0);
      FillLanguages(page);
      FillStyles(page);
      return TRUE;
    case vxrep::kMsgReloadStyle: {
      if (!s) return FALSE;
      LinkMemorizedReport* r = s->record;
      SelectPrefix(page, IDC_STYLE_LANGUAGE, r->language);
      SelectPrefix(page, IDC_STYLE_STYLE, r->style);
      if (!r->title[0]) vxw::CopyBounded(r->title, r->description);
      SetDlgItemTextA(page, IDE_STYLE_TITLE, r->title);
      return TRUE;
    }
    case WM_COMMAND:
      if (!s || LOWORD(wparam) != IDOK) return FALSE;
      {
        char title[256];
        GetDlgItemTextA(page, IDE_STYLE_TITLE, title, sizeof title);
        if (!title[0]) {
          vxrep::ShowInvalidPage(page, s->tab, s->index);
          SetFocus(GetDlgItem(page, IDE_STYLE_TITLE));
          // Set last: the dialog manager clears the answer word for every
          // message, the focus change's included.
          SetWindowLongPtrA(page, DWLP_MSGRESULT, vxrep::kPageInvalid);
          return TRUE;
        }
        vxw::CopyBounded(s->record->title, title);
        vxw::CopyBounded(s->record->language, ComboText(page, IDC_STYLE_LANGUAGE).c_str());
        vxw::CopyBounded(s->record->style, ComboText(page, IDC_STYLE_STYLE).c_str());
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

HWND CreateLinkReportTablesPage(HWND parent, const RECT& area, LinkMemorizedReport* record, HWND tab, int index) {
  return CreatePage(parent, area, IDD_LINK_REPORT_TABLES, LinkReportTablesPage_DialogProc, record, tab, index);
}

HWND CreateLinkReportStylePage(HWND parent, const RECT& area, LinkMemorizedReport* record, HWND tab, int index) {
  return CreatePage(parent, area, IDD_LINK_REPORT_STYLE, LinkReportStylePage_DialogProc, record, tab, index);
}
