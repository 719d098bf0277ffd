// The coolbar of a panel: a rebar with one band that holds the tool bar.
// Everything runs in the panel's (GUI) thread.
#include "coolbar.h"

#include <commctrl.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "buttons.h"
#include "vx_win_barrier.h"

namespace coolbar {
namespace {

// Windows identifies a subclass by procedure and id together, so the removal in WM_NCDESTROY must
// pass this same id.
constexpr UINT_PTR kSubclassId = 0xC001;
constexpr int kRebarId = 19101;
constexpr int kToolbarId = 19102;

// State of one panel's bar. The texts and tips get an entry for every known command at creation,
// shown or not, so a later list can show any of them.
struct Bar {
  HWND panel = nullptr;
  HWND rebar = nullptr;
  HWND toolbar = nullptr;
  int view_images = 0;              // index of the first view picture
  // Kept as the panel passed it, unknown ids and surplus separators too, so that
  // Coolbar_MatchButtons compares like with like.
  std::vector<UINT> shown;          // the list shown, separators included
  std::map<UINT, std::string> texts;  // per command; the defaults until changed
  std::map<UINT, std::string> tips;
  // A command without an entry counts as enabled. Entries outlive the button, which is how a
  // greyed state survives a change of list.
  std::map<UINT, bool> enabled;
};

std::map<HWND, std::unique_ptr<Bar>>& bars() {
  static std::map<HWND, std::unique_ptr<Bar>> all;
  return all;
}

Bar* bar_of(HWND panel) {
  auto it = bars().find(panel);
  return it == bars().end() ? nullptr : it->second.get();
}

// Null while create is still setting up: the subclasses are installed before the bar enters the
// map, so messages sent in between find no bar and take the default path.
Bar* bar_of_child(HWND child) {
  for (auto& [panel, bar] : bars())
    if (bar->toolbar == child || bar->rebar == child) return bar.get();
  return nullptr;
}

int command_index(const Bar& bar, UINT command) {
  return static_cast<int>(SendMessageA(bar.toolbar, TB_COMMANDTOINDEX, command, 0));
}

// make_button leaves separators with command id 0, so a lookup of 0 could hit one; both ids are
// refused before the tool bar is asked.
bool button_shown(const Bar& bar, UINT command) {
  if (command == COOLBAR_SEPARATOR || command == 0) return false;
  return command_index(bar, command) >= 0;
}

LRESULT CALLBACK toolbar_proc(HWND window, UINT message, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
  switch (message) {
    case COOLBAR_MSG_ENABLE:
      if (Bar* bar = bar_of_child(window)) {
        UINT command = static_cast<UINT>(lp);
        // Recorded before the test for a shown button, so that a hidden command gets this state
        // when make_button next builds its button.
        bar->enabled[command] = wp != 0;
        if (button_shown(*bar, command)) SendMessageA(window, TB_ENABLEBUTTON, command, MAKELPARAM(wp != 0, 0));
      }
      return 0;
    case COOLBAR_MSG_HAS:
      if (Bar* bar = bar_of_child(window)) return button_shown(*bar, static_cast<UINT>(lp)) ? 1 : 0;
      return 0;
    case WM_NCDESTROY:
      // The subclass goes with the window's last message, which must still reach DefSubclassProc
      // below.
      RemoveWindowSubclass(window, toolbar_proc, kSubclassId);
      break;
  }
  return DefSubclassProc(window, message, wp, lp);
}

// The tool bar sends its notifications and clicks to the rebar; the tips
// are answered here and the rest goes on to the panel.
LRESULT CALLBACK rebar_proc(HWND window, UINT message, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
  Bar* bar = bar_of_child(window);
  switch (message) {
    case WM_COMMAND:
      if (bar) return SendMessageA(bar->panel, message, wp, lp);
      break;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lp);
      // The tip control may ask in ANSI or in Unicode, so both forms are answered from the same
      // map. idFrom is the command id of the button under the mouse.
      if (bar && header->code == TTN_GETDISPINFOA) {
        auto* info = reinterpret_cast<NMTTDISPINFOA*>(lp);
        auto it = bar->tips.find(static_cast<UINT>(header->idFrom));
        if (it != bar->tips.end()) lstrcpynA(info->szText, it->second.c_str(), sizeof info->szText);
        return 0;
      }
      if (bar && header->code == TTN_GETDISPINFOW) {
        auto* info = reinterpret_cast<NMTTDISPINFOW*>(lp);
        auto it = bar->tips.find(static_cast<UINT>(header->idFrom));
        if (it != bar->tips.end())
          MultiByteToWideChar(CP_ACP, 0, it->second.c_str(), -1, info->szText,
                              sizeof info->szText / sizeof info->szText[0]);
        // MultiByteToWideChar leaves no terminator when the tip does not fit, so the last place is
        // always set to 0.
        info->szText[sizeof info->szText / sizeof info->szText[0] - 1] = 0;
        return 0;
      }
      if (bar && header->hwndFrom == bar->toolbar) return SendMessageA(bar->panel, message, wp, lp);
      break;
    }
    case WM_NCDESTROY:
      RemoveWindowSubclass(window, rebar_proc, kSubclassId);
      break;
  }
  return DefSubclassProc(window, message, wp, lp);
}

// The command must be the separator or one that find_button knows: the table row is used without a
// null test, and texts.at throws for a missing key. show_list filters its ids for this reason.
TBBUTTON make_button(const Bar& bar, UINT command) {
  TBBUTTON b = {};
  if (command == COOLBAR_SEPARATOR) {
    b.fsStyle = BTNS_SEP;
    return b;
  }
  const ButtonInfo* info = find_button(command);
  b.idCommand = static_cast<int>(command);
  // View pictures are loaded behind the standard ones in the same image list, so their index is
  // shifted: if view_images were 15, VIEW_DETAILS (3) would be picture 18.
  b.iBitmap = info->image_list == 1 ? bar.view_images + info->image : info->image;
  auto e = bar.enabled.find(command);
  b.fsState = (e == bar.enabled.end() || e->second) ? TBSTATE_ENABLED : 0;
  b.fsStyle = BTNS_BUTTON | BTNS_AUTOSIZE;
  // Points into bar.texts, so the map entry must not change until the button has been added.
  b.iString = reinterpret_cast<INT_PTR>(bar.texts.at(command).c_str());
  return b;
}

// Fits the band to the tool bar's buttons after they changed.
void fit_band(Bar& bar) {
  SendMessageA(bar.toolbar, TB_AUTOSIZE, 0, 0);
  SIZE ideal = {};
  SendMessageA(bar.toolbar, TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&ideal));
  // The answer packs the width in the low word and the height in the high word.
  DWORD size = static_cast<DWORD>(SendMessageA(bar.toolbar, TB_GETBUTTONSIZE, 0, 0));
  REBARBANDINFOA band = {};
  band.cbSize = sizeof band;
  band.fMask = RBBIM_CHILDSIZE | RBBIM_IDEALSIZE;
  // With a minimum width of 0 the band may become narrower than its buttons, while the equal
  // heights below hold it to exactly one button's height.
  band.cxMinChild = 0;
  band.cyMinChild = HIWORD(size);
  band.cyChild = HIWORD(size);
  band.cyMaxChild = HIWORD(size);
  band.cxIdeal = ideal.cx;
  // Band 0 is the one band that create inserts.
  SendMessageA(bar.rebar, RB_SETBANDINFOA, 0, reinterpret_cast<LPARAM>(&band));
  // Finds the bar through the map, so the bar must be stored there before fit_band runs.
  Coolbar_Resize(bar.panel);
}

// Rebuilds all buttons rather than moving them. Drawing is off meanwhile, so the user does not see
// the bar empty.
void show_list(Bar& bar, const std::vector<UINT>& list) {
  SendMessageA(bar.toolbar, WM_SETREDRAW, FALSE, 0);
  while (SendMessageA(bar.toolbar, TB_BUTTONCOUNT, 0, 0) > 0) SendMessageA(bar.toolbar, TB_DELETEBUTTON, 0, 0);
  std::vector<TBBUTTON> buttons;
  bool after_button = false;
  // With {5000, 19100, 4242, 19100, 5040} the unknown 4242 is skipped and leaves after_button
  // false, so the second separator is dropped and the bar shows 5000, a separator, 5040.
  for (UINT id : list) {
    if (id == COOLBAR_SEPARATOR) {
      // No separator at the start or twice in a row (an unknown id between).
      if (after_button) buttons.push_back(make_button(bar, id));
      after_button = false;
    } else if (find_button(id)) {
      buttons.push_back(make_button(bar, id));
      after_button = true;
    }
  }
  // A list that ends in a separator, or in one followed by unknown ids, would otherwise leave a
  // line at the right end.
  if (!buttons.empty() && buttons.back().fsStyle == BTNS_SEP) buttons.pop_back();
  if (!buttons.empty())
    SendMessageA(bar.toolbar, TB_ADDBUTTONSA, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
  // Coolbar_ChangeButtonText passes bar.shown itself as the list. That works because the loop is
  // over by now and assigning a vector to itself changes nothing.
  bar.shown = list;
  SendMessageA(bar.toolbar, WM_SETREDRAW, TRUE, 0);
  fit_band(bar);
  InvalidateRect(bar.toolbar, nullptr, TRUE);
}

// A null pointer gives an empty list, and reading stops after 256 ids even if no 0 has come.
std::vector<UINT> to_vector(const UINT* ids) {
  std::vector<UINT> list;
  for (int i = 0; ids && ids[i] && i < 256; ++i) list.push_back(ids[i]);
  return list;
}

// Builds the windows first, then stores the bar, then fills it. The order matters, since show_list
// ends in a lookup of the stored bar.
HWND create(HWND panel, const std::vector<UINT>& list) {
  // The old bar goes first, so a creation that fails further down leaves the panel with none.
  Coolbar_DestroyCoolbar(panel);
  INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_BAR_CLASSES | ICC_COOL_CLASSES};
  InitCommonControlsEx(&icc);
  auto bar = std::make_unique<Bar>();
  bar->panel = panel;
  size_t count = 0;
  const ButtonInfo* all = default_buttons(&count);
  for (size_t i = 0; i < count; ++i) {
    if (all[i].command == COOLBAR_SEPARATOR) continue;
    bar->texts[all[i].command] = all[i].text;
    bar->tips[all[i].command] = all[i].tip;
  }
  HINSTANCE self = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(panel, GWLP_HINSTANCE));
  RECT client = {};
  GetClientRect(panel, &client);
  bar->rebar = CreateWindowExA(0, REBARCLASSNAMEA, "",
                               WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | RBS_VARHEIGHT |
                                   RBS_BANDBORDERS | CCS_NODIVIDER | CCS_TOP,
                               0, 0, client.right, 0, panel, reinterpret_cast<HMENU>(kRebarId), self, nullptr);
  if (!bar->rebar) return nullptr;
  // The last three styles keep the tool bar from sizing and placing itself; the rebar does that
  // for its band.
  bar->toolbar = CreateWindowExA(0, TOOLBARCLASSNAMEA, "",
                                 WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS |
                                     CCS_NODIVIDER | CCS_NORESIZE | CCS_NOPARENTALIGN,
                                 0, 0, 0, 0, bar->rebar, reinterpret_cast<HMENU>(kToolbarId), self, nullptr);
  if (!bar->toolbar) {
    // The bar is not in the map yet: its memory is freed on return, but the rebar window has to be
    // destroyed by hand.
    DestroyWindow(bar->rebar);
    return nullptr;
  }
  // Tells the control which TBBUTTON layout the program uses; it must come before any button is
  // added.
  SendMessageA(bar->toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  SendMessageA(bar->toolbar, TB_SETBITMAPSIZE, 0, MAKELPARAM(24, 24));
  SendMessageA(bar->toolbar, TB_LOADIMAGES, IDB_STD_LARGE_COLOR, reinterpret_cast<LPARAM>(HINST_COMMCTRL));
  bar->view_images = static_cast<int>(
      SendMessageA(bar->toolbar, TB_LOADIMAGES, IDB_VIEW_LARGE_COLOR, reinterpret_cast<LPARAM>(HINST_COMMCTRL)));
  // Every button as wide as the widest text, so the bar does not jump
  // when a tab shows another set.
  SendMessageA(bar->toolbar, TB_SETBUTTONWIDTH, 0, MAKELPARAM(56, 90));
  SetWindowSubclass(bar->toolbar, toolbar_proc, kSubclassId, 0);
  SetWindowSubclass(bar->rebar, rebar_proc, kSubclassId, 0);

  REBARBANDINFOA band = {};
  band.cbSize = sizeof band;
  band.fMask = RBBIM_CHILD | RBBIM_STYLE | RBBIM_CHILDSIZE | RBBIM_SIZE;
  band.fStyle = RBBS_CHILDEDGE | RBBS_NOGRIPPER;
  band.hwndChild = bar->toolbar;
  band.cx = client.right;
  SendMessageA(bar->rebar, RB_INSERTBANDA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&band));
  // Taken before the move. Only the owning pointer moves into the map, the object stays where it
  // is, and so b remains valid.
  Bar& b = *bar;
  bars()[panel] = std::move(bar);
  show_list(b, list);
  return b.toolbar;
}

}  // namespace
}  // namespace coolbar

using namespace coolbar;

extern "C" {

HWND WINAPI Coolbar_CreateSubsetCoolbar(HWND panel, const UINT* ids, UINT) try {
  if (!IsWindow(panel)) return nullptr;
  return create(panel, to_vector(ids));
} VXW_BARRIER(nullptr)

HWND WINAPI Coolbar_CreateDefaultCoolbar(HWND panel, UINT) try {
  if (!IsWindow(panel)) return nullptr;
  size_t count = 0;
  const ButtonInfo* all = default_buttons(&count);
  std::vector<UINT> list;
  for (size_t i = 0; i < count; ++i) list.push_back(all[i].command);
  return create(panel, list);
} VXW_BARRIER(nullptr)

BOOL WINAPI Coolbar_ChangeButtonText(HWND panel, UINT command, UINT text_id, UINT tip_id, HINSTANCE strings) try {
  Bar* bar = bar_of(panel);
  if (!bar || !find_button(command)) return FALSE;
  char text[256];
  // An id of 0 or a string that cannot be loaded keeps the present text; the tip below is treated
  // alike.
  if (text_id && LoadStringA(strings, text_id, text, sizeof text) > 0) bar->texts[command] = text;
  if (tip_id && LoadStringA(strings, tip_id, text, sizeof text) > 0) bar->tips[command] = text;
  if (button_shown(*bar, command)) show_list(*bar, bar->shown);  // the strings are the tool bar's own copies
  return TRUE;
} VXW_BARRIER(0)

BOOL WINAPI Coolbar_MatchButtons(HWND panel, const UINT* ids) try {
  Bar* bar = bar_of(panel);
  if (!bar) return FALSE;
  std::vector<UINT> list = to_vector(ids);
  // A null list counts as empty here and takes every button off the bar.
  if (list != bar->shown) show_list(*bar, list);
  return TRUE;
} VXW_BARRIER(0)

HWND WINAPI Coolbar_GetToolbarHWND(HWND panel) try {
  Bar* bar = bar_of(panel);
  // The tool bar window dies with its panel, while the entry stays until Coolbar_DestroyCoolbar,
  // hence the window test.
  return bar && IsWindow(bar->toolbar) ? bar->toolbar : nullptr;
} VXW_BARRIER(nullptr)

LRESULT WINAPI Coolbar_Command(HWND panel, WPARAM wparam) try {
  UINT command = LOWORD(wparam);
  if (command == COOLBAR_SEPARATOR) return 1;
  Bar* bar = bar_of(panel);
  // A command without a shown button is left to the panel, even if COOLBAR_MSG_ENABLE has greyed
  // it.
  if (!bar || !button_shown(*bar, command)) return 0;
  return SendMessageA(bar->toolbar, TB_ISBUTTONENABLED, command, 0) ? 0 : 1;
} VXW_BARRIER(0)

int WINAPI Coolbar_Resize(HWND panel) try {
  Bar* bar = bar_of(panel);
  if (!bar) return 0;
  RECT client = {};
  GetClientRect(panel, &client);
  int height = static_cast<int>(SendMessageA(bar->rebar, RB_GETBARHEIGHT, 0, 0));
  SetWindowPos(bar->rebar, nullptr, 0, 0, client.right, height, SWP_NOZORDER | SWP_NOACTIVATE);
  // Asked again because the new width may have changed the rebar's layout.
  return static_cast<int>(SendMessageA(bar->rebar, RB_GETBARHEIGHT, 0, 0));
} VXW_BARRIER(0)

void WINAPI Coolbar_Initmenu(HWND panel, HMENU menu) try {
  Bar* bar = bar_of(panel);
  if (!bar || !menu) return;
  for (UINT command : bar->shown) {
    // Separators and unknown ids are still in the list and are skipped here. Menu items without a
    // shown button keep the state the panel gave them.
    if (!button_shown(*bar, command)) continue;
    bool on = SendMessageA(bar->toolbar, TB_ISBUTTONENABLED, command, 0) != 0;
    EnableMenuItem(menu, command, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
  }
} VXW_BARRIER()

LRESULT WINAPI Coolbar_Palette(HWND panel, UINT message, WPARAM wparam) try {
  Bar* bar = bar_of(panel);
  if (!bar) return 0;
  // The pictures use no palette of their own: a redraw is all they need.
  if (message == WM_QUERYNEWPALETTE || (message == WM_PALETTECHANGED && reinterpret_cast<HWND>(wparam) != panel))
    RedrawWindow(bar->rebar, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  // Tells Windows that no palette was realized.
  return 0;
} VXW_BARRIER(0)

void WINAPI Coolbar_DestroyCoolbar(HWND panel) try {
  auto it = bars().find(panel);
  if (it == bars().end()) return;
  // The windows go before the entry, so messages sent during their destruction still find a live
  // bar. If the panel took its children down already, only the entry is left to erase.
  if (IsWindow(it->second->rebar)) DestroyWindow(it->second->rebar);
  bars().erase(it);
} VXW_BARRIER()

}  // extern "C"
