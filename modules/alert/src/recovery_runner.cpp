/*
 * A recovery step is run by its kind and its outcome goes back to the engine as a log entry and a
 * fast-repoll mark. For a reboot the states of the monitors are saved on the way down, and
 * AddEntriesWithSavedStates picks them up when entries are added again. The warning window handle
 * is shared by all workers through an atomic.
 */
#include "recovery_runner.h"

#include <atomic>
#include <string>
#include <vector>

#include "alert_dispatch.h"
#include "monitor_state_file.h"
#include "recovery_steps.h"

namespace vxalrt {

namespace {

constexpr uint32_t kFreshState = 5;
std::atomic<HWND> g_warning_window{nullptr};

// Each entry is copied under its own lock, so its five values belong together; different entries
// may be read at slightly different moments. An entry without a profile is saved with ID 0.
std::vector<MonitorToSave> CurrentStates(MonitorEngine& engine) {
  std::vector<MonitorToSave> out;
  for (const MonitorEntryPtr& e : engine.Entries()) {
    MonitorToSave m;
    EnterCriticalSection(&e->lock);
    m.state.ProfileID = e->profile ? e->profile->ProfileID : 0;
    m.state.LastState = e->device_state;
    m.state.LastPollState = e->last_poll_result;
    m.state.LastRecoveryAction = e->recovery_stage;
    m.state.LastRecoveryActionAttempt = e->recovery_attempt;
    LeaveCriticalSection(&e->lock);
    out.push_back(std::move(m));
  }
  return out;
}

}  // namespace

void SetRebootWarningWindow(HWND window) { g_warning_window = window; }
HWND RebootWarningWindow() { return g_warning_window.load(); }

void SaveStatesAndRestart(MonitorEngine& engine) {
  if (engine.StopFlag().load()) return;
  SaveMonitorStatesAndRestart(engine.StateFolder().c_str(), engine.IniPath().c_str(), CurrentStates(engine));
}

// step must be non-null and of the type that kind names, since it is cast unchecked. Unknown kinds
// do nothing and write no entry.
void RunRecoveryStep(MonitorEngine& engine, MonitorEntry& entry, WorkerCycle& cycle, uint32_t kind,
                     RecoveryAction* step) {
  RecoveryStepOutcome out;
  switch (kind) {
    case RECOVER_RESTART_SERVICE:
      RestartServiceStep(*static_cast<ServiceRecoveryAction*>(step), out, &engine.StopFlag());
      break;
    case RECOVER_EXEC_APPLICATION: {
      auto* exec = static_cast<ExecRecoveryAction*>(step);
      char typed[sizeof exec->RecoverExecCmd];
      // Variables are expanded from a copy into a separate buffer, so the step keeps its text as
      // typed; that text is logged and the expanded one is launched.
      lstrcpynA(typed, exec->RecoverExecCmd, sizeof typed);
      char expanded[1024];
      ExpandProfileVariables(entry, typed, expanded, sizeof expanded);
      StartProgramStep(expanded, exec->RecoverExecCmd, exec->RecoverEffectDelay, out);
      break;
    }
    case RECOVER_REBOOT: {
      MonitorEngine* owner = &engine;
      // The entry is written and the step counted before the states are
      // saved, so a restored entry goes on with the next step.
      auto count = [&] {
        engine.CountRecoveryStep(entry, cycle, step);
        engine.WriteRecoveryEntry(entry, out.step, out.result);
      };
      auto save_and_reboot = [owner] { SaveStatesAndRestart(*owner); };
      // With a warning the window counts down and then saves and restarts.
      RebootStep(*static_cast<RebootRecoveryAction*>(step), g_warning_window.load(), count, save_and_reboot, out);
      if (out.fast_repoll) cycle.fast_repoll = true;
      // The count callback has written the entry already; going on to the common end would write
      // it twice.
      return;
    }
    default:
      return;
  }
  engine.WriteRecoveryEntry(entry, out.step, out.result);
  // The mark is only ever set here, so a request made earlier in the cycle survives.
  if (out.fast_repoll) cycle.fast_repoll = true;
}

void AddEntriesWithSavedStates(MonitorEngine& engine, const std::vector<std::shared_ptr<AlertProfile>>& profiles) {
  std::vector<MonitorStateRecord> saved = RestoreMonitorStates(engine.StateFolder().c_str(), engine.IniPath().c_str());
  for (const auto& profile : profiles) {
    // A profile that already has an entry keeps it, so calling this again adds no duplicates.
    if (engine.FindEntry(profile.get())) continue;
    const MonitorStateRecord* s = FindMonitorState(saved, profile->ProfileID);
    // A record is continued only if neither of its states is 5; otherwise the profile starts like
    // one with no record.
    if (s && s->LastState != kFreshState && s->LastPollState != kFreshState)
      engine.AddMonitorEntryFromState(profile, s->LastState, s->LastPollState, s->LastRecoveryAction,
                                      s->LastRecoveryActionAttempt);
    else
      engine.AddMonitorEntry(profile);
  }
}

}  // namespace vxalrt
