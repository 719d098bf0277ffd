// "Create Alerting and Monitoring Report": memorized reports on the left,
// the Range and Content, Style and Save As / Mail To pages in a tab control,
// and Memorize, Delete and Start (OK in pick mode).
#include "report_dialog.h"

#include <commctrl.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "alert_reports_res.h"
#include "dialog_helpers.h"
#include "report_dialogs.h"
#include "report_folders.h"
#include "report_pages.h"
#include "vx_keys_timers.h"
#include "vx_ui.h"
#include "vx_win_text.h"

namespace vxalrt::report {
namespace {

// The page shown last, shown again at the next opening.
int g_last_page = 0;

enum { kContentPage = 0, kStylePage = 1, kSaveAsPage = 2 };
constexpr DWORD kReportHelpTopic = 8053;

struct DialogState {
  AlertReportRequest* request;
  bool pick;
  bool own_hook = false;  // this dialog installed the Tab-key hook
  std::vector<vxrep::DescribedFile> memorized;
  HWND pages[3] = {};
  int page_count = 3;
  int current = 0;
};

DialogState* StateOf(HWND dialog) {
  return reinterpret_cast<DialogState*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
}

const vxrep::ReportModule& Module() { return AlertReportModule(); }

void DefaultSettings(AlertReportSettings* r) {
  memset(r, 0, sizeof *r);
  r->report_type = kShortReport;
  r->time_range = kAllOfLog;
}

// The pages are child dialogs, which the dialog manager's Tab skips: the
// hook cycles the tab control, the shown page's controls and the buttons.
void SetTabOrder(HWND dialog, HWND page) {
  std::vector<HWND> order = {GetDlgItem(dialog, IDC_AREPORT_MEMORIZED), GetDlgItem(dialog, IDC_AREPORT_TABS)};
  for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (GetWindowLongA(c, GWL_STYLE) & WS_TABSTOP) order.push_back(c);
  for (int id : {IDB_AREPORT_MEMORIZE, IDB_AREPORT_DELETE, IDB_AREPORT_START, IDCANCEL, IDB_AREPORT_HELP})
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
  LPARAM settings = reinterpret_cast<LPARAM>(s->request->settings);
  SendMessageA(s->pages[kContentPage], vxrep::kMsgReloadContent, 0, settings);
  SendMessageA(s->pages[kStylePage], vxrep::kMsgReloadStyle, 0, settings);
  if (s->pages[kSaveAsPage]) SendMessageA(s->pages[kSaveAsPage], vxrep::kMsgReloadSaveAs, 0, settings);
}

void Refill(HWND dialog, DialogState* s, const char* select_path) {
  vxrep::FillMemorizedReportChoices(Module(), dialog, IDC_AREPORT_MEMORIZED, select_path, &s->memorized);
}

bool CreatePages(HWND dialog, DialogState* s) {
  HWND tab = GetDlgItem(dialog, IDC_AREPORT_TABS);
  const char* names[] = {"Range and Content", "Style", "Save As / Mail To"};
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
  AlertReportSettings* r = s->request->settings;
  s->pages[kContentPage] = CreateReportContentPage(dialog, area, r, tab, kContentPage);
  s->pages[kStylePage] = CreateReportStylePage(dialog, area, r, tab, kStylePage);
  if (s->page_count == 3) {
    static_assert(sizeof r->url_type == sizeof(uint32_t), "the page keeps the type in 32 bits");
    vxrep::SaveAsPageSetup setup{&Module(),
                                 {r->destination, sizeof r->destination, reinterpret_cast<uint32_t*>(&r->url_type),
                                  r->user, r->password},
                                 tab,
                                 kSaveAsPage};
    s->pages[kSaveAsPage] = vxrep::CreateSaveAsPage(dialog, area, setup);
  }
  for (int i = 0; i < s->page_count; ++i)
    if (!s->pages[i]) return false;
  return true;
}

// Asks the pages to store their entries (Style, Range and Content, Save
// As), then files the settings: written in save mode, remembered as the
// last report otherwise. False when a page refused or the file could not
// be written.
bool Collect(HWND dialog, DialogState* s, bool save) {
  for (int index : {kStylePage, kContentPage, kSaveAsPage}) {
    if (!s->pages[index]) continue;
    if (SendMessageA(s->pages[index], WM_COMMAND, IDOK, 0) == vxrep::kPageInvalid) return false;
  }
  AlertReportSettings* r = s->request->settings;
  const std::string ini = vxrep::ModuleIniFile(Module());
  if (!save) {
    vxw::CopyBounded(r->language, ResolveReportLanguage(r->language, ini).c_str());
    SelectReportLanguage(s->pages[kStylePage], r->language);
  }
  std::string path = vxrep::FindFileByDescription(s->memorized, r->description);
  if (path.empty()) path = vxrep::NewMemorizedFileName(Module());
  vxw::CopyBounded(r->file_path, path.c_str());
  if (save) {
    if (!WriteAlertMemorizedReport(r, r->file_path)) {
      std::string text = "The memorized report could not be written to\r\n" + path;
      vxrep::ShowReportMessage(Module(), dialog, text.c_str(), MB_OK | MB_ICONSTOP);
      return false;
    }
    return true;
  }
  WritePrivateProfileStringA("Main", "LastReport", r->description, ini.c_str());
  return true;
}

void OnMemorize(HWND dialog, DialogState* s) {
  std::string name = vxrep::SelectedComboText(dialog, IDC_AREPORT_MEMORIZED);
  if (s->memorized.empty()) name.clear();  // the "none found" line is no name
  if (vxrep::RunMemorizedNameDialog(Module(), dialog, &name) != 1) return;
  AlertReportSettings* r = s->request->settings;
  vxw::CopyBounded(r->description, name.c_str());
  if (!Collect(dialog, s, true)) return;
  const std::string saved = r->file_path;
  Refill(dialog, s, saved.c_str());
  if (s->pick) PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDB_AREPORT_START, BN_CLICKED), 0);
}

void OnDelete(HWND dialog, DialogState* s) {
  if (vxrep::ShowReportMessage(Module(), dialog, "Are you sure you want to remove this memorized report?",
                               MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  std::string text = vxrep::SelectedComboText(dialog, IDC_AREPORT_MEMORIZED);
  std::string path = vxrep::FindFileByDescription(s->memorized, text.c_str());
  if (path.empty()) return;
  DeleteFileA(path.c_str());
  Refill(dialog, s, nullptr);
}

// A memorized report chosen in the list: loaded into the settings and shown
// on every page. The "none found" line leaves the defaults.
void OnChosen(HWND dialog, DialogState* s) {
  AlertReportSettings* r = s->request->settings;
  std::string text = vxrep::SelectedComboText(dialog, IDC_AREPORT_MEMORIZED);
  std::string path = s->memorized.empty() ? "" : vxrep::FindFileByDescription(s->memorized, text.c_str());
  if (path.empty()) DefaultSettings(r);
  else ReadAlertMemorizedReport(r, path.c_str());
  ReloadPages(s);
  EnableWindow(GetDlgItem(dialog, IDB_AREPORT_DELETE), s->memorized.empty() ? FALSE : TRUE);
}

BOOL OnInit(HWND dialog, DialogState* s) {
  SetWindowLongPtrA(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(s));
  s->page_count = s->request->quiet ? 2 : 3;
  SendDlgItemMessageA(dialog, IDT_AREPORT_MEMORIZED_FRAME, WM_SETFONT,
                      reinterpret_cast<WPARAM>(VXUI_GetBoldFaceFont(GetDlgItem(dialog, IDT_AREPORT_MEMORIZED_FRAME))),
                      0);
  VXUI_SubclassFancyBitmap(GetDlgItem(dialog, IDC_AREPORT_PICTURE), VXUI_GetBitmapResource(19),
                           VXUI_GetBitmapInstance());
  VXUI_CenterDialog(dialog);
  DefaultSettings(s->request->settings);
  if (!CreatePages(dialog, s)) {
    EndDialog(dialog, 0);
    return TRUE;
  }
  Refill(dialog, s, nullptr);
  int first = g_last_page < s->page_count ? g_last_page : 0;
  SendDlgItemMessageA(dialog, IDC_AREPORT_TABS, TCM_SETCURSEL, first, 0);
  ShowPage(s, first);
  if (s->pick) SetDlgItemTextA(dialog, IDB_AREPORT_START, "OK");
  s->own_hook = vxh::InstallTabKeyHook();
  return TRUE;
}

INT_PTR CALLBACK AlertReportDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  DialogState* s = StateOf(dialog);
  switch (message) {
    case WM_INITDIALOG:
      return OnInit(dialog, reinterpret_cast<DialogState*>(lparam));
    case vxrep::kMsgShowPage:
      if (!s) return FALSE;
      if (wparam == SW_HIDE) ShowWindow(s->pages[s->current], SW_HIDE);
      else ShowPage(s, static_cast<int>(SendDlgItemMessageA(dialog, IDC_AREPORT_TABS, TCM_GETCURSEL, 0, 0)));
      return TRUE;
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lparam);
      if (s && hdr->idFrom == IDC_AREPORT_TABS && hdr->code == TCN_SELCHANGE) {
        ShowPage(s, static_cast<int>(SendDlgItemMessageA(dialog, IDC_AREPORT_TABS, TCM_GETCURSEL, 0, 0)));
        return TRUE;
      }
      return FALSE;
    }
    case WM_COMMAND:
      if (!s) return FALSE;
      switch (LOWORD(wparam)) {
        case IDC_AREPORT_MEMORIZED:
          if (HIWORD(wparam) == CBN_SELCHANGE) OnChosen(dialog, s);
          return TRUE;
        case IDB_AREPORT_MEMORIZE:
          OnMemorize(dialog, s);
          return TRUE;
        case IDB_AREPORT_DELETE:
          OnDelete(dialog, s);
          return TRUE;
        case IDB_AREPORT_START:
        case IDOK:
          if (Collect(dialog, s, false)) EndDialog(dialog, 1);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        case IDB_AREPORT_HELP:
          ShowReportHelp(dialog, kReportHelpTopic);
          return TRUE;
      }
      return FALSE;
    case WM_DESTROY:
      VXUI_UnsubclassWindow(GetDlgItem(dialog, IDC_AREPORT_PICTURE));
      vxh::SetTabOrderList(0, nullptr);
      if (s && s->own_hook) vxh::RemoveTabKeyHook();
      return FALSE;
    case WM_NCDESTROY:
      SetWindowLongPtrA(dialog, GWLP_USERDATA, 0);
      return FALSE;
  }
  return FALSE;
}

}  // namespace

void ShowReportHelp(HWND window, DWORD context) {
  std::string help = vxrep::ProgramFolder(Module()) + "HELP\\ENGLISH\\VXM_ALRT.HLP";
  WinHelpA(window, help.c_str(), HELP_CONTEXT, context);
}

INT_PTR RunAlertReportDialog(HWND owner, AlertReportRequest* request, bool pick) {
  if (!request || !request->settings) return 0;
  LPCDLGTEMPLATEA tpl = VXUI_LANGDLGBOX_MAKEINTRESOURCE(IDD_ALERT_REPORT, Module().instance);
  if (!tpl) return 0;
  DialogState state{request, pick};
  INT_PTR result = DialogBoxIndirectParamA(Module().instance, tpl, owner, AlertReportDlg,
                                           reinterpret_cast<LPARAM>(&state));
  return result == 1 ? 1 : 0;
}

}  // namespace vxalrt::report
