// The advanced event filters dialog: one condition (a second one is kept
// but not shown) on the category or description of an event.
#include <memory>

#include "editor_page.h"
#include "editor_res.h"
#include "system_file_page_ids.h"
#include "system_file_pages.h"

namespace vxalrt::editor {

namespace {

// Edits the event filter of a profile's monitor config in a modal dialog. On opening, the profile
// pointer is kept in the dialog's user data and the filter, or a default one, is copied to the
// controls. The combo boxes carry the stored values as item data, so filling and reading them
// translates between line position and value. The check box and the join decide which controls are
// enabled. The profile is not changed before OK, which writes all fields at once and creates the
// filter if there was none.
struct Line {
  const char* text;
  int32_t data;
};
// The data value is what the filter stores, so the wording can change freely. Line positions
// matter too, because the fallback selection is given as a position.
constexpr Line kJoins[] = {{" ", kJoinFirstOnly}, {"and", kJoinAnd}, {"or", kJoinOr}, {"unless", kJoinUnless}};
constexpr Line kOperators[] = {{"contains", kOpContains},      {"does not contain", kOpNotContains},
                               {"equals", kOpEquals},          {"does not equal", kOpNotEquals},
                               {"starts with", kOpStartsWith}, {"ends with", kOpEndsWith}};
constexpr Line kFields[] = {{"Category", kFieldCategory}, {"Description", kFieldDescription}};

// Inserts the lines at fixed places and selects the stored value's line,
// or `fallback` when nothing was stored.
template <size_t N>
int Fill(HWND combo, const Line (&lines)[N], int32_t stored, int fallback) {
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  int chosen = -1;
  for (size_t i = 0; i < N; ++i) {
    // CB_INSERTSTRING keeps position i even in a sorted combo, where CB_ADDSTRING could move the
    // line and the item data would land on another one.
    SendMessageA(combo, CB_INSERTSTRING, i, reinterpret_cast<LPARAM>(lines[i].text));
    SendMessageA(combo, CB_SETITEMDATA, i, lines[i].data);
    if (lines[i].data == stored) chosen = static_cast<int>(i);
  }
  // A stored value below 1 selects the fallback line. A positive value without a line leaves
  // chosen at -1, which clears the selection; Selected then reads 0, and once saved that shows the
  // fallback next time.
  SendMessageA(combo, CB_SETCURSEL, stored < 1 ? fallback : chosen, 0);
  return 1;
}

int32_t Selected(HWND dialog, int id) {
  LRESULT line = SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0);
  if (line == CB_ERR) return 0;
  return static_cast<int32_t>(SendDlgItemMessageA(dialog, id, CB_GETITEMDATA, line, 0));
}

AlertProfile* ProfileOf(HWND dialog) { return reinterpret_cast<AlertProfile*>(GetWindowLongPtrA(dialog, DWLP_USER)); }

void Store(HWND dialog, AlertProfile* profile) {
  MonitorConfig* config = profile->GetMonitorConfig();
  // OK creates the filter even when the check box is off; it then exists with Enabled 0 and keeps
  // the other entries.
  if (!config->EventFilter) config->EventFilter = std::make_unique<EventLogFilter>();
  EventLogFilter* filter = config->EventFilter.get();
  filter->Enabled = IsDlgButtonChecked(dialog, IDC_FILTER_ENABLE) == BST_CHECKED ? 1 : 0;
  filter->BoolOp = Selected(dialog, IDC_FILTER_JOIN);
  filter->StrOp1 = Selected(dialog, IDC_FILTER_OP1);
  filter->StrOp2 = Selected(dialog, IDC_FILTER_OP2);
  filter->DataField1 = Selected(dialog, IDC_FILTER_FIELD1);
  filter->DataField2 = Selected(dialog, IDC_FILTER_FIELD2);
  GetItemText(dialog, IDC_FILTER_TEXT1, filter->Param1, sizeof filter->Param1);
  GetItemText(dialog, IDC_FILTER_TEXT2, filter->Param2, sizeof filter->Param2);
}

}  // namespace

int EventFilters_FillBoolOps(HWND combo, int32_t stored) { return Fill(combo, kJoins, stored, 0); }
int EventFilters_FillStringOps(HWND combo, int32_t stored) { return Fill(combo, kOperators, stored, 0); }
// Position 1 is Description, so a filter without a stored field starts there and not on the first
// line.
int EventFilters_FillFields(HWND combo, int32_t stored) { return Fill(combo, kFields, stored, 1); }

int EventFilters_UpdateControls(HWND dialog) {
  bool on = IsDlgButtonChecked(dialog, IDC_FILTER_ENABLE) == BST_CHECKED;
  for (int id : {IDC_FILTER_LABEL1, IDC_FILTER_FIELD1, IDC_FILTER_OP1, IDC_FILTER_TEXT1, IDC_FILTER_JOIN})
    EnableWindow(GetDlgItem(dialog, id), on);
  // The join itself depends on the check box alone; were it greyed with the second condition, that
  // condition could not be turned on again.
  bool second = on && Selected(dialog, IDC_FILTER_JOIN) != kJoinFirstOnly;
  for (int id : {IDC_FILTER_LABEL2, IDC_FILTER_FIELD2, IDC_FILTER_OP2, IDC_FILTER_TEXT2})
    EnableWindow(GetDlgItem(dialog, id), second);
  return 1;
}

INT_PTR CALLBACK EventFiltersDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowLongPtrA(dialog, DWLP_USER, lparam);
      auto* profile = reinterpret_cast<AlertProfile*>(lparam);
      // The limit holds for what the user types or pastes, not for text set by the program.
      SendDlgItemMessageA(dialog, IDC_FILTER_TEXT1, EM_LIMITTEXT, 79, 0);
      SendDlgItemMessageA(dialog, IDC_FILTER_TEXT2, EM_LIMITTEXT, 79, 0);
      const EventLogFilter* filter = profile ? profile->GetMonitorConfig()->EventFilter.get() : nullptr;
      EventLogFilter defaults;
      const EventLogFilter& f = filter ? *filter : defaults;
      // Tests the real filter and not the defaults, so a profile without one opens with the box
      // off.
      CheckDlgButton(dialog, IDC_FILTER_ENABLE, filter && filter->Enabled >= 1 ? BST_CHECKED : BST_UNCHECKED);
      EventFilters_FillBoolOps(GetDlgItem(dialog, IDC_FILTER_JOIN), f.BoolOp);
      EventFilters_FillStringOps(GetDlgItem(dialog, IDC_FILTER_OP1), f.StrOp1);
      EventFilters_FillStringOps(GetDlgItem(dialog, IDC_FILTER_OP2), f.StrOp2);
      EventFilters_FillFields(GetDlgItem(dialog, IDC_FILTER_FIELD1), f.DataField1);
      EventFilters_FillFields(GetDlgItem(dialog, IDC_FILTER_FIELD2), f.DataField2);
      SetDlgItemTextA(dialog, IDC_FILTER_TEXT1, f.Param1);
      SetDlgItemTextA(dialog, IDC_FILTER_TEXT2, f.Param2);
      // Must follow the fills, since it reads the join's selection, and CB_SETCURSEL sends no
      // change notification that would trigger it.
      EventFilters_UpdateControls(dialog);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDC_FILTER_ENABLE:
        case IDC_FILTER_JOIN:
          EventFilters_UpdateControls(dialog);
          return TRUE;
        case IDOK:
          // Without a profile nothing is stored, yet the dialog still closes with 1.
          if (AlertProfile* profile = ProfileOf(dialog)) Store(dialog, profile);
          EndDialog(dialog, 1);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        case IDC_HELP_BUTTON:
          ShowHelp(dialog, 8022);
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

}  // namespace vxalrt::editor
