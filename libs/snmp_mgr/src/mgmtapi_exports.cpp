// MGMTAPI.DLL: the manager calls, over the manager of manager.h.
#include <winsock2.h>
#include <windows.h>
#include <mgmtapi.h>
#include <snmp.h>

#include <cstring>
#include <string>

#include "manager.h"
#include "oid_names.h"

extern "C" {

// The session is handed out as an opaque pointer that the other calls cast back. The caller owns
// it until SnmpMgrClose.
LPSNMP_MGR_SESSION WINAPI SnmpMgrOpen(LPSTR lpAgentAddress, LPSTR lpAgentCommunity, INT nTimeOut, INT nRetries) {
  return vxmgr::OpenSession(lpAgentAddress, lpAgentCommunity, nTimeOut, nRetries);
}

WINBOOL WINAPI SnmpMgrClose(LPSNMP_MGR_SESSION session) {
  // CloseSession ignores null and returns nothing, so a null session has to be reported here.
  if (session == nullptr) return FALSE;
  vxmgr::CloseSession(static_cast<vxmgr::Session*>(session));
  return TRUE;
}

SNMPAPI WINAPI SnmpMgrRequest(LPSNMP_MGR_SESSION session, BYTE requestType, RFC1157VarBindList* variableBindings,
                              AsnInteger* errorStatus, AsnInteger* errorIndex) {
  // SNMPAPI_NOERROR means that an answer came, not that the agent did what was asked: an error it
  // reports arrives in errorStatus and errorIndex.
  return vxmgr::Request(static_cast<vxmgr::Session*>(session), requestType, variableBindings, errorStatus, errorIndex)
             ? SNMPAPI_NOERROR
             : SNMPAPI_ERROR;
}

// Writes `oid` only on success. The array comes from SnmpUtilMemAlloc and belongs to the caller,
// who frees it with the SNMP utility calls.
WINBOOL WINAPI SnmpMgrStrToOid(LPSTR string, AsnObjectIdentifier* oid) {
  if (string == nullptr || oid == nullptr) return FALSE;
  std::vector<uint32_t> arcs;
  if (!vxmgr::TextToOid(string, &arcs)) return FALSE;
  UINT* ids = static_cast<UINT*>(SnmpUtilMemAlloc(static_cast<UINT>(arcs.size() * sizeof(UINT))));
  if (ids == nullptr) return FALSE;
  for (size_t i = 0; i < arcs.size(); ++i) ids[i] = arcs[i];
  oid->ids = ids;
  oid->idLength = static_cast<UINT>(arcs.size());
  return TRUE;
}

WINBOOL WINAPI SnmpMgrOidToStr(AsnObjectIdentifier* oid, LPSTR* string) {
  if (oid == nullptr || string == nullptr || oid->idLength == 0 || oid->ids == nullptr) return FALSE;
  const std::string text = vxmgr::OidToText(oid->ids, oid->idLength);
  // One more byte for the terminator, which the copy below includes: a text of 5 characters takes
  // 6 bytes. The caller frees it with SnmpUtilMemFree.
  char* out = static_cast<char*>(SnmpUtilMemAlloc(static_cast<UINT>(text.size() + 1)));
  if (out == nullptr) return FALSE;
  std::memcpy(out, text.c_str(), text.size() + 1);
  *string = out;
  return TRUE;
}

WINBOOL WINAPI SnmpMgrTrapListen(HANDLE* phTrapAvailable) { return vxmgr::TrapListen(phTrapAvailable); }

WINBOOL WINAPI SnmpMgrGetTrap(AsnObjectIdentifier* enterprise, AsnNetworkAddress* IPAddress, AsnInteger* genericTrap,
                              AsnInteger* specificTrap, AsnTimeticks* timeStamp,
                              RFC1157VarBindList* variableBindings) {
  // On success the caller owns the memory in enterprise, IPAddress and variableBindings; on
  // failure none of the outputs is written.
  return vxmgr::GetTrap(enterprise, IPAddress, genericTrap, specificTrap, timeStamp, variableBindings);
}

}  // extern "C"
