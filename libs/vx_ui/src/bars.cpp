// The picture buttons, the tool bar that stacks them and the coolbar that
// holds tool bars: the column of pages down an options window's left edge.
#include <string>
#include <vector>

#include "vx_ui.h"

namespace {
// Pixels of exactly this colour in a button's picture are left undrawn, so the face shows through.
const COLORREF kMagenta = RGB(255, 0, 255);
const int kButtonHeight = 72;  // a 32-pixel picture and two lines of title
}  // namespace

// ---- CBitmapButton ----------------------------------------------------------

CBitmapButton::CBitmapButton() = default;
CBitmapButton::~CBitmapButton() = default;

HWND CBitmapButton::Create(HWND parent, UINT id) {
  return CWindow::Create(parent, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 77, kButtonHeight, id);
}

// Only the handle is stored, so the bitmap must stay alive while the button can still paint. The
// part selects one picture out of a larger strip.
void CBitmapButton::SetBitmap(HBITMAP bitmap, const RECT& part) {
  m_bitmap = bitmap;
  m_part = part;
  if (m_hWnd) InvalidateRect(m_hWnd, nullptr, TRUE);
}

// The pushed state stays until the next call here; m_down, by contrast, lasts only while the mouse
// button is held.
void CBitmapButton::SetPushed(bool pushed) {
  m_pushed = pushed;
  if (m_hWnd) InvalidateRect(m_hWnd, nullptr, TRUE);
}

SIZE CBitmapButton::GetPreferedLayoutSize() { return {77, kButtonHeight}; }

void CBitmapButton::Draw(HDC dc, const RECT& rc) {
  FillRect(dc, &rc, GetSysColorBrush(m_pushed ? COLOR_BTNSHADOW : COLOR_BTNFACE));
  // Either state draws the frame inverted and moves picture and title one pixel right and down,
  // but only m_pushed changes the face and text colours.
  bool sunken = m_pushed || m_down;
  RECT frame = rc;
  InflateRect(&frame, -2, -2);
  VXUI_DrawKarstPolygons(dc, &frame, 1, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_3DDKSHADOW), !sunken);
  int shift = sunken ? 1 : 0;
  int pw = m_part.right - m_part.left, ph = m_part.bottom - m_part.top;
  if (m_bitmap && pw > 0 && ph > 0) {
    // At most 32 pixels high, keeping the proportions.
    int h = ph > 32 ? 32 : ph, w = pw * h / ph;
    // A part of 64 by 48 is drawn 42 by 32 (64 * 32 / 48), centred across the button; a part no
    // higher than 32 pixels keeps its size.
    VXUI_DrawTransparentBitmap(dc, m_bitmap, (rc.left + rc.right - w) / 2 + shift, rc.top + 6 + shift, w, h,
                               m_part.left, m_part.top, pw, ph, kMagenta);
  }
  std::string title = m_title;
  // Only the '\r' goes; the '\n' left behind still breaks the line in DrawTextA.
  for (size_t p; (p = title.find("\r\n")) != std::string::npos;) title.erase(p, 1);
  // Module names write '&' doubled, as on a menu; a lone '&' is shown as is.
  for (size_t p = 0; (p = title.find("&&", p)) != std::string::npos; ++p) title.erase(p, 1);
  RECT tr{rc.left + 4 + shift, rc.top + 40 + shift, rc.right - 4 + shift, rc.bottom - 4 + shift};
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(m_pushed ? COLOR_BTNHIGHLIGHT : COLOR_BTNTEXT));
  // DT_NOPREFIX keeps DrawTextA from taking a single '&' as an underline mark, which is why the
  // doubled ones are reduced by hand above.
  DrawTextA(dc, title.c_str(), -1, &tr, DT_CENTER | DT_WORDBREAK | DT_END_ELLIPSIS | DT_NOPREFIX);
  // The stock font must not stay selected, since the DC belongs to the caller.
  SelectObject(dc, old);
}

void CBitmapButton::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(m_hWnd, &ps);
  RECT rc;
  GetClientRect(m_hWnd, &rc);
  Draw(dc, rc);
  EndPaint(m_hWnd, &ps);
}

// Draw fills the whole client area, so erasing first would only add flicker.
BOOL CBitmapButton::OnEraseBackground(HDC) { return TRUE; }

void CBitmapButton::OnLButtonDown(UINT, int, int) {
  m_down = true;
  // With the capture held, the release reaches this button even when the cursor has left it;
  // otherwise m_down could stay set.
  SetCapture(m_hWnd);
  InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CBitmapButton::OnLButtonUp(UINT, int x, int y) {
  // Kept before the flag is cleared: a release whose press began elsewhere is not a click.
  bool was = m_down;
  m_down = false;
  // The capture is given up before OnCommand runs, so a handler that opens a window does not start
  // with the mouse still tied to this button.
  if (GetCapture() == m_hWnd) ReleaseCapture();
  InvalidateRect(m_hWnd, nullptr, FALSE);
  RECT rc;
  GetClientRect(m_hWnd, &rc);
  POINT p{x, y};
  // A click counts only when released over the button.
  if (was && PtInRect(&rc, p))
    OnCommand(MAKEWPARAM(GetDlgCtrlID(m_hWnd), BN_CLICKED), reinterpret_cast<LPARAM>(m_hWnd));
}

// ---- CToolbar ---------------------------------------------------------------

struct CToolbar::Buttons {
  std::vector<CWindow*> list;
};

CToolbar::CToolbar() : m_buttons(new Buttons) {}

CToolbar::~CToolbar() {
  // The tool bar owns its buttons. Each must come from new, be added once and not be deleted by
  // the caller.
  for (CWindow* b : m_buttons->list) delete b;
  delete m_buttons;
}

HWND CToolbar::Create(HWND parent, UINT id) {
  return CWindow::Create(parent, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0, 77, 100, id);
}

void CToolbar::AddButton(CWindow* button) {
  if (!button) return;
  m_buttons->list.push_back(button);
  // Without a window Layout returns at once, so buttons added before Create are not placed until a
  // later Layout call.
  Layout();
}

int CToolbar::GetButtonCount() const { return static_cast<int>(m_buttons->list.size()); }
CWindow* CToolbar::GetButton(int i) const {
  return i >= 0 && i < GetButtonCount() ? m_buttons->list[i] : nullptr;
}

void CToolbar::Layout() {
  if (!m_hWnd) return;
  RECT rc;
  GetClientRect(m_hWnd, &rc);
  int y = 0;
  for (CWindow* b : m_buttons->list) {
    // A button whose window does not exist yet takes no room in the stack.
    if (!b->GetHwnd()) continue;
    int h = b->GetPreferedLayoutSize().cy;
    MoveWindow(b->GetHwnd(), 0, y, rc.right, h, TRUE);
    y += h;
  }
}

SIZE CToolbar::GetPreferedLayoutSize() {
  SIZE s{77, 0};
  // The height is the sum of the buttons' heights: three picture buttons ask for 3 * 72 = 216
  // pixels. CCoolbar::Layout uses this for every band but the last.
  for (CWindow* b : m_buttons->list) s.cy += b->GetPreferedLayoutSize().cy;
  return s;
}

// ---- CCoolbar ---------------------------------------------------------------

struct CCoolbar::Bands {
  struct Band {
    CWindow* window;
    std::string name;
  };
  std::vector<Band> list;
};

CCoolbar::CCoolbar() : m_bands(new Bands) {}

CCoolbar::~CCoolbar() {
  // Bands are owned as buttons are by a tool bar; deleting one that is a CToolbar is meant to take
  // its buttons along.
  for (auto& b : m_bands->list) delete b.window;
  delete m_bands;
}

HWND CCoolbar::Create(HWND parent, UINT id) {
  return CWindow::Create(parent, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0, 77, 100, id);
}

void CCoolbar::AddBand(CWindow* band, const char* name) {
  if (!band) return;
  // A band created under another parent is moved into the coolbar, which needs both windows to
  // exist.
  if (band->GetHwnd() && m_hWnd) SetParent(band->GetHwnd(), m_hWnd);
  m_bands->list.push_back({band, name ? name : ""});
  Layout();
}

// Bands share the height; the last one takes what is left.
void CCoolbar::Layout() {
  if (!m_hWnd) return;
  RECT rc;
  GetClientRect(m_hWnd, &rc);
  int y = 0, n = static_cast<int>(m_bands->list.size());
  for (int i = 0; i < n; ++i) {
    CWindow* w = m_bands->list[i].window;
    // In a coolbar 300 pixels high, a first band asking for 72 leaves the second and last one 228.
    int h = i + 1 == n ? rc.bottom - y : w->GetPreferedLayoutSize().cy;
    if (w->GetHwnd()) MoveWindow(w->GetHwnd(), 0, y, rc.right, h, TRUE);
    // Runs after the move, so the band arranges its contents by its new client size.
    w->Layout();
    y += h;
  }
}

void CCoolbar::OnSize(UINT, int, int) { Layout(); }
