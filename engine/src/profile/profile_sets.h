// The module's set of profile files (exported in quillan_profile_file.h).
#pragma once

#include <windows.h>

// The set-list change counter: 12345 as the library loads, raised by every
// deletion of a set.
DWORD ProfileSets_ChangeCounter();
