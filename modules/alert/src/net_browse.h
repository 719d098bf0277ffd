// Browsing the Windows and NetWare networks through the network provider
// interface, and the Windows System and Netware Server monitors over it.
#pragma once
#include <winsock2.h>
#include <windows.h>
#include <winnetwk.h>

#include <cstdint>
#include <string>
#include <vector>

#include "monitor_config.h"

namespace vxalrt {

// Display types the browsing looks at.
constexpr DWORD kDisplayDomain = RESOURCEDISPLAYTYPE_DOMAIN;    // 1, a domain or workgroup
constexpr DWORD kDisplayServer = RESOURCEDISPLAYTYPE_SERVER;    // 2, a computer
constexpr DWORD kDisplayNetwork = RESOURCEDISPLAYTYPE_NETWORK;  // 6, the top of one provider

// A network resource copied into memory of its own; the texts are null
// when the provider gave none.
NETRESOURCEA* CopyNetResource(const NETRESOURCEA& resource);
void FreeNetResource(NETRESOURCEA* copy);

// Whoever fills a list frees it.
using NetResourceList = std::vector<NETRESOURCEA*>;
void FreeNetResources(NetResourceList& list);

// Appends every container directly inside `container` (the top level when
// null); false when the enumeration cannot be opened.
bool EnumNetResources(const NETRESOURCEA* container, NetResourceList& list);
NETRESOURCEA* FindNetwareNetwork();
NETRESOURCEA* FindWindowsNetwork();
bool ListNetwareServers(NetResourceList& list);
bool ListWindowsComputers(NetResourceList& list);
bool CheckNetwareServer(const char* name);
bool CheckWindowsSystem(const char* name);

// "\\name" unless the name begins with two backslashes already.
std::string FullComputerName(const char* name);

// The Windows System (type 8) and Netware Server (type 9) probe: with
// port_id 0 the machine must be in the browse list; otherwise a connection
// to it with the profile's user name and password must succeed.
int32_t ProbeNetworkSystem(const MonitorConfig& config, const char* host_name, int32_t port_id);

}  // namespace vxalrt
