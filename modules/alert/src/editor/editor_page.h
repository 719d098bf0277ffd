// What every page of the profile editor shares: the page's own state, the
// editor-wide state of one sheet run, the failed-check helper, the timing
// group of the monitor pages, the page decoration and one handler for the
// property-sheet notifications, so that a page file holds only its
// controls, its save and its check.
//
// Life cycle: the module sets the editor context once (instance, folders);
// a sheet run begins when the General page is created (it clears the shown
// flags) and ends when the sheet returns. All of it runs in the GUI thread,
// and one editor is open at a time.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <cstdint>
#include <initializer_list>

#include "alert_profile.h"

namespace vxalrt::editor {

// Pages of the add wizard, by index.
enum WizardPage : int {
  kWizGeneral = 0,
  kWizDiskSpace = 1,
  kWizDns = 2,
  kWizNtEvent = 3,
  kWizHostName = 4,
  kWizNtService = 5,
  kWizOdbc = 6,
  kWizUrl = 7,
  kWizSnmpGet = 8,
  kWizSnmpTrap = 9,
  kWizWindowsSystem = 10,
  kWizNetware = 11,
  kWizFile = 12,
  kWizLogFile = 13,
  kWizAudio = 14,
  kWizEmail = 15,
  kWizEmailDelivery = 16,
  kWizPager = 17,
  kWizSnmpAlert = 18,
  kWizRecovery = 19,
  kWizPageCount = 20,
};

// Pages of the edit sheet, by index.
enum EditPage : int {
  kEditGeneral = 0,
  kEditMonitor = 1,
  kEditAudio = 2,
  kEditEmail = 3,
  kEditPager = 4,
  kEditSnmpAlert = 5,
  kEditRecovery = 6,
  kEditPageCount = 7,
};

// The pages whose checks the whole-profile check runs when they were not
// shown in an edit sheet.
enum ShownPage : int {
  kShownMonitor = 0,
  kShownAudio,
  kShownEmail,
  kShownPager,
  kShownSnmpAlert,
  kShownRecovery,
  kShownCount,
  kShownNone = -1,
};

// The ids every page shares.
constexpr int IDC_PAGE_PICTURE = 1089;
constexpr int IDC_PAGE_GROUP = 9070;
constexpr int IDC_PAGE_GROUP2 = 9071;
constexpr int IDC_POLL_VALUE = 1092;
constexpr int IDC_POLL_SPIN = 1122;
constexpr int IDC_POLL_UNIT = 1053;
constexpr int IDC_FAIL_VALUE = 1093;
constexpr int IDC_FAIL_SPIN = 1036;
constexpr int IDC_FAIL_UNIT = 1091;
constexpr int IDC_UP_ALARM = 1017;

constexpr char kInvalidProfileData[] = "Invalid Profile Data";
constexpr int kTimingMin = 1;
constexpr int kTimingMax = 14440;

// Where the editor finds its templates, help file and the program's INI.
struct EditorContext {
  HINSTANCE instance = nullptr;
  char base_folder[MAX_PATH] = "";  // program folder, ends with a backslash
  char help_file[MAX_PATH] = "";
  // Writes the profile's INIT status-log entry after a new ProfileID; none
  // outside the module.
  void (*log_init_entry)(const AlertProfile* profile, uint32_t previous_id) = nullptr;
  // MonitoringDisabled of the module: all monitoring switched off.
  bool (*monitoring_disabled)() = nullptr;
};
void SetEditorContext(HINSTANCE instance, const char* base_folder);
EditorContext& MutableContext();
const EditorContext& Context();

// The program's mail settings that the Email Delivery Settings page
// collects and the Recovery page writes when the wizard finishes.
struct PendingMailSettings {
  bool smtp = true;
  char server[256] = "";
  char from[256] = "";
  char reply_to[256] = "";
  char mapi_profile[256] = "";
  char mapi_password[81] = "";  // the stored (scrambled) form, 80 hex digits
};

// State of one sheet run, module-wide.
struct EditorState {
  bool shown[kShownCount] = {};
  bool rebuild_pending = false;
  RECT sheet_rect = {};
  int last_chooser_index = 0;
  // Set by the add wizard's owner before the wizard opens: the program's
  // [eMail] settings are missing or still the built-in defaults.
  bool mail_not_configured = false;
  PendingMailSettings pending_mail;
};
EditorState& Editor();
void ClearShownFlags();
void MarkShown(ShownPage page);
bool WasShown(ShownPage page);

// One per page procedure.
struct PageState {
  AlertProfile* profile = nullptr;
  bool applying = false;
};

// Edit mode 1 is the edit sheet; every other mode is the add wizard.
inline bool IsEditSheet(uint32_t edit_mode) { return edit_mode == 1; }
inline bool IsWizard(const AlertProfile* profile) { return !profile || !IsEditSheet(profile->GetEditMode()); }
// The sheet index of a page: its edit-sheet index or its wizard index.
inline int SheetIndex(uint32_t edit_mode, int edit_index, int wizard_index) {
  return IsEditSheet(edit_mode) ? edit_index : wizard_index;
}
// Whether the system is of the NT family; a failed query counts as yes.
bool IsWindowsNt();
// Wizard index of a monitor type's page (protocol types share one page).
int GetPageIndex(int monitor_type);
// Where the monitor page of the profile stands in the running sheet.
int MonitorPageIndex(const AlertProfile* profile);

// A refused field: turns the sheet (the page's parent) to sheet_index,
// focuses control_id on the page, shows the message (owner the page),
// answers PSNRET_INVALID_NOCHANGEPAGE through DWLP_MSGRESULT and returns
// false, so a check can `return FailCheck(...)`.
bool FailCheck(HWND page, int sheet_index, int control_id, const char* message,
               const char* caption = kInvalidProfileData);

// The common decoration: picture 1089 from the user-interface library's
// picture 11, and the bold font on the given labels. UndecoratePage on
// WM_DESTROY.
void DecoratePage(HWND page, std::initializer_list<int> bold_ids);
void UndecoratePage(HWND page);
void SetControlBold(HWND dialog, int control_id);

// Text of a control, cut to the buffer. Number of an edit as unsigned
// decimal (0 when empty or not a number).
void GetItemText(HWND dialog, int id, char* out, int size);
uint32_t GetItemNumber(HWND dialog, int id);
// A password edit is shown empty; an empty entry keeps the stored
// password, any other replaces it.
void KeepOrTakePassword(HWND dialog, int id, char* stored, int size);
// Spinner step of an edit not attached to its up-down: a negative delta
// adds one, any other subtracts one; the result is kept within min..max.
void StepEditNumber(HWND dialog, int edit_id, int delta, int min_value, int max_value);

// Timing group.
int FillTimeUnitCombo(HWND combo, int stored_unit);
void MonitorPage_LoadTiming(HWND page, const MonitorConfig* config);
void MonitorPage_SaveTiming(HWND page, AlertProfile* profile);
bool MonitorPage_ValidateTiming(HWND page, AlertProfile* profile);
// UDN_DELTAPOS of up-down 1122 or 1036; true when it was one of them.
bool MonitorPage_OnTimingSpin(HWND page, const NMHDR* header);

// What a page tells the shared notification handler.
struct PageSpec {
  ShownPage shown = kShownNone;  // flag set on activation in the edit sheet
  int help_id = 0;
  DWORD wizard_buttons = PSWIZB_BACK | PSWIZB_NEXT;
  void (*save)(HWND page, AlertProfile* profile) = nullptr;
  bool (*validate)(HWND page, AlertProfile* profile) = nullptr;
  // Wizard page after a passed Next, and the page Back goes to; -1 for
  // none (the page stays).
  int (*next_page)(const AlertProfile* profile) = nullptr;
  int (*back_page)(const AlertProfile* profile) = nullptr;
  // A passed Apply (or Finish) tells the owner that the profile changed;
  // Cancel tells it that it did not.
  bool applies = false;
  // Called on activation after the shown flag or the wizard buttons.
  void (*on_activate)(HWND page, AlertProfile* profile) = nullptr;
};

// The spec of a monitor page: Next goes to the Audio Alert page, Back to
// the General page, activation marks the monitor page shown.
PageSpec MonitorPageSpec(int help_id, void (*save)(HWND, AlertProfile*), bool (*validate)(HWND, AlertProfile*),
                         void (*on_activate)(HWND, AlertProfile*) = nullptr);

// The spec of an alert page: a passed Apply or Finish tells the owner the
// profile changed.
PageSpec AlertPageSpec(ShownPage shown, int help_id, void (*save)(HWND, AlertProfile*),
                       bool (*validate)(HWND, AlertProfile*), int (*next_page)(const AlertProfile*),
                       int (*back_page)(const AlertProfile*));

// Keeps the profile from the page's PROPSHEETPAGE and clears the apply
// flag; call first on WM_INITDIALOG.
AlertProfile* BeginPage(HWND page, PageState& state, LPARAM init_lparam);
// Answers the property-sheet notifications of the page contract and the
// timing spinners. Returns true when the notification was handled (the
// dialog procedure then returns TRUE); its answer is in DWLP_MSGRESULT.
bool HandlePageNotify(HWND page, PageState& state, const PageSpec& spec, const NMHDR* header);
// Moves the wizard to a page.
void GoToPage(HWND page, int index);
// Opens the module help at a context.
void ShowHelp(HWND window, int context);

}  // namespace vxalrt::editor
