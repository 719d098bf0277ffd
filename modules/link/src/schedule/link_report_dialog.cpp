// "Create Link Analysis Report": memorized reports on the left, the Content,
// Style and Save As / Mail To pages in a tab control, and Memorize, Delete
// and Start.
#include <windows.h>
#include <commctrl.h>

#include <cstring>

#include <memory>
#include <string>
#include <vector>

#include "described_files.h"
#include "dialog_helpers.h"
#include "link_report_dialog.h"
#include "link_report_module.h"
#include "link_report_pages.h"
#include "link_schedule_res.h"
#include "link_sheet.h"
#include "report_dialogs.h"
#include "report_folders.h"
#include "vx_keys_timers.h"
#include "vx_ui.h"
#include "vx_win_text.h"

namespace {

// The page shown last, shown again at the next opening.
int g_last_page = 0;

enum { kContentPage = 0, kStylePage = 1, kSaveAsPage = 2 };

constexpr DWORD kReportHelpTopic = 3018;

struct DialogState {
  LinkReportDialogParams* params;
  bool own_hook = false;  // this dialog installed the Tab-key hook
  std::vector<vxrep::DescribedFile> memorized;
  HWND pages[3] = {};
  int page_count = 3;
  int current = 0;
};

DialogState* StateOf(HWND dialog) {
  return reinterpret_cast<DialogState*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
}

// The pages are child dialogs, which the dialog manager's Tab skips: the
// hook cycles the tab control, the shown page's controls and the buttons.
void SetTabOrder(HWND dialog, HWND page) {
  std::vector<HWND> order = {GetDlgItem(dialog, IDC_REPORT_MEMORIZED), GetDlgItem(dialog, IDC_REPORT_TABS)};
  for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (GetWindowLongA(c, GWL_STYLE) & WS_TABSTOP) order.push_back(c);
  for (int id : {IDB_REPORT_MEMORIZE, IDB_REPORT_DELETE, IDB_REPORT_START, IDCANCEL, IDB_HELP})
    if (HWND b = GetDlgItem(dialog, id)) order.push_back(b);
  vxh::SetTabOrderList(static_cast<int>(order.size()), order.data());
}

void ShowPage(DialogState* s, int index) {
  for (int i = 0; i < s->page_count; ++i) ShowWindow(s->pages[i], i == index ? SW_SHOW : SW_HIDE);
  s->current = index;
  g_last_page = index;
  SetTabOrder(GetParent(s->pages[index]), s->pages[index]);
}

void ReloadPages(DialogState* s) {
  LPARAM record = reinterpret_cast<LPARAM>(s->params->record);
  if (s->pages[kSaveAsPage]) SendMessageA(s->pages[kSaveAsPage], vxrep::kMsgReloadSaveAs, 0, record);
  SendMessageA(s->pages[kContentPage], vxrep::kMsgReloadContent, 0, record);
  SendMessageA(s->pages[kStylePage], vxrep::kMsgReloadStyle, 0, record);
}

void Refill(HWND dialog, DialogState* s, const char* select_path) {
  vxrep::FillMemorizedReportChoices(vxlink::LinkReportModule(), dialog, IDC_REPORT_MEMORIZED, select_path,
                                    &s->memorized);
}

bool CreatePages(HWND dialog, DialogState* s) {
  HWND tab = GetDlgItem(dialog, IDC_REPORT_TABS);
  const char* names[] = {"Content", "Style", "Save As / Mail To"};
  for (int i = 0; i < s->page_count; ++i) {
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<char*>(names[i]);
    SendMessageA(tab, TCM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&item));
  }
  RECT area;
  GetWindowRect(tab, &area);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&area), 2);
  SendMessageA(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
  LinkMemorizedReport* r = s->params->record;
  s->pages[kContentPage] = CreateLinkReportTablesPage(dialog, area, r, tab, kContentPage);
  s->pages[kStylePage] = CreateLinkReportStylePage(dialog, area, r, tab, kStylePage);
  if (s->page_count == 3) {
    vxrep::SaveAsPageSetup setup{&vxlink::LinkReportModule(),
                                 {r->destination, sizeof r->destination, &r->destinationKind, r->username,
                                  r->password},
                                 tab,
                                 kSaveAsPage};
    s->pages[kSaveAsPage] = vxrep::CreateSaveAsPage(dialog, area, setup);
  }
  for (int i = 0; i < s->page_count; ++i)
    if (!s->pages[i]) return false;
  return true;
}

// Asks the pages to store their entries, then files the record: written in
// save mode, remembered as the last report otherwise. False when a page
// refused or the record could not be written.
bool Collect(HWND dialog, DialogState* s, bool save) {
  const int order[] = {kStylePage, kContentPage, kSaveAsPage};
  for (int index : order) {
    if (!s->pages[index]) continue;
    if (SendMessageA(s->pages[index], WM_COMMAND, IDOK, 0) == vxrep::kPageInvalid) return false;
  }
  LinkMemorizedReport* r = s->params->record;
  if (!save) LinkModule_ResolveReportLanguage(r->language, r->language);
  const vxrep::ReportModule& module = vxlink::LinkReportModule();
  std::string path = vxrep::FindFileByDescription(s->memorized, r->description);
  if (path.empty()) path = vxrep::NewMemorizedFileName(module);
  vxw::CopyBounded(r->path, path.c_str());
  if (save) {
    if (!LinkMemorizedReport_Write(r, r->path)) {
      std::string text = "The memorized report could not be written to\r\n" + path;
      vxrep::ShowReportMessage(module, dialog, text.c_str(), MB_OK | MB_ICONSTOP);
      return false;
    }
    return true;
  }
  WritePrivateProfileStringA("Main", "LastReport", r->description, vxrep::ModuleIniFile(module).c_str());
  if (r->destinationKind == 3 && !VXUI_IsMailOptionsValid()) {
    MessageBoxA(dialog,
                "Use the Vexlanes General Options panel to configure your SMTP e-Mail settings,\r\n"
                "or select another report \"Save As\" path (file or FTP instead of e-Mail).",
                "Vexlanes", MB_OK | MB_ICONWARNING);
    return false;
  }
  return true;
}

void OnMemorize(HWND dialog, DialogState* s) {
  const vxrep::ReportModule& module = vxlink::LinkReportModule();
  std::string name = vxrep::SelectedComboText(dialog, IDC_REPORT_MEMORIZED);
  if (s->memorized.empty()) name.clear();  // the "none found" line is no name
  if (vxrep::RunMemorizedNameDialog(module, dialog, &name) != 1) return;
  LinkMemorizedReport* r = s->params->record;
  vxw::CopyBounded(r->description, name.c_str());
  if (!Collect(dialog, s, true)) return;
  std::string saved = r->path;
  Refill(dialog, s, saved.c_str());
  if (s->params->memorize_only && Collect(dialog, s, false)) EndDialog(dialog, 1);
}

void OnDelete(HWND dialog, DialogState* s) {
  const vxrep::ReportModule& module = vxlink::LinkReportModule();
  if (vxrep::ShowReportMessage(module, dialog, "Are you sure you want to remove this memorized report?",
                               MB_YESNO | MB_ICONWARNING) != IDYES)
    return;
  std::string text = vxrep::SelectedComboText(dialog, IDC_REPORT_MEMORIZED);
  std::string path = vxrep::FindFileByDescription(s->memorized, text.c_str());
  if (!path.empty()) DeleteFileA(path.c_str());
  Refill(dialog, s, nullptr);
}

BOOL OnInit(HWND dialog, LinkReportDialogParams* params) {
  auto state = std::make_unique<DialogState>();
  DialogState* s = state.get();
  s->params = params;
  s->page_count = params->two_pages ? 2 : 3;
  SetWindowLongPtrA(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state.release()));
  SendDlgItemMessageA(dialog, IDT_REPORT_MEMORIZED_FRAME, WM_SETFONT,
                      reinterpret_cast<WPARAM>(VXUI_GetBoldFaceFont(GetDlgItem(dialog, IDT_REPORT_MEMORIZED_FRAME))),
                      0);
  VXUI_SubclassFancyBitmap(GetDlgItem(dialog, IDC_REPORT_PICTURE), VXUI_GetBitmapResource(19),
                           VXUI_GetBitmapInstance());
  VXUI_CenterDialog(dialog);
  std::memset(params->record, 0, sizeof *params->record);
  LinkMemorizedReport_Read(params->record, "");
  if (!CreatePages(dialog, s)) {
    EndDialog(dialog, 0);
    return TRUE;
  }
  Refill(dialog, s, nullptr);
  int first = g_last_page < s->page_count ? g_last_page : 0;
  SendDlgItemMessageA(dialog, IDC_REPORT_TABS, TCM_SETCURSEL, first, 0);
  ShowPage(s, first);
  if (params->memorize_only) SetDlgItemTextA(dialog, IDB_REPORT_START, "OK");
  s->own_hook = vxh::InstallTabKeyHook();
  return TRUE;
}

}  // namespace

INT_PTR CALLBACK LinkReportDlg_DialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  DialogState* s = StateOf(dialog);
  switch (message) {
    case WM_INITDIALOG:
      return OnInit(dialog, reinterpret_cast<LinkReportDialogParams*>(lparam));
    case vxrep::kMsgShowPage:
      if (!s) return FALSE;
      if (wparam == SW_HIDE) ShowWindow(s->pages[s->current], SW_HIDE);
      else ShowPage(s, static_cast<int>(SendDlgItemMessageA(dialog, IDC_REPORT_TABS, TCM_GETCURSEL, 0, 0)));
      return TRUE;
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lparam);
      if (s && hdr->idFrom == IDC_REPORT_TABS && hdr->code == TCN_SELCHANGE) {
        ShowPage(s, static_cast<int>(SendDlgItemMessageA(dialog, IDC_REPORT_TABS, TCM_GETCURSEL, 0, 0)));
        return TRUE;
      }
      return FALSE;
    }
    case WM_COMMAND:
      if (!s) return FALSE;
      switch (LOWORD(wparam)) {
        case IDC_REPORT_MEMORIZED:
          if (HIWORD(wparam) == CBN_SELCHANGE) {
            char description[80];
            int chosen = LinkMemorizedReport_OnSelect(CBN_SELCHANGE, dialog, IDC_REPORT_MEMORIZED, s->params->record,
                                                      s->memorized, description);
            ReloadPages(s);
            EnableWindow(GetDlgItem(dialog, IDB_REPORT_DELETE), chosen ? TRUE : FALSE);
          }
          return TRUE;
        case IDB_REPORT_MEMORIZE:
          OnMemorize(dialog, s);
          return TRUE;
        case IDB_REPORT_DELETE:
          OnDelete(dialog, s);
          return TRUE;
        case IDB_REPORT_START:
        case IDOK:
          if (Collect(dialog, s, false)) EndDialog(dialog, 1);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        case IDB_HELP:
          vxlink::ShowLinkHelp(dialog, kReportHelpTopic);
          return TRUE;
      }
      return FALSE;
    case WM_DESTROY:
      VXUI_UnsubclassWindow(GetDlgItem(dialog, IDC_REPORT_PICTURE));
      // The schedule dialog that opened this one keeps no list of its own.
      vxh::SetTabOrderList(0, nullptr);
      if (s && s->own_hook) vxh::RemoveTabKeyHook();
      return FALSE;
    case WM_NCDESTROY:
      delete s;
      SetWindowLongPtrA(dialog, GWLP_USERDATA, 0);
      return FALSE;
  }
  return FALSE;
}

INT_PTR LinkReportDialog_Run(HWND owner, LinkReportDialogParams* params) {
  const vxrep::ReportModule& module = vxlink::LinkReportModule();
  LPCDLGTEMPLATEA tpl = VXUI_LANGDLGBOX_MAKEINTRESOURCE(IDD_LINK_REPORT, module.instance);
  if (!tpl) return 0;
  INT_PTR result =
      DialogBoxIndirectParamA(module.instance, tpl, owner, LinkReportDlg_DialogProc, reinterpret_cast<LPARAM>(params));
  return result == 1 ? 1 : 0;
}
