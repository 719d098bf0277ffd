// The web-log module's side of the module protocol: the three exports the
// host binds, the set-up that runs at the host's first call (never in
// DllMain: it loads libraries and starts the engine's network), and the
// release of function 14.
#include <direct.h>

#include <cstring>

#include "ctlkit4.h"
#include "custom_text.h"
#include "language.h"
#include "list_files.h"
#include "log_detection.h"
#include "log_identity.h"
#include "log_ids.h"
#include "module_files.h"
#include "module_state.h"
#include "options_sheet.h"
#include "FltrWzrd/filter_sheet.h"
#include "profile_list.h"
#include "profile_sheet.h"
#include "progress_dialog.h"
#include "quillan.h"
#include "report_run.h"
#include "schedule_edit.h"
#include "schedule_events.h"
#include "settings.h"
#include "vx_language_resources.h"
#include "vx_login_dialog.h"
#include "vx_program_folder.h"
#include "vx_ui.h"

extern "C" {
// Connects the host to the module through one shared ModuleState. DllMain records the instance,
// InitializeSupportLibrary fills in the rest through StartModule, SupplyCallback stores the host's
// procedures by number, and IsFunctionSupported answers a number with an entry point or null. The
// started flag ties set-up to release: StartModule sets it and ReleaseModule clears it, so a later
// InitializeSupportLibrary sets up afresh. Both run in a fixed order, because the engine is handed
// the language library and the data folder at registration.
INT_PTR WINAPI PSL_GenerateReport(HWND owner, PROFILE* record, INT32 mode);
INT_PTR WINAPI PSL_StartScheduledEvent(HWND owner, SCHEDULE_EVENT* host);
INT_PTR WINAPI VXM_ViewProfileLog(HWND owner, PROFILE* record);
INT_PTR WINAPI VXM_UpdateRealtime(HWND owner, PROFILE* record);
INT_PTR WINAPI VXM_AbortRealtime(HWND owner, INT_PTR handle);
INT_PTR WINAPI VXM_RunBatchCommand(HWND owner, const char* line);
INT_PTR WINAPI VXM_ShutDown(void);
INT_PTR WINAPI VXM_GetOptionPageInfo(char* title, char* template_folder, char* module_ini);
INT_PTR WINAPI VXM_OnRemoteRequest(const char* text, INT_PTR request);
INT_PTR WINAPI VXM_MaintainDatabase(HWND owner);
}

namespace vxlog {
namespace {

// Looks the function up by ordinal. The result is null when ctlkit4 did not load or lacks the
// ordinal, so callers test it before calling. The pointer is good only while the library stays
// loaded.
FARPROC CtlKit(int ordinal) {
  HMODULE kit = module().ctlkit_library;
  return kit ? GetProcAddress(kit, MAKEINTRESOURCEA(ordinal)) : nullptr;
}

// The box has no owner, since the set-up is handed no window. At its calls m.language is still the
// module itself, because LoadLanguage runs later.
void ShowStartError(WORD text_id) {
  MessageBoxA(nullptr, LoadLngString(text_id, 0), kMessageCaption, MB_OK | MB_ICONSTOP);
}

// The language library beside the module, by its full path; the module's
// own resources serve when there is none.
void LoadLanguage() {
  ModuleState& m = module();
  char language[30];
  GetProgramLanguage(language);
  const std::string path = m.program_folder + language + identity().language_extension;
  // With a full path, this flag makes Windows search the library's own folder, not the program's,
  // for the DLLs it depends on.
  HMODULE library = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  m.language = library ? library : m.instance;
  // Tells ReleaseModule whether language is a library to free or just another name for the
  // module's instance, which must not be freed here.
  m.language_loaded = library != nullptr;
  vxh::SetLanguageResources(m.language, 0);
  const std::string help_folder = m.program_folder + "Help\\" + (language[0] ? language : "english");
  m.help_file = help_folder + "\\vxm_log.hlp";
  m.help_file_ent = help_folder + "\\vxm_ent.hlp";
  vxh::SetLoginDialogHelp(m.help_file.c_str(), 4015, 4016);
}

void RegisterWindowClasses() {
  ModuleState& m = module();
  // A failure here skips the second class, so the user sees one message at most. StartModule is
  // not told and carries on.
  if (!RegisterProgressBarClass(m.instance)) {
    ShowStartError(IDS_PROGRESS_CLASS_FAILED);
    return;
  }
  if (!RegisterCustomTextClass(m.instance)) ShowStartError(IDS_CUSTOM_TEXT_CLASS_FAILED);
}

// Everything the module sets up before its first use. Runs once.
void StartModule(HANDLE token) {
  ModuleState& m = module();
  // Set before any step can fail, so after a refused registration ReleaseModule still releases
  // what was made, and the next initialise call does not repeat the set-up.
  m.started = true;
  m.logon_token = token;
  // Comes first because the ctlkit4 path, the language library and the made folder are built by
  // appending to it.
  m.program_folder = vxh::module_folder(m.instance);
  // The module's own resources stand in until LoadLanguage runs, so a class registration error
  // already has texts to show.
  m.language = m.instance;
  vxh::SetLanguageResources(m.instance, 0);
  RegisterWindowClasses();
  m.icons[0] = LoadIconA(m.instance, MAKEINTRESOURCEA(IDI_LOG_MODULE));
  // Slot 0 is the module's icon and the state icons follow from slot 1, so the icons array must
  // hold IDI_LOG_STATE_COUNT + 1 entries.
  for (int i = 0; i < IDI_LOG_STATE_COUNT; ++i)
    m.icons[i + 1] = LoadIconA(m.instance, MAKEINTRESOURCEA(IDI_LOG_STATE_FIRST + i));
  ReadRepaintSettings();
  GetDisplayColorCount(nullptr, nullptr);
  m.ctlkit_library =
      LoadLibraryExA((m.program_folder + "ctlkit4.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  // m.ctlkit turns true only if the library loaded, exports the ordinal and accepted the module;
  // the release call depends on it.
  if (auto init = reinterpret_cast<CtlKitInitializeProc>(reinterpret_cast<void*>(CtlKit(CTLKIT4_ORDINAL_INITIALIZE))))
    m.ctlkit = init(m.instance) != FALSE;
  LoadLanguage();

  // The engine's program folder is the module's; its data folder is made
  // on first use and kept for the module's life.
  RIR_InitApplicationPath(m.instance);
  m.datfiles = GetScheduleDataFolder();
  // _mkdir makes one level at a time, so the outer folder is made before datfiles. It fails when
  // the folder exists, which is why the result is ignored.
  _mkdir((m.program_folder + identity().folder).c_str());
  _mkdir(m.datfiles.c_str());
  // Runs after LoadLanguage because the engine receives m.language here.
  m.engine = RIR_Register(m.datfiles.c_str(), static_cast<WORD>(GetDefaultTimeout()), kEngineClientId,
                          PeekMessageCallback, &m.winsock, m.language, token, DisplayReportError);
  if (m.engine == -1) {
    MessageBoxById(nullptr, IDS_REGISTER_FAILED, IDS_REGISTER_CAPTION, MB_OK | MB_ICONSTOP);
    return;
  }
  char author[256], company[256];
  GetAuthorAndCompany(author, sizeof author, company, sizeof company);
  RIR_NotifyIniFileChanged(0);
}

// Releases what the start set up; the module's own resources serve after.
void ReleaseModule() {
  ModuleState& m = module();
  // Makes a second shut-down, or one before any set-up, do nothing.
  if (!m.started) return;
  DestroyInfoPanel();
  ReleaseFilterSheet();
  ReleaseFilterClipboard();
  ScheduleList_FreeAll();
  FreeAllProfiles();
  vxh::ClearResourceCache();
  for (HICON& icon : m.icons) {
    if (icon) DestroyIcon(icon);
    icon = nullptr;
  }
  // Windows does not remove a DLL's classes when it unloads, so one left registered would point at
  // window procedures that are gone.
  UnregisterProgressBarClass(m.instance);
  UnregisterClassA(kSliderClass, m.instance);
  UnregisterClassA(kCustomTextClass, m.instance);
  // Must come before FreeLibrary below, since the release function lives in that library.
  if (m.ctlkit)
    if (auto release = reinterpret_cast<CtlKitReleaseProc>(reinterpret_cast<void*>(CtlKit(CTLKIT4_ORDINAL_RELEASE)))) release(m.instance);
  m.ctlkit = false;
  if (m.ctlkit_library) FreeLibrary(m.ctlkit_library);
  m.ctlkit_library = nullptr;
  // Deregistration also stops the chart server the start found.
  if (m.engine != -1) RIR_DeRegister(m.engine);
  // Marks the handle as spent, the same value a refused registration leaves.
  m.engine = -1;
  // Freed after deregistration because the engine was handed this library when it registered. The
  // next lines point the texts back to the module.
  if (m.language_loaded) FreeLibrary(m.language);
  m.language = m.instance;
  m.language_loaded = false;
  vxh::SetLanguageResources(m.instance, 0);
  m.started = false;
}

}  // namespace
}  // namespace vxlog

using namespace vxlog;

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  // Only the instance: everything else waits for the host's first call.
  if (reason == DLL_PROCESS_ATTACH) {
    // Done at load so that identity() has its values before StartModule and LoadLanguage build
    // paths from them.
    RegisterModuleIdentity(kLogModuleIdentity);
    module().instance = instance;
    module().language = instance;
    // DllMain has no work for thread starts and ends, so Windows need not report them.
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

VX_MODULE_EXPORT BOOL VX_PROTOCOL_CALL InitializeSupportLibrary(HANDLE token, INT32* info_a, INT32* info_b,
                                                                 INT32* kind, char* display_name) {
  *info_a = 1;
  *info_b = 1;
  *kind = MK_WebLog;
  // Cuts the name to fit and always terminates it; the host's buffer must hold
  // VX_MODULE_DISPLAY_NAME_LEN characters.
  lstrcpynA(display_name, "Web Log Analysis", VX_MODULE_DISPLAY_NAME_LEN);
  // The answers above are given on each call, the set-up just once per start. TRUE is returned
  // even when the engine refused registration.
  if (!module().started) {
    StartModule(token);
    // The chart server, found or started for the reports to come.
    InitGSWLibrary(1, token);
  }
  return TRUE;
}

VX_MODULE_EXPORT INT_PTR VX_PROTOCOL_CALL SupplyCallback(INT32 number, VxHostProc callback) {
  // Numbers index the table directly, so slot 0 stays unused: 0 and 14 are refused with 0 and
  // leave the table as it was. A repeated number replaces the earlier callback.
  if (number < 1 || number > 13 || number == CB_HostFindScheduledEvent) return 0;
  module().callbacks[number] = callback;
  return 1;
}

VX_MODULE_EXPORT VxModuleProc VX_PROTOCOL_CALL IsFunctionSupported(INT32 number) {
  // The functions whose dialogs are not part of the module yet are not
  // offered, so the host leaves them out.
  switch (number) {
    // The number stands both in the case label and as the template argument; the two must agree in
    // each line.
    case FN_PSL_GenerateReport: return to_module_proc<FN_PSL_GenerateReport>(PSL_GenerateReport);
    case FN_VXM_EditProfile: return to_module_proc<FN_VXM_EditProfile>(VXM_EditProfile);
    case FN_VXM_CopyProfile: return to_module_proc<FN_VXM_CopyProfile>(VXM_CopyProfile);
    case FN_VXM_DeleteProfile: return to_module_proc<FN_VXM_DeleteProfile>(VXM_DeleteProfile);
    case FN_VXM_FindProfile: return to_module_proc<FN_VXM_FindProfile>(LogFindProfile);
    case FN_PSL_EditScheduledEvent: return to_module_proc<FN_PSL_EditScheduledEvent>(PSL_EditScheduledEvent);
    case FN_PSL_DeleteScheduledEvent: return to_module_proc<FN_PSL_DeleteScheduledEvent>(PSL_DeleteScheduledEvent);
    case FN_PSL_FindScheduledEvent: return to_module_proc<FN_PSL_FindScheduledEvent>(LogFindScheduleEvent);
    case FN_PSL_StartScheduledEvent: return to_module_proc<FN_PSL_StartScheduledEvent>(PSL_StartScheduledEvent);
    case FN_VXM_UpdatePanel: return to_module_proc<FN_VXM_UpdatePanel>(VXM_UpdatePanel);
    case FN_VXM_UpdateRealtime: return to_module_proc<FN_VXM_UpdateRealtime>(VXM_UpdateRealtime);
    case FN_VXM_ShutDown: return to_module_proc<FN_VXM_ShutDown>(VXM_ShutDown);
    case FN_VXM_RunBatchCommand: return to_module_proc<FN_VXM_RunBatchCommand>(VXM_RunBatchCommand);
    case FN_VXM_AbortRealtime: return to_module_proc<FN_VXM_AbortRealtime>(VXM_AbortRealtime);
    case FN_VXM_GetProfileHelp: return to_module_proc<FN_VXM_GetProfileHelp>(LogGetProfileHelp);
    case FN_VXM_RefreshProfile: return to_module_proc<FN_VXM_RefreshProfile>(LogRefreshProfile);
    case FN_VXM_IsHiddenFromPanel: return to_module_proc<FN_VXM_IsHiddenFromPanel>(VXM_IsHiddenFromPanel);
    case FN_VXM_ViewProfileLog: return to_module_proc<FN_VXM_ViewProfileLog>(VXM_ViewProfileLog);
    case FN_VXM_EditIntranet: return to_module_proc<FN_VXM_EditIntranet>(VXM_EditIntranet);
    case FN_VXM_EditAdViews: return to_module_proc<FN_VXM_EditAdViews>(VXM_EditAdViews);
    case FN_VXM_MaintainDatabase: return to_module_proc<FN_VXM_MaintainDatabase>(VXM_MaintainDatabase);
    case FN_VXM_AutoDetectProfiles: return to_module_proc<FN_VXM_AutoDetectProfiles>(VXM_AutoDetectProfiles);
    case FN_VXM_IsClusterProfile: return to_module_proc<FN_VXM_IsClusterProfile>(VXM_IsClusterProfile);
    case FN_VXM_CreateOptionDialog: return to_module_proc<FN_VXM_CreateOptionDialog>(VXM_CreateOptionDialog);
    case FN_VXM_CloseOptionDialog: return to_module_proc<FN_VXM_CloseOptionDialog>(VXM_CloseOptionDialog);
    case FN_VXM_GetOptionPageInfo: return to_module_proc<FN_VXM_GetOptionPageInfo>(VXM_GetOptionPageInfo);
    case FN_VXM_OnRemoteRequest: return to_module_proc<FN_VXM_OnRemoteRequest>(VXM_OnRemoteRequest);
    default: return nullptr;
  }
}

// The module's report-language cartridge for the program's language editor:
// three texts of 260 characters each.
extern "C" INT_PTR WINAPI VXM_GetOptionPageInfo(char* title, char* template_folder, char* module_ini) {
  // Checked before any write, so a refused call leaves the three buffers untouched.
  if (!title || !template_folder || !module_ini) return 0;
  const std::string folder = GetLocalSubPath();
  lstrcpynA(title, "Log Analyzer", MAX_PATH);
  // The names are appended straight to folder, which therefore has to end in a backslash.
  lstrcpynA(template_folder, (folder + "template\\").c_str(), MAX_PATH);
  lstrcpynA(module_ini, (folder + identity().module_ini).c_str(), MAX_PATH);
  return 1;
}

// Reports MR_Done whether or not anything was set up.
extern "C" INT_PTR WINAPI VXM_ShutDown(void) {
  ReleaseModule();
  return MR_Done;
}
