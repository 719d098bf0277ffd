// The Content page: the list of the template's sections with a state
// image per row (graph or other section, selected or not) and the side
// controls of the focused section.
#include "content_page.h"

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "create_ids.h"
#include "create_report_state.h"
#include "list_rows.h"
#include "language.h"
#include "quillan.h"
#include "vx_list_view.h"
#include "vx_windows.h"

namespace vxlog {
namespace {

// Row states: the state image of a row.
enum RowState : int { kGraphOff = 1, kGraphOn = 2, kOtherOff = 3, kOtherOn = 4 };
constexpr int kStateImageWidth = 32;
constexpr int kStateImageHeight = 16;
constexpr char kColumnKey[] = "ContentColumnPos";

// The position in this array is the value stored in a section's graphKind: the combo box is filled
// in this order and its selected index is saved as it is. Reordering the names would change what
// saved numbers mean.
const char* const kGraphNames[] = {"Stacked bars", "Bars", "Z bars", "Pie", "Area", "Line", "Side bars",
                                   "Side stacked"};

// State of the one open page. It is file-wide, so two Content pages cannot be open at the same
// time.
struct PageState {
  HWND page = nullptr;
  std::vector<int32_t> index_map;  // row of each section, -1 when not listed
  int focused = -1;                // the section whose side controls show
  HIMAGELIST states = nullptr;
  bool filling = false;            // side controls are being set, not edited
};
PageState g_page;
ContentSectionList g_sections;

// Locks the section list for one handler.
struct Locked {
  Locked() : entries(g_sections.sections ? static_cast<TemplateSectionEntry*>(GlobalLock(g_sections.sections)) : nullptr) {}
  ~Locked() {
    if (entries) GlobalUnlock(g_sections.sections);
  }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
  TemplateSectionEntry* entries;
};

// This function hides the enum of the same name, so the enum type can be named from here on only
// as "enum RowState".
int RowState(const TemplateSectionEntry& s) {
  if (s.kind == kContentGraph) return s.selected ? kGraphOn : kGraphOff;
  return s.selected ? kOtherOn : kOtherOff;
}

// The state images drawn once: a check box, then a small picture of the
// section's kind (bars for a graph, lines for a table).
HIMAGELIST MakeStateImages() {
  // State image n of a row is image n - 1 of the list.
  HIMAGELIST list = ImageList_Create(kStateImageWidth, kStateImageHeight, ILC_COLOR24 | ILC_MASK, 4, 0);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  for (int image = kGraphOff; image <= kOtherOn; ++image) {
    // The bitmap is made from the screen DC, since a fresh memory DC holds a monochrome bitmap and
    // would yield one without colours.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, kStateImageWidth, kStateImageHeight);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all = {0, 0, kStateImageWidth, kStateImageHeight};
    // Magenta is the key colour: ImageList_AddMasked turns these pixels transparent, so nothing
    // visible may be drawn in it.
    HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255));
    FillRect(dc, &all, magenta);
    DeleteObject(magenta);
    {
      RECT box = {2, 2, 14, 14};
      FillRect(dc, &box, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      FrameRect(dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      const bool on = image == kGraphOn || image == kOtherOn;
      if (on) {
        HPEN pen = CreatePen(PS_SOLID, 2, RGB(0, 0, 0));
        HGDIOBJ old_pen = SelectObject(dc, pen);
        MoveToEx(dc, 4, 8, nullptr);
        LineTo(dc, 7, 11);
        LineTo(dc, 12, 4);
        SelectObject(dc, old_pen);
        DeleteObject(pen);
      }
      const bool graph = image == kGraphOff || image == kGraphOn;
      HBRUSH ink = CreateSolidBrush(graph ? RGB(0, 96, 192) : RGB(96, 96, 96));
      if (graph) {
        const int heights[] = {6, 11, 8};
        for (int b = 0; b < 3; ++b) {
          // Bars stand on y = 14 and are 3 pixels wide with a gap of 1. The middle one, b = 1,
          // spans x 22 to 25 and y 14 - 11 = 3 to 14.
          RECT bar = {18 + b * 4, 14 - heights[b], 21 + b * 4, 14};
          FillRect(dc, &bar, ink);
        }
      } else {
        for (int l = 0; l < 3; ++l) {
          RECT line = {18, 4 + l * 4, 30, 6 + l * 4};
          FillRect(dc, &line, ink);
        }
      }
      DeleteObject(ink);
    }
    // The bitmap has to leave the DC before the image list can read it and before it can be
    // deleted.
    SelectObject(dc, old);
    ImageList_AddMasked(list, bitmap, RGB(255, 0, 255));
    DeleteObject(bitmap);
  }
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return list;
}

HWND List() { return GetDlgItem(g_page.page, IDC_CONTENT_LIST); }

void SetRowState(int row, int state) {
  ListView_SetItemState(List(), row, INDEXTOSTATEIMAGEMASK(state), LVIS_STATEIMAGEMASK);
}

// Finds the section by searching the map backwards, or gives -1. The row must not be negative:
// unlisted sections hold -1 in the map, so a row of -1 would match the first of them.
int SectionOfRow(int row) {
  for (size_t k = 0; k < g_page.index_map.size(); ++k)
    if (g_page.index_map[k] == row) return static_cast<int>(k);
  return -1;
}

void SetNumber(int id, int value) {
  char text[16];
  snprintf(text, sizeof text, "%d", value);
  SetDlgItemTextA(g_page.page, id, text);
}

void Enable(std::initializer_list<int> ids, bool on) {
  for (int id : ids) EnableWindow(GetDlgItem(g_page.page, id), on);
}

// The side controls for a section.
void ShowSection(const TemplateSectionEntry& s) {
  // Setting an edit's text sends EN_CHANGE at once. The flag makes ContentPageProc ignore it;
  // otherwise clearing the fields would write 0 into the focused section.
  g_page.filling = true;
  Enable({IDC_CONTENT_GRAPH, IDB_CONTENT_3D, IDB_CONTENT_2D, IDE_CONTENT_ELEMENTS, IDC_CONTENT_ELEMENTS_SPIN,
          IDE_CONTENT_SUB, IDC_CONTENT_SUB_SPIN},
         false);
  SetDlgItemTextA(g_page.page, IDE_CONTENT_ELEMENTS, "");
  SetDlgItemTextA(g_page.page, IDE_CONTENT_SUB, "");
  SendDlgItemMessageA(g_page.page, IDC_CONTENT_GRAPH, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  CheckDlgButton(g_page.page, IDB_CONTENT_3D, BST_UNCHECKED);
  CheckDlgButton(g_page.page, IDB_CONTENT_2D, BST_UNCHECKED);
  if (s.kind == kContentGraph) {
    Enable({IDC_CONTENT_GRAPH, IDB_CONTENT_3D, IDB_CONTENT_2D, IDE_CONTENT_ELEMENTS, IDC_CONTENT_ELEMENTS_SPIN},
           s.selected != 0);
    SendDlgItemMessageA(g_page.page, IDC_CONTENT_GRAPH, CB_SETCURSEL, s.graphKind, 0);
    CheckDlgButton(g_page.page, s.threeD == 1 ? IDB_CONTENT_3D : IDB_CONTENT_2D, BST_CHECKED);
    SetNumber(IDE_CONTENT_ELEMENTS, s.topCount);
  } else if (s.kind == kContentList) {
    Enable({IDE_CONTENT_ELEMENTS, IDC_CONTENT_ELEMENTS_SPIN}, s.selected != 0);
    // A repeatInner of 0 marks a list without sub-elements, so its second field stays empty and
    // disabled.
    Enable({IDE_CONTENT_SUB, IDC_CONTENT_SUB_SPIN}, s.selected != 0 && s.repeatInner != 0);
    SetNumber(IDE_CONTENT_ELEMENTS, s.topCount);
    if (s.repeatInner != 0) SetNumber(IDE_CONTENT_SUB, s.repeatInner);
  }
  g_page.filling = false;
}

void ShowFocused() {
  Locked lock;
  if (lock.entries && g_page.focused >= 0 && g_page.focused < g_sections.count)
    ShowSection(lock.entries[g_page.focused]);
}

// Column 1 holds the elements and column 2 the sub-elements. Sections without a row are skipped.
void SetRowColumn(int section, int column, int value) {
  if (section < 0 || section >= static_cast<int>(g_page.index_map.size()) || g_page.index_map[section] < 0) return;
  char text[16];
  snprintf(text, sizeof text, "%d", value);
  ListView_SetItemText(List(), g_page.index_map[section], column, text);
}

// Toggles a section by its row's state image.
void ToggleRow(int row) {
  const int section = SectionOfRow(row);
  Locked lock;
  if (!lock.entries || section < 0) return;
  TemplateSectionEntry& s = lock.entries[section];
  s.selected = s.selected ? 0 : 1;
  SetRowState(row, RowState(s));
  if (section == g_page.focused) ShowSection(s);
}

// Sets every listed section by a rule (select, unselect, reverse).
template <typename Rule>
void ForEachListed(HWND page, Rule rule) {
  g_page.page = page;
  Locked lock;
  if (!lock.entries) return;
  for (WORD k = 0; k < g_sections.count && k < g_page.index_map.size(); ++k) {
    if (g_page.index_map[k] < 0) continue;
    TemplateSectionEntry& s = lock.entries[k];
    s.selected = rule(s.selected != 0) ? 1 : 0;
    SetRowState(g_page.index_map[k], RowState(s));
  }
  if (g_page.focused >= 0 && g_page.focused < g_sections.count) ShowSection(lock.entries[g_page.focused]);
}

// An edit's number cut to its limits, the field rewritten when cut.
int ReadLimited(int id, int low, int high) {
  char text[16] = "";
  GetDlgItemTextA(g_page.page, id, text, sizeof text);
  int value = atoi(text);
  const int cut = value < low ? low : value > high ? high : value;
  if (cut != value || (text[0] == 0 && low > 0)) {
    g_page.filling = true;
    SetNumber(id, cut);
    g_page.filling = false;
  }
  return cut;
}

// An elements or sub-elements field edited: the number cut to its limits
// goes into the focused section and its row.
void OnNumberChanged(bool sub) {
  Locked lock;
  if (!lock.entries || g_page.focused < 0 || g_page.focused >= g_sections.count) return;
  TemplateSectionEntry& s = lock.entries[g_page.focused];
  if (sub) {
    // The lower limit of 1 keeps repeatInner from reaching 0, which would turn the section into a
    // list without sub-elements and lock this field.
    const int value = ReadLimited(IDE_CONTENT_SUB, 1, 99);
    if (s.kind != kContentList) return;
    s.repeatInner = static_cast<uint16_t>(value);
    SetRowColumn(g_page.focused, 2, value);
    return;
  }
  const int value = ReadLimited(IDE_CONTENT_ELEMENTS, 0, s.kind == kContentGraph ? kMaxGraphElements : kMaxListElements);
  if (s.kind != kContentGraph && s.kind != kContentList) return;
  s.topCount = static_cast<uint16_t>(value);
  SetRowColumn(g_page.focused, 1, value);
}

void OnGraphOrDepth() {
  Locked lock;
  if (!lock.entries || g_page.focused < 0 || g_page.focused >= g_sections.count) return;
  TemplateSectionEntry& s = lock.entries[g_page.focused];
  if (s.kind != kContentGraph) return;
  const LRESULT graph = SendDlgItemMessageA(g_page.page, IDC_CONTENT_GRAPH, CB_GETCURSEL, 0, 0);
  // With nothing chosen the combo box returns CB_ERR, which is -1, and the stored graph kind is
  // left alone.
  if (graph >= 0) s.graphKind = static_cast<uint16_t>(graph);
  s.threeD = IsDlgButtonChecked(g_page.page, IDB_CONTENT_3D) == BST_CHECKED ? 1 : 0;
}

// Reads widths as a comma-separated list, one per column from the left. "120,5,60" gives 120, 10
// and 60, because a width under 10 is raised to keep the column reachable. An empty setting
// changes nothing, and columns beyond the end of the list keep their width.
void ApplyColumnWidths(HWND list) {
  char widths[101] = "";
  GetModuleProfileString("Defaults", kColumnKey, "", widths, sizeof widths);
  int column = 0;
  for (char* part = widths; *part; ++column) {
    char* end = strchr(part, ',');
    if (end) *end = 0;
    int width = atoi(part);
    if (width < 10) width = 10;
    ListView_SetColumnWidth(list, column, width);
    if (!end) break;
    part = end + 1;
  }
}

void SaveColumnWidths(HWND list) {
  HWND header = ListView_GetHeader(list);
  const int columns = header ? Header_GetItemCount(header) : 0;
  std::string text;
  for (int c = 0; c < columns; ++c) {
    char part[16];
    snprintf(part, sizeof part, "%s%u", c ? "," : "", static_cast<unsigned>(ListView_GetColumnWidth(list, c)));
    text += part;
  }
  WriteModuleProfileString("Defaults", kColumnKey, text.c_str());
}

// Order matters: columns must exist before widths are applied, and sections must be loaded before
// the list is filled. While focused is still -1, any EN_CHANGE raised by the setup is dropped in
// OnNumberChanged.
void OnInit(HWND page) {
  g_page = PageState();
  g_page.page = page;
  if (HFONT bold = create_state().bold)
    for (int id : {IDC_CONTENT_GRAPH_GROUP, IDC_CONTENT_ELEMENTS_GROUP, IDC_CONTENT_SUB_GROUP})
      vxh::SwitchFontToBold(page, id, bold);
  HWND list = List();
  vxh::InsertListColumns(list, LoadLngString(IDS_CONTENT_COLUMNS, 0));
  ApplyColumnWidths(list);
  g_page.states = MakeStateImages();
  ListView_SetImageList(list, g_page.states, LVSIL_STATE);
  ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT);
  SendDlgItemMessageA(page, IDC_CONTENT_ELEMENTS_SPIN, UDM_SETBUDDY,
                      reinterpret_cast<WPARAM>(GetDlgItem(page, IDE_CONTENT_ELEMENTS)), 0);
  // The range is set once, to the limit for lists. A graph's own limit is enforced when
  // OnNumberChanged cuts the number.
  SendDlgItemMessageA(page, IDC_CONTENT_ELEMENTS_SPIN, UDM_SETRANGE32, 0, kMaxListElements);
  SendDlgItemMessageA(page, IDE_CONTENT_ELEMENTS, EM_LIMITTEXT, 4, 0);
  SendDlgItemMessageA(page, IDC_CONTENT_SUB_SPIN, UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(page, IDE_CONTENT_SUB)),
                      0);
  SendDlgItemMessageA(page, IDC_CONTENT_SUB_SPIN, UDM_SETRANGE32, 1, 99);
  SendDlgItemMessageA(page, IDE_CONTENT_SUB, EM_LIMITTEXT, 2, 0);
  for (const char* name : kGraphNames) SendDlgItemMessageA(page, IDC_CONTENT_GRAPH, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  // ContentList_Fill returns early for a dialog that runs by itself, so the map is sized here as
  // well, with every section marked as not listed.
  if (LoadContentSections()) g_page.index_map.assign(g_sections.count, -1);
  ContentList_Fill(page);
}

void OnDestroy(HWND page) {
  // WM_DESTROY reaches the page before its child windows are destroyed, so the column widths can
  // still be read here.
  SaveColumnWidths(List());
  g_page.index_map.clear();
  if (g_page.states) ImageList_Destroy(g_page.states);
  g_page.states = nullptr;
  // The sections end with the page, so whatever needs the user's choices has to read
  // content_sections() before this point.
  FreeContentSections();
  g_page.page = nullptr;
  (void)page;
}

void OnListNotify(const NMHDR* header) {
  if (header->code == NM_CLICK) {
    // A click beyond the columns hits no cell. The test is then repeated at x = 5, near the left
    // edge, so that clicking the empty space beside a row still selects it without toggling it.
    LVHITTESTINFO hit = {};
    GetCursorPos(&hit.pt);
    ScreenToClient(List(), &hit.pt);
    const int row = ListView_SubItemHitTest(List(), &hit);
    if (row < 0) {
      hit.pt.x = 5;
      const int at = ListView_HitTest(List(), &hit);
      if (at >= 0) {
        ListView_SetItemState(List(), at, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      }
      return;
    }
    // Only the left part of the state image toggles: 32 / 2 + 2 = 18, which covers the check box
    // drawn from 2 to 14 and ends where the small picture starts.
    if (hit.pt.x <= kStateImageWidth / 2 + 2) ToggleRow(row);
  } else if (header->code == NM_RCLICK) {
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, IDM_CONTENT_SELECT_ALL, "Select All");
    AppendMenuA(menu, MF_STRING, IDM_CONTENT_UNSELECT_ALL, "Unselect All");
    AppendMenuA(menu, MF_STRING, IDM_CONTENT_REVERSE_ALL, "Reverse All");
    POINT at;
    GetCursorPos(&at);
    // The chosen item arrives at the page as WM_COMMAND, where ContentPageProc runs it; the result
    // of this call is not needed.
    TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, g_page.page, nullptr);
    DestroyMenu(menu);
  } else if (header->code == LVN_ITEMCHANGED) {
    const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
    // Changing a state image raises this notification too, so only a row that gains the focus it
    // did not have before switches the side controls.
    if ((change->uNewState & LVIS_FOCUSED) && !(change->uOldState & LVIS_FOCUSED)) {
      const int section = SectionOfRow(change->iItem);
      if (section >= 0 && section != g_page.focused) {
        g_page.focused = section;
        ShowFocused();
      }
    }
  } else if (header->code == LVN_KEYDOWN && reinterpret_cast<const NMLVKEYDOWN*>(header)->wVKey == VK_SPACE) {
    const int row = ListView_GetNextItem(List(), -1, LVNI_FOCUSED);
    if (row >= 0) ToggleRow(row);
  }
}

}  // namespace

ContentSectionList& content_sections() { return g_sections; }

// Replaces any loaded sections with those of the current template and returns 1, or returns 0 with
// nothing loaded. The folder and file name are joined without a separator, so the folder has to
// end in one.
int LoadContentSections() {
  FreeContentSections();
  char folder[MAX_PATH];
  RIR_GetTemplatePath(folder);
  const std::string path = std::string(folder) + RIR_GetTemplateFilename();
  char header[kTemplateHeaderSize];
  uint16_t count = 0;
  HGLOBAL sections = nullptr;
  if (RIR_ReadTemplateSectionList(path.c_str(), &count, &sections, header) != 1 || !sections) return 0;
  g_sections.sections = sections;
  g_sections.count = count;
  Locked lock;
  if (!lock.entries) {
    FreeContentSections();
    return 0;
  }
  // Every section starts selected, and the flags are set before the copy is taken, so the defaults
  // carry them too.
  for (WORD k = 0; k < count; ++k) lock.entries[k].selected = 1;
  g_sections.defaults.assign(lock.entries, lock.entries + count);
  return 1;
}

void FreeContentSections() {
  if (g_sections.sections) GlobalFree(g_sections.sections);
  g_sections.sections = nullptr;
  g_sections.count = 0;
  g_sections.defaults.clear();
}

// Rebuilds the rows and the section-to-row map together, then focuses the first row. Returns 0
// when no sections are loaded. Selection flags are read and not changed, so a refill keeps the
// user's choices.
int ContentList_Fill(HWND page) {
  g_page.page = page;
  // A dialog that runs its event by itself stays hidden: nobody sees the
  // list, and filling it (the language file read, a row per section) is
  // a good part of the dialog's start.
  if (create_state().self_run) return 1;
  HWND list = List();
  ListView_DeleteAllItems(list);
  g_page.index_map.assign(g_sections.count, -1);
  g_page.focused = -1;
  Locked lock;
  if (!lock.entries) return 0;
  char folder[MAX_PATH];
  RIR_GetTemplatePath(folder);
  std::string language = std::string(folder) + "English.rpl";
  fetchvar_ReadVarData(&language[0]);
  for (WORD k = 0; k < g_sections.count; ++k) {
    const TemplateSectionEntry& s = lock.entries[k];
    if (!IsListedSection(s)) continue;
    char name[kFetchVarOutSize] = "";
    // A title key without a text in the language file falls back to the section's marker name, so
    // the row is never left nameless for lack of a translation.
    if (!fetchvar_GetVarData(s.titleKey, name) || !name[0]) lstrcpynA(name, s.markerName, sizeof name);
    char row[kFetchVarOutSize + 32];
    if (s.kind == kContentGraph || s.kind == kContentList) {
      // Tabs separate the columns: a topCount of 10 and a repeatInner of 5 give the name, then 10,
      // then 5. Without sub-elements the third column is left out.
      if (s.repeatInner != 0) snprintf(row, sizeof row, "%s\t%d\t%d", name, s.topCount, s.repeatInner);
      else snprintf(row, sizeof row, "%s\t%d", name, s.topCount);
    } else {
      lstrcpynA(row, name, sizeof row);
    }
    const int at = AddTabbedListRow(list, row);
    // A row that could not be added leaves -1 in the map, so the section counts as not listed.
    if (at < 0) continue;
    g_page.index_map[k] = at;
    SetRowState(at, RowState(s));
  }
  if (ListView_GetItemCount(list) > 0) {
    ListView_SetItemState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    g_page.focused = SectionOfRow(0);
    if (g_page.focused >= 0) ShowSection(lock.entries[g_page.focused]);
  }
  return 1;
}

void ContentList_SelectAll(HWND page) {
  ForEachListed(page, [](bool) { return true; });
}
void ContentList_UnselectAll(HWND page) {
  ForEachListed(page, [](bool) { return false; });
}
void ContentList_ReverseAll(HWND page) {
  ForEachListed(page, [](bool on) { return !on; });
}

// Compares only the low 16 bits, so 65537 matches 1. Returns the first match when values repeat,
// and -1 when there is none or count is 0.
int FindValueIndex(const int32_t* values, int32_t value, int count) {
  for (int k = 0; k < count; ++k)
    if (static_cast<int16_t>(values[k]) == static_cast<int16_t>(value)) return k;
  return -1;
}

}  // namespace vxlog

using namespace vxlog;

INT_PTR CALLBACK ContentPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      OnInit(page);
      return TRUE;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lparam);
      if (header->idFrom == IDC_CONTENT_LIST) OnListNotify(header);
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wparam), code = HIWORD(wparam);
      // The three menu commands are tested before the filling flag; every edit notification comes
      // after it and is ignored while the page sets its own controls.
      if (id == IDM_CONTENT_SELECT_ALL) ContentList_SelectAll(page);
      else if (id == IDM_CONTENT_UNSELECT_ALL) ContentList_UnselectAll(page);
      else if (id == IDM_CONTENT_REVERSE_ALL) ContentList_ReverseAll(page);
      else if (g_page.filling) break;
      else if (id == IDE_CONTENT_ELEMENTS && code == EN_CHANGE) OnNumberChanged(false);
      else if (id == IDE_CONTENT_SUB && code == EN_CHANGE) OnNumberChanged(true);
      else if (id == IDC_CONTENT_GRAPH && code == CBN_SELCHANGE) OnGraphOrDepth();
      else if ((id == IDB_CONTENT_3D || id == IDB_CONTENT_2D) && code == BN_CLICKED) OnGraphOrDepth();
      return TRUE;
    }
    case WM_DESTROY:
      OnDestroy(page);
      break;
  }
  return FALSE;
}
