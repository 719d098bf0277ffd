// The shared part of the profile editor's pages.
#include "editor_page.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dialog_helpers.h"
#include "protocol_table.h"
#include "vx_ui.h"

namespace vxalrt::editor {

namespace {

// Shared by the pages and filled by SetEditorContext, which has to run before a page opens a
// dialog or shows help.
EditorContext g_context;
EditorState g_state;

constexpr char kPollMessage[] =
    "You must enter a valid polling frequency. The minimum polling frequency is 30 sec.";
constexpr char kFailMessage[] = "You must enter a valid minimum downtime required to trigger this alert.";

// A dialog procedure cannot return a notification result directly. The value goes here, and it
// counts only when the procedure then returns TRUE.
void Answer(HWND page, LONG_PTR value) { SetWindowLongPtrA(page, DWLP_MSGRESULT, value); }

}  // namespace

// The folder must end with a backslash, because the help path is appended as it is: "C:\App\"
// gives "C:\App\help\english\vxm_alrt.hlp". A null folder is taken as empty.
void SetEditorContext(HINSTANCE instance, const char* base_folder) {
  g_context.instance = instance;
  lstrcpynA(g_context.base_folder, base_folder ? base_folder : "", MAX_PATH);
  snprintf(g_context.help_file, sizeof g_context.help_file, "%shelp\\english\\vxm_alrt.hlp",
           g_context.base_folder);
}

const EditorContext& Context() { return g_context; }

EditorContext& MutableContext() { return g_context; }

EditorState& Editor() { return g_state; }

void ClearShownFlags() {
  for (bool& flag : g_state.shown) flag = false;
}

void MarkShown(ShownPage page) {
  // The range test keeps a value outside the flags from writing past the array; WasShown answers
  // false for one.
  if (page >= 0 && page < kShownCount) g_state.shown[page] = true;
}

bool WasShown(ShownPage page) { return page >= 0 && page < kShownCount && g_state.shown[page]; }

// Gives wizard indexes only; the edit sheet has a single monitor page. Protocol types share the
// host name page and are tested first, and a type not listed falls to the disk space page.
int GetPageIndex(int type) {
  if (IsProtocolMonitorType(type)) return kWizHostName;
  switch (type) {
    case MT_NT_EVENT: return kWizNtEvent;
    case MT_NT_SERVICE: return kWizNtService;
    case MT_ODBC: return kWizOdbc;
    case MT_URL: return kWizUrl;
    case MT_DNS: return kWizDns;
    case MT_SNMP_GET: return kWizSnmpGet;
    case MT_SNMP_TRAP: return kWizSnmpTrap;
    case MT_WINDOWS_SYSTEM: return kWizWindowsSystem;
    case MT_NETWARE_SERVER: return kWizNetware;
    case MT_FILE: return kWizFile;
    case MT_LOG_FILE: return kWizLogFile;
    default: return kWizDiskSpace;
  }
}

int MonitorPageIndex(const AlertProfile* profile) {
  if (!IsWizard(profile)) return kEditMonitor;
  return GetPageIndex(profile->GetMonitorConfig()->GetMonitorType());
}

// Turns to the page first, so that the control is visible when it gets the focus and the message
// appears over it. The result is false each time, which lets a check return this call directly.
bool FailCheck(HWND page, int sheet_index, int control_id, const char* message, const char* caption) {
  HWND sheet = GetParent(page);
  if (sheet) SendMessageA(sheet, PSM_SETCURSEL, static_cast<WPARAM>(sheet_index), 0);
  if (HWND control = GetDlgItem(page, control_id)) SetFocus(control);
  MessageBoxA(page, message, caption, MB_OK);
  // Set last, because turning the sheet sends PSN_KILLACTIVE and PSN_SETACTIVE, whose handlers
  // answer 0 and would overwrite it.
  Answer(page, PSNRET_INVALID_NOCHANGEPAGE);
  return false;
}

void SetControlBold(HWND dialog, int control_id) {
  if (HWND control = GetDlgItem(dialog, control_id))
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(VXUI_GetBoldFaceFont(dialog)), TRUE);
}

// Pages without the picture control are fine. Where it exists it gets subclassed, so WM_DESTROY
// must call UndecoratePage.
void DecoratePage(HWND page, std::initializer_list<int> bold_ids) {
  if (HWND picture = GetDlgItem(page, IDC_PAGE_PICTURE))
    VXUI_SubclassFancyBitmap(picture, VXUI_GetBitmapResource(11), VXUI_GetBitmapInstance());
  for (int id : bold_ids) SetControlBold(page, id);
}

void UndecoratePage(HWND page) {
  if (HWND picture = GetDlgItem(page, IDC_PAGE_PICTURE)) VXUI_UnsubclassWindow(picture);
}

// The buffer ends up as a valid string in each case: empty when the control is missing, cut to
// size - 1 characters when the text is too long.
void GetItemText(HWND dialog, int id, char* out, int size) {
  if (!out || size <= 0) return;
  out[0] = 0;
  GetDlgItemTextA(dialog, id, out, size);
  out[size - 1] = 0;
}

uint32_t GetItemNumber(HWND dialog, int id) {
  char text[2048];
  GetItemText(dialog, id, text, sizeof text);
  // Reads the leading digits: "45" gives 45, "12x" gives 12, and an empty or non-numeric text
  // gives 0, which the timing check refuses.
  return static_cast<uint32_t>(strtoul(text, nullptr, 10));
}

// An empty field keeps the stored password, so emptying the field does not remove it. The local
// copy is wiped with SecureZeroMemory, which the compiler may not optimize away.
void KeepOrTakePassword(HWND dialog, int id, char* stored, int size) {
  char text[2048];
  GetItemText(dialog, id, text, sizeof text);
  if (text[0]) lstrcpynA(stored, text, size);
  SecureZeroMemory(text, sizeof text);
}

// The number moves against the sign of delta, so a negative delta raises it.
void StepEditNumber(HWND dialog, int edit_id, int delta, int min_value, int max_value) {
  vxrep::StepNumericRangeField(dialog, edit_id, min_value, max_value, delta, vxrep::SpinDirection::kAgainstDelta);
}

// The item data carries the stored unit, 0 for seconds and 1 for minutes. The selection below uses
// the unit as a list position, so the order of the two entries must match their numbers. A
// negative unit selects minutes.
int FillTimeUnitCombo(HWND combo, int stored_unit) {
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  LRESULT i = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Seconds"));
  SendMessageA(combo, CB_SETITEMDATA, i, 0);
  i = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Minutes"));
  SendMessageA(combo, CB_SETITEMDATA, i, 1);
  SendMessageA(combo, CB_SETCURSEL, stored_unit < 0 ? 1 : stored_unit, 0);
  return 1;
}

void MonitorPage_LoadTiming(HWND page, const MonitorConfig* config) {
  // The combos are refilled on each load, and the reset inside keeps the two units from being
  // listed twice.
  FillTimeUnitCombo(GetDlgItem(page, IDC_POLL_UNIT), static_cast<int>(config->PollTimeUnit));
  FillTimeUnitCombo(GetDlgItem(page, IDC_FAIL_UNIT), static_cast<int>(config->FailTimeUnit));
  CheckDlgButton(page, IDC_UP_ALARM, config->UpAlarm ? BST_CHECKED : BST_UNCHECKED);
  char text[32];
  snprintf(text, sizeof text, "%d", static_cast<int>(config->PollTime));
  SetDlgItemTextA(page, IDC_POLL_VALUE, text);
  snprintf(text, sizeof text, "%d", static_cast<int>(config->FailTime));
  SetDlgItemTextA(page, IDC_FAIL_VALUE, text);
  SendDlgItemMessageA(page, IDC_POLL_VALUE, EM_LIMITTEXT, 5, 0);
  SendDlgItemMessageA(page, IDC_FAIL_VALUE, EM_LIMITTEXT, 5, 0);
}

namespace {

uint32_t SelectedUnit(HWND page, int combo_id) {
  HWND combo = GetDlgItem(page, combo_id);
  LRESULT i = SendMessageA(combo, CB_GETCURSEL, 0, 0);
  // With nothing selected, or no such combo on the page, the unit is minutes.
  if (i == CB_ERR) return 1;
  return static_cast<uint32_t>(SendMessageA(combo, CB_GETITEMDATA, i, 0));
}

}  // namespace

// Each value is stored only if its control is on the page. Without this test a page lacking the
// field would store 0 over the profile's value.
void MonitorPage_SaveTiming(HWND page, AlertProfile* profile) {
  MonitorConfig* config = profile->GetMonitorConfig();
  if (GetDlgItem(page, IDC_POLL_VALUE)) {
    config->PollTimeUnit = SelectedUnit(page, IDC_POLL_UNIT);
    config->PollTime = GetItemNumber(page, IDC_POLL_VALUE);
  }
  if (GetDlgItem(page, IDC_FAIL_VALUE)) {
    config->FailTimeUnit = SelectedUnit(page, IDC_FAIL_UNIT);
    config->FailTime = GetItemNumber(page, IDC_FAIL_VALUE);
  }
  if (GetDlgItem(page, IDC_UP_ALARM)) config->UpAlarm = IsDlgButtonChecked(page, IDC_UP_ALARM) == BST_CHECKED;
}

bool MonitorPage_ValidateTiming(HWND page, AlertProfile* profile) {
  const MonitorConfig* config = profile->GetMonitorConfig();
  int index = MonitorPageIndex(profile);
  if (GetDlgItem(page, IDC_POLL_VALUE)) {
    // Zero is refused in both units. In seconds 29 is refused and 30 passes; in minutes 1 is
    // enough, being 60 seconds.
    if (config->PollTime == 0 || (config->PollTime < 30 && config->PollTimeUnit != 1))
      return FailCheck(page, index, IDC_POLL_VALUE, kPollMessage);
  }
  if (GetDlgItem(page, IDC_FAIL_VALUE) && config->FailTime == 0)
    return FailCheck(page, index, IDC_FAIL_VALUE, kFailMessage);
  return true;
}

// False means the notification is not from a timing spin and the caller should go on with it.
bool MonitorPage_OnTimingSpin(HWND page, const NMHDR* header) {
  if (header->code != UDN_DELTAPOS) return false;
  int edit = header->idFrom == IDC_POLL_SPIN ? IDC_POLL_VALUE : header->idFrom == IDC_FAIL_SPIN ? IDC_FAIL_VALUE : 0;
  if (!edit) return false;
  const NMUPDOWN* spin = reinterpret_cast<const NMUPDOWN*>(header);
  StepEditNumber(page, edit, spin->iDelta, kTimingMin, kTimingMax);
  Answer(page, 0);
  return true;
}

namespace {
int AudioPage(const AlertProfile*) { return kWizAudio; }
int GeneralPage(const AlertProfile*) { return kWizGeneral; }
}  // namespace

// Monitor pages share their place in the wizard, between General and Audio, so only the help id,
// the functions and the activation hook vary.
PageSpec MonitorPageSpec(int help_id, void (*save)(HWND, AlertProfile*), bool (*validate)(HWND, AlertProfile*),
                         void (*on_activate)(HWND, AlertProfile*)) {
  PageSpec spec;
  spec.shown = kShownMonitor;
  spec.help_id = help_id;
  spec.save = save;
  spec.validate = validate;
  spec.next_page = &AudioPage;
  spec.back_page = &GeneralPage;
  spec.on_activate = on_activate;
  return spec;
}

bool IsWindowsNt() {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  // A failed version query counts as NT.
  if (!GetVersionExA(&info)) return true;
#pragma GCC diagnostic pop
  return info.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

PageSpec AlertPageSpec(ShownPage shown, int help_id, void (*save)(HWND, AlertProfile*),
                       bool (*validate)(HWND, AlertProfile*), int (*next_page)(const AlertProfile*),
                       int (*back_page)(const AlertProfile*)) {
  PageSpec spec;
  spec.shown = shown;
  spec.help_id = help_id;
  spec.save = save;
  spec.validate = validate;
  spec.next_page = next_page;
  spec.back_page = back_page;
  // Makes the page's Apply and Cancel set or clear the profile's applied mark in HandlePageNotify.
  spec.applies = true;
  return spec;
}

// In WM_INITDIALOG a property sheet passes the page's PROPSHEETPAGE, whose lParam carries the
// profile. The profile is only borrowed, and its null is kept so that later notifications are
// ignored.
AlertProfile* BeginPage(HWND, PageState& state, LPARAM init_lparam) {
  const PROPSHEETPAGEA* sheet_page = reinterpret_cast<const PROPSHEETPAGEA*>(init_lparam);
  state.profile = sheet_page ? reinterpret_cast<AlertProfile*>(sheet_page->lParam) : nullptr;
  state.applying = false;
  return state.profile;
}

void GoToPage(HWND page, int index) { SendMessageA(GetParent(page), PSM_SETCURSEL, static_cast<WPARAM>(index), 0); }

void ShowHelp(HWND window, int context) {
  WinHelpA(window, g_context.help_file, HELP_CONTEXT, static_cast<ULONG_PTR>(context));
}

// True means the notification was handled and its answer is in DWLP_MSGRESULT. The timing spins
// come first, so pages that have them need no code of their own.
bool HandlePageNotify(HWND page, PageState& state, const PageSpec& spec, const NMHDR* header) {
  AlertProfile* profile = state.profile;
  if (!profile) return false;
  if (MonitorPage_OnTimingSpin(page, header)) return true;
  switch (header->code) {
    case PSN_SETACTIVE:
      // Posted rather than sent, so that the sheet finishes changing pages before its buttons are
      // set. Outside the wizard the visit is recorded instead, for WasShown.
      if (IsWizard(profile)) PostMessageA(GetParent(page), PSM_SETWIZBUTTONS, 0, spec.wizard_buttons);
      else MarkShown(spec.shown);
      if (spec.on_activate) spec.on_activate(page, profile);
      Answer(page, 0);
      return true;
    case PSN_KILLACTIVE:
      state.applying = false;
      Answer(page, 0);
      return true;
    case PSN_WIZNEXT: {
      // The save has to come before the check, because the checks read the settings and not the
      // controls.
      if (spec.save) spec.save(page, profile);
      if (spec.validate && !spec.validate(page, profile)) {
        // The check turned the sheet already; the wizard stays there.
        Answer(page, -1);
        return true;
      }
      // A negative page means there is nowhere to go, and the wizard stays where it is.
      int next = spec.next_page ? spec.next_page(profile) : -1;
      if (next >= 0) GoToPage(page, next);
      // The page was set explicitly: the sheet's own Next order is not used.
      Answer(page, -1);
      return true;
    }
    // Back neither saves nor checks, so an unfinished entry does not hold the user on the page.
    case PSN_WIZBACK: {
      int back = spec.back_page ? spec.back_page(profile) : -1;
      if (back >= 0) GoToPage(page, back);
      Answer(page, -1);
      return true;
    }
    case PSN_APPLY:
    case PSN_WIZFINISH: {
      // Success is the starting answer; a refusal below overwrites it through FailCheck.
      Answer(page, PSNRET_NOERROR);
      // The check may turn pages and show a message box, during which another apply can arrive.
      // That inner one returns here with the success answer and does no work.
      if (state.applying) return true;
      state.applying = true;
      if (spec.save) spec.save(page, profile);
      // A profile marked for a rebuild of the sheet is saved but not checked.
      if (!profile->GetRebuildSheet() && spec.validate && !spec.validate(page, profile)) {
        state.applying = false;
        if (header->code == PSN_WIZFINISH) Answer(page, TRUE);  // a nonzero answer keeps the wizard open
        return true;
      }
      // Reached only when the save is done and no check has refused, so a refused page does not
      // mark the profile.
      if (spec.applies) profile->SetApplied(true);
      state.applying = false;
      return true;
    }
    case PSN_RESET:
      if (spec.applies) profile->SetApplied(false);
      return true;
    case PSN_HELP:
      ShowHelp(page, spec.help_id);
      return true;
    default:
      return false;
  }
}

}  // namespace vxalrt::editor
