// System libraries that only some monitor types need, bound at run time so
// the module still loads on a machine without them: the ICMP library (echo
// probes), the SNMP manager libraries (SNMP Get and Trap monitors) and the
// ODBC driver manager (ODBC monitors). Each binding is made once at the
// module's first entry and undone at its shut-down, while no other module
// thread runs; in between the pointers and flags are only read.
//
// A binding counts as available only when every one of its entry points was
// found, so no probe ever calls through a null pointer.
#pragma once

#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>
#include <icmpapi.h>
#include <mgmtapi.h>
#include <snmp.h>
#include <sql.h>
#include <sqlext.h>

namespace vxalrt {

// Loads a system library from the system folder by its full path, never
// from the program's folder or the current one. Null when it is not there.
HMODULE LoadSystemLibrary(const char* file_name);

struct IcmpBinding {
  HMODULE library = nullptr;
  decltype(&::IcmpCreateFile) IcmpCreateFile = nullptr;
  decltype(&::IcmpSendEcho) IcmpSendEcho = nullptr;
  decltype(&::IcmpCloseHandle) IcmpCloseHandle = nullptr;
};

struct SnmpBinding {
  HMODULE mgmtapi = nullptr;
  HMODULE snmpapi = nullptr;
  decltype(&::SnmpMgrClose) SnmpMgrClose = nullptr;
  decltype(&::SnmpMgrGetTrap) SnmpMgrGetTrap = nullptr;
  decltype(&::SnmpMgrOidToStr) SnmpMgrOidToStr = nullptr;
  decltype(&::SnmpMgrOpen) SnmpMgrOpen = nullptr;
  decltype(&::SnmpMgrRequest) SnmpMgrRequest = nullptr;
  decltype(&::SnmpMgrStrToOid) SnmpMgrStrToOid = nullptr;
  decltype(&::SnmpMgrTrapListen) SnmpMgrTrapListen = nullptr;
  decltype(&::SnmpUtilMemAlloc) SnmpUtilMemAlloc = nullptr;
  decltype(&::SnmpUtilMemFree) SnmpUtilMemFree = nullptr;
  decltype(&::SnmpUtilMemReAlloc) SnmpUtilMemReAlloc = nullptr;
  decltype(&::SnmpUtilOidAppend) SnmpUtilOidAppend = nullptr;
  decltype(&::SnmpUtilOidCmp) SnmpUtilOidCmp = nullptr;
  decltype(&::SnmpUtilOidCpy) SnmpUtilOidCpy = nullptr;
  decltype(&::SnmpUtilOidFree) SnmpUtilOidFree = nullptr;
  decltype(&::SnmpUtilOidNCmp) SnmpUtilOidNCmp = nullptr;
  decltype(&::SnmpUtilPrintAsnAny) SnmpUtilPrintAsnAny = nullptr;
  decltype(&::SnmpUtilVarBindCpy) SnmpUtilVarBindCpy = nullptr;
  decltype(&::SnmpUtilVarBindListCpy) SnmpUtilVarBindListCpy = nullptr;
  decltype(&::SnmpUtilVarBindFree) SnmpUtilVarBindFree = nullptr;
  decltype(&::SnmpUtilVarBindListFree) SnmpUtilVarBindListFree = nullptr;
};

struct OdbcBinding {
  decltype(&::SQLAllocEnv) SQLAllocEnv = nullptr;
  decltype(&::SQLAllocConnect) SQLAllocConnect = nullptr;
  decltype(&::SQLDriverConnect) SQLDriverConnect = nullptr;
  decltype(&::SQLDisconnect) SQLDisconnect = nullptr;
  decltype(&::SQLAllocStmt) SQLAllocStmt = nullptr;
  decltype(&::SQLExecDirect) SQLExecDirect = nullptr;
  decltype(&::SQLFreeStmt) SQLFreeStmt = nullptr;
  decltype(&::SQLFreeConnect) SQLFreeConnect = nullptr;
  decltype(&::SQLFreeEnv) SQLFreeEnv = nullptr;
  decltype(&::SQLConnect) SQLConnect = nullptr;
  decltype(&::SQLError) SQLError = nullptr;
  decltype(&::SQLSetConnectAttr) SQLSetConnectAttr = nullptr;
  decltype(&::SQLEndTran) SQLEndTran = nullptr;
  SQLHENV environment = nullptr;  // the module's one ODBC environment
};

// The module-wide bindings, read-only outside Load/Unload.
const IcmpBinding& Icmp();
const SnmpBinding& Snmp();
const OdbcBinding& Odbc();
// 1 when the SNMP binding is whole.
LONG SnmpApiLoaded();
// 1 when the ODBC binding is whole and its environment allocated.
LONG OdbcAvailable();

// True only when icmp.dll and its three functions were found; otherwise the
// binding is left empty and echoes cannot be attempted.
bool LoadIcmpApi();
void UnloadIcmpApi();

// True when both SNMP libraries and all twenty entry points were found
// (SnmpApiLoaded is then 1); otherwise both libraries are released again.
bool LoadSnmpApi();
// Releases the SNMP libraries. Whoever started the trap listener stops it
// first: the listener calls into these libraries.
void UnloadSnmpApi();

// The ODBC library's handle when it and all thirteen entry points were found
// and the module's environment was allocated (OdbcAvailable is then 1);
// otherwise null, with the library released.
HMODULE LoadOdbcApi();
// Frees the environment and the library.
void UnloadOdbcApi(HMODULE library);

// The same loads from a library at a full path the caller names, for the
// tests' stand-in libraries.
bool LoadIcmpApiFrom(const char* path);
bool LoadSnmpApiFrom(const char* mgmtapi_path, const char* snmpapi_path);
HMODULE LoadOdbcApiFrom(const char* path);

}  // namespace vxalrt
