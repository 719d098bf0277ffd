// The program's text viewer: MegaViewDlg on template 320 over the text-view
// control, with the shared font, find, layout and line-writing routines.
#include "text_viewer.h"

#include <windows.h>

#include <commdlg.h>

#include <cstdio>
#include <memory>
#include <string>

#include "not_available.h"
#include "option_dialog_ids.h"
#include "vx_base_settings.h"
#include "vx_host_message.h"
#include "vx_language_resources.h"
#include "vx_messages.h"
#include "vx_modeless.h"
#include "vx_printing.h"
#include "vx_program_folder.h"
#include "vx_text_viewer.h"
#include "vx_ui.h"
#include "vx_windows.h"

namespace vxh {
namespace {

// Runs the text viewer dialog, modal or modeless, on a ViewerRecord that the caller fills.
// MegaViewDlg passes each message to a helper, and the helpers share one Viewer that OnInit stores
// in DWLP_USER and OnDestroyed deletes. For a file, OnInit loads the text, sends kLoaded to switch
// the controls over, and then sets the font and the page counters. Save and Print pump messages
// while they run, so the busy and close_pending flags put off a close until RunAction is done.
// Closing goes through OnClose, which saves the geometry once, whether WM_CLOSE or WM_DESTROY
// comes first.
constexpr UINT kLoaded = WM_USER + 100;   // 1124
constexpr UINT kCounters = WM_USER + 101; // 1125
constexpr int kHelpButton = 16200;
constexpr int kDefaultLinesPerPage = 60;

// A viewer's state lives with its dialog (DWLP_USER), from WM_INITDIALOG
// to WM_NCDESTROY: a modeless viewer may stay open while the scheduler
// dialog or a saved report opens a modal one.
struct Viewer {
  ViewerRecord* record = nullptr;
  // Set by ApplyFont and deleted in OnClose, after the text view has let go of it.
  HFONT font = nullptr;
  // Deleted at WM_NCDESTROY, when the child controls that may still use it are gone.
  HFONT bold = nullptr;
  // Client area of the last layout; WM_SIZE hands it to LayoutViewerDialog as the old size and
  // then replaces it.
  RECT client = {};
  // The template's client area grown by the frame; WM_GETMINMAXINFO takes the least window size
  // from it.
  RECT smallest = {};
  // Set on the first pass through OnClose, so the WM_DESTROY that follows a WM_CLOSE neither saves
  // the geometry nor deletes the font again.
  bool closed = false;
  // Save or Print runs (they pump messages): a close waits for its end.
  bool busy = false;
  // A close came while busy; RunAction posts a new WM_CLOSE when it sees this.
  bool close_pending = false;
  // Opened modeless: it destroys itself on close and owns its record.
  bool modeless = false;
  // Keeps the record behind the plain pointer above alive; empty in a modal viewer, whose caller
  // holds the record.
  std::unique_ptr<ViewerRecord> own_record;
};

// Null before WM_INITDIALOG and after WM_NCDESTROY. Windows sends messages such as
// WM_GETMINMAXINFO before the first, so handlers must test for it.
Viewer* state(HWND dialog) { return reinterpret_cast<Viewer*>(GetWindowLongPtrA(dialog, DWLP_USER)); }

// The one modeless viewer, and the hook that gives it the dialog keys
// (Tab, Enter, Escape) inside message loops that are not its own, such as
// the main panel's.
HWND g_modeless_viewer = nullptr;
HHOOK g_key_hook = nullptr;

// Sees the messages this thread takes from its queue. Only PM_REMOVE counts: a message merely
// peeked at comes by again, and its key would act twice.
LRESULT CALLBACK ModelessKeys(int code, WPARAM wparam, LPARAM lparam) {
  auto* m = reinterpret_cast<MSG*>(lparam);
  HWND viewer = g_modeless_viewer;
  if (code >= 0 && wparam == PM_REMOVE && viewer && m->message >= WM_KEYFIRST && m->message <= WM_KEYLAST &&
      (m->hwnd == viewer || IsChild(viewer, m->hwnd)) && IsDialogMessageA(viewer, m)) {
    // IsDialogMessageA has already handled the key; as WM_NULL it does nothing when the outer loop
    // dispatches it.
    m->message = WM_NULL;
    return 0;
  }
  return CallNextHookEx(g_key_hook, code, wparam, lparam);
}

HWND TextView(HWND dialog) { return GetDlgItem(dialog, kViewerTextId); }

void SetLong(HWND dialog, int id, long value) {
  char text[24];
  snprintf(text, sizeof text, "%ld", value);
  SetDlgItemTextA(dialog, id, text);
}

void RefreshCounters(HWND dialog) {
  Viewer* v = state(dialog);
  ViewerRecord* r = v ? v->record : nullptr;
  HWND view = TextView(dialog);
  const long lines = static_cast<long>(SendMessageA(view, TVM_LINECOUNT, 0, 0));
  // The fallback also keeps the divisions below from dividing by zero.
  const long per_page = r && r->lines_per_page ? static_cast<long>(r->lines_per_page) : kDefaultLinesPerPage;
  const long current = static_cast<long>(SendMessageA(view, TVM_GETCURRENT, 0, 0));
  SetLong(dialog, IDC_VIEWER_LINES, lines);
  SetLong(dialog, IDC_VIEWER_PAGE, (current > 0 ? current - 1 : 0) / per_page + 1);
  SetLong(dialog, IDC_VIEWER_PAGES, lines > 0 ? (lines - 1) / per_page + 1 : 1);
}

void ApplyFont(HWND dialog, const char* face, int size) {
  Viewer* v = state(dialog);
  ViewerFontResult result;
  HFONT font = SetViewerFont(&result, dialog, v->font, face, size);
  // The same handle back means nothing changed, so the record keeps its page length and tab stops.
  if (font == v->font) return;
  v->font = font;
  if (ViewerRecord* r = v->record) {
    r->lines_per_page = static_cast<DWORD>(result.lines_per_page);
    // Only ever raised here: a mark that OnInit found in the first line must survive a font result
    // without marks.
    if (result.tab_marks) r->tab_marks = 1;
    r->tab_count = result.tab_count;
    for (int k = 0; k < result.tab_count; ++k) r->tabs[k] = result.tabs[k];
  }
  RefreshCounters(dialog);
}

void FontChosen(HWND dialog, bool new_face) {
  char face[32];
  int size = 8;
  GetSelectedViewerFont(dialog, face, &size);
  // The sizes on offer depend on the face, so a new face refills the size list, and the selection
  // is read again because the size may have changed with it.
  if (new_face) {
    FillFontSizeCombo(dialog, face, size);
    GetSelectedViewerFont(dialog, face, &size);
  }
  write_ini_text(keys::ViewerFontFace, face);
  write_ini_int(keys::ViewerFontSize, size);
  ApplyFont(dialog, face, size);
}

// The stored rectangle, cut to the desktop's work area.
void PlaceWindow(HWND dialog) {
  long left = read_ini_int(keys::ViewerWindowLeft), top = read_ini_int(keys::ViewerWindowTop);
  long width = read_ini_int(keys::ViewerWindowWidth), height = read_ini_int(keys::ViewerWindowHeight);
  RECT desk;
  GetClientRect(GetDesktopWindow(), &desk);
  // Limits the size to the desktop's: a stored width of 2500 on a desktop 1920 wide becomes 1920.
  if (width > desk.right) width = desk.right;
  if (height > desk.bottom) height = desk.bottom;
  // A position past the right or bottom edge, as after a change to a smaller screen, goes back to
  // 0 so the window can be seen.
  if (left > desk.right) left = 0;
  if (top > desk.bottom) top = 0;
  // Without a usable stored size the dialog stays as the template made it.
  if (width > 0 && height > 0) MoveWindow(dialog, left, top, width, height, TRUE);
}

void SavePlacement(HWND dialog) {
  RECT r;
  // A minimised window reports a parked position instead of its real one; saving that would lose
  // the window at the next start.
  if (IsIconic(dialog) || !GetWindowRect(dialog, &r)) return;
  write_ini_int(keys::ViewerWindowLeft, r.left);
  write_ini_int(keys::ViewerWindowTop, r.top);
  write_ini_int(keys::ViewerWindowWidth, r.right - r.left);
  write_ini_int(keys::ViewerWindowHeight, r.bottom - r.top);
}

// IDOK goes off too, but the title bar can still send WM_CLOSE, which is why OnClose tests busy as
// well.
void EnableActions(HWND dialog, bool on) {
  for (int id : {IDC_VIEWER_SAVE, IDC_VIEWER_PRINT, IDOK}) EnableWindow(GetDlgItem(dialog, id), on);
}

// Handed to WriteViewerLines by SaveText. Messages handled here can reach this same dialog in the
// middle of a save.
bool Pump(void*, int) {
  PumpMessages();
  return true;
}

// Save As in the program's REPORTS folder: the first filter writes plain
// text with the tabs expanded, the second the lines with their codes.
// 1 when done or cancelled, 0 when the file could not be written.
int SaveText(HWND dialog) {
  // A copy, because the font lists stay enabled during the save and a new font would change the
  // record's tab stops half way.
  const ViewerRecord tabs = *state(dialog)->record;
  const std::string folder = GetProgramFolderPath() + "REPORTS";
  CreateDirectoryA(folder.c_str(), nullptr);
  char filter[kCallerTextSize] = {}, title[kCallerTextSize] = {};
  LoadTextString(9193, filter);
  // The common dialog wants its filter as NUL-separated pairs closed by an empty string, not as
  // one plain text.
  MakeFilterString(filter);
  LoadTextString(9194, title);
  char file[MAX_PATH] = "", name[MAX_PATH] = "";
  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = dialog;
  ofn.lpstrFilter = filter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrFileTitle = name;
  ofn.nMaxFileTitle = sizeof name;
  ofn.lpstrInitialDir = folder.c_str();
  ofn.lpstrTitle = title;
  ofn.Flags = OFN_HIDEREADONLY;
  if (!GetSaveFileNameA(&ofn)) return 1;
  HANDLE out = CreateFileA(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return 0;
  HWND view = TextView(dialog);
  // Noted so that the reader's place can be set again after the lines are written.
  const LRESULT was = SendMessageA(view, TVM_GETCURRENT, 0, 0);
  const bool ok = WriteViewerLines(view, out, ofn.nFilterIndex == 2, tabs.tab_count, tabs.tabs, Pump, nullptr);
  // Closed in a statement of its own, so the handle is released even when writing failed; a failed
  // close also counts as a failed save.
  const bool closed = CloseHandle(out) != 0;
  if (was > 0) SendMessageA(view, TVM_SETCURRENT, static_cast<WPARAM>(was), 0);
  return ok && closed ? 1 : 0;
}

// Prints the text in the chosen face and size with the record's tab stops.
void PrintText(HWND dialog) {
  const ViewerRecord tabs = *state(dialog)->record;
  char face[32];
  int size = 8;
  GetSelectedViewerFont(dialog, face, &size);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 17 * sizeof(FontSlot));
  if (auto* slots = block ? static_cast<FontSlot*>(GlobalLock(block)) : nullptr) {
    PrinterFontRecord records[TEXTVIEW_SLOTS];
    MakeViewerFontSlots(face, size, GetFontPitchAndFamily(dialog, face), records);
    // Record s goes into slot s + 1 and slot 0 stays zeroed, so the block must hold one slot more
    // than TEXTVIEW_SLOTS.
    for (int s = 0; s < TEXTVIEW_SLOTS; ++s) slots[s + 1].record = records[s];
    PrintMegaViewerText(TextView(dialog), TEXTVIEW_SLOTS, slots, tabs.tab_count, tabs.tabs, 0, 1, nullptr, nullptr);
    GlobalUnlock(block);
  }
  // Outside the branch above, so a block that could not be locked is freed too.
  if (block) GlobalFree(block);
}

// Save and Print with the buttons off; both pump messages, so a close that
// comes meanwhile waits for their end.
void RunAction(HWND dialog, int id) {
  state(dialog)->busy = true;
  EnableActions(dialog, false);
  if (id == IDC_VIEWER_PRINT) PrintText(dialog);
  else if (!SaveText(dialog)) ShowHostMessageId(dialog, 9206, 9205, MB_OK | MB_ICONEXCLAMATION);
  // Read again, since the pumped messages may have destroyed the dialog and its Viewer; the
  // earlier pointer would then be dangling.
  Viewer* v = state(dialog);
  if (!v) return;
  v->busy = false;
  EnableActions(dialog, true);
  // Posted rather than sent, so the close runs after this command has returned.
  if (v->close_pending) PostMessageA(dialog, WM_CLOSE, 0, 0);
}

void OnInit(HWND dialog, ViewerRecord* r) {
  auto* v = new Viewer;
  // Stored before anything else, because the messages sent below come back through MegaViewDlg and
  // need the state.
  SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(v));
  v->record = r;
  HFONT own = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
  v->bold = PrepWindowFonts(dialog);
  if (v->bold == own) v->bold = nullptr;  // no copy was made: not ours to delete
  GetClientRect(dialog, &v->client);
  v->smallest = v->client;
  AdjustWindowRect(&v->smallest, WS_CAPTION | WS_THICKFRAME | WS_SYSMENU, FALSE);
  HWND view = TextView(dialog);
  r->tab_marks = 0;
  if (r->mode == 1) {
    SendMessageA(view, TVM_SHOWFILE, 0, reinterpret_cast<LPARAM>(r->path));
    // Comes after the load, so the counters have lines to count, and it marks the record loaded,
    // so the first OK closes the viewer.
    SendMessageA(dialog, kLoaded, 0, 0);
    char first[100] = "";
    TEXTVIEW_LINE ask = {1, TRUE, first, sizeof first};
    SendMessageA(view, TVM_GETLINE, 0, reinterpret_cast<LPARAM>(&ask));
    // A first line that starts with byte 2 carries tab stops, and the text then keeps the stored
    // face.
    if (first[0] == '\x02') r->tab_marks = 1;
    SetWindowTextA(dialog, r->title);
  }
  std::string face = read_ini_text(keys::ViewerFontFace);
  int size = read_ini_int(keys::ViewerFontSize);
  if (size <= 0) size = 8;
  // A plain text file wants a fixed-pitch face.
  if (r->mode == 1 && !r->tab_marks) face = "Courier";
  // A face forced above is not written to the INI; only a choice by the user, through FontChosen,
  // is stored.
  FillFontFaceCombo(dialog, face.c_str());
  FillFontSizeCombo(dialog, face.c_str(), size);
  ApplyFont(dialog, face.c_str(), size);
  // Last, so that the WM_SIZE it causes lays the controls out from the template size in v->client
  // to the stored one.
  PlaceWindow(dialog);
}

// Swaps the progress controls for the page counters. It runs from OnInit for a file, or on the
// first OK or Cancel while the record is not yet loaded.
void OnLoaded(HWND dialog) {
  SetDlgItemTextA(dialog, IDOK, LoadTextString(9202, 4));
  EnableWindow(GetDlgItem(dialog, IDC_VIEWER_SAVE), TRUE);
  EnableWindow(GetDlgItem(dialog, IDC_VIEWER_PRINT), TRUE);
  for (int id : {IDC_VIEWER_STRIP, IDC_VIEWER_BUILT_LABEL, IDC_VIEWER_PERCENT})
    ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
  for (int id : {IDC_VIEWER_PAGE_LABEL, IDC_VIEWER_OF_LABEL, IDC_VIEWER_PAGE, IDC_VIEWER_PAGES})
    ShowWindow(GetDlgItem(dialog, id), SW_SHOW);
  if (ViewerRecord* r = state(dialog)->record) r->loaded = 1;
  RefreshCounters(dialog);
}

// Once: saves the geometry and ends the dialog, a modeless one by
// destroying itself (unless it is being destroyed already).
void OnClose(HWND dialog, bool destroying) {
  Viewer* v = state(dialog);
  if (!v || v->closed) return;
  // WM_CLOSE can wait for a save or print, but a destruction under way cannot be held back.
  if (v->busy && !destroying) {
    v->close_pending = true;
    return;
  }
  // Set before the teardown, because DestroyWindow below sends WM_DESTROY, which calls this method
  // again.
  v->closed = true;
  if (v->record) v->record->closed = 1;
  // The view must drop the font before it is deleted.
  SendMessageA(TextView(dialog), WM_SETFONT, 0, FALSE);
  if (v->font) DeleteObject(v->font);
  v->font = nullptr;
  SavePlacement(dialog);
  if (!v->modeless) {
    if (!destroying) EndDialog(dialog, 1);
    return;
  }
  if (current_modeless_dialog() == dialog) set_current_modeless_dialog(nullptr);
  // WM_NCDESTROY arrives inside this call and deletes v, so nothing may use it afterwards.
  if (!destroying) DestroyWindow(dialog);
}

void OnDestroyed(HWND dialog) {
  Viewer* v = state(dialog);
  if (!v) return;
  // Cleared first, so that any later message finds no state instead of a deleted one.
  SetWindowLongPtrA(dialog, DWLP_USER, 0);
  if (v->bold) DeleteObject(v->bold);
  if (dialog == g_modeless_viewer) {
    g_modeless_viewer = nullptr;
    if (g_key_hook) UnhookWindowsHookEx(g_key_hook);
    g_key_hook = nullptr;
  }
  // Frees a modeless viewer's own record with it.
  delete v;
}

void OnCommand(HWND dialog, int id, int code) {
  ViewerRecord* r = state(dialog)->record;
  switch (id) {
    case IDC_VIEWER_SAVE:
    case IDC_VIEWER_PRINT:
      if (!state(dialog)->busy) RunAction(dialog, id);
      break;
    case IDOK:
    case IDCANCEL:
      // Until the text counts as loaded, OK or Cancel only ends the loading stage; the next press
      // closes.
      if (r && !r->loaded) SendMessageA(dialog, kLoaded, 0, 0);
      else SendMessageA(dialog, WM_CLOSE, 0, 0);
      break;
    case IDC_VIEWER_FIND:
      FindInViewer(dialog);
      // A find can move the current line, and with it the page shown.
      RefreshCounters(dialog);
      break;
    case IDC_VIEWER_SIZE:
    case IDC_VIEWER_FACE:
      if (code == CBN_SELCHANGE) FontChosen(dialog, id == IDC_VIEWER_FACE);
      break;
    case kHelpButton:
      OpenProgramHelp(dialog, HELP_CONTEXT, r ? r->help_context : 0);
      break;
  }
}

// Gives -1 without a template, else the dialog's result. It returns only when the dialog has
// ended, so the record may live on the caller's stack.
INT_PTR RunViewer(HWND owner, ViewerRecord* record) {
  LPCDLGTEMPLATEA tpl = LoadDialogTemplate(IDD_TEXT_VIEWER);
  if (!tpl) return -1;
  return DialogBoxIndirectParamA(LanguageModule(), tpl, owner, MegaViewDlg, reinterpret_cast<LPARAM>(record));
}

ViewerRecord SchedulerLogRecord() {
  ViewerRecord record = {};
  record.mode = 1;
  VXUI_GetScheduleLogFilename(nullptr, record.path);
  lstrcpynA(record.title, LoadTextString(10158, 4), sizeof record.title);
  record.help_context = 1239;
  return record;
}

}  // namespace

void ShowSchedulerLog(HWND owner) {
  ViewerRecord record = SchedulerLogRecord();
  RunViewer(owner, &record);
}

HWND OpenModelessViewer(HWND owner, const ViewerRecord& record) {
  if (g_modeless_viewer && IsWindow(g_modeless_viewer)) {
    if (IsIconic(g_modeless_viewer)) ShowWindow(g_modeless_viewer, SW_RESTORE);
    SetForegroundWindow(g_modeless_viewer);
    return g_modeless_viewer;
  }
  LPCDLGTEMPLATEA tpl = LoadDialogTemplate(IDD_TEXT_VIEWER);
  if (!tpl) return nullptr;
  // Held here until the dialog exists: OnInit already works on this address during creation, and a
  // failed creation frees the copy on return.
  auto own = std::make_unique<ViewerRecord>(record);
  HWND dialog = CreateDialogIndirectParamA(LanguageModule(), tpl, owner, MegaViewDlg,
                                           reinterpret_cast<LPARAM>(own.get()));
  Viewer* v = dialog ? state(dialog) : nullptr;
  if (!v) {
    if (dialog) DestroyWindow(dialog);
    return nullptr;
  }
  // From here on OnClose destroys the window instead of calling EndDialog, which is for modal
  // dialogs only.
  v->modeless = true;
  v->own_record = std::move(own);
  g_modeless_viewer = dialog;
  g_key_hook = SetWindowsHookExA(WH_GETMESSAGE, ModelessKeys, nullptr, GetCurrentThreadId());
  // The program's current modeless dialog follows the panel when it is
  // minimised or hidden.
  SetCurrentModeless(dialog);
  if (!SyncModelessMinimized()) ShowWindow(dialog, SW_SHOW);
  return dialog;
}


HWND ModelessViewer() { return g_modeless_viewer; }

// Destroys the window without a WM_CLOSE; the geometry is still saved, because WM_DESTROY also
// leads to OnClose.
void CloseModelessViewer() {
  if (!g_modeless_viewer || !IsWindow(g_modeless_viewer)) return;
  Viewer* v = state(g_modeless_viewer);
  if (v && v->busy) v->close_pending = true;  // it closes when its save or print ends
  else DestroyWindow(g_modeless_viewer);
}

void ShowTextFile(HWND owner, const char* path) {
  ViewerRecord record = {};
  record.mode = 1;
  lstrcpynA(record.path, path, sizeof record.path);
  record.help_context = 1239;
  RunViewer(owner, &record);
}

}  // namespace vxh

// TRUE means the message was handled. The two destroy messages answer FALSE, so the dialog's
// default handling of them still runs.
extern "C" INT_PTR CALLBACK MegaViewDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  using namespace vxh;
  switch (message) {
    case WM_INITDIALOG:
      OnInit(dialog, reinterpret_cast<ViewerRecord*>(lparam));
      return TRUE;
    case kLoaded:
      if (state(dialog)) OnLoaded(dialog);
      return TRUE;
    case kCounters:
    case TVN_LINECHANGED:
      RefreshCounters(dialog);
      return TRUE;
    case WM_GETMINMAXINFO: {
      Viewer* v = state(dialog);
      if (!v) return FALSE;
      auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
      const RECT& s = v->smallest;
      // A smallest size of 600 by 400 gives 601 by 401 plus the height of a menu bar, which the
      // AdjustWindowRect call in OnInit left out.
      info->ptMinTrackSize = {s.right - s.left + 1, s.bottom - s.top + 1 + GetSystemMetrics(SM_CYMENU)};
      return TRUE;
    }
    case WM_SIZE:
      // A minimised window is skipped: its empty client area would squeeze the controls and
      // overwrite the last real size.
      if (Viewer* v = state(dialog); v && (wparam == SIZE_RESTORED || wparam == SIZE_MAXIMIZED)) {
        RECT now;
        GetClientRect(dialog, &now);
        LayoutViewerDialog(dialog, LOWORD(lparam), HIWORD(lparam), v->client, now);
        v->client = now;
      }
      return TRUE;
    case WM_COMMAND:
      if (state(dialog)) OnCommand(dialog, LOWORD(wparam), HIWORD(wparam));
      return TRUE;
    case WM_CLOSE:
      OnClose(dialog, false);
      return TRUE;
    case WM_DESTROY:
      // Covers a window destroyed without WM_CLOSE, for instance along with its owner; after a
      // normal close it does nothing.
      OnClose(dialog, true);
      return FALSE;
    case WM_NCDESTROY:
      OnDestroyed(dialog);
      return FALSE;
  }
  return FALSE;
}
