// Module function 21: database maintenance over the web engine's days.
#include <windows.h>

#include "database_maintenance.h"
#include "profile_list.h"
#include "quillan.h"
#include "quillan_db.h"

// Supplies the shared maintenance routine with a table of callbacks through which it can count and
// fetch profiles, ask which of them keep a database, and read or delete their days. The entry
// point passes this table on and returns 0 whatever happened.
extern "C" INT_PTR WINAPI VXM_MaintainDatabase(HWND owner);

namespace vxlog {
namespace {

// The downcast holds because the pointers handed out by the second hook come from profiles().
AnalysisProfile* Profile(ReportProfile* p) { return static_cast<AnalysisProfile*>(p); }

const DatabaseMaintenanceHooks kHooks = {
    []() { return profiles().size(); },
    [](size_t at) -> ReportProfile* { return profiles()[at]; },
    [](const ReportProfile* p) { return static_cast<const AnalysisProfile*>(p)->BrisklaneFlag != 0; },
    [](ReportProfile* p, uint32_t* days, int max) { return RIR_GetDatabaseDays(Profile(p), days, max); },
    [](ReportProfile* p, uint32_t first, uint32_t second, int rule) {
      return RIR_DeleteDatabaseDays(Profile(p), first, second, rule);
    },
    [](ReportProfile* p) { RIR_DeleteRealtimeDatabase(Profile(p)); },
};

}  // namespace
}  // namespace vxlog

extern "C" INT_PTR WINAPI VXM_MaintainDatabase(HWND owner) {
  vxlog::RunDatabaseMaintenance(owner, vxlog::kHooks);
  return 0;
}
