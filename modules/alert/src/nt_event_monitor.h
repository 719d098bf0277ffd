// The NT Event monitor: every new record of the watched event logs that
// passes the profile's sources, type mask and advanced filter is an
// incident of its own: an ACTION entry in the status log, the profile's
// alerts and its first recovery action. The monitor itself is always up.
#pragma once
#include <cstdint>

#include "monitor_entry.h"

namespace vxalrt {

class StatusLog;
class AlertQueues;

// Runs the recovery of one incident; the module's RunRecoveryActions
// unless a test put another in its place (null restores it).
using EventRecoveryRunner = void (*)(MonitorEntry& entry);
void SetEventRecoveryRunner(EventRecoveryRunner runner);

// One poll. config: the poll's copy of the profile's monitor settings (the
// sources, type mask, filter, machine and credentials are read from it);
// the baseline (LastEventTime and the reset flag) lives in the entry's
// profile, which is written back under the profile write lock. log and
// queues may be null. Returns kProbeUp; `text` is left as it is.
int32_t CheckNtEventLog(MonitorEntry& entry, MonitorConfig& config, StatusLog* log, AlertQueues* queues,
                        char* text);
// The same with the poll's clock (calendar seconds) given.
int32_t CheckNtEventLogAt(MonitorEntry& entry, MonitorConfig& config, StatusLog* log, AlertQueues* queues,
                          uint32_t now);

}  // namespace vxalrt
