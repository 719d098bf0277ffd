// The SNMP Trap monitor page: which trap types are forwarded, and from
// which agent addresses.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "editor_page.h"
#include "editor_res.h"
#include "system_file_page_ids.h"
#include "system_file_pages.h"

namespace vxalrt::editor {

namespace {

// Edits two filters of a trap monitor, one by trap type and one by sender address, each with a
// pair of radio buttons and a list. The address list holds plain text, while a trap type line
// shows a label and owns its stored entry as a heap copy in the item data. Edits stay in the
// controls until Save copies both lists and both switches to the configuration, which Validate
// then checks. Code that removes trap type lines has to free their copies first.
PageState g_page;

constexpr char kTrapMonitor[] = "SNMP Trap Monitor";

const PageSpec kSpec = MonitorPageSpec(8032, &SnmpTrapPage_Save, &SnmpTrapPage_Validate);

bool Checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }

int Lines(HWND list) { return static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0)); }

// Each trap type line owns a copy of its entry.
char* EntryOf(HWND list, int line) {
  LRESULT data = SendMessageA(list, LB_GETITEMDATA, line, 0);
  return data == LB_ERR ? nullptr : reinterpret_cast<char*>(data);
}

// `added` affects only the wording of the label, never the stored entry.
void AddTrapLine(HWND list, const char* entry, bool added) {
  char label[128];
  TrapTypeLabel(entry, added, label, sizeof label);
  LRESULT at = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label));
  // The copy lets the line outlive the caller's string, which may be a dialog record on the stack.
  // It is released by RemoveSelected or FreeTrapLines.
  SendMessageA(list, LB_SETITEMDATA, at, reinterpret_cast<LPARAM>(_strdup(entry)));
}

// The list box knows nothing of the heap copies, so they are freed before LB_RESETCONTENT discards
// the pointers to them.
void FreeTrapLines(HWND list) {
  for (int i = 0, n = Lines(list); i < n; ++i) free(EntryOf(list, i));
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
}

// Pass true for the trap type list, whose lines own heap copies, and false for the address list,
// whose item data are never set.
void RemoveSelected(HWND list, bool owns_entries) {
  LRESULT line = SendMessageA(list, LB_GETCURSEL, 0, 0);
  if (line == LB_ERR) return;
  if (owns_entries) free(EntryOf(list, static_cast<int>(line)));
  SendMessageA(list, LB_DELETESTRING, line, 0);
  int left = Lines(list);
  if (left > 0) SendMessageA(list, LB_SETCURSEL, line < left ? line : left - 1, 0);
}

void AddTrapType(HWND page) {
  TrapEntryRecord record{};
  if (DialogBoxParamA(Context().instance, MAKEINTRESOURCEA(IDD_SELECT_TRAP_TYPE), page, SelectTrapTypeDlg,
                      reinterpret_cast<LPARAM>(&record)) != 1)
    return;
  HWND list = GetDlgItem(page, IDC_TRAP_TYPES);
  // Entries are compared and not labels, since different entries can share a label: "s2" and
  // "s2:1" both read "A Link went Down (type=2)".
  for (int i = 0, n = Lines(list); i < n; ++i) {
    const char* entry = EntryOf(list, i);
    if (entry && strcmp(entry, record.text) == 0) {
      MessageBoxA(page, "You have specified a trap type that has already been selected.", "Bad Type Data", MB_OK);
      return;
    }
  }
  AddTrapLine(list, record.text, true);
}

void AddAddress(HWND page) {
  TrapEntryRecord record{};
  if (DialogBoxParamA(Context().instance, MAKEINTRESOURCEA(IDD_ENTER_IP_ADDRESS), page, EnterIpAddressDlg,
                      reinterpret_cast<LPARAM>(&record)) != 1)
    return;
  HWND list = GetDlgItem(page, IDC_TRAP_ADDRESSES);
  // A start index of -1 searches the whole list. The match covers the full text and ignores case.
  if (SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(record.text)) != LB_ERR) {
    MessageBoxA(page, "You have specified an address that has already been selected", "Bad Address Data", MB_OK);
    return;
  }
  SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(record.text));
}

}  // namespace

void TrapTypeLabel(const char* entry, bool added, char* out, int size) {
  static constexpr const char* kLabels[] = {"SNMP Service Started (type=0)", "SNMP Service Restarted (type=1)",
                                            "A Link went Down (type=2)",     "A Link came Up (type=3)",
                                            "Message Failed Authentication (type=4)",
                                            "Connection to EGP node lost (type=5)"};
  // The first character is skipped unchecked, and atoi stops at the colon: "s6:12" gives type 6
  // and specific 12, shown as "Enterprise Specific (type=6, spec=12)". Without a colon the
  // specific number is 0. An empty entry becomes type -1 and is labelled unknown.
  int type = entry[0] ? atoi(entry + 1) : -1;
  const char* colon = strchr(entry, ':');
  int specific = colon ? atoi(colon + 1) : 0;
  if (type == 4 && added) snprintf(out, static_cast<size_t>(size), "SNMP Message Failed Authentication (type=4)");
  else if (type >= 0 && type <= 5) snprintf(out, static_cast<size_t>(size), "%s", kLabels[type]);
  else if (type == 6) snprintf(out, static_cast<size_t>(size), "Enterprise Specific (type=6, spec=%d)", specific);
  // An edited file can hold any number; it is shown and kept as it is.
  else snprintf(out, static_cast<size_t>(size), "Unknown (type=%d)", type);
}

void SnmpTrapPage_ShowTrapTypes(HWND page, const StringList& types) {
  HWND list = GetDlgItem(page, IDC_TRAP_TYPES);
  // Frees the lines of an earlier fill, so this can be called again on a filled list.
  FreeTrapLines(list);
  for (const std::string& entry : types) AddTrapLine(list, entry.c_str(), false);
}

void SnmpTrapPage_ShowAddresses(HWND page, const StringList& addresses) {
  HWND list = GetDlgItem(page, IDC_TRAP_ADDRESSES);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  for (const std::string& address : addresses)
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(address.c_str()));
}

// Returns the entries behind the lines and not their labels, so a type without a known label goes
// through load and save unchanged.
void SnmpTrapPage_ReadTrapTypes(HWND page, StringList* types) {
  HWND list = GetDlgItem(page, IDC_TRAP_TYPES);
  types->clear();
  for (int i = 0, n = Lines(list); i < n; ++i)
    if (const char* entry = EntryOf(list, i)) types->push_back(entry);
}

void SnmpTrapPage_ReadAddresses(HWND page, StringList* addresses) {
  HWND list = GetDlgItem(page, IDC_TRAP_ADDRESSES);
  addresses->clear();
  for (int i = 0, n = Lines(list); i < n; ++i) {
    // LB_GETTEXTLEN does not count the closing null that LB_GETTEXT writes, hence the extra
    // character. The resize below removes it again and cuts the address to 255 characters.
    std::string text(static_cast<size_t>(SendMessageA(list, LB_GETTEXTLEN, i, 0)) + 1, '\0');
    SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()));
    text.resize(strnlen(text.c_str(), 255));
    addresses->push_back(text);
  }
}

// Has to run after each change of a radio button, a selection or a list. Remove needs both its
// filter switched on and a selected line. A disabled list keeps its lines, so switching a filter
// off and on again loses nothing.
void SnmpTrapPage_UpdateControls(HWND page) {
  struct Group {
    int radio, list, add, remove;
  };
  for (const Group& g : {Group{IDC_TRAP_SOME_TYPES, IDC_TRAP_TYPES, IDC_TRAP_TYPE_ADD, IDC_TRAP_TYPE_REMOVE},
                         Group{IDC_TRAP_SOME_ADDRESSES, IDC_TRAP_ADDRESSES, IDC_TRAP_ADDRESS_ADD,
                               IDC_TRAP_ADDRESS_REMOVE}}) {
    bool on = Checked(page, g.radio);
    bool selected = SendDlgItemMessageA(page, g.list, LB_GETCURSEL, 0, 0) != LB_ERR;
    EnableWindow(GetDlgItem(page, g.list), on);
    EnableWindow(GetDlgItem(page, g.add), on);
    EnableWindow(GetDlgItem(page, g.remove), on && selected);
  }
}

void SnmpTrapPage_Save(HWND page, AlertProfile* profile) {
  MonitorConfig* config = profile->GetMonitorConfig();
  // This monitor has no host to enter, so both host fields receive the same fixed text.
  config->SetHostPath(kTrapMonitor);
  config->SetHostName(kTrapMonitor);
  config->EnableSNMPTrapIPFilter = Checked(page, IDC_TRAP_SOME_ADDRESSES);
  config->EnableSNMPTrapOIDFilter = Checked(page, IDC_TRAP_SOME_TYPES);
  // The lists are stored even while their filters are off, so they are there again when the page
  // is next opened.
  SnmpTrapPage_ReadTrapTypes(page, &config->TrapTypes);
  SnmpTrapPage_ReadAddresses(page, &config->TrapAddresses);
  MonitorPage_SaveTiming(page, profile);
}

// An empty list is refused only while its own filter is on; with the filter off it passes.
bool SnmpTrapPage_Validate(HWND page, AlertProfile* profile) {
  const MonitorConfig* config = profile->GetMonitorConfig();
  int index = MonitorPageIndex(profile);
  if (config->EnableSNMPTrapOIDFilter && config->TrapTypes.empty())
    return FailCheck(page, index, 0, "You must specify at least one trap type to enable trap type filtering.");
  if (config->EnableSNMPTrapIPFilter && config->TrapAddresses.empty())
    return FailCheck(page, index, 0, "You must specify at least one IP address to enable IP address filtering.");
  return MonitorPage_ValidateTiming(page, profile);
}

void WarnOpenTrapRecovery(HWND owner, const AlertProfile* profile) {
  const MonitorConfig* config = profile->GetMonitorConfig();
  // The trap type filter plays no part here: only the address filter limits who can send. The
  // message appears only if at least one recovery slot holds an action.
  if (config->MonitorType != MT_SNMP_TRAP || config->EnableSNMPTrapIPFilter || !config->Recovery) return;
  bool has_step = false;
  for (const auto& slot : config->Recovery->slots) has_step |= slot.kind != RECOVER_NO_ACTION;
  if (!has_step) return;
  MessageBoxA(owner,
              "Any computer can send the traps this profile forwards, so its recovery steps will not run. "
              "Recovery runs only for traps from the addresses listed under \"Only Forward Traps from these IP "
              "Addresses\".",
              kTrapMonitor, MB_OK | MB_ICONEXCLAMATION);
}

INT_PTR CALLBACK SnmpTrapPageDlg(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      if (AlertProfile* profile = BeginPage(page, g_page, lparam)) {
        DecoratePage(page, {IDC_GROUP});
        const MonitorConfig* config = profile->GetMonitorConfig();
        SnmpTrapPage_ShowTrapTypes(page, config->TrapTypes);
        SnmpTrapPage_ShowAddresses(page, config->TrapAddresses);
        CheckRadioButton(page, IDC_TRAP_ALL_TYPES, IDC_TRAP_SOME_TYPES,
                         config->EnableSNMPTrapOIDFilter ? IDC_TRAP_SOME_TYPES : IDC_TRAP_ALL_TYPES);
        CheckRadioButton(page, IDC_TRAP_ALL_ADDRESSES, IDC_TRAP_SOME_ADDRESSES,
                         config->EnableSNMPTrapIPFilter ? IDC_TRAP_SOME_ADDRESSES : IDC_TRAP_ALL_ADDRESSES);
        SnmpTrapPage_UpdateControls(page);
      }
      return TRUE;
    case WM_DESTROY:
      // The heap copies must be freed while the list box still exists, for they can be reached
      // only through its lines.
      FreeTrapLines(GetDlgItem(page, IDC_TRAP_TYPES));
      UndecoratePage(page);
      return FALSE;
    case WM_COMMAND: {
      int id = LOWORD(wparam);
      switch (id) {
        case IDC_TRAP_ALL_TYPES:
        case IDC_TRAP_SOME_TYPES:
          CheckRadioButton(page, IDC_TRAP_ALL_TYPES, IDC_TRAP_SOME_TYPES, id);
          break;
        case IDC_TRAP_ALL_ADDRESSES:
        case IDC_TRAP_SOME_ADDRESSES:
          CheckRadioButton(page, IDC_TRAP_ALL_ADDRESSES, IDC_TRAP_SOME_ADDRESSES, id);
          break;
        // Notifications from the lists change nothing themselves, but they must reach the update
        // below so that Remove follows the selection.
        case IDC_TRAP_TYPES:
        case IDC_TRAP_ADDRESSES:
          break;
        case IDC_TRAP_TYPE_ADD: AddTrapType(page); break;
        case IDC_TRAP_TYPE_REMOVE: RemoveSelected(GetDlgItem(page, IDC_TRAP_TYPES), true); break;
        case IDC_TRAP_ADDRESS_ADD: AddAddress(page); break;
        case IDC_TRAP_ADDRESS_REMOVE: RemoveSelected(GetDlgItem(page, IDC_TRAP_ADDRESSES), false); break;
        default: return FALSE;
      }
      SnmpTrapPage_UpdateControls(page);
      return TRUE;
    }
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lparam);
      // Runs first because it handles the Apply: the test below reads its verdict from
      // DWLP_MSGRESULT, so a refused Apply brings no recovery warning.
      bool handled = HandlePageNotify(page, g_page, kSpec, header);
      // A passed Apply warns of recovery steps that can never run.
      if (header->code == PSN_APPLY && g_page.profile && !IsWizard(g_page.profile) &&
          !g_page.profile->GetRebuildSheet() &&
          GetWindowLongPtrA(page, DWLP_MSGRESULT) == PSNRET_NOERROR && !g_page.applying)
        WarnOpenTrapRecovery(page, g_page.profile);
      return handled ? TRUE : FALSE;
    }
    default:
      return FALSE;
  }
}

}  // namespace vxalrt::editor
