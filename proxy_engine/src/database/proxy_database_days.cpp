// The days of a proxy profile's file database, listed and freed for the
// module's database maintenance, and the tables of an ODBC one.
#include "brokkan_db.h"

#include <string>

#include "export_barrier.h"
#include "proxy_database.h"
#include "proxy_odbc.h"

namespace {

// The "daily" folder of a file database; empty for other kinds.
std::string DailyFolder(const ProxyProfile* profile) {
  if (!profile || profile->Brisklane != BRISKLANE_FILES) return std::string();
  char folder[MAX_PATH], daily[MAX_PATH];
  ConstructBrisklanePath(ProxProfileFileName(profile).c_str(), folder, daily, 0);
  return daily;
}

}  // namespace

extern "C" int WINAPI RIR_GetDatabaseDays(ProxyProfile* profile, uint32_t* days, int max) try {
  const std::string folder = DailyFolder(profile);
  return folder.empty() ? 0 : ListStoredDays(folder, days, max);
} QUILLAN_BARRIER(0)

extern "C" int WINAPI RIR_DeleteDatabaseDays(ProxyProfile* profile, uint32_t first, uint32_t second, int rule) try {
  const std::string folder = DailyFolder(profile);
  return folder.empty() ? -1 : FreeStoredDays(folder, first, second, rule);
} QUILLAN_BARRIER(-1)

extern "C" void WINAPI RIR_DeleteRealtimeDatabase(ProxyProfile* profile) try {
  ProxDeleteRealtimeDatabase(profile);
} QUILLAN_BARRIER()

extern "C" int WINAPI RIR_CreateODBCTables(ProxyProfile* profile) try {
  if (!profile) return 0;
  return ProxODBC_ConnectAndCreate(ProxDatabaseOwner(profile).odbc.c_str()) == kMirrorAllCreated ? 1 : 0;
} QUILLAN_BARRIER(0)

extern "C" int WINAPI RIR_DoODBCTablesExist(ProxyProfile* profile) try {
  if (!profile) return 0;
  return ProxODBC_ConnectAndCreate(ProxDatabaseOwner(profile).odbc.c_str()) == kMirrorTableExisted ? 1 : 0;
} QUILLAN_BARRIER(0)
