// Dialog templates, property sheets, centring, bold fonts and positions.
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

#include "vx_ui.h"
#include "window_props.h"
#include "vx_win_barrier.h"

namespace {
// The caller's own sheet callback, chained from ours while a child sheet is
// being created (creation is synchronous in the creating thread).
thread_local PFNPROPSHEETCALLBACK t_callerCallback = nullptr;

// Turns the sheet's template into a borderless child before creation.
int CALLBACK ChildSheetCallback(HWND sheet, UINT message, LPARAM lparam) {
  // Only at PSCB_PRECREATE does lparam point to the template in memory, and only then can its
  // styles still affect the window.
  if (message == PSCB_PRECREATE && lparam) {
    const DWORD drop = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME | WS_DLGFRAME;
    WORD* words = reinterpret_cast<WORD*>(lparam);
    // An extended template starts with version 1 and the signature 0xFFFF; a plain one starts
    // directly with its style.
    if (words[0] == 1 && words[1] == 0xFFFF) {  // extended template: style after help id and ex-style
      // Skipping those two words leaves ex[0] as the help id, ex[1] as the extended style and
      // ex[2] as the style.
      auto* ex = reinterpret_cast<DWORD*>(lparam + 4);
      DWORD& style = ex[2];
      // DS_CONTROL and WS_EX_CONTROLPARENT let the keyboard move between the parent's controls and
      // those inside the sheet.
      style = (style & ~drop) | WS_CHILD | DS_CONTROL;
      ex[1] |= WS_EX_CONTROLPARENT;
    } else {
      auto* t = reinterpret_cast<DLGTEMPLATE*>(lparam);
      t->style = (t->style & ~drop) | WS_CHILD | DS_CONTROL;
      t->dwExtendedStyle |= WS_EX_CONTROLPARENT;
    }
  }
  // The caller's callback runs second, so at PSCB_PRECREATE it sees the template already changed,
  // and its result is the one returned.
  return t_callerCallback ? t_callerCallback(sheet, message, lparam) : 0;
}

// Weight is not part of the key because every font in the cache is bold.
struct FontKey {
  std::string face;
  LONG height, italic, charset;
  bool operator<(const FontKey& o) const {
    return std::tie(face, height, italic, charset) < std::tie(o.face, o.height, o.italic, o.charset);
  }
};
std::mutex g_fontLock;
std::map<FontKey, HFONT> g_boldFonts;

// A deleted font's handle value can be given to another object, so checking that the handle is
// alive is not enough: type, weight, height and face must match too.
bool StillOurs(HFONT font, const LOGFONTA& wanted) {
  LOGFONTA got;
  return GetObjectType(font) == OBJ_FONT && GetObjectA(font, sizeof got, &got) == sizeof got &&
         got.lfWeight == wanted.lfWeight && got.lfHeight == wanted.lfHeight &&
         strcmp(got.lfFaceName, wanted.lfFaceName) == 0;
}
}  // namespace

extern "C" {

LPCDLGTEMPLATEA WINAPI VXUI_LANGDLGBOX_MAKEINTRESOURCE(UINT id, HINSTANCE module) try {
  HRSRC res = FindResourceA(module, MAKEINTRESOURCEA(id), reinterpret_cast<LPCSTR>(RT_DIALOG));
  // The pointer leads into the module's own resource data: it must not be freed and is good only
  // while the module stays loaded.
  HGLOBAL data = res ? LoadResource(module, res) : nullptr;
  return data ? static_cast<LPCDLGTEMPLATEA>(LockResource(data)) : nullptr;
} VXW_BARRIER(nullptr)

INT_PTR WINAPI VXUI_PropertySheet(LPCPROPSHEETHEADERA header) try {
  if (!header) return -1;
  // A sheet becomes a child either on request, through PSH_MODELESS, or because IsCWindow accepts
  // its parent. Others go to PropertySheetA unchanged.
  bool child = (header->dwFlags & PSH_MODELESS) || vxui::IsCWindow(header->hwndParent);
  if (!child) return PropertySheetA(header);
  // Flags and callback are changed in a copy, leaving the caller's header as it was.
  PROPSHEETHEADERA h = *header;
  h.dwFlags |= PSH_MODELESS | PSH_USECALLBACK;
  // pfnCallback means something only when the flag is set; without it the field may hold anything.
  t_callerCallback = (header->dwFlags & PSH_USECALLBACK) ? header->pfnCallback : nullptr;
  h.pfnCallback = ChildSheetCallback;
  INT_PTR sheet = PropertySheetA(&h);
  // Cleared so that the next child sheet in this thread cannot reach this caller's callback.
  t_callerCallback = nullptr;
  return sheet;
} VXW_BARRIER(0)

BOOL WINAPI IsPropertySheetMessage(HWND sheet, MSG* message) try {
  if (!sheet || !message || !IsWindow(sheet)) return FALSE;
  // For the message loop of a modeless sheet: TRUE means the sheet has handled the message, which
  // must then be neither translated nor dispatched.
  return static_cast<BOOL>(SendMessageA(sheet, PSM_ISDIALOGMESSAGE, 0, reinterpret_cast<LPARAM>(message)));
} VXW_BARRIER(0)

void WINAPI VXUI_CenterDialog(HWND window) try {
  if (!IsWindow(window)) return;
  RECT me, area, over;
  GetWindowRect(window, &me);
  HMONITOR mon = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
  MONITORINFO mi{sizeof mi};
  GetMonitorInfoA(mon, &mi);
  area = mi.rcWork;
  HWND owner = GetWindow(window, GW_OWNER);
  // A child window has no owner, so it is centred over its parent instead.
  if (!owner && (GetWindowLongA(window, GWL_STYLE) & WS_CHILD)) owner = GetParent(window);
  // A hidden or minimized owner gives no useful place to centre on; the monitor's work area stands
  // in.
  if (owner && IsWindowVisible(owner) && !IsIconic(owner)) GetWindowRect(owner, &over);
  else over = area;
  int w = me.right - me.left, h = me.bottom - me.top;
  // Over an owner spanning 100 to 900, a window 300 wide starts at 100 + (800 - 300) / 2 = 350.
  int x = over.left + (over.right - over.left - w) / 2, y = over.top + (over.bottom - over.top - h) / 2;
  // Keep the whole window on the work area where it fits.
  if (x + w > area.right) x = area.right - w;
  if (y + h > area.bottom) y = area.bottom - h;
  // Left and top are tested last so that they win: a window larger than the work area keeps its
  // top left corner visible.
  if (x < area.left) x = area.left;
  if (y < area.top) y = area.top;
  // SetWindowPos takes a child's position in its parent's client coordinates, while everything so
  // far is in screen coordinates.
  if (GetWindowLongA(window, GWL_STYLE) & WS_CHILD) {
    POINT p{x, y};
    ScreenToClient(GetParent(window), &p);
    x = p.x, y = p.y;
  }
  SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
} VXW_BARRIER()

HFONT WINAPI VXUI_GetBoldFaceFont(HWND window) try {
  HFONT font = window ? reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0)) : nullptr;
  // WM_GETFONT gives null for a window that was never assigned a font.
  if (!font) font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  LOGFONTA lf;
  if (GetObjectA(font, sizeof lf, &lf) != sizeof lf) return nullptr;
  lf.lfWeight = FW_BOLD;
  FontKey key{lf.lfFaceName, lf.lfHeight, lf.lfItalic, lf.lfCharSet};
  std::lock_guard<std::mutex> hold(g_fontLock);
  // A reference into the map, so a font made below replaces the dead or missing one. The cache
  // keeps the font and shares it between callers.
  HFONT& bold = g_boldFonts[key];
  // A caller may have deleted it; make it again rather than hand out a dead
  // handle.
  if (!bold || !StillOurs(bold, lf)) bold = CreateFontIndirectA(&lf);
  return bold;
} VXW_BARRIER(nullptr)

BOOL WINAPI VXUI_GetChildClientPosition(HWND child, RECT* rect) try {
  if (!rect || !IsWindow(child)) return FALSE;
  if (!GetWindowRect(child, rect)) return FALSE;
  // The rectangle is converted as two points, from the screen (null) to the parent's client area.
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(rect), 2);
  return TRUE;
} VXW_BARRIER(0)

}  // extern "C"
