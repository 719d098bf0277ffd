// The style wizard's fonts, table and layout pages.
#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <string>

#include "option_dialog_ids.h"
#include "style_preview.h"
#include "style_wizard.h"
#include "style_wizard_common.h"
#include "vx_ui.h"

namespace vxh {

using namespace style_wizard;

namespace {

// Font indexes of the combo boxes 20127-20131.
const int kFontOfCombo[5] = {2, 0, 1, 3, 4};

// Indexed by column number, the same index that column_shown and sort_column use, so the order
// here must follow theirs.
const char* const kColumnNames[4] = {"Hits", "Hits Percent", "User Session", "User Session Percent"};

// ---- Fonts --------------------------------------------------------------------

int CALLBACK add_font_family(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM page_param) {
  // EnumFontFamiliesA hands the page window through as its last argument, so the callback needs no
  // global. Each family goes into all the font combo boxes, whose ids must therefore run without a
  // gap from the title to the table font.
  HWND page = reinterpret_cast<HWND>(page_param);
  for (int id = IDC_STYLE_FONT_TITLE; id <= IDC_STYLE_FONT_TABLE; ++id) {
    LRESULT r = SendDlgItemMessageA(page, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(font->lfFaceName));
    // Returning 0 stops the enumeration. A combo box that refuses one string has no room for the
    // rest either.
    if (r == CB_ERR || r == CB_ERRSPACE) return 0;
  }
  // A nonzero value asks for the next family.
  return 1;
}

// A face the display lacks is still the style's: the field shows its name
// rather than the first face listed, which the style does not hold.
void show_font(HWND combo, const std::string& face) {
  select_exact(combo, face);
  // The comparison works on what the combo box really displays after select_exact, so it needs no
  // result from that call. The buffer has room for the longest face name Windows allows, plus a
  // terminator.
  char shown[LF_FACESIZE + 1] = {};
  GetWindowTextA(combo, shown, sizeof shown);
  if (face != shown) {
    // Clearing the selection also empties the edit field, so it has to come before the text is
    // set; the other way round the name would be wiped.
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    SetWindowTextA(combo, face.c_str());
  }
}

// ---- Table --------------------------------------------------------------------

void FillColumnOrderList(HWND page) {
  // Rebuilt from scratch each time, so the list holds exactly the shown columns in column order.
  // With columns 0 and 2 shown it reads "Hits", "User Session".
  HWND list = GetDlgItem(page, IDC_STYLE_COLUMN_LIST);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  for (int c = 0; c < kStyleColumnCount; ++c)
    if (S().column_shown[c]) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kColumnNames[c]));
}

// Sets every radio button from sort_column, which leaves at most one checked whatever state the
// buttons had before.
void select_sort_radio(HWND page) {
  for (int c = 0; c < kStyleColumnCount; ++c)
    CheckDlgButton(page, IDC_STYLE_SORT_FIRST + c, c == S().sort_column ? BST_CHECKED : BST_UNCHECKED);
}

// Second half of hiding a column. The caller must already have cleared column_shown for it,
// otherwise the search below could choose the hidden column again as the sort column.
void HideTableColumn(HWND page, int column) {
  StyleSettings& s = S();
  --s.shown_count;
  // The sort column changes only when it was the one hidden. With columns 0, 1 and 2 shown and
  // sorting by 0, hiding 0 moves the sort to column 1.
  if (s.sort_column != column) return;
  for (int c = 0; c < kStyleColumnCount; ++c)
    if (s.column_shown[c]) {
      // The first shown column takes over. One is found because column_clicked refuses to hide the
      // last one.
      s.sort_column = c;
      break;
    }
  select_sort_radio(page);
}

// Brings the settings in line with a check box the user has just toggled. It keeps three things
// true: shown_count equals the number of set flags, at least one column stays shown, and a hidden
// column's sort radio is disabled.
void column_clicked(HWND page, int column) {
  StyleSettings& s = S();
  const int box = IDC_STYLE_COLUMN_FIRST + column, radio = IDC_STYLE_SORT_FIRST + column;
  if (IsDlgButtonChecked(page, box) == BST_CHECKED) {
    // The count goes up only when the flag really changes, so a repeated click message cannot
    // count a column twice.
    if (!s.column_shown[column]) {
      s.column_shown[column] = true;
      ++s.shown_count;
    }
    EnableWindow(GetDlgItem(page, radio), TRUE);
  } else if (s.column_shown[column]) {
    int shown = 0;
    // Counted from the flags themselves, with the clicked column still included; a result of 1
    // means it is the last one.
    for (bool b : s.column_shown) shown += b ? 1 : 0;
    if (shown <= 1) {
      CheckDlgButton(page, box, BST_CHECKED);  // one column always stays
      return;
    }
    s.column_shown[column] = false;
    CheckDlgButton(page, radio, BST_UNCHECKED);
    EnableWindow(GetDlgItem(page, radio), FALSE);
    // Comes after the flag is cleared, because the search for a new sort column reads the flags.
    HideTableColumn(page, column);
  }
  FillColumnOrderList(page);
  redraw_preview(page);
}

// Reads a decimal field of at most 9 characters; not a number gives 0.
int field_number(HWND page, int id) { return std::atoi(item_text(page, id, 9).c_str()); }

// ---- Layout and logo ---------------------------------------------------------

void enable_frame_controls(HWND page, bool on) {
  // These controls matter only for a page with frames, so they follow the frame check box both
  // when the page is shown and when the box is clicked.
  for (int id : {IDC_STYLE_FILES_REPORT, IDC_STYLE_FILES_SECTION, IDC_STYLE_FILES_CHAPTER, IDC_STYLE_TOC_WIDTH})
    EnableWindow(GetDlgItem(page, id), on);
}

// Searches a lower-cased copy, so "Logo.JPG" matches ".jpg". The extension must be passed in lower
// case, and only A to Z are folded.
bool has_extension(const std::string& name, const char* extension) {
  std::string lower = name;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower.find(extension) != std::string::npos;
}

// Replaces the logo in the settings with the file named by logo_file, looked up in the style's
// image folder. The image is decoded into a local descriptor first, so a file that cannot be read
// leaves the previous logo and its palette in place.
void LoadLogoImage(HWND page) {
  StyleSettings& s = S();
  std::string path = StyleImageFolder(s) + s.logo_file;
  ImageDescriptor loaded = {};
  int ok = 0;
  if (has_extension(s.logo_file, ".jpg"))
    ok = LoadJpegImage(page, path.c_str(), &loaded);
  else if (has_extension(s.logo_file, ".gif"))
    ok = LoadGifImage(page, path.c_str(), &loaded);
  // Any other extension also ends here, since ok is still 0.
  if (!ok) return;
  SetDlgItemTextA(page, IDC_STYLE_LOGO_NAME, s.logo_file.c_str());
  vic_freeimage(&s.logo);
  // The descriptor is cleared after the free, so if the allocation below fails the record holds an
  // empty image and no pointer to released memory.
  s.logo = {};
  int bits = loaded.bmh ? loaded.bmh->biBitCount : 24;
  // The corner coordinates are inclusive, hence the + 1: stx 0 and endx 99 make a width of 100.
  if (vic_allocimage(&s.logo, loaded.endx - loaded.stx + 1, loaded.endy - loaded.sty + 1, bits) == 0)
    vic_copyimage(&loaded, &s.logo);
  // The settings own their copy by now, so the decoder's image can go.
  vic_freeimage(&loaded);
  // The old palette belongs to the old picture. It is deleted and set to null before a new one is
  // made, so without an image no stale handle remains.
  if (s.logo_palette) DeleteObject(s.logo_palette);
  s.logo_palette = nullptr;
  if (HoldsImage(s.logo)) vic_victowinpal(&s.logo, &s.logo_palette);
  InvalidateRect(GetDlgItem(page, IDC_STYLE_LOGO), nullptr, TRUE);
}

// Paints the owner-drawn logo control: button-face background first, then the picture at its own
// size from the top-left corner.
void draw_logo(const DRAWITEMSTRUCT* item) {
  StyleSettings& s = S();
  HPALETTE old = nullptr;
  if (s.logo_palette) {
    // The palette must be selected and realized before anything is drawn. The previous one is
    // kept, so the control's device context goes back as it came.
    old = SelectPalette(item->hDC, s.logo_palette, TRUE);
    RealizePalette(item->hDC);
  }
  FillRect(item->hDC, &item->rcItem, GetSysColorBrush(COLOR_BTNFACE));
  if (HoldsImage(s.logo) && s.logo.bmh) {
    // The rectangle takes the image's size, not the control's. A top-down bitmap has a negative
    // biHeight, so the absolute value is used.
    RECT r = {item->rcItem.left, item->rcItem.top, item->rcItem.left + s.logo.bmh->biWidth,
              item->rcItem.top + std::abs(s.logo.bmh->biHeight)};
    DrawImageBitmap(item->hDC, s.logo.bmh, s.logo.hBitmap, s.logo_palette, r, true, false);
  }
  if (old) SelectPalette(item->hDC, old, TRUE);
}

}  // namespace

INT_PTR CALLBACK StyleFontsPageProc(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
  INT_PTR result = FALSE;
  // The shared wizard handling gets each message first; what it handles never reaches the code
  // below, and its result is returned as it stands.
  if (common_message(page, msg, wp, lp, {1219, PSWIZB_BACK | PSWIZB_NEXT}, &result)) return result;
  StyleSettings& s = S();
  if (is_set_active(msg, lp)) {
    // The combo boxes are not in font index order, so kFontOfCombo translates: the first box shows
    // fonts[2], the second fonts[0].
    for (int i = 0; i < kStyleFontCount; ++i)
      show_font(GetDlgItem(page, IDC_STYLE_FONT_TITLE + i), s.fonts[kFontOfCombo[i]]);
    return TRUE;
  }
  switch (msg) {
    case WM_INITDIALOG: {
      HDC dc = GetDC(page);
      // With no family name given, the enumeration reports one font of each family. The combo
      // boxes are filled here once, and the style's faces are selected later, when the page
      // becomes active.
      EnumFontFamiliesA(dc, nullptr, add_font_family, reinterpret_cast<LPARAM>(page));
      ReleaseDC(page, dc);
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wp);
      if (id >= IDC_STYLE_FONT_TITLE && id <= IDC_STYLE_FONT_TABLE && HIWORD(wp) == CBN_SELCHANGE) {
        HWND combo = GetDlgItem(page, id);
        LRESULT sel = SendMessageA(combo, CB_GETCURSEL, 0, 0);
        // The length is asked for only with a valid selection; CB_ERR is carried through, so one
        // test covers both failures.
        LRESULT len = sel == CB_ERR ? CB_ERR : SendMessageA(combo, CB_GETLBTEXTLEN, sel, 0);
        if (len != CB_ERR) {
          // CB_GETLBTEXT writes a terminating null, so the buffer is one longer than the text and
          // is cut back after. "Arial" needs 6 characters and ends as 5.
          std::string face(static_cast<size_t>(len) + 1, '\0');
          SendMessageA(combo, CB_GETLBTEXT, sel, reinterpret_cast<LPARAM>(face.data()));
          face.resize(static_cast<size_t>(len));
          // 63 characters is also the most LoadStyle reads back for a font.
          s.fonts[kFontOfCombo[id - IDC_STYLE_FONT_TITLE]] = face.substr(0, 63);
          redraw_preview(page);
        }
      }
      return TRUE;
    }
  }
  return FALSE;
}

INT_PTR CALLBACK StyleTablePageProc(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
  INT_PTR result = FALSE;
  if (common_message(page, msg, wp, lp, {1222, PSWIZB_BACK | PSWIZB_NEXT}, &result)) return result;
  StyleSettings& s = S();
  if (is_set_active(msg, lp)) {
    // A column's sort radio is enabled only while the column is shown, the same rule
    // column_clicked keeps on later clicks.
    for (int c = 0; c < kStyleColumnCount; ++c) {
      CheckDlgButton(page, IDC_STYLE_COLUMN_FIRST + c, s.column_shown[c] ? BST_CHECKED : BST_UNCHECKED);
      EnableWindow(GetDlgItem(page, IDC_STYLE_SORT_FIRST + c), s.column_shown[c]);
    }
    // LoadStyle takes the sort column from the file unchecked, so it can lie outside the columns;
    // the radio buttons are then left as they are.
    if (s.sort_column >= 0 && s.sort_column < kStyleColumnCount) select_sort_radio(page);
    CheckDlgButton(page, IDC_STYLE_LONG_ON, s.long_description ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, IDC_STYLE_LONG_OFF, s.long_description ? BST_UNCHECKED : BST_CHECKED);
    FillColumnOrderList(page);
    SetDlgItemInt(page, IDC_STYLE_FRAME_WIDTH, static_cast<UINT>(s.frame_width), TRUE);
    return TRUE;
  }
  switch (msg) {
    case WM_INITDIALOG:
      SendDlgItemMessageA(page, IDC_STYLE_FRAME_SPIN, UDM_SETBUDDY,
                          reinterpret_cast<WPARAM>(GetDlgItem(page, IDC_STYLE_FRAME_WIDTH)), 0);
      // The upper limit sits in the low word and the lower limit in the high word, so this is 0 to
      // 5.
      SendDlgItemMessageA(page, IDC_STYLE_FRAME_SPIN, UDM_SETRANGE, 0, MAKELPARAM(5, 0));
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wp);
      if (id >= IDC_STYLE_COLUMN_FIRST && id < IDC_STYLE_COLUMN_FIRST + kStyleColumnCount && HIWORD(wp) == BN_CLICKED) {
        column_clicked(page, id - IDC_STYLE_COLUMN_FIRST);
      } else if (id >= IDC_STYLE_SORT_FIRST && id < IDC_STYLE_SORT_FIRST + kStyleColumnCount) {
        s.sort_column = id - IDC_STYLE_SORT_FIRST;
        select_sort_radio(page);
        redraw_preview(page);
      } else if (id == IDC_STYLE_LONG_ON || id == IDC_STYLE_LONG_OFF) {
        s.long_description = id == IDC_STYLE_LONG_ON;
      } else if (id == IDC_STYLE_FRAME_WIDTH && HIWORD(wp) == EN_CHANGE) {
        int v = field_number(page, id);
        // Limits the width to 0 to 5: 9 becomes 5, and an empty field reads as 0.
        int fixed = v >= 6 ? 5 : v < 0 ? 0 : v;
        if (fixed != v) SetDlgItemInt(page, id, static_cast<UINT>(fixed), TRUE);  // comes back here once
        s.frame_width = fixed;
        redraw_preview(page);
      }
      return TRUE;
    }
    case WM_NOTIFY: {
      auto* nm = reinterpret_cast<NMUPDOWN*>(lp);
      // Only the header may be read before the code is known; iPos and iDelta exist just for
      // UDN_DELTAPOS.
      if (nm->hdr.idFrom == IDC_STYLE_FRAME_SPIN && nm->hdr.code == UDN_DELTAPOS) {
        // The notification arrives before the control moves, so the new value is the sum. At 5
        // with a step of 1 it would be 6, and the stored width stays.
        int v = nm->iPos + nm->iDelta;
        if (v >= 0 && v <= 5) s.frame_width = v;
        redraw_preview(page);
      }
      // FALSE lets the up-down control carry out its own change.
      return FALSE;
    }
  }
  return FALSE;
}

INT_PTR CALLBACK StyleLayoutPageProc(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
  INT_PTR result = FALSE;
  if (common_message(page, msg, wp, lp, {1221, PSWIZB_BACK | PSWIZB_NEXT}, &result)) return result;
  StyleSettings& s = S();
  if (is_set_active(msg, lp)) {
    CheckDlgButton(page, IDC_STYLE_ALIGN_CENTER, s.alignment == kAlignCenter ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, IDC_STYLE_ALIGN_LEFT, s.alignment == kAlignLeft ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, IDC_STYLE_ALIGN_RIGHT, s.alignment == kAlignRight ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, IDC_STYLE_FRAME_PAGE, s.frame_page ? BST_CHECKED : BST_UNCHECKED);
    enable_frame_controls(page, s.frame_page);
    if (s.frame_page)
      for (int i = 0; i < 3; ++i)
        CheckDlgButton(page, IDC_STYLE_FILES_REPORT + i, s.separate_files == i ? BST_CHECKED : BST_UNCHECKED);
    // The logo is read again from disk on each activation, so it follows a style chosen meanwhile
    // on another page.
    if (!s.logo_file.empty()) LoadLogoImage(page);
    SetDlgItemInt(page, IDC_STYLE_TOC_WIDTH, static_cast<UINT>(s.toc_width), TRUE);
    return TRUE;
  }
  switch (msg) {
    case WM_INITDIALOG:
      SendDlgItemMessageA(page, IDC_STYLE_TOC_SPIN, UDM_SETBUDDY,
                          reinterpret_cast<WPARAM>(GetDlgItem(page, IDC_STYLE_TOC_WIDTH)), 0);
      // High word is the minimum again: 5 to 50.
      SendDlgItemMessageA(page, IDC_STYLE_TOC_SPIN, UDM_SETRANGE, 0, MAKELPARAM(50, 5));
      return TRUE;
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
      if (item->CtlID == IDC_STYLE_LOGO) {
        draw_logo(item);
        return TRUE;
      }
      return FALSE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wp);
      switch (id) {
        case IDC_STYLE_ALIGN_LEFT: s.alignment = kAlignLeft; break;
        case IDC_STYLE_ALIGN_RIGHT: s.alignment = kAlignRight; break;
        case IDC_STYLE_ALIGN_CENTER: s.alignment = kAlignCenter; break;
        case IDC_STYLE_FRAME_PAGE:
          s.frame_page = IsDlgButtonChecked(page, id) == BST_CHECKED;
          enable_frame_controls(page, s.frame_page);
          break;
        case IDC_STYLE_FILES_REPORT: case IDC_STYLE_FILES_SECTION: case IDC_STYLE_FILES_CHAPTER:
          // The three ids must be consecutive: report gives 0, section 1, chapter 2, the values
          // LoadStyle and WriteStyle use.
          s.separate_files = id - IDC_STYLE_FILES_REPORT;
          break;
        case IDC_STYLE_TOC_WIDTH:
          // Corrected only when the field loses the focus. Doing it at each keystroke would turn
          // the 1 of "15" into 5 before the second digit is typed.
          if (HIWORD(wp) == EN_KILLFOCUS) {
            int v = field_number(page, id);
            // 80 becomes 50, and 3 or an empty field becomes 5.
            v = v > 50 ? 50 : v <= 4 ? 5 : v;
            SetDlgItemInt(page, id, static_cast<UINT>(v), TRUE);
            s.toc_width = v;
          }
          break;
        case IDC_STYLE_LOGO_BROWSE:
          if (BrowseStyleImage(page, s.logo_file)) LoadLogoImage(page);
          break;
      }
      redraw_preview(page);
      return TRUE;
    }
    case WM_NOTIFY: {
      auto* nm = reinterpret_cast<NMUPDOWN*>(lp);
      if (nm->hdr.idFrom == IDC_STYLE_TOC_SPIN && nm->hdr.code == UDN_DELTAPOS) {
        int v = nm->iPos + nm->iDelta;
        if (v >= 5 && v <= 50) {
          s.toc_width = v;
          // The field is written here only when the new value is in range, so field and setting
          // stay equal.
          SetDlgItemInt(page, IDC_STYLE_TOC_WIDTH, static_cast<UINT>(v), TRUE);
        }
      }
      return FALSE;
    }
  }
  return FALSE;
}

}  // namespace vxh
