// The merged profile list: every module's profiles in one array sorted by
// name, rebuilt by asking each module to enumerate its own (function 5). The
// records belong to their modules; the host keeps pointers only.
#pragma once

#include <windows.h>

#include <vector>

#include "vx_protocol.h"

namespace vxh {

using ProfileArray = std::vector<PROFILE*>;

// Asks every module with function 5, in module-list order, for its profiles,
// re-points scheduled events at the new record of the same profile (same
// module and file, or name when the module gives no file; events of a
// profile no longer listed lose it), installs the new list sorted by name
// and returns its count.
int RebuildProfileList(HWND owner);

// Ascending by name without regard to case; equal names keep their order.
void SortProfileList();

// The first profile of a kind, or null.
PROFILE* FindFirstProfileOfKind(const ProfileArray& list, INT32 kind);
// The first profile of a kind after `current` (null when current is null or
// not listed, or when none follows).
PROFILE* FindNextProfileOfKind(const ProfileArray& list, const PROFILE* current, INT32 kind);

// Lets each listed profile's module refresh its record (function 28).
void RefreshAllProfiles(HWND owner);

// Appends a module's new record to the host list.
void AppendProfilePointer(PROFILE* profile);

}  // namespace vxh
