// The protocol monitor page: host name or address and, where the protocol
// lets the user choose it, the port.
#include <cstdio>
#include <cstring>

#include "editor_page.h"
#include "editor_res.h"
#include "monitor_pages.h"
#include "protocol_table.h"

namespace vxalrt::editor {

namespace {

// Edits the host and port of a protocol monitor on one property page. HostNamePageDlg fills the
// controls when the page opens and passes notifications to HandlePageNotify together with kSpec,
// which carries the save, check and activation callbacks. Saving copies the controls into the
// profile's MonitorConfig, and the check then reads that config instead of the controls, so a save
// has to come first. An address too long for the config cannot travel that way, so g_host_too_long
// carries the refusal from the save to the check.
PageState g_page;
bool g_host_too_long = false;

constexpr char kTooLong[] = "The address is too long. It can have at most 255 characters.";

const ProtocolEntry* Protocol(const AlertProfile* profile) {
  return GetProtocolEntry(profile->GetMonitorConfig()->GetMonitorType());
}

// A protocol with a fixed port gets the table's default, whatever the hidden edit holds. A type
// without a table entry leaves PortID as it was.
void SavePort(HWND page, AlertProfile* profile) {
  const ProtocolEntry* entry = Protocol(profile);
  MonitorConfig* config = profile->GetMonitorConfig();
  if (entry && entry->PortEditable) config->SetPortID(static_cast<int32_t>(GetItemNumber(page, IDC_PORT)));
  else if (entry) config->SetPortID(static_cast<int32_t>(entry->DefaultPort));
}

void OnActivate(HWND page, AlertProfile* profile) {
  const ProtocolEntry* entry = Protocol(profile);
  char text[300];
  snprintf(text, sizeof text, "%s Monitor", entry ? entry->Name : "");
  SetDlgItemTextA(page, IDC_GROUP, text);
  int show = entry && entry->PortEditable ? SW_SHOW : SW_HIDE;
  ShowWindow(GetDlgItem(page, IDC_PORT), show);
  ShowWindow(GetDlgItem(page, IDC_PORT_LABEL), show);
  int32_t port = profile->GetMonitorConfig()->GetPortID();
  // A stored port of 0 counts as not set and shows the protocol's default: with a DefaultPort of
  // 25, a stored 0 shows 25 and a stored 8080 shows 8080.
  uint32_t shown = port != 0 ? static_cast<uint32_t>(port) : entry ? entry->DefaultPort : 0;
  snprintf(text, sizeof text, "%u", shown);
  SetDlgItemTextA(page, IDC_PORT, text);
}

const PageSpec kSpec = MonitorPageSpec(0, &HostNamePage_Save, &HostNamePage_Validate, &OnActivate);

}  // namespace

bool HostNameFits(HWND page, AlertProfile* profile, int control_id, const char* text) {
  // Strictly less, because the terminating null needs a place in HostName too.
  if (strlen(text) < sizeof profile->GetMonitorConfig()->HostName) return true;
  return FailCheck(page, MonitorPageIndex(profile), control_id, kTooLong);
}

void HostNamePage_Save(HWND page, AlertProfile* profile) {
  // Much larger than HostName, so that an overlong address is seen at its real length instead of
  // arriving already cut.
  char host[2048];
  GetItemText(page, IDC_HOST, host, sizeof host);
  // An address that does not fit is refused by the check, never cut.
  g_host_too_long = strlen(host) >= sizeof profile->GetMonitorConfig()->HostName;
  if (!g_host_too_long) profile->GetMonitorConfig()->SetHostName(host);
  SavePort(page, profile);
  MonitorPage_SaveTiming(page, profile);
}

bool HostNamePage_Validate(HWND page, AlertProfile* profile) {
  const MonitorConfig* config = profile->GetMonitorConfig();
  int index = MonitorPageIndex(profile);
  // The config still holds the previous host at this point, which could pass the test below, so
  // the flag must be looked at first. It counts only for a page that has the host edit and is
  // bound to this same profile.
  if (g_host_too_long && GetDlgItem(page, IDC_HOST) && g_page.profile == profile) {
    g_host_too_long = false;
    return FailCheck(page, index, IDC_HOST, kTooLong);
  }
  if (!config->HostName[0]) return FailCheck(page, index, IDC_HOST, "You must enter a host name.");
  const ProtocolEntry* entry = Protocol(profile);
  // Ports run to 65535.
  if (entry && entry->PortEditable && (config->PortID < 1 || config->PortID > 65535))
    return FailCheck(page, index, IDC_PORT, "You must enter a port number.");
  return MonitorPage_ValidateTiming(page, profile);
}

INT_PTR CALLBACK HostNamePageDlg(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  (void)wparam;
  switch (message) {
    case WM_INITDIALOG:
      if (AlertProfile* profile = BeginPage(page, g_page, lparam)) {
        DecoratePage(page, {IDC_GROUP, IDC_GROUP2});
        // The flag is static and outlives the page, so a refusal left from an earlier opening must
        // not fail this one.
        g_host_too_long = false;
        MonitorPage_LoadTiming(page, profile->GetMonitorConfig());
        SetDlgItemTextA(page, IDC_HOST, profile->GetMonitorConfig()->GetHostName());
      }
      return TRUE;
    case WM_DESTROY:
      UndecoratePage(page);
      return FALSE;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lparam);
      if (!g_page.profile) return FALSE;
      if (header->code == PSN_HELP) {
        // The help topic depends on the monitor type, so it is answered here before the shared
        // handler gets the notification.
        ShowHelp(page, static_cast<int>(GetProtocolHelpId(g_page.profile->GetMonitorConfig()->GetMonitorType())));
        return TRUE;
      }
      // Back keeps the port (not the host) before leaving.
      if (header->code == PSN_WIZBACK) SavePort(page, g_page.profile);
      return HandlePageNotify(page, g_page, kSpec, header) ? TRUE : FALSE;
    }
    default:
      return FALSE;
  }
}

}  // namespace vxalrt::editor
