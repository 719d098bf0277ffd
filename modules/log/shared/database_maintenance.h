// "Brisklane(tm) Database Maintenance", shared by the log modules: the days
// a profile's file database holds, and deleting all of it, one day, or the
// days before, after or between dates. The module's engine lists and frees
// the days through the hooks; dates typed here stand for UTC days, as the
// databases keep them.
#pragma once

#include <windows.h>

#include <cstdint>

#include "report_request.h"

namespace vxlog {

// Which held days a deletion frees, by their start s (the engine's rules).
enum DatabaseDayRule : int { kDaysBefore = 1, kDaysAfter = 2, kDaysBetween = 3, kDaysEqual = 4 };

struct DatabaseMaintenanceHooks {
  size_t (*profile_count)();
  ReportProfile* (*profile_at)(size_t at);
  bool (*has_database)(const ReportProfile* profile);
  // The day starts held, as the engine's RIR_GetDatabaseDays answers them.
  int (*days)(ReportProfile* profile, uint32_t* days, int max);
  int (*delete_days)(ReportProfile* profile, uint32_t first, uint32_t second, int rule);
  void (*delete_all)(ReportProfile* profile);
};

// Dialog 106 from the module's language library, modal.
void RunDatabaseMaintenance(HWND owner, const DatabaseMaintenanceHooks& hooks);

}  // namespace vxlog
