// The dialogs of the three kinds of recovery step. Each edits a working
// copy and copies it into the step only on OK.
#include <windows.h>
#include <commdlg.h>

#include <cctype>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "editor_page.h"
#include "editor_res.h"
#include "recovery_page.h"
#include "select_system.h"

namespace vxalrt::editor {

namespace {

// Runs the modal dialogs for the program, service and reboot recovery steps. WM_INITDIALOG puts a
// StepEdit with a working copy on the window, commands change that copy, Accept writes it back to
// the step, and WM_DESTROY frees it. Delay, retries, up-down steps and the choice of a system are
// shared helpers. The service list's item data point into one static buffer, which has to stay
// filled as long as the list is read.
constexpr char kLocalSystem[] = "Local System";

// The step and its working copy, kept on the dialog window.
template <typename Step>
struct StepEdit {
  // Belongs to the caller and has to outlive the dialog; only Accept writes to it.
  Step* step;
  Step copy;
};

// Null before BeginEdit and after EndEdit. The cast is not checked, so a dialog must use the same
// Step type in all three calls.
template <typename Step>
StepEdit<Step>* EditOf(HWND dialog) {
  return reinterpret_cast<StepEdit<Step>*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

template <typename Step>
StepEdit<Step>* BeginEdit(HWND dialog, LPARAM lparam) {
  // Copies the whole step at once, so lparam must point to a real step of this type.
  auto* edit = new StepEdit<Step>{reinterpret_cast<Step*>(lparam), *reinterpret_cast<Step*>(lparam)};
  SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(edit));
  return edit;
}

template <typename Step>
void EndEdit(HWND dialog) {
  delete EditOf<Step>(dialog);
  // A message that comes after the delete then finds null and no dangling pointer.
  SetWindowLongPtrA(dialog, DWLP_USER, 0);
}

// OK once the checks pass: the working copy becomes the step.
template <typename Step>
INT_PTR Accept(HWND dialog, StepEdit<Step>* edit) {
  *edit->step = edit->copy;
  // The window is destroyed only after the dialog procedure has returned, so the edit is still
  // there until WM_DESTROY frees it.
  EndDialog(dialog, 1);
  return TRUE;
}

// Cancel and Help, alike in every step dialog; false for other commands.
bool OnCancelOrHelp(HWND dialog, int id, int help_id) {
  switch (id) {
    case IDCANCEL: EndDialog(dialog, 0); return true;
    case IDC_HELP_BUTTON: ShowHelp(dialog, help_id); return true;
    default: return false;
  }
}

void SetNumber(HWND dialog, int id, uint32_t value) {
  char text[32];
  snprintf(text, sizeof text, "%u", value);
  SetDlgItemTextA(dialog, id, text);
}

// The result is false in every case, so that a check can report and fail in one return statement.
bool Refuse(HWND dialog, int id, const char* message, const char* caption) {
  if (HWND control = GetDlgItem(dialog, id)) SetFocus(control);
  MessageBoxA(dialog, message, caption, MB_OK);
  return false;
}

// Delay and retries, where the dialog has them.
bool TakeDelayAndRetries(HWND dialog, uint32_t& delay, uint32_t& retries) {
  // A control the template does not have counts as passed and leaves its value alone, so one
  // routine serves dialogs with and without these fields.
  if (GetDlgItem(dialog, IDC_DELAY)) {
    uint32_t value = GetItemNumber(dialog, IDC_DELAY);
    if (value < 1 || value > 300)
      return Refuse(dialog, IDC_DELAY, "You must enter a valid Effect Delay (1 - 300).", "Invalid Data");
    // May be stored although the retries then fail. With delay 30 and retries 21 the copy holds
    // 30, the dialog stays open and the step itself is unchanged.
    delay = value;
  }
  if (GetDlgItem(dialog, IDC_RETRIES)) {
    uint32_t value = GetItemNumber(dialog, IDC_RETRIES);
    if (value < 1 || value > 20)
      return Refuse(dialog, IDC_RETRIES, "You must enter a valid Retry Count (1 - 20).", "Invalid Data");
    retries = value;
  }
  return true;
}

void ShowDelayAndRetries(HWND dialog, uint32_t delay, uint32_t retries) {
  // Four digits still allow 9999, so the real limits are checked on OK. Sent to a control that
  // does not exist, the message does nothing.
  SendDlgItemMessageA(dialog, IDC_DELAY, EM_LIMITTEXT, 4, 0);
  SendDlgItemMessageA(dialog, IDC_RETRIES, EM_LIMITTEXT, 4, 0);
  if (GetDlgItem(dialog, IDC_DELAY)) SetNumber(dialog, IDC_DELAY, delay);
  if (GetDlgItem(dialog, IDC_RETRIES)) SetNumber(dialog, IDC_RETRIES, retries);
}

bool OnStepSpin(HWND dialog, LPARAM lparam) {
  auto* header = reinterpret_cast<NMHDR*>(lparam);
  if (header->code != UDN_DELTAPOS) return false;
  int delta = reinterpret_cast<NMUPDOWN*>(lparam)->iDelta;
  // The bounds must agree with the checks made on OK: 1 to 300 for the delay and the warning time,
  // 1 to 20 for the retries.
  switch (header->idFrom) {
    case IDC_DELAY_SPIN: StepEditNumber(dialog, IDC_DELAY, delta, 1, 300); break;
    case IDC_RETRIES_SPIN: StepEditNumber(dialog, IDC_RETRIES, delta, 1, 20); break;
    case IDC_WARN_SPIN: StepEditNumber(dialog, IDC_WARN_TIME, delta, 1, 300); break;
    default: return false;
  }
  // Zero lets the up-down control go on with its own change of position; the sheet of digits in
  // the edit was already set by StepEditNumber.
  SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 0);
  return true;
}

// An empty server name means this machine. The words are for display only and are not stored as a
// server.
void ShowSystem(HWND dialog, const char* server) { SetDlgItemTextA(dialog, IDC_SYSTEM_NAME, server[0] ? server : kLocalSystem); }

bool IsFileNameChar(unsigned char c) {
  // A space, a slash or a colon is not accepted and so ends the name. The argument is unsigned
  // because isalnum is undefined for negative values other than EOF.
  return isalnum(c) || (c >= 33 && c <= 38) || c == '~' || c == '.' || c == '-' || c == '@' || c == '\\' || c == '_';
}

// Opens the file dialog at the program now in the edit. For "C:\Tools\run.exe /q" the last
// backslash gives folder "C:\Tools" and file "run.exe /q", and the loop cuts the latter at the
// space to "run.exe".
void BrowseProgram(HWND dialog) {
  char start_file[2048] = "";
  GetItemText(dialog, IDC_EXEC_COMMAND, start_file, sizeof start_file);
  char folder[MAX_PATH];
  // The starting folder when the command holds no backslash.
  snprintf(folder, sizeof folder, "%svxm_alrt\\", Context().base_folder);
  char file[2048];
  lstrcpynA(file, start_file, sizeof file);
  if (char* slash = strrchr(start_file, '\\')) {
    *slash = 0;
    // The slash is now a null, so start_file ends at the folder while slash + 1 still points to
    // the file name behind it.
    lstrcpynA(folder, start_file, sizeof folder);
    lstrcpynA(file, slash + 1, sizeof file);
  }
  // Arguments after the program name are dropped.
  for (char* p = file; *p; ++p) {
    if (!IsFileNameChar(static_cast<unsigned char>(*p))) {
      *p = 0;
      break;
    }
  }
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = dialog;
  // Pairs of label and pattern, each ended by a null. The list needs one more null at its end,
  // which the literal's own terminator supplies.
  ofn.lpstrFilter = "Executable Files (*.exe, *.com, *.bat)\0*.EXE;*.COM;*.BAT\0All Files (*.*)\0*.*\0";
  ofn.nFilterIndex = 1;
  // Used both ways: it offers the current name and receives the full path. After Cancel the edit
  // keeps its text.
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrInitialDir = folder;
  ofn.lpstrTitle = "Select an Executable File";
  ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  if (GetOpenFileNameA(&ofn)) SetDlgItemTextA(dialog, IDC_EXEC_COMMAND, file);
}

// Each of the three buffers must hold 256 bytes, the size used for copying back. They are changed
// only when the dialog ends with 1.
bool SelectSystem(HWND dialog, char* server, char* user, char* password) {
  SystemLogonRecord record{};
  lstrcpynA(record.system, server, sizeof record.system);
  lstrcpynA(record.user, user, sizeof record.user);
  lstrcpynA(record.password, password, sizeof record.password);
  INT_PTR result = DialogBoxParamA(Context().instance, MAKEINTRESOURCEA(IDD_SELECT_SYSTEM), dialog, SelectSystemDlg,
                                   reinterpret_cast<LPARAM>(&record));
  if (result == 1) {
    lstrcpynA(server, record.system, 256);
    lstrcpynA(user, record.user, 256);
    lstrcpynA(password, record.password, 256);
  }
  // Wipes the password on the stack after OK and Cancel alike, once it has been copied out.
  SecureZeroMemory(record.password, sizeof record.password);
  return result == 1;
}

// The service list's enumeration, kept while the item data point into it.
std::vector<unsigned char>& ServiceBuffer() {
  static std::vector<unsigned char> buffer;
  return buffer;
}

}  // namespace

// Fills the service list from the step's system and selects the service called `name`, or the
// first line if that is null or not found. The buffer is cleared first, so `name` must not point
// into it. With a null dialog that clearing is all it does, and the step is not read.
void FillNtServiceList(HWND dialog, const char* name, const ServiceRecoveryAction* step) {
  ServiceBuffer().clear();
  if (!dialog) return;
  HWND list = GetDlgItem(dialog, IDC_SERVICE_LIST);
  SendMessageA(list, CB_RESETCONTENT, 0, 0);
  bool remote = step->RecoverServiceServer[0] != 0;
  if (remote) {
    NETRESOURCEA resource{};
    resource.dwType = RESOURCETYPE_ANY;
    resource.lpRemoteName = const_cast<char*>(step->RecoverServiceServer);
    // Logs on to the remote system with the step's user before its service manager is opened. The
    // result is not tested: if the manager then cannot be opened, the list stays empty.
    WNetAddConnection2A(&resource, step->RecoverServicePassword, step->RecoverServiceUser, 0);
  }
  // Listing needs no more than enumeration rights.
  SC_HANDLE manager = OpenSCManagerA(remote ? step->RecoverServiceServer : nullptr, SERVICES_ACTIVE_DATABASEA,
                                     SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE);
  DWORD count = 0;
  if (manager) {
    DWORD needed = 0, resume = 0;
    std::vector<unsigned char>& buffer = ServiceBuffer();
    // Only a first try; when it is too small, the call reports how much more is needed.
    buffer.assign(36, 0);
    BOOL ok = EnumServicesStatusA(manager, SERVICE_WIN32, SERVICE_STATE_ALL,
                                  reinterpret_cast<ENUM_SERVICE_STATUSA*>(buffer.data()),
                                  static_cast<DWORD>(buffer.size()), &needed, &count, &resume);
    if (!ok && GetLastError() == ERROR_MORE_DATA) {
      // `needed` counts the bytes still lacking beyond the buffer, so both are added: 36 and 5000
      // give 5036.
      buffer.assign(buffer.size() + needed, 0);
      // Starts again at the first service; a kept position would leave out entries returned by the
      // first call, whose buffer has just been overwritten.
      resume = 0;
      ok = EnumServicesStatusA(manager, SERVICE_WIN32, SERVICE_STATE_ALL,
                               reinterpret_cast<ENUM_SERVICE_STATUSA*>(buffer.data()),
                               static_cast<DWORD>(buffer.size()), &needed, &count, &resume);
    }
    // If the second call fails too, for example because services were added in between, the list
    // is left empty and no half-filled entries are read.
    if (!ok) count = 0;
    CloseServiceHandle(manager);
  }
  // Fetched only now, as the larger assign above may have moved the buffer.
  auto* services = reinterpret_cast<ENUM_SERVICE_STATUSA*>(ServiceBuffer().data());
  for (DWORD i = 0; i < count; ++i) {
    LRESULT at = SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(services[i].lpDisplayName));
    // The line's index comes from CB_ADDSTRING, since a sorted list may insert anywhere. Only the
    // pointer is kept, which is why the buffer must outlive the list's use.
    SendMessageA(list, CB_SETITEMDATA, at, reinterpret_cast<LPARAM>(services[i].lpServiceName));
  }
  LRESULT lines = SendMessageA(list, CB_GETCOUNT, 0, 0), chosen = 0;
  for (LRESULT i = 0; i < lines && name; ++i) {
    auto* service = reinterpret_cast<const char*>(SendMessageA(list, CB_GETITEMDATA, i, 0));
    // Compares the service's own name, not the display name on the line, and with regard to case.
    if (service && strcmp(service, name) == 0) chosen = i;
  }
  SendMessageA(list, CB_SETCURSEL, chosen, 0);
  // Ends the connection made above, after the enumeration that needed it; TRUE closes it even if
  // something is still open on it.
  if (remote) WNetCancelConnection2A(step->RecoverServiceServer, 0, TRUE);
}

INT_PTR CALLBACK ExecRecoveryDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* edit = EditOf<ExecRecoveryAction>(dialog);
  switch (message) {
    case WM_INITDIALOG:
      edit = BeginEdit<ExecRecoveryAction>(dialog, lparam);
      SetControlBold(dialog, IDC_GROUP);
      SendDlgItemMessageA(dialog, IDC_EXEC_COMMAND, EM_LIMITTEXT, 255, 0);
      SetDlgItemTextA(dialog, IDC_EXEC_COMMAND, edit->copy.RecoverExecCmd);
      ShowDelayAndRetries(dialog, edit->copy.RecoverEffectDelay, edit->copy.RecoverAttemptCount);
      return TRUE;
    case WM_NOTIFY:
      return OnStepSpin(dialog, lparam) ? TRUE : FALSE;
    case WM_COMMAND:
      // Without the working copy there is nothing to edit, before WM_INITDIALOG as well as after
      // WM_DESTROY.
      if (!edit) return FALSE;
      switch (LOWORD(wparam)) {
        case IDC_EXEC_BROWSE: BrowseProgram(dialog); return TRUE;
        case IDOK: {
          // Goes into the copy before it is checked; a refused entry leaves the step as it was and
          // the dialog open.
          GetItemText(dialog, IDC_EXEC_COMMAND, edit->copy.RecoverExecCmd, sizeof edit->copy.RecoverExecCmd);
          if (!edit->copy.RecoverExecCmd[0]) {
            Refuse(dialog, IDC_EXEC_COMMAND, "You must enter a valid command line.", "Invalid command line");
            return TRUE;
          }
          if (!TakeDelayAndRetries(dialog, edit->copy.RecoverEffectDelay, edit->copy.RecoverAttemptCount)) return TRUE;
          return Accept(dialog, edit);
        }
      }
      return OnCancelOrHelp(dialog, LOWORD(wparam), 8042) ? TRUE : FALSE;
    case WM_DESTROY:
      EndEdit<ExecRecoveryAction>(dialog);
      return FALSE;
    default:
      return FALSE;
  }
}

INT_PTR CALLBACK ServiceRecoveryDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* edit = EditOf<ServiceRecoveryAction>(dialog);
  switch (message) {
    case WM_INITDIALOG:
      edit = BeginEdit<ServiceRecoveryAction>(dialog, lparam);
      SetControlBold(dialog, IDC_GROUP);
      ShowSystem(dialog, edit->copy.RecoverServiceServer);
      ShowDelayAndRetries(dialog, edit->copy.RecoverEffectDelay, edit->copy.RecoverAttemptCount);
      // Uses the server and logon of the copy, so the list matches the system name shown above.
      FillNtServiceList(dialog, edit->copy.RecoverServiceName, &edit->copy);
      return TRUE;
    case WM_NOTIFY:
      return OnStepSpin(dialog, lparam) ? TRUE : FALSE;
    case WM_COMMAND:
      if (!edit) return FALSE;
      switch (LOWORD(wparam)) {
        case IDC_SELECT_SYSTEM: {
          ServiceRecoveryAction& c = edit->copy;
          if (!SelectSystem(dialog, c.RecoverServiceServer, c.RecoverServiceUser, c.RecoverServicePassword)) return TRUE;
          ShowSystem(dialog, c.RecoverServiceServer);
          // Holds the selected name while the list is rebuilt: the item data point into the buffer
          // that FillNtServiceList clears first. A service of the same name on the new system is
          // then selected again.
          char name[256] = "";
          HWND list = GetDlgItem(dialog, IDC_SERVICE_LIST);
          LRESULT i = SendMessageA(list, CB_GETCURSEL, 0, 0);
          if (i != CB_ERR)
            if (auto* s = reinterpret_cast<const char*>(SendMessageA(list, CB_GETITEMDATA, i, 0))) lstrcpynA(name, s, sizeof name);
          FillNtServiceList(dialog, name, &c);
          return TRUE;
        }
        case IDOK: {
          ServiceRecoveryAction& c = edit->copy;
          HWND list = GetDlgItem(dialog, IDC_SERVICE_LIST);
          LRESULT i = SendMessageA(list, CB_GETCURSEL, 0, 0);
          // Cleared first, so that with no selection both stay empty and the check below refuses.
          c.RecoverServiceDesc[0] = 0;
          c.RecoverServiceName[0] = 0;
          if (i != CB_ERR) {
            char text[512] = "";
            // A text that does not fit into 512 bytes with its null stays empty and is refused
            // like no selection.
            if (SendMessageA(list, CB_GETLBTEXTLEN, i, 0) < static_cast<LRESULT>(sizeof text))
              SendMessageA(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
            lstrcpynA(c.RecoverServiceDesc, text, sizeof c.RecoverServiceDesc);
            // The line gives the description, the item data the service name. Both are taken now,
            // as the buffer is emptied when the dialog closes.
            if (auto* s = reinterpret_cast<const char*>(SendMessageA(list, CB_GETITEMDATA, i, 0)))
              lstrcpynA(c.RecoverServiceName, s, sizeof c.RecoverServiceName);
          }
          if (!c.RecoverServiceDesc[0]) {
            Refuse(dialog, IDC_SERVICE_LIST, "You must select a valid NT Service.", "Invalid Service Selection");
            return TRUE;
          }
          if (!TakeDelayAndRetries(dialog, c.RecoverEffectDelay, c.RecoverAttemptCount)) return TRUE;
          return Accept(dialog, edit);
        }
      }
      return OnCancelOrHelp(dialog, LOWORD(wparam), 8043) ? TRUE : FALSE;
    case WM_DESTROY:
      // With a null dialog this just empties the service buffer, as the list is no longer read.
      FillNtServiceList(nullptr, nullptr, nullptr);
      EndEdit<ServiceRecoveryAction>(dialog);
      return FALSE;
    default:
      return FALSE;
  }
}

INT_PTR CALLBACK RebootRecoveryDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* edit = EditOf<RebootRecoveryAction>(dialog);
  switch (message) {
    case WM_INITDIALOG:
      edit = BeginEdit<RebootRecoveryAction>(dialog, lparam);
      SetControlBold(dialog, IDC_GROUP);
      SendDlgItemMessageA(dialog, IDC_WARN_TEXT, EM_LIMITTEXT, 255, 0);
      SendDlgItemMessageA(dialog, IDC_WARN_TIME, EM_LIMITTEXT, 4, 0);
      ShowSystem(dialog, edit->copy.RecoverRebootServer);
      SetDlgItemTextA(dialog, IDC_WARN_TEXT, edit->copy.RecoverRebootWarning);
      SetNumber(dialog, IDC_WARN_TIME, edit->copy.RecoverRebootWarningTimer);
      CheckDlgButton(dialog, IDC_WARN_ENABLE, edit->copy.RecoverEnableWarning ? BST_CHECKED : BST_UNCHECKED);
      return TRUE;
    case WM_NOTIFY:
      return OnStepSpin(dialog, lparam) ? TRUE : FALSE;
    case WM_COMMAND:
      if (!edit) return FALSE;
      switch (LOWORD(wparam)) {
        case IDC_SELECT_SYSTEM: {
          RebootRecoveryAction& c = edit->copy;
          // There is no list here that depends on the system, so only the name shown needs
          // updating.
          if (SelectSystem(dialog, c.RecoverRebootServer, c.RecoverRebootUser, c.RecoverRebootPassword))
            ShowSystem(dialog, c.RecoverRebootServer);
          return TRUE;
        }
        case IDOK: {
          RebootRecoveryAction& c = edit->copy;
          c.RecoverEnableWarning = IsDlgButtonChecked(dialog, IDC_WARN_ENABLE) == BST_CHECKED;
          GetItemText(dialog, IDC_WARN_TEXT, c.RecoverRebootWarning, sizeof c.RecoverRebootWarning);
          // The text is required even with the warning switched off, and so is the time below.
          if (!c.RecoverRebootWarning[0]) {
            Refuse(dialog, IDC_WARN_TEXT, "You must enter a valid Warning Message.", "Invalid Data");
            return TRUE;
          }
          uint32_t seconds = GetItemNumber(dialog, IDC_WARN_TIME);
          // Both ends are allowed: 1 and 300 pass, 0 and 301 are refused and the copy keeps its
          // earlier time.
          if (seconds < 1 || seconds > 300) {
            Refuse(dialog, IDC_WARN_TIME, "You must enter a valid Warning Timer (1 - 300).", "Invalid Data");
            return TRUE;
          }
          c.RecoverRebootWarningTimer = seconds;
          return Accept(dialog, edit);
        }
      }
      return OnCancelOrHelp(dialog, LOWORD(wparam), 8041) ? TRUE : FALSE;
    case WM_DESTROY:
      EndEdit<RebootRecoveryAction>(dialog);
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace vxalrt::editor
