// The recovery step a worker runs for a monitor whose failure was
// confirmed, tied to the engine: the step itself, its RECOVERY entry, and
// for a reboot the saved states of every monitor, so that monitoring
// carries on where it stopped.
#pragma once
#include <cstdint>

#include "monitor_engine.h"

namespace vxalrt {

// A RecoveryStepRunner for MonitorEngine::SetRecoveryStepRunner.
void RunRecoveryStep(MonitorEngine& engine, MonitorEntry& entry, WorkerCycle& cycle, uint32_t kind,
                     RecoveryAction* step);

// Saves every monitor's state and restarts this computer (through the
// reboot seam).
void SaveStatesAndRestart(MonitorEngine& engine);

// Adds an entry per profile, continuing a state saved before a recovery
// reboot where there is one (and the mark says the reboot was ours).
void AddEntriesWithSavedStates(MonitorEngine& engine, const std::vector<std::shared_ptr<AlertProfile>>& profiles);

}  // namespace vxalrt
