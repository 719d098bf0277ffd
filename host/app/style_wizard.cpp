// The style wizard's pages, the rename dialog and the page-level style
// operations. All state is CurrentStyle's; Style.ini changes on Finish,
// and at once for a delete or a rename on the first page.
#include "style_wizard.h"

#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "not_available.h"
#include "option_dialog_ids.h"
#include "style_preview.h"
#include "style_settings.h"
#include "vx_language_resources.h"
#include "vx_program_folder.h"
#include "vx_ui.h"
#include "vx_windows.h"

namespace vxh {
namespace {

const char kCaption[] = "Vexlanes Style Widzard";
const char kFontProp[] = "StyleWizardFont";
const char kOldProcProp[] = "Edit_OldWndProc";

// The chooser's custom row, kept for the program's run.
COLORREF g_custom_colors[16] = {RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                                RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                                RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                                RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255)};

// Colour slots (0-based) of the buttons 20101-20113, in id order.
const int kSlotOfButton[13] = {0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 6, 7, 12};
// Font indexes of the combo boxes 20127-20131.
const int kFontOfCombo[5] = {2, 0, 1, 3, 4};
const char* const kColumnNames[4] = {"Hits", "Hits Percent", "User Session", "User Session Percent"};

StyleSettings& S() { return CurrentStyle(); }

std::string item_text(HWND page, int id, int max_chars) {
  std::string text(max_chars + 1, '\0');
  int n = GetDlgItemTextA(page, id, text.data(), max_chars + 1);
  text.resize(n > 0 ? n : 0);
  return text;
}

std::string list_text(HWND list, int index) {
  LRESULT n = SendMessageA(list, LB_GETTEXTLEN, index, 0);
  if (n == LB_ERR) return {};
  std::string text(static_cast<size_t>(n) + 1, '\0');
  SendMessageA(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(n));
  return text;
}

void redraw_preview(HWND page) { InvalidateRect(GetDlgItem(page, IDC_STYLE_PREVIEW), nullptr, FALSE); }

void set_result(HWND page, LONG_PTR value) { SetWindowLongPtrA(page, DWLP_MSGRESULT, value); }

void show_error(HWND owner, const std::string& text) { MessageBoxA(owner, text.c_str(), kCaption, MB_OK | MB_ICONSTOP); }

// What every page does alike; true when the message was taken.
struct PageKind {
  DWORD help;
  DWORD buttons;
};

bool common_message(HWND page, UINT msg, WPARAM wp, LPARAM lp, const PageKind& kind, INT_PTR* result) {
  switch (msg) {
    case WM_INITDIALOG:
      SetPropA(page, kFontProp, PrepWindowFonts(page));
      return false;  // the page goes on with its own set-up
    case WM_DESTROY: {
      HFONT font = static_cast<HFONT>(RemovePropA(page, kFontProp));
      if (font && font != reinterpret_cast<HFONT>(SendMessageA(page, WM_GETFONT, 0, 0))) DeleteObject(font);
      return false;
    }
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
      if (item->CtlID == IDC_STYLE_PREVIEW) {
        DrawStylePreview(page, item);
        *result = TRUE;
        return true;
      }
      return false;
    }
    case WM_PALETTECHANGED:
      if (reinterpret_cast<HWND>(wp) == page) return false;
      [[fallthrough]];
    case WM_QUERYNEWPALETTE:
      InvalidateRect(page, nullptr, FALSE);
      return false;
    case WM_NOTIFY: {
      auto* nm = reinterpret_cast<NMHDR*>(lp);
      switch (nm->code) {
        case PSN_SETACTIVE:
          PostMessageA(GetParent(page), PSM_SETWIZBUTTONS, 0, kind.buttons);
          set_result(page, 0);
          return false;  // the page refreshes its controls
        case PSN_WIZNEXT:
          SetCursor(LoadCursor(nullptr, IDC_WAIT));
          set_result(page, 0);
          *result = TRUE;
          return true;
        case PSN_HELP:
          OpenProgramHelp(page, HELP_CONTEXT, kind.help);
          *result = TRUE;
          return true;
        case PSN_KILLACTIVE:
        case PSN_RESET:
          set_result(page, FALSE);
          *result = TRUE;
          return true;
      }
      return false;
    }
  }
  return false;
}

bool is_set_active(UINT msg, LPARAM lp) {
  return msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lp)->code == PSN_SETACTIVE;
}

// ---- Page 1 ---------------------------------------------------------------

void to_new_style_mode(HWND page) {
  EnableWindow(GetDlgItem(page, IDC_STYLE_DELETE), FALSE);
  EnableWindow(GetDlgItem(page, IDC_STYLE_RENAME), FALSE);
  S().new_style_mode = true;
  CheckDlgButton(page, IDC_STYLE_NEW, BST_CHECKED);
  CheckDlgButton(page, IDC_STYLE_MODIFY, BST_UNCHECKED);
  EnableWindow(GetDlgItem(page, IDC_STYLE_MODIFY), FALSE);
}

void load_selected(HWND page) {
  HWND list = GetDlgItem(page, IDC_STYLE_NAMES);
  LRESULT sel = SendMessageA(list, LB_GETCURSEL, 0, 0);
  if (sel == LB_ERR) return;
  S().current_name = list_text(list, static_cast<int>(sel));
  LoadStyle(S(), S().current_name);
  S().strip_stale = true;
  redraw_preview(page);
}

// ---- Page 2 ---------------------------------------------------------------

std::string color_text(COLORREF c) {
  char text[16];
  std::snprintf(text, sizeof text, "%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
  return text;
}

COLORREF parse_hex_color(const std::string& text) {
  unsigned long v = 0;
  for (char c : text.substr(0, 31)) {
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (d < 0) break;
    v = (v << 4) | static_cast<unsigned long>(d);
  }
  return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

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
    LRESULT r = CallWindowProcA(old, edit, msg, wp, lp);
    RemovePropA(edit, kOldProcProp);
    return r;
  }
  return CallWindowProcA(old, edit, msg, wp, lp);
}

void SubclassHexEdit(HWND edit) {
  LONG_PTR old = SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(HexEditWndProc));
  SetPropA(edit, kOldProcProp, reinterpret_cast<HANDLE>(old));
}

void show_background_choice(HWND page) {
  bool image = S().use_background_image;
  CheckDlgButton(page, IDC_STYLE_BACK_IMAGE, image ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(page, IDC_STYLE_BACK_COLOR, image ? BST_UNCHECKED : BST_CHECKED);
  EnableWindow(GetDlgItem(page, IDC_STYLE_COLOR_TEXT_FIRST), !image);
  EnableWindow(GetDlgItem(page, IDC_STYLE_COLOR_FIRST), !image);
  EnableWindow(GetDlgItem(page, IDC_STYLE_BACK_BROWSE), image);
}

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
  FillWithStyleColor(item->hDC, S(), kSlotOfButton[item->CtlID - IDC_STYLE_COLOR_FIRST], swatch);
}

void color_changed(HWND page, int button_id) {
  S().strip_stale = true;
  InvalidateRect(GetDlgItem(page, button_id), nullptr, FALSE);
  redraw_preview(page);
}

void load_background(HWND page) {
  StyleSettings& s = S();
  for (char& c : s.background_file)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  std::string path = StyleImageFolder(s) + s.background_file;
  LoadStyleImage(page, path.c_str(), s.background_file.c_str(), &s.background);
}

// ---- Page 3 ---------------------------------------------------------------

int CALLBACK add_font_family(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM page_param) {
  HWND page = reinterpret_cast<HWND>(page_param);
  for (int id = IDC_STYLE_FONT_TITLE; id <= IDC_STYLE_FONT_TABLE; ++id) {
    LRESULT r = SendDlgItemMessageA(page, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(font->lfFaceName));
    if (r == CB_ERR || r == CB_ERRSPACE) return 0;
  }
  return 1;
}

void select_exact(HWND combo, const std::string& text) {
  LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    char entry[LF_FACESIZE + 1] = {};
    if (SendMessageA(combo, CB_GETLBTEXTLEN, i, 0) > LF_FACESIZE) continue;
    SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(entry));
    if (text == entry) {
      SendMessageA(combo, CB_SETCURSEL, i, 0);
      return;
    }
  }
  SendMessageA(combo, CB_SETCURSEL, 0, 0);
}

// A face the display lacks is still the style's: the field shows its name
// rather than the first face listed, which the style does not hold.
void show_font(HWND combo, const std::string& face) {
  select_exact(combo, face);
  char shown[LF_FACESIZE + 1] = {};
  GetWindowTextA(combo, shown, sizeof shown);
  if (face != shown) {
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    SetWindowTextA(combo, face.c_str());
  }
}

// ---- Page 4 ---------------------------------------------------------------

void FillColumnOrderList(HWND page) {
  HWND list = GetDlgItem(page, IDC_STYLE_COLUMN_LIST);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  for (int c = 0; c < kStyleColumnCount; ++c)
    if (S().column_shown[c]) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kColumnNames[c]));
}

void select_sort_radio(HWND page) {
  for (int c = 0; c < kStyleColumnCount; ++c)
    CheckDlgButton(page, IDC_STYLE_SORT_FIRST + c, c == S().sort_column ? BST_CHECKED : BST_UNCHECKED);
}

void HideTableColumn(HWND page, int column) {
  StyleSettings& s = S();
  --s.shown_count;
  if (s.sort_column != column) return;
  for (int c = 0; c < kStyleColumnCount; ++c)
    if (s.column_shown[c]) {
      s.sort_column = c;
      break;
    }
  select_sort_radio(page);
}

void column_clicked(HWND page, int column) {
  StyleSettings& s = S();
  const int box = IDC_STYLE_COLUMN_FIRST + column, radio = IDC_STYLE_SORT_FIRST + column;
  if (IsDlgButtonChecked(page, box) == BST_CHECKED) {
    if (!s.column_shown[column]) {
      s.column_shown[column] = true;
      ++s.shown_count;
    }
    EnableWindow(GetDlgItem(page, radio), TRUE);
  } else if (s.column_shown[column]) {
    int shown = 0;
    for (bool b : s.column_shown) shown += b ? 1 : 0;
    if (shown <= 1) {
      CheckDlgButton(page, box, BST_CHECKED);  // one column always stays
      return;
    }
    s.column_shown[column] = false;
    CheckDlgButton(page, radio, BST_UNCHECKED);
    EnableWindow(GetDlgItem(page, radio), FALSE);
    HideTableColumn(page, column);
  }
  FillColumnOrderList(page);
  redraw_preview(page);
}

// Reads a decimal field of at most 9 characters; not a number gives 0.
int field_number(HWND page, int id) { return std::atoi(item_text(page, id, 9).c_str()); }

// ---- Page 5 ---------------------------------------------------------------

void enable_frame_controls(HWND page, bool on) {
  for (int id : {IDC_STYLE_FILES_REPORT, IDC_STYLE_FILES_SECTION, IDC_STYLE_FILES_CHAPTER, IDC_STYLE_TOC_WIDTH})
    EnableWindow(GetDlgItem(page, id), on);
}

bool has_extension(const std::string& name, const char* extension) {
  std::string lower = name;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower.find(extension) != std::string::npos;
}

void LoadLogoImage(HWND page) {
  StyleSettings& s = S();
  std::string path = StyleImageFolder(s) + s.logo_file;
  ImageDescriptor loaded = {};
  int ok = 0;
  if (has_extension(s.logo_file, ".jpg"))
    ok = LoadJpegImage(page, path.c_str(), &loaded);
  else if (has_extension(s.logo_file, ".gif"))
    ok = LoadGifImage(page, path.c_str(), &loaded);
  if (!ok) return;
  SetDlgItemTextA(page, IDC_STYLE_LOGO_NAME, s.logo_file.c_str());
  vic_freeimage(&s.logo);
  s.logo = {};
  int bits = loaded.bmh ? loaded.bmh->biBitCount : 24;
  if (vic_allocimage(&s.logo, loaded.endx - loaded.stx + 1, loaded.endy - loaded.sty + 1, bits) == 0)
    vic_copyimage(&loaded, &s.logo);
  vic_freeimage(&loaded);
  if (s.logo_palette) DeleteObject(s.logo_palette);
  s.logo_palette = nullptr;
  if (HoldsImage(s.logo)) vic_victowinpal(&s.logo, &s.logo_palette);
  InvalidateRect(GetDlgItem(page, IDC_STYLE_LOGO), nullptr, TRUE);
}

void draw_logo(const DRAWITEMSTRUCT* item) {
  StyleSettings& s = S();
  HPALETTE old = nullptr;
  if (s.logo_palette) {
    old = SelectPalette(item->hDC, s.logo_palette, TRUE);
    RealizePalette(item->hDC);
  }
  FillRect(item->hDC, &item->rcItem, GetSysColorBrush(COLOR_BTNFACE));
  if (HoldsImage(s.logo) && s.logo.bmh) {
    RECT r = {item->rcItem.left, item->rcItem.top, item->rcItem.left + s.logo.bmh->biWidth,
              item->rcItem.top + std::abs(s.logo.bmh->biHeight)};
    DrawImageBitmap(item->hDC, s.logo.bmh, s.logo.hBitmap, s.logo_palette, r, true, false);
  }
  if (old) SelectPalette(item->hDC, old, TRUE);
}

// ---- Page 6 ---------------------------------------------------------------

void fill_save_names(HWND page) {
  HWND combo = GetDlgItem(page, IDC_STYLE_SAVE_NAME);
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  for (const std::string& n : S().names) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n.c_str()));
}

void enable_finish(HWND page, bool on) {
  PostMessageA(GetParent(page), PSM_SETWIZBUTTONS, 0, PSWIZB_BACK | (on ? PSWIZB_FINISH : PSWIZB_DISABLEDFINISH));
}

std::string name_message(const std::string& name, StyleEditResult r, const std::string& file) {
  switch (r) {
    case StyleEditResult::kNameUsed: return "A style named \"" + name + "\" already exists. Choose another name.";
    case StyleEditResult::kNotUsable: return "\"" + name + "\" cannot be a style name.";
    case StyleEditResult::kCannotWrite: return "Cannot save file:" + file;
    default: return "Cannot open file:" + file;
  }
}

}  // namespace

// ---- Page-level operations ------------------------------------------------

void LoadStyleNames(HWND page) {
  HWND list = GetDlgItem(page, IDC_STYLE_NAMES);
  S().names = ReadStyleNames(S().style_file);
  for (const std::string& n : S().names) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n.c_str()));
}

void DeleteStyle(HWND page, int index) {
  HWND list = GetDlgItem(page, IDC_STYLE_NAMES);
  std::string name = list_text(list, index);
  if (name.empty()) return;
  StyleEditResult r = DeleteStyleFromFile(S().style_file, name);
  if (r != StyleEditResult::kDone) {
    show_error(page, name_message(name, r, S().style_file));
    return;
  }
  SendMessageA(list, LB_DELETESTRING, index, 0);
  S().names = ReadStyleNames(S().style_file);
  int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  if (count > 0 && SendMessageA(list, LB_SETCURSEL, index < count ? index : count - 1, 0) != LB_ERR)
    load_selected(page);
}

void RenameStyle(HWND page, int index) {
  HWND list = GetDlgItem(page, IDC_STYLE_NAMES);
  std::string old_name = list_text(list, index);
  if (old_name.empty()) return;
  S().current_name = old_name;
  LPCDLGTEMPLATEA dialog = LoadDialogTemplate(IDD_STYLE_RENAME);
  if (!dialog || DialogBoxIndirectParamA(LanguageModule(), dialog, page, RenameStyleDlgProc, 0) != 1) {
    S().current_name = old_name;
    return;
  }
  std::string new_name = S().current_name;
  StyleEditResult r = RenameStyleInFile(S().style_file, old_name, new_name);
  if (r != StyleEditResult::kDone) {
    S().current_name = old_name;
    show_error(page, name_message(new_name, r, S().style_file));
    return;
  }
  SendMessageA(list, LB_DELETESTRING, index, 0);
  LRESULT at = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(new_name.c_str()));
  SendMessageA(list, LB_SETCURSEL, at, 0);
  S().names = ReadStyleNames(S().style_file);
}

int SaveStyleAs(HWND page) {
  StyleSettings& s = S();
  std::string name = item_text(page, IDC_STYLE_SAVE_NAME, 259);
  if (!IsUsableStyleName(name)) {
    show_error(page, name_message(name, StyleEditResult::kNotUsable, s.style_file));
    return 0;
  }
  bool found = false;
  for (const std::string& n : s.names) found |= n == name;
  if (found && s.new_style_mode) {
    std::string question = name + " already existed, do you want to overwrite it?";
    if (MessageBoxA(page, question.c_str(), kCaption, MB_YESNO | MB_ICONQUESTION) != IDYES) return 0;
  }
  if (!SaveStyle(s, name)) {
    show_error(page, "Cannot save file:" + s.style_file);
    return 0;
  }
  s.current_name = name;
  return 1;
}

// ---- The pages --------------------------------------------------------------

INT_PTR CALLBACK StyleSelectPageProc(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
  INT_PTR result = FALSE;
  if (common_message(page, msg, wp, lp, {1220, PSWIZB_NEXT}, &result)) return result;
  StyleSettings& s = S();
  switch (msg) {
    case WM_INITDIALOG: {
      CheckDlgButton(page, s.new_style_mode ? IDC_STYLE_NEW : IDC_STYLE_MODIFY, BST_CHECKED);
      LoadStyleNames(page);
      HWND list = GetDlgItem(page, IDC_STYLE_NAMES);
      SendMessageA(list, LB_SETCURSEL, 0, 0);
      if (SendMessageA(list, LB_GETCOUNT, 0, 0) <= 0)
        to_new_style_mode(page);
      else
        load_selected(page);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case IDC_STYLE_NAMES:
          if (HIWORD(wp) == LBN_SELCHANGE) load_selected(page);
          break;
        case IDC_STYLE_MODIFY: s.new_style_mode = false; break;
        case IDC_STYLE_NEW: s.new_style_mode = true; break;
        case IDC_STYLE_DELETE: {
          LRESULT sel = SendDlgItemMessageA(page, IDC_STYLE_NAMES, LB_GETCURSEL, 0, 0);
          if (sel == LB_ERR) break;
          DeleteStyle(page, static_cast<int>(sel));
          if (SendDlgItemMessageA(page, IDC_STYLE_NAMES, LB_GETCOUNT, 0, 0) <= 0) to_new_style_mode(page);
          break;
        }
        case IDC_STYLE_RENAME: {
          LRESULT sel = SendDlgItemMessageA(page, IDC_STYLE_NAMES, LB_GETCURSEL, 0, 0);
          if (sel != LB_ERR) RenameStyle(page, static_cast<int>(sel));
          break;
        }
      }
      return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK StyleColorsPageProc(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
  INT_PTR result = FALSE;
  if (common_message(page, msg, wp, lp, {1217, PSWIZB_BACK | PSWIZB_NEXT}, &result)) return result;
  StyleSettings& s = S();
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
        if (code == EN_CHANGE) {
          s.colors[kSlotOfButton[id - IDC_STYLE_COLOR_TEXT_FIRST]] = parse_hex_color(item_text(page, id, 31));
          color_changed(page, button);
        } else if (code == EN_KILLFOCUS) {
          std::string text = item_text(page, id, 31);
          if (text.size() < 6) SetDlgItemTextA(page, id, (std::string(6 - text.size(), '0') + text).c_str());
        }
      } else if (id == IDC_STYLE_BACK_IMAGE || id == IDC_STYLE_BACK_COLOR) {
        s.use_background_image = id == IDC_STYLE_BACK_IMAGE;
        show_background_choice(page);
        color_changed(page, id);
      } else if (id == IDC_STYLE_BACK_BROWSE) {
        if (BrowseStyleImage(page, s.background_file)) {
          load_background(page);
          color_changed(page, id);
        }
      }
      return TRUE;
    }
    case WM_DESTROY:
      vic_freeimage(&s.background);
      s.background = {};
      return FALSE;
  }
  return FALSE;
}

INT_PTR CALLBACK StyleFontsPageProc(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
  INT_PTR result = FALSE;
  if (common_message(page, msg, wp, lp, {1219, PSWIZB_BACK | PSWIZB_NEXT}, &result)) return result;
  StyleSettings& s = S();
  if (is_set_active(msg, lp)) {
    for (int i = 0; i < kStyleFontCount; ++i)
      show_font(GetDlgItem(page, IDC_STYLE_FONT_TITLE + i), s.fonts[kFontOfCombo[i]]);
    return TRUE;
  }
  switch (msg) {
    case WM_INITDIALOG: {
      HDC dc = GetDC(page);
      EnumFontFamiliesA(dc, nullptr, add_font_family, reinterpret_cast<LPARAM>(page));
      ReleaseDC(page, dc);
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wp);
      if (id >= IDC_STYLE_FONT_TITLE && id <= IDC_STYLE_FONT_TABLE && HIWORD(wp) == CBN_SELCHANGE) {
        HWND combo = GetDlgItem(page, id);
        LRESULT sel = SendMessageA(combo, CB_GETCURSEL, 0, 0);
        LRESULT len = sel == CB_ERR ? CB_ERR : SendMessageA(combo, CB_GETLBTEXTLEN, sel, 0);
        if (len != CB_ERR) {
          std::string face(static_cast<size_t>(len) + 1, '\0');
          SendMessageA(combo, CB_GETLBTEXT, sel, reinterpret_cast<LPARAM>(face.data()));
          face.resize(static_cast<size_t>(len));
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
    for (int c = 0; c < kStyleColumnCount; ++c) {
      CheckDlgButton(page, IDC_STYLE_COLUMN_FIRST + c, s.column_shown[c] ? BST_CHECKED : BST_UNCHECKED);
      EnableWindow(GetDlgItem(page, IDC_STYLE_SORT_FIRST + c), s.column_shown[c]);
    }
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
        int fixed = v >= 6 ? 5 : v < 0 ? 0 : v;
        if (fixed != v) SetDlgItemInt(page, id, static_cast<UINT>(fixed), TRUE);  // comes back here once
        s.frame_width = fixed;
        redraw_preview(page);
      }
      return TRUE;
    }
    case WM_NOTIFY: {
      auto* nm = reinterpret_cast<NMUPDOWN*>(lp);
      if (nm->hdr.idFrom == IDC_STYLE_FRAME_SPIN && nm->hdr.code == UDN_DELTAPOS) {
        int v = nm->iPos + nm->iDelta;
        if (v >= 0 && v <= 5) s.frame_width = v;
        redraw_preview(page);
      }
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
    if (!s.logo_file.empty()) LoadLogoImage(page);
    SetDlgItemInt(page, IDC_STYLE_TOC_WIDTH, static_cast<UINT>(s.toc_width), TRUE);
    return TRUE;
  }
  switch (msg) {
    case WM_INITDIALOG:
      SendDlgItemMessageA(page, IDC_STYLE_TOC_SPIN, UDM_SETBUDDY,
                          reinterpret_cast<WPARAM>(GetDlgItem(page, IDC_STYLE_TOC_WIDTH)), 0);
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
          s.separate_files = id - IDC_STYLE_FILES_REPORT;
          break;
        case IDC_STYLE_TOC_WIDTH:
          if (HIWORD(wp) == EN_KILLFOCUS) {
            int v = field_number(page, id);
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
          SetDlgItemInt(page, IDC_STYLE_TOC_WIDTH, static_cast<UINT>(v), TRUE);
        }
      }
      return FALSE;
    }
  }
  return FALSE;
}

INT_PTR CALLBACK StyleSavePageProc(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
  INT_PTR result = FALSE;
  StyleSettings& s = S();
  const DWORD buttons = PSWIZB_BACK | (s.new_style_mode ? PSWIZB_DISABLEDFINISH : PSWIZB_FINISH);
  if (common_message(page, msg, wp, lp, {1218, buttons}, &result)) return result;
  if (is_set_active(msg, lp)) {
    fill_save_names(page);
    if (!s.new_style_mode) select_exact(GetDlgItem(page, IDC_STYLE_SAVE_NAME), s.current_name);
    return TRUE;
  }
  switch (msg) {
    case WM_INITDIALOG:
      SendDlgItemMessageA(page, IDC_STYLE_SAVE_NAME, CB_LIMITTEXT, 64, 0);
      fill_save_names(page);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wp) == IDC_STYLE_SAVE_NAME) {
        HWND combo = GetDlgItem(page, IDC_STYLE_SAVE_NAME);
        if (HIWORD(wp) == CBN_SELCHANGE) {
          LRESULT sel = SendMessageA(combo, CB_GETCURSEL, 0, 0);
          enable_finish(page, sel != CB_ERR && SendMessageA(combo, CB_GETLBTEXTLEN, sel, 0) > 0);
        } else if (HIWORD(wp) == CBN_EDITCHANGE) {
          enable_finish(page, GetWindowTextLengthA(combo) > 0);
        }
      }
      return TRUE;
    case WM_NOTIFY:
      if (reinterpret_cast<NMHDR*>(lp)->code == PSN_WIZFINISH) {
        set_result(page, SaveStyleAs(page) ? 0 : TRUE);  // nonzero keeps the wizard open
        return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

INT_PTR CALLBACK RenameStyleDlgProc(HWND dialog, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      SendDlgItemMessageA(dialog, IDC_STYLE_NEW_NAME, EM_LIMITTEXT, 64, 0);
      SetDlgItemTextA(dialog, IDC_STYLE_OLD_NAME, S().current_name.c_str());
      EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
      SetFocus(GetDlgItem(dialog, IDC_STYLE_NEW_NAME));
      return FALSE;  // the focus is set
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case IDC_STYLE_NEW_NAME:
          if (HIWORD(wp) == EN_CHANGE)
            EnableWindow(GetDlgItem(dialog, IDOK), GetWindowTextLengthA(GetDlgItem(dialog, IDC_STYLE_NEW_NAME)) > 0);
          return TRUE;
        case IDOK:
          S().current_name = item_text(dialog, IDC_STYLE_NEW_NAME, 64);
          EndDialog(dialog, 1);
          return TRUE;
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        case 16200: OpenProgramHelp(dialog, HELP_CONTEXT, 1199); return TRUE;
      }
      return FALSE;
    case WM_CLOSE: EndDialog(dialog, 0); return TRUE;
  }
  return FALSE;
}

void RunStyleWizard(HWND owner) {
  StyleSettings_Reset(S(), LanguageModule());
  struct Page {
    WORD id;
    DLGPROC proc;
  } const pages[] = {{IDD_STYLE_SELECT, StyleSelectPageProc}, {IDD_STYLE_COLORS, StyleColorsPageProc},
                     {IDD_STYLE_FONTS, StyleFontsPageProc},   {IDD_STYLE_TABLE, StyleTablePageProc},
                     {IDD_STYLE_LAYOUT, StyleLayoutPageProc}, {IDD_STYLE_SAVE, StyleSavePageProc}};
  PROPSHEETPAGEA sheets[6] = {};
  for (int i = 0; i < 6; ++i) {
    LPCDLGTEMPLATEA t = LoadDialogTemplate(pages[i].id);
    if (!t) return;
    sheets[i].dwSize = sizeof sheets[i];
    sheets[i].dwFlags = PSP_DLGINDIRECT | PSP_HASHELP;
    sheets[i].hInstance = LanguageModule();
    sheets[i].pResource = t;
    sheets[i].pfnDlgProc = pages[i].proc;
  }
  PROPSHEETHEADERA header = {};
  header.dwSize = sizeof header;
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_WIZARD | PSH_NOAPPLYNOW;
  header.hwndParent = owner;
  header.hInstance = LanguageModule();
  header.pszCaption = "Style Wizard";
  header.nPages = 6;
  header.nStartPage = 0;
  header.ppsp = sheets;
  PropertySheetA(&header);
}

}  // namespace vxh
