// The time range dialog: a days list and an hours list whose rows carry a
// check mark as state image and their bit as item data.
#include "time_range_dialog.h"

#include <commctrl.h>

#include <cstdint>
#include <cstdio>

#include "editor_page.h"
#include "editor_res.h"

namespace vxalrt::editor {

namespace {

constexpr int IDC_DAYS = 1252;
constexpr int IDC_HOURS = 1253;
constexpr int IDC_TOGGLE_DAYS = 1255;
constexpr int IDC_TOGGLE_HOURS = 1029;
constexpr UINT kSelectAll = 40001, kSelectNone = 40002, kInvertAll = 40003;
// State image indexes count from one, because zero means no image. The first picture of the loaded
// strip is therefore the clear box and the second the checked one.
constexpr UINT kClear = INDEXTOSTATEIMAGEMASK(1), kChecked = INDEXTOSTATEIMAGEMASK(2);

constexpr const char* kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Takes hours from 0 to 24, since the last row ends at 24. The modulo wraps that to 0, which
// prints as "12:00am"; 12 gives "12:00pm" and 13 gives "1:00pm".
void ClockText(int hour, char* out, size_t size) {
  int h = hour % 24;
  snprintf(out, size, "%d:00%s", h % 12 == 0 ? 12 : h % 12, h < 12 ? "am" : "pm");
}

void AddColumn(HWND list, int index, const char* title, int width) {
  LVCOLUMNA column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
  column.fmt = LVCFMT_LEFT;
  column.pszText = const_cast<char*>(title);
  column.cx = width;
  SendMessageA(list, LVM_INSERTCOLUMNA, index, reinterpret_cast<LPARAM>(&column));
}

// Rows must be added in order from 0, because the second text is set at the given row and not at
// the index the insert returns. A null second text is for a list with one column.
void AddRow(HWND list, int row, const char* first, const char* second, uint32_t bit, bool checked) {
  LVITEMA item{};
  item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
  item.iItem = row;
  item.pszText = const_cast<char*>(first);
  item.lParam = static_cast<LPARAM>(bit);
  item.state = checked ? kChecked : kClear;
  item.stateMask = LVIS_STATEIMAGEMASK;
  SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
  if (second) {
    LVITEMA sub{};
    sub.iSubItem = 1;
    sub.pszText = const_cast<char*>(second);
    SendMessageA(list, LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&sub));
  }
}

bool IsChecked(HWND list, int row) {
  return (SendMessageA(list, LVM_GETITEMSTATE, row, LVIS_STATEIMAGEMASK) & LVIS_STATEIMAGEMASK) == kChecked;
}

// The state mask limits the change to the check image, so selection and focus of the row stay as
// they are.
void SetChecked(HWND list, int row, bool checked) {
  LVITEMA item{};
  item.state = checked ? kChecked : kClear;
  item.stateMask = LVIS_STATEIMAGEMASK;
  SendMessageA(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
}

// A command other than the two select ones inverts each row, so a new menu item needs its own case
// here.
void ApplyToAll(HWND list, UINT command) {
  int count = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
  for (int row = 0; row < count; ++row) {
    bool checked = command == kSelectAll ? true : command == kSelectNone ? false : !IsChecked(list, row);
    SetChecked(list, row, checked);
  }
}

// Combines the item data of the checked rows and does not use their positions. With Sunday (1) and
// Tuesday (4) checked the result is 5; with nothing checked it is 0.
uint32_t ReadBits(HWND list) {
  uint32_t bits = 0;
  int count = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
  for (int row = 0; row < count; ++row) {
    if (!IsChecked(list, row)) continue;
    LVITEMA item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    bits |= static_cast<uint32_t>(item.lParam);
  }
  return bits;
}

// The hit test returns -1 outside the rows. A click on the text of a row only selects it; just the
// check image toggles.
void OnClick(HWND list, const NMITEMACTIVATE* click) {
  LVHITTESTINFO hit{};
  hit.pt = click->ptAction;
  int row = static_cast<int>(SendMessageA(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  if (row >= 0 && (hit.flags & LVHT_ONITEMSTATEICON)) SetChecked(list, row, !IsChecked(list, row));
}

// TPM_RETURNCMD hands the chosen id back here instead of sending WM_COMMAND to the dialog. The
// result is 0 when the menu is dismissed, and then no row changes.
void OnRightClick(HWND dialog, HWND list, const NMITEMACTIVATE* click) {
  HMENU menu = LoadMenuA(Context().instance, MAKEINTRESOURCEA(IDR_TIME_RANGE_MENU));
  if (!menu) return;
  RECT r;
  GetWindowRect(list, &r);
  // The click point is relative to the list but the menu wants screen coordinates, hence the added
  // list corner.
  UINT command = TrackPopupMenu(GetSubMenu(menu, 0), TPM_RETURNCMD | TPM_RIGHTBUTTON, r.left + click->ptAction.x,
                                r.top + click->ptAction.y, 0, dialog, nullptr);
  DestroyMenu(menu);
  if (command) ApplyToAll(list, command);
}

}  // namespace

// Adds columns and rows without clearing the lists first, so it has to run once, on empty lists.
void TimeRangeDlg_Fill(HWND dialog, const TimeRange* range) {
  HWND days = GetDlgItem(dialog, IDC_DAYS), hours = GetDlgItem(dialog, IDC_HOURS);
  RECT r;
  GetClientRect(days, &r);
  AddColumn(days, 0, "Days", r.right - 6);
  // Bit 0 is Sunday, so a Days value of 0x3E (bits 1 to 5) checks Monday to Friday.
  for (int n = 0; n < 7; ++n) AddRow(days, n, kDays[n], nullptr, 1u << n, (range->Days >> n) & 1);
  GetClientRect(hours, &r);
  int w = r.right;
  // The two columns share the width less 20 pixels in the ratio 4 to 3, plus 3 pixels for the
  // first. A client width of 230 gives 123 and 90, leaving 17 pixels free at the right.
  AddColumn(hours, 0, "From:", (4 * w - 80) / 7 + 3);
  AddColumn(hours, 1, "To:", (w - 20) * 3 / 7);
  for (int n = 0; n < 24; ++n) {
    char from[16], to[16];
    ClockText(n, from, sizeof from);
    ClockText(n + 1, to, sizeof to);
    AddRow(hours, n, from, to, 1u << n, (range->Hours >> n) & 1);
  }
}

// Both masks are rebuilt from the rows alone, so a bit that has no row comes back as 0.
void TimeRangeDlg_Read(HWND dialog, TimeRange* range) {
  range->Days = ReadBits(GetDlgItem(dialog, IDC_DAYS));
  range->Hours = ReadBits(GetDlgItem(dialog, IDC_HOURS));
}

INT_PTR CALLBACK TimeRangeDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  // The slot is still zero for messages that arrive before WM_INITDIALOG, so the pointer can be
  // null here.
  auto* range = reinterpret_cast<TimeRange*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      range = reinterpret_cast<TimeRange*>(lparam);
      SetWindowLongPtrA(dialog, DWLP_USER, lparam);
      SetControlBold(dialog, IDC_GROUP);
      // The strip is cut into images 16 pixels wide, and its magenta pixels become transparent.
      HIMAGELIST images = ImageList_LoadImageA(Context().instance, MAKEINTRESOURCEA(IDB_CHECK_IMAGES), 16, 0,
                                               RGB(255, 0, 255), IMAGE_BITMAP, LR_CREATEDIBSECTION);
      SetPropA(dialog, "VxTimeRangeImages", images);
      for (int id : {IDC_DAYS, IDC_HOURS}) {
        // The lists share one image list, which the dialog frees itself.
        HWND list = GetDlgItem(dialog, id);
        // Without this style each list would destroy the image list along with itself, and the
        // dialog would then free it again.
        SetWindowLongPtrA(list, GWL_STYLE, GetWindowLongPtrA(list, GWL_STYLE) | LVS_SHAREIMAGELISTS);
        SendMessageA(list, LVM_SETIMAGELIST, LVSIL_STATE, reinterpret_cast<LPARAM>(images));
      }
      TimeRangeDlg_Fill(dialog, range);
      return TRUE;
    }
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lparam);
      // The sender is checked before the cast to NMITEMACTIVATE, because notifications of other
      // controls can carry other structures.
      if (header->idFrom != IDC_DAYS && header->idFrom != IDC_HOURS) return FALSE;
      if (header->code == NM_CLICK) OnClick(header->hwndFrom, reinterpret_cast<NMITEMACTIVATE*>(lparam));
      else if (header->code == NM_RCLICK) OnRightClick(dialog, header->hwndFrom, reinterpret_cast<NMITEMACTIVATE*>(lparam));
      else return FALSE;
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        // The button inverts row by row: with only Monday checked, it leaves the other six days
        // checked.
        case IDC_TOGGLE_DAYS: ApplyToAll(GetDlgItem(dialog, IDC_DAYS), kInvertAll); return TRUE;
        case IDC_TOGGLE_HOURS: ApplyToAll(GetDlgItem(dialog, IDC_HOURS), kInvertAll); return TRUE;
        case IDOK:
          if (range) TimeRangeDlg_Read(dialog, range);
          EndDialog(dialog, 1);
          return TRUE;
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        case IDC_HELP_BUTTON: ShowHelp(dialog, 8091); return TRUE;
      }
      return FALSE;
    case WM_DESTROY:
      if (auto images = static_cast<HIMAGELIST>(RemovePropA(dialog, "VxTimeRangeImages"))) ImageList_Destroy(images);
      return FALSE;
    default:
      return FALSE;
  }
}

// The dialog is modal, so the local copy outlives it. A dialog that can't be created returns a
// value other than 1 and counts as Cancel, leaving the range untouched.
bool EditTimeRange(HWND owner, TimeRange& range) {
  TimeRange copy = range;
  INT_PTR result = DialogBoxParamA(Context().instance, MAKEINTRESOURCEA(IDD_TIME_RANGE), owner, TimeRangeDlg,
                                   reinterpret_cast<LPARAM>(&copy));
  if (result == 1) range = copy;
  return result == 1;
}

}  // namespace vxalrt::editor
