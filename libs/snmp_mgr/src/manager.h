// The SNMP manager behind MGMTAPI.DLL: SNMPv1 requests to one agent over
// UDP with a time-out and retries, and one trap listener per process whose
// traps wait in a bounded queue. Everything received passes the strict
// decoder of libs/snmp: a datagram that is malformed, over a cap or longer
// than kMaxDatagram is dropped.
#pragma once

#include <winsock2.h>
#include <windows.h>
#include <snmp.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "snmp_message.h"

namespace vxmgr {

inline constexpr size_t kMaxDatagram = 8192;
inline constexpr size_t kMaxQueuedTraps = 1000;
// The environment variable that names the trap port in place of 162.
inline constexpr char kTrapPortVariable[] = "VX_SNMP_TRAP_PORT";

// Conversions between the decoder's records and the API's structures, in
// memory from SnmpUtilMemAlloc. False (with nothing left allocated) when
// memory runs out or a value has no API form.
bool ValueToAny(const vxsnmp::Value& value, AsnAny* any);
bool AnyToValue(const AsnAny& any, vxsnmp::Value* value);
bool BindsToList(const std::vector<vxsnmp::VarBind>& binds, SnmpVarBindList* list);

// A received datagram as the manager takes it: a response to `request_id`,
// or a trap. False for anything else.
bool ParseResponse(const uint8_t* data, size_t size, int32_t request_id, vxsnmp::Message* out);
bool ParseTrap(const uint8_t* data, size_t size, vxsnmp::TrapV1* out);

struct Session;

// "host" or "host:port" (port 161 when absent); a name or a dotted address.
// Null with the last error set when the address does not resolve or no
// socket can be made.
Session* OpenSession(const char* agent, const char* community, int timeout_ms, int retries);
void CloseSession(Session* session);
// One request; on an answer the list holds the answer's bindings and the two
// error words are set. False with SNMP_MGMTAPI_TIMEOUT when no answer came
// in the time-out of each try.
bool Request(Session* session, BYTE pdu, SnmpVarBindList* list, AsnInteger* error_status, AsnInteger* error_index);

// Starts the process's listener on its first call; each caller gets its own
// handle of the manual-reset event that is set while traps are queued.
bool TrapListen(HANDLE* event);
// Takes the oldest queued trap; false with SNMP_MGMTAPI_NOTRAPS when none
// is queued (the event is then reset).
bool GetTrap(AsnObjectIdentifier* enterprise, AsnNetworkAddress* address, AsnInteger* generic, AsnInteger* specific,
             AsnTimeticks* time_stamp, SnmpVarBindList* binds);

}  // namespace vxmgr
