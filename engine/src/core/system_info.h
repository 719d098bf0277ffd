// Facts about the running system and the local machine.
#pragma once

#include <windows.h>

// Stores the platform id (2 = Windows NT) and the major version; returns
// major_version.
DWORD* GetOSInfo(DWORD* platform, DWORD* major_version);
// Writes the dotted forms of the machine's IPv4 addresses into consecutive
// 40-character slots, at most `maximum` of them; returns how many. 0 when
// WinSock is not bound or the host name does not resolve.
int GetMachineIPAddresses(char* slots, int maximum);
