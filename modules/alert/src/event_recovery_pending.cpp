// Stands in for the event monitors' recovery until it joins this module.
#include "event_recovery.h"

namespace vxalrt {

void RunRecoveryActions(MonitorEntry&) {}

}  // namespace vxalrt
