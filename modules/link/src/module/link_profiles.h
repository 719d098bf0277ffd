// The link profiles the module hands to the host: PROFILE copies it owns
// until the host hands them back or the module unloads, and the working
// structure each operation reads a profile into.
#pragma once

#include <memory>

#include "vx_protocol.h"
#include "vxla.h"

namespace vxlink {

// A zeroed LinkAnalysisDataStruct on the heap, its filter array freed with
// it.
struct LinkDataDeleter {
  void operator()(LinkAnalysisDataStruct* data) const;
};
using LinkData = std::unique_ptr<LinkAnalysisDataStruct, LinkDataDeleter>;
// Null when memory is short.
LinkData NewLinkData();

// The profile's settings into a PROFILE: description, starting URL (or the
// local file), and the .LAP path in ModuleText2, by which the module knows
// its profiles.
void LinkModule_FillProfile(const LinkAnalysisDataStruct* data, const char* lap_path, PROFILE* out);

// A new .LAP name in the module folder: "LINK", the smallest free number,
// ".LAP". out holds MAX_PATH bytes.
void LinkModule_NewProfileFile(char* out);

}  // namespace vxlink

// A copy of the record kept in the module's list, or null.
PROFILE* LinkModule_KeepProfile(const PROFILE* profile);
// With free set, frees that entry of the list; an entry not in the list is
// left alone.
void LinkModule_ForgetProfile(PROFILE* profile, bool free);
void LinkModule_FreeProfiles();
// The first listed PROFILE whose .LAP path equals path (case aside), or null.
PROFILE* LinkModule_FindProfileByPath(const char* path);

// The module functions of the profile list (numbers 1 to 5).
extern "C" {
INT_PTR WINAPI PSL_FindProfile(HWND owner, PROFILE* next_of, PROFILE* previous, PROFILE** out);
INT_PTR WINAPI PSL_EditProfile(HWND owner, PROFILE* profile, PROFILE** out);
INT_PTR WINAPI PSL_DeleteProfile(HWND owner, PROFILE* profile);
INT_PTR WINAPI PSL_CopyProfile(HWND owner, PROFILE* profile, PROFILE** out);
INT_PTR WINAPI PSL_GenerateReport(HWND owner, PROFILE* profile, INT32 mode);
VXLA_API INT_PTR WINAPI VXLA_GenerateReport(HWND owner, PROFILE* profile);
}
