// Host callbacks. They answer 3 for "not found" or "out of memory" and never
// show a message; 9, 11 and 12 take the scheduler mutex themselves, so a
// module may call them from any thread.
#include "host_callbacks.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "host_state.h"
#include "progress_panes.h"
#include "script_runner.h"
#include "snmp_bridge.h"
#include "vx_scheduler.h"
#include "vx_ui.h"

namespace vxh {
namespace {

INT_PTR VX_PROTOCOL_CALL HostSetStatusLine1(const char* text) {
  SetProgressLine1(text);
  return MR_Done;
}
INT_PTR VX_PROTOCOL_CALL HostSetStatusLine2(const char* text) {
  SetProgressLine2(text);
  return MR_Done;
}
INT_PTR VX_PROTOCOL_CALL HostSetStatusLine3(const char* text) {
  SetProgressLine3(text);
  return MR_Done;
}

// Only the low 16 bits reach the bar: 65536 arrives as 0 and -1 as 65535.
INT_PTR VX_PROTOCOL_CALL HostSetProgressPosition(INT32 position) {
  SetProgressBarPosition(static_cast<WORD>(position & 0xFFFF));
  return MR_Done;
}

INT_PTR VX_PROTOCOL_CALL HostNoOp() { return MR_Done; }

// 3 when another listed profile already has the candidate's name.
INT_PTR VX_PROTOCOL_CALL HostCheckProfileName(PROFILE* candidate, PROFILE* skip) {
  // Without a candidate there is no name to clash, so the answer is the same as for a free name.
  if (!candidate) return MR_Done;
  // The candidate may already be in the list, so it is left out by pointer, as is the profile
  // passed as skip. The comparison respects case and looks at no more than VX_PROFILE_NAME_LEN
  // characters.
  for (PROFILE* p : host().profiles)
    if (p && p != skip && p != candidate &&
        strncmp(p->Name, candidate->Name, VX_PROFILE_NAME_LEN) == 0)
      return MR_Failed;
  return MR_Done;
}

INT_PTR VX_PROTOCOL_CALL HostSetSplashText(const char* text) {
  HostState& h = host();
  // on_init in main_panel.cpp clears h.splash after destroying the splash window, so later calls
  // change nothing and still answer MR_Done. Null text empties the label.
  if (h.splash && h.product.GetSplashTextWnd) {
    if (HWND label = h.product.GetSplashTextWnd(h.splash)) SetWindowTextA(label, text ? text : "");
  }
  return MR_Done;
}

// The result is cleared before the search, so after a failed search the caller holds null and not
// an old pointer. The first match in list order wins.
INT_PTR VX_PROTOCOL_CALL HostFindProfile(void* key, PROFILE** out) {
  if (!out) return MR_Failed;
  *out = nullptr;
  for (PROFILE* p : host().profiles)
    if (p && p->ModuleProfile == key) {
      *out = p;
      return MR_Done;
    }
  return MR_Failed;
}

INT_PTR VX_PROTOCOL_CALL HostAddScheduledEvent(SCHEDULE_EVENT* event) {
  return scheduler().HostAddScheduledEvent(event);
}

// Modules know a profile by pointer, the progress code by its index in host().profiles. A null or
// unlisted profile is passed on as -1, and the call is still made.
INT_PTR VX_PROTOCOL_CALL HostRealtimeProgress(PROFILE* profile, const char* text, INT32 count, INT32 percent,
                                              INT32 rate) {
  int index = -1;
  const auto& list = host().profiles;
  if (profile) {
    auto at = std::find(list.begin(), list.end(), profile);
    if (at != list.end()) index = static_cast<int>(at - list.begin());
  }
  // A true result from the progress code becomes MR_Cancel, which is how a module learns that it
  // should stop.
  return RealtimeAnalysisCallback(index, text, count, percent, rate) ? MR_Cancel : MR_Done;
}

INT_PTR VX_PROTOCOL_CALL HostFindScheduledEvent(INT_PTR key, SCHEDULE_EVENT** out) {
  return scheduler().HostFindScheduledEvent(key, out);
}

INT_PTR VX_PROTOCOL_CALL HostDeleteScheduledEvent(SCHEDULE_EVENT* event) {
  return scheduler().HostDeleteScheduledEvent(event);
}

// The list keeps the pointer itself, so the profile must stay alive for as long as it is listed.
// Duplicates are not filtered: adding a profile twice lists it twice.
INT_PTR VX_PROTOCOL_CALL HostAddProfile(PROFILE* profile) {
  if (!profile) return MR_Failed;
  // Growing the list can throw. The exception is turned into an answer here so that it doesn't
  // travel through the module's calling code.
  try {
    host().profiles.push_back(profile);
  } catch (const std::bad_alloc&) {
    return MR_Failed;
  }
  return MR_Done;
}

// Flags are only raised here. A zero argument leaves an earlier request standing, so several calls
// before the next refresh add up.
INT_PTR VX_PROTOCOL_CALL HostSetRefreshFlags(INT32 redraw, INT32 rebuild, INT32 refresh) {
  HostState& h = host();
  if (redraw) h.redraw_list = true;
  if (rebuild) h.rebuild_list = true;
  if (refresh) h.refresh_profiles = true;
  return 0;
}

// WM_QUIT goes to the queue of the calling thread, so this ends the panel's message loop only when
// called on the panel's thread.
INT_PTR VX_PROTOCOL_CALL HostQuit() {
  PostQuitMessage(0);
  return 0;
}

// The snmp:: qualifier is needed: without it the name would find this function again and the call
// would recurse.
INT_PTR VX_PROTOCOL_CALL SendSnmpTrap(const char* message) { return snmp::SendSnmpTrap(message); }

}  // namespace

// Each number appears twice, as the case label and as the template argument of to_host_proc, and
// the two must agree. An unknown number gives null, which the caller has to expect.
VxHostProc host_callback(int number) {
  switch (number) {
    case CB_HostSetStatusLine1: return to_host_proc<CB_HostSetStatusLine1>(HostSetStatusLine1);
    case CB_HostSetStatusLine2: return to_host_proc<CB_HostSetStatusLine2>(HostSetStatusLine2);
    case CB_HostSetStatusLine3: return to_host_proc<CB_HostSetStatusLine3>(HostSetStatusLine3);
    case CB_HostSetProgressPosition: return to_host_proc<CB_HostSetProgressPosition>(HostSetProgressPosition);
    case CB_HostNoOp: return to_host_proc<CB_HostNoOp>(HostNoOp);
    case CB_HostCheckProfileName: return to_host_proc<CB_HostCheckProfileName>(HostCheckProfileName);
    case CB_HostSetSplashText: return to_host_proc<CB_HostSetSplashText>(HostSetSplashText);
    case CB_HostFindProfile: return to_host_proc<CB_HostFindProfile>(HostFindProfile);
    case CB_HostAddScheduledEvent: return to_host_proc<CB_HostAddScheduledEvent>(HostAddScheduledEvent);
    case CB_HostRealtimeProgress: return to_host_proc<CB_HostRealtimeProgress>(HostRealtimeProgress);
    case CB_HostFindScheduledEvent: return to_host_proc<CB_HostFindScheduledEvent>(HostFindScheduledEvent);
    case CB_HostDeleteScheduledEvent: return to_host_proc<CB_HostDeleteScheduledEvent>(HostDeleteScheduledEvent);
    case CB_HostAddProfile: return to_host_proc<CB_HostAddProfile>(HostAddProfile);
    case CB_HostSetRefreshFlags: return to_host_proc<CB_HostSetRefreshFlags>(HostSetRefreshFlags);
    case CB_StartScript: return to_host_proc<CB_StartScript>(StartScript);
    case CB_HostQuit: return to_host_proc<CB_HostQuit>(HostQuit);
    case CB_SendSnmpTrap: return to_host_proc<CB_SendSnmpTrap>(SendSnmpTrap);
    default: return nullptr;
  }
}

}  // namespace vxh

// The nine arguments are passed on untouched and in order; their meaning is left to run_script.
extern "C" INT_PTR WINAPI StartScript(INT_PTR a1, INT_PTR a2, INT_PTR a3, INT_PTR a4, INT_PTR a5, INT_PTR a6,
                                      INT_PTR a7, INT_PTR a8, INT_PTR a9) {
  return vxh::run_script(a1, a2, a3, a4, a5, a6, a7, a8, a9);
}
