// The check of the whole profile, run by the General page on Next and on
// Apply: the description, what the monitor type needs of this machine, and
// in the edit sheet the checks of the pages that were not shown.
#include "net_browse.h"  // winsock2.h before windows.h

#include <cstdint>

#include "alert_pages.h"
#include "editor_page.h"
#include "editor_res.h"
#include "editor_sheet.h"
#include "general_page.h"
#include "recovery_page.h"
#include "system_file_pages.h"
#include "system_bindings.h"

namespace vxalrt::editor {

namespace {

bool NetwarePresent() {
  NETRESOURCEA* network = FindNetwareNetwork();
  if (!network) return false;
  FreeNetResource(network);
  return true;
}

// What a monitor type needs of the machine, and the warning when it lacks.
struct TypeNeed {
  int type;
  bool (*met)();
  const char* warning;
};

const TypeNeed kTypeNeeds[] = {
    {MT_NT_EVENT, [] { return IsWindowsNt(); }, "Warning! The NT EventLog Monitor requires Windows NT."},
    {MT_NT_SERVICE, [] { return IsWindowsNt(); }, "Warning! The Service Monitor requires Windows NT."},
    {MT_ODBC, [] { return OdbcAvailable() == 1; }, "Warning! The ODBC Monitor requires a correct ODBC installation."},
    {MT_SNMP_GET, [] { return IsWindowsNt() && SnmpApiLoaded() != 0; },
     "Warning! The SNMP Get Monitor requires Windows NT and the SNMP Manager Service installed correctly."},
    {MT_SNMP_TRAP, [] { return IsWindowsNt() && SnmpApiLoaded() != 0; },
     "Warning! The SNMP Trap Monitor requires Windows NT and the SNMP Manager Service installed correctly."},
    {MT_NETWARE_SERVER, [] { return NetwarePresent(); },
     "Warning! The Novell Server Monitor requires a working Novell Client be installed on this machine."},
};

}  // namespace

bool ValidateProfileSheet(HWND page, AlertProfile* profile) {
  MonitorConfig* config = profile->GetMonitorConfig();
  if (!profile->GetDescription()[0])
    return FailCheck(page, kWizGeneral, IDC_DESCRIPTION, "You must enter a profile description.");
  if (!config->Disabled) {
    for (const TypeNeed& need : kTypeNeeds) {
      if (need.type != config->MonitorType || need.met()) continue;
      // Never refused: the profile is kept, switched off.
      MessageBoxA(page, need.warning, "Invalid Profile Type", MB_OK | MB_ICONEXCLAMATION);
      config->Disabled = true;
    }
  }
  uint32_t mode = profile->GetEditMode();
  if (!IsEditSheet(mode)) return true;
  if (!WasShown(kShownMonitor)) {
    MonitorCheck check = MonitorCheckFor(config->MonitorType);
    if (!check) {
      SetWindowLongPtrA(page, DWLP_MSGRESULT, PSNRET_INVALID_NOCHANGEPAGE);
      return false;
    }
    if (!check(page, profile)) return false;
  }
  AlertConfig* alerts = profile->GetAlertConfig();
  if (!WasShown(kShownAudio) && !AudioAlertPage_Validate(page, alerts, mode)) return false;
  if (!WasShown(kShownEmail) && !EmailAlertPage_Validate(page, alerts, mode)) return false;
  if (!WasShown(kShownPager) && !PagerAlertPage_Validate(page, alerts, mode)) return false;
  if (!WasShown(kShownSnmpAlert) && !SnmpAlertPage_Validate(page, alerts, mode)) return false;
  if (!WasShown(kShownRecovery) && !RecoveryPage_Validate(page, config->Recovery.get(), mode)) return false;
  // A shown trap page warns on its own Apply, with what it holds then.
  if (!WasShown(kShownMonitor)) WarnOpenTrapRecovery(page, profile);
  return true;
}

}  // namespace vxalrt::editor
