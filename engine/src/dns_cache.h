// The DNS cache files in the engine's data folder.
#pragma once

#include <string>

// Opens the cache in the folder (ending in '\') and keeps it as the cache
// folder; CloseDNSCache writes it back and releases it.
void OpenDNSCache(const std::string& folder);
void CloseDNSCache();
const std::string& Engine_DnsCacheFolder();
