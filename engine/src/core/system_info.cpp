// Facts about the running system and the local machine (see system_info.h).
#include "system_info.h"

#include "network_libs.h"

// Either pointer may be null and its value is then skipped; a null major_version also comes back
// as the result.
DWORD* GetOSInfo(DWORD* platform, DWORD* major_version) {
  OSVERSIONINFOA info{};
  // GetVersionExA fails unless the structure's size is set first.
  info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  GetVersionExA(&info);
#pragma GCC diagnostic pop
  if (platform) *platform = info.dwPlatformId;
  if (major_version) *major_version = info.dwMajorVersion;
  return major_version;
}

int GetMachineIPAddresses(char* slots, int maximum) {
  constexpr int kSlot = 40;
  const WinsockApi& ws = Engine_Winsock();
  if (!ws.module || !slots || maximum <= 0) return 0;
  char name[300];
  if (ws.gethostname(name, sizeof name) != 0) return 0;
  hostent* host = ws.gethostbyname(name);
  if (!host || host->h_addrtype != AF_INET || !host->h_addr_list) return 0;
  int count = 0;
  while (count < maximum && host->h_addr_list[count]) ++count;
  // The caller's buffer needs 40 bytes per address: the third text starts at slots + 80.
  for (int i = 0; i < count; ++i) {
    in_addr address;
    memcpy(&address, host->h_addr_list[i], sizeof address);
    const char* text = ws.inet_ntoa(address);
    // inet_ntoa reuses its buffer on the next call, so each text is copied out before the loop
    // goes on.
    if (text) lstrcpynA(slots + i * kSlot, text, kSlot);
  }
  return count;
}
