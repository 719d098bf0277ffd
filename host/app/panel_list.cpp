// The panel's profile list: tabs by module kind, columns per kind with their
// widths kept in the settings, the rows of the host profile list, sorting,
// the selection that drives the information area and the tool bar.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "coolbar.h"
#include "host_state.h"
#include "language.h"
#include "modules.h"
#include "panel_state.h"
#include "profile_list.h"
#include "progress_panes.h"
#include "vx_base_settings.h"
#include "vx_dates.h"
#include "vx_language_resources.h"
#include "vx_list_view.h"

namespace vxh {
namespace {

// The button lists are handed over as bare pointers without a length, so the closing 0 has to
// stay. RefreshPanelCommands enables some of these ids by number; an id changed here must be
// changed there too.
const UINT kListWebLog[] = {5000, 5030, 5090, 19100, 5040, 5050, 5060, 19100, 5230, 5010, 5260, 5250, 19100, 5070, 0};
const UINT kListLink[] = {5000, 19200, 5030, 5090, 19100, 5040, 5050, 5060, 19100, 5230, 19100, 5070, 0};
const UINT kListProxy[] = {5000, 5030, 5090, 19100, 5040, 5050, 5060, 19100, 5230, 5250, 19100, 5070, 0};
const UINT kListKinds567[] = {5000, 5030, 5090, 19100, 5040, 5050, 5060, 19100, 5230, 5250, 5010, 19100, 5070, 0};
const UINT kListKind9[] = {19201, 5000, 5030, 5090, 19100, 5040, 5050, 5060, 19100, 19203, 19100, 5230, 19100, 5070, 0};
const UINT kListOther[] = {5000, 5030, 5090, 19100, 5040, 5050, 5060, 19100, 5230, 19100, 5070, 0};

// Unlisted kinds, -1 included, get the general list. Both callers therefore replace the All tab's
// -1 with a real kind before asking.
const UINT* subset_of_kind(int kind) {
  switch (kind) {
    case 1: return kListWebLog;
    case 2: return kListLink;
    case 3: return kListProxy;
    case 5: case 6: case 7: return kListKinds567;
    case 9: return kListKind9;
    default: return kListOther;
  }
}

// Several modules may share a kind, so the search goes on until one also supplies the wanted
// function. The entry stays owned by the module list; null means no module of that kind has it.
const ModuleEntry* first_module_with(int kind, int number) {
  for (const auto& m : modules())
    if (m->kind == kind && m->slot(number)) return m.get();
  return nullptr;
}

// Kind 1 gives "ColumnPos_0001". The All tab's -1 prints as ffffffff, which still fits the buffer.
std::string column_key(int kind) {
  char key[32];
  std::snprintf(key, sizeof key, "ColumnPos_%04x", static_cast<unsigned>(kind));
  return key;
}

void create_toolbar_if_missing(HWND panel) {
  if (IsWindow(Coolbar_GetToolbarHWND(panel))) return;
  const auto& list = modules();
  int first_kind = list.empty() ? 0 : list.front()->kind;
  int kind = panel_state().current_tab_kind;
  // Here the first loaded module's kind decides, not the current tab, and two buttons get texts of
  // their own.
  if (first_kind >= 5 && first_kind <= 7) {
    Coolbar_CreateSubsetCoolbar(panel, kListKinds567, 0);
    Coolbar_ChangeButtonText(panel, 5250, 5570, 5571, LanguageModule());
    Coolbar_ChangeButtonText(panel, 5010, 5572, 5573, LanguageModule());
  } else if (kind == 9 || kind == 3 || kind == 2) {
    Coolbar_CreateSubsetCoolbar(panel, subset_of_kind(kind), 0);
  } else {
    // Made with the buttons the panel's commands show for the tab (the All
    // tab starts with a web-log profile's): the full set would be laid out
    // only to be replaced at the first refresh of the commands.
    Coolbar_CreateSubsetCoolbar(panel, subset_of_kind(kind == -1 ? 1 : kind), 0);
  }
  // Forced, because a new bar of the same height would leave the top unchanged and the layout
  // would return early.
  LayOutBelowToolbar(panel, true);
}

// Header text of the columns for the tab's kind.
std::string header_text(int kind) {
  if (kind == -1) return text_string(10123);
  if (kind == 1) return text_string(10122);
  std::string text = text_string(10115);
  // A null profile asks the module for the header; the row loop calls the same function with a
  // profile. The buffer already holds the default text, so a module that writes nothing keeps it.
  if (const ModuleEntry* m = first_module_with(kind, FN_VXM_GetMainListText)) {
    char buffer[401] = {};
    lstrcpynA(buffer, text.c_str(), sizeof buffer);
    m->function<FN_VXM_GetMainListText>()(nullptr, buffer, 400);
    // The module is told 400 of the 401 bytes, and the terminator is set here whatever it wrote.
    buffer[400] = 0;
    text = buffer;
  }
  return text;
}

// Reads a list such as "120,80": the first comma at 3 gives column 0 width 120, then start is 4,
// no comma follows, and column 1 gets 80 before the loop ends. An empty string changes nothing.
void apply_column_widths(HWND list, const std::string& widths) {
  int column = 0;
  for (size_t start = 0; start <= widths.size() && !widths.empty(); ++column) {
    size_t comma = widths.find(',', start);
    int width = std::atoi(widths.substr(start, comma - start).c_str());
    // Widths of 9 or less, and text that isn't a number, become 10 so that no column vanishes. A
    // failed call means there are more widths than columns, which ends the loop.
    if (!ListView_SetColumnWidth(list, column, width <= 9 ? 10 : width)) break;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
}

// Rebuilds the columns of the tab's kind; false when no widths were kept
// for it (the columns are then sized to their content once filled).
bool rebuild_columns(PanelState& s) {
  HWND list = s.list;
  std::string widths;
  // The widths on screen include the user's changes and are lost once the columns go, so they are
  // read first.
  HWND header = ListView_GetHeader(list);
  int columns = header ? Header_GetItemCount(header) : 0;
  for (int i = 0; i < columns; ++i) {
    if (i) widths += ",";
    widths += std::to_string(ListView_GetColumnWidth(list, i));
  }
  // Deleting from the end keeps the remaining indexes valid.
  for (int i = columns - 1; i >= 0; --i) ListView_DeleteColumn(list, i);
  InsertListColumns(list, header_text(s.current_tab_kind).c_str());
  // Stored under columns_kind, the kind these columns were built for, because current_tab_kind may
  // already name the new tab. On the first call there are no columns and nothing is written.
  if (!widths.empty())
    write_ini_text({"Defaults", column_key(s.columns_kind).c_str(), "", 100}, widths);
  // With the same kind the widths just read are used again; another kind has its own loaded from
  // the settings.
  if (widths.empty() || s.columns_kind != s.current_tab_kind)
    widths = read_ini_text({"Defaults", column_key(s.current_tab_kind).c_str(), "", 100});
  s.columns_kind = s.current_tab_kind;
  apply_column_widths(list, widths);
  return !widths.empty();
}

// Each column as wide as its widest text (header included), the last one
// filling what is left of the list. With keep_wider a column keeps the
// width it has when that is wider (the user's or the stored one): only
// texts that would be cut widen it.
void size_columns_to_content(HWND list, bool keep_wider) {
  HWND header = ListView_GetHeader(list);
  int columns = header ? Header_GetItemCount(header) : 0;
  if (columns <= 0) return;
  HDC dc = GetDC(list);
  // Text is measured in the list's own font; the device context would otherwise use its default
  // one. The old font goes back in before the context is released.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(list, WM_GETFONT, 0, 0)));
  auto width_of = [&](const char* text) {
    SIZE size = {};
    GetTextExtentPoint32A(dc, text, lstrlenA(text), &size);
    return static_cast<int>(size.cx);
  };
  int rows = ListView_GetItemCount(list), total = 0;
  std::vector<int> widths(columns);
  for (int c = 0; c < columns; ++c) {
    char text[300] = {};
    HDITEMA item = {};
    item.mask = HDI_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    Header_GetItem(header, c, &item);
    int widest = width_of(text);
    for (int r = 0; r < rows; ++r) {
      ListView_GetItemText(list, r, c, text, sizeof text);
      widest = std::max(widest, width_of(text) + (c == 0 ? 20 : 0));  // the picture beside the name
    }
    // Sixteen pixels of room keep the text clear of the column's edges.
    widths[c] = widest + 16;
    if (keep_wider) widths[c] = std::max(widths[c], ListView_GetColumnWidth(list, c));
    total += widths[c];
  }
  SelectObject(dc, old);
  ReleaseDC(list, dc);
  RECT client = {};
  GetClientRect(list, &client);
  // Only spare room is handed out: a total of 500 in a 620 wide list adds 120 to the last column.
  // When the columns are wider than the list, the widths stay and the list scrolls.
  if (total < client.right) widths.back() += client.right - total;
  for (int c = 0; c < columns; ++c) ListView_SetColumnWidth(list, c, widths[c]);
}

// A time of 0 means no date: "N/A" and an empty time. Note that the formatting call takes the time
// buffer before the date buffer.
void date_texts(time_t t, char* date, char* time) {
  if (t) {
    FormatDateTimeUTC(time, date, t);
  } else {
    std::strcpy(date, "N/A");
    time[0] = 0;
  }
}

int CALLBACK compare_rows(LPARAM a, LPARAM b, LPARAM column);

}  // namespace

// Sorting changes the row order, so a row number says nothing about the profile. The index into
// the host's profile list is kept in the item's lParam and read from there; -1 means no selection
// or a failed read.
int GetSelectedProfileIndex(HWND list) {
  int row = GetFirstSelectedListItem(list);
  if (row < 0) return -1;
  LVITEMA item = {};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  if (!ListView_GetItem(list, &item)) return -1;
  return static_cast<int>(item.lParam);
}

// The index is checked against the present list, since rows keep their indexes until the next
// refill. Callers must expect null.
PROFILE* SelectedProfile() {
  int index = GetSelectedProfileIndex(panel_state().list);
  auto& profiles = host().profiles;
  return index >= 0 && index < static_cast<int>(profiles.size()) ? profiles[index] : nullptr;
}

namespace {

// The profile a sort callback's index names, or null.
PROFILE* profile_at(LPARAM index) {
  auto& profiles = host().profiles;
  return index >= 0 && index < static_cast<LPARAM>(profiles.size()) ? profiles[index] : nullptr;
}

// The list view passes the items' lParams, which are profile indexes, and the sort column set by
// SortProfileRows. An index without a profile compares as equal.
int CALLBACK compare_rows(LPARAM a, LPARAM b, LPARAM column) {
  PROFILE* pa = profile_at(a);
  PROFILE* pb = profile_at(b);
  if (!pa || !pb) return 0;
  int kind = panel_state().current_tab_kind;
  if (kind == -1 || kind == 1) {
    if (column == 0) return std::strncmp(pa->Name, pb->Name, VX_PROFILE_NAME_LEN);
    if (column == 1) return std::strncmp(pa->Detail, pb->Detail, VX_PROFILE_TEXT_LEN);
    if (kind == -1) return static_cast<UINT32>(pa->Kind) > static_cast<UINT32>(pb->Kind) ? 1 : 0;
    if (column == 2) return static_cast<UINT32>(pa->ListSize) > static_cast<UINT32>(pb->ListSize) ? 1 : 0;
    if (column == 3) return static_cast<UINT64>(pa->ListStart) > static_cast<UINT64>(pb->ListStart) ? 1 : 0;
    if (column == 4) return static_cast<UINT64>(pa->ListEnd) > static_cast<UINT64>(pb->ListEnd) ? 1 : 0;
  }
  // Other kinds have columns that only their module knows, so the first module of the kind with a
  // compare function decides. Without one the rows are ordered by name.
  for (const auto& m : modules())
    if (m->kind == kind)
      if (auto compare = m->function<FN_VXM_CompareFunc>())
        return static_cast<int>(compare(pa, pb, static_cast<INT32>(column)));
  return std::strncmp(pa->Name, pb->Name, VX_PROFILE_NAME_LEN);
}

}  // namespace

void SortProfileRows() {
  PanelState& s = panel_state();
  ListView_SortItems(s.list, compare_rows, s.sort_column);
}

// Refills the list for the current tab and restores scroll position and selection. With rebuild
// the host's profile list is made anew first, and with refresh_each the profiles are refreshed as
// well. Returns 0 when a refresh is already running or there is no list, otherwise 1.
int RefreshProfileListView(HWND panel, bool rebuild, bool refresh_each) {
  PanelState& s = panel_state();
  // The flag keeps a nested call from emptying the list while it is being filled.
  if (s.list_refresh_running || !s.list) return 0;
  s.list_refresh_running = true;
  create_toolbar_if_missing(panel);
  HWND list = s.list;

  // Selection and scroll position must be read before the items are deleted.
  int remembered = GetSelectedProfileIndex(list);
  int scroll_y = 0, scroll_x = 0;
  // The position is kept only when the columns already belong to this tab; after a tab change the
  // list starts at the top.
  if (s.columns_kind == s.current_tab_kind) {
    RECT row = {};
    // ListView_Scroll takes pixels in report view, so the top row is multiplied by the row height:
    // row 12 at 17 pixels gives 204.
    if (ListView_GetItemCount(list) > 0 && ListView_GetItemRect(list, 0, &row, LVIR_BOUNDS))
      scroll_y = ListView_GetTopIndex(list) * (row.bottom - row.top);
    scroll_x = GetScrollPos(list, SB_HORZ);
  }
  // Drawing stays off until the list is filled, sorted and scrolled, which avoids flicker. It has
  // to be turned on again at the end.
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  ListView_DeleteAllItems(list);
  bool kept_widths = rebuild_columns(s);

  // A rebuild makes a new list in which an index may name another
  // profile: the selection is found again by its profile's file.
  std::string remembered_file;
  INT32 remembered_kind = 0;
  if (rebuild && remembered >= 0 && remembered < static_cast<int>(host().profiles.size()) &&
      host().profiles[remembered]) {
    const PROFILE* p = host().profiles[remembered];
    // The bounded length allows for a field filled to its end without a terminator. The text is
    // copied because the rebuild may replace the profile it comes from.
    remembered_file.assign(p->ModuleText2, strnlen(p->ModuleText2, VX_PROFILE_TEXT_LEN));
    remembered_kind = p->Kind;
    // A profile without a file is found again by name instead, unless a caller has already asked
    // for another name to be selected.
    if (remembered_file.empty() && s.select_after_refresh.empty())
      s.select_after_refresh.assign(p->Name, strnlen(p->Name, VX_PROFILE_NAME_LEN));
  }
  if (rebuild) RebuildProfileList(panel);
  if (refresh_each) RefreshAllProfiles(panel);
  if (!remembered_file.empty()) {
    // Reset first, so a profile that has gone leaves -1 and not an index that now names another
    // one.
    remembered = -1;
    for (size_t i = 0; i < host().profiles.size() && remembered < 0; ++i)
      if (const PROFILE* p = host().profiles[i]; p && p->Kind == remembered_kind)
        if (remembered_file.compare(0, std::string::npos, p->ModuleText2,
                                    strnlen(p->ModuleText2, VX_PROFILE_TEXT_LEN)) == 0)
          remembered = static_cast<int>(i);
  }

  auto& profiles = host().profiles;
  std::string size_unit = text_string(5729);
  for (size_t i = 0; i < profiles.size(); ++i) {
    PROFILE* p = profiles[i];
    if (!p || (s.current_tab_kind != -1 && p->Kind != s.current_tab_kind)) continue;
    char start_date[kDateTimeTextLen], start_time[kDateTimeTextLen], end_date[kDateTimeTextLen],
        end_time[kDateTimeTextLen];
    date_texts(p->ListStart, start_date, start_time);
    date_texts(p->ListEnd, end_date, end_time);
    char row[600] = {};
    // -1 means that no module gave an icon offset.
    INT_PTR offset = -1;
    if (s.current_tab_kind == -1) {
      const ModuleEntry* m = FindModuleByKind(p->Kind);
      std::snprintf(row, sizeof row, "%.80s\t%.260s\t%s", p->Name, p->Detail, m ? m->display_name : "");
      if (p->Kind == MK_Alerting)
        if (const ModuleEntry* alert = first_module_with(MK_Alerting, FN_VXM_GetMainListText)) {
          // On the All tab the module is called only for its icon offset; the text it writes is
          // thrown away.
          char scratch[101] = {};
          offset = alert->function<FN_VXM_GetMainListText>()(p, scratch, 100);
        }
    } else if (s.current_tab_kind == 1) {
      std::snprintf(row, sizeof row, "%.80s\t%.260s\t%ld %s\t%s %s\t%s %s", p->Name, p->Detail,
                    static_cast<long>(p->ListSize), size_unit.c_str(), start_date, start_time, end_date, end_time);
    } else {
      // The module starts from name and detail and may rewrite the row. It is told 500 of the 600
      // bytes, and the terminator is set afterwards.
      std::snprintf(row, sizeof row, "%.80s\t%.260s", p->Name, p->Detail);
      if (const ModuleEntry* m = first_module_with(s.current_tab_kind, FN_VXM_GetMainListText)) {
        offset = m->function<FN_VXM_GetMainListText>()(p, row, 500);
        row[500] = 0;
      }
    }
    RemoveDoubleAmpersand(row);
    int at = AddListRow(list, row);
    if (at < 0) continue;
    LVITEMA item = {};
    item.mask = LVIF_IMAGE | LVIF_PARAM;
    item.iItem = at;
    // The offset picks a variant after the profile's base icon: base 4 with offset 2 shows image
    // 6.
    item.iImage = GetProfileIconIndex(p, false) + (offset != -1 ? static_cast<int>(offset) : 0);
    // Ties the row to its profile. Selection, sorting and the search below all depend on this
    // index.
    item.lParam = static_cast<LPARAM>(i);
    ListView_SetItem(list, &item);
  }

  // Profiles added since the widths were kept may have longer texts.
  size_columns_to_content(list, kept_widths);
  // Sorting comes before scrolling and selecting, as both work on final row positions.
  SortProfileRows();
  ListView_Arrange(list, LVA_DEFAULT);
  ListView_Scroll(list, scroll_x, scroll_y);

  // A name waiting in select_after_refresh overrides the remembered index.
  int target = remembered;
  if (!s.select_after_refresh.empty()) {
    for (size_t i = 0; i < profiles.size(); ++i) {
      PROFILE* p = profiles[i];
      if (p && (s.current_tab_kind == -1 || p->Kind == s.current_tab_kind) &&
          std::strncmp(p->Name, s.select_after_refresh.c_str(), VX_PROFILE_NAME_LEN) == 0) {
        target = static_cast<int>(i);
        break;
      }
    }
    // The request is used up even when no profile on this tab matched, so it can't affect a later
    // refresh.
    s.select_after_refresh.clear();
  }
  LVFINDINFOA find = {};
  find.flags = LVFI_PARAM;
  find.lParam = target;
  // Sorting has moved the rows, so the target is looked up by its lParam. When it isn't on this
  // tab, the first row is selected.
  int row = target >= 0 ? ListView_FindItem(list, -1, &find) : -1;
  if (row < 0) row = 0;
  if (ListView_GetItemCount(list) > 0) {
    ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_EnsureVisible(list, row, FALSE);
  }
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  // Turning drawing back on doesn't repaint by itself.
  InvalidateRect(list, nullptr, TRUE);
  s.list_refresh_running = false;
  return 1;
}

// Tells the modules which profile the information area now shows. With step 1 and a change of
// kind, the new profile's module gets code 1 and then the old one's code 2; otherwise the current
// module gets code 3. It compares current with previous, so the caller may only make them equal
// afterwards.
void UpdateModuleInfoArea(int step) {
  PanelState& s = panel_state();
  HWND info = GetDlgItem(s.panel, 1132);
  auto update = [&](PROFILE* owner, int code) {
    if (!owner) return;
    if (const ModuleEntry* m = FindModuleByKind(owner->Kind))
      if (auto fn = m->function<FN_VXM_UpdatePanel>()) fn(info, s.current, s.previous, code);
  };
  // Going to or from no profile counts as a change too. The null tests must come first, as the
  // kinds are read through both pointers.
  bool changed = s.current != s.previous &&
                 (!s.current || !s.previous || s.current->Kind != s.previous->Kind);
  if (step == 1 && changed) {
    update(s.current, 1);
    update(s.previous, 2);
  } else {
    update(s.current, 3);
  }
  InvalidateRect(info, nullptr, TRUE);
}

// Brings the information area, the tool bar and the File menu in line with the selection. The
// first call takes its profile from the settings instead of the list. Within this function index
// is a profile index, -1 for none, or -2 for rows without a selection.
void RefreshPanelCommands(HWND panel, bool apply) {
  PanelState& s = panel_state();
  auto& profiles = host().profiles;
  int index = -1;
  bool enable = false;
  if (s.first_refresh) {
    s.current = s.previous = nullptr;
    // A stored 65535 means no profile. An offset past the end falls back to the first profile, and
    // an empty list gives -1.
    int offset = read_ini_int({"Defaults", "ListOffset", 0, INT_MAX}) & 0xFFFF;
    index = offset == 0xFFFF ? -1 : offset;
    if (index >= static_cast<int>(profiles.size())) index = 0;
    if (profiles.empty()) index = -1;
  } else {
    index = GetSelectedProfileIndex(s.list);
    // While the selection moves, the list reports the old row's loss before the new row's gain. In
    // between nothing is selected, and -2 keeps the previous profile and leaves the buttons alone,
    // so they don't flicker.
    if (index == -1 && ListView_GetItemCount(s.list) > 0) index = -2;
  }
  if (index == -1) {
    s.current = nullptr;
  } else {
    enable = true;
    if (index == -2) {
      s.current = s.previous;
      apply = false;
    } else if (index < static_cast<int>(profiles.size())) {
      s.current = profiles[index];
    }
  }
  // Must come before previous is overwritten, or no change would ever be seen.
  UpdateModuleInfoArea(1);
  s.previous = s.current;

  int kind = s.current_tab_kind;
  // The All tab shows the buttons of the selected profile's kind, or those of kind 1 when there is
  // none.
  if (kind == -1) kind = s.current ? s.current->Kind : 1;
  Coolbar_MatchButtons(panel, subset_of_kind(kind));

  if (apply && !s.timer_pass_active) {
    s.profile_commands_enabled = enable;
    HWND toolbar = Coolbar_GetToolbarHWND(panel);
    // Messages for the tool bar are posted, while the menu below is changed at once. The two id
    // sets differ: 19201 is only on the bar, 5010 and 5055 only in the menu's set.
    for (UINT id : {5000u, 19201u, 5030u, 5050u, 5060u})
      PostMessageA(toolbar, COOLBAR_MSG_ENABLE, enable ? 1 : 0, id);
    if (HMENU file = GetSubMenu(GetMenu(panel), 0))
      for (UINT id : {5010u, 5000u, 5030u, 5050u, 5060u, 5055u})
        EnableMenuItem(file, id, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
  }
  // The first call scrolls the stored profile into view without selecting it. Clearing the flag
  // makes later calls follow the list's own selection.
  if (s.first_refresh) {
    if (index >= 0) {
      LVFINDINFOA find = {};
      find.flags = LVFI_PARAM;
      find.lParam = index;
      int row = ListView_FindItem(s.list, -1, &find);
      if (row >= 0) ListView_EnsureVisible(s.list, row, FALSE);
    }
    s.first_refresh = false;
  }
}

// Modes 0 to 3 are this table's order, not the values of the LVS styles; anything else becomes the
// report view.
void SetListViewMode(int mode) {
  static const DWORD kStyles[] = {LVS_REPORT, LVS_ICON, LVS_SMALLICON, LVS_LIST};
  HWND list = panel_state().list;
  if (mode < 0 || mode > 3) mode = 0;
  LONG_PTR style = GetWindowLongPtrA(list, GWL_STYLE);
  // The view types are values within one mask, not separate bits, so the old type has to be
  // cleared before the new one is set.
  SetWindowLongPtrA(list, GWL_STYLE, (style & ~LVS_TYPEMASK) | kStyles[mode]);
  ListView_Arrange(list, LVA_DEFAULT);
}

// The inverse of SetListViewMode; the order must match its table and the menu ids in OnListNotify.
int ListViewMode() {
  switch (GetWindowLongPtrA(panel_state().list, GWL_STYLE) & LVS_TYPEMASK) {
    case LVS_ICON: return 1;
    case LVS_SMALLICON: return 2;
    case LVS_LIST: return 3;
    default: return 0;
  }
}

// The caller receives a pointer into a copy of the profile list. Earlier copies stay in
// handed_out, so pointers already given out remain valid when the host's list changes, and a new
// copy is made only when the list differs from the last one.
void AnswerProfileListRequest(ProfileListRequest* request) {
  if (!request) return;
  PanelState& s = panel_state();
  const auto& profiles = host().profiles;
  if (s.handed_out.empty() || *s.handed_out.back() != profiles)
    s.handed_out.push_back(std::make_unique<std::vector<PROFILE*>>(profiles));
  request->count = static_cast<UINT32>(s.handed_out.back()->size());
  request->profiles = s.handed_out.back()->data();
}

// Builds one tab for each visible module, with its kind as the tab's parameter. With exactly one
// module the All tab is left out, and the panel starts on the first tab.
void FillPanelTabs(HWND panel) {
  PanelState& s = panel_state();
  HWND tabs = s.tabs;
  TabCtrl_DeleteAllItems(tabs);
  // Counts only the tabs really added, so a hidden module leaves no gap in the positions.
  int at = 0;
  auto add = [&](const char* text, int kind) {
    TCITEMA item = {};
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = const_cast<char*>(text);
    item.lParam = kind;
    SendMessageA(tabs, TCM_INSERTITEMA, at++, reinterpret_cast<LPARAM>(&item));
  };
  const auto& list = modules();
  if (list.size() != 1) add("All Profiles", -1);
  for (const auto& m : list) {
    auto hidden = m->function<FN_VXM_IsHiddenFromPanel>();
    if (hidden && hidden() != 0) continue;
    char name[VX_MODULE_DISPLAY_NAME_LEN] = {};
    lstrcpynA(name, m->display_name, sizeof name);
    add(name, m->kind);
  }
  TabCtrl_SetCurSel(tabs, 0);
  // TabCtrl_SetCurSel sends no change notification, so the kind is updated by hand.
  s.current_tab_kind = GetSelectedPanelTab();
  (void)panel;
}

void OnTabChanged(HWND panel) {
  PanelState& s = panel_state();
  // A nonzero result ends the change here, before any state is touched; ResumeDeferredCommand is
  // handed over for continuing later.
  if (CancelRealtimeAnalyses(panel, reinterpret_cast<INT_PTR>(&ResumeDeferredCommand))) return;
  // Names the tab being left, so that rebuild_columns stores the visible widths under that kind
  // and sees that new ones must be loaded.
  s.columns_kind = s.current_tab_kind;
  s.current_tab_kind = GetSelectedPanelTab();
  // Another kind has other columns, so an old column number could mean something else.
  s.sort_column = 0;
  // The list is refilled first because the commands follow its selection.
  RefreshProfileListView(panel, false, false);
  RefreshPanelCommands(panel, true);
  ResetRealtimeCountdown();
}

void OnListNotify(HWND panel, NMHDR* header) {
  PanelState& s = panel_state();
  // During a command or a timer pass all list notifications are ignored, including key presses and
  // selection changes.
  if (s.busy || s.timer_pass_active) return;
  switch (header->code) {
    case LVN_KEYDOWN: {
      WORD key = reinterpret_cast<NMLVKEYDOWN*>(header)->wVKey;
      bool ctrl = GetKeyState(VK_CONTROL) < 0;
      // Commands are posted, so they run after the list has finished with its notification.
      if (key == VK_INSERT) PostMessageA(panel, WM_COMMAND, 5040, 0);
      if (key == VK_DELETE) PostMessageA(panel, WM_COMMAND, 5060, 0);
      if (ctrl && key == 'C') PostMessageA(panel, WM_COMMAND, 5055, 0);
      if (ctrl && key == 'M') PostMessageA(panel, WM_COMMAND, 40002, 0);
      break;
    }
    case LVN_ITEMCHANGED:
      // Only state changes such as selection matter; changes of text or image don't affect the
      // commands.
      if (reinterpret_cast<NMLISTVIEW*>(header)->uChanged & LVIF_STATE) RefreshPanelCommands(panel, true);
      break;
    case NM_DBLCLK: {
      if (CancelRealtimeAnalyses(panel, reinterpret_cast<INT_PTR>(&ResumeDeferredCommand))) break;
      // Set before the report starts, so notifications arriving while it runs are dropped by the
      // test at the top.
      s.busy = true;
      if (PROFILE* p = SelectedProfile())
        if (const ModuleEntry* m = FindModuleByKind(p->Kind))
          if (auto report = m->function<FN_PSL_GenerateReport>()) report(panel, p, 1);
      EndPanelCommand(panel);
      break;
    }
    case NM_RCLICK: {
      POINT at = {};
      GetCursorPos(&at);
      LVHITTESTINFO hit = {};
      // The hit test needs client coordinates while the menu needs screen coordinates, so the
      // cursor position is kept in both forms.
      hit.pt = at;
      ScreenToClient(s.list, &hit.pt);
      bool on_row = ListView_HitTest(s.list, &hit) >= 0;
      HMENU menus = load_product_menu(host().product.GetResourceID(PRD_RES_POPUP_MENUS));
      if (!menus) break;
      HMENU menu = GetSubMenu(menus, on_row ? 2 : 1);
      static const UINT kViewItems[] = {40007, 40003, 40008, 40004};
      // Indexed by the view mode 0 to 3, so the order must match SetListViewMode.
      CheckMenuItem(menu, kViewItems[ListViewMode()], MF_BYCOMMAND | MF_CHECKED);
      // The menu follows the tool bar: when the bar has no button 5010, the entry is grayed.
      if (!SendMessageA(Coolbar_GetToolbarHWND(panel), COOLBAR_MSG_HAS, 0, 5010))
        EnableMenuItem(menu, 5010, MF_BYCOMMAND | MF_GRAYED);
      TrackPopupMenu(menu, TPM_RIGHTBUTTON, at.x, at.y, 0, panel, nullptr);
      // Destroying the loaded menu frees its submenus too, so it has to wait until the popup has
      // closed.
      DestroyMenu(menus);
      break;
    }
    case LVN_COLUMNCLICK:
      // Kept in the panel state, so later refreshes sort by the same column until the tab changes.
      s.sort_column = reinterpret_cast<NMLISTVIEW*>(header)->iSubItem;
      SortProfileRows();
      break;
  }
}

}  // namespace vxh
