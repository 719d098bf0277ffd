// The summary report's device table, taken from the monitor engine.
#include "alert_report.h"
#include "monitor_engine.h"

namespace vxalrt::report {

std::vector<DeviceRow> DeviceRowsOf(const MonitorEngine& engine) {
  // Entries() copies the list under the engine's list lock; each entry's
  // fields are read under its own lock, as the panel reads them.
  std::vector<DeviceRow> rows;
  for (const MonitorEntryPtr& entry : engine.Entries()) {
    DeviceRow row;
    EnterCriticalSection(&entry->lock);
    row.device = entry->host_name;
    row.state = entry->monitor_state;
    row.last_change = entry->state_change_time;
    row.status = entry->status_text;
    if (entry->profile) {
      row.description = entry->profile->GetDescription();
      if (const MonitorConfig* config = entry->profile->GetMonitorConfig())
        row.type_name = config->GetMonitorTypeName();
    }
    LeaveCriticalSection(&entry->lock);
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace vxalrt::report
