#pragma once
#include <ctime>

#include "monitor_entry.h"

namespace vxalrt {

class StatusLog;

void RunRecoveryActions(MonitorEntry& entry);

// The status-log entry of an incident: the deliveries the profile enables
// (a pager outside its time range as "undelivered"), stamped with `when`.
void WriteIncidentEntry(StatusLog* log, const MonitorEntry& entry, time_t when, bool pager_on_time);

}  // namespace vxalrt
