// The module's text viewer: a text file, or a report session's views shown
// while the engine builds them, with the font, find, view switching and
// saving.
#include "report_viewer.h"

#include <cstdio>
#include <cstdlib>

#include <commdlg.h>
#include <memory>
#include <vector>

#include "ctlkit4_text_view.h"
#include "language.h"
#include "log_ids.h"
#include "module_state.h"
#include "progress_dialog.h"
#include "report_run.h"
#include "vx_host_message.h"
#include "vx_printing.h"
#include "vx_text_viewer.h"
#include "vx_ui.h"
#include "vx_url_text.h"

namespace vxlog {
namespace {

// Runs the viewer dialog over a ViewerRecord that it shares with its caller. MegaViewDlg turns
// window messages into calls to the helpers above it, and a ViewerWindow hung on the dialog holds
// what belongs to the window alone. For a session, the engine's current view and the buffer shown
// in the text control must move together, so view changes go through SwitchView and ShowView.
// Saving and printing work on whatever the control shows, so they walk the chosen views one by one
// and then return to the view the user had. The record's done and closing flags tell the caller
// how far the window has got.
constexpr int kLinesPerPageDefault = 60;

// What one viewer window keeps besides the caller's record.
struct ViewerWindow {
  ViewerRecord* record = nullptr;
  HFONT font = nullptr;
  HFONT bold = nullptr;
  // The size the dialog had when created, used as the lower limit when the user resizes it.
  SIZE smallest = {};
  // The client area of the last layout. WM_SIZE needs the old and the new rectangle together, so
  // this is replaced only after the controls have been moved.
  RECT client = {};
  DWORD views = 0;       // view count when the list was last filled
  bool closed = false;   // WM_CLOSE ran
  bool modal = false;
};

// Gives null before WM_INITDIALOG has stored the pointer and again after WM_DESTROY has cleared
// it, so message handlers must test the result.
ViewerWindow* WindowOf(HWND dialog) { return reinterpret_cast<ViewerWindow*>(GetWindowLongPtrA(dialog, DWLP_USER)); }

HWND TextView(HWND dialog) { return GetDlgItem(dialog, IDC_VIEWER_TEXT); }

// A record whose font has not been measured yet still holds 0, so this fallback also keeps the
// page divisions from dividing by zero.
int LinesPerPage(const ViewerRecord* r) { return r->lines_per_page > 0 ? r->lines_per_page : kLinesPerPageDefault; }

void ShowPageNumbers(HWND dialog, ViewerRecord* r) {
  HWND view = TextView(dialog);
  const LRESULT lines = SendMessageA(view, TVM_LINECOUNT, 0, 0);
  const LRESULT first = SendMessageA(view, TVM_FIRSTVISIBLE, 0, 0);
  const int per_page = LinesPerPage(r);
  char text[32];
  snprintf(text, sizeof text, "%ld", static_cast<long>(first > 0 ? (first - 1) / per_page + 1 : 1));
  SetDlgItemTextA(dialog, IDC_VIEWER_PAGE, text);
  snprintf(text, sizeof text, "%ld", static_cast<long>(lines > 0 ? (lines - 1) / per_page + 1 : 1));
  SetDlgItemTextA(dialog, IDC_VIEWER_PAGES, text);
}

void ShowLineCount(HWND dialog) {
  char text[32];
  snprintf(text, sizeof text, "%ld", static_cast<long>(SendMessageA(TextView(dialog), TVM_LINECOUNT, 0, 0)));
  SetDlgItemTextA(dialog, IDC_VIEWER_LINES, text);
}

void ShowViewControls(HWND dialog, bool show) {
  for (int id : {IDC_VIEWER_VIEWS, IDC_VIEWER_PREVIOUS, IDC_VIEWER_NEXT})
    ShowWindow(GetDlgItem(dialog, id), show ? SW_SHOW : SW_HIDE);
}

// The strip: a bar drawn into the static as far as the percentage goes.
void DrawStrip(HWND dialog, int percent) {
  HWND strip = GetDlgItem(dialog, IDC_VIEWER_STRIP);
  RECT r;
  GetClientRect(strip, &r);
  HDC dc = GetDC(strip);
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  RECT done = r;
  // Clamping keeps the bar inside the static whatever the engine reports. A strip 200 pixels wide
  // at 35 percent is filled for 200 * 35 / 100 = 70 pixels.
  done.right = r.left + (r.right - r.left) * (percent < 0 ? 0 : percent > 100 ? 100 : percent) / 100;
  FillRect(dc, &done, GetSysColorBrush(COLOR_HIGHLIGHT));
  ReleaseDC(strip, dc);
}

// The engine's view `index` made current in the control: its recorded
// buffer, or a new one on its text file. False leaves the old one shown.
bool ShowView(HWND dialog, ViewerRecord* r, DWORD recorded) {
  HWND view = TextView(dialog);
  // A nonzero number means this view was opened before. Its buffer is given the session's current
  // file handle again and shown, so no second buffer is opened for the same view.
  if (recorded) {
    SendMessageA(view, TVM_SETBUFFERFILE, recorded, reinterpret_cast<LPARAM>(ADT_GetReportASCII_fh(r->session)));
    SendMessageA(view, TVM_SHOWBUFFER, recorded, 0);
    return true;
  }
  HANDLE file = ADT_GetReportASCII_fh(r->session);
  const LRESULT buffer = SendMessageA(view, TVM_OPENBUFFER, 0, reinterpret_cast<LPARAM>(file));
  if (!buffer) return false;
  // Records the control's buffer number with the engine's current view. The engine hands it back
  // when the view is next selected, which is what leads to the shorter path above.
  ADT_AttachLongToReport(r->session, static_cast<DWORD>(buffer));
  SendMessageA(view, TVM_SHOWBUFFER, static_cast<WPARAM>(buffer), 0);
  return true;
}

// The sign of `how` picks the move: negative for the previous view, positive for the next, zero
// for the view numbered `index`. The engine moves first and returns the buffer recorded for its
// new view, with 0 meaning that none exists yet.
void SwitchView(HWND dialog, ViewerRecord* r, int how, int index) {
  if (!r->session) return;
  const DWORD before = ADT_GetViewReportBufferNum(r->session);
  DWORD recorded = how < 0   ? ADT_PreviousViewReportBuffer(r->session)
                   : how > 0 ? ADT_NextViewReportBuffer(r->session)
                             : ADT_SetViewReportBuffer(r->session, static_cast<DWORD>(index));
  // When no buffer could be opened the control still shows the old text, so the engine is put back
  // on the old view. Otherwise the list, title and counts would describe a view that is not on
  // screen.
  if (!ShowView(dialog, r, recorded)) ADT_SetViewReportBuffer(r->session, before);
  FillViewList(r, dialog, static_cast<int>(ADT_GetViewReportBufferNum(r->session)));
  ShowLineCount(dialog);
  ShowPageNumbers(dialog, r);
}

void ApplyViewerFont(HWND dialog, ViewerWindow* w, const char* face, int size) {
  vxh::ViewerFontResult result;
  HFONT font = vxh::SetViewerFont(&result, dialog, w->font, face, size);
  // An unchanged handle means no new font was set, so the record keeps the page length and tab
  // stops measured for the present one.
  if (font == w->font) return;
  w->font = font;
  ViewerRecord* r = w->record;
  r->lines_per_page = result.lines_per_page;
  r->tab_count = result.tab_count;
  // The record has room for kViewerTabStops (32) entries and the count is not checked here, so the
  // font result must stay within that. Saving and printing later read these stops from the record.
  for (int k = 0; k < result.tab_count; ++k) r->tabs[k] = result.tabs[k];
}

void ApplyFont(HWND dialog, ViewerWindow* w, bool new_face) {
  char face[32];
  int size = 8;
  vxh::GetSelectedViewerFont(dialog, face, &size);
  // A new face can offer other sizes, so the size list is rebuilt for it and the selection read
  // again. The size stored and applied below is then one the list really has selected.
  if (new_face) {
    vxh::FillFontSizeCombo(dialog, face, size);
    vxh::GetSelectedViewerFont(dialog, face, &size);
  }
  WriteModuleProfileString("Report", "FontFace", face);
  char text[16];
  snprintf(text, sizeof text, "%d", size);
  WriteModuleProfileString("Report", "FontSize", text);
  ApplyViewerFont(dialog, w, face, size);
}

// The stored window rectangle, cut to the desktop.
void PlaceWindow(HWND dialog) {
  long left = GetModuleProfileInt("Report", "WindowLeft", 0);
  long top = GetModuleProfileInt("Report", "WindowTop", 0);
  long width = GetModuleProfileInt("Report", "WindowWidth", 0);
  long height = GetModuleProfileInt("Report", "WindowHeight", 0);
  // Missing settings read as 0, so a first run leaves the dialog where its template put it.
  if (width <= 0 || height <= 0) return;
  RECT desk;
  GetWindowRect(GetDesktopWindow(), &desk);
  width = width > desk.right - desk.left ? desk.right - desk.left : width;
  height = height > desk.bottom - desk.top ? desk.bottom - desk.top : height;
  // A corner outside the desktop, for instance one stored on a larger screen, moves to the edge so
  // that the window can be reached. With a desktop 1280 wide, a stored left of 1500 becomes 0.
  if (left >= desk.right || left < 0) left = 0;
  if (top >= desk.bottom || top < 0) top = 0;
  MoveWindow(dialog, left, top, width, height, TRUE);
}

void SaveWindowPlace(HWND dialog) {
  RECT r;
  // A minimized window reports a parked position rather than its real one, so the place stored
  // earlier is kept.
  if (IsIconic(dialog) || !GetWindowRect(dialog, &r)) return;
  const long values[4] = {r.left, r.top, r.right - r.left, r.bottom - r.top};
  const char* keys[4] = {"WindowLeft", "WindowTop", "WindowWidth", "WindowHeight"};
  for (int k = 0; k < 4; ++k) {
    char text[24];
    snprintf(text, sizeof text, "%ld", values[k]);
    WriteModuleProfileString("Report", keys[k], text);
  }
}

// Reached in three ways: by the run's kViewerComplete message, by OK or Cancel while the report is
// still being built, and at once for a text file. It swaps the progress controls for the page
// numbers and allows saving and printing.
void Complete(HWND dialog, ViewerRecord* r) {
  SetDlgItemTextA(dialog, IDOK, LoadLngString(IDS_VIEWER_CLOSE, 4));
  EnableWindow(GetDlgItem(dialog, IDC_VIEWER_SAVE), TRUE);
  EnableWindow(GetDlgItem(dialog, IDC_VIEWER_PRINT), TRUE);
  for (int id : {IDC_VIEWER_STRIP, IDC_VIEWER_PERCENT, IDC_VIEWER_BUILT_LABEL})
    ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
  for (int id : {IDC_VIEWER_PAGE_LABEL, IDC_VIEWER_PAGE, IDC_VIEWER_OF_LABEL, IDC_VIEWER_PAGES})
    ShowWindow(GetDlgItem(dialog, id), SW_SHOW);
  // From here on OK and Cancel close the window instead of stopping the report. The caller sees
  // the same flag through the shared record.
  InterlockedExchange(&r->done, 1);
  SendMessageA(TextView(dialog), TVM_REFRESH, 0, 0);
  ShowLineCount(dialog);
  ShowPageNumbers(dialog, r);
}

void Progress(HWND dialog, ViewerWindow* w) {
  ViewerRecord* r = w->record;
  SendMessageA(TextView(dialog), TVM_REFRESH, 0, 0);
  if (r->session) {
    const int percent = static_cast<int>(ADT_GetReportDonePercent(r->session));
    char text[16];
    snprintf(text, sizeof text, "%3d", percent);
    SetDlgItemTextA(dialog, IDC_VIEWER_PERCENT, text);
    DrawStrip(dialog, percent);
    const DWORD views = ADT_ViewReportCount(r->session);
    // The list is refilled only when the number of views has changed. Refilling on each progress
    // message would reset the combo box while the user may be choosing from it. A report with a
    // single view never shows these controls.
    if (views > 1 && views != w->views) {
      ShowViewControls(dialog, true);
      FillViewList(r, dialog, static_cast<int>(ADT_GetViewReportBufferNum(r->session)));
    }
    w->views = views;
  }
  ShowLineCount(dialog);
  ShowPageNumbers(dialog, r);
}

// The choice of views to save: the record of SelectCascadeDlg.
struct CascadeChoice {
  HWND owner = nullptr;
  int list_id = IDC_VIEWER_VIEWS;
  std::vector<WORD> views;  // in: the preselected; out: the chosen, in list order
  std::string caption;
  const LogScheduleEvent* unattended = nullptr;
};

// Copies the rows of the viewer's own view list into a list box for multiple selection. Ends with
// 1 after OK, with `views` replaced by the choice, and with 2 on Cancel, with `views` left alone.
// Callers go on only for 1, so a dialog that could not be created counts as cancelled too.
INT_PTR CALLBACK SelectCascadeDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* c = reinterpret_cast<CascadeChoice*>(GetWindowLongPtrA(dialog, DWLP_USER));
  HWND list = GetDlgItem(dialog, IDC_SELECT_VIEWS_LIST);
  switch (message) {
    case WM_INITDIALOG: {
      c = reinterpret_cast<CascadeChoice*>(lparam);
      SetWindowLongPtrA(dialog, DWLP_USER, lparam);
      SetWindowTextA(dialog, c->caption.c_str());
      HWND owner_list = GetDlgItem(c->owner, c->list_id);
      const LRESULT count = SendMessageA(owner_list, CB_GETCOUNT, 0, 0);
      for (LRESULT k = 0; k < count; ++k) {
        char text[300] = "";
        // A description of 300 characters or more would overrun the buffer, so its row is added
        // with empty text. The row itself must stay, because its position is the view's number.
        if (SendMessageA(owner_list, CB_GETLBTEXTLEN, k, 0) < static_cast<LRESULT>(sizeof text))
          SendMessageA(owner_list, CB_GETLBTEXT, k, reinterpret_cast<LPARAM>(text));
        const LRESULT at = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        // The view number travels as item data, so the choice stays right even if the list box
        // puts its rows in another order than the combo box.
        SendMessageA(list, LB_SETITEMDATA, at, k);
        bool chosen = c->unattended != nullptr;
        for (WORD v : c->views) chosen = chosen || v == k;
        SendMessageA(list, LB_SETSEL, chosen, at);
      }
      // Posted rather than sent, so that OK is handled after the dialog has finished initializing.
      if (c->unattended) PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDC_SELECT_VIEWS_ALL: {
          const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
          // Flips each row rather than just selecting it: with rows 0 and 2 of four selected, the
          // button leaves 1 and 3 selected. With nothing selected it selects the whole list.
          for (LRESULT k = 0; k < count; ++k) SendMessageA(list, LB_SETSEL, SendMessageA(list, LB_GETSEL, k, 0) <= 0, k);
          return TRUE;
        }
        case IDOK: {
          std::vector<WORD> chosen;
          const LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
          for (LRESULT k = 0; k < count; ++k)
            if (SendMessageA(list, LB_GETSEL, k, 0) > 0)
              chosen.push_back(static_cast<WORD>(SendMessageA(list, LB_GETITEMDATA, k, 0)));
          // An empty choice keeps the dialog open, so a result of 1 guarantees the caller at least
          // one view.
          if (chosen.empty()) {
            MessageBoxA(dialog, LoadLngString(IDS_VIEWER_NONE_SELECTED, 0),
                        LoadLngString(IDS_VIEWER_NONE_SELECTED_CAPTION, 1), MB_OK | MB_ICONEXCLAMATION);
            return TRUE;
          }
          c->views = chosen;
          EndDialog(dialog, 1);
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(dialog, 2);
          return TRUE;
        case IDB_HELP:
          WinHelpA(dialog, module().help_file.c_str(), HELP_CONTEXT, 4121);
          return TRUE;
      }
      break;
  }
  return FALSE;
}

void OnSave(HWND dialog, ViewerWindow* w) {
  ViewerRecord* r = w->record;
  // The buttons stay disabled until the end of the save, so that the user cannot start another
  // save, a print or a close from them while views are being switched.
  for (int id : {IDOK, IDC_VIEWER_SAVE, IDC_VIEWER_PRINT}) EnableWindow(GetDlgItem(dialog, id), FALSE);
  const DWORD views = r->session ? ADT_ViewReportCount(r->session) : 1;
  std::string file;
  int type = 0;
  if (views > 1) {
    // Remembered because the loop below makes each chosen view current in turn; the user's view is
    // selected again afterwards.
    const DWORD current = ADT_GetViewReportBufferNum(r->session);
    CascadeChoice choice;
    choice.owner = dialog;
    choice.views.push_back(static_cast<WORD>(current));
    choice.caption = LoadLngString(IDS_VIEWER_SELECT_SAVE, 4);
    choice.unattended = r->unattended;
    const WORD id = r->view_kind == 5 ? IDD_SELECT_VIEWS_DATES : IDD_SELECT_VIEWS;
    bool chosen = true;
    if (r->unattended) {
      // Nobody is there to choose: every view, in list order.
      choice.views.clear();
      for (DWORD v = 0; v < views; ++v) choice.views.push_back(static_cast<WORD>(v));
    } else {
      chosen = DialogBoxIndirectParamA(module().instance, GetDialogTemplate(id), dialog, SelectCascadeDlg,
                                       reinterpret_cast<LPARAM>(&choice)) == 1;
    }
    if (chosen) {
      bool first = true;
      for (WORD v : choice.views) {
        // SaveViewerText writes what the control shows, so the view has to be current before its
        // lines are counted and written.
        SwitchView(dialog, r, 0, v);
        const int lines = static_cast<int>(SendMessageA(TextView(dialog), TVM_LINECOUNT, 0, 0));
        // The first call settles `file` and `type`, and the later calls get them back, so the user
        // is asked once and the views follow one another in one file.
        const int saved = SaveViewerText(dialog, r->kind, lines, r->tab_count, r->tabs, true, first, &file, &type,
                                         r->unattended);
        if (first && file.empty()) break;  // the save dialog was cancelled
        if (!saved) {
          r->save_failed = r->save_failed || first;
          if (first)
            DisplayReportError(dialog, LoadLngString(IDS_VIEWER_SAVE_FAILED_CAPTION, 1),
                               LoadLngString(IDS_VIEWER_SAVE_FAILED, 0), 0, 0, FALSE);
          break;
        }
        first = false;
      }
      SwitchView(dialog, r, 0, static_cast<int>(current));
    }
  } else {
    const int lines = static_cast<int>(SendMessageA(TextView(dialog), TVM_LINECOUNT, 0, 0));
    // Cancelling the file dialog returns 1, so it is not taken for a failed save and brings up no
    // error message.
    r->save_failed = !SaveViewerText(dialog, r->kind, lines, r->tab_count, r->tabs, false, true, &file, &type,
                                     r->unattended);
    if (r->save_failed)
      DisplayReportError(dialog, LoadLngString(IDS_VIEWER_SAVE_FAILED_CAPTION, 1),
                         LoadLngString(IDS_VIEWER_SAVE_FAILED, 0), 0, 0, FALSE);
  }
  EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
  EnableWindow(GetDlgItem(dialog, IDC_VIEWER_SAVE), TRUE);
  EnableWindow(GetDlgItem(dialog, IDC_VIEWER_PRINT), TRUE);
}

// The default printer's blocks, for a run that nobody watches.
bool DefaultPrinter(HGLOBAL* names, HGLOBAL* settings) {
  PRINTDLGA pd = {};
  pd.lStructSize = sizeof pd;
  // With this flag PrintDlg shows no window and just returns the default printer's blocks. It
  // requires both handles to be null on entry, which the zeroed structure ensures. On success the
  // caller owns the two blocks and must free them.
  pd.Flags = PD_RETURNDEFAULT;
  if (!PrintDlgA(&pd) || !pd.hDevNames || !pd.hDevMode) {
    if (pd.hDevNames) GlobalFree(pd.hDevNames);
    if (pd.hDevMode) GlobalFree(pd.hDevMode);
    return false;
  }
  *names = pd.hDevNames;
  *settings = pd.hDevMode;
  return true;
}

// Prints the current view, or the views chosen: the first asks for the
// printer and the later ones print on it. An unattended run prints on the
// default printer without any window.
void OnPrint(HWND dialog, ViewerWindow* w) {
  ViewerRecord* r = w->record;
  for (int id : {IDOK, IDC_VIEWER_SAVE, IDC_VIEWER_PRINT}) EnableWindow(GetDlgItem(dialog, id), FALSE);
  // The printing routines' messages go to the scheduler log in a run that
  // nobody watches.
  const bool was_unattended = vxh::UnattendedRun();
  if (r->unattended) vxh::SetUnattendedRun(true);
  char main[MAX_PATH] = "";
  RIR_GetMainPath(main);
  vxh::SetPrintSettingsFile(std::string(main) + "vxm_log.ini");
  char face[32];
  int size = 8;
  vxh::GetSelectedViewerFont(dialog, face, &size);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 17 * sizeof(vxh::FontSlot));
  auto* slots = block ? static_cast<vxh::FontSlot*>(GlobalLock(block)) : nullptr;
  if (slots) {
    PrinterFontRecord records[TEXTVIEW_SLOTS];
    vxh::MakeViewerFontSlots(face, size, vxh::GetFontPitchAndFamily(dialog, face), records);
    // The records start at slot 1, and slot 0 keeps its zeros from GMEM_ZEROINIT. The block holds
    // 17 slots, so TEXTVIEW_SLOTS may be at most 16.
    for (int s = 0; s < TEXTVIEW_SLOTS; ++s) slots[s + 1].record = records[s];
    HWND view = TextView(dialog);
    HGLOBAL names = nullptr, settings = nullptr;
    const bool given = r->unattended && DefaultPrinter(&names, &settings);
    const DWORD views = r->session ? ADT_ViewReportCount(r->session) : 1;
    if (views > 1) {
      const DWORD current = ADT_GetViewReportBufferNum(r->session);
      CascadeChoice choice;
      choice.owner = dialog;
      choice.views.push_back(static_cast<WORD>(current));
      choice.caption = LoadLngString(IDS_VIEWER_SELECT_PRINT, 4);
      choice.unattended = r->unattended;
      bool chosen = true;
      if (r->unattended) {
        choice.views.clear();
        for (DWORD v = 0; v < views; ++v) choice.views.push_back(static_cast<WORD>(v));
      } else {
        const WORD id = r->view_kind == 5 ? IDD_SELECT_VIEWS_DATES : IDD_SELECT_VIEWS;
        chosen = DialogBoxIndirectParamA(module().instance, GetDialogTemplate(id), dialog, SelectCascadeDlg,
                                         reinterpret_cast<LPARAM>(&choice)) == 1;
      }
      if (chosen) {
        // With the default printer already fetched not even the first view asks for one. Otherwise
        // the first call asks and leaves its answer in `names` and `settings`, which the following
        // views reuse.
        bool first = !given;
        for (WORD v : choice.views) {
          SwitchView(dialog, r, 0, v);
          if (!PrintMegaViewerText(view, TEXTVIEW_SLOTS, slots, r->tab_count, r->tabs, 1, first ? 1 : 0, &names,
                                   &settings))
            break;  // the print dialog was cancelled
          first = false;
        }
        SwitchView(dialog, r, 0, static_cast<int>(current));
      }
    } else if (given) {
      PrintMegaViewerText(view, TEXTVIEW_SLOTS, slots, r->tab_count, r->tabs, 1, 0, &names, &settings);
    } else if (!r->unattended) {
      PrintMegaViewerText(view, TEXTVIEW_SLOTS, slots, r->tab_count, r->tabs, 0, 1, nullptr, nullptr);
    }
    // These blocks come from DefaultPrinter or from the first print call. They are released only
    // here because the views share them.
    if (names) GlobalFree(names);
    if (settings) GlobalFree(settings);
    GlobalUnlock(block);
  }
  if (block) GlobalFree(block);
  vxh::SetUnattendedRun(was_unattended);
  for (int id : {IDOK, IDC_VIEWER_SAVE, IDC_VIEWER_PRINT}) EnableWindow(GetDlgItem(dialog, id), TRUE);
}

void OnInit(HWND dialog, ViewerRecord* r) {
  // Owned by the dialog from here on and deleted in WM_DESTROY. The pointer is stored before
  // anything below resizes the window, because WM_SIZE needs it.
  auto* w = new ViewerWindow;
  w->record = r;
  // A text file is shown as a modal dialog, which must be ended with EndDialog; a session's viewer
  // is modeless.
  w->modal = r->kind == kViewTextFile;
  SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(w));
  HFONT own = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
  LOGFONTA lf = {};
  if (own && GetObjectA(own, sizeof lf, &lf)) {
    lf.lfWeight = FW_BOLD;
    w->bold = CreateFontIndirectA(&lf);
  }
  RECT window;
  GetWindowRect(dialog, &window);
  // Taken before PlaceWindow applies the stored rectangle, so the minimum is the template's size
  // and not the size of the last use.
  w->smallest = {window.right - window.left, window.bottom - window.top};
  GetClientRect(dialog, &w->client);
  ShowViewControls(dialog, false);
  HWND view = TextView(dialog);
  char face[32];
  GetModuleProfileString("Report", "FontFace", "Arial", face, sizeof face);
  int size = GetModuleProfileInt("Report", "FontSize", 8);
  if (size <= 0) size = 8;
  if (r->kind == kViewTextFile) {
    SendMessageA(view, TVM_SHOWFILE, 0, reinterpret_cast<LPARAM>(r->file));
    r->colour_coded = SendMessageA(view, TVM_GETKIND, 0, 0) == 2;
    // A text that is not colour coded opens in Courier whatever face is stored. The stored setting
    // is not changed by this; only a choice in the font lists writes it.
    if (!r->colour_coded) lstrcpynA(face, "Courier", sizeof face);
    // A file has nothing left to build, so saving and printing are available at once and the first
    // OK closes the window.
    Complete(dialog, r);
  } else if (r->session) {
    // No buffer has been recorded for the first view yet, so 0 makes ShowView open one on the
    // session's text file.
    ShowView(dialog, r, 0);
  }
  // The lists are filled before the font is applied so that they show the face and size the window
  // starts with.
  vxh::FillFontFaceCombo(dialog, face);
  vxh::FillFontSizeCombo(dialog, face, size);
  ApplyViewerFont(dialog, w, face, size);
  SetViewerTitle(r, dialog);
  // Moving the window sends WM_SIZE at once, and the controls are laid out from the client area
  // saved above. It also happens before the window is shown, so the user does not see it jump.
  PlaceWindow(dialog);
  ShowWindow(dialog, r->unattended ? SW_HIDE : SW_SHOW);
}

void OnClose(HWND dialog, ViewerWindow* w) {
  // WM_DESTROY calls this again after WM_CLOSE, and this test keeps the font from being deleted
  // and the place from being saved twice.
  if (w->closed) return;
  w->closed = true;
  InterlockedExchange(&w->record->closing, 1);
  // The control must let go of the font before it is deleted, or it could still draw with a dead
  // handle.
  SendDlgItemMessageA(dialog, IDC_VIEWER_TEXT, WM_SETFONT, 0, FALSE);
  if (w->font) DeleteObject(w->font);
  w->font = nullptr;
  SaveWindowPlace(dialog);
  // A modeless viewer is not destroyed here: it only raises `closing` in the record for its caller
  // to see.
  if (w->modal) EndDialog(dialog, 1);
}

}  // namespace

void SetViewerTitle(ViewerRecord* r, HWND dialog) {
  if (r->kind == kViewTextFile) {
    SetWindowTextA(dialog, r->title);
    return;
  }
  // Indexed by view_kind; a value outside 0 to 9 falls back to entry 0. That entry is filled with
  // the report's name, the others with the current view's description.
  static const WORD kTitles[10] = {IDS_VIEWER_REPORT_ON, 9185, 9186, 9187, 9188, 9189, 9190, 9191,
                                    IDS_VIEWER_FOR_HOST, IDS_VIEWER_FOR_DOMAIN};
  const int kind = r->view_kind >= 0 && r->view_kind <= 9 ? r->view_kind : 0;
  std::string value = r->report_name;
  if (kind != 0 && r->session) {
    const char* desc = ADT_GetViewReportDescPtr(r->session, ADT_GetViewReportBufferNum(r->session));
    value = desc ? desc : "";
  }
  char title[400];
  // The loaded string is used as the format, so each translation of these titles must contain
  // exactly one %s. A long description is cut to fit the buffer.
  snprintf(title, sizeof title, LoadLngString(kTitles[kind], 4), value.c_str());
  SetWindowTextA(dialog, title);
}

// A row's number is later used as the engine's view number, so the combo box must keep the order
// of insertion, and a view without a description still gets an empty row. Setting the selection
// from code sends no CBN_SELCHANGE, so this does not lead back into SwitchView.
void FillViewList(ViewerRecord* r, HWND dialog, int select) {
  HWND list = GetDlgItem(dialog, IDC_VIEWER_VIEWS);
  SendMessageA(list, CB_RESETCONTENT, 0, 0);
  const DWORD count = r->session ? ADT_ViewReportCount(r->session) : 0;
  for (DWORD k = 0; k < count; ++k) {
    const char* desc = ADT_GetViewReportDescPtr(r->session, k);
    SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(desc ? desc : ""));
  }
  SendMessageA(list, CB_SETCURSEL, select, 0);
  SetViewerTitle(r, dialog);
}

int SaveViewerText(HWND dialog, int kind, int line_count, int tab_count, const WORD* tabs, bool several, bool first,
                   std::string* file, int* type, const LogScheduleEvent* unattended) {
  if (unattended) {
    // The event's name and type are worked out again on each call, so later views of an unattended
    // run reach the same file without anything carried over.
    std::string rest;
    vxh::SplitUrl(&rest, unattended->SaveAsFilename);
    *file = rest;
    *type = unattended->SaveAsFileType == 2 ? 2 : 1;
  } else if (first) {
    char path[MAX_PATH] = "REPORT.RPT";
    char filter[400];
    lstrcpynA(filter, LoadLngString(kind == kViewTextFile ? IDS_VIEWER_SAVE_FILTER_TEXT : IDS_VIEWER_SAVE_FILTER_REPORT, 4),
              sizeof filter);
    if (!VXUI_GetFilename(dialog, module().instance, path, "", kind == kViewTextFile ? "REPORT.RPT" : "REPORT.CCR", filter,
                          LoadLngString(IDS_VIEWER_SAVE_TITLE, 1), FALSE)) {
      // An empty name together with a result of 1 is how a cancelled file dialog is told from a
      // failure; OnSave tests for it after the first view.
      file->clear();
      return 1;
    }
    *file = path;
    // Type 2 needs both a report session and the extension .ccr in any case: "week.ccr" gives 2,
    // "week.rpt" or a name without an extension gives 1. A text file is saved as type 1 whatever
    // its name.
    const char* dot = strrchr(path, '.');
    *type = kind != kViewTextFile && dot && _stricmp(dot, ".ccr") == 0 ? 2 : 1;
  }
  if (file->empty()) return 0;
  // The first view empties an existing file. Later ones open it as it is and move to its end, so
  // the earlier views are kept.
  HANDLE out = CreateFileA(file->c_str(), GENERIC_WRITE, 0, nullptr, first ? CREATE_ALWAYS : OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return 0;
  if (!first) SetFilePointer(out, 0, nullptr, FILE_END);

  BOOL cancel = 0;
  const bool progress = !unattended && StartProgressDialog(dialog, &cancel, LoadLngString(IDS_VIEWER_SAVING, 2), SW_SHOW);
  HWND view = GetDlgItem(dialog, IDC_VIEWER_TEXT);
  // The control's current position is read before the lines are written and put back afterwards,
  // so that saving does not move the user's place in the text.
  const LRESULT was = SendMessageA(view, TVM_GETCURRENT, 0, 0);
  // The callback is passed as a plain function with a context pointer, so the lambda can capture
  // nothing and takes its state from this record.
  struct Step {
    bool shown;
    BOOL* cancel;
  } step = {progress, &cancel};
  bool written = vxh::WriteViewerLines(view, out, *type == 2, tab_count, tabs,
                                       [](void* context, int percent) {
                                         auto* s = static_cast<Step*>(context);
                                         if (s->shown) {
                                           UpdateReportProgress(static_cast<WORD>(percent));
                                           PeekMessageCallback();
                                         }
                                         // A false result asks the writer to stop, once the
                                         // progress dialog has set the cancel flag.
                                         return *s->cancel == 0;
                                       },
                                       &step);
  if (written && several) {
    DWORD put = 0;
    // Four line breaks, 8 bytes, follow each view when several share the file, including the last
    // one.
    written = WriteFile(out, "\r\n\r\n\r\n\r\n", 8, &put, nullptr) && put == 8;
  }
  CloseHandle(out);
  if (progress) EndProgressDialog();
  if (was > 0) SendMessageA(view, TVM_SETCURRENT, static_cast<WPARAM>(was), 0);
  return written ? 1 : 0;
}

INT_PTR CALLBACK MegaViewDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  ViewerWindow* w = WindowOf(dialog);
  switch (message) {
    case WM_INITDIALOG:
      OnInit(dialog, reinterpret_cast<ViewerRecord*>(lparam));
      return TRUE;
    case kViewerComplete:
      if (w) Complete(dialog, w->record);
      return TRUE;
    case kViewerProgress:
      if (w) Progress(dialog, w);
      return TRUE;
    case kViewerPages:
      if (w) ShowPageNumbers(dialog, w->record);
      return TRUE;
    case WM_GETMINMAXINFO:
      // Windows sends this message and WM_SIZE before WM_INITDIALOG, when there is no window
      // record yet.
      if (w) {
        auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
        info->ptMinTrackSize = {w->smallest.cx, w->smallest.cy};
      }
      return TRUE;
    case WM_SIZE:
      // A minimized window has no usable client area; laying out for it would spoil the rectangle
      // from which the next layout starts.
      if (w && wparam != SIZE_MINIMIZED) {
        RECT now;
        GetClientRect(dialog, &now);
        vxh::LayoutViewerDialog(dialog, LOWORD(lparam), HIWORD(lparam), w->client, now);
        w->client = now;
      }
      return TRUE;
    case WM_COMMAND: {
      if (!w) break;
      ViewerRecord* r = w->record;
      const int id = LOWORD(wparam), code = HIWORD(wparam);
      switch (id) {
        case IDOK:
        case IDCANCEL:
          // While the report is being built the first press only completes the view as it stands
          // and turns the button into the close button; the next press closes the window.
          if (r->done) SendMessageA(dialog, WM_CLOSE, 0, 0);
          else Complete(dialog, r);
          return TRUE;
        case IDC_VIEWER_PREVIOUS:
          SwitchView(dialog, r, -1, 0);
          return TRUE;
        case IDC_VIEWER_NEXT:
          SwitchView(dialog, r, 1, 0);
          return TRUE;
        case IDC_VIEWER_VIEWS:
          if (code == CBN_SELCHANGE) {
            const LRESULT at = SendDlgItemMessageA(dialog, IDC_VIEWER_VIEWS, CB_GETCURSEL, 0, 0);
            if (at >= 0) SwitchView(dialog, r, 0, static_cast<int>(at));
          }
          return TRUE;
        case IDC_VIEWER_FACE:
        case IDC_VIEWER_SIZE:
          if (code == CBN_SELCHANGE) ApplyFont(dialog, w, id == IDC_VIEWER_FACE);
          return TRUE;
        case IDC_VIEWER_FIND:
          vxh::FindInViewer(dialog);
          // A find can scroll the text, so the page shown has to be worked out again.
          ShowPageNumbers(dialog, r);
          return TRUE;
        case IDC_VIEWER_SAVE:
          OnSave(dialog, w);
          return TRUE;
        case IDC_VIEWER_PRINT:
          OnPrint(dialog, w);
          return TRUE;
        case IDB_HELP:
          WinHelpA(dialog, module().help_file.c_str(), HELP_CONTEXT, r->help_context);
          return TRUE;
      }
      break;
    }
    case WM_CLOSE:
      if (w) OnClose(dialog, w);
      // Returning TRUE keeps the dialog manager from its default answer to WM_CLOSE, which is a
      // Cancel command that would come back through the case above.
      return TRUE;
    case WM_DESTROY:
      if (w) {
        // Covers a window destroyed without a WM_CLOSE: the closing flag, the font and the window
        // place are still dealt with.
        OnClose(dialog, w);
        if (w->bold) DeleteObject(w->bold);
        // Cleared before the record is deleted, so that messages arriving later in the destruction
        // find null instead of freed memory.
        SetWindowLongPtrA(dialog, DWLP_USER, 0);
        delete w;
      }
      break;
  }
  return FALSE;
}

}  // namespace vxlog
