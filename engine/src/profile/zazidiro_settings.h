// ZAZidiro blocks (exported in quillan_profile.h) and their profile-file
// section form.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "quillan_profile.h"

// Looks a key up in one section; nothing when the key is missing.
using SectionLookup = std::function<std::optional<std::string>(const std::string& key)>;

// Reads a block from its section: the four texts with at most 298
// characters (the title keeps 99), the two numbers, and data columns 1, 2, ...
// up to the first whose ZAZidiroDataColumn is empty or missing. Null when
// memory ran out (nothing is kept then).
ZAZidiro* ZAZidiro_ReadSection(const SectionLookup& lookup);

// "[name]" and the block's keys, each line ending in CR LF. Data columns stop
// once the text has passed 3996 characters. The statement text is not stored.
std::string ZAZidiro_SectionText(const ZAZidiro& block, const char* sectionName);
