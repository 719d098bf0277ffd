// The DNS monitor page: the server to ask; the port is always 53.
#include "editor_page.h"
#include "editor_res.h"
#include "monitor_pages.h"

namespace vxalrt::editor {

namespace {

PageState g_page;
constexpr int32_t kDnsPort = 53;
const PageSpec kSpec = MonitorPageSpec(8006, &DnsPage_Save, &DnsPage_Validate);

}  // namespace

void DnsPage_Save(HWND page, AlertProfile* profile) {
  char host[2048];
  GetItemText(page, IDC_HOST, host, sizeof host);
  MonitorConfig* config = profile->GetMonitorConfig();
  lstrcpynA(config->HostName, host, sizeof config->HostName);  // the edit holds at most 80
  // Written on each save, whatever the field held before. Other pages give PortID another meaning,
  // such as a threshold or a login flag.
  config->SetPortID(kDnsPort);
  MonitorPage_SaveTiming(page, profile);
}

bool DnsPage_Validate(HWND page, AlertProfile* profile) {
  // The name is only tested for being empty; whether it resolves is not tried here. It is the
  // stored name, so DnsPage_Save must run first.
  if (!profile->GetMonitorConfig()->HostName[0])
    return FailCheck(page, MonitorPageIndex(profile), IDC_HOST, "You must enter a host name.");
  return MonitorPage_ValidateTiming(page, profile);
}

INT_PTR CALLBACK DnsPageDlg(HWND page, UINT message, WPARAM, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      // Everything below needs the profile, so a page created without one is left blank.
      if (AlertProfile* profile = BeginPage(page, g_page, lparam)) {
        DecoratePage(page, {IDC_GROUP, IDC_GROUP2});
        MonitorConfig* config = profile->GetMonitorConfig();
        SendDlgItemMessageA(page, IDC_HOST, EM_LIMITTEXT, 80, 0);
        MonitorPage_LoadTiming(page, config);
        if (config->HostName[0]) SetDlgItemTextA(page, IDC_HOST, config->HostName);
        // Gives a new profile its port before the first save; a different nonzero value stays
        // until DnsPage_Save replaces it.
        if (config->PortID == 0) config->SetPortID(kDnsPort);
      }
      return TRUE;
    case WM_DESTROY:
      UndecoratePage(page);
      return FALSE;
    case WM_NOTIFY:
      // Next, Back, Apply, Help and the two timing spins all go through the shared handler, using
      // this page's state and spec.
      return HandlePageNotify(page, g_page, kSpec, reinterpret_cast<NMHDR*>(lparam)) ? TRUE : FALSE;
    default:
      return FALSE;
  }
}

}  // namespace vxalrt::editor
