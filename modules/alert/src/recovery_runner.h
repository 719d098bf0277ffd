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

// The count-down window that a local reboot step with a warning goes
// through; null makes such a step restart at once.
void SetRebootWarningWindow(HWND window);
HWND RebootWarningWindow();
// What the window does when its count-down ends: saves every monitor's
// state and restarts this computer. Nothing happens once the engine is
// stopping.
void SaveStatesAndRestart(MonitorEngine& engine);

// Adds an entry per profile, continuing a state saved before a recovery
// reboot where there is one (and the mark says the reboot was ours).
void AddEntriesWithSavedStates(MonitorEngine& engine, const std::vector<std::shared_ptr<AlertProfile>>& profiles);

}  // namespace vxalrt
