// The SNMP Trap Alert page: the profile's trap alert on or off, and a test
// trap. Traps leave through the program's agent, so the page only warns
// while that agent is not registered with the system's SNMP service.
#include <cstring>
#include <ctime>

#include "alert_page_ids.h"
#include "alert_pages.h"
#include "alert_windows.h"
#include "editor_page.h"
#include "vx_ui.h"

namespace vxalrt::editor {

namespace {

// Switches the SNMP trap alert of a profile on or off and sends a test trap. Opening the page
// loads the check box and looks up the agent's registration once, keeping the answer in
// g_agent_registered. Ticking the box and pressing Test both consult that kept answer. The small
// functions given to kSpec pass the profile's alert configuration on to the public Save and
// Validate.
constexpr int kHelpContext = 8093;
constexpr char kAgentsKey[] = "SYSTEM\\CurrentControlSet\\Services\\SNMP\\Parameters\\ExtensionAgents";
constexpr char kAgentName[] = "VXAgent";
constexpr char kWarning[] =
    "SNMP Trap Alerts will not be sent while the Vexlanes SNMP Agent \nis disabled. Use the General Options SNMP "
    "Panel to enable the  \nVexlanes SNMP Agent.";

PageState g_page;
bool g_agent_registered = false;

void Warn(HWND page) { MessageBoxA(page, kWarning, "SNMP Traps Disabled", MB_OK | MB_ICONEXCLAMATION); }

void SaveProfile(HWND page, AlertProfile* profile) { SnmpAlertPage_Save(page, profile->GetAlertConfig()); }
bool ValidateProfile(HWND page, AlertProfile* profile) {
  return SnmpAlertPage_Validate(page, profile->GetAlertConfig(), profile->GetEditMode());
}
int NextPage(const AlertProfile*) { return kWizRecovery; }
int BackPage(const AlertProfile*) { return kWizPager; }

const PageSpec kSpec =
    AlertPageSpec(kShownSnmpAlert, kHelpContext, &SaveProfile, &ValidateProfile, &NextPage, &BackPage);

// Without a registered agent this ends with the warning and no test is run. Otherwise RunPageTest
// gets the page's Save and Validate, and a function that puts the test message and name into the
// trap, if there is one.
void Test(HWND page) {
  if (!g_agent_registered) {
    Warn(page);
    return;
  }
  RunPageTest(page, g_page.profile, kSnmpKind, &SnmpAlertPage_Save, &SnmpAlertPage_Validate,
              [](AlertConfig* copy) {
                if (SnmpAlert* trap = copy->GetSnmpAlert()) {
                  trap->SetMessage(TestAlertMessage(time(nullptr)).c_str());
                  trap->SetProfileName("Test SNMP Trap");
                }
              });
}

}  // namespace

// Looks for a value under the key whose data contain the agent's name, in this exact case and at
// any position. A key that cannot be opened, for example where the SNMP service is not installed,
// counts as not registered.
bool IsSnmpAgentRegistered() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kAgentsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  bool found = false;
  for (DWORD index = 0; !found; ++index) {
    char name[100];
    // RegEnumValueA overwrites both sizes with the lengths it found, so they are set afresh in
    // each round; otherwise a short value would shrink the room for the next one.
    DWORD name_size = sizeof name;
    // One byte more than the value may fill, so the data always ends.
    BYTE data[256] = {};
    DWORD data_size = sizeof data - 1;
    DWORD type = 0;
    const LONG rc = RegEnumValueA(key, index, name, &name_size, nullptr, &type, data, &data_size);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS) continue;  // a value too large to read is not ours
    data[data_size < sizeof data ? data_size : sizeof data - 1] = 0;
    found = strstr(reinterpret_cast<const char*>(data), kAgentName) != nullptr;
  }
  RegCloseKey(key);
  return found;
}

// Test follows the check box alone. It stays enabled without a registered agent, and pressing it
// then shows the warning.
void SnmpAlertPage_EnableControls(HWND page) {
  EnableWindow(GetDlgItem(page, IDC_ALERT_TEST), IsDlgButtonChecked(page, IDC_SNMP_ENABLE) == BST_CHECKED);
}

void SnmpAlertPage_Save(HWND page, AlertConfig* config) {
  config->SetSnmpEnabled(IsDlgButtonChecked(page, IDC_SNMP_ENABLE) == BST_CHECKED);
}

// The page has only an on/off choice, so there is no input to refuse.
bool SnmpAlertPage_Validate(HWND, AlertConfig*, uint32_t) { return true; }

INT_PTR CALLBACK SnmpTrapAlertPageDlg(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      AlertProfile* profile = BeginPage(page, g_page, lparam);
      DecoratePage(page, {IDC_ALERT_GROUP});
      if (AlertConfig* config = profile ? profile->GetAlertConfig() : nullptr) {
        CheckDlgButton(page, IDC_SNMP_ENABLE, config->IsSnmpEnabled() ? BST_CHECKED : BST_UNCHECKED);
        // Save sets only the flag and never creates the trap, so it is made here, even while the
        // alert is off.
        if (!config->GetSnmpAlert()) config->SetSnmpAlert(std::make_unique<SnmpAlert>());
      }
      g_agent_registered = IsSnmpAgentRegistered();
      SnmpAlertPage_EnableControls(page);
      return TRUE;
    }
    case WM_DESTROY:
      UndecoratePage(page);
      return TRUE;
    case WM_NOTIFY:
      return HandlePageNotify(page, g_page, kSpec, reinterpret_cast<const NMHDR*>(lparam)) ? TRUE : FALSE;
    case WM_COMMAND:
      if (LOWORD(wparam) == IDC_SNMP_ENABLE) {
        // The warning does not untick the box: the alert can be enabled before the agent is.
        if (IsDlgButtonChecked(page, IDC_SNMP_ENABLE) == BST_CHECKED && !g_agent_registered) Warn(page);
        SnmpAlertPage_EnableControls(page);
        return TRUE;
      }
      if (LOWORD(wparam) == IDC_ALERT_TEST) {
        Test(page);
        SnmpAlertPage_EnableControls(page);
        return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

}  // namespace vxalrt::editor
