// The viewer's font lists and the font they choose.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vx_text_viewer.h"

namespace vxh {
namespace {

constexpr int kSizes[] = {6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48};

int CALLBACK AddFace(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM combo) {
  const char* face = font->lfFaceName;
  if (face[0] == '@') return 1;  // vertical faces
  HWND list = reinterpret_cast<HWND>(combo);
  if (SendMessageA(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(face)) == CB_ERR)
    SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(face));
  return 1;
}

struct PitchSearch {
  const char* face;
  BYTE found;
};

int CALLBACK MatchFace(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM p) {
  auto* search = reinterpret_cast<PitchSearch*>(p);
  if (lstrcmpiA(font->lfFaceName, search->face) != 0) return 1;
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
  LRESULT at = SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(face ? face : ""));
  if (at == CB_ERR && face && face[0]) at = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(face));
  SendMessageA(combo, CB_SETCURSEL, at == CB_ERR ? 0 : at, 0);
}

void FillFontSizeCombo(HWND dialog, const char*, int size) {
  HWND combo = GetDlgItem(dialog, kViewerSizeId);
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  int select = 0;
  for (int k = 0; k < static_cast<int>(sizeof kSizes / sizeof kSizes[0]); ++k) {
    char text[8];
    snprintf(text, sizeof text, "%d", kSizes[k]);
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (kSizes[k] <= size) select = k;
  }
  SendMessageA(combo, CB_SETCURSEL, select, 0);
}

void GetSelectedViewerFont(HWND dialog, char* face, int* size) {
  char text[64] = "";
  GetDlgItemTextA(dialog, kViewerFaceId, text, sizeof text);
  lstrcpynA(face, text[0] ? text : "Arial", 32);
  text[0] = 0;
  GetDlgItemTextA(dialog, kViewerSizeId, text, sizeof text);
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

HFONT SetViewerFont(int* lines_per_page, HWND dialog, HFONT old, const char* face, int size) {
  HDC dc = GetDC(dialog);
  const int height = -MulDiv(size > 0 ? size : 8, GetDeviceCaps(dc, LOGPIXELSY), 72);
  ReleaseDC(dialog, dc);
  LOGFONTA lf = {};
  lf.lfHeight = height;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfPitchAndFamily = GetFontPitchAndFamily(dialog, face);
  lstrcpynA(lf.lfFaceName, face, LF_FACESIZE);
  HFONT font = CreateFontIndirectA(&lf);
  if (!font) return old;
  SendDlgItemMessageA(dialog, kViewerTextId, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  if (old) DeleteObject(old);
  // Without printing, a page is the usual 60 lines.
  if (lines_per_page) *lines_per_page = 60;
  return font;
}

}  // namespace vxh
