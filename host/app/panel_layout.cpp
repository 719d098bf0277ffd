// The panel's layout: controls anchored to the edges as the panel is sized,
// the area under the tool bar, and the panel's place and size kept in the
// settings (in dialog units, both 0 for maximised).
#include <algorithm>

#include "coolbar.h"
#include "panel_state.h"
#include "vx_base_settings.h"
#include "vx_keys_timers.h"
#include "vx_ui.h"
#include "vx_windows.h"

#include "host_state.h"

namespace vxh {
namespace {

// The low word of GetDialogBaseUnits is the horizontal base in pixels and the high word the
// vertical one. A dialog unit is a quarter of the first or an eighth of the second, hence the 4
// and 8 used as scales below.
int base_x() { return LOWORD(GetDialogBaseUnits()); }
int base_y() { return HIWORD(GetDialogBaseUnits()); }

// Pixels to dialog units: rounded up from a remainder of 6.
int to_units(int pixels, int scale, int base) {
  // With base 16 and scale 8, 101 pixels give 808 / 16 = 50 with remainder 8, so the result is 51;
  // 100 pixels give exactly 50.
  int units = pixels * scale / base;
  return units + ((pixels * scale) % base >= 6 ? 1 : 0);
}

// INT_MIN and -1 mean "nothing stored" to PlacePanelFromSettings. Zero can't serve, being a valid
// position, and 0 by 0 stands for a maximised panel.
const IniIntKey kX{"Defaults", "MainPanelX", INT_MIN, INT_MAX};
const IniIntKey kY{"Defaults", "MainPanelY", INT_MIN, INT_MAX};
const IniIntKey kW{"Defaults", "MainPanelWidthDlgUnits", -1, INT_MAX};
const IniIntKey kH{"Defaults", "MainPanelHeightDlgUnits", -1, INT_MAX};

}  // namespace

int PixelsToDialogWidth(int pixels) { return to_units(pixels, 4, base_x()); }
int PixelsToDialogHeight(int pixels) { return to_units(pixels, 8, base_y()); }

// Records the baseline that the later code measures from: LayOutPanel takes its deltas from
// initial_rect and PlacePanelFromSettings uses it as the smallest size. It must run before either
// of them, while the panel still has its original size.
void CapturePanelLayout(HWND panel) {
  PanelState& s = panel_state();
  GetWindowRect(panel, &s.initial_rect);
  s.width = s.initial_rect.right - s.initial_rect.left;
  s.height = s.initial_rect.bottom - s.initial_rect.top;
  for (PanelAnchor& a : s.anchors) {
    // A control the dialog lacks leaves a null window here, and the layout code skips such
    // anchors.
    a.window = GetDlgItem(panel, a.id);
    if (a.window) GetChildRectInParent(panel, a.window, &a.rect);
  }
  s.layout_initialised = true;
}

void PlacePanelFromSettings(HWND panel) {
  PanelState& s = panel_state();
  RECT r = {};
  GetWindowRect(panel, &r);
  int x = read_ini_int(kX), y = read_ini_int(kY);
  if (x == INT_MIN) x = r.left;
  if (y == INT_MIN) y = r.top;
  int w = read_ini_int(kW), h = read_ini_int(kH);
  // The current size takes the same trip through dialog units as a stored one, so the conversion
  // back to pixels below serves both.
  if (w < 0) w = PixelsToDialogWidth(r.right - r.left);
  if (h < 0) h = PixelsToDialogHeight(r.bottom - r.top);
  // Only both values at 0 mean maximised. A single 0 goes on and ends up as the initial size,
  // being below the minimum.
  if (w == 0 && h == 0) {
    ShowWindow(panel, SW_MAXIMIZE);
    return;
  }
  int screen_w = GetSystemMetrics(SM_CXSCREEN), screen_h = GetSystemMetrics(SM_CYSCREEN);
  int initial_w = s.initial_rect.right - s.initial_rect.left, initial_h = s.initial_rect.bottom - s.initial_rect.top;
  w = w * base_x() / 4;
  h = h * base_y() / 8;
  // A size beyond the screen falls back to the initial size instead of being cut to the screen:
  // 2000 on a 1920 wide screen becomes initial_w.
  if (w > screen_w || w < initial_w) w = initial_w;
  if (h > screen_h || h < initial_h) h = initial_h;
  x = std::max(x, 0);
  y = std::max(y, 0);
  // Runs after the clamp to 0 and pulls the panel back from the far edge: x 1800 with width 600 on
  // a 1920 wide screen becomes 1320.
  if (x + w > screen_w) x = screen_w - w;
  if (y + h > screen_h) y = screen_h - h;
  SetWindowPos(panel, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

void SavePanelPlacement(HWND panel) {
  RECT r = {};
  GetWindowRect(panel, &r);
  WINDOWPLACEMENT place = {};
  // GetWindowPlacement requires the length to be set before the call.
  place.length = sizeof place;
  GetWindowPlacement(panel, &place);
  bool maximised = IsZoomed(panel) != 0;
  // A hidden or minimised panel keeps its normal place.
  if (!maximised && (IsIconic(panel) || !IsWindowVisible(panel))) r = place.rcNormalPosition;
  write_ini_int(kX, r.left);
  write_ini_int(kY, r.top);
  write_ini_int(kW, maximised ? 0 : PixelsToDialogWidth(r.right - r.left));
  write_ini_int(kH, maximised ? 0 : PixelsToDialogHeight(r.bottom - r.top));
}

// Edits the pending WINDOWPOS in place. A hidden service panel has every attempt to show it turned
// into a hide; otherwise the change only schedules a layout, since the new size isn't in effect
// yet.
void OnPanelPositionChanging(HWND panel, WINDOWPOS* pos) {
  PanelState& s = panel_state();
  HostState& h = host();
  if (h.service_mode && h.service_panel_hidden) {
    pos->flags = (pos->flags | SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOSIZE) & ~SWP_SHOWWINDOW;
    return;
  }
  // One layout message covers a whole burst of changes. The flag stays set until LayOutPanel
  // really runs.
  if (s.resize_pending) return;
  s.resize_pending = true;
  VXUI_ShowGrowBox(panel, 32001, SW_HIDE);
  PostMessageA(panel, kMsgLayout, 0, 0);
}

// Applies the total growth since CapturePanelLayout to each anchor's recorded rectangle. While the
// mouse button is down or no baseline exists, it only sets a timer to try again, leaving
// resize_pending set so that no further messages are posted.
void LayOutPanel(HWND panel) {
  PanelState& s = panel_state();
  // Nothing moves while the mouse still drags the frame.
  if (!s.layout_initialised || (GetAsyncKeyState(VK_LBUTTON) & 0x8000)) {
    SetTimerCompat(panel, kTimerLayoutRetry, 150, nullptr);
    return;
  }
  s.resize_pending = false;
  KillTimerCompat(panel, kTimerLayoutRetry);
  if (!IsZoomed(panel)) VXUI_ShowGrowBox(panel, 32001, SW_SHOW);
  RECT r = {};
  GetWindowRect(panel, &r);
  int w = r.right - r.left, h = r.bottom - r.top;
  // A plain move, or a change that ends at the same size, needs no layout.
  if (w == s.width && h == s.height) return;
  s.width = w;
  s.height = h;
  // Deltas count from the initial size, not the last one, so clamped sizes never build up errors.
  // From 600 to 700 wide dx is 100: a move_x control at left 20 goes to 120, and a grow_x control
  // 200 wide becomes 300.
  int dx = w - (s.initial_rect.right - s.initial_rect.left);
  int dy = h - (s.initial_rect.bottom - s.initial_rect.top);
  HDWP batch = BeginDeferWindowPos(9);
  for (PanelAnchor& a : s.anchors) {
    if (!a.window || !IsWindow(a.window)) continue;
    int x = a.rect.left + (a.move_x ? dx : 0), y = a.rect.top + (a.move_y ? dy : 0);
    int cw = a.rect.right - a.rect.left + (a.grow_x ? dx : 0);
    int ch = a.rect.bottom - a.rect.top + (a.grow_y ? dy : 0);
    // DeferWindowPos may return a new handle, or null on failure. After a null the batch must not
    // be used again, hence the tests here and before EndDeferWindowPos.
    if (batch) batch = DeferWindowPos(batch, a.window, nullptr, x, y, std::max(cw, 0), std::max(ch, 0),
                                      SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (batch) EndDeferWindowPos(batch);
  // Sent rather than posted, so it is handled before the list is arranged.
  SendMessageA(panel, kMsgLayoutBelowBar, 1, 0);
  ListView_Arrange(s.list, LVA_DEFAULT);
}

void LayOutBelowToolbar(HWND panel, bool force) {
  PanelState& s = panel_state();
  HWND toolbar = Coolbar_GetToolbarHWND(panel);
  HWND area = GetDlgItem(panel, 1101);
  if (!toolbar || !area) return;
  RECT bar = {};
  GetWindowRect(toolbar, &bar);
  // Two points cover the rectangle's two corners, turning screen coordinates into the panel's
  // client coordinates.
  MapWindowPoints(nullptr, panel, reinterpret_cast<POINT*>(&bar), 2);
  int top = bar.bottom + 8;
  // Unless forced, nothing is done while the bar's lower edge stays where it was.
  if (top == s.tab_area_top && !force) return;
  s.tab_area_top = top;
  RECT now = {};
  GetChildRectInParent(panel, area, &now);
  int delta = top - now.top;
  HDWP batch = BeginDeferWindowPos(3);
  // Moves only the top edge; the bottom stays, so the height takes up the difference. With the
  // area from 60 to 400 and a new top of 70, delta is 10 and the height becomes 330.
  auto move_top = [&](HWND w) {
    RECT c = {};
    GetChildRectInParent(panel, w, &c);
    int new_top = w == area ? top : c.top + delta;
    if (batch) batch = DeferWindowPos(batch, w, nullptr, c.left, new_top, c.right - c.left,
                                      std::max<int>(c.bottom - new_top, 0), SWP_NOZORDER | SWP_NOACTIVATE);
  };
  move_top(area);
  for (int id : {1097, 12301})
    if (HWND w = GetDlgItem(panel, id)) move_top(w);
  if (batch) EndDeferWindowPos(batch);
  // The anchors follow, so a later resize keeps the new tops.
  for (PanelAnchor& a : s.anchors)
    if (s.layout_initialised && a.window && (a.id == 1101 || a.id == 1097 || a.id == 12301)) a.rect.top += delta;
  RECT client = {};
  GetClientRect(panel, &client);
  // Only the part below the bar is repainted.
  client.top = bar.bottom;
  InvalidateRect(panel, &client, TRUE);
}

}  // namespace vxh
