// The web-log profile file: its writer and reader (ReadCyberFile is
// exported in quillan_profile_file.h).
#pragma once

#include <string>

#include "quillan_profile_file.h"

// The whole file text of a profile: [Profile], [Filter1]..., then the
// ZAZidiroIP and ZAZidiroAuthUser sections when the profile has the blocks.
std::string ProfileFileText(const AnalysisProfile& profile);

// Writes the profile's file in the data folder: to a temporary file beside
// it, then moved over the old one, so a failed write leaves the old file.
// 1 written, 0 failed (also for a file name that is not a plain name).
int WriteProfileFile(const AnalysisProfile* profile);
