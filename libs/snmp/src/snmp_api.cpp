// Binds snmpapi.dll by its full path in the system folder.
#include "snmp_api.h"

#include <string>

namespace vxsnmp {

// Builds the function table in a static local on the first call, so concurrent first callers share
// one load; the library is not freed, which keeps the pointers valid, and a missing export leaves
// just its own pointer null.
const SnmpApi& SystemSnmpApi() {
  static const SnmpApi api = [] {
    SnmpApi a;
    char folder[MAX_PATH] = "";
    UINT n = GetSystemDirectoryA(folder, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return a;
    HMODULE library = LoadLibraryA((std::string(folder) + "\\snmpapi.dll").c_str());
    if (!library) return a;
    a.mem_alloc = BoundFunction<decltype(a.mem_alloc)>(library, "SnmpUtilMemAlloc");
    a.mem_free = BoundFunction<decltype(a.mem_free)>(library, "SnmpUtilMemFree");
    a.var_bind_list_free = BoundFunction<decltype(a.var_bind_list_free)>(library, "SnmpUtilVarBindListFree");
    return a;
  }();
  return api;
}

}  // namespace vxsnmp
