// The module's profiles: the list the last enumeration built, the host
// records made from them, and the module functions that act on whole
// profiles (enumerate, refresh, delete, the help text and the queries).
#pragma once

#include <windows.h>

#include <vector>

#include "quillan.h"
#include "vx_protocol.h"

namespace vxlog {

// The profiles of the last full enumeration, in file order. The module
// owns them; the host's PROFILE records point at them.
using ProfileList = std::vector<AnalysisProfile*>;
ProfileList& profiles();

// Fills a host record from a profile (the whole record is rewritten).
void FillProfileRecord(PROFILE* record, AnalysisProfile* profile);

// The host record (allocated with calloc) made for a listed profile: freed
// with the profile, when the list that holds it is retired or at shut-down.
void KeepHostRecord(const AnalysisProfile* profile, PROFILE* record);

// The module profile of a host record (null when it has none).
inline AnalysisProfile* ProfileOf(const PROFILE* record) {
  return record ? static_cast<AnalysisProfile*>(record->ModuleProfile) : nullptr;
}

// Index of the first profile whose description is the text (case counts);
// -1 when none is.
int FindProfileByDescription(const char* text);

// Frees every profile the module holds (at shut-down).
void FreeAllProfiles();

}  // namespace vxlog

extern "C" {
INT_PTR WINAPI LogFindProfile(HWND owner, PROFILE* previous, PROFILE* old_at_position, PROFILE** out);
INT_PTR WINAPI LogRefreshProfile(HWND owner, PROFILE* record);
INT_PTR WINAPI VXM_DeleteProfile(HWND owner, PROFILE* record);
INT_PTR WINAPI VXM_EditProfile(HWND owner, PROFILE* record, PROFILE** out);
INT_PTR WINAPI VXM_CopyProfile(HWND owner, PROFILE* record, PROFILE** out);
INT_PTR WINAPI LogGetProfileHelp(INT32 function, INT32 size);
INT_PTR WINAPI VXM_IsHiddenFromPanel(void);
INT_PTR WINAPI VXM_IsClusterProfile(PROFILE* record);
INT_PTR WINAPI VXM_UpdatePanel(HWND parent, PROFILE* selected, PROFILE* previous, INT32 show);
}

// Closes the information panel (at shut-down).
void DestroyInfoPanel();
