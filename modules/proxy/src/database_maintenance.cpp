// Module function 21: database maintenance of the proxy profiles, over
// Brokkan's days of a file database.
#include "database_maintenance.h"

#include "brokkan_db.h"
#include "profile_list.h"

extern "C" INT_PTR WINAPI VXM_MaintainDatabase(HWND owner);

namespace vxprox {
namespace {

// An unchecked downcast, valid because the pointers come from this module's own profiles() list.
ProxyProfile* Profile(vxlog::ReportProfile* p) { return static_cast<ProxyProfile*>(p); }

// The initialisers are positional, so their order must match the hook structure's fields. The
// lambdas capture nothing and reach the profiles through the global list.
const vxlog::DatabaseMaintenanceHooks kHooks = {
    []() { return profiles().size(); },
    [](size_t at) -> vxlog::ReportProfile* { return profiles()[at]; },
    [](const vxlog::ReportProfile* p) { return static_cast<const ProxyProfile*>(p)->Brisklane != 0; },
    [](vxlog::ReportProfile* p, uint32_t* days, int max) { return RIR_GetDatabaseDays(Profile(p), days, max); },
    [](vxlog::ReportProfile* p, uint32_t first, uint32_t second, int rule) {
      return RIR_DeleteDatabaseDays(Profile(p), first, second, rule);
    },
    [](vxlog::ReportProfile* p) { RIR_DeleteRealtimeDatabase(Profile(p)); },
};

}  // namespace
}  // namespace vxprox

// Returns 0 whatever happened, so the caller learns nothing of the outcome.
extern "C" INT_PTR WINAPI VXM_MaintainDatabase(HWND owner) {
  vxlog::RunDatabaseMaintenance(owner, vxprox::kHooks);
  return 0;
}
