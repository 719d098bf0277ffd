// The module's proxy profiles: the array the last enumeration built, the
// host entries made from them, and the module functions that act on whole
// profiles (enumerate, refresh, new, edit, copy, delete, the help text).
#pragma once

#include <windows.h>

#include <vector>

#include "brokkan_profile.h"
#include "vx_protocol.h"

namespace vxprox {

// The loaded profiles, sorted by description. The module owns them; the
// host's PROFILE entries point at them.
using ProfileList = std::vector<ProxyProfile*>;
ProfileList& profiles();

// Appends / removes a profile pointer; false when it cannot be added or
// is not in the list.
bool ProfileList_Add(ProxyProfile* profile);
bool ProfileList_Remove(ProxyProfile* profile);

// Fills a host entry from a profile (the whole entry is rewritten).
void ProxFillProfileEntry(ProxyProfile* profile, PROFILE* entry);

// Sorts by description, ascending, byte by byte.
void SortByDescription(ProfileList& list);

// The module profile of a host entry (null when it has none).
inline ProxyProfile* ProfileOf(const PROFILE* entry) {
  return entry ? static_cast<ProxyProfile*>(entry->ModuleProfile) : nullptr;
}

// A new profile that is a whole copy of `source`: its own filters, no log
// sources; null when memory runs out. Freed with ProxyProfile_Free.
ProxyProfile* DeepCopy(const ProxyProfile& source);

// Takes a profile out of the array; it is freed with the next enumeration,
// as the host may still hold its entry until then.
void RetireProfile(ProxyProfile* profile);

// Frees every profile the module holds and the entries made for them (at
// shut-down).
void FreeAllProfiles();

}  // namespace vxprox

extern "C" {
__declspec(dllexport) INT_PTR WINAPI LogFindProfile(HWND context, PROFILE* previous, PROFILE* current, PROFILE** out);
__declspec(dllexport) INT_PTR WINAPI LogRefreshProfile(HWND owner, PROFILE* entry);
__declspec(dllexport) INT_PTR WINAPI ProxGetProfileHelp(INT32 function, INT32 size);
INT_PTR WINAPI VXM_DeleteProfile(HWND owner, PROFILE* entry);
INT_PTR WINAPI VXM_EditProfile(HWND owner, PROFILE* entry, PROFILE** out);
INT_PTR WINAPI VXM_CopyProfile(HWND owner, PROFILE* entry, PROFILE** out);
INT_PTR WINAPI VXM_IsHiddenFromPanel(void);
INT_PTR WINAPI VXM_UpdatePanel(HWND parent, PROFILE* selected, PROFILE* previous, INT32 show);
// Module function 13: one real-time pass over the entry's profile; the
// engine's answer (1 updated, 4 cancelled, 6 nothing new) or 6.
INT_PTR WINAPI VXM_UpdateRealtime(HWND owner, PROFILE* entry);
}

// Closes the information panel (at shut-down).
void DestroyInfoPanel();
