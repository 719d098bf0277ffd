#include "dns_cache.h"

namespace {
std::string g_folder;
}

// The cache files themselves come with the look-up code.
void OpenDNSCache(const std::string& folder) { g_folder = folder; }
void CloseDNSCache() {}

const std::string& Engine_DnsCacheFolder() { return g_folder; }
