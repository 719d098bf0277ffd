// The report dialog of both modules and its Style page.
#include "report_dialog_frame.h"

#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "described_files.h"
#include "dialog_helpers.h"
#include "report_folders.h"
#include "vx_keys_timers.h"
#include "vx_ui.h"
#include "vx_win_text.h"

namespace vxrep {
namespace {

// ---- Style page -------------------------------------------------------------

struct StylePageState {
  // Borrowed: the setup has to outlive the page.
  const ReportDialogSetup* setup;
  ReportRecordFields fields;
  HWND tab;
  int index;
};

// Null until WM_INITDIALOG stores the pointer, and null again after WM_NCDESTROY, so handlers have
// to test it.
StylePageState* StyleStateOf(HWND page) {
  return reinterpret_cast<StylePageState*>(GetWindowLongPtrA(page, GWLP_USERDATA));
}

// Lists the *.RPL files of the TEMPLATE folder without their extension. "(Default)" comes first
// and is there even when no file is found.
void FillLanguages(HWND page, const ReportModule& module, int id) {
  HWND combo = GetDlgItem(page, id);
  SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("(Default)"));
  std::string folder = ModuleFolder(module) + "TEMPLATE\\";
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

// Reads "Style 1", "Style 2" and so on, and stops at the first missing or empty key. A gap hides
// what follows: with 1, 2 and 4 set, only two styles are listed.
void FillStyles(HWND page, const ReportModule& module, int id) {
  HWND combo = GetDlgItem(page, id);
  std::string ini = ProgramFolder(module) + "Style.ini";
  for (int i = 1; i < 1000; ++i) {
    char key[32], value[256];
    wsprintfA(key, "Style %d", i);
    GetPrivateProfileStringA("Vexlanes Styles", key, "", value, sizeof value, ini.c_str());
    if (!value[0]) break;
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(value));
  }
  SendMessageA(combo, CB_SETCURSEL, 0, 0);
}

// Selects the first entry that begins with the text.
void SelectPrefix(HWND page, int id, const char* text) {
  // Empty text, like text that matches nothing, leaves the selection as it was.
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
  StylePageState* s = StyleStateOf(page);
  switch (message) {
    case WM_INITDIALOG: {
      // The window has no user data yet, so s is still null here and the state comes from the
      // creation parameter.
      s = reinterpret_cast<StylePageState*>(lparam);
      SetWindowLongPtrA(page, GWLP_USERDATA, lparam);
      const ReportStylePageIds& ids = s->setup->style;
      // kRecordTextSize counts the terminator, so one character less may be typed.
      SendDlgItemMessageA(page, ids.title, EM_LIMITTEXT, kRecordTextSize - 1, 0);
      for (int id : ids.bold_labels)
        if (id)
          SendDlgItemMessageA(page, id, WM_SETFONT,
                              reinterpret_cast<WPARAM>(VXUI_GetBoldFaceFont(GetDlgItem(page, id))), 0);
      const ReportModule& module = s->setup->module();
      FillLanguages(page, module, ids.language);
      FillStyles(page, module, ids.style);
      return TRUE;
    }
    case kMsgReloadStyle: {
      if (!s) return FALSE;
      const ReportStylePageIds& ids = s->setup->style;
      const ReportRecordFields& f = s->fields;
      SelectPrefix(page, ids.language, f.language);
      SelectPrefix(page, ids.style, f.style);
      // A report stored without a title shows its description, and one without either shows the
      // setup's default.
      const char* title = f.title[0] ? f.title : f.description[0] ? f.description : s->setup->default_title;
      SetDlgItemTextA(page, ids.title, title);
      return TRUE;
    }
    case WM_COMMAND:
      // Collect sends IDOK to have the page store its entries. TRUE makes the dialog manager
      // return DWLP_MSGRESULT to Collect, which compares it with kPageInvalid.
      if (!s || LOWORD(wparam) != IDOK) return FALSE;
      {
        const ReportStylePageIds& ids = s->setup->style;
        char title[kRecordTextSize] = "";
        GetDlgItemTextA(page, ids.title, title, sizeof title);
        // Tested before anything is copied, so a refused page leaves the record's title, language
        // and style as they were.
        if (!title[0]) {
          RefusePage(page, s->tab, s->index, ids.title);
          return TRUE;
        }
        vxw::CopyBounded(s->fields.title, kRecordTextSize, title);
        vxw::CopyBounded(s->fields.language, kRecordTextSize, ComboText(page, ids.language).c_str());
        vxw::CopyBounded(s->fields.style, kRecordTextSize, ComboText(page, ids.style).c_str());
        SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
        return TRUE;
      }
    case WM_NCDESTROY:
      // Frees the state that CreateStylePage handed over. This is the last message the window
      // gets, so nothing uses s afterwards.
      delete s;
      SetWindowLongPtrA(page, GWLP_USERDATA, 0);
      return FALSE;
  }
  return FALSE;
}

HWND CreateStylePage(HWND parent, const RECT& area, const ReportDialogSetup& setup, const ReportRecordFields& fields,
                     HWND tab, int index) {
  // The unique_ptr holds the state until the page exists, so a failed creation does not leak it.
  auto state = std::make_unique<StylePageState>(StylePageState{&setup, fields, tab, index});
  HWND page = CreateReportPage(setup.module(), parent, area, setup.style.template_id, StylePageProc,
                               reinterpret_cast<LPARAM>(state.get()));
  if (page) state.release();  // the page owns it now
  return page;
}

// ---- The dialog ---------------------------------------------------------------

// The page shown last, shown again at the next opening. Each module links
// its own copy of this library, so each keeps its own.
int g_last_page = 0;

// The values serve both as tab positions and as indexes into DialogState::pages, so they must
// follow the order in which CreatePages inserts the tabs.
enum { kContentPage = 0, kStylePage = 1, kSaveAsPage = 2 };

// Lives on the stack of RunReportDialog while the modal dialog runs. The window holds only a
// pointer to it.
struct DialogState {
  const ReportDialogSetup* setup;
  ReportDialogRun run;
  bool own_hook = false;  // this dialog installed the Tab-key hook
  // The reports the combo now offers; empty while it shows the "none found" line.
  std::vector<DescribedFile> memorized;
  // The Save As entry stays null in a two-page run, so code that reaches for it tests it first.
  HWND pages[3] = {};
  int page_count = 3;
  int current = 0;

  const ReportModule& module() const { return setup->module(); }
  const ReportDialogIds& ids() const { return setup->ids; }
};

DialogState* StateOf(HWND dialog) {
  return reinterpret_cast<DialogState*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
}

// The pages are child dialogs, which the dialog manager's Tab skips: the
// hook cycles the tab control, the shown page's controls and the buttons.
void SetTabOrder(const DialogState* s, HWND dialog, HWND page) {
  const ReportDialogIds& ids = s->ids();
  std::vector<HWND> order = {GetDlgItem(dialog, ids.memorized), GetDlgItem(dialog, ids.tabs)};
  for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (GetWindowLongA(c, GWL_STYLE) & WS_TABSTOP) order.push_back(c);
  // A button that the template leaves out is skipped.
  for (int id : {ids.memorize, ids.remove, ids.start, IDCANCEL, ids.help})
    if (HWND b = GetDlgItem(dialog, id)) order.push_back(b);
  vxh::SetTabOrderList(static_cast<int>(order.size()), order.data());
}

// Does not move the tab control: callers either set its selection beforehand or take the index
// from it. The Tab order is rebuilt because it lists the controls of the page shown.
void ShowPage(DialogState* s, int index) {
  for (int i = 0; i < s->page_count; ++i) ShowWindow(s->pages[i], i == index ? SW_SHOW : SW_HIDE);
  s->current = index;
  g_last_page = index;
  SetTabOrder(s, GetParent(s->pages[index]), s->pages[index]);
}

void ShowSelectedPage(HWND dialog, DialogState* s) {
  ShowPage(s, static_cast<int>(SendDlgItemMessageA(dialog, s->ids().tabs, TCM_GETCURSEL, 0, 0)));
}

// The pages show copies of the record's texts, so this has to follow each read into the record
// once they exist.
void ReloadPages(DialogState* s) {
  LPARAM record = reinterpret_cast<LPARAM>(s->run.record);
  SendMessageA(s->pages[kContentPage], kMsgReloadContent, 0, record);
  SendMessageA(s->pages[kStylePage], kMsgReloadStyle, 0, record);
  if (s->pages[kSaveAsPage]) SendMessageA(s->pages[kSaveAsPage], kMsgReloadSaveAs, 0, record);
}

void Refill(HWND dialog, DialogState* s, const char* select_path) {
  FillMemorizedReportChoices(s->module(), dialog, s->ids().memorized, select_path, &s->memorized);
}

bool CreatePages(HWND dialog, DialogState* s) {
  HWND tab = GetDlgItem(dialog, s->ids().tabs);
  const char* names[] = {s->setup->content_caption, "Style", "Save As / Mail To"};
  for (int i = 0; i < s->page_count; ++i) {
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<char*>(names[i]);
    SendMessageA(tab, TCM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&item));
  }
  RECT area;
  GetWindowRect(tab, &area);
  // The pages are children of the dialog and not of the tab control, so the rectangle goes from
  // screen to dialog coordinates. TCM_ADJUSTRECT with FALSE then reduces it to the area the tabs
  // leave free.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&area), 2);
  SendMessageA(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
  s->pages[kContentPage] = s->setup->content_page(dialog, area, s->run.record, tab, kContentPage);
  s->pages[kStylePage] = CreateStylePage(dialog, area, *s->setup, s->run.fields, tab, kStylePage);
  if (s->page_count == 3)
    s->pages[kSaveAsPage] = CreateSaveAsPage(dialog, area, {&s->module(), s->run.fields.destination, tab, kSaveAsPage});
  // One page that failed is enough for OnInit to end the dialog; those already made are its
  // children and go with it.
  for (int i = 0; i < s->page_count; ++i)
    if (!s->pages[i]) return false;
  return true;
}

// Asks the pages to store their entries (Style, content, Save As), then
// files the record: written in save mode, remembered as the last report
// otherwise. False when a page refused, the file could not be written or
// the module keeps the dialog open.
bool Collect(HWND dialog, DialogState* s, bool save) {
  for (int index : {kStylePage, kContentPage, kSaveAsPage}) {
    if (!s->pages[index]) continue;
    // Stops at the first refusal. Pages asked before it have already stored their entries in the
    // record.
    if (SendMessageA(s->pages[index], WM_COMMAND, IDOK, 0) == kPageInvalid) return false;
  }
  // The reference is const but its members are pointers, so the copies below do change the texts
  // they point to.
  const ReportRecordFields& f = s->run.fields;
  if (!save) {
    // The language is resolved only for a start, and the Style page is then set to the result. A
    // memorized report is written without this step.
    s->setup->resolve_language(f.language);
    SelectPrefix(s->pages[kStylePage], s->setup->style.language, f.language);
  }
  // A description that is already in the list, whatever its case, reuses that report's file; a new
  // one gets a new file name.
  std::string path = FindFileByDescription(s->memorized, f.description);
  if (path.empty()) path = NewMemorizedFileName(s->module());
  vxw::CopyBounded(f.file_path, kRecordPathSize, path.c_str());
  if (save) {
    if (!s->setup->write(s->run.record, f.file_path)) {
      std::string text = "The memorized report could not be written to\r\n" + path;
      ShowReportMessage(s->module(), dialog, text.c_str(), MB_OK | MB_ICONSTOP);
      return false;
    }
    return true;
  }
  // FillMemorizedReportChoices looks for this description at the next opening and selects the
  // report again.
  WritePrivateProfileStringA("Main", "LastReport", f.description, ModuleIniFile(s->module()).c_str());
  // may_start is optional; without it the start goes ahead.
  return !s->setup->may_start || s->setup->may_start(dialog, s->run.record);
}

void OnMemorize(HWND dialog, DialogState* s) {
  std::string name = SelectedComboText(dialog, s->ids().memorized);
  if (s->memorized.empty()) name.clear();  // the "none found" line is no name
  // Leaving the name dialog without a 1 ends here, before the record or a file is touched.
  if (RunMemorizedNameDialog(s->module(), dialog, &name) != 1) return;
  const ReportRecordFields& f = s->run.fields;
  vxw::CopyBounded(f.description, kRecordDescriptionSize, name.c_str());
  if (!Collect(dialog, s, true)) return;
  // Copied because Refill sends CBN_SELCHANGE, and OnChosen then reads a file into the record that
  // f.file_path belongs to.
  const std::string saved = f.file_path;
  Refill(dialog, s, saved.c_str());
  // In a pick run, memorizing also completes the choice: the pages are collected once more without
  // saving, and the dialog closes as it would with its start button.
  if (s->run.pick && Collect(dialog, s, false)) EndDialog(dialog, 1);
}

void OnDelete(HWND dialog, DialogState* s) {
  if (ShowReportMessage(s->module(), dialog, "Are you sure you want to remove this memorized report?",
                        MB_YESNO | s->setup->delete_icon) != IDYES)
    return;
  std::string text = SelectedComboText(dialog, s->ids().memorized);
  std::string path = FindFileByDescription(s->memorized, text.c_str());
  // Also the way out for the "none found" line: the list is empty then, so no path is found.
  if (path.empty()) return;
  DeleteFileA(path.c_str());
  // With no path given, the selection goes to the report named in LastReport, or else to the first
  // entry.
  Refill(dialog, s, nullptr);
}

// A memorized report chosen in the list: read into the record and shown on
// every page. The "none found" line gives the defaults.
void OnChosen(HWND dialog, DialogState* s) {
  std::string text = SelectedComboText(dialog, s->ids().memorized);
  std::string path = s->memorized.empty() ? "" : FindFileByDescription(s->memorized, text.c_str());
  bool chosen = s->setup->read(s->run.record, path.c_str());
  ReloadPages(s);
  // What read returned, and not the path, decides whether the report can be removed.
  EnableWindow(GetDlgItem(dialog, s->ids().remove), chosen ? TRUE : FALSE);
}

// The order of the steps counts. The state pointer is stored first, because the messages sent
// further down come back to ReportDialogProc, which ignores commands without it.
BOOL OnInit(HWND dialog, DialogState* s) {
  SetWindowLongPtrA(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(s));
  const ReportDialogIds& ids = s->ids();
  s->page_count = s->run.two_pages ? 2 : 3;
  SendDlgItemMessageA(dialog, ids.memorized_frame, WM_SETFONT,
                      reinterpret_cast<WPARAM>(VXUI_GetBoldFaceFont(GetDlgItem(dialog, ids.memorized_frame))), 0);
  VXUI_SubclassFancyBitmap(GetDlgItem(dialog, ids.picture), VXUI_GetBitmapResource(19), VXUI_GetBitmapInstance());
  VXUI_CenterDialog(dialog);
  // Fills the record with defaults before the pages are created, since they are handed the record
  // and its destination.
  s->setup->read(s->run.record, "");
  if (!CreatePages(dialog, s)) {
    EndDialog(dialog, 0);
    return TRUE;
  }
  // Needs the pages: the fill triggers OnChosen, which reads the selected report and reloads them.
  Refill(dialog, s, nullptr);
  // The page remembered may be Save As (2) from a three-page run; with two pages the dialog opens
  // on the first instead.
  int first = g_last_page < s->page_count ? g_last_page : 0;
  SendDlgItemMessageA(dialog, ids.tabs, TCM_SETCURSEL, first, 0);
  // Setting the tab's selection by message sends no TCN_SELCHANGE, so the page has to be shown
  // here.
  ShowPage(s, first);
  if (s->run.pick) SetDlgItemTextA(dialog, ids.start, "OK");
  s->own_hook = vxh::InstallTabKeyHook();
  return TRUE;
}

INT_PTR CALLBACK ReportDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  DialogState* s = StateOf(dialog);
  switch (message) {
    case WM_INITDIALOG:
      return OnInit(dialog, reinterpret_cast<DialogState*>(lparam));
    case kMsgShowPage:
      if (!s) return FALSE;
      // ShowInvalidPage sends this twice around its tab change: hiding goes by the page still held
      // in current, showing by the tab's new selection.
      if (wparam == SW_HIDE) ShowWindow(s->pages[s->current], SW_HIDE);
      else ShowSelectedPage(dialog, s);
      return TRUE;
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lparam);
      if (s && static_cast<int>(hdr->idFrom) == s->ids().tabs && hdr->code == TCN_SELCHANGE) {
        ShowSelectedPage(dialog, s);
        return TRUE;
      }
      return FALSE;
    }
    case WM_COMMAND: {
      if (!s) return FALSE;
      const ReportDialogIds& ids = s->ids();
      const int id = LOWORD(wparam);
      if (id == ids.memorized) {
        if (HIWORD(wparam) == CBN_SELCHANGE) OnChosen(dialog, s);
      } else if (id == ids.memorize) {
        OnMemorize(dialog, s);
      } else if (id == ids.remove) {
        OnDelete(dialog, s);
      } else if (id == ids.start || id == IDOK) {
        if (Collect(dialog, s, false)) EndDialog(dialog, 1);
      } else if (id == IDCANCEL) {
        EndDialog(dialog, 0);
      } else if (id == ids.help) {
        s->setup->show_help(dialog, s->setup->help_topic);
      } else {
        return FALSE;
      }
      return TRUE;
    }
    case WM_DESTROY:
      if (!s) return FALSE;
      VXUI_UnsubclassWindow(GetDlgItem(dialog, s->ids().picture));
      // A schedule dialog that opened this one keeps no list of its own.
      vxh::SetTabOrderList(0, nullptr);
      // A hook that was already there when this dialog opened is left in place for whoever
      // installed it.
      if (s->own_hook) vxh::RemoveTabKeyHook();
      return FALSE;
    case WM_NCDESTROY:
      SetWindowLongPtrA(dialog, GWLP_USERDATA, 0);
      return FALSE;
  }
  return FALSE;
}

}  // namespace

// Returns null when the template is missing or the window cannot be created. The area has to be in
// the parent's client coordinates.
HWND CreateReportPage(const ReportModule& module, HWND parent, const RECT& area, int template_id, DLGPROC proc,
                      LPARAM param) {
  LPCDLGTEMPLATEA tpl = VXUI_LANGDLGBOX_MAKEINTRESOURCE(template_id, module.instance);
  if (!tpl) return nullptr;
  HWND page = CreateDialogIndirectParamA(module.instance, tpl, parent, proc, param);
  if (!page) return nullptr;
  // HWND_TOP puts the page above its siblings, the tab control among them, which could otherwise
  // cover it.
  SetWindowPos(page, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top, 0);
  return page;
}

void RefusePage(HWND page, HWND tab, int index, int field) {
  ShowInvalidPage(page, tab, index);
  SetFocus(GetDlgItem(page, field));
  // Set last: the dialog manager clears the answer word for every message,
  // the focus change's included.
  SetWindowLongPtrA(page, DWLP_MSGRESULT, kPageInvalid);
}

// Returns 1 when the dialog was accepted, and 0 for cancel, a missing template or a dialog that
// failed to open. The record behind run may have changed even when the result is 0, since choosing
// a report reads into it.
INT_PTR RunReportDialog(HWND owner, const ReportDialogSetup& setup, const ReportDialogRun& run) {
  const ReportModule& module = setup.module();
  LPCDLGTEMPLATEA tpl = VXUI_LANGDLGBOX_MAKEINTRESOURCE(setup.template_id, module.instance);
  if (!tpl) return 0;
  // A local will do, because the modal call returns only after the dialog is gone.
  DialogState state{&setup, run};
  INT_PTR result =
      DialogBoxIndirectParamA(module.instance, tpl, owner, ReportDialogProc, reinterpret_cast<LPARAM>(&state));
  return result == 1 ? 1 : 0;
}

}  // namespace vxrep
