// Text measures, dialog fonts, dialog units, colour count and combo texts.
#include <string>

#include "vx_windows.h"

namespace vxh {

int GetTextWidth(HDC dc, const char* text, int length) {
  SIZE s;
  return text && GetTextExtentPoint32A(dc, text, length, &s) ? s.cx : 0;
}

int GetTextHeight(HDC dc, const char* text, int length) {
  SIZE s;
  return text && GetTextExtentPoint32A(dc, text, length, &s) ? s.cy : 0;
}

// The control does not take ownership of the font, so the font has to live as long as the control
// uses it. FALSE means no redraw at once.
int SetControlFont(HWND control, HFONT font) {
  SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return 1;
}

// Sets the font just as it is passed; a null font stands for the dialog's own. Returns -1 if there
// is neither.
extern "C" int WINAPI SwitchFontToBold(HWND dialog, int id, HFONT font) {
  if (!font) font = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
  if (!font) return -1;
  SetControlFont(GetDlgItem(dialog, id), font);
  return 0;
}

// On success the result is a new font, which the controls go on using and which is not deleted
// here. If no bold font can be made, the dialog's own font is returned, which may be null.
extern "C" HFONT WINAPI PrepWindowFonts(HWND dialog) {
  HFONT own = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
  LOGFONTA lf{};
  if (!own || !GetObjectA(own, sizeof lf, &lf)) return own;
  lf.lfWeight = FW_BOLD;
  HFONT bold = CreateFontIndirectA(&lf);
  if (!bold) return own;
  for (int id = 30001; id <= 30009; ++id)
    if (HWND c = GetDlgItem(dialog, id)) SetControlFont(c, bold);
  return bold;
}

unsigned long long GetColourCount(HWND window) {
  static unsigned long long cached = 0;
  // Only a successful count is kept, so a failed GetDC is tried again on the next call.
  if (cached) return cached;
  HDC dc = GetDC(window);
  if (!dc) return 0;
  // Four planes of one bit each make 4 bits, thus 16 colours.
  int bits = GetDeviceCaps(dc, PLANES) * GetDeviceCaps(dc, BITSPIXEL);
  ReleaseDC(window, dc);
  // 32 bits per pixel would overflow a 32-bit count.
  cached = 1ULL << (bits > 62 ? 62 : bits);
  return cached;
}

void DialogUnitsToPixels(RECT* r) {
  LONG base = GetDialogBaseUnits();
  long bw = LOWORD(base), bh = HIWORD(base);
  auto x = [&](LONG v) { return v * bw / 4; };
  // A remainder of 6 or 7 eighths rounds up. With a base height of 13, 14 units give 182 / 8 = 22
  // remainder 6, so 23 pixels, while 7 units give 91 / 8 = 11 remainder 3, so 11.
  auto y = [&](LONG v) {
    long p = v * bh;
    return p / 8 + (p % 8 >= 6 ? 1 : 0);
  };
  r->left = x(r->left), r->right = x(r->right), r->top = y(r->top), r->bottom = y(r->bottom);
}

void PixelsToDialogUnits(RECT* r) {
  LONG base = GetDialogBaseUnits();
  long bw = LOWORD(base), bh = HIWORD(base);
  auto scale = [](LONG v, long mul, long div) {
    long p = v * mul;
    return p / div + (p % div >= 6 ? 1 : 0);
  };
  r->left = scale(r->left, 4, bw), r->right = scale(r->right, 4, bw);
  r->top = scale(r->top, 8, bh), r->bottom = scale(r->bottom, 8, bh);
}

// An id of 0 means that dialog is the combo box itself, and index -1 means the selected item.
// Returns 1 only if some text was copied.
int GetComboSelectedText(HWND dialog, int id, char* buffer, int size, int index) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = '\0';
  HWND combo = id ? GetDlgItem(dialog, id) : dialog;
  LRESULT item = index == -1 ? SendMessageA(combo, CB_GETCURSEL, 0, 0) : index;
  if (item == CB_ERR) return 0;
  LRESULT length = SendMessageA(combo, CB_GETLBTEXTLEN, item, 0);
  if (length == CB_ERR || length <= 0) return 0;
  // CB_GETLBTEXT takes no buffer size, so the whole text goes into a string of the right length
  // first and is then cut to the caller's size.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  SendMessageA(combo, CB_GETLBTEXT, item, reinterpret_cast<LPARAM>(&text[0]));
  lstrcpynA(buffer, text.c_str(), size);
  return buffer[0] ? 1 : 0;
}

}  // namespace vxh
