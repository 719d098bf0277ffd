// The text-view control: buffers of lines read from files, painted with
// their style codes, one current line, and vertical and horizontal scrolling.
#include "text_view.h"

#include <algorithm>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "ctlkit4_text_view.h"

namespace {

constexpr int kTabColumns = 8;
constexpr int kScrollWidth = 4000;  // pixels of horizontal room

struct Buffer {
  HANDLE file = INVALID_HANDLE_VALUE;
  bool owned = false;      // opened by the control (a shown file)
  ULONGLONG read_to = 0;   // bytes of the file already split into lines
  std::string partial;     // a last line without its end yet
  std::vector<std::string> lines;
  bool coded = false;

  ~Buffer() {
    if (owned && file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
  bool argument_next = false;  // the next byte is a style code's argument
  bool cr_plain = false;       // the partial line ends with a CR that is text

  void Add(std::string line) {
    if (cr_plain && !line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  // Reads from where the last read stopped, at its own offset, so the
  // writer's position in a shared handle does not matter to it.
  void ReadNew() {
    if (file == INVALID_HANDLE_VALUE) return;
    char chunk[64 * 1024];
    for (;;) {
      OVERLAPPED at = {};
      at.Offset = static_cast<DWORD>(read_to);
      at.OffsetHigh = static_cast<DWORD>(read_to >> 32);
      DWORD got = 0;
      if (!ReadFile(file, chunk, sizeof chunk, &got, &at) || got == 0) break;
      read_to += got;
      // A code's argument byte may be a CR or LF: it never ends a line.
      for (DWORD k = 0; k < got; ++k) {
        const char c = chunk[k];
        if (argument_next) {
          argument_next = false;
          cr_plain = false;
          partial += c;
        } else if (c == '\x01' || c == '\x02') {
          argument_next = true;
          coded = coded || c == '\x01';
          partial += c;
        } else if (c == '\n') {
          Add(std::move(partial));
          partial.clear();
          cr_plain = false;
        } else {
          cr_plain = c == '\r';
          partial += c;
        }
      }
    }
  }
  // The lines, and a last one without its end as a line too.
  size_t Count() const { return lines.size() + (partial.empty() ? 0 : 1); }
  const std::string& Line(size_t k) const { return k < lines.size() ? lines[k] : partial; }
};

struct View {
  HWND window = nullptr;
  std::map<int, std::unique_ptr<Buffer>> buffers;
  int next_id = 1;
  int shown = 0;
  size_t top = 0;       // first visible line, from 0
  size_t current = 0;   // current line, from 0
  int x_offset = 0;
  HFONT font = nullptr;
  HFONT styled[4] = {};  // plain, bold, italic, underline of the font
  int line_height = 16;
  int char_width = 7;

  Buffer* Shown() {
    auto it = buffers.find(shown);
    return it == buffers.end() ? nullptr : it->second.get();
  }
  size_t Count() {
    Buffer* b = Shown();
    return b ? b->Count() : 0;
  }
  int VisibleLines() {
    RECT r;
    GetClientRect(window, &r);
    return std::max(1, static_cast<int>((r.bottom - r.top) / line_height));
  }
};

void FreeFonts(View* v) {
  for (HFONT& f : v->styled) {
    if (f) DeleteObject(f);
    f = nullptr;
  }
}

void MakeFonts(View* v) {
  FreeFonts(v);
  LOGFONTA base = {};
  HFONT source = v->font ? v->font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  GetObjectA(source, sizeof base, &base);
  for (int style = 0; style < 4; ++style) {
    LOGFONTA lf = base;
    if (style == 1) lf.lfWeight = FW_BOLD;
    if (style == 2) lf.lfItalic = TRUE;
    if (style == 3) lf.lfUnderline = TRUE;
    v->styled[style] = CreateFontIndirectA(&lf);
  }
  HDC dc = GetDC(v->window);
  HGDIOBJ old = SelectObject(dc, v->styled[0] ? v->styled[0] : source);
  TEXTMETRICA tm = {};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(v->window, dc);
  v->line_height = std::max(1, static_cast<int>(tm.tmHeight + tm.tmExternalLeading));
  v->char_width = std::max(1, static_cast<int>(tm.tmAveCharWidth));
}

void UpdateScrollBars(View* v) {
  SCROLLINFO si = {sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL};
  si.nMin = 0;
  si.nMax = static_cast<int>(v->Count() ? v->Count() - 1 : 0);
  si.nPage = static_cast<UINT>(v->VisibleLines());
  si.nPos = static_cast<int>(v->top);
  SetScrollInfo(v->window, SB_VERT, &si, TRUE);
  RECT r;
  GetClientRect(v->window, &r);
  si.nMax = kScrollWidth;
  si.nPage = static_cast<UINT>(r.right - r.left);
  si.nPos = v->x_offset;
  SetScrollInfo(v->window, SB_HORZ, &si, TRUE);
}

// The parent keeps its page counter by this.
void NotifyLineChanged(View* v) {
  if (HWND parent = GetParent(v->window)) SendMessageA(parent, TVN_LINECHANGED, 0, 0);
}

void ScrollTo(View* v, long long top) {
  const long long last = static_cast<long long>(v->Count()) - v->VisibleLines();
  top = std::min(top, std::max(0LL, last));
  const size_t was = v->top;
  v->top = static_cast<size_t>(std::max(0LL, top));
  UpdateScrollBars(v);
  InvalidateRect(v->window, nullptr, TRUE);
  if (v->top != was) NotifyLineChanged(v);
}

// Repaints one line's row when it is on view.
void InvalidateLine(View* v, size_t line) {
  if (line < v->top) return;
  RECT row;
  GetClientRect(v->window, &row);
  row.top = static_cast<LONG>((line - v->top) * v->line_height);
  row.bottom = row.top + v->line_height;
  InvalidateRect(v->window, &row, TRUE);
}

void MakeCurrent(View* v, long long line) {
  const long long count = static_cast<long long>(v->Count());
  if (count == 0) return;
  const size_t was = v->current;
  v->current = static_cast<size_t>(std::clamp(line, 0LL, count - 1));
  const long long visible = v->VisibleLines();
  if (static_cast<long long>(v->current) < static_cast<long long>(v->top)) {
    ScrollTo(v, v->current);
  } else if (static_cast<long long>(v->current) >= static_cast<long long>(v->top) + visible) {
    ScrollTo(v, static_cast<long long>(v->current) - visible + 1);
  } else if (was != v->current) {
    // Only the two marked rows change: walking the lines stays cheap.
    InvalidateLine(v, was);
    InvalidateLine(v, v->current);
  }
  if (was != v->current) NotifyLineChanged(v);
}

// The line's text with its codes taken out (or kept), cut to the buffer.
LRESULT CopyLine(View* v, char* out, bool with_codes) {
  if (!out) return 0;
  out[0] = 0;
  Buffer* b = v->Shown();
  if (!b || v->current >= b->Count()) return 0;
  const std::string& line = b->Line(v->current);
  std::string text;
  for (size_t k = 0; k < line.size(); ++k) {
    const char c = line[k];
    if (!with_codes && (c == '\x01' || c == '\x02')) {
      ++k;  // the code's argument byte
      continue;
    }
    text += c;
  }
  const size_t n = std::min(text.size(), static_cast<size_t>(TEXTVIEW_LINE_MAX - 1));
  memcpy(out, text.data(), n);
  out[n] = 0;
  return static_cast<LRESULT>(n);
}

COLORREF SlotColour(int slot) {
  static const COLORREF kColours[4] = {RGB(0, 0, 0), RGB(255, 0, 0), RGB(0, 0, 200), RGB(0, 170, 0)};
  return slot <= 0 ? kColours[0] : kColours[((slot - 1) / 4) % 4];
}

void PaintLine(View* v, HDC dc, const std::string& line, int y) {
  int x = -v->x_offset + 2;
  const int origin = x;
  const int tab = v->char_width * kTabColumns;
  int slot = 0;
  std::string run;
  auto flush = [&] {
    if (run.empty()) return;
    SelectObject(dc, v->styled[slot > 0 ? (slot - 1) % 4 : 0]);
    SetTextColor(dc, SlotColour(slot));
    const LONG extent = TabbedTextOutA(dc, x, y, run.data(), static_cast<int>(run.size()), 1, const_cast<int*>(&tab), origin);
    x += LOWORD(extent);
    run.clear();
  };
  for (size_t k = 0; k < line.size(); ++k) {
    const char c = line[k];
    if ((c == '\x01' || c == '\x02') && k + 1 < line.size()) {
      flush();
      if (c == '\x01') slot = std::clamp(static_cast<int>(static_cast<unsigned char>(line[k + 1])), 0, 16);
      ++k;
      continue;
    }
    run += c;
  }
  flush();
}

void Paint(View* v) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(v->window, &ps);
  RECT client;
  GetClientRect(v->window, &client);
  FillRect(dc, &ps.rcPaint, GetSysColorBrush(COLOR_WINDOW));
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ old = SelectObject(dc, v->styled[0]);
  Buffer* b = v->Shown();
  const size_t count = b ? b->Count() : 0;
  for (size_t k = v->top, row = 0; k < count; ++k, ++row) {
    const int y = static_cast<int>(row) * v->line_height;
    if (y >= client.bottom || y >= ps.rcPaint.bottom) break;
    if (y + v->line_height < ps.rcPaint.top) continue;
    if (k == v->current) {
      RECT mark = {client.left, y, client.right, y + v->line_height};
      FillRect(dc, &mark, GetSysColorBrush(COLOR_BTNFACE));
    }
    PaintLine(v, dc, b->Line(k), y);
  }
  SelectObject(dc, old);
  EndPaint(v->window, &ps);
}

void OnScroll(View* v, int bar, WORD code) {
  SCROLLINFO si = {sizeof si, SIF_ALL};
  GetScrollInfo(v->window, bar, &si);
  long long pos = si.nPos;
  const long long page = si.nPage ? si.nPage : 1;
  const long long step = bar == SB_VERT ? 1 : v->char_width * 4;
  switch (code) {
    case SB_LINEUP: pos -= step; break;
    case SB_LINEDOWN: pos += step; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: pos = si.nTrackPos; break;
    case SB_TOP: pos = 0; break;
    case SB_BOTTOM: pos = si.nMax; break;
    default: return;
  }
  if (bar == SB_VERT) {
    ScrollTo(v, pos);
  } else {
    v->x_offset = static_cast<int>(std::clamp(pos, 0LL, static_cast<long long>(kScrollWidth)));
    UpdateScrollBars(v);
    InvalidateRect(v->window, nullptr, TRUE);
  }
}

void Show(View* v, int id) {
  v->shown = id;
  v->top = v->current = 0;
  v->x_offset = 0;
  UpdateScrollBars(v);
  InvalidateRect(v->window, nullptr, TRUE);
}

LRESULT CALLBACK TextViewProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* v = reinterpret_cast<View*>(GetWindowLongPtrA(window, 0));
  if (message == WM_NCCREATE) {
    v = new (std::nothrow) View;
    if (!v) return FALSE;
    v->window = window;
    SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(v));
    return DefWindowProcA(window, message, wparam, lparam);
  }
  if (!v) return DefWindowProcA(window, message, wparam, lparam);
  try {
    switch (message) {
      case WM_CREATE:
        MakeFonts(v);
        UpdateScrollBars(v);
        return 0;
      case WM_NCDESTROY:
        FreeFonts(v);
        delete v;
        SetWindowLongPtrA(window, 0, 0);
        return DefWindowProcA(window, message, wparam, lparam);
      case WM_SETFONT:
        v->font = reinterpret_cast<HFONT>(wparam);
        MakeFonts(v);
        ScrollTo(v, static_cast<long long>(v->top));
        return 0;
      case WM_GETFONT:
        return reinterpret_cast<LRESULT>(v->font);
      case WM_PAINT:
        Paint(v);
        return 0;
      case WM_ERASEBKGND:
        return 1;
      case WM_SIZE:
        ScrollTo(v, static_cast<long long>(v->top));
        return 0;
      case WM_VSCROLL:
        OnScroll(v, SB_VERT, LOWORD(wparam));
        return 0;
      case WM_HSCROLL:
        OnScroll(v, SB_HORZ, LOWORD(wparam));
        return 0;
      case WM_MOUSEWHEEL:
        ScrollTo(v, static_cast<long long>(v->top) - GET_WHEEL_DELTA_WPARAM(wparam) / WHEEL_DELTA * 3);
        return 0;
      case WM_LBUTTONDOWN:
        SetFocus(window);
        MakeCurrent(v, static_cast<long long>(v->top) + static_cast<short>(HIWORD(lparam)) / v->line_height);
        return 0;
      case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
      case WM_KEYDOWN: {
        const long long page = v->VisibleLines();
        const long long at = static_cast<long long>(v->current);
        switch (wparam) {
          case VK_UP: MakeCurrent(v, at - 1); break;
          case VK_DOWN: MakeCurrent(v, at + 1); break;
          case VK_PRIOR: MakeCurrent(v, at - page); break;
          case VK_NEXT: MakeCurrent(v, at + page); break;
          case VK_HOME: MakeCurrent(v, 0); break;
          case VK_END: MakeCurrent(v, static_cast<long long>(v->Count()) - 1); break;
          default: return DefWindowProcA(window, message, wparam, lparam);
        }
        return 0;
      }
      case TVM_SHOWFILE: {
        const char* path = reinterpret_cast<const char*>(lparam);
        HANDLE f = path ? CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr)
                        : INVALID_HANDLE_VALUE;
        if (f == INVALID_HANDLE_VALUE) return 0;
        auto b = std::make_unique<Buffer>();
        b->file = f;
        b->owned = true;
        b->ReadNew();
        const int id = v->next_id++;
        v->buffers[id] = std::move(b);
        Show(v, id);
        return id;
      }
      case TVM_OPENBUFFER: {
        HANDLE f = reinterpret_cast<HANDLE>(lparam);
        if (!f || f == INVALID_HANDLE_VALUE) return 0;
        auto b = std::make_unique<Buffer>();
        b->file = f;
        b->ReadNew();
        const int id = v->next_id++;
        v->buffers[id] = std::move(b);
        return id;
      }
      case TVM_SETBUFFERFILE: {
        auto it = v->buffers.find(static_cast<int>(wparam));
        if (it == v->buffers.end()) return 0;
        if (it->second->owned && it->second->file != INVALID_HANDLE_VALUE) CloseHandle(it->second->file);
        it->second->file = reinterpret_cast<HANDLE>(lparam);
        it->second->owned = false;
        return 1;
      }
      case TVM_SHOWBUFFER:
        if (!v->buffers.count(static_cast<int>(wparam))) return 0;
        Show(v, static_cast<int>(wparam));
        if (Buffer* b = v->Shown()) b->ReadNew();
        UpdateScrollBars(v);
        return 1;
      case TVM_REFRESH:
        if (Buffer* b = v->Shown()) {
          const size_t before = b->Count();
          b->ReadNew();
          if (b->Count() != before) {
            UpdateScrollBars(v);
            InvalidateRect(window, nullptr, TRUE);
          }
        }
        return 0;
      case TVM_COPYLINE:
        return CopyLine(v, reinterpret_cast<char*>(lparam), false);
      case TVM_LINECODES:
        if (wparam == 0) {
          if (char* out = reinterpret_cast<char*>(lparam)) {
            Buffer* b = v->Shown();
            out[0] = static_cast<char>(b && b->coded ? 2 : 1);
          }
          return 0;
        }
        return CopyLine(v, reinterpret_cast<char*>(lparam), true);
      case TVM_LINECOUNT:
        return static_cast<LRESULT>(v->Count());
      case TVM_SETCURRENT:
        MakeCurrent(v, static_cast<long long>(wparam) - 1);
        return 0;
      case TVM_FIRSTVISIBLE:
        return v->Count() ? static_cast<LRESULT>(v->top + 1) : 0;
      case TVM_GETCURRENT:
        return v->Count() ? static_cast<LRESULT>(v->current + 1) : 0;
    }
  } catch (...) {
    // Out of memory while reading: the text shown stays as it was.
    return 0;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

}  // namespace

bool RegisterTextViewClass(HINSTANCE instance) {
  WNDCLASSEXA wc = {sizeof wc};
  if (GetClassInfoExA(instance, TEXTVIEW_CLASS, &wc)) return true;
  wc = {sizeof wc};
  wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
  wc.lpfnWndProc = TextViewProc;
  wc.cbWndExtra = sizeof(LONG_PTR);
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = TEXTVIEW_CLASS;
  return RegisterClassExA(&wc) != 0;
}

void UnregisterTextViewClass(HINSTANCE instance) { UnregisterClassA(TEXTVIEW_CLASS, instance); }
