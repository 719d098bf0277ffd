// The text-view control: buffers of lines read from files, painted with
// their codes in the font slots, one current line, find, and vertical and
// horizontal scrolling.
#include "text_view.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "ctlkit4_text_view.h"
#include "line_index.h"

namespace {

using ctlkit4::LineIndex;

constexpr int kTabColumns = 8;
// The horizontal bar's range and the clamp in OnScroll both use this value, so they have to change
// together.
constexpr int kScrollWidth = 4000;  // pixels of horizontal room
constexpr size_t kPaintMax = 8192;  // bytes of a line that can reach the screen

// All the state of one control window. It is created at WM_NCCREATE, hangs on the window's extra
// bytes and is deleted at WM_NCDESTROY. Lines and positions count from 0 in here; only the
// messages count from 1.
struct View {
  HWND window = nullptr;
  // The map owns the indexes, and an entry stays until the window is destroyed. Whether the file
  // handle is closed with it depends on how Attach was called.
  std::map<int, std::unique_ptr<LineIndex>> buffers;
  // Numbers start at 1 and are not reused, so 0 can stand for failure in the replies and for no
  // buffer in `shown`.
  int next_id = 1;
  int shown = 0;
  size_t top = 0;       // first visible line, from 0
  size_t current = 0;   // current line, from 0
  int x_offset = 0;
  // The handle given by WM_SETFONT. It stays the sender's: only the copies in `styled` are deleted
  // here.
  HFONT font = nullptr;
  HFONT styled[4] = {};  // plain, bold, italic, underline of the font
  HFONT slot_font[TEXTVIEW_SLOTS + 1] = {};
  // The colours and fonts here count only where slot_set is true; other slots fall back to
  // `styled` and SlotColour.
  COLORREF slot_colour[TEXTVIEW_SLOTS + 1] = {};
  bool slot_set[TEXTVIEW_SLOTS + 1] = {};
  int tab_pixels[TEXTVIEW_TAB_STOPS] = {};
  int tab_count = 0;
  int lines_per_page = 0;
  int line_height = 16;
  int char_width = 7;
  // The last match, so that "go on" starts after it.
  bool matched = false;
  size_t match_line = 0, match_column = 0;
  // Each Read overwrites it, so its content holds only until the next line is painted or copied.
  std::string line;  // read buffer for painting and copying

  LineIndex* Shown() {
    auto it = buffers.find(shown);
    return it == buffers.end() ? nullptr : it->second.get();
  }
  size_t Count() {
    LineIndex* b = Shown();
    return b ? b->Count() : 0;
  }
  // Counts whole rows: 100 pixels at a line height of 16 give 6. The minimum of 1 keeps page moves
  // and the scroll limit working in a window lower than one row.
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

void FreeSlots(View* v) {
  for (HFONT& f : v->slot_font) {
    if (f) DeleteObject(f);
    f = nullptr;
  }
}

// Rebuilds the four base styles from the control's font, or from the stock GUI font when none was
// set, and measures the row height and the character width. It must run again whenever `font`
// changes, and the scroll position needs clamping afterwards because the number of visible rows
// may differ.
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
  // The metrics are those of the selected font, so the plain style goes in first; the old font
  // goes back before the DC is released.
  HGDIOBJ old = SelectObject(dc, v->styled[0] ? v->styled[0] : source);
  TEXTMETRICA tm = {};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(v->window, dc);
  // Every row has this height whatever slots its line uses, so a row's position is a plain
  // multiplication. It is also a divisor in VisibleLines and in the click handling, hence at least
  // 1.
  v->line_height = std::max(1, static_cast<int>(tm.tmHeight + tm.tmExternalLeading));
  v->char_width = std::max(1, static_cast<int>(tm.tmAveCharWidth));
}

// A slot's display font from its record, at the screen's resolution.
bool SetSlot(View* v, int slot, const PrinterFontRecord* r) {
  if (slot < 1 || slot > TEXTVIEW_SLOTS || !r) return false;
  HDC dc = GetDC(v->window);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(v->window, dc);
  LOGFONTA lf = {};
  // A negative height asks for the character height without internal leading, which is what a
  // point size means. 10 points at 96 dpi give MulDiv(10, 96, 72) = 13, so -13; a record with 0
  // points is taken as 8.
  lf.lfHeight = -MulDiv(r->points ? r->points : 8, dpi, 72);
  lf.lfWeight = (r->style & TEXTVIEW_STYLE_BOLD) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = (r->style & TEXTVIEW_STYLE_ITALIC) != 0;
  lf.lfUnderline = (r->style & TEXTVIEW_STYLE_UNDERLINE) != 0;
  lf.lfStrikeOut = (r->style & TEXTVIEW_STYLE_STRIKEOUT) != 0;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfPitchAndFamily = r->pitch_and_family;
  // The record's face may fill all 32 bytes, so at most 31 are copied and the end is set by hand.
  memcpy(lf.lfFaceName, r->face, std::min<size_t>(sizeof r->face, LF_FACESIZE - 1));
  lf.lfFaceName[LF_FACESIZE - 1] = 0;
  HFONT f = CreateFontIndirectA(&lf);
  // The old font is deleted only once the new one exists, so a failure leaves the slot as it was.
  if (!f) return false;
  if (v->slot_font[slot]) DeleteObject(v->slot_font[slot]);
  v->slot_font[slot] = f;
  v->slot_colour[slot] = r->colour;
  v->slot_set[slot] = true;
  InvalidateRect(v->window, nullptr, TRUE);
  return true;
}

void UpdateScrollBars(View* v) {
  // SIF_DISABLENOSCROLL greys a bar that is not needed instead of hiding it. Hiding would change
  // the client size, and with it the number of visible lines this very range is built from.
  SCROLLINFO si = {sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL};
  // Scroll positions are ints: a text of more lines scrolls in steps.
  const size_t count = v->Count();
  si.nMin = 0;
  // With 100 lines and 20 visible, the range 0 to 99 and a page of 20 let the thumb go to 80, the
  // same limit ScrollTo sets. An empty text is tested first because count - 1 would wrap.
  si.nMax = static_cast<int>(std::min<size_t>(count ? count - 1 : 0, INT_MAX));
  si.nPage = static_cast<UINT>(v->VisibleLines());
  si.nPos = static_cast<int>(std::min<size_t>(v->top, INT_MAX));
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

// Sets the first visible line from any wanted position, negative or past the end; callers do their
// sums unchecked and rely on the clamping here. Passing the present top again is useful too: after
// a new size or font it restores the limit.
void ScrollTo(View* v, long long top) {
  const long long last = static_cast<long long>(v->Count()) - v->VisibleLines();
  // The last top leaves the window full: 100 lines with 20 visible give 80. A text shorter than
  // the window gives a negative limit, which becomes 0.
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

// Makes a line current after clamping it to the text, so the key handling may pass -1 or a line
// past the end. It scrolls only as far as needed to bring the line into view. An empty text
// changes nothing.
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
  // Sent after the state is updated, since the parent may ask for the new lines while it handles
  // the message. A move that also scrolls notifies twice, once from ScrollTo.
  if (was != v->current) NotifyLineChanged(v);
}

// The line a word parameter names: from 1, or the current one.
bool LineOf(View* v, WPARAM w, size_t* k) {
  const size_t count = v->Count();
  if (LOWORD(w) == TEXTVIEW_CURRENT) {
    *k = v->current;
  } else {
    // Lines count from 1, so 0 names none; without this test the subtraction would wrap.
    if (w == 0) return false;
    *k = static_cast<size_t>(w) - 1;
  }
  // This also covers the current line of an empty text, where `current` is 0 and so is the count.
  return *k < count;
}

// Copies line k with or without its codes into `out` of `size` bytes;
// returns the whole length.
size_t CopyLine(View* v, size_t k, bool with_codes, char* out, size_t size) {
  // Ended before anything can fail, so the caller finds an empty string when the line cannot be
  // read.
  if (out && size) out[0] = 0;
  LineIndex* b = v->Shown();
  if (!b || !b->Read(k, v->line)) return 0;
  std::string stripped;
  const std::string* text = &v->line;
  if (!with_codes) {
    LineIndex::StripCodes(v->line, stripped);
    text = &stripped;
  }
  if (out && size) {
    const size_t n = std::min(text->size(), size - 1);
    memcpy(out, text->data(), n);
    out[n] = 0;
  }
  // The whole length is returned even when the copy was cut, so a caller can ask with size 0 and
  // then allocate. "abcdef" into 5 bytes stores "abcd" and returns 6.
  return text->size();
}

// Serves the messages whose buffer has the fixed size TEXTVIEW_LINE_MAX. Unlike CopyLine it
// returns the length actually stored, at most 2047.
LRESULT CopyLineCut(View* v, WPARAM w, LPARAM l, bool with_codes) {
  char* out = reinterpret_cast<char*>(l);
  if (!out) return 0;
  out[0] = 0;
  size_t k;
  if (!LineOf(v, w, &k)) return 0;
  const size_t n = CopyLine(v, k, with_codes, out, TEXTVIEW_LINE_MAX);
  return static_cast<LRESULT>(std::min<size_t>(n, TEXTVIEW_LINE_MAX - 1));
}

COLORREF SlotColour(int slot) {
  static const COLORREF kColours[4] = {RGB(0, 0, 0), RGB(255, 0, 0), RGB(0, 0, 200), RGB(0, 170, 0)};
  // Four slots share a colour: slots 1 to 4 are black and 5 to 8 red. Slot 6 gives (6 - 1) / 4 =
  // 1, red, and PaintLine takes its style from (6 - 1) % 4 = 1, bold.
  return slot <= 0 ? kColours[0] : kColours[((slot - 1) / 4) % 4];
}

// Draws one line as runs of equal font and colour. Bytes gather in `run` until a code or the end
// of the line, then flush draws them and moves x on by their width.
void PaintLine(View* v, HDC dc, const std::string& line, int y) {
  int x = -v->x_offset + 2;
  // Tab stops are measured from the line's left edge, not from the start of a run, so each run
  // gets the same origin. It moves with the horizontal scrolling, and the stops with it.
  const int origin = x;
  const int every = v->char_width * kTabColumns;
  const int* tabs = v->tab_count ? v->tab_pixels : &every;
  // Given a single stop, TabbedTextOut repeats it at that distance; this makes the default stops,
  // every 56 pixels at a character width of 7.
  const int tab_count = v->tab_count ? v->tab_count : 1;
  int slot = 0;
  std::string run;
  auto flush = [&] {
    if (run.empty()) return;
    if (slot > 0 && v->slot_set[slot] && v->slot_font[slot]) {
      SelectObject(dc, v->slot_font[slot]);
      SetTextColor(dc, v->slot_colour[slot]);
    } else {
      SelectObject(dc, v->styled[slot > 0 ? (slot - 1) % 4 : 0]);
      SetTextColor(dc, SlotColour(slot));
    }
    const LONG extent = TabbedTextOutA(dc, x, y, run.data(), static_cast<int>(run.size()), tab_count,
                                       const_cast<int*>(tabs), origin);
    // The low word of the result is the width drawn, the high word the height.
    x += LOWORD(extent);
    run.clear();
  };
  for (size_t k = 0; k < line.size(); ++k) {
    const char c = line[k];
    if ((c == '\x01' || c == '\x02') && k + 1 < line.size()) {
      // The bytes gathered so far belong to the old slot and must be drawn before it changes. A
      // tab-stop mark flushes as well but leaves the slot alone.
      flush();
      // The cast through unsigned char keeps bytes above 127 from turning negative. The clamp
      // keeps the index inside the slot arrays: 200 becomes 16.
      if (c == '\x01') slot = std::clamp(static_cast<int>(static_cast<unsigned char>(line[k + 1])), 0, TEXTVIEW_SLOTS);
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
  // WM_ERASEBKGND does nothing, so the background is filled here. The order matters: background,
  // mark of the current line, page break, then the text, drawn transparently so that it does not
  // cover the mark.
  FillRect(dc, &ps.rcPaint, GetSysColorBrush(COLOR_WINDOW));
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ old = SelectObject(dc, v->styled[0]);
  HPEN dotted = CreatePen(PS_DOT, 1, GetSysColor(COLOR_GRAYTEXT));
  LineIndex* b = v->Shown();
  const size_t count = b ? b->Count() : 0;
  for (size_t k = v->top, row = 0; k < count; ++k, ++row) {
    const int y = static_cast<int>(row) * v->line_height;
    if (y >= client.bottom || y >= ps.rcPaint.bottom) break;
    // Rows above the area to repaint are passed over before their line is read, which saves the
    // file access.
    if (y + v->line_height < ps.rcPaint.top) continue;
    if (k == v->current) {
      RECT mark = {client.left, y, client.right, y + v->line_height};
      FillRect(dc, &mark, GetSysColorBrush(COLOR_BTNFACE));
    }
    // With 60 lines per page the dotted line is drawn on top of the lines with index 60, 120 and
    // so on, the first line of each new page; index 0 gets none.
    if (v->lines_per_page > 0 && k > 0 && k % static_cast<size_t>(v->lines_per_page) == 0 && dotted) {
      HGDIOBJ was = SelectObject(dc, dotted);
      MoveToEx(dc, client.left, y, nullptr);
      LineTo(dc, client.right, y);
      SelectObject(dc, was);
    }
    // The limit keeps a very long line from being read whole just to show its beginning.
    if (b->Read(k, v->line, kPaintMax)) PaintLine(v, dc, v->line, y);
  }
  if (dotted) DeleteObject(dotted);
  // A GDI font cannot be properly deleted while it is selected, so the old one goes back before
  // EndPaint and the slot and style fonts are free to be replaced.
  SelectObject(dc, old);
  EndPaint(v->window, &ps);
}

// Find from the start, or on from the current position: after the last
// match when it is on the current line, else from the current line's start.
LRESULT Find(View* v, bool go_on, const char* text) {
  LineIndex* b = v->Shown();
  if (!b || !text || !text[0]) return TEXTVIEW_NOT_FOUND;
  std::string lowered(text);
  // LineIndex::Find lowers only the text of the lines and expects the search text already in lower
  // case.
  CharLowerBuffA(lowered.data(), static_cast<DWORD>(lowered.size()));
  size_t line = 0, column = 0;
  if (go_on) {
    line = v->current;
    // One past the start of the match, not past its end, so overlapping matches count: "aa" in
    // "aaa" is found at column 0 and then at 1. Columns refer to the line without its codes.
    if (v->matched && v->match_line == v->current) column = v->match_column + 1;
  }
  size_t found_line, found_column;
  if (b->Find(lowered, line, column, &found_line, &found_column)) {
    v->matched = true;
    v->match_line = found_line;
    v->match_column = found_column;
    MakeCurrent(v, static_cast<long long>(found_line));
    InvalidateRect(v->window, nullptr, TRUE);
    return TEXTVIEW_FOUND;
  }
  // A search that began at the very start has covered the whole text, so even a "go on" from there
  // answers that the text is nowhere. The last match is kept on failure.
  return line == 0 && column == 0 ? TEXTVIEW_NOT_FOUND : TEXTVIEW_END_REACHED;
}

void OnScroll(View* v, int bar, WORD code) {
  SCROLLINFO si = {sizeof si, SIF_ALL};
  // The message itself carries only 16 bits of thumb position; the scroll info has all 32, which
  // long texts need.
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
    // This lies past the last possible top; ScrollTo brings it back.
    case SB_BOTTOM: pos = si.nMax; break;
    // Other codes, such as the end of a scroll, move nothing and cause no repaint.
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
  // The remembered match is a place in the buffer shown before and would mislead the next "go on".
  v->matched = false;
  v->top = v->current = 0;
  v->x_offset = 0;
  UpdateScrollBars(v);
  InvalidateRect(v->window, nullptr, TRUE);
}

LRESULT CALLBACK TextViewProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // The extra bytes start as zero, and some messages arrive before WM_NCCREATE, so a null pointer
  // is normal here and such messages get the default handling.
  auto* v = reinterpret_cast<View*>(GetWindowLongPtrA(window, 0));
  if (message == WM_NCCREATE) {
    // This is outside the try block, hence nothrow; returning FALSE makes the window's creation
    // fail.
    v = new (std::nothrow) View;
    if (!v) return FALSE;
    v->window = window;
    SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(v));
    return DefWindowProcA(window, message, wparam, lparam);
  }
  if (!v) return DefWindowProcA(window, message, wparam, lparam);
  // An exception must not leave a window procedure through the system code that called it.
  try {
    switch (message) {
      case WM_CREATE:
        MakeFonts(v);
        UpdateScrollBars(v);
        return 0;
      // The last message a window gets. Deleting the view destroys its indexes, which close the
      // files opened by path; handles passed in by a caller stay open.
      case WM_NCDESTROY:
        FreeFonts(v);
        FreeSlots(v);
        delete v;
        SetWindowLongPtrA(window, 0, 0);
        return DefWindowProcA(window, message, wparam, lparam);
      case WM_SETFONT:
        v->font = reinterpret_cast<HFONT>(wparam);
        MakeFonts(v);
        // The new row height changes how many lines fit, so the top is clamped again, and this
        // repaints too.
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
        // One notch is 120 and moves three lines: +120 takes 3 from the top, -240 adds 6.
        ScrollTo(v, static_cast<long long>(v->top) - GET_WHEEL_DELTA_WPARAM(wparam) / WHEEL_DELTA * 3);
        return 0;
      case WM_LBUTTONDOWN:
        SetFocus(window);
        // With rows of 16 pixels, a click at y = 40 picks top + 2. A click below the last line
        // picks the last line.
        MakeCurrent(v, static_cast<long long>(v->top) + static_cast<short>(HIWORD(lparam)) / v->line_height);
        return 0;
      case WM_GETDLGCODE:
        // Without this a dialog would use the arrow keys to move the focus between its controls.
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
        // Sharing for writing lets another party keep the file open and add to it; TVM_REFRESH
        // then reads on.
        HANDLE f = path ? CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr)
                        : INVALID_HANDLE_VALUE;
        if (f == INVALID_HANDLE_VALUE) return 0;
        auto b = std::make_unique<LineIndex>();
        b->Attach(f, true);
        b->Scan();
        const int id = v->next_id++;
        v->buffers[id] = std::move(b);
        Show(v, id);
        // The reply is the new buffer's number, so TVM_SHOWBUFFER can come back to this file
        // later.
        return id;
      }
      case TVM_OPENBUFFER: {
        HANDLE f = reinterpret_cast<HANDLE>(lparam);
        if (!f || f == INVALID_HANDLE_VALUE) return 0;
        auto b = std::make_unique<LineIndex>();
        b->Attach(f, false);
        b->Scan();
        const int id = v->next_id++;
        v->buffers[id] = std::move(b);
        return id;
      }
      case TVM_SETBUFFERFILE: {
        auto it = v->buffers.find(static_cast<int>(wparam));
        if (it == v->buffers.end()) return 0;
        // Only the handle changes. The lines indexed so far and the read position stay, so the
        // next scan goes on in the new file at the offset reached in the old one, and lines
        // already known are read from the new file.
        it->second->Attach(reinterpret_cast<HANDLE>(lparam), false);
        return 1;
      }
      case TVM_SHOWBUFFER:
        if (!v->buffers.count(static_cast<int>(wparam))) return 0;
        Show(v, static_cast<int>(wparam));
        // Buffers not on view are not scanned by TVM_REFRESH, so what was added meanwhile is read
        // now. The scroll bars set by Show are then out of date and are set again.
        if (LineIndex* b = v->Shown()) b->Scan();
        UpdateScrollBars(v);
        return 1;
      case TVM_REFRESH:
        if (LineIndex* b = v->Shown()) {
          if (b->Scan()) {
            UpdateScrollBars(v);
            InvalidateRect(window, nullptr, TRUE);
          }
        }
        return 0;
      case TVM_SETTABCOUNT:
        // The positions themselves are kept, so a smaller count can be raised again without
        // sending them anew.
        v->tab_count = std::clamp(static_cast<int>(wparam), 0, TEXTVIEW_TAB_STOPS);
        InvalidateRect(window, nullptr, TRUE);
        return 0;
      case TVM_SETTABSTOPS: {
        const int* stops = reinterpret_cast<const int*>(lparam);
        const int n = stops ? std::clamp(static_cast<int>(wparam), 0, TEXTVIEW_TAB_STOPS) : 0;
        for (int k = 0; k < n; ++k) v->tab_pixels[k] = stops[k];
        v->tab_count = n;
        InvalidateRect(window, nullptr, TRUE);
        return 0;
      }
      case TVM_SETFONTSLOT:
        return SetSlot(v, static_cast<int>(wparam), reinterpret_cast<const PrinterFontRecord*>(lparam)) ? 1 : 0;
      case TVM_FIND:
        return Find(v, wparam != 0, reinterpret_cast<const char*>(lparam));
      case TVM_COPYLINE:
        return CopyLineCut(v, wparam, lparam, false);
      case TVM_LINECODES:
        return CopyLineCut(v, wparam, lparam, true);
      case TVM_GETKIND: {
        LineIndex* b = v->Shown();
        return b && b->Coded() ? 2 : 1;
      }
      case TVM_GETLINE: {
        auto* request = reinterpret_cast<TEXTVIEW_LINE*>(lparam);
        if (!request) return 0;
        size_t k;
        if (!LineOf(v, request->line == 0 ? TEXTVIEW_CURRENT : request->line, &k)) {
          if (request->text && request->size) request->text[0] = 0;
          return 0;
        }
        return static_cast<LRESULT>(CopyLine(v, k, request->with_codes != 0, request->text, request->size));
      }
      case TVM_SETLINESPERPAGE:
        v->lines_per_page = static_cast<int>(std::min<WPARAM>(wparam, INT_MAX));
        InvalidateRect(window, nullptr, TRUE);
        return 0;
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
  // A class that is already registered counts as success, since registering it twice would fail.
  // The structure is filled by this query and therefore reset below.
  if (GetClassInfoExA(instance, TEXTVIEW_CLASS, &wc)) return true;
  wc = {sizeof wc};
  // A global class can be used by name from every module in the process, such as a program whose
  // dialog template places the control.
  wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
  wc.lpfnWndProc = TextViewProc;
  // Room for the View pointer that TextViewProc keeps at offset 0.
  wc.cbWndExtra = sizeof(LONG_PTR);
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = TEXTVIEW_CLASS;
  return RegisterClassExA(&wc) != 0;
}

// Windows refuses this while a window of the class still exists, so the controls have to be
// destroyed first.
void UnregisterTextViewClass(HINSTANCE instance) { UnregisterClassA(TEXTVIEW_CLASS, instance); }
