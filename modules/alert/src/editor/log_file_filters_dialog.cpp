// The log file filters dialog: a comparison on the whole line or on one
// field of it.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>

#include "editor_page.h"
#include "editor_res.h"
#include "system_file_page_ids.h"
#include "system_file_pages.h"

namespace vxalrt::editor {

namespace {

// Lets the user set the filter for log lines in a modal dialog. LogFileFiltersDlg keeps the
// profile pointer in DWLP_USER, Load spreads the config over the controls, and Store writes it
// back on OK, so Cancel leaves the profile as it was. The config has room for one comparison and
// one text, used for either the whole record or a single field; a LogFileFieldDelim of 0 means the
// whole record. The lists come from tables that pair the shown text with the stored code, which
// travels as item data.
struct Line {
  const char* text;
  int32_t code;
};
constexpr Line kOperators[] = {{"contains", 1},    {"does not contain", 2}, {"equals", 4},
                               {"does not equal", 8}, {"starts with", 16},   {"ends with", 32}};
// Each code is the delimiter character itself, so a comma is stored as 44 and a tab as 9. No entry
// is 0, which leaves 0 free to mean that the line is not split.
constexpr Line kDelimiters[] = {{"Semicolon (;)", ';'}, {"Comma (,)", ','},       {"Period (.)", '.'},
                                {"Colon (:)", ':'},     {"Pipe Symbol (|)", '|'}, {"White Space", ' '},
                                {"Tab", '\t'}};
constexpr int kFieldMin = 1, kFieldMax = 999;

template <size_t N>
int Fill(HWND list, const Line (&lines)[N], int32_t stored, bool stored_given) {
  SendMessageA(list, CB_RESETCONTENT, 0, 0);
  int chosen = -1;
  for (size_t i = 0; i < N; ++i) {
    // CB_INSERTSTRING does not sort, even in a list with the sort style, so i remains the right
    // index for the item data and the selection.
    SendMessageA(list, CB_INSERTSTRING, i, reinterpret_cast<LPARAM>(lines[i].text));
    SendMessageA(list, CB_SETITEMDATA, i, lines[i].code);
    if (lines[i].code == stored) chosen = static_cast<int>(i);
  }
  SendMessageA(list, CB_SETCURSEL, stored_given ? chosen : 0, 0);
  return 1;
}

uint32_t Selected(HWND dialog, int id) {
  // Without this test the -1 of an empty selection would go on as an index, and the error result
  // would be stored as a huge code. The 0 returned instead loads later as "not given".
  LRESULT line = SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0);
  return line == CB_ERR ? 0 : static_cast<uint32_t>(SendDlgItemMessageA(dialog, id, CB_GETITEMDATA, line, 0));
}

bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

void SetNumber(HWND dialog, int id, long value) {
  char text[16];
  snprintf(text, sizeof text, "%ld", value);
  SetDlgItemTextA(dialog, id, text);
}

// False, with the profile untouched, when the field number is refused.
bool Store(HWND dialog, MonitorConfig* config) {
  bool one_field = Checked(dialog, IDC_LOG_ONE_FIELD);
  uint32_t field = GetItemNumber(dialog, IDC_LOG_FIELD);
  // The test comes before the first write, so a refusal leaves no half-stored filter. It applies
  // to the field choice even while the filter is switched off.
  if (one_field && (field < kFieldMin || field > kFieldMax)) {
    MessageBoxA(dialog, "You must enter a field number (1 - 999).", kInvalidProfileData, MB_OK);
    SetFocus(GetDlgItem(dialog, IDC_LOG_FIELD));
    return false;
  }
  config->LogFileFilter = Checked(dialog, IDC_LOG_FILTER_ENABLE) ? 1 : 0;
  // The 0 written for a whole record is what Load later uses to pick the radio button, so
  // delimiter and choice must be stored together.
  config->LogFileFieldDelim = one_field ? Selected(dialog, IDC_LOG_DELIMITER) : 0;
  config->LogFileField = one_field ? field : 0;
  // Operator and text must come from the same side of the dialog, since both sides share these two
  // config fields.
  config->LogFileComparison = Selected(dialog, one_field ? IDC_LOG_FIELD_OP : IDC_LOG_RECORD_OP);
  GetItemText(dialog, one_field ? IDC_LOG_FIELD_TEXT : IDC_LOG_RECORD_TEXT, config->FileComparator,
              sizeof config->FileComparator);
  return true;
}

void Load(HWND dialog, const MonitorConfig* config) {
  CheckDlgButton(dialog, IDC_LOG_FILTER_ENABLE, config->LogFileFilter ? BST_CHECKED : BST_UNCHECKED);
  auto comparison = static_cast<int32_t>(config->LogFileComparison);
  if (config->LogFileFieldDelim == 0) {
    // CheckRadioButton clears the buttons whose ids run from the first to the second argument, so
    // IDC_LOG_ONE_FIELD has to be the lower id, with no unrelated button between them.
    CheckRadioButton(dialog, IDC_LOG_ONE_FIELD, IDC_LOG_WHOLE_RECORD, IDC_LOG_WHOLE_RECORD);
    // The side not in use gets starting values, field 1 and the first line of its lists, so that
    // switching the radio button does not present empty controls.
    FillFieldDelimiters(GetDlgItem(dialog, IDC_LOG_DELIMITER), 0);
    SetNumber(dialog, IDC_LOG_FIELD, 1);
    FillLogFilterOperators(GetDlgItem(dialog, IDC_LOG_FIELD_OP), 0);
    FillLogFilterOperators(GetDlgItem(dialog, IDC_LOG_RECORD_OP), comparison);
    SetDlgItemTextA(dialog, IDC_LOG_RECORD_TEXT, config->FileComparator);
  } else {
    CheckRadioButton(dialog, IDC_LOG_ONE_FIELD, IDC_LOG_WHOLE_RECORD, IDC_LOG_ONE_FIELD);
    FillFieldDelimiters(GetDlgItem(dialog, IDC_LOG_DELIMITER), static_cast<int32_t>(config->LogFileFieldDelim));
    SetNumber(dialog, IDC_LOG_FIELD, static_cast<long>(config->LogFileField));
    FillLogFilterOperators(GetDlgItem(dialog, IDC_LOG_FIELD_OP), comparison);
    FillLogFilterOperators(GetDlgItem(dialog, IDC_LOG_RECORD_OP), 0);
    SetDlgItemTextA(dialog, IDC_LOG_FIELD_TEXT, config->FileComparator);
  }
}

}  // namespace

// Operator codes start at 1, so 0 and negative values count as not given and select the first
// line.
int FillLogFilterOperators(HWND list, int32_t stored) { return Fill(list, kOperators, stored, stored >= 1); }

int FillFieldDelimiters(HWND list, int32_t stored) { return Fill(list, kDelimiters, stored, stored != 0); }

// Reads the check box and radio buttons as they stand, so it has to run after each change to them,
// including the first load. Controls are only greyed; what they hold is kept when the user
// switches back and forth.
void LogFileFilters_UpdateControls(HWND dialog) {
  bool on = Checked(dialog, IDC_LOG_FILTER_ENABLE);
  bool one_field = Checked(dialog, IDC_LOG_ONE_FIELD);
  EnableWindow(GetDlgItem(dialog, IDC_LOG_WHOLE_RECORD), on);
  EnableWindow(GetDlgItem(dialog, IDC_LOG_ONE_FIELD), on);
  for (int id : {IDC_LOG_DELIM_LABEL, IDC_LOG_DELIMITER, IDC_LOG_FIELD_LABEL, IDC_LOG_FIELD, IDC_LOG_FIELD_SPIN,
                 IDC_LOG_FIELD_OP, IDC_LOG_FIELD_TEXT})
    EnableWindow(GetDlgItem(dialog, id), on && one_field);
  for (int id : {IDC_LOG_RECORD_OP, IDC_LOG_RECORD_TEXT}) EnableWindow(GetDlgItem(dialog, id), on && !one_field);
}

INT_PTR CALLBACK LogFileFiltersDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  // Null until WM_INITDIALOG has stored the pointer, which is why that case takes the profile from
  // lparam instead.
  auto* profile = reinterpret_cast<AlertProfile*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(dialog, DWLP_USER, lparam);
      profile = reinterpret_cast<AlertProfile*>(lparam);
      for (int id : {IDC_GROUP, IDC_LOG_WHOLE_RECORD, IDC_LOG_ONE_FIELD}) SetControlBold(dialog, id);
      SendDlgItemMessageA(dialog, IDC_LOG_FIELD_TEXT, EM_LIMITTEXT, 79, 0);
      // Five digits can go past 999, so the real range check is left to Store.
      SendDlgItemMessageA(dialog, IDC_LOG_FIELD, EM_LIMITTEXT, 5, 0);
      if (profile) Load(dialog, profile->GetMonitorConfig());
      LogFileFilters_UpdateControls(dialog);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDC_LOG_WHOLE_RECORD:
        case IDC_LOG_ONE_FIELD:
          CheckRadioButton(dialog, IDC_LOG_ONE_FIELD, IDC_LOG_WHOLE_RECORD, LOWORD(wparam));
          LogFileFilters_UpdateControls(dialog);
          return TRUE;
        case IDC_LOG_FILTER_ENABLE:
          LogFileFilters_UpdateControls(dialog);
          return TRUE;
        case IDOK:
          // After a refused field number the dialog stays open, with the focus on that edit.
          if (profile && !Store(dialog, profile->GetMonitorConfig())) return TRUE;
          EndDialog(dialog, 1);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        case IDC_HELP_BUTTON:
          ShowHelp(dialog, 8021);
          return TRUE;
        default:
          return FALSE;
      }
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lparam);
      if (header->idFrom != IDC_LOG_FIELD_SPIN || header->code != UDN_DELTAPOS) return FALSE;
      StepEditNumber(dialog, IDC_LOG_FIELD, reinterpret_cast<NMUPDOWN*>(lparam)->iDelta, kFieldMin, kFieldMax);
      SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 1);  // the edit holds the value, not the up-down
      return TRUE;
    }
    default:
      return FALSE;
  }
}

}  // namespace vxalrt::editor
