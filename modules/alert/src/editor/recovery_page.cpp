// The Recovery page: up to three steps the monitor takes while the device
// stays down. As the wizard's last page it also writes the program's mail
// settings that the Email Delivery Settings page collected.
#include "recovery_page.h"
#include "system_file_pages.h"

#include <cstring>

#include "editor_page.h"
#include "editor_res.h"

namespace vxalrt::editor {

namespace {

// Runs the wizard and property-sheet page that picks up to three recovery steps and stores them in
// the profile's RecoverySet. Each drop-down list holds the chosen kind as item data.
// UpdateControls turns the choices into enabled or hidden controls, and RecoveryPage_SyncSteps
// later copies them into the slots. That sync has to run before a step is configured or validated,
// because changing a list does not touch the plan by itself. g_page is one static state shared by
// the handlers, so it serves a single open page at a time.
PageState g_page;

struct Attempt {
  int group, text, list, configure;
};
constexpr Attempt kAttempts[3] = {
    {IDC_FIRST_GROUP, IDC_FIRST_TEXT, IDC_FIRST_LIST, IDC_FIRST_CONFIGURE},
    {IDC_SECOND_GROUP, IDC_SECOND_TEXT, IDC_SECOND_LIST, IDC_SECOND_CONFIGURE},
    {IDC_THIRD_GROUP, IDC_THIRD_TEXT, IDC_THIRD_LIST, IDC_THIRD_CONFIGURE},
};

bool IsEventMonitor(int type) { return type == MT_NT_EVENT || type == MT_SNMP_TRAP || type == MT_LOG_FILE; }

// Returns the kind stored with the selected entry, or -1 when nothing is selected.
// RecoveryPage_SyncSteps leaves a slot alone on -1, while UpdateControls treats it like any
// nonzero kind.
int ListKind(HWND page, int list_id) {
  HWND list = GetDlgItem(page, list_id);
  LRESULT i = SendMessageA(list, CB_GETCURSEL, 0, 0);
  return i == CB_ERR ? -1 : static_cast<int>(SendMessageA(list, CB_GETITEMDATA, i, 0));
}

// Each step opens the next one. With a first kind of 0 everything after the first list is
// disabled. With a nonzero first and a second of 0, the second list is usable, but its Configure
// button and the whole third group are not.
void UpdateControls(HWND page, AlertProfile* profile) {
  int first = ListKind(page, IDC_FIRST_LIST), second = ListKind(page, IDC_SECOND_LIST),
      third = ListKind(page, IDC_THIRD_LIST);
  EnableWindow(GetDlgItem(page, IDC_FIRST_CONFIGURE), first != 0);
  bool event = IsEventMonitor(profile->GetMonitorConfig()->GetMonitorType());
  // Event log, trap and log file monitors offer a single step, so the loop starts at index 1 and
  // hides the other two groups. The early return below then skips enabling controls that nobody
  // sees.
  for (int i = 1; i < 3; ++i)
    for (int id : {kAttempts[i].group, kAttempts[i].text, kAttempts[i].list, kAttempts[i].configure})
      ShowWindow(GetDlgItem(page, id), event ? SW_HIDE : SW_SHOW);
  if (event) return;
  for (int id : {IDC_SECOND_LIST, IDC_SECOND_TEXT, IDC_SECOND_GROUP}) EnableWindow(GetDlgItem(page, id), first != 0);
  bool two = first != 0 && second != 0;
  for (int id : {IDC_SECOND_CONFIGURE, IDC_THIRD_LIST, IDC_THIRD_TEXT, IDC_THIRD_GROUP})
    EnableWindow(GetDlgItem(page, id), two);
  EnableWindow(GetDlgItem(page, IDC_THIRD_CONFIGURE), two && third != 0);
}

void Configure(HWND page, AlertProfile* profile, int slot) {
  RecoverySet* plan = profile->GetMonitorConfig()->Recovery.get();
  // The slot may still hold the kind from before the user's last list change. Without this sync
  // the switch below would open the dialog of the old kind.
  RecoveryPage_SyncSteps(page, plan);
  RecoverySet::Slot& s = plan->slots[slot];
  bool short_form = slot == 0 && IsEventMonitor(profile->GetMonitorConfig()->GetMonitorType());
  int dialog = 0;
  DLGPROC proc = nullptr;
  switch (s.kind) {
    case RECOVER_RESTART_SERVICE:
      dialog = short_form ? IDD_SERVICE_RECOVERY_SHORT : IDD_SERVICE_RECOVERY;
      proc = ServiceRecoveryDlg;
      break;
    case RECOVER_EXEC_APPLICATION:
      dialog = short_form ? IDD_EXEC_RECOVERY_SHORT : IDD_EXEC_RECOVERY;
      proc = ExecRecoveryDlg;
      break;
    case RECOVER_REBOOT:
      dialog = IDD_REBOOT_RECOVERY;
      proc = RebootRecoveryDlg;
      break;
    default:
      return;
  }
  if (!s.step) return;
  // The slot keeps ownership of the step. The dialog borrows the pointer, which works because the
  // call is modal and returns before the plan is synced again from this page.
  DialogBoxParamA(Context().instance, MAKEINTRESOURCEA(dialog), page, proc, reinterpret_cast<LPARAM>(s.step.get()));
}

// The settings go to the program's INI once the wizard finishes.
void WritePendingMail() {
  char ini[MAX_PATH];
  lstrcpynA(ini, Context().base_folder, MAX_PATH);
  strncat(ini, "VEXLANE.INI", MAX_PATH - strlen(ini) - 1);
  const PendingMailSettings& mail = Editor().pending_mail;
  WritePrivateProfileStringA("eMail", "eMailType", mail.smtp ? "SMTP" : "MAPI", ini);
  WritePrivateProfileStringA("eMail", "SMTPServer", mail.server, ini);
  WritePrivateProfileStringA("eMail", "From", mail.from, ini);
  WritePrivateProfileStringA("eMail", "ReplyTo", mail.reply_to, ini);
  WritePrivateProfileStringA("eMail", "MAPIProfile", mail.mapi_profile, ini);
  WritePrivateProfileStringA("eMail", "MAPIPassword", mail.mapi_password, ini);
}

// Syncs, validates, then marks the profile applied. PSNRET_NOERROR is set first, so every early
// return has a defined answer. When validation fails on a plain apply, that answer stays and only
// SetApplied is skipped.
void Apply(HWND page, AlertProfile* profile, bool finish) {
  SetWindowLongPtrA(page, DWLP_MSGRESULT, PSNRET_NOERROR);
  // A second notification that arrives while this one is still at work, for example during a
  // message box, must not validate again. Each way out below has to clear the flag, or later
  // applies would be ignored.
  if (g_page.applying) return;
  g_page.applying = true;
  RecoverySet* plan = profile->GetMonitorConfig()->Recovery.get();
  RecoveryPage_SyncSteps(page, plan);
  // A sheet that is being rebuilt is stored without checks.
  if (!profile->GetRebuildSheet() && !RecoveryPage_Validate(page, plan, profile->GetEditMode())) {
    // A nonzero answer keeps the wizard open on Finish.
    if (finish) SetWindowLongPtrA(page, DWLP_MSGRESULT, TRUE);
    g_page.applying = false;
    return;
  }
  if (finish) WarnOpenTrapRecovery(page, profile);
  // This comes after validation, so a refused Finish writes nothing. Clearing the flag keeps a
  // later apply from writing the same settings again.
  if (IsWizard(profile) && Editor().mail_not_configured) {
    WritePendingMail();
    Editor().mail_not_configured = false;
  }
  profile->SetApplied(true);
  g_page.applying = false;
}

int BackPage(const AlertProfile*) { return kWizSnmpAlert; }

// The lambda runs once at static initialization, which lets the spec be const although it is
// filled field by field.
const PageSpec kSpec = [] {
  PageSpec spec;
  spec.shown = kShownRecovery;
  spec.help_id = 8039;
  spec.wizard_buttons = PSWIZB_BACK | PSWIZB_FINISH;
  spec.back_page = &BackPage;
  spec.applies = false;
  return spec;
}();

void OnInit(HWND page, AlertProfile* profile) {
  DecoratePage(page, {IDC_GROUP, IDC_FIRST_GROUP, IDC_SECOND_GROUP, IDC_THIRD_GROUP});
  MonitorConfig* config = profile->GetMonitorConfig();
  RecoverySet* plan = config->Recovery.get();
  // A new service monitor starts with restarting the service it watches.
  if (profile->GetEditMode() == 0 && config->MonitorType == MT_NT_SERVICE &&
      plan->slots[0].kind == RECOVER_NO_ACTION) {
    // The slot is set before the lists are filled, so the first list comes up with this kind
    // selected.
    auto* step = static_cast<ServiceRecoveryAction*>(plan->SetSlot(0, RECOVER_RESTART_SERVICE));
    if (step) {
      // The config's fields do not match the step's by name: HostPath supplies the service name,
      // HostName its description and HostDesc the server. lstrcpynA cuts longer text to the
      // target's size and terminates it.
      lstrcpynA(step->RecoverServiceName, config->HostPath, sizeof step->RecoverServiceName);
      lstrcpynA(step->RecoverServiceDesc, config->HostName, sizeof step->RecoverServiceDesc);
      lstrcpynA(step->RecoverServiceServer, config->HostDesc, sizeof step->RecoverServiceServer);
      lstrcpynA(step->RecoverServiceUser, config->UserName, sizeof step->RecoverServiceUser);
      lstrcpynA(step->RecoverServicePassword, config->Password, sizeof step->RecoverServicePassword);
    }
  }
  for (int i = 0; i < 3; ++i) FillRecoveryActionList(GetDlgItem(page, kAttempts[i].list), plan->slots[i].kind);
  UpdateControls(page, profile);
}

}  // namespace

void FillRecoveryActionList(HWND list, uint32_t kind) {
  struct Line {
    uint32_t kind;
    const char* text;
  };
  const Line kLines[] = {{RECOVER_NO_ACTION, "Take no action"},
                         {RECOVER_EXEC_APPLICATION, "Execute a program"},
                         {RECOVER_REBOOT, "Reboot a computer"},
                         {RECOVER_RESTART_SERVICE, "Restart a Windows NT service"}};
  SendMessageA(list, CB_RESETCONTENT, 0, 0);
  bool nt = IsWindowsNt();
  LRESULT chosen = 0;
  for (const Line& line : kLines) {
    if (line.kind == RECOVER_RESTART_SERVICE && !nt) continue;
    LRESULT i = SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.text));
    // ListKind reads the kind back from this item data, so the rest of the page never depends on
    // an entry's position or text.
    SendMessageA(list, CB_SETITEMDATA, i, line.kind);
    if (line.kind == kind) chosen = i;
  }
  SendMessageA(list, CB_SETCURSEL, chosen, 0);
}

void RecoveryPage_SyncSteps(HWND page, RecoverySet* plan) {
  for (int i = 0; i < 3; ++i) {
    int kind = ListKind(page, kAttempts[i].list);
    // Equal kinds are skipped so that a step the user has already configured is not replaced.
    // SetSlot is called only for a real change of kind.
    if (kind < 0 || static_cast<uint32_t>(kind) == plan->slots[i].kind) continue;
    plan->SetSlot(i, static_cast<uint32_t>(kind));
  }
}

// Checks the steps in order and stops at the first failure, handing FailCheck the Configure button
// of that step. A null plan passes, and reboot steps are not checked.
bool RecoveryPage_Validate(HWND page, RecoverySet* plan, uint32_t edit_mode) {
  if (!plan) return true;
  int index = SheetIndex(edit_mode, kEditRecovery, kWizRecovery);
  for (int i = 0; i < 3; ++i) {
    // Steps behind a "no action" are unreachable and may hold anything. With kinds restart, none,
    // execute, only the first is checked, and the empty command of the third does not matter.
    if (i >= 1 && plan->slots[0].kind == RECOVER_NO_ACTION) break;
    if (i >= 2 && plan->slots[1].kind == RECOVER_NO_ACTION) break;
    const RecoverySet::Slot& s = plan->slots[i];
    if (s.kind == RECOVER_RESTART_SERVICE) {
      // The cast relies on kind and step type agreeing, which is why callers sync the slots first.
      auto* step = static_cast<const ServiceRecoveryAction*>(s.step.get());
      if (!step || !step->RecoverServiceName[0])
        return FailCheck(page, index, kAttempts[i].configure,
                         "You must correctly configure the service recovery settings.");
    } else if (s.kind == RECOVER_EXEC_APPLICATION) {
      auto* step = static_cast<const ExecRecoveryAction*>(s.step.get());
      if (!step || !step->RecoverExecCmd[0])
        return FailCheck(page, index, kAttempts[i].configure,
                         "You must correctly configure the execute recovery settings.");
    }
  }
  return true;
}

INT_PTR CALLBACK RecoveryPageDlg(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      if (AlertProfile* profile = BeginPage(page, g_page, lparam)) OnInit(page, profile);
      return TRUE;
    case WM_DESTROY:
      UndecoratePage(page);
      return FALSE;
    case WM_COMMAND: {
      if (!g_page.profile) return FALSE;
      int id = LOWORD(wparam);
      for (int i = 0; i < 3; ++i) {
        // The notification code is not looked at, so any message from a list refreshes the
        // controls, a changed selection included.
        if (id == kAttempts[i].list) {
          UpdateControls(page, g_page.profile);
          return TRUE;
        }
        if (id == kAttempts[i].configure && HIWORD(wparam) == BN_CLICKED) {
          Configure(page, g_page.profile, i);
          return TRUE;
        }
      }
      return FALSE;
    }
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lparam);
      if (!g_page.profile) return FALSE;
      if (header->code == PSN_APPLY || header->code == PSN_WIZFINISH) {
        // Apply leaves its answer in DWLP_MSGRESULT. Returning TRUE makes the dialog manager pass
        // that value on to the property sheet.
        Apply(page, g_page.profile, header->code == PSN_WIZFINISH);
        return TRUE;
      }
      if (header->code == PSN_WIZNEXT) return FALSE;
      return HandlePageNotify(page, g_page, kSpec, header) ? TRUE : FALSE;
    }
    default:
      return FALSE;
  }
}

}  // namespace vxalrt::editor
