// The viewer's font lists, the font slots and the font they choose.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vx_printing.h"
#include "vx_text_viewer.h"

namespace vxh {
namespace {

constexpr int kSizes[] = {4, 6, 8, 9, 10, 11, 12, 14, 16, 18, 20, 24};

int CALLBACK AddFace(const LOGFONTA* font, const TEXTMETRICA*, DWORD type, LPARAM combo) {
  const char* face = font->lfFaceName;
  if (face[0] == '@' || (type & DEVICE_FONTTYPE)) return 1;  // vertical and device faces
  HWND list = reinterpret_cast<HWND>(combo);
  // The enumeration can report one face several times, once for each character set, so a face
  // already listed is not added again.
  if (SendMessageA(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(face)) == CB_ERR)
    SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(face));
  return 1;
}

struct PitchSearch {
  const char* face;
  BYTE found;
};

// Returning 1 goes on to the next font; 0 stops at the first match. With no match, found keeps the
// 0 it started with.
int CALLBACK MatchFace(const LOGFONTA* font, const TEXTMETRICA*, DWORD type, LPARAM p) {
  auto* search = reinterpret_cast<PitchSearch*>(p);
  if ((type & DEVICE_FONTTYPE) || lstrcmpiA(font->lfFaceName, search->face) != 0) return 1;
  search->found = font->lfPitchAndFamily;
  return 0;
}

}  // namespace

void FillFontFaceCombo(HWND dialog, const char* face) {
  HWND combo = GetDlgItem(dialog, kViewerFaceId);
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  HDC dc = GetDC(dialog);
  LOGFONTA all = {};
  all.lfCharSet = DEFAULT_CHARSET;
  EnumFontFamiliesExA(dc, &all, AddFace, reinterpret_cast<LPARAM>(combo), 0);
  ReleaseDC(dialog, dc);
  const LRESULT at = SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(face ? face : ""));
  // A face that is not in the list selects the first entry.
  SendMessageA(combo, CB_SETCURSEL, at == CB_ERR ? 0 : at, 0);
}

void FillFontSizeCombo(HWND dialog, const char*, int size) {
  HWND combo = GetDlgItem(dialog, kViewerSizeId);
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  LRESULT select = 0;
  for (int points : kSizes) {
    char text[8];
    // Padding to two places makes text order agree with number order, so the index kept in select
    // holds even in a sorted list. A size not in kSizes selects the first entry.
    snprintf(text, sizeof text, "%2d", points);
    const LRESULT at = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (points == size) select = at;
  }
  SendMessageA(combo, CB_SETCURSEL, select, 0);
}

void GetSelectedViewerFont(HWND dialog, char* face, int* size) {
  char text[64] = "";
  HWND faces = GetDlgItem(dialog, kViewerFaceId);
  LRESULT at = SendMessageA(faces, CB_GETCURSEL, 0, 0);
  if (at == CB_ERR) at = 0;
  // CB_GETLBTEXT is given no buffer size, so the length is checked first; it excludes the
  // terminator, hence the strict comparison. Text left empty becomes Arial below, and face must
  // hold 32 characters.
  if (SendMessageA(faces, CB_GETLBTEXTLEN, at, 0) < static_cast<LRESULT>(sizeof text))
    SendMessageA(faces, CB_GETLBTEXT, at, reinterpret_cast<LPARAM>(text));
  lstrcpynA(face, text[0] ? text : "Arial", 32);
  text[0] = 0;
  HWND sizes = GetDlgItem(dialog, kViewerSizeId);
  at = SendMessageA(sizes, CB_GETCURSEL, 0, 0);
  if (at == CB_ERR) at = 0;
  if (SendMessageA(sizes, CB_GETLBTEXTLEN, at, 0) < static_cast<LRESULT>(sizeof text))
    SendMessageA(sizes, CB_GETLBTEXT, at, reinterpret_cast<LPARAM>(text));
  const int value = atoi(text);
  *size = value > 0 ? value : 8;
}

BYTE GetFontPitchAndFamily(HWND window, const char* face) {
  PitchSearch search = {face, 0};
  HDC dc = GetDC(window);
  LOGFONTA all = {};
  all.lfCharSet = DEFAULT_CHARSET;
  lstrcpynA(all.lfFaceName, face, LF_FACESIZE);
  EnumFontFamiliesExA(dc, &all, MatchFace, reinterpret_cast<LPARAM>(&search), 0);
  ReleaseDC(window, dc);
  return search.found;
}

// The style changes with each slot and the colour with every fourth: index 6 has style 2, italic,
// and colour 1, red. The tables serve at most 16 slots. A size that does not fit the one-byte
// field becomes 8.
void MakeViewerFontSlots(const char* face, int size, BYTE pitch_and_family, PrinterFontRecord* slots) {
  static const BYTE kStyles[4] = {0, TEXTVIEW_STYLE_BOLD, TEXTVIEW_STYLE_ITALIC, TEXTVIEW_STYLE_UNDERLINE};
  static const COLORREF kColours[4] = {RGB(0, 0, 0), RGB(255, 0, 0), RGB(0, 0, 200), RGB(0, 170, 0)};
  for (int s = 0; s < TEXTVIEW_SLOTS; ++s) {
    PrinterFontRecord& r = slots[s];
    r = {};
    lstrcpynA(r.face, face, sizeof r.face);
    r.points = static_cast<BYTE>(size > 0 && size < 256 ? size : 8);
    r.style = kStyles[s % 4];
    r.pitch_and_family = pitch_and_family;
    r.colour = kColours[s / 4];
  }
}

HFONT SetViewerFont(ViewerFontResult* result, HWND dialog, HFONT old, const char* face, int size) {
  HWND view = GetDlgItem(dialog, kViewerTextId);
  const BYTE pitch = GetFontPitchAndFamily(dialog, face);
  PrinterFontRecord slots[TEXTVIEW_SLOTS];
  MakeViewerFontSlots(face, size, pitch, slots);
  // The control numbers its slots from 1, the array from 0.
  for (int s = 0; s < TEXTVIEW_SLOTS; ++s)
    SendMessageA(view, TVM_SETFONTSLOT, s + 1, reinterpret_cast<LPARAM>(&slots[s]));

  HDC dc = GetDC(dialog);
  // A negative height asks for the character height without internal leading. At 96 dots per inch,
  // 10 points gives -13.
  const int height = -MulDiv(size > 0 ? size : 8, GetDeviceCaps(dc, LOGPIXELSY), 72);
  ReleaseDC(dialog, dc);
  LOGFONTA lf = {};
  lf.lfHeight = height;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfPitchAndFamily = pitch;
  lstrcpynA(lf.lfFaceName, face, LF_FACESIZE);
  HFONT font = CreateFontIndirectA(&lf);
  // The old font is still alive and stays the caller's; result is not written.
  if (!font) return old;

  ViewerFontResult r;
  r.lines_per_page = GetPrinterPageLineCount(face, size, pitch);
  // Without a usable count from the printer, a page is taken as 60 lines.
  if (r.lines_per_page <= 0) r.lines_per_page = 60;
  SendMessageA(view, TVM_SETLINESPERPAGE, static_cast<WPARAM>(r.lines_per_page), 0);

  HDC vdc = GetDC(view);
  HGDIOBJ was = SelectObject(vdc, font);
  TEXTMETRICA tm = {};
  GetTextMetricsA(vdc, &tm);
  // The font must be out of the device context before that is released, and before the font can
  // ever be deleted.
  SelectObject(vdc, was);
  ReleaseDC(view, vdc);
  const int w = tm.tmAveCharWidth;
  // A tab column is a third wider than the average character: a width of 6 gives 8 pixels, so a
  // stop at column 8 lies at pixel 64.
  const int unit = w + w / 3;

  // Tab-stop marks of the first line; more than 16 keep the first 16.
  std::string first;
  GetViewerLine(view, 1, true, first);
  // Both mark bytes are followed by one value byte. Skipping it keeps a value of 1 or 2 from being
  // taken for a mark, and the loop bound ensures that the byte exists.
  for (size_t k = 0; k + 1 < first.size(); ++k) {
    if (first[k] == '\x01') {
      ++k;
    } else if (first[k] == '\x02') {
      r.tab_marks = true;
      if (r.tab_count < 16) r.tabs[r.tab_count++] = static_cast<unsigned char>(first[k + 1]);
      ++k;
    }
  }
  // A line without marks gets ten stops, at columns 8, 16 and so on up to 80.
  if (!r.tab_marks)
    for (WORD k = 0; k < 10; ++k) r.tabs[r.tab_count++] = static_cast<WORD>(8 * (k + 1));
  int pixels[16];
  for (int k = 0; k < r.tab_count; ++k) pixels[k] = r.tabs[k] * unit;
  SendMessageA(view, TVM_SETTABCOUNT, r.tab_count, 0);
  SendMessageA(view, TVM_SETTABSTOPS, r.tab_count, reinterpret_cast<LPARAM>(pixels));

  SendMessageA(view, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  // The old font goes only after the control has been given the new one. From here the caller must
  // use the returned handle and drop the old.
  if (old) DeleteObject(old);
  if (result) *result = r;
  return font;
}

}  // namespace vxh
