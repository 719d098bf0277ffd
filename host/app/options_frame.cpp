// The options frame (options_frame.h): building, laying out, the modal loop
// and the closing calls.
#include "options_frame.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>

#include "general_options.h"
#include "modules.h"
#include "panel_state.h"

namespace vxh {

namespace {

int g_frame_count = 0;  // frames alive: the class goes with the last one

// A sheet's own OK and Cancel buttons talk to the sheet only; the frame
// must hear them to end, so each sheet hands those two commands to the
// frame, which passes them back to every sheet in turn.
constexpr UINT_PTR kSheetSubclassId = 0x5090;

LRESULT CALLBACK sheet_subclass(HWND sheet, UINT message, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR ref) {
  auto* frame = reinterpret_cast<OptionFrame*>(ref);
  if (message == WM_COMMAND && lp != 0 && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) && frame->GetHwnd()) {
    SendMessageA(frame->GetHwnd(), WM_COMMAND, LOWORD(wp), 0);
    return 0;
  }
  if (message == WM_COMMAND && lp == 0 && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
    // A page window that answers nonzero keeps the frame open. A property
    // sheet answers 0 either way but ends by dropping its current page:
    // one that keeps it (a page refused the command) keeps the frame open.
    if (LRESULT r = DefSubclassProc(sheet, message, wp, lp)) return r;
    return PropSheet_GetTabControl(sheet) && PropSheet_GetCurrentPageHwnd(sheet);
  }
  if (message == WM_NCDESTROY) RemoveWindowSubclass(sheet, sheet_subclass, kSheetSubclassId);
  return DefSubclassProc(sheet, message, wp, lp);
}

bool register_frame_class() {
  if (g_frame_count > 0) return true;
  WNDCLASSA wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = CWindow::WindowProc;
  wc.hInstance = CWindow::GetInstance() ? CWindow::GetInstance() : GetModuleHandleA(nullptr);
  wc.hIcon = LoadIconA(wc.hInstance, MAKEINTRESOURCEA(1));
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
  wc.lpszClassName = kOptionFrameClass;
  return RegisterClassA(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

void unregister_frame_class() {
  UnregisterClassA(kOptionFrameClass, CWindow::GetInstance() ? CWindow::GetInstance() : GetModuleHandleA(nullptr));
}

SIZE window_size(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return {r.right - r.left, r.bottom - r.top};
}

// Keeps a page's window and parent in its button and hides it.
void take_page(OptionPageButton* button, HWND page, HBITMAP bitmap, const RECT& part, OptionFrame* frame) {
  button->SetBitmap(bitmap, part);
  button->page = page;
  button->page_parent = page ? GetParent(page) : nullptr;
  if (!page) return;
  SetWindowSubclass(page, sheet_subclass, kSheetSubclassId, reinterpret_cast<DWORD_PTR>(frame));
  ShowWindow(page, SW_HIDE);
}

// Top-level dialogs of this thread other than the frame get their dialog
// keys (a module's modeless window stays usable while the frame is open).
struct DialogMessageSearch {
  MSG* msg;
  HWND frame;
  bool taken;
};

BOOL CALLBACK offer_dialog_message(HWND window, LPARAM lp) {
  auto* s = reinterpret_cast<DialogMessageSearch*>(lp);
  if (window == s->frame || !IsWindowVisible(window)) return TRUE;
  char cls[16] = "";
  GetClassNameA(window, cls, sizeof cls);
  if (strcmp(cls, "#32770") != 0) return TRUE;
  if (IsDialogMessageA(window, s->msg)) {
    s->taken = true;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

// ---- the buttons and the title strip ---------------------------------------

LRESULT OptionPageButton::OnCommand(WPARAM, LPARAM) {
  frame_->ShowPage(this);
  return 0;
}

void TitleStrip::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(m_hWnd, &ps);
  RECT rc;
  GetClientRect(m_hWnd, &rc);
  FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNSHADOW));
  const int height = rc.bottom - rc.top;
  HFONT font = CreateFontA(height - 4, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, "Arial");
  HGDIOBJ old = SelectObject(dc, font);
  SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
  SetBkMode(dc, TRANSPARENT);
  char text[101] = "";
  GetWindowTextA(m_hWnd, text, sizeof text);
  RECT at = rc;
  at.left += 5;
  DrawTextA(dc, text, -1, &at, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
  SelectObject(dc, old);
  DeleteObject(font);
  OptionPageButton* shown = *shown_;
  if (shown && shown->GetBitmap()) {
    const int side = height - 8;
    const RECT& part = shown->GetBitmapRect();
    SetStretchBltMode(dc, COLORONCOLOR);
    VXUI_DrawTransparentBitmap(dc, shown->GetBitmap(), rc.right - 4 - side, rc.top + 4, side, side, part.left,
                               part.top, part.right - part.left, part.bottom - part.top, RGB(255, 0, 255));
  }
  EndPaint(m_hWnd, &ps);
}

// ---- the frame ------------------------------------------------------------------

OptionFrame::~OptionFrame() {
  // The coolbar deletes the tool bar and its buttons; their windows go
  // with the frame's.
  delete coolbar;
  delete strip;
  if (m_hWnd && IsWindow(m_hWnd)) DestroyWindow(m_hWnd);
  if (--g_frame_count == 0) unregister_frame_class();
}

OptionPageButton* OptionFrame::button(int index) const {
  return toolbar ? static_cast<OptionPageButton*>(toolbar->GetButton(index)) : nullptr;
}

LRESULT OptionFrame::OnCommand(WPARAM wp, LPARAM) {
  if (in_command_) return 0;
  in_command_ = true;
  const WORD id = LOWORD(wp);
  bool claimed = false;
  for (int i = 0; i < button_count() && !claimed; ++i)
    if (HWND page = button(i)->page) claimed = SendMessageA(page, WM_COMMAND, id, 0) != 0;
  if (!claimed && (id == IDOK || id == IDCANCEL)) result = id == IDOK ? 1 : 2;
  in_command_ = false;
  return 0;
}

// The close box counts as OK, so the pages apply what they hold before the
// modules are told 1.
void OptionFrame::OnClose() { OnCommand(IDOK, 0); }

void OptionFrame::OnWindowPosChanged(WINDOWPOS*) { LayoutOptionFrame(); }

void OptionFrame::LayoutOptionFrame() {
  RECT rc;
  GetClientRect(m_hWnd, &rc);
  if (coolbar) coolbar->Layout();
  if (toolbar) toolbar->Layout();
  if (strip && strip->GetHwnd())
    MoveWindow(strip->GetHwnd(), rc.left + kButtonColumnWidth, rc.top, rc.right - rc.left - kButtonColumnWidth,
               kTitleStripHeight, TRUE);
  if (shown && shown->page) {
    POINT p{rc.left, rc.top};
    ClientToScreen(m_hWnd, &p);
    ScreenToClient(shown->page_parent, &p);
    SetWindowPos(shown->page, nullptr, p.x + kButtonColumnWidth, p.y + kTitleStripHeight,
                 rc.right - rc.left - kButtonColumnWidth, rc.bottom - rc.top - kTitleStripHeight,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void OptionFrame::ShowPage(OptionPageButton* b) {
  if (shown && shown->page) ShowWindow(shown->page, SW_HIDE);
  if (shown) shown->SetPushed(false);
  shown = b;
  b->SetPushed(true);
  if (b->page) {
    RECT rc;
    GetClientRect(m_hWnd, &rc);
    MapWindowPoints(m_hWnd, b->page_parent, reinterpret_cast<POINT*>(&rc), 2);
    SetWindowPos(b->page, HWND_TOP, rc.left + kButtonColumnWidth, rc.top + kTitleStripHeight,
                 rc.right - rc.left - kButtonColumnWidth, rc.bottom - rc.top - kTitleStripHeight, SWP_SHOWWINDOW);
  }
  if (strip) {
    SetWindowTextA(strip->GetHwnd(), b->m_heading);
    InvalidateRect(strip->GetHwnd(), nullptr, TRUE);
  }
}

std::unique_ptr<OptionFrame> CreateOptionFrame(HWND owner) {
  if (!register_frame_class()) return nullptr;
  auto frame = std::make_unique<OptionFrame>();
  ++g_frame_count;
  frame->owner = owner;
  if (!frame->Create(owner, "Options", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, 0, CW_USEDEFAULT,
                     CW_USEDEFAULT, 100, 100, 0, kOptionFrameClass))
    return nullptr;
  HWND window = frame->GetHwnd();

  frame->strip = new TitleStrip(&frame->shown);
  frame->strip->Create(window, "CTitleText", WS_CHILD | WS_VISIBLE, 0, 0, 0, 100, kTitleStripHeight);
  frame->coolbar = new CCoolbar;
  frame->coolbar->Create(window);
  frame->toolbar = new CToolbar;
  frame->toolbar->Create(frame->coolbar->GetHwnd());
  frame->coolbar->AddBand(frame->toolbar, "Test1");
  if (!frame->strip->GetHwnd() || !frame->coolbar->GetHwnd() || !frame->toolbar->GetHwnd()) return nullptr;

  // The program's own sheet first; its size starts the frame's.
  int width = 0, height = 0;
  {
    auto* b = new OptionPageButton(frame.get(), -1);
    if (!b->Create(frame->toolbar->GetHwnd(), 1)) {
      delete b;
      return nullptr;
    }
    frame->toolbar->AddButton(b);
    b->m_title[0] = b->m_heading[0] = '\0';
    HBITMAP bitmap = nullptr;
    RECT part{};
    HWND page = ShowGeneralOptions(window, &bitmap, &part, b->m_title, b->m_heading);
    take_page(b, page, bitmap, part, frame.get());
    if (page) {
      RECT rc;
      GetClientRect(page, &rc);
      width = rc.right, height = rc.bottom;
    }
  }
  UINT id = 2;
  for (const auto& m : modules()) {
    auto create = m->function<FN_VXM_CreateOptionDialog>();
    if (!create) continue;
    auto* b = new OptionPageButton(frame.get(), m->kind);
    if (!b->Create(frame->toolbar->GetHwnd(), id++)) {
      delete b;
      continue;
    }
    frame->toolbar->AddButton(b);
    b->m_title[0] = b->m_heading[0] = '\0';
    HBITMAP bitmap = nullptr;
    RECT part{};
    HWND page = reinterpret_cast<HWND>(create(window, &bitmap, &part, b->m_title, b->m_heading));
    b->m_title[sizeof b->m_title - 1] = b->m_heading[sizeof b->m_heading - 1] = '\0';
    take_page(b, IsWindow(page) ? page : nullptr, bitmap, part, frame.get());
    if (b->page) {
      SIZE s = window_size(b->page);
      width = std::max<int>(width, s.cx);
      height = std::max<int>(height, s.cy);
    }
    InvalidateRect(b->GetHwnd(), nullptr, TRUE);
  }

  // The frame's client area holds the button column and the title strip
  // beside the largest page, whatever the system's border sizes.
  RECT outer{0, 0, width + kButtonColumnWidth, height + kTitleStripHeight};
  AdjustWindowRectEx(&outer, GetWindowLongA(window, GWL_STYLE), FALSE, GetWindowLongA(window, GWL_EXSTYLE));
  const int fw = outer.right - outer.left, fh = outer.bottom - outer.top;
  RECT o{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (owner) GetWindowRect(owner, &o);
  SetWindowPos(window, nullptr, o.left + (o.right - o.left - fw) / 2, o.top + (o.bottom - o.top - fh) / 2, fw, fh,
               SWP_NOZORDER | SWP_NOACTIVATE);
  RECT client;
  GetClientRect(window, &client);
  MoveWindow(frame->coolbar->GetHwnd(), 0, 0, kButtonColumnWidth, client.bottom, TRUE);

  // The first page follows the panel's tab; the program's sheet otherwise.
  OptionPageButton* first = frame->button(0);
  for (int i = 0; i < frame->button_count(); ++i)
    if (frame->button(i)->owner_kind == panel_state().current_tab_kind) {
      first = frame->button(i);
      break;
    }
  first->OnCommand(MAKEWPARAM(GetDlgCtrlID(first->GetHwnd()), BN_CLICKED), 0);
  frame->LayoutOptionFrame();
  frame->result = 0;
  return frame;
}

int RunOptionFrame(OptionFrame* frame) {
  HWND owner = frame->owner;
  if (owner) EnableWindow(owner, FALSE);
  // GetMessage waits for the next message; the panel's timers keep coming
  // through it, so scheduled runs start while the frame is open.
  MSG msg;
  while (frame->result == 0) {
    BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got <= 0) {
      // The program is ending: leave as Cancel and let the outer loop see
      // the quit.
      if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));
      frame->result = 2;
      break;
    }
    HWND shown_page = frame->shown ? frame->shown->page : nullptr;
    if (shown_page && IsPropertySheetMessage(shown_page, &msg)) continue;
    DialogMessageSearch search{&msg, frame->GetHwnd(), false};
    EnumThreadWindows(GetCurrentThreadId(), offer_dialog_message, reinterpret_cast<LPARAM>(&search));
    if (search.taken) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  const int ok = frame->result == 1 ? 1 : 0;
  for (const auto& m : modules())
    if (auto close = m->function<FN_VXM_CloseOptionDialog>()) close(ok);
  ApplyGeneralOptions(ok);
  if (frame->GetHwnd()) DestroyWindow(frame->GetHwnd());
  if (owner) {
    EnableWindow(owner, TRUE);
    SetForegroundWindow(owner);
  }
  return frame->result;
}

void ShowOptionsDialog(HINSTANCE instance, HWND owner) {
  CWindow::SetInstance(instance);
  std::unique_ptr<OptionFrame> frame = CreateOptionFrame(owner);
  if (!frame) return;
  // As a modal dialog's owner is: disabled before the frame shows, so no
  // click reaches the panel in between.
  if (owner) EnableWindow(owner, FALSE);
  ShowWindow(frame->GetHwnd(), SW_SHOW);
  RunOptionFrame(frame.get());
}

}  // namespace vxh
