// Filter lists inside the engine: deep copies for profile copies.
#pragma once

#include "brokkan_profile.h"

// A new list in the same order; stops at the first item or filter that
// cannot be allocated, keeping what it copied.
FilterString* CopyStringStruct(const FilterString* list);
ProxyFilter* CopyProxyFilterList(const ProxyFilter* first);
