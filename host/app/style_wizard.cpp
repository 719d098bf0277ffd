// The style wizard: the sheet and what its pages share, the first page
// (choose a style, delete, rename) and the last (save), the rename dialog
// and the page-level style operations. All state is CurrentStyle's;
// Style.ini changes on Finish, and at once for a delete or a rename.
#include "style_wizard.h"

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <string>

#include "not_available.h"
#include "option_dialog_ids.h"
#include "style_preview.h"
#include "style_settings.h"
#include "style_wizard_common.h"
#include "vx_language_resources.h"
#include "vx_windows.h"

namespace vxh {
namespace style_wizard {

// Runs a six-page property sheet that edits one shared style record and saves it to Style.ini.
// RunStyleWizard resets the record and opens the sheet. The page procedures here pass each message
// to common_message first and act on what it leaves. The first page loads the style picked in its
// list box into the record, and the last writes the record under a chosen name. Pages hand each
// other nothing directly: the mode, the names and the current name travel in the record. After a
// delete or rename the names are read again from the file, which keeps record and list box in
// step.
const char kCaption[] = "Vexlanes Style Widzard";
// Window property that holds the font a page got at WM_INITDIALOG until WM_DESTROY takes it back.
const char kFontProp[] = "StyleWizardFont";

// max_chars leaves out the terminator, which GetDlgItemTextA counts, so a limit of 64 needs a
// buffer of 65 bytes. Longer text is cut, and an empty or missing control gives an empty string.
std::string item_text(HWND page, int id, int max_chars) {
  std::string text(max_chars + 1, '\0');
  int n = GetDlgItemTextA(page, id, text.data(), max_chars + 1);
  text.resize(n > 0 ? n : 0);
  return text;
}

// An index without an entry makes LB_GETTEXTLEN answer LB_ERR and gives an empty string, which
// DeleteStyle and RenameStyle take as nothing to do. The length excludes the terminator that
// LB_GETTEXT writes, hence the extra byte that is cut off again.
std::string list_text(HWND list, int index) {
  LRESULT n = SendMessageA(list, LB_GETTEXTLEN, index, 0);
  if (n == LB_ERR) return {};
  std::string text(static_cast<size_t>(n) + 1, '\0');
  SendMessageA(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(n));
  return text;
}

void redraw_preview(HWND page) { InvalidateRect(GetDlgItem(page, IDC_STYLE_PREVIEW), nullptr, FALSE); }

// The sheet reads a notification's answer from DWLP_MSGRESULT, and only when the dialog procedure
// returns TRUE.
void set_result(HWND page, LONG_PTR value) { SetWindowLongPtrA(page, DWLP_MSGRESULT, value); }

void show_error(HWND owner, const std::string& text) { MessageBoxA(owner, text.c_str(), kCaption, MB_OK | MB_ICONSTOP); }

// A page calls this before its own handling. True ends the message with *result as the answer.
// False means the page must still look at it, even where work was done here, as for WM_INITDIALOG
// and PSN_SETACTIVE.
bool common_message(HWND page, UINT msg, WPARAM wp, LPARAM lp, const PageKind& kind, INT_PTR* result) {
  switch (msg) {
    case WM_INITDIALOG:
      SetPropA(page, kFontProp, PrepWindowFonts(page));
      return false;  // the page goes on with its own set-up
    case WM_DESTROY: {
      HFONT font = static_cast<HFONT>(RemovePropA(page, kFontProp));
      // The stored font is deleted only when it differs from the one the page reports as its own,
      // because the dialog still uses that one.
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
      // A page that repainted because of its own palette change could set off the next change, and
      // so on without end.
      if (reinterpret_cast<HWND>(wp) == page) return false;
      [[fallthrough]];
    case WM_QUERYNEWPALETTE:
      InvalidateRect(page, nullptr, FALSE);
      return false;
    case WM_NOTIFY: {
      auto* nm = reinterpret_cast<NMHDR*>(lp);
      switch (nm->code) {
        case PSN_SETACTIVE:
          // Posted, not sent, so that the sheet handles it after it has finished activating the
          // page; a button state set during the activation could be overwritten.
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
          // FALSE lets the page lose the activation; TRUE would hold the user on it.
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

// Compares the whole text with letter case, which CB_FINDSTRINGEXACT would ignore. CB_SETCURSEL
// sends the page no CBN_SELCHANGE, so a caller must bring dependent controls up to date itself.
void select_exact(HWND combo, const std::string& text) {
  LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    char entry[LF_FACESIZE + 1] = {};
    // CB_GETLBTEXT takes no buffer size, so the length has to be tested before the copy. With
    // LF_FACESIZE at 32, the 33-byte buffer holds 32 characters and the terminator.
    if (SendMessageA(combo, CB_GETLBTEXTLEN, i, 0) > LF_FACESIZE) continue;
    SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(entry));
    if (text == entry) {
      SendMessageA(combo, CB_SETCURSEL, i, 0);
      return;
    }
  }
  SendMessageA(combo, CB_SETCURSEL, 0, 0);
}

}  // namespace style_wizard

using namespace style_wizard;

namespace {

// ---- Choose a style ---------------------------------------------------------

void to_new_style_mode(HWND page) {
  EnableWindow(GetDlgItem(page, IDC_STYLE_DELETE), FALSE);
  EnableWindow(GetDlgItem(page, IDC_STYLE_RENAME), FALSE);
  S().new_style_mode = true;
  // CheckDlgButton changes just the button it names, unlike a click on an automatic radio button,
  // so both are set here.
  CheckDlgButton(page, IDC_STYLE_NEW, BST_CHECKED);
  CheckDlgButton(page, IDC_STYLE_MODIFY, BST_UNCHECKED);
  EnableWindow(GetDlgItem(page, IDC_STYLE_MODIFY), FALSE);
}

// Makes the selected entry the current style by reading it from Style.ini over the values in the
// record. Without a selection the record stays as it is.
void load_selected(HWND page) {
  HWND list = GetDlgItem(page, IDC_STYLE_NAMES);
  LRESULT sel = SendMessageA(list, LB_GETCURSEL, 0, 0);
  if (sel == LB_ERR) return;
  S().current_name = list_text(list, static_cast<int>(sel));
  LoadStyle(S(), S().current_name);
  S().strip_stale = true;
  redraw_preview(page);
}

// ---- Save ---------------------------------------------------------------------

void fill_save_names(HWND page) {
  HWND combo = GetDlgItem(page, IDC_STYLE_SAVE_NAME);
  // Empties the edit field as well as the list, so in new-style mode the user starts with no name.
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  for (const std::string& n : S().names) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n.c_str()));
}

// PSWIZB_DISABLEDFINISH keeps the Finish button visible but greyed, where leaving out both flags
// would show Next instead.
void enable_finish(HWND page, bool on) {
  PostMessageA(GetParent(page), PSM_SETWIZBUTTONS, 0, PSWIZB_BACK | (on ? PSWIZB_FINISH : PSWIZB_DISABLEDFINISH));
}

// For failed results only: kDone would fall into the default branch, which is meant for
// kCannotRead.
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
  // Adds to whatever the list box already holds, so it suits a list that is still empty, as at
  // WM_INITDIALOG.
  for (const std::string& n : S().names) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n.c_str()));
}

void DeleteStyle(HWND page, int index) {
  HWND list = GetDlgItem(page, IDC_STYLE_NAMES);
  std::string name = list_text(list, index);
  if (name.empty()) return;
  // The file comes first: if it cannot be changed, the list box and the record keep the style.
  StyleEditResult r = DeleteStyleFromFile(S().style_file, name);
  if (r != StyleEditResult::kDone) {
    show_error(page, name_message(name, r, S().style_file));
    return;
  }
  SendMessageA(list, LB_DELETESTRING, index, 0);
  S().names = ReadStyleNames(S().style_file);
  int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  // Selects the entry that moved into the gap, or the new last one: of three styles, deleting
  // index 2 leaves a count of 2 and selects index 1. LB_SETCURSEL sends no LBN_SELCHANGE, so
  // load_selected is called directly. With no entry left, the caller switches to new-style mode.
  if (count > 0 && SendMessageA(list, LB_SETCURSEL, index < count ? index : count - 1, 0) != LB_ERR)
    load_selected(page);
}

// current_name carries the name both ways: the dialog shows it as the old name and puts the typed
// one in its place. Each failing path therefore sets it back to old_name.
void RenameStyle(HWND page, int index) {
  HWND list = GetDlgItem(page, IDC_STYLE_NAMES);
  std::string old_name = list_text(list, index);
  if (old_name.empty()) return;
  S().current_name = old_name;
  LPCDLGTEMPLATEA dialog = LoadDialogTemplate(IDD_STYLE_RENAME);
  // The dialog ends with 1 for OK and 0 for cancel, and the call gives -1 when the dialog cannot
  // be created; anything but 1 drops the rename.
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
  // A list box cannot change an entry's text, so the entry is removed and added again. A sorted
  // list may place it elsewhere, so the returned position is selected, not index. The style's
  // values need no reload, as only its name changed.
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
  // Only a new style asks before it replaces a listed one; in modify mode writing over a listed
  // name is the normal case.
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

// ---- The first and last pages -------------------------------------------------

INT_PTR CALLBACK StyleSelectPageProc(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
  INT_PTR result = FALSE;
  // Unnamed PageKind: the help topic first, then the wizard buttons.
  if (common_message(page, msg, wp, lp, {1220, PSWIZB_NEXT}, &result)) return result;
  StyleSettings& s = S();
  switch (msg) {
    case WM_INITDIALOG: {
      CheckDlgButton(page, s.new_style_mode ? IDC_STYLE_NEW : IDC_STYLE_MODIFY, BST_CHECKED);
      LoadStyleNames(page);
      HWND list = GetDlgItem(page, IDC_STYLE_NAMES);
      // Selecting by message raises no LBN_SELCHANGE, so the first style is loaded explicitly
      // below.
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

INT_PTR CALLBACK StyleSavePageProc(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
  INT_PTR result = FALSE;
  StyleSettings& s = S();
  // Worked out anew for each message, because the user can go back and change the mode on the
  // first page. A new style starts without a name, so Finish stays grey until one is typed or
  // picked.
  const DWORD buttons = PSWIZB_BACK | (s.new_style_mode ? PSWIZB_DISABLEDFINISH : PSWIZB_FINISH);
  if (common_message(page, msg, wp, lp, {1218, buttons}, &result)) return result;
  if (is_set_active(msg, lp)) {
    // Filled on each activation, since styles may have been deleted or renamed on the first page
    // in the meantime.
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
          // At CBN_SELCHANGE the edit field still shows the old text, so the length comes from the
          // chosen list entry. CBN_EDITCHANGE arrives after the update and can ask the control
          // itself.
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
          // The name is only handed over here; RenameStyleInFile judges it after the dialog has
          // closed, and RenameStyle shows any refusal.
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
    // One missing template means the wizard does not open at all, rather than with a page left
    // out.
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
  // Without PSH_MODELESS the call returns only once the sheet is closed, so the local page array
  // outlives its use.
  PropertySheetA(&header);
}

}  // namespace vxh
