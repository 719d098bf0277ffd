// Server lists (exported in quillan_serverlist.h) and the log-protocol
// prefixes that log paths begin with.
#pragma once

#include "quillan_serverlist.h"

// "file:///", "ftp://", "http://", "odbc:"; "unkProtocol://" for any other number.
const char* ProtocolToPrefix(UINT32 protocol);
// Protocol of the first prefix that starts the path (letter case ignored,
// tested in the order odbc, file, http, ftp); 0 when none does.
UINT32 PrefixToProtocol(const char* path);
// The path after that prefix; the path itself when none matches.
const char* SkipProtocolPrefix(const char* path);
