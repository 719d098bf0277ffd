// vxm_alrt.dll: the module's entry points. DllMain only keeps the instance;
// the module starts at the host's first call and ends in function 14, so no
// library is loaded, no thread started or waited for and no socket call made
// under the loader lock.
#include "probe_dispatch.h"  // winsock2.h before windows.h

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include "alert_res.h"
#include "alert_windows.h"
#include "details_pane.h"
#include "editor_page.h"
#include "monitor_module.h"
#include "monitor_state.h"
#include "protocol_table.h"
#include "snmp_trap_monitor.h"
#include "reboot_warning.h"
#include "report/alert_report.h"
#include "report_dialog/report_dialog.h"
#include "options/options_pages.h"
#include "recovery_runner.h"
#include "system_bindings.h"
#include "vx_protocol.h"
#include "vx_ui.h"

using namespace vxalrt;

namespace {

// Set by DllMain before any entry point runs; the module folder and the module's resources are
// found through it.
HINSTANCE g_instance = nullptr;
HANDLE g_token = nullptr;
// Deleted by function 14 only: a library freed without it never runs the
// module's shutdown under the loader lock.
MonitorModule* g_module = nullptr;
HMODULE g_odbc = nullptr;
// True only after a successful WSAStartup, so that WSACleanup is called just once for it at
// shutdown.
bool g_winsock = false;
// Indexed by the host's callback number itself. SupplyCallback accepts numbers up to 17, hence 18
// slots; a slot is null until the host fills it.
VxHostProc g_callbacks[18] = {};
// Created by the first VXM_UpdatePanel call, and again when the window has been destroyed in the
// meantime.
HWND g_pane = nullptr;
RebootWarningThread* g_warning = nullptr;

// The order of these columns is shared with the rows that VXM_GetMainListText builds and with the
// column numbers 0 to 4 in VXM_CompareFunc; change all three together.
constexpr char kColumns[] = "220,Profile Description\t50,Type\t150,Host/Device\t50,Status\t150,Last Time Status Changed";
// VXM_IsShutDownOK recognises the sample profile by this exact text, case included.
constexpr char kSampleDescription[] = "Sample Alert Profile (Local Host)";

// The result keeps its trailing backslash, so callers append names directly: "C:\App\vxm_alrt.dll"
// gives "C:\App\". Without a backslash in the path it is empty and the names become relative.
std::string ModuleFolder() {
  char path[MAX_PATH] = "";
  DWORD n = GetModuleFileNameA(g_instance, path, sizeof path);
  std::string folder(path, n);
  size_t slash = folder.find_last_of('\\');
  return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}

// The automatic summary report, on the monitor worker whose turn it is.
void AutomaticReport(MonitorEngine& engine) {
  // The paths match those in PrepareReport, but come from the engine that runs the report. The
  // devices function holds a reference to that engine, so it must not be called after the engine
  // has gone.
  report::BackgroundSources src;
  const std::string& base = engine.BaseFolder();
  src.paths.program_folder = base;
  src.paths.module_folder = base + "vxm_alrt\\";
  src.paths.logstat_dll = base + "vx_logstat.dll";
  src.paths.report_folder = base + "REPORTS\\Alert\\";
  src.module_ini = engine.IniPath();
  src.runner = reinterpret_cast<report::ScriptRunner>(g_callbacks[CB_StartScript]);
  src.devices = [&engine] { return report::DeviceRowsOf(engine); };
  src.log = [](const char* text) {
    char when[VXUI_DATETIME_LEN] = "";
    VXUI_GetDateTime(when);
    std::string line = std::string(when) + ", " + text;
    VXUI_WriteSchedulerLogFile(g_instance, "Alert Cartridge", line.c_str());
  };
  report::GenerateAutomaticReport(src);
}

AlertProfile* ProfileOf(const PROFILE* record);

// A report request on a profile, with the module's folders, the host's
// script runner and the monitored devices.
void PrepareReport(const PROFILE* record, report::AlertReportRequest* r) {
  // Taken from the library's own path, not from the engine, so that a request can be filled in
  // while no module is running.
  const std::string base = ModuleFolder();
  r->paths.program_folder = base;
  r->paths.module_folder = base + "vxm_alrt\\";
  r->paths.logstat_dll = base + "vx_logstat.dll";
  r->paths.report_folder = base + "REPORTS\\Alert\\";
  r->module_ini = base + "vxm_alrt\\vxm_alrt.ini";
  r->runner = reinterpret_cast<report::ScriptRunner>(g_callbacks[CB_StartScript]);
  r->resources = g_instance;
  // Looks up g_module when called, not when the request is made, and gives an empty list once the
  // module is gone.
  r->devices = [] {
    return g_module ? report::DeviceRowsOf(g_module->Engine()) : std::vector<report::DeviceRow>();
  };
  // For a null record, or one without a profile, the four profile fields keep what the request
  // already held.
  if (AlertProfile* p = ProfileOf(record)) {
    r->profile_name = p->GetDescription();
    r->profile_id = static_cast<int>(p->ProfileID);
    r->profile_host = p->GetMonitorConfig()->GetHostName();
    r->profile_type = p->GetMonitorConfig()->GetMonitorTypeName();
  }
}

// The listed profile whose file is profile_file.
PROFILE* ReportOwner(const char* profile_file) {
  // Paths are compared without regard to case, as Windows treats file names. Null means that no
  // module runs or no listed profile has that file.
  if (!g_module) return nullptr;
  for (const auto& p : g_module->Profiles())
    if (lstrcmpiA(p->FilePath, profile_file) == 0) return p->GetProfileRecord();
  return nullptr;
}

// What the option pages read and change of the running module.
void SetModuleOptionsContext() {
  // The context holds plain pointers to the engine and queues and a copy of the refresh callback.
  // It is therefore built anew both when the module starts and when the host supplies that
  // callback.
  OptionsContext c;
  c.instance = g_instance;
  c.base_folder = ModuleFolder();
  c.ini = g_module ? g_module->GetIniFile() : c.base_folder + "vxm_alrt\\vxm_alrt.ini";
  c.help_file = c.base_folder + "help\\english\\vxm_alrt.hlp";
  c.engine = g_module ? &g_module->Engine() : nullptr;
  c.queues = g_module ? &g_module->Queues() : nullptr;
  c.refresh = reinterpret_cast<HostSetRefreshFlagsProc>(g_callbacks[CB_HostSetRefreshFlags]);
  SetOptionsContext(c);
}

// The end of a reboot warning's count-down.
void WarningExpired(const RebootRecoveryAction*) {
  if (g_module) SaveStatesAndRestart(g_module->Engine());
}

// Called from both InitializeSupportLibrary and VXM_StartService; the second call finds g_module
// set and does nothing. Sockets and the ICMP, ODBC and SNMP bindings are set up before the module
// object, and VXM_ShutDown releases them after it. Since shutdown clears g_module, a later call
// builds everything again.
void StartModule() {
  if (g_module) return;
  WSADATA data;
  g_winsock = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  LoadIcmpApi();
  g_odbc = LoadOdbcApi();
  LoadSnmpApi();
  std::string folder = ModuleFolder();
  g_module = new MonitorModule(folder, folder + "vx_logstat.dll");
  SetAlertWindowsModule(g_instance, (folder + "help\\english\\vxm_alrt.hlp").c_str());
  // A pointer into g_module: VXM_ShutDown has to take it back before the module is deleted.
  SetTestAlertQueues(&g_module->Queues());
  editor::SetEditorContext(g_instance, folder.c_str());
  // Stays installed after shutdown, so it tests g_module at each call and does not capture the
  // engine.
  editor::MutableContext().log_init_entry = [](const AlertProfile* profile, uint32_t previous_id) {
    if (g_module) g_module->Engine().LogProfileInitEntry(profile, previous_id);
  };
  editor::MutableContext().monitoring_disabled = [] { return MonitoringDisabled.load() != 0; };
  // Covers a host that supplied the callback before the module started; for one that supplies it
  // later, SupplyCallback passes it on.
  if (auto refresh = reinterpret_cast<HostSetRefreshFlagsProc>(g_callbacks[CB_HostSetRefreshFlags]))
    g_module->Engine().SetRefreshCallback(refresh);
  report::SetAlertReportInstance(g_instance);
  report::SetReportHost({&ReportOwner, &PrepareReport});
  SetModuleOptionsContext();
  g_module->Engine().SetAutoReportHook(&AutomaticReport);
  g_warning = new RebootWarningThread;
  // The window is announced only if the thread started, and after the expiry handler is in place,
  // so a count-down cannot end without one. The object is kept in either case and deleted at
  // shutdown.
  if (g_warning->Start(g_instance)) {
    SetRebootWarningExpired(&WarningExpired);
    SetRebootWarningWindow(g_warning->Window());
  }
}

AlertProfile* ProfileOf(const PROFILE* record) {
  return record ? static_cast<AlertProfile*>(record->ModuleProfile) : nullptr;
}

// Null when no module runs, when the record carries no profile, or when the engine has no entry
// for it; callers must test for it.
MonitorEntryPtr EntryOf(const PROFILE* record) {
  AlertProfile* profile = ProfileOf(record);
  return g_module && profile ? g_module->Engine().FindEntry(profile) : nullptr;
}

// The line feed that ctime appends is cut off, because the result becomes a column of a single
// list row. The 24 characters that remain fit the caller's 32-byte buffer.
void DateText(uint32_t when, char* out, size_t size) {
  time_t t = when;
  const char* text = ctime(&t);
  lstrcpynA(out, text ? text : "n/a", static_cast<int>(size));
  if (char* nl = strchr(out, '\n')) *nl = 0;
}

// Brings comparison results, of which only the sign is defined, to exactly -1, 0 or 1.
int Sign(int value) { return value < 0 ? -1 : value > 0 ? 1 : 0; }

// Serves two requests: a null record means that a new profile is to be added. The out pointer is
// cleared first, so the host finds no stale record there after a failure.
INT_PTR VX_PROTOCOL_CALL VXM_EditProfile(HWND owner, PROFILE* record, PROFILE** out) {
  if (out) *out = nullptr;
  if (!g_module) return MR_Failed;
  return record ? g_module->EditProfile(owner, record, out) : g_module->AddProfile(owner, out);
}

INT_PTR VX_PROTOCOL_CALL VXM_CopyProfile(HWND owner, PROFILE* record, PROFILE** out) {
  if (out) *out = nullptr;
  return g_module ? g_module->CopyProfile(owner, record, out) : MR_Failed;
}

INT_PTR VX_PROTOCOL_CALL VXM_DeleteProfile(HWND, PROFILE* record) {
  return g_module ? g_module->DeleteProfile(record) : MR_Done;
}

INT_PTR VX_PROTOCOL_CALL VXM_FindProfile(HWND, PROFILE* previous, PROFILE* refill, PROFILE** out) {
  if (out) *out = nullptr;
  // Without a module the list ends at once, so a host that walks the profiles stops instead of
  // seeing an error.
  return g_module ? g_module->FindProfile(previous, refill, out) : MR_EndOfList;
}

INT_PTR VX_PROTOCOL_CALL VXM_UpdatePanel(HWND parent, PROFILE* selected, PROFILE*, INT32 show) {
  // IsWindow catches a pane that was destroyed along with its parent while g_pane still held the
  // old handle.
  if (!g_pane || !IsWindow(g_pane)) {
    g_pane = CreateDetailsPane(g_instance, parent, g_module ? &g_module->Engine() : nullptr);
    if (!g_pane) return MR_Failed;
    // Made by the thread that shows the panel: only a thread that pumps
    // messages may own the window the senders report errors to.
    CreateAlertErrorsWindow();
  }
  SendMessageA(g_pane, WM_PANE_SHOW_PROFILE, 0, reinterpret_cast<LPARAM>(selected));
  // SW_SHOWNA shows the pane without taking the focus from the host's list. Values other than 1
  // and 2 leave its visibility as it is.
  if (show == 1) ShowWindow(g_pane, SW_SHOWNA);
  else if (show == 2) ShowWindow(g_pane, SW_HIDE);
  InvalidateRect(g_pane, nullptr, TRUE);
  UpdateWindow(g_pane);
  return MR_Done;
}

INT_PTR VX_PROTOCOL_CALL VXM_GetProfileHelp(INT32, INT32) {
  return reinterpret_cast<INT_PTR>(VXUI_GetString(IDS_PROFILE_HELP, g_instance, nullptr));
}

INT_PTR VX_PROTOCOL_CALL VXM_ShutDown() {
  // An options sheet still open would keep pointers into the module.
  VXM_CloseOptionDialog(0);
  report::FreeScheduledEvents();
  DestroyDetailsPane(g_pane);
  g_pane = nullptr;
  if (!g_module) return MR_Done;
  // Every module thread has ended (or 130 s have passed) before the
  // bindings and the module go; the host unloads the library afterwards.
  // The warning window outlives the workers, which may be sending to it; a
  // count-down that ends meanwhile restarts nothing.
  bool ended = g_module->StopMonitoring(130000);
  if (!ended) {
    OutputDebugStringA("MonitorWorker still alive\r\n");
    // g_module stays set, so a further call waits for the threads again.
    return MR_Done;  // a thread still runs module code: keep what it may use
  }
  DestroyAlertErrorsWindow();  // the senders have ended
  SetTestAlertQueues(nullptr);
  StopModuleTrapListener();  // it walks the engine's entries
  // Withdrawn before the thread is deleted, so that no new warning is sent to a window that is
  // going away.
  SetRebootWarningWindow(nullptr);
  delete g_warning;  // ends its thread
  g_warning = nullptr;
  SetRebootWarningExpired(nullptr);
  delete g_module;
  g_module = nullptr;
  FreeProtocolTable();
  UnloadIcmpApi();
  UnloadOdbcApi(g_odbc);
  g_odbc = nullptr;
  UnloadSnmpApi();
  if (g_winsock) WSACleanup();
  g_winsock = false;
  return MR_Done;
}

// The return value carries a state besides the text: 0 for the headings or an unusable buffer, 1
// for a profile without a monitor entry, otherwise the entry's monitor_state.
INT_PTR VX_PROTOCOL_CALL VXM_GetMainListText(PROFILE* record, char* out, INT32 size) {
  if (!out || size <= 0) return 0;
  if (!record) {
    lstrcpynA(out, kColumns, size);
    return 0;
  }
  AlertProfile* profile = ProfileOf(record);
  const char* type = profile ? profile->GetMonitorConfig()->GetMonitorTypeName() : "";
  MonitorEntryPtr entry = EntryOf(record);
  // Text is cut twice without overrunning: snprintf limits the row to this buffer, and lstrcpynA
  // limits it to the size the host gave, terminator included.
  char line[1024];
  if (!entry) {
    snprintf(line, sizeof line, "%s\t%s\t%s\tn/a\tn/a", record->Name, type, record->Detail);
    lstrcpynA(out, line, size);
    return 1;
  }
  MonitorEntryView view = ViewMonitorEntry(*entry);
  char changed[32] = "n/a";
  // A tick of 0 means that no cycle has been recorded yet, so the column shows "n/a" and not a
  // date made from an unset time.
  if (view.last_cycle_tick != 0) DateText(view.state_change_time, changed, sizeof changed);
  snprintf(line, sizeof line, "%s\t%s\t%s\t%s\t%s", record->Name, type, record->Detail, view.status_text, changed);
  lstrcpynA(out, line, size);
  return view.monitor_state;
}

// Answers 1 when closing would stop no monitoring that matters: no module, monitoring switched
// off, only the untouched sample profile, no entries, or all profiles disabled. One enabled
// profile is enough for 0.
INT_PTR VX_PROTOCOL_CALL VXM_IsShutDownOK() {
  if (!g_module || MonitoringDisabled.load()) return 1;
  std::vector<MonitorEntryPtr> entries = g_module->Engine().Entries();
  // The sample may be enabled and still not hold up the shutdown, but description, host and type
  // must all be unchanged; once edited it counts like any other profile.
  if (entries.size() == 1) {
    const MonitorConfig* c = entries[0]->profile->GetMonitorConfig();
    if (strcmp(entries[0]->profile->GetDescription(), kSampleDescription) == 0 &&
        strcmp(c->HostName, "127.0.0.1") == 0 && c->MonitorType == GetProtocolMonitorType("PING"))
      return 1;
  }
  for (const MonitorEntryPtr& e : entries)
    if (!e->profile->GetMonitorConfig()->Disabled) return 0;
  return 1;
}

// Returns 0, meaning equal, whenever one side lacks what the column needs. Names are compared
// without regard to case, while types, hosts and status texts are compared byte by byte.
INT_PTR VX_PROTOCOL_CALL VXM_CompareFunc(PROFILE* a, PROFILE* b, INT32 column) {
  if (!a || !b) return 0;
  AlertProfile* pa = ProfileOf(a);
  AlertProfile* pb = ProfileOf(b);
  switch (column) {
    case 0: return Sign(lstrcmpiA(a->Name, b->Name));
    case 1:
      if (!pa || !pb) return 0;
      return Sign(strcmp(pa->GetMonitorConfig()->GetMonitorTypeName(), pb->GetMonitorConfig()->GetMonitorTypeName()));
    case 2:
      if (!pa || !pb) return 0;
      return Sign(strcmp(pa->GetMonitorConfig()->HostName, pb->GetMonitorConfig()->HostName));
    case 3:
    case 4: {
      MonitorEntryPtr ea = EntryOf(a), eb = EntryOf(b);
      if (!ea || !eb) return 0;
      MonitorEntryView va = ViewMonitorEntry(*ea), vb = ViewMonitorEntry(*eb);
      if (column == 3) return Sign(strcmp(va.status_text, vb.status_text));
      // A disabled profile counts as the oldest change.
      uint32_t ta = pa->GetMonitorConfig()->Disabled ? 0 : va.state_change_time;
      uint32_t tb = pb->GetMonitorConfig()->Disabled ? 0 : vb.state_change_time;
      // Compared and not subtracted: the difference of 3000000000 and 1 does not fit an int and
      // would come out negative, turning the order round.
      return ta > tb ? 1 : ta < tb ? -1 : 0;
    }
    default: return 0;
  }
}

// The only place that starts the monitoring; InitializeSupportLibrary just builds the module. It
// also brings the module back after an earlier shutdown.
INT_PTR VX_PROTOCOL_CALL VXM_StartService() {
  StartModule();
  if (g_module) g_module->StartMonitoring();
  return MR_Done;
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_instance = instance;
    // The module does nothing when threads come and go, so Windows need not call DllMain for them.
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

// The output pointers are optional. display_name, if given, must have room for
// VX_MODULE_DISPLAY_NAME_LEN characters, and its doubled ampersand is the Windows way to show a
// single one in a label.
VX_MODULE_EXPORT BOOL VX_PROTOCOL_CALL InitializeSupportLibrary(HANDLE token, INT32* major, INT32* minor,
                                                                 INT32* kind, char* display_name) {
  if (major) *major = 1;
  if (minor) *minor = 1;
  if (kind) *kind = kAlertModuleKind;
  if (display_name) lstrcpynA(display_name, "Alerting && Monitoring", VX_MODULE_DISPLAY_NAME_LEN);
  g_token = token;
  StartModule();
  return TRUE;
}

// The list of accepted numbers also guards the array index: 5, 11, 16 and everything outside 1 to
// 17 return 0 and store nothing.
VX_MODULE_EXPORT INT_PTR VX_PROTOCOL_CALL SupplyCallback(INT32 number, VxHostProc callback) {
  switch (number) {
    case 1: case 2: case 3: case 4: case 6: case 7: case 8: case 9: case 10: case 12: case 13: case 14: case 15:
    case 17: break;
    default: return 0;
  }
  g_callbacks[number] = callback;
  // The engine and the options context keep their own copies of this callback, so both are updated
  // when the module already runs. Before that, storing it is enough, as StartModule picks it up.
  if (number == CB_HostSetRefreshFlags && g_module) {
    g_module->Engine().SetRefreshCallback(reinterpret_cast<HostSetRefreshFlagsProc>(callback));
    SetModuleOptionsContext();
  }
  // Goes to a global variable outside the module object, so it takes effect whether or not the
  // module has started.
  if (number == CB_SendSnmpTrap) HostSendSnmpTrap = reinterpret_cast<HostTextProc>(callback);
  return 1;
}

// A number is offered only once its function is part of the module.
VX_MODULE_EXPORT VxModuleProc VX_PROTOCOL_CALL IsFunctionSupported(INT32 number) {
  // The number stands twice in a line, as case label and as template argument, and both must name
  // the same function. Null tells the host that a number is not offered.
  switch (number) {
    case FN_PSL_GenerateReport: return to_module_proc<FN_PSL_GenerateReport>(PSL_GenerateReport);
    case FN_PSL_EditScheduledEvent: return to_module_proc<FN_PSL_EditScheduledEvent>(PSL_EditScheduledEvent);
    case FN_PSL_DeleteScheduledEvent: return to_module_proc<FN_PSL_DeleteScheduledEvent>(PSL_DeleteScheduledEvent);
    case FN_PSL_FindScheduledEvent: return to_module_proc<FN_PSL_FindScheduledEvent>(PSL_FindScheduledEvent);
    case FN_PSL_StartScheduledEvent: return to_module_proc<FN_PSL_StartScheduledEvent>(PSL_StartScheduledEvent);
    case FN_VXM_EditProfile: return to_module_proc<FN_VXM_EditProfile>(VXM_EditProfile);
    case FN_VXM_CopyProfile: return to_module_proc<FN_VXM_CopyProfile>(VXM_CopyProfile);
    case FN_VXM_DeleteProfile: return to_module_proc<FN_VXM_DeleteProfile>(VXM_DeleteProfile);
    case FN_VXM_FindProfile: return to_module_proc<FN_VXM_FindProfile>(VXM_FindProfile);
    case FN_VXM_UpdatePanel: return to_module_proc<FN_VXM_UpdatePanel>(VXM_UpdatePanel);
    case FN_VXM_ShutDown: return to_module_proc<FN_VXM_ShutDown>(VXM_ShutDown);
    case FN_VXM_GetProfileHelp: return to_module_proc<FN_VXM_GetProfileHelp>(VXM_GetProfileHelp);
    case FN_VXM_GetMainListText: return to_module_proc<FN_VXM_GetMainListText>(VXM_GetMainListText);
    case FN_VXM_IsShutDownOK: return to_module_proc<FN_VXM_IsShutDownOK>(VXM_IsShutDownOK);
    case FN_VXM_CompareFunc: return to_module_proc<FN_VXM_CompareFunc>(VXM_CompareFunc);
    case FN_VXM_StartService: return to_module_proc<FN_VXM_StartService>(VXM_StartService);
    case FN_VXM_CreateOptionDialog: return to_module_proc<FN_VXM_CreateOptionDialog>(VXM_CreateOptionDialog);
    case FN_VXM_CloseOptionDialog: return to_module_proc<FN_VXM_CloseOptionDialog>(VXM_CloseOptionDialog);
    default: return nullptr;
  }
}

// Outside the function table; the host never calls it.
VX_MODULE_EXPORT INT_PTR VX_PROTOCOL_CALL VXM_OnRemoteCommand(const char*, void*) { return 1; }
