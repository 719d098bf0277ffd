// The NT service monitor page: a service of this or another machine,
// picked from the machine's service list.
#include <cstring>
#include <string>
#include <vector>

#include "editor_page.h"
#include "editor_res.h"
#include "select_system.h"
#include "system_file_page_ids.h"
#include "system_file_pages.h"

namespace vxalrt::editor {

namespace {

// Lets the user choose a machine and one of its services, and keeps the choice in the profile's
// monitor configuration. The list is filled when the page opens and again after each run of the
// system dialog. Its item data are pointers into g_listing, so the list has to be emptied before
// that buffer is cleared or refilled. Save stores the display name as HostName and the service
// name as HostPath. Validate looks at the stored configuration and not at the controls, so it
// needs a Save before it.
PageState g_page;
// The last listing; the list's item data point into it.
std::vector<unsigned char> g_listing;
// Access errors are shown only right after the user chose a system, once.
bool g_report_errors = false;

constexpr char kUnableLine[] = "Unable to access NT Service Database";

const char* AccessMessage(DWORD error) {
  switch (error) {
    case ERROR_ACCESS_DENIED:
      return "Access Denied Error attempting to access the NT Services\nDatabase. This NT Service Monitor cannot be "
             "configured\nwithout access to the NT Service List";
    case ERROR_DATABASE_DOES_NOT_EXIST:
      return "Error: NT Services Database does not exist. This NT\nService Monitor cannot be configured without "
             "access\nto the NT Service List";
    default:
      return "Unknown Error accessing NT Services Database. This\nNT Service Monitor cannot be configured without\n"
             "access to the NT Service List";
  }
}

// Asks twice: the first call has room for one entry and normally fails with ERROR_MORE_DATA, which
// tells how much to add. Returns the number of entries now in g_listing; 0 stands for an empty
// list as well as for a failure.
DWORD Enumerate(SC_HANDLE manager) {
  DWORD needed = 0, count = 0, resume = 0;
  g_listing.assign(sizeof(ENUM_SERVICE_STATUSA), 0);
  auto run = [&] {
    return EnumServicesStatusA(manager, SERVICE_WIN32, SERVICE_STATE_ALL,
                               reinterpret_cast<ENUM_SERVICE_STATUSA*>(g_listing.data()),
                               static_cast<DWORD>(g_listing.size()), &needed, &count, &resume);
  };
  BOOL ok = run();
  if (!ok && GetLastError() == ERROR_MORE_DATA) {
    // `needed` counts the bytes for the entries still to come, so it is added to the present size:
    // 36 bytes and 4000 needed make 4036.
    g_listing.assign(g_listing.size() + needed, 0);
    // The first call may have delivered an entry and moved `resume` past it. The buffer has just
    // been wiped, so the second call must start from the beginning or that entry would be missing.
    count = 0;
    resume = 0;
    ok = run();
  }
  return ok ? count : 0;
}

void ShowSystem(HWND page, const char* system) {
  SetDlgItemTextA(page, IDC_SYSTEM_NAME, system[0] ? system : "Local System");
}

// The dialog works on a copy of the stored log-on, and the configuration changes only when it
// returns 1. The services are listed again in either case, and the service chosen before is looked
// up by name in the new list.
void SelectSystem(HWND page, AlertProfile* profile) {
  MonitorConfig* config = profile->GetMonitorConfig();
  SystemLogonRecord record{};
  lstrcpynA(record.system, config->HostDesc, sizeof record.system);
  lstrcpynA(record.user, config->UserName, sizeof record.user);
  lstrcpynA(record.password, config->Password, sizeof record.password);
  INT_PTR result = DialogBoxParamA(Context().instance, MAKEINTRESOURCEA(IDD_SELECT_SYSTEM), page, SelectSystemDlg,
                                   reinterpret_cast<LPARAM>(&record));
  if (result == 1) {
    g_report_errors = true;
    config->SetHostDesc(record.system);
    config->SetUserName(record.user);
    config->SetPassword(record.password);
  }
  // The password copy on the stack is wiped whether or not the dialog was accepted;
  // SecureZeroMemory is used since the compiler may drop a plain memset of a dying variable.
  SecureZeroMemory(record.password, sizeof record.password);
  ShowSystem(page, config->HostDesc);
  HWND list = GetDlgItem(page, IDC_SERVICE_LIST);
  LRESULT line = SendMessageA(list, CB_GETCURSEL, 0, 0);
  // A copy is needed: the item data point into g_listing, which the refill clears before it looks
  // for the name.
  std::string chosen;
  if (line != CB_ERR) {
    auto* name = reinterpret_cast<const char*>(SendMessageA(list, CB_GETITEMDATA, line, 0));
    if (name && name != reinterpret_cast<const char*>(CB_ERR)) chosen = name;
  }
  ServicePage_FillServices(page, line != CB_ERR ? chosen.c_str() : nullptr, profile);
}

const PageSpec kSpec = MonitorPageSpec(8023, &ServicePage_Save, &ServicePage_Validate);

}  // namespace

void ServicePage_FillServices(HWND page, const char* service, const AlertProfile* profile) {
  HWND list = page ? GetDlgItem(page, IDC_SERVICE_LIST) : nullptr;
  // The lines point into the listing: empty them before it goes.
  if (list) SendMessageA(list, CB_RESETCONTENT, 0, 0);
  g_listing.clear();
  if (!page || !profile) return;
  const MonitorConfig* config = profile->GetMonitorConfig();
  const char* machine = config->HostDesc;
  // An empty name means this computer: no connection is made, and the service manager is opened
  // with a null machine name.
  bool remote = machine[0] != 0;
  if (remote) {
    NETRESOURCEA resource{};
    resource.dwType = RESOURCETYPE_ANY;
    resource.lpRemoteName = const_cast<char*>(machine);
    // The credentials go to the machine they were typed for, nowhere else.
    WNetAddConnection2A(&resource, config->Password, config->UserName, 0);
  }
  // Listing needs no more than enumeration rights.
  SC_HANDLE manager = OpenSCManagerA(remote ? machine : nullptr, SERVICES_ACTIVE_DATABASEA, kServiceListAccess);
  DWORD count = 0;
  if (!manager) {
    // Read at once, before another API call can replace the error code.
    DWORD error = GetLastError();
    if (g_report_errors) {
      // Cleared before the box appears, so one choice of system gives at most one message.
      g_report_errors = false;
      MessageBoxA(page, AccessMessage(error), "Error getting NT Services List", MB_OK | MB_ICONEXCLAMATION);
    }
  } else {
    count = Enumerate(manager);
    CloseServiceHandle(manager);
  }
  // Also reached when the manager opened but listed nothing. The placeholder line carries its own
  // constant text as item data, so the name search below always has a string to compare.
  if (count == 0) {
    LRESULT at = SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kUnableLine));
    SendMessageA(list, CB_SETITEMDATA, at, reinterpret_cast<LPARAM>(kUnableLine));
    EnableWindow(list, FALSE);
  } else {
    auto* services = reinterpret_cast<ENUM_SERVICE_STATUSA*>(g_listing.data());
    for (DWORD i = 0; i < count; ++i) {
      // The item data go to the index the list returns, not to `i`, since a sorted list may insert
      // the line elsewhere. The user sees the display name; the service name travels as item data.
      LRESULT at = SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(services[i].lpDisplayName));
      SendMessageA(list, CB_SETITEMDATA, at, reinterpret_cast<LPARAM>(services[i].lpServiceName));
    }
    EnableWindow(list, TRUE);
  }
  LRESULT lines = SendMessageA(list, CB_GETCOUNT, 0, 0), chosen = 0;
  // With no name given, or none that matches exactly, `chosen` stays 0 and the first line is
  // selected.
  for (LRESULT i = 0; service && i < lines; ++i) {
    auto* name = reinterpret_cast<const char*>(SendMessageA(list, CB_GETITEMDATA, i, 0));
    if (name && strcmp(name, service) == 0) chosen = i;
  }
  SendMessageA(list, CB_SETCURSEL, chosen, 0);
  if (remote) WNetCancelConnection2A(machine, 0, FALSE);
}

void ServicePage_Save(HWND page, AlertProfile* profile) {
  MonitorConfig* config = profile->GetMonitorConfig();
  char text[257];
  GetItemText(page, IDC_SERVICE_LIST, text, sizeof text);
  // The placeholder is recognised by its text and stored as two empty fields, which Validate then
  // refuses; otherwise it would pass as a service name.
  if (strcmp(text, kUnableLine) == 0) {
    config->SetHostName("");
    config->SetHostPath("");
  } else {
    config->SetHostName(text);
    HWND list = GetDlgItem(page, IDC_SERVICE_LIST);
    LRESULT line = SendMessageA(list, CB_GETCURSEL, 0, 0);
    // CB_GETITEMDATA reports failure as CB_ERR, which is -1 and not null, so both are ruled out
    // before the pointer is used.
    const char* name = line == CB_ERR ? nullptr : reinterpret_cast<const char*>(SendMessageA(list, CB_GETITEMDATA, line, 0));
    config->SetHostPath(name && name != reinterpret_cast<const char*>(CB_ERR) ? name : "");
  }
  MonitorPage_SaveTiming(page, profile);
}

bool ServicePage_Validate(HWND page, AlertProfile* profile) {
  if (!profile->GetMonitorConfig()->HostName[0])
    return FailCheck(page, MonitorPageIndex(profile), IDC_SERVICE_LIST, "Select an NT Service.",
                     "Invalid Service Selection");
  return MonitorPage_ValidateTiming(page, profile);
}

INT_PTR CALLBACK ServicePageDlg(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      if (AlertProfile* profile = BeginPage(page, g_page, lparam)) {
        DecoratePage(page, {IDC_GROUP, IDC_GROUP2});
        g_report_errors = false;
        MonitorConfig* config = profile->GetMonitorConfig();
        ShowSystem(page, config->HostDesc);
        ServicePage_FillServices(page, config->HostPath, profile);
        MonitorPage_LoadTiming(page, config);
      }
      return TRUE;
    case WM_DESTROY:
      // WM_DESTROY reaches the page while its child windows still exist, so the list can be
      // emptied before the buffer behind it.
      ServicePage_FillServices(page, nullptr, nullptr);
      ServicePage_FillServices(nullptr, nullptr, nullptr);
      UndecoratePage(page);
      return FALSE;
    case WM_COMMAND:
      if (LOWORD(wparam) == IDC_SELECT_SYSTEM && HIWORD(wparam) == BN_CLICKED && g_page.profile) {
        SelectSystem(page, g_page.profile);
        return TRUE;
      }
      return FALSE;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lparam);
      // Errors show after a choice of system only, not on a later visit.
      if (header->code == PSN_SETACTIVE && g_page.profile && !IsWizard(g_page.profile)) g_report_errors = false;
      return HandlePageNotify(page, g_page, kSpec, header) ? TRUE : FALSE;
    }
    default:
      return FALSE;
  }
}

}  // namespace vxalrt::editor
