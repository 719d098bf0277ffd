// The style wizard's colours page: a swatch button and a hexadecimal field
// per colour slot, and the page background as a colour or an image.
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>

#include <cstdio>
#include <string>

#include "option_dialog_ids.h"
#include "style_preview.h"
#include "style_wizard.h"
#include "style_wizard_common.h"
#include "vx_language_resources.h"
#include "vx_ui.h"

namespace vxh {

using namespace style_wizard;

namespace {

const char kOldProcProp[] = "Edit_OldWndProc";

// The chooser's custom row, kept for the program's run.
COLORREF g_custom_colors[16] = {RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                                RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                                RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                                RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255)};

// Colour slots (0-based) of the buttons 20101-20113, in id order.
const int kSlotOfButton[13] = {0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 6, 7, 12};

// Writes red, green, blue, as in HTML. A COLORREF holds red in its lowest byte, so printing it as
// one number would swap red and blue: RGB(255, 128, 0) becomes "FF8000".
std::string color_text(COLORREF c) {
  char text[16];
  std::snprintf(text, sizeof text, "%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
  return text;
}

// Reads digits up to the first character that isn't hexadecimal. Short text counts as the low
// digits: "1F" gives red 0, green 0, blue 31, and an empty field gives black.
COLORREF parse_hex_color(const std::string& text) {
  unsigned long v = 0;
  for (char c : text.substr(0, 31)) {
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (d < 0) break;
    v = (v << 4) | static_cast<unsigned long>(d);
  }
  return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

// Filters typing in a hexadecimal field: a to f become capitals, and other characters beep and are
// dropped. Codes below 32 pass, which keeps Backspace and the Ctrl shortcuts working.
LRESULT CALLBACK HexEditWndProc(HWND edit, UINT msg, WPARAM wp, LPARAM lp) {
  auto old = reinterpret_cast<WNDPROC>(GetPropA(edit, kOldProcProp));
  if (!old) return DefWindowProcA(edit, msg, wp, lp);
  if (msg == WM_CHAR) {
    if (wp >= 'a' && wp <= 'f') wp = wp - 'a' + 'A';
    else if (!(wp < 32 || (wp >= '0' && wp <= '9') || (wp >= 'A' && wp <= 'F'))) {
      MessageBeep(static_cast<UINT>(-1));
      return 0;
    }
  } else if (msg == WM_NCDESTROY) {
    // WM_NCDESTROY is the last message of a window, so the property is removed here, after the old
    // procedure has had its turn.
    LRESULT r = CallWindowProcA(old, edit, msg, wp, lp);
    RemovePropA(edit, kOldProcProp);
    return r;
  }
  return CallWindowProcA(old, edit, msg, wp, lp);
}

// The old procedure is kept as a window property, so one filter procedure serves all the fields.
// Until the property is set, HexEditWndProc falls back to DefWindowProcA.
void SubclassHexEdit(HWND edit) {
  LONG_PTR old = SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(HexEditWndProc));
  SetPropA(edit, kOldProcProp, reinterpret_cast<HANDLE>(old));
}

// The first field and the first swatch belong to slot 0, the background colour. They are enabled
// only while no image is chosen, and the browse button only while one is.
void show_background_choice(HWND page) {
  bool image = S().use_background_image;
  CheckDlgButton(page, IDC_STYLE_BACK_IMAGE, image ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(page, IDC_STYLE_BACK_COLOR, image ? BST_UNCHECKED : BST_CHECKED);
  EnableWindow(GetDlgItem(page, IDC_STYLE_COLOR_TEXT_FIRST), !image);
  EnableWindow(GetDlgItem(page, IDC_STYLE_COLOR_FIRST), !image);
  EnableWindow(GetDlgItem(page, IDC_STYLE_BACK_BROWSE), image);
}

// Paints from the outside in: button face, focus rectangle, bevel, swatch. With the focus the
// bevel moves in from 1 to 2 pixels to make room for the rectangle, while the swatch stays at 3. A
// pressed button passes FALSE as the last bevel argument.
void draw_color_button(const DRAWITEMSTRUCT* item) {
  RECT r = item->rcItem;
  FillRect(item->hDC, &r, GetSysColorBrush(COLOR_BTNFACE));
  const bool focused = (item->itemState & ODS_FOCUS) != 0;
  if (focused) {
    RECT f = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    DrawFocusRect(item->hDC, &f);
  }
  int inset = focused ? 2 : 1;
  RECT frame = {r.left + inset, r.top + inset, r.right - inset, r.bottom - inset};
  VXUI_DrawKarstPolygons(item->hDC, &frame, 1, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW),
                         (item->itemState & ODS_SELECTED) ? FALSE : TRUE);
  RECT swatch = {r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
  // Button order and slot order differ: the seventh button, index 6, shows slot 8. Only
  // identifiers from the colour button range may come here, since the table is indexed without a
  // check.
  FillWithStyleColor(item->hDC, S(), kSlotOfButton[item->CtlID - IDC_STYLE_COLOR_FIRST], swatch);
}

// The stale mark is set before the preview is redrawn. The button is invalidated without erasing,
// because a swatch button fills its whole rectangle itself.
void color_changed(HWND page, int button_id) {
  S().strip_stale = true;
  InvalidateRect(GetDlgItem(page, button_id), nullptr, FALSE);
  redraw_preview(page);
}

// Changes the stored name itself to lower case, A to Z only, so the settings keep the name in the
// form used for loading.
void load_background(HWND page) {
  StyleSettings& s = S();
  for (char& c : s.background_file)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  std::string path = StyleImageFolder(s) + s.background_file;
  LoadStyleImage(page, path.c_str(), s.background_file.c_str(), &s.background);
}

}  // namespace

// Messages common to the wizard's pages are handled first; the rest is this page's own. Each edit
// goes straight into the shared settings, so there is no separate apply step here.
INT_PTR CALLBACK StyleColorsPageProc(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
  INT_PTR result = FALSE;
  if (common_message(page, msg, wp, lp, {1217, PSWIZB_BACK | PSWIZB_NEXT}, &result)) return result;
  StyleSettings& s = S();
  // Fields are refilled each time the page is shown, since the settings are shared. A change
  // notice caused by this parses the same text back into the same slot and leaves the colour as it
  // was.
  if (is_set_active(msg, lp)) {
    for (int i = 0; i < kStyleColorCount; ++i) {
      int slot = kSlotOfButton[i];
      SetDlgItemTextA(page, IDC_STYLE_COLOR_TEXT_FIRST + i, color_text(s.colors[slot]).c_str());
    }
    show_background_choice(page);
    return TRUE;
  }
  switch (msg) {
    case WM_INITDIALOG:
      for (int id = IDC_STYLE_COLOR_TEXT_FIRST; id <= IDC_STYLE_COLOR_TEXT_LAST; ++id) {
        SubclassHexEdit(GetDlgItem(page, id));
        // Six digits are one full colour, two for each component.
        SendDlgItemMessageA(page, id, EM_LIMITTEXT, 6, 0);
      }
      return TRUE;
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
      if (item->CtlID >= IDC_STYLE_COLOR_FIRST && item->CtlID <= IDC_STYLE_COLOR_LAST) {
        draw_color_button(item);
        return TRUE;
      }
      return FALSE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wp), code = HIWORD(wp);
      if (id >= IDC_STYLE_COLOR_FIRST && id <= IDC_STYLE_COLOR_LAST && code == BN_CLICKED) {
        const int slot = kSlotOfButton[id - IDC_STYLE_COLOR_FIRST];
        CHOOSECOLORA cc = {};
        cc.lStructSize = sizeof cc;
        cc.hwndOwner = page;
        cc.hInstance = reinterpret_cast<HWND>(LanguageModule());
        // With CC_RGBINIT the chooser opens on the slot's present colour. Cancelling it leaves the
        // slot and the field alone.
        cc.rgbResult = s.colors[slot];
        cc.lpCustColors = g_custom_colors;
        cc.Flags = CC_RGBINIT | CC_SHOWHELP;
        if (ChooseColorA(&cc)) {
          s.colors[slot] = cc.rgbResult;
          SetDlgItemTextA(page, id - IDC_STYLE_COLOR_FIRST + IDC_STYLE_COLOR_TEXT_FIRST, color_text(cc.rgbResult).c_str());
          color_changed(page, id);
        }
      } else if (id >= IDC_STYLE_COLOR_TEXT_FIRST && id <= IDC_STYLE_COLOR_TEXT_LAST) {
        const int button = id - IDC_STYLE_COLOR_TEXT_FIRST + IDC_STYLE_COLOR_FIRST;
        // The colour follows each keystroke, so unfinished text shows too: on the way to "FF0000",
        // typing "FF" gives blue.
        if (code == EN_CHANGE) {
          s.colors[kSlotOfButton[id - IDC_STYLE_COLOR_TEXT_FIRST]] = parse_hex_color(item_text(page, id, 31));
          color_changed(page, button);
        } else if (code == EN_KILLFOCUS) {
          std::string text = item_text(page, id, 31);
          // Padding goes on the left to match parse_hex_color: "1F" becomes "00001F", the same
          // colour. It waits until the focus leaves, because filling up during typing would get in
          // the user's way.
          if (text.size() < 6) SetDlgItemTextA(page, id, (std::string(6 - text.size(), '0') + text).c_str());
        }
      } else if (id == IDC_STYLE_BACK_IMAGE || id == IDC_STYLE_BACK_COLOR) {
        s.use_background_image = id == IDC_STYLE_BACK_IMAGE;
        show_background_choice(page);
        color_changed(page, id);
      } else if (id == IDC_STYLE_BACK_BROWSE) {
        // A nonzero result means that background_file already names an image in the style's
        // folder, so it can be loaded from there.
        if (BrowseStyleImage(page, s.background_file)) {
          load_background(page);
          color_changed(page, id);
        }
      }
      return TRUE;
    }
    case WM_DESTROY:
      vic_freeimage(&s.background);
      // The settings outlive the page, so the freed image is cleared and they hold no dangling
      // pointer.
      s.background = {};
      return FALSE;
  }
  return FALSE;
}

}  // namespace vxh
