// The link module's side of the module protocol: the three exports the
// host binds by name, the functions it offers by number, the pane under
// the panel's list and the profile help text. The module keeps no host
// callback; its start needs nothing beyond its own folders.
#include <cstring>

#include "link_module.h"
#include "link_module_res.h"
#include "link_options.h"
#include "link_panel.h"
#include "link_profiles.h"
#include "link_schedules.h"
#include "vx_protocol.h"
#include "vx_ui.h"

namespace {

INT_PTR WINAPI LinkGetProfileHelp(INT32, INT32) {
  return reinterpret_cast<INT_PTR>(VXUI_GetString(IDS_LINK_PROFILE_HELP, vxlink::ModuleInstance(), nullptr));
}

// Everything the module holds goes before the host frees the library.
INT_PTR WINAPI LinkShutDown() {
  vxlink::LinkPanel_Destroy();
  vxlink::LinkModule_FreeEvents();
  LinkModule_FreeProfiles();
  return MR_Done;
}

}  // namespace

VX_MODULE_EXPORT BOOL VX_PROTOCOL_CALL InitializeSupportLibrary(HANDLE, INT32* info_a, INT32* info_b, INT32* kind,
                                                                 char* display_name) {
  if (info_a) *info_a = 2;
  if (info_b) *info_b = 0;
  if (kind) *kind = MK_Link;
  if (display_name) lstrcpynA(display_name, "Link Analysis", VX_MODULE_DISPLAY_NAME_LEN);
  return TRUE;
}

VX_MODULE_EXPORT INT_PTR VX_PROTOCOL_CALL SupplyCallback(INT32, VxHostProc) { return 0; }

VX_MODULE_EXPORT VxModuleProc VX_PROTOCOL_CALL IsFunctionSupported(INT32 number) {
  switch (number) {
    case FN_PSL_GenerateReport: return to_module_proc<FN_PSL_GenerateReport>(PSL_GenerateReport);
    case FN_VXM_EditProfile: return to_module_proc<FN_VXM_EditProfile>(PSL_EditProfile);
    case FN_VXM_DeleteProfile: return to_module_proc<FN_VXM_DeleteProfile>(PSL_DeleteProfile);
    case FN_VXM_CopyProfile: return to_module_proc<FN_VXM_CopyProfile>(PSL_CopyProfile);
    case FN_VXM_FindProfile: return to_module_proc<FN_VXM_FindProfile>(PSL_FindProfile);
    case FN_PSL_EditScheduledEvent: return to_module_proc<FN_PSL_EditScheduledEvent>(PSL_EditScheduledEvent);
    case FN_PSL_DeleteScheduledEvent: return to_module_proc<FN_PSL_DeleteScheduledEvent>(PSL_DeleteScheduledEvent);
    case FN_PSL_FindScheduledEvent: return to_module_proc<FN_PSL_FindScheduledEvent>(PSL_FindScheduledEvent);
    case FN_PSL_StartScheduledEvent: return to_module_proc<FN_PSL_StartScheduledEvent>(PSL_StartScheduledEvent);
    case FN_VXM_UpdatePanel: return to_module_proc<FN_VXM_UpdatePanel>(PSL_UpdateMainPanelData);
    case FN_VXM_ShutDown: return to_module_proc<FN_VXM_ShutDown>(LinkShutDown);
    case FN_VXM_CreateOptionDialog: return to_module_proc<FN_VXM_CreateOptionDialog>(OnCreateOptionDialog);
    case FN_VXM_CloseOptionDialog: return to_module_proc<FN_VXM_CloseOptionDialog>(OnCloseOptionDialog);
    case FN_VXM_GetProfileHelp: return to_module_proc<FN_VXM_GetProfileHelp>(LinkGetProfileHelp);
    default: return nullptr;
  }
}
