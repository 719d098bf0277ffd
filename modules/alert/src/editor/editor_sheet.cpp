// The profile editor's sheets and the table of pages they are built from.
#include "editor_sheet.h"

#include <cstring>

#include "alert_pages.h"
#include "editor_page.h"
#include "editor_res.h"
#include "general_page.h"
#include "monitor_pages.h"
#include "protocol_table.h"
#include "recovery_page.h"
#include "system_file_pages.h"

namespace vxalrt::editor {

namespace {

// Turns one table of dialog procedures and templates into two property sheets and runs them
// modally. The wizard takes the table's rows in index order, while the edit sheet picks rows by
// wizard index and puts them in its own order. The profile pointer travels to the pages as their
// parameter, and the edit mode set on it just before the sheet runs tells the pages which
// numbering applies. The edit loop rebuilds its sheet as long as the profile asks for it. The
// check lookup also decides which monitor types get more than a General page.
struct EditorPageEntry {
  DLGPROC proc;
  int template_id;
};

// The wizard's pages in index order.
const EditorPageEntry kEditorPages[kWizPageCount] = {
    {GeneralPageDlg, IDD_GENERAL_WIZARD},
    {DiskPageDlg, IDD_DISK_PAGE},
    {DnsPageDlg, IDD_DNS_PAGE},
    {EventPageDlg, IDD_NT_EVENT_PAGE},
    {HostNamePageDlg, IDD_HOST_NAME_PAGE},
    {ServicePageDlg, IDD_NT_SERVICE_PAGE},
    {OdbcPageDlg, IDD_ODBC_PAGE},
    {UrlPageDlg, IDD_URL_PAGE},
    {SnmpGetPageDlg, IDD_SNMP_GET_PAGE},
    {SnmpTrapPageDlg, IDD_SNMP_TRAP_PAGE},
    {WindowsSystemPageDlg, IDD_WINDOWS_SYSTEM_PAGE},
    {NetwareServerPageDlg, IDD_NETWARE_PAGE},
    {FilePageDlg, IDD_FILE_PAGE},
    {LogFilePageDlg, IDD_LOG_FILE_PAGE},
    {AudioAlertPageDlg, IDD_AUDIO_PAGE},
    {EmailAlertPageDlg, IDD_EMAIL_PAGE},
    {EmailDeliveryPageDlg, IDD_EMAIL_DELIVERY_PAGE},
    {PagerAlertPageDlg, IDD_PAGER_PAGE},
    {SnmpTrapAlertPageDlg, IDD_SNMP_ALERT_PAGE},
    {RecoveryPageDlg, IDD_RECOVERY_PAGE},
};

const char* WizardTitle(int index) {
  switch (index) {
    case kWizGeneral: return "Add Alerting and Monitoring Profile - Description and Monitor Type";
    case kWizAudio: return "Add Alerting and Monitoring Profile - Audio Alert Settings";
    case kWizEmail: return "Add Alerting and Monitoring Profile - E-mail Alert Settings";
    case kWizEmailDelivery: return "Add Alerting and Monitoring Profile - Advanced E-mail Settings";
    case kWizPager: return "Add Alerting and Monitoring Profile - Pager Alert Settings";
    case kWizRecovery: return "Add Alerting and Monitoring Profile - Automatic Recovery Settings";
    default: return "Add Alerting and Monitoring Profile - Protocol Details";
  }
}

// The template is a parameter of its own because the General page has one for each sheet. The page
// carries the bare profile pointer, so the profile must outlive the sheet.
PROPSHEETPAGEA MakePage(const EditorPageEntry& entry, int template_id, AlertProfile* profile) {
  PROPSHEETPAGEA page{};
  page.dwSize = sizeof page;
  page.dwFlags = PSP_HASHELP;
  page.hInstance = Context().instance;
  page.pszTemplate = MAKEINTRESOURCEA(template_id);
  page.pfnDlgProc = entry.proc;
  page.lParam = reinterpret_cast<LPARAM>(profile);
  return page;
}

// The edit sheet has no context-help button.
int CALLBACK EditSheetCallback(HWND, UINT message, LPARAM lparam) {
  if (message == PSCB_PRECREATE && lparam) {
    auto* tmpl = reinterpret_cast<DLGTEMPLATE*>(lparam);
    // An extended template starts with a version word, then 0xFFFF, then two DWORDs for help id
    // and extended style, so its style is at byte 12, DWORD index 3. A plain template has its
    // style at byte 0; clearing the bit there in an extended one would damage the version and
    // signature words.
    if (reinterpret_cast<const WORD*>(tmpl)[1] == 0xFFFF)  // DLGTEMPLATEEX: style after the signature
      reinterpret_cast<DWORD*>(tmpl)[3] &= ~static_cast<DWORD>(DS_CONTEXTHELP);
    else
      tmpl->style &= ~static_cast<DWORD>(DS_CONTEXTHELP);
  }
  return 0;
}

}  // namespace

// Derived from the check lookup, so a type given a case there also gets its monitor page in the
// edit sheet; GetPageIndex must then know the type too.
bool MonitorPageBuilt(int type) { return MonitorCheckFor(type) != nullptr; }

MonitorCheck MonitorCheckFor(int type) {
  if (IsProtocolMonitorType(type)) return &HostNamePage_Validate;
  switch (type) {
    case MT_DISK_SPACE: return &DiskPage_Validate;
    case MT_ODBC: return &OdbcPage_Validate;
    case MT_URL: return &UrlPage_Validate;
    case MT_DNS: return &DnsPage_Validate;
    case MT_SNMP_GET: return &SnmpGetPage_Validate;
    case MT_NT_EVENT: return &EventPage_Validate;
    case MT_NT_SERVICE: return &ServicePage_Validate;
    case MT_SNMP_TRAP: return &SnmpTrapPage_Validate;
    case MT_WINDOWS_SYSTEM: return &WindowsSystemPage_Validate;
    case MT_NETWARE_SERVER: return &NetwareServerPage_Validate;
    case MT_FILE: return &FilePage_Validate;
    case MT_LOG_FILE: return &LogFilePage_Validate;
    default: return nullptr;
  }
}

void BuildWizard(SheetBuild& build, HWND parent, AlertProfile* profile, bool modeless) {
  build.pages.clear();
  for (int i = 0; i < kWizPageCount; ++i) {
    PROPSHEETPAGEA page = MakePage(kEditorPages[i], kEditorPages[i].template_id, profile);
    page.dwFlags |= PSP_USETITLE;
    page.pszTitle = WizardTitle(i);
    build.pages.push_back(page);
  }
  PROPSHEETHEADERA& h = build.header;
  h = PROPSHEETHEADERA{};
  h.dwSize = sizeof h;
  h.dwFlags = PSH_PROPSHEETPAGE | PSH_WIZARD | PSH_NOAPPLYNOW | (modeless ? PSH_MODELESS : 0);
  h.hwndParent = parent;
  h.hInstance = Context().instance;
  h.pszCaption = "Create Alerting and Monitoring Profile";
  h.nPages = static_cast<UINT>(build.pages.size());
  h.nStartPage = 0;
  // The header points into the vector's storage, so this comes after the last push_back. Adding
  // pages later, or copying the SheetBuild, would leave the pointer aimed at the wrong storage.
  h.ppsp = build.pages.data();
}

void BuildEditSheet(SheetBuild& build, HWND parent, AlertProfile* profile, bool modeless) {
  build.pages.clear();
  build.pages.push_back(MakePage({GeneralPageDlg, IDD_GENERAL_EDIT}, IDD_GENERAL_EDIT, profile));
  int type = profile->GetMonitorConfig()->GetMonitorType();
  // A type whose page is not built yet is edited on the General page only.
  if (MonitorPageBuilt(type)) {
    // The monitor page has a different wizard index for different types but lands at index 1 here,
    // which is what kEditMonitor expects.
    const EditorPageEntry& monitor = kEditorPages[GetPageIndex(type)];
    build.pages.push_back(MakePage(monitor, monitor.template_id, profile));
    // This order must match EditPage: Audio 2, E-mail 3, Pager 4, SNMP alert 5, Recovery 6. A
    // refused field turns the sheet by these numbers. The e-mail delivery page belongs to the
    // wizard alone.
    for (int index : {kWizAudio, kWizEmail, kWizPager, kWizSnmpAlert, kWizRecovery})
      build.pages.push_back(MakePage(kEditorPages[index], kEditorPages[index].template_id, profile));
  }
  PROPSHEETHEADERA& h = build.header;
  h = PROPSHEETHEADERA{};
  h.dwSize = sizeof h;
  h.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_USECALLBACK | (modeless ? PSH_MODELESS : 0);
  h.hwndParent = parent;
  h.hInstance = Context().instance;
  h.pszCaption = "Edit Alerting and Monitoring Profile";
  h.nPages = static_cast<UINT>(build.pages.size());
  h.nStartPage = 0;
  h.ppsp = build.pages.data();
  h.pfnCallback = &EditSheetCallback;
}

void RunAddWizard(HWND parent, AlertProfile* profile) {
  SheetBuild build;
  BuildWizard(build, parent, profile);
  profile->BeginEdit(0);
  PropertySheetA(&build.header);
}

// Without this the new type's page would open with the old type's device. Just these five fields
// are reset; the rest of the config carries over.
void ClearDeviceForNewType(AlertProfile* profile) {
  MonitorConfig* config = profile->GetMonitorConfig();
  config->HostName[0] = 0;
  config->HostPath[0] = 0;
  config->UserName[0] = 0;
  config->Password[0] = 0;
  config->PortID = 0;
}

// A type change closes a sheet through OK; the edit as a whole is kept only
// when the last sheet is not cancelled, since its Applied is what counts.
void RunEditLoop(HWND parent, AlertProfile* profile) {
  for (;;) {
    // Built afresh on each pass, because the monitor page is chosen from the profile's type, which
    // the last sheet may have changed.
    SheetBuild build;
    BuildEditSheet(build, parent, profile);
    profile->BeginEdit(1);
    PropertySheetA(&build.header);
    if (!profile->GetRebuildSheet()) break;
    ClearDeviceForNewType(profile);
  }
}

bool IsMailNotConfigured(const char* base_folder) {
  char ini[MAX_PATH];
  lstrcpynA(ini, base_folder, MAX_PATH);
  // The last argument is the room left without the terminator: a folder of 20 characters leaves
  // 260 - 20 - 1 = 239.
  strncat(ini, "vexlane.ini", MAX_PATH - strlen(ini) - 1);
  auto read = [&](const char* key, char* out, DWORD size) {
    GetPrivateProfileStringA("eMail", key, "", out, size, ini);
  };
  char type[64], server[256], from[256], reply[256], mapi_profile[256], mapi_password[256];
  read("eMailType", type, sizeof type);
  read("SMTPServer", server, sizeof server);
  read("From", from, sizeof from);
  read("ReplyTo", reply, sizeof reply);
  read("MAPIProfile", mapi_profile, sizeof mapi_profile);
  read("MAPIPassword", mapi_password, sizeof mapi_password);
  bool missing = true;
  // An absent key and an empty value both read as an empty string, so no type at all leaves the
  // settings missing. Any type other than SMTP is judged by the two MAPI values.
  if (type[0]) {
    if (lstrcmpiA(type, "SMTP") == 0) missing = !(server[0] && from[0] && reply[0]);
    else missing = !(mapi_profile[0] && mapi_password[0]);
  }
  // The program's own defaults count as not configured.
  constexpr char kDefaultServer[] = "mail";
  constexpr char kDefaultSender[] = "vexlane@example.com";
  // All three values must match together; a changed server name alone makes complete settings
  // count as configured.
  if (!missing && lstrcmpiA(server, kDefaultServer) == 0 && lstrcmpiA(from, kDefaultSender) == 0 &&
      lstrcmpiA(mapi_profile, kDefaultSender) == 0)
    missing = true;
  return missing;
}

}  // namespace vxalrt::editor
