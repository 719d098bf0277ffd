/*
 * Walks the network providers' container tree to tell whether a named machine is listed, or tries
 * a connection to it. Each browse starts at the top level, picks one provider's network and lists
 * what is inside; the Windows check goes one level deeper, through the domains. Resources are
 * passed around as deep copies that the receiver must free, singly or by list. An enumeration that
 * fails leaves a shorter or empty list, so a machine that could not be browsed counts as not
 * found. Nothing is kept between calls.
 */
#include "net_browse.h"

#include <cstring>
#include <string>

#include "probe_dispatch.h"

namespace vxalrt {

namespace {

// Null stays null, and the copy comes from new[] to match the delete[] in FreeNetResource.
char* Duplicate(const char* text) {
  if (!text) return nullptr;
  size_t n = strlen(text) + 1;
  char* copy = new char[n];
  memcpy(copy, text, n);
  return copy;
}

bool IsWindowsNt() {
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  // When the version cannot be read, NT is assumed, which makes FindNetwork compare remote names.
  if (!GetVersionExA(&version)) return true;
#pragma GCC diagnostic pop
  return version.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

// The provider's top-level network whose name (NT) or comment (others)
// holds the word in upper case.
NETRESOURCEA* FindNetwork(const char* nt_word, const char* other_word) {
  bool nt = IsWindowsNt();
  const char* word = nt ? nt_word : other_word;
  NetResourceList top;
  EnumNetResources(nullptr, top);
  NETRESOURCEA* found = nullptr;
  for (NETRESOURCEA* resource : top) {
    if (resource->dwDisplayType != kDisplayNetwork) continue;
    const char* text = nt ? resource->lpRemoteName : resource->lpComment;
    if (!text) continue;
    std::string upper = text;
    for (char& c : upper)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // The comparison is case-sensitive after folding a to z, so the word must be passed in upper
    // case. On NT "Microsoft Windows Network" becomes "MICROSOFT WINDOWS NETWORK" and matches
    // "WINDOWS".
    if (upper.find(word) != std::string::npos) {
      // A separate copy is taken because the whole top list is freed below; the caller owns it, or
      // gets null when no network matched.
      found = CopyNetResource(*resource);
      break;
    }
  }
  FreeNetResources(top);
  return found;
}

// Takes over the network and frees it. False means only that there was no network; a failed
// enumeration still returns true and adds nothing.
bool ListInside(NETRESOURCEA* network, NetResourceList& list) {
  if (!network) return false;
  EnumNetResources(network, list);
  FreeNetResource(network);
  return true;
}

bool ListHolds(const NetResourceList& list, const std::string& full, DWORD display_type, bool any_type) {
  for (const NETRESOURCEA* resource : list)
    if ((any_type || resource->dwDisplayType == display_type) && resource->lpRemoteName &&
        lstrcmpiA(resource->lpRemoteName, full.c_str()) == 0)
      return true;
  return false;
}

}  // namespace

NETRESOURCEA* CopyNetResource(const NETRESOURCEA& resource) {
  auto* copy = new NETRESOURCEA{};
  copy->dwScope = resource.dwScope;
  copy->dwType = resource.dwType;
  copy->dwDisplayType = resource.dwDisplayType;
  copy->dwUsage = resource.dwUsage;
  copy->lpLocalName = Duplicate(resource.lpLocalName);
  copy->lpRemoteName = Duplicate(resource.lpRemoteName);
  copy->lpComment = Duplicate(resource.lpComment);
  copy->lpProvider = Duplicate(resource.lpProvider);
  return copy;
}

void FreeNetResource(NETRESOURCEA* copy) {
  if (!copy) return;
  delete[] copy->lpLocalName;
  delete[] copy->lpRemoteName;
  delete[] copy->lpComment;
  delete[] copy->lpProvider;
  delete copy;
}

void FreeNetResources(NetResourceList& list) {
  for (NETRESOURCEA* copy : list) FreeNetResource(copy);
  list.clear();
}

bool EnumNetResources(const NETRESOURCEA* container, NetResourceList& list) {
  HANDLE handle = nullptr;
  // The usage filter returns only resources that can themselves be opened and listed.
  if (WNetOpenEnumA(RESOURCE_GLOBALNET, RESOURCETYPE_ANY, RESOURCEUSAGE_CONTAINER,
                    const_cast<NETRESOURCEA*>(container), &handle) != NO_ERROR)
    return false;
  // DWORD-aligned, as the provider lays its records out.
  DWORD storage[16384 / sizeof(DWORD)];
  for (;;) {
    // Both values are overwritten by the call and must be set again each round; -1 asks for as
    // many entries as fit the buffer.
    DWORD entries = static_cast<DWORD>(-1);
    DWORD size = sizeof storage;
    // The normal end of the list and a real error both stop here, and what was gathered so far is
    // kept.
    if (WNetEnumResourceA(handle, &entries, storage, &size) != NO_ERROR) break;
    const auto* resources = reinterpret_cast<const NETRESOURCEA*>(storage);
    // The records' texts point into storage, which the next round overwrites, so each one is
    // copied in full.
    for (DWORD i = 0; i < entries; ++i) list.push_back(CopyNetResource(resources[i]));
  }
  WNetCloseEnum(handle);
  return true;
}

NETRESOURCEA* FindNetwareNetwork() { return FindNetwork("NETWARE", "NETWARE"); }

NETRESOURCEA* FindWindowsNetwork() { return FindNetwork("WINDOWS", "MICROSOFT NETWORK"); }

bool ListNetwareServers(NetResourceList& list) { return ListInside(FindNetwareNetwork(), list); }

bool ListWindowsComputers(NetResourceList& list) { return ListInside(FindWindowsNetwork(), list); }

// "pc1" becomes "\\pc1", and null or an empty name becomes just the two backslashes.
std::string FullComputerName(const char* name) {
  std::string text = name ? name : "";
  return text.compare(0, 2, "\\\\") == 0 ? text : "\\\\" + text;
}

bool CheckNetwareServer(const char* name) {
  std::string full = FullComputerName(name);
  NetResourceList servers;
  ListNetwareServers(servers);
  bool found = ListHolds(servers, full, kDisplayServer, false);
  FreeNetResources(servers);
  return found;
}

bool CheckWindowsSystem(const char* name) {
  std::string full = FullComputerName(name);
  NetResourceList groups, computers;
  ListWindowsComputers(groups);
  // Computers sit inside the domains, so the results of all domains are appended to one list,
  // which is then searched regardless of display type.
  for (NETRESOURCEA* group : groups)
    if (group->dwDisplayType == kDisplayDomain) EnumNetResources(group, computers);
  bool found = ListHolds(computers, full, 0, true);
  FreeNetResources(computers);
  FreeNetResources(groups);
  return found;
}

int32_t ProbeNetworkSystem(const MonitorConfig& config, const char* host_name, int32_t port_id) {
  if (port_id == 0)
    return (config.MonitorType == MT_NETWARE_SERVER ? CheckNetwareServer(host_name) : CheckWindowsSystem(host_name))
               ? kProbeUp
               : kProbeDown;
  std::string full = FullComputerName(host_name);
  NETRESOURCEA resource{};
  resource.dwType = RESOURCETYPE_ANY;
  resource.lpRemoteName = &full[0];
  // The password comes before the user name in this call. With no local name set, no drive letter
  // is mapped.
  if (WNetAddConnection2A(&resource, config.Password, config.UserName, 0) != NO_ERROR) return kProbeDown;
  // Only the connection made here is cancelled, never one already in use.
  WNetCancelConnection2A(full.c_str(), 0, FALSE);
  return kProbeUp;
}

}  // namespace vxalrt
