// Run-time binding of the ICMP, SNMP manager and ODBC libraries.
#include "system_bindings.h"

#include <string>

namespace vxalrt {
namespace {

IcmpBinding g_icmp;
SnmpBinding g_snmp;
OdbcBinding g_odbc;
// The two flags become 1 only after a complete binding is stored, and return to 0 on unloading or
// at the start of a new load.
LONG g_snmp_loaded = 0;
LONG g_odbc_available = 0;

// GetSystemDirectoryA returns 0 on failure and the needed size when the buffer is too small. Both
// cases give an empty path, which LoadByPath refuses, so no bare file name ever reaches the
// loader's search.
std::string SystemPath(const char* file_name) {
  char folder[MAX_PATH] = {};
  const UINT n = GetSystemDirectoryA(folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  return std::string(folder) + "\\" + file_name;
}

HMODULE LoadByPath(const char* path) {
  if (path == nullptr || *path == '\0') return nullptr;
  // The library's own dependencies are looked for beside it first.
  return LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

// Binds one entry point; false when the library lacks it.
template <typename F>
bool Bind(HMODULE library, F& slot, const char* name) {
  // F is deduced from the slot, so each address takes the type declared in the binding structure.
  slot = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(library, name)));
  return slot != nullptr;
}

}  // namespace

// The caller owns the returned library reference.
HMODULE LoadSystemLibrary(const char* file_name) {
  const std::string path = SystemPath(file_name);
  return path.empty() ? nullptr : LoadByPath(path.c_str());
}

const IcmpBinding& Icmp() { return g_icmp; }
const SnmpBinding& Snmp() { return g_snmp; }
const OdbcBinding& Odbc() { return g_odbc; }
LONG SnmpApiLoaded() { return g_snmp_loaded; }
LONG OdbcAvailable() { return g_odbc_available; }

// The earlier binding is released first and the new one is built in a local copy. A failed load
// therefore leaves the shared binding empty, neither half filled nor still the old one.
bool LoadIcmpApiFrom(const char* path) {
  UnloadIcmpApi();
  IcmpBinding b;
  b.library = LoadByPath(path);
  if (b.library == nullptr) return false;
  bool whole = Bind(b.library, b.IcmpCreateFile, "IcmpCreateFile");
  // The &= operator does not short-circuit: each name is looked up even after a miss, and one miss
  // keeps the result false.
  whole &= Bind(b.library, b.IcmpSendEcho, "IcmpSendEcho");
  whole &= Bind(b.library, b.IcmpCloseHandle, "IcmpCloseHandle");
  if (!whole) {
    FreeLibrary(b.library);
    return false;
  }
  g_icmp = b;
  return true;
}

// The temporary path string lives until the call returns, so its c_str stays valid throughout the
// load.
bool LoadIcmpApi() { return LoadIcmpApiFrom(SystemPath("icmp.dll").c_str()); }

void UnloadIcmpApi() {
  if (g_icmp.library != nullptr) FreeLibrary(g_icmp.library);
  g_icmp = {};
}

bool LoadSnmpApiFrom(const char* mgmtapi_path, const char* snmpapi_path) {
  UnloadSnmpApi();
  SnmpBinding b;
  b.mgmtapi = LoadByPath(mgmtapi_path);
  b.snmpapi = LoadByPath(snmpapi_path);
  // Both libraries are needed; if either is absent, the lookups are skipped and the one that did
  // load is released below.
  bool whole = b.mgmtapi != nullptr && b.snmpapi != nullptr;
  if (whole) {
    whole &= Bind(b.mgmtapi, b.SnmpMgrClose, "SnmpMgrClose");
    whole &= Bind(b.mgmtapi, b.SnmpMgrGetTrap, "SnmpMgrGetTrap");
    whole &= Bind(b.mgmtapi, b.SnmpMgrOidToStr, "SnmpMgrOidToStr");
    whole &= Bind(b.mgmtapi, b.SnmpMgrOpen, "SnmpMgrOpen");
    whole &= Bind(b.mgmtapi, b.SnmpMgrRequest, "SnmpMgrRequest");
    whole &= Bind(b.mgmtapi, b.SnmpMgrStrToOid, "SnmpMgrStrToOid");
    whole &= Bind(b.mgmtapi, b.SnmpMgrTrapListen, "SnmpMgrTrapListen");
    whole &= Bind(b.snmpapi, b.SnmpUtilMemAlloc, "SnmpUtilMemAlloc");
    whole &= Bind(b.snmpapi, b.SnmpUtilMemFree, "SnmpUtilMemFree");
    whole &= Bind(b.snmpapi, b.SnmpUtilMemReAlloc, "SnmpUtilMemReAlloc");
    whole &= Bind(b.snmpapi, b.SnmpUtilOidAppend, "SnmpUtilOidAppend");
    whole &= Bind(b.snmpapi, b.SnmpUtilOidCmp, "SnmpUtilOidCmp");
    whole &= Bind(b.snmpapi, b.SnmpUtilOidCpy, "SnmpUtilOidCpy");
    whole &= Bind(b.snmpapi, b.SnmpUtilOidFree, "SnmpUtilOidFree");
    whole &= Bind(b.snmpapi, b.SnmpUtilOidNCmp, "SnmpUtilOidNCmp");
    whole &= Bind(b.snmpapi, b.SnmpUtilPrintAsnAny, "SnmpUtilPrintAsnAny");
    whole &= Bind(b.snmpapi, b.SnmpUtilVarBindCpy, "SnmpUtilVarBindCpy");
    whole &= Bind(b.snmpapi, b.SnmpUtilVarBindListCpy, "SnmpUtilVarBindListCpy");
    whole &= Bind(b.snmpapi, b.SnmpUtilVarBindFree, "SnmpUtilVarBindFree");
    whole &= Bind(b.snmpapi, b.SnmpUtilVarBindListFree, "SnmpUtilVarBindListFree");
  }
  if (!whole) {
    // Each handle is tested by itself, because one library may have loaded without the other.
    if (b.mgmtapi != nullptr) FreeLibrary(b.mgmtapi);
    if (b.snmpapi != nullptr) FreeLibrary(b.snmpapi);
    return false;
  }
  g_snmp = b;
  g_snmp_loaded = 1;
  return true;
}

bool LoadSnmpApi() {
  return LoadSnmpApiFrom(SystemPath("MGMTAPI.DLL").c_str(), SystemPath("SNMPAPI.DLL").c_str());
}

// Clearing the handles makes a repeated call harmless: the second finds them null and frees
// nothing. LoadSnmpApiFrom relies on this when it calls here before the first load.
void UnloadSnmpApi() {
  if (g_snmp.mgmtapi != nullptr) FreeLibrary(g_snmp.mgmtapi);
  if (g_snmp.snmpapi != nullptr) FreeLibrary(g_snmp.snmpapi);
  g_snmp = {};
  g_snmp_loaded = 0;
}

// Unlike the other two, this binding does not store its library handle. The caller keeps the
// returned one and passes it to UnloadOdbcApi.
HMODULE LoadOdbcApiFrom(const char* path) {
  g_odbc_available = 0;
  g_odbc = {};
  HMODULE library = LoadByPath(path);
  if (library == nullptr) return nullptr;
  OdbcBinding b;
  bool whole = Bind(library, b.SQLAllocEnv, "SQLAllocEnv");
  whole &= Bind(library, b.SQLAllocConnect, "SQLAllocConnect");
  whole &= Bind(library, b.SQLDriverConnect, "SQLDriverConnect");
  whole &= Bind(library, b.SQLDisconnect, "SQLDisconnect");
  whole &= Bind(library, b.SQLAllocStmt, "SQLAllocStmt");
  whole &= Bind(library, b.SQLExecDirect, "SQLExecDirect");
  whole &= Bind(library, b.SQLFreeStmt, "SQLFreeStmt");
  whole &= Bind(library, b.SQLFreeConnect, "SQLFreeConnect");
  whole &= Bind(library, b.SQLFreeEnv, "SQLFreeEnv");
  whole &= Bind(library, b.SQLConnect, "SQLConnect");
  whole &= Bind(library, b.SQLError, "SQLError");
  whole &= Bind(library, b.SQLSetConnectAttr, "SQLSetConnectAttr");
  whole &= Bind(library, b.SQLEndTran, "SQLEndTran");
  if (whole) {
    // Allocating the environment is part of the load, so a driver manager that has every function
    // but refuses an environment counts as unavailable. SQL_SUCCESS_WITH_INFO is still a success.
    const SQLRETURN r = b.SQLAllocEnv(&b.environment);
    whole = r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO;
  }
  if (!whole) {
    FreeLibrary(library);
    return nullptr;
  }
  g_odbc = b;
  g_odbc_available = 1;
  return library;
}

HMODULE LoadOdbcApi() { return LoadOdbcApiFrom(SystemPath("ODBC32.DLL").c_str()); }

void UnloadOdbcApi(HMODULE library) {
  g_odbc_available = 0;
  // The environment goes before the library, since SQLFreeEnv is code inside it. After a failed
  // load both pointers are null and this step is skipped.
  if (g_odbc.environment != nullptr && g_odbc.SQLFreeEnv != nullptr) g_odbc.SQLFreeEnv(g_odbc.environment);
  // Cleared before FreeLibrary so that the binding does not keep addresses in an unloaded library.
  g_odbc = {};
  if (library != nullptr) FreeLibrary(library);
}

}  // namespace vxalrt
