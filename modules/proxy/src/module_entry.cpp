// The proxy module's side of the module protocol: the three exports the
// host binds, the set-up that runs at the host's first call (never in
// DllMain: it loads libraries and registers with the engine), and the
// release of function 14.
#include <direct.h>

#include <string>

#include "brokkan_register.h"
#include "custom_text.h"
#include "display_error.h"
#include "ftp/ftp_browser.h"
#include "language.h"
#include "module_files.h"
#include "module_state.h"
#include "profile_list.h"
#include "progress_dialog.h"
#include "quillan_charts.h"
#include "prox_identity.h"
#include "prox_ids.h"
#include "report_loop.h"
#include "report_run.h"
#include "options/options_bridge.h"
#include "schedule_edit.h"
#include "schedule_events.h"
#include "settings.h"
#include "vx_language_resources.h"
#include "vx_program_folder.h"
#include "vx_resource_cache.h"

extern "C" INT_PTR WINAPI VXM_ShutDown(void);
extern "C" INT_PTR WINAPI VXM_MaintainDatabase(HWND owner);
extern "C" INT_PTR WINAPI VXM_CreateOptionDialog(HWND parent, HBITMAP* bitmap, RECT* bitmap_rect, char* button_text,
                                                 char* title);
extern "C" INT_PTR WINAPI VXM_CloseOptionDialog(INT32 ok);

namespace vxprox {
namespace {

using vxlog::module;
using vxlog::ModuleState;

void ShowStartError(WORD text_id) {
  MessageBoxA(nullptr, vxlog::LoadLngString(text_id, 0), vxlog::kMessageCaption, MB_OK | MB_ICONSTOP);
}

// The language library beside the module, by its full path; the module's
// own resources serve when there is none.
void LoadLanguage() {
  ModuleState& m = module();
  char language[30];
  vxlog::GetProgramLanguage(language);
  const std::string name = language[0] ? language : "ENGLISH";
  const std::string path = m.program_folder + name + vxlog::identity().language_extension;
  HMODULE library = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  m.language = library ? library : m.instance;
  m.language_loaded = library != nullptr;
  vxh::SetLanguageResources(m.language, 0);
  m.help_file = m.program_folder + "Help\\" + (language[0] ? language : "english") + "\\vxm_prox.hlp";
}

void RegisterWindowClasses() {
  ModuleState& m = module();
  if (!vxlog::RegisterProgressBarClass(m.instance)) ShowStartError(IDS_PROGRESS_CLASS_FAILED);
  if (!vxlog::RegisterCustomTextClass(m.instance)) ShowStartError(IDS_CUSTOM_TEXT_CLASS_FAILED);
}

// Releases what the start set up; the module's own resources serve after.
void ReleaseModule() {
  ModuleState& m = module();
  if (!m.started) return;
  DestroyInfoPanel();
  ProxEventList_FreeAll();
  FreeAllProfiles();
  vxh::ClearResourceCache();
  vxlog::UnregisterProgressBarClass(m.instance);
  UnregisterClassA(vxlog::kSliderClass, m.instance);
  UnregisterClassA(vxlog::kCustomTextClass, m.instance);
  if (m.engine != -1) RIR_DeRegister(m.engine);
  m.engine = -1;
  if (m.language_loaded) FreeLibrary(m.language);
  m.language = m.instance;
  m.language_loaded = false;
  vxh::SetLanguageResources(m.instance, 0);
  m.started = false;
}

// Everything the module sets up before its first use. False when the
// engine refused the module, which then does not load.
bool StartModule(HANDLE token) {
  ModuleState& m = module();
  m.started = true;
  m.logon_token = token;
  m.program_folder = vxh::module_folder(m.instance);
  m.language = m.instance;
  vxh::SetLanguageResources(m.instance, 0);
  RegisterWindowClasses();
  // The FTP login's Browse picks a file on the server.
  vxh::SetLoginDialogBrowser(BrowseFromLoginDialog);
  vxlog::ReadRepaintSettings();
  vxlog::GetDisplayColorCount(nullptr, nullptr);
  LoadLanguage();
  m.datfiles = vxlog::GetScheduleDataFolder();
  m.engine = RIR_Register(static_cast<WORD>(vxlog::GetDefaultTimeout()), vxlog::kEngineClientId, PeekMessageCallback,
                          &m.winsock, m.instance, m.language, 0, nullptr, DisplayReportError);
  if (m.engine == -1) {
    vxlog::MessageBoxById(nullptr, IDS_REGISTER_FAILED, IDS_REGISTER_CAPTION, MB_OK | MB_ICONSTOP);
    ReleaseModule();
    return false;
  }
  RIR_NotifyIniFileChanged(0);
  return true;
}

}  // namespace
}  // namespace vxprox

using namespace vxprox;

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  // Only the instance: everything else waits for the host's first call.
  if (reason == DLL_PROCESS_ATTACH) {
    vxlog::RegisterModuleIdentity(kProxModuleIdentity);
    vxlog::module().instance = instance;
    vxlog::module().language = instance;
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

VX_MODULE_EXPORT BOOL VX_PROTOCOL_CALL InitializeSupportLibrary(HANDLE token, INT32* info_a, INT32* info_b,
                                                                 INT32* kind, char* display_name) {
  *info_a = 1;
  *info_b = 1;
  *kind = MK_Proxy;
  lstrcpynA(display_name, "Proxy Analysis", VX_MODULE_DISPLAY_NAME_LEN);
  if (!vxlog::module().started) {
    if (!StartModule(token)) return FALSE;
    // The chart server, found or started under the token's user for the
    // reports to come.
    InitGSWLibrary(1, token);
  }
  return TRUE;
}

VX_MODULE_EXPORT INT_PTR VX_PROTOCOL_CALL SupplyCallback(INT32 number, VxHostProc callback) {
  if ((number >= 1 && number <= 9) || number == 12) {
    vxlog::module().callbacks[number] = callback;
    return 1;
  }
  // Real-time progress is kept, and the host is told it was not.
  if (number == CB_HostRealtimeProgress) vxlog::module().callbacks[number] = callback;
  return 0;
}

VX_MODULE_EXPORT VxModuleProc VX_PROTOCOL_CALL IsFunctionSupported(INT32 number) {
  // Functions whose dialogs are not part of the module yet are not offered,
  // so the host leaves them out.
  switch (number) {
    case FN_PSL_FindScheduledEvent: return to_module_proc<FN_PSL_FindScheduledEvent>(LogFindScheduleEvent);
    case FN_PSL_StartScheduledEvent: return to_module_proc<FN_PSL_StartScheduledEvent>(PSL_StartScheduledEvent);
    case FN_PSL_EditScheduledEvent: return to_module_proc<FN_PSL_EditScheduledEvent>(PSL_EditScheduledEvent);
    case FN_PSL_DeleteScheduledEvent: return to_module_proc<FN_PSL_DeleteScheduledEvent>(PSL_DeleteScheduledEvent);
    case FN_PSL_GenerateReport: return to_module_proc<FN_PSL_GenerateReport>(PSL_GenerateReport);
    case FN_VXM_EditProfile: return to_module_proc<FN_VXM_EditProfile>(VXM_EditProfile);
    case FN_VXM_DeleteProfile: return to_module_proc<FN_VXM_DeleteProfile>(VXM_DeleteProfile);
    case FN_VXM_CopyProfile: return to_module_proc<FN_VXM_CopyProfile>(VXM_CopyProfile);
    case FN_VXM_FindProfile: return to_module_proc<FN_VXM_FindProfile>(LogFindProfile);
    case FN_VXM_UpdatePanel: return to_module_proc<FN_VXM_UpdatePanel>(VXM_UpdatePanel);
    case FN_VXM_UpdateRealtime: return to_module_proc<FN_VXM_UpdateRealtime>(VXM_UpdateRealtime);
    case FN_VXM_MaintainDatabase: return to_module_proc<FN_VXM_MaintainDatabase>(VXM_MaintainDatabase);
    case FN_VXM_CreateOptionDialog: return to_module_proc<FN_VXM_CreateOptionDialog>(VXM_CreateOptionDialog);
    case FN_VXM_CloseOptionDialog: return to_module_proc<FN_VXM_CloseOptionDialog>(VXM_CloseOptionDialog);
    case FN_VXM_OnRemoteRequest: return to_module_proc<FN_VXM_OnRemoteRequest>(VXM_OnRemoteRequest);
    case FN_VXM_ShutDown: return to_module_proc<FN_VXM_ShutDown>(VXM_ShutDown);
    case FN_VXM_GetProfileHelp: return to_module_proc<FN_VXM_GetProfileHelp>(ProxGetProfileHelp);
    case FN_VXM_RefreshProfile: return to_module_proc<FN_VXM_RefreshProfile>(LogRefreshProfile);
    case FN_VXM_IsHiddenFromPanel: return to_module_proc<FN_VXM_IsHiddenFromPanel>(VXM_IsHiddenFromPanel);
    default: return nullptr;
  }
}

extern "C" INT_PTR WINAPI VXM_ShutDown(void) {
  ReleaseModule();
  return MR_Done;
}
