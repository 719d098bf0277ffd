// The program's text viewer: MegaViewDlg on template 320 over the text-view
// control, with the shared font, find, layout and line-writing routines.
#include "text_viewer.h"

#include <windows.h>

#include <commdlg.h>

#include <cstdio>
#include <string>

#include "not_available.h"
#include "option_dialog_ids.h"
#include "vx_base_settings.h"
#include "vx_host_message.h"
#include "vx_language_resources.h"
#include "vx_messages.h"
#include "vx_printing.h"
#include "vx_program_folder.h"
#include "vx_text_viewer.h"
#include "vx_ui.h"
#include "vx_windows.h"

namespace vxh {
namespace {

constexpr UINT kLoaded = WM_USER + 100;   // 1124
constexpr UINT kCounters = WM_USER + 101; // 1125
constexpr int kHelpButton = 16200;
constexpr int kDefaultLinesPerPage = 60;

// One viewer at a time: its state lives while the dialog is open.
struct Viewer {
  ViewerRecord* record = nullptr;
  HFONT font = nullptr;
  HFONT bold = nullptr;
  RECT client = {};
  RECT smallest = {};
  bool closed = false;
};
Viewer g_viewer;

HWND TextView(HWND dialog) { return GetDlgItem(dialog, kViewerTextId); }

void SetLong(HWND dialog, int id, long value) {
  char text[24];
  snprintf(text, sizeof text, "%ld", value);
  SetDlgItemTextA(dialog, id, text);
}

void RefreshCounters(HWND dialog) {
  ViewerRecord* r = g_viewer.record;
  HWND view = TextView(dialog);
  const long lines = static_cast<long>(SendMessageA(view, TVM_LINECOUNT, 0, 0));
  const long per_page = r && r->lines_per_page ? static_cast<long>(r->lines_per_page) : kDefaultLinesPerPage;
  const long current = static_cast<long>(SendMessageA(view, TVM_GETCURRENT, 0, 0));
  SetLong(dialog, IDC_VIEWER_LINES, lines);
  SetLong(dialog, IDC_VIEWER_PAGE, (current > 0 ? current - 1 : 0) / per_page + 1);
  SetLong(dialog, IDC_VIEWER_PAGES, lines > 0 ? (lines - 1) / per_page + 1 : 1);
}

void ApplyFont(HWND dialog, const char* face, int size) {
  ViewerFontResult result;
  HFONT font = SetViewerFont(&result, dialog, g_viewer.font, face, size);
  if (font == g_viewer.font) return;
  g_viewer.font = font;
  if (ViewerRecord* r = g_viewer.record) {
    r->lines_per_page = static_cast<DWORD>(result.lines_per_page);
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
  if (width > desk.right) width = desk.right;
  if (height > desk.bottom) height = desk.bottom;
  if (left > desk.right) left = 0;
  if (top > desk.bottom) top = 0;
  if (width > 0 && height > 0) MoveWindow(dialog, left, top, width, height, TRUE);
}

void SavePlacement(HWND dialog) {
  RECT r;
  if (IsIconic(dialog) || !GetWindowRect(dialog, &r)) return;
  write_ini_int(keys::ViewerWindowLeft, r.left);
  write_ini_int(keys::ViewerWindowTop, r.top);
  write_ini_int(keys::ViewerWindowWidth, r.right - r.left);
  write_ini_int(keys::ViewerWindowHeight, r.bottom - r.top);
}

void EnableActions(HWND dialog, bool on) {
  for (int id : {IDC_VIEWER_SAVE, IDC_VIEWER_PRINT, IDOK}) EnableWindow(GetDlgItem(dialog, id), on);
}

bool Pump(void*, int) {
  PumpMessages();
  return true;
}

// Save As in the program's REPORTS folder: the first filter writes plain
// text with the tabs expanded, the second the lines with their codes.
// 1 when done or cancelled, 0 when the file could not be written.
int SaveText(HWND dialog) {
  ViewerRecord* r = g_viewer.record;
  const std::string folder = GetProgramFolderPath() + "REPORTS";
  CreateDirectoryA(folder.c_str(), nullptr);
  char filter[kCallerTextSize] = {}, title[kCallerTextSize] = {};
  LoadTextString(9193, filter);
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
  const LRESULT was = SendMessageA(view, TVM_GETCURRENT, 0, 0);
  const bool ok = WriteViewerLines(view, out, ofn.nFilterIndex == 2, r->tab_count, r->tabs, Pump, nullptr);
  const bool closed = CloseHandle(out) != 0;
  if (was > 0) SendMessageA(view, TVM_SETCURRENT, static_cast<WPARAM>(was), 0);
  return ok && closed ? 1 : 0;
}

// Prints the text in the chosen face and size with the record's tab stops.
void PrintText(HWND dialog) {
  ViewerRecord* r = g_viewer.record;
  char face[32];
  int size = 8;
  GetSelectedViewerFont(dialog, face, &size);
  EnableActions(dialog, false);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 17 * sizeof(FontSlot));
  if (auto* slots = block ? static_cast<FontSlot*>(GlobalLock(block)) : nullptr) {
    PrinterFontRecord records[TEXTVIEW_SLOTS];
    MakeViewerFontSlots(face, size, GetFontPitchAndFamily(dialog, face), records);
    for (int s = 0; s < TEXTVIEW_SLOTS; ++s) slots[s + 1].record = records[s];
    PrintMegaViewerText(TextView(dialog), TEXTVIEW_SLOTS, slots, r ? r->tab_count : 0, r ? r->tabs : nullptr, 0, 1,
                        nullptr, nullptr);
    GlobalUnlock(block);
  }
  if (block) GlobalFree(block);
  EnableActions(dialog, true);
}

void OnInit(HWND dialog, ViewerRecord* r) {
  g_viewer = Viewer{};
  g_viewer.record = r;
  HFONT own = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
  g_viewer.bold = PrepWindowFonts(dialog);
  if (g_viewer.bold == own) g_viewer.bold = nullptr;  // no copy was made: not ours to delete
  GetClientRect(dialog, &g_viewer.client);
  g_viewer.smallest = g_viewer.client;
  AdjustWindowRect(&g_viewer.smallest, WS_CAPTION | WS_THICKFRAME | WS_SYSMENU, FALSE);
  HWND view = TextView(dialog);
  r->tab_marks = 0;
  if (r->mode == 1) {
    SendMessageA(view, TVM_SHOWFILE, 0, reinterpret_cast<LPARAM>(r->path));
    SendMessageA(dialog, kLoaded, 0, 0);
    char first[100] = "";
    TEXTVIEW_LINE ask = {1, TRUE, first, sizeof first};
    SendMessageA(view, TVM_GETLINE, 0, reinterpret_cast<LPARAM>(&ask));
    if (first[0] == '\x02') r->tab_marks = 1;
    SetWindowTextA(dialog, r->title);
  }
  std::string face = read_ini_text(keys::ViewerFontFace);
  int size = read_ini_int(keys::ViewerFontSize);
  if (size <= 0) size = 8;
  // A plain text file wants a fixed-pitch face.
  if (r->mode == 1 && !r->tab_marks) face = "Courier";
  FillFontFaceCombo(dialog, face.c_str());
  FillFontSizeCombo(dialog, face.c_str(), size);
  ApplyFont(dialog, face.c_str(), size);
  PlaceWindow(dialog);
}

void OnLoaded(HWND dialog) {
  SetDlgItemTextA(dialog, IDOK, LoadTextString(9202, 4));
  EnableWindow(GetDlgItem(dialog, IDC_VIEWER_SAVE), TRUE);
  EnableWindow(GetDlgItem(dialog, IDC_VIEWER_PRINT), TRUE);
  for (int id : {IDC_VIEWER_STRIP, IDC_VIEWER_BUILT_LABEL, IDC_VIEWER_PERCENT})
    ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
  for (int id : {IDC_VIEWER_PAGE_LABEL, IDC_VIEWER_OF_LABEL, IDC_VIEWER_PAGE, IDC_VIEWER_PAGES})
    ShowWindow(GetDlgItem(dialog, id), SW_SHOW);
  if (g_viewer.record) g_viewer.record->loaded = 1;
  RefreshCounters(dialog);
}

void OnClose(HWND dialog) {
  if (g_viewer.closed) return;
  g_viewer.closed = true;
  if (g_viewer.record) g_viewer.record->closed = 1;
  SendMessageA(TextView(dialog), WM_SETFONT, 0, FALSE);
  if (g_viewer.font) DeleteObject(g_viewer.font);
  g_viewer.font = nullptr;
  SavePlacement(dialog);
  EndDialog(dialog, 1);
}

void OnCommand(HWND dialog, int id, int code) {
  ViewerRecord* r = g_viewer.record;
  switch (id) {
    case IDC_VIEWER_SAVE:
      EnableActions(dialog, false);
      if (!SaveText(dialog)) ShowHostMessageId(dialog, 9206, 9205, MB_OK | MB_ICONEXCLAMATION);
      EnableActions(dialog, true);
      break;
    case IDC_VIEWER_PRINT:
      PrintText(dialog);
      break;
    case IDOK:
    case IDCANCEL:
      if (r && !r->loaded) SendMessageA(dialog, kLoaded, 0, 0);
      else SendMessageA(dialog, WM_CLOSE, 0, 0);
      break;
    case IDC_VIEWER_FIND:
      FindInViewer(dialog);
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

INT_PTR RunViewer(HWND owner, ViewerRecord* record) {
  LPCDLGTEMPLATEA tpl = LoadDialogTemplate(IDD_TEXT_VIEWER);
  if (!tpl) return -1;
  return DialogBoxIndirectParamA(LanguageModule(), tpl, owner, MegaViewDlg, reinterpret_cast<LPARAM>(record));
}

}  // namespace

void ShowSchedulerLog(HWND owner) {
  ViewerRecord record = {};
  record.mode = 1;
  VXUI_GetScheduleLogFilename(nullptr, record.path);
  lstrcpynA(record.title, LoadTextString(10158, 4), sizeof record.title);
  record.help_context = 1239;
  RunViewer(owner, &record);
}

void ShowTextFile(HWND owner, const char* path) {
  ViewerRecord record = {};
  record.mode = 1;
  lstrcpynA(record.path, path, sizeof record.path);
  record.help_context = 1239;
  RunViewer(owner, &record);
}

}  // namespace vxh

extern "C" INT_PTR CALLBACK MegaViewDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  using namespace vxh;
  switch (message) {
    case WM_INITDIALOG:
      OnInit(dialog, reinterpret_cast<ViewerRecord*>(lparam));
      return TRUE;
    case kLoaded:
      OnLoaded(dialog);
      return TRUE;
    case kCounters:
    case TVN_LINECHANGED:
      RefreshCounters(dialog);
      return TRUE;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
      const RECT& s = g_viewer.smallest;
      info->ptMinTrackSize = {s.right - s.left + 1, s.bottom - s.top + 1 + GetSystemMetrics(SM_CYMENU)};
      return TRUE;
    }
    case WM_SIZE:
      if (wparam == SIZE_RESTORED || wparam == SIZE_MAXIMIZED) {
        RECT now;
        GetClientRect(dialog, &now);
        LayoutViewerDialog(dialog, LOWORD(lparam), HIWORD(lparam), g_viewer.client, now);
        g_viewer.client = now;
      }
      return TRUE;
    case WM_COMMAND:
      OnCommand(dialog, LOWORD(wparam), HIWORD(wparam));
      return TRUE;
    case WM_CLOSE:
      OnClose(dialog);
      return TRUE;
    case WM_DESTROY:
      OnClose(dialog);
      if (g_viewer.bold) DeleteObject(g_viewer.bold);
      g_viewer.bold = nullptr;
      g_viewer.record = nullptr;
      return FALSE;
  }
  return FALSE;
}
