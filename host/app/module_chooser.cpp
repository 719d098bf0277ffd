/*
 * Settles which module carries out a function that several may offer, and asks the user only when
 * there is a real choice. ChooseModuleForFunction gathers the offering modules, answers directly
 * for none or one, and otherwise runs ModuleChooserDlg with the function number as its parameter.
 * The dialog gathers them again into a Chooser, held in DWLP_USER from WM_INITDIALOG to
 * WM_DESTROY. A radio button's id is IDC_CHOOSER_FIRST_MODULE plus its index in choices, and every
 * lookup relies on that. The last chosen kind is shared by all calls and serves as a preselection.
 */
#include "module_chooser.h"

#include <algorithm>
#include <vector>

#include "base_ids.h"
#include "host_state.h"
#include "modules.h"
#include "not_available.h"
#include "vx_language_resources.h"
#include "vx_list_view.h"
#include "vx_windows.h"

namespace vxh {
namespace {
// -1 until a module has been chosen or set.
INT32 g_chosen_kind = -1;
constexpr int kMaxChoices = 10;
constexpr int kHelpButton = 9;
constexpr DWORD kHelpContext = 1209;

// The pointers are borrowed from modules() and hold only while those entries exist. A module
// without is_function_supported counts as offering nothing.
std::vector<const ModuleEntry*> modules_offering(INT32 number) {
  std::vector<const ModuleEntry*> found;
  for (const auto& m : modules())
    if (m->is_function_supported && m->is_function_supported(number)) found.push_back(m.get());
  return found;
}

// What the dialog keeps while it runs.
struct Chooser {
  INT32 number = 0;
  std::vector<const ModuleEntry*> choices;
  HFONT bold = nullptr;
};

void show_help(HWND dialog, const Chooser& c, size_t index) {
  // Stays empty when the index is out of range, the module has no help function or it returns
  // null, so the previous module's help never remains on show.
  const char* text = "";
  if (index < c.choices.size())
    if (auto help = c.choices[index]->function<FN_VXM_GetProfileHelp>())
      if (const char* got = reinterpret_cast<const char*>(help(c.number, 1000))) text = got;
  SetDlgItemTextA(dialog, IDC_CHOOSER_HELP_TEXT, text);
}

void move_down(HWND dialog, int id, int by) {
  HWND control = GetDlgItem(dialog, id);
  RECT r;
  GetChildRectInParent(dialog, control, &r);
  SetWindowPos(control, nullptr, r.left, r.top + by, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

// Wraps the prompt to the control's width, growing it by whole lines, puts
// one radio button per module under it, and grows the dialog to fit.
void lay_out(HWND dialog, Chooser& c, const char* prompt) {
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
  HWND prompt_control = GetDlgItem(dialog, IDC_CHOOSER_PROMPT);
  SetWindowTextA(prompt_control, prompt);
  RECT pr;
  GetChildRectInParent(dialog, prompt_control, &pr);
  RECT text{0, 0, pr.right - pr.left, 0};
  HDC dc = GetDC(dialog);
  // The dialog's font must be in the device context while measuring, or the height would come from
  // the default font.
  HGDIOBJ old = SelectObject(dc, font);
  DrawTextA(dc, prompt, -1, &text, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  TEXTMETRICA tm;
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(dialog, dc);
  const int line = tm.tmHeight;
  // Rounds up to whole lines, with one as the minimum: a text 30 pixels high at 13 a line gives
  // (30 + 12) / 13 = 3 lines, so 39 pixels.
  const int lines = std::max(1, static_cast<int>((text.bottom + line - 1) / line));
  const int prompt_height = lines * line;
  SetWindowPos(prompt_control, nullptr, 0, 0, pr.right - pr.left, prompt_height, SWP_NOMOVE | SWP_NOZORDER);

  // After mapping, bottom is the distance between rows in pixels, and right, four horizontal
  // units, serves as gap and indent.
  RECT units{0, 0, 4, 12};  // a radio button row, in dialog units
  MapDialogRect(dialog, &units);
  const int row = units.bottom;
  int y = pr.top + prompt_height + units.right;
  for (size_t i = 0; i < c.choices.size(); ++i, y += row) {
    // Display names keep "&&" for controls, where it shows as one "&".
    char caption[VX_MODULE_DISPLAY_NAME_LEN + 1] = {};
    lstrcpynA(caption, c.choices[i]->display_name, sizeof caption);
    // Only the first button starts a group, so the arrow keys move among all the radio buttons as
    // one set. The height of row - 2 leaves two pixels between neighbours.
    HWND radio = CreateWindowExA(0, "BUTTON", caption,
                                 WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP : 0),
                                 pr.left + units.right, y, pr.right - pr.left - units.right, row - 2, dialog,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_CHOOSER_FIRST_MODULE + i)),
                                 nullptr, nullptr);
    SendMessageA(radio, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // Keep the buttons before the help texts in the Tab order.
    SetWindowPos(radio, i ? GetDlgItem(dialog, IDC_CHOOSER_FIRST_MODULE + static_cast<int>(i) - 1) : prompt_control,
                 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  }
  RECT title;
  GetChildRectInParent(dialog, GetDlgItem(dialog, IDC_CHOOSER_HELP_TITLE), &title);
  // How far the help title must move to sit one gap below the last button. With y 120, a gap of 6
  // and the title at 90 it is 36. It is negative when the template leaves more room than needed,
  // and everything then moves up and the dialog shrinks.
  const int grow = y + units.right - title.top;
  for (int id : {IDC_CHOOSER_HELP_TITLE, IDC_CHOOSER_HELP_TEXT, IDOK, IDCANCEL, kHelpButton})
    move_down(dialog, id, grow);
  RECT outer;
  GetWindowRect(dialog, &outer);
  SetWindowPos(dialog, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top + grow,
               SWP_NOMOVE | SWP_NOZORDER);
  CenterDialog(dialog);
}

// The kind of the selected panel tab goes before the last chosen one. If no choice has the wanted
// kind, the first button is taken.
size_t initial_choice(const Chooser& c) {
  int tab_kind = GetSelectedPanelTab();
  INT32 wanted = tab_kind != -1 ? tab_kind : g_chosen_kind;
  for (size_t i = 0; i < c.choices.size(); ++i)
    if (c.choices[i]->kind == wanted) return i;
  return 0;
}

int checked_choice(HWND dialog, const Chooser& c) {
  for (size_t i = 0; i < c.choices.size(); ++i)
    if (IsDlgButtonChecked(dialog, IDC_CHOOSER_FIRST_MODULE + static_cast<int>(i)) == BST_CHECKED)
      return static_cast<int>(i);
  return -1;
}

UINT prompt_id(INT32 number) {
  if (number == FN_VXM_EditProfile) return 32026;
  if (number == FN_PSL_EditScheduledEvent) return 32027;
  return 32028;
}
}  // namespace

INT32 ChosenModuleKind() { return g_chosen_kind; }
void SetChosenModuleKind(INT32 kind) { g_chosen_kind = kind; }

INT32 ChooseModuleForFunction(HWND owner, INT32 number) {
  auto offering = modules_offering(number);
  if (offering.empty()) return -1;
  // A single offering module is remembered as the chosen one too, just as if the user had picked
  // it.
  if (offering.size() == 1) return g_chosen_kind = offering.front()->kind;
  LPCDLGTEMPLATEA tpl = LoadDialogTemplate(IDD_MODULE_CHOOSER);
  if (!tpl) return -1;
  INT_PTR kind = DialogBoxIndirectParamA(LanguageModule(), tpl, owner, ModuleChooserDlg, number);
  // Cancel gives -1, and DialogBoxIndirectParamA itself reports failure with 0 or -1, so only a
  // kind above 0 can come back from the dialog.
  return kind <= 0 ? -1 : static_cast<INT32>(kind);
}

INT_PTR CALLBACK ModuleChooserDlg(HWND dialog, UINT message, WPARAM wp, LPARAM lp) {
  // Null for messages that arrive before WM_INITDIALOG and after WM_DESTROY.
  Chooser* c = reinterpret_cast<Chooser*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      c = new Chooser;
      c->number = static_cast<INT32>(lp);
      c->choices = modules_offering(c->number);
      // Modules beyond the tenth are not shown, which also bounds the range of button ids.
      if (c->choices.size() > kMaxChoices) c->choices.resize(kMaxChoices);
      // Stored before the early exit below, so that WM_DESTROY frees the Chooser on that path as
      // well.
      SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(c));
      if (c->choices.empty()) {
        EndDialog(dialog, -1);
        return TRUE;
      }
      SetWindowTextA(dialog, LoadTextString(32028, 1));
      lay_out(dialog, *c, LoadTextString(prompt_id(c->number), 0));
      HFONT own = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
      LOGFONTA lf{};
      if (own && GetObjectA(own, sizeof lf, &lf)) {
        lf.lfWeight = FW_BOLD;
        // The title control uses this font without owning it, so it is kept in the Chooser until
        // WM_DESTROY.
        c->bold = CreateFontIndirectA(&lf);
        if (c->bold) SendDlgItemMessageA(dialog, IDC_CHOOSER_HELP_TITLE, WM_SETFONT, reinterpret_cast<WPARAM>(c->bold), FALSE);
      }
      const size_t first = initial_choice(*c);
      const int id = IDC_CHOOSER_FIRST_MODULE + static_cast<int>(first);
      CheckRadioButton(dialog, IDC_CHOOSER_FIRST_MODULE,
                       IDC_CHOOSER_FIRST_MODULE + static_cast<int>(c->choices.size()) - 1, id);
      show_help(dialog, *c, first);
      SetFocus(GetDlgItem(dialog, id));
      // FALSE because the focus has just been set by hand; TRUE would let the dialog manager move
      // it.
      return FALSE;
    }
    case WM_COMMAND: {
      if (!c) return FALSE;
      const int id = LOWORD(wp);
      if (id >= IDC_CHOOSER_FIRST_MODULE && id < IDC_CHOOSER_FIRST_MODULE + static_cast<int>(c->choices.size())) {
        if (HIWORD(wp) == BN_CLICKED) {
          CheckRadioButton(dialog, IDC_CHOOSER_FIRST_MODULE,
                           IDC_CHOOSER_FIRST_MODULE + static_cast<int>(c->choices.size()) - 1, id);
          show_help(dialog, *c, static_cast<size_t>(id - IDC_CHOOSER_FIRST_MODULE));
        }
        return TRUE;
      }
      if (id == IDOK) {
        int chosen = checked_choice(dialog, *c);
        // OK with no button checked leaves the dialog open.
        if (chosen < 0) return TRUE;
        g_chosen_kind = c->choices[chosen]->kind;
        EndDialog(dialog, g_chosen_kind);
        return TRUE;
      }
      if (id == IDCANCEL) {
        EndDialog(dialog, -1);
        return TRUE;
      }
      if (id == kHelpButton) {
        OpenProgramHelp(dialog, HELP_CONTEXT, kHelpContext);
        return TRUE;
      }
      return FALSE;
    }
    case WM_DESTROY:
      if (c) {
        if (c->bold) DeleteObject(c->bold);
        delete c;
        // Clearing the slot keeps later messages from reaching the deleted Chooser.
        SetWindowLongPtrA(dialog, DWLP_USER, 0);
      }
      return FALSE;
  }
  return FALSE;
}

}  // namespace vxh
