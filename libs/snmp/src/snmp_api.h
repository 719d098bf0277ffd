// The system's SNMP utility library (snmpapi.dll), bound from the system
// folder: the extension-agent contract says that variable bindings change
// hands between the service and its agents in its memory.
#pragma once

#include <windows.h>
#include <snmp.h>

namespace vxsnmp {

struct SnmpApi {
  decltype(&SnmpUtilMemAlloc) mem_alloc = nullptr;
  decltype(&SnmpUtilMemFree) mem_free = nullptr;
  decltype(&SnmpUtilVarBindListFree) var_bind_list_free = nullptr;
  explicit operator bool() const { return mem_alloc && mem_free && var_bind_list_free; }
};

// Loaded once per process; empty members when the library is missing.
const SnmpApi& SystemSnmpApi();

// A function of a loaded library, typed by its prototype.
template <typename F>
F BoundFunction(HMODULE library, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

}  // namespace vxsnmp
