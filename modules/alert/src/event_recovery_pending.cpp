// Stands in for the recovery of event monitors until it is merged.
#include "event_recovery.h"

namespace vxalrt {
void RunRecoveryActions(MonitorEntry&) {}
}  // namespace vxalrt
