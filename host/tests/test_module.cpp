// A minimal module for the protocol tests.
#include <cstring>

#include "vx_protocol.h"

namespace {
// One slot more than there are callbacks, so that their numbers, which start at 1, index it
// directly.
VxHostProc g_callbacks[VX_CALLBACK_COUNT + 1];
PROFILE g_profile;

// Lists a single profile: the first call, with no previous one, hands it out, and a call with a
// previous one ends the list. The profile is static, so the pointer stays valid after the return.
INT_PTR VX_PROTOCOL_CALL find_profile(HWND, PROFILE* previous, PROFILE*, PROFILE** out) {
  if (previous) {
    *out = nullptr;
    return MR_EndOfList;
  }
  g_profile.Kind = MK_WebLog;
  strcpy(g_profile.Name, "Test profile");
  *out = &g_profile;
  return MR_Done;
}

// Offered as the refresh function, so the host's callback runs inside the host's own call. Fails
// until SupplyCallback has stored that callback.
INT_PTR VX_PROTOCOL_CALL add_profile_back(HWND, PROFILE* profile) {
  // Calls host callback 13 with the profile, as a module adding one would.
  if (!g_callbacks[CB_HostAddProfile]) return MR_Failed;
  return as_host_callback<CB_HostAddProfile>(g_callbacks[CB_HostAddProfile])(profile);
}
}  // namespace

extern "C" __declspec(dllexport) BOOL VX_PROTOCOL_CALL InitializeSupportLibrary(HANDLE, INT32* a, INT32* b,
                                                                                 INT32* kind, char* name) {
  *a = 1;
  *b = 1;
  *kind = MK_WebLog;
  // Needs 17 bytes with the terminator.
  strcpy(name, "Web Log Analysis");
  return TRUE;
}

extern "C" __declspec(dllexport) INT_PTR VX_PROTOCOL_CALL SupplyCallback(INT32 number, VxHostProc fn) {
  if (number < 1 || number > VX_CALLBACK_COUNT) return 0;
  g_callbacks[number] = fn;
  return 1;
}

// Null tells the host that a function is not supported.
extern "C" __declspec(dllexport) VxModuleProc VX_PROTOCOL_CALL IsFunctionSupported(INT32 number) {
  switch (number) {
    case FN_VXM_FindProfile: return to_module_proc<FN_VXM_FindProfile>(find_profile);
    case FN_VXM_RefreshProfile: return to_module_proc<FN_VXM_RefreshProfile>(add_profile_back);
    default: return nullptr;
  }
}
