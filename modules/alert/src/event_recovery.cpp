// The first recovery step of a profile, run once per incident by the
// monitors that report incidents instead of states (event log, log file,
// SNMP trap). The step bodies are the worker's own; only the bookkeeping
// differs: every step sets the next poll, counts towards the plan and
// leaves the entry verifying.
#include "event_recovery.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "alert_dispatch.h"
#include "monitor_engine.h"
#include "recovery_runner.h"
#include "recovery_steps.h"
#include "reboot.h"
#include "status_log.h"

namespace vxalrt {
namespace {

// Next poll after delay_ms, the attempt counted, the entry verifying.
void CountStep(MonitorEntry& entry, const RecoverySet& plan, uint64_t delay_ms) {
  // One lock covers the whole update, so a reader that takes it sees the due ticks, the attempt
  // and the state change together.
  EnterCriticalSection(&entry.lock);
  // The wait is capped at 0x7fffffff ms, a little under 25 days.
  const uint32_t wait = static_cast<uint32_t>(delay_ms > 0x7fffffffu ? 0x7fffffffu : delay_ms);
  const uint32_t due = GetTickCount() + wait;
  // The sum wraps at 32 bits, and 0 is never stored: tick 0xFFFFFC18 plus 1000 ms wraps to 0 and
  // becomes 1.
  entry.next_poll_tick = due != 0 ? due : 1;
  entry.recovery_due_tick = entry.next_poll_tick;
  entry.next_poll_time = static_cast<uint32_t>(time(nullptr)) + wait / 1000;
  CountRecoveryStep(plan, 0, entry.recovery_stage, entry.recovery_attempt);
  entry.device_state = kDeviceRecovering;
  LeaveCriticalSection(&entry.lock);
}

void WriteEntry(const MonitorEntry& entry, const char* step, const char* result) {
  if (entry.engine) entry.engine->WriteRecoveryEntry(entry, step, result);
}

}  // namespace

// Runs only the step in slot 0 of the profile's plan; an entry without a profile, plan or step is
// left untouched. For a service or a program the step runs first, its result is written next, and
// CountStep reads the clock last, so the delay starts after the step call has returned. The casts
// are unchecked, so slot.kind must match the real type of slot.step.
void RunRecoveryActions(MonitorEntry& entry) {
  if (!entry.profile) return;
  const RecoverySet* plan = entry.profile->GetMonitorConfig()->Recovery.get();
  if (!plan) return;
  const RecoverySet::Slot& slot = plan->slots[0];
  if (!slot.step) return;
  RecoveryStepOutcome out;
  switch (slot.kind) {
    case RECOVER_RESTART_SERVICE: {
      const auto& step = *static_cast<const ServiceRecoveryAction*>(slot.step.get());
      // An entry without an engine runs the step with no stop flag, and WriteEntry then logs
      // nothing.
      RestartServiceStep(step, out, entry.engine ? &entry.engine->StopFlag() : nullptr);
      WriteEntry(entry, out.step, out.result);
      // Widened to 64 bits before multiplying, so a long delay reaches the cap in CountStep
      // without overflowing.
      CountStep(entry, *plan, static_cast<uint64_t>(step.RecoverEffectDelay) * 1000);
      return;
    }
    case RECOVER_EXEC_APPLICATION: {
      const auto& step = *static_cast<const ExecRecoveryAction*>(slot.step.get());
      char typed[sizeof step.RecoverExecCmd];
      lstrcpynA(typed, step.RecoverExecCmd, sizeof typed);
      char expanded[2048];
      // The entry is locked only while the variables are expanded, not while the program is
      // started.
      EnterCriticalSection(&entry.lock);
      ExpandProfileVariables(entry, typed, expanded, sizeof expanded);
      LeaveCriticalSection(&entry.lock);
      StartProgramStep(expanded, expanded, step.RecoverEffectDelay, out);
      WriteEntry(entry, out.step, out.result);
      CountStep(entry, *plan, static_cast<uint64_t>(step.RecoverEffectDelay) * 1000);
      return;
    }
    case RECOVER_REBOOT: {
      const auto& step = *static_cast<const RebootRecoveryAction*>(slot.step.get());
      // Counted and logged before the restart is asked for, so the saved
      // states already hold this attempt.
      auto count = [&] {
        // A warning timer of 30 puts the next poll 60,000 ms away.
        CountStep(entry, *plan, static_cast<uint64_t>(step.RecoverRebootWarningTimer) * 2000);
        WriteEntry(entry, out.step, nullptr);
      };
      MonitorEngine* engine = entry.engine;
      // Holds the engine pointer by value, whereas count refers to this function's locals and must
      // be called before it returns.
      auto save_and_reboot = [engine] {
        if (engine)
          SaveStatesAndRestart(*engine);
        else
          RebootLocalComputer();
      };
      RebootStep(step, RebootWarningWindow(), count, save_and_reboot, out);
      return;
    }
    default:
      return;
  }
}

void WriteIncidentEntry(StatusLog* log, const MonitorEntry& entry, time_t when, bool pager_on_time) {
  if (!log || !entry.profile) return;
  const AlertProfile& profile = *entry.profile;
  const AlertConfig& own = *profile.GetAlertConfig();
  StatusLogEntry fields;
  char host[257] = "";
  // The last byte is kept out of the call, so the name stays terminated even when it fills the
  // rest.
  if (gethostname(host, sizeof host - 1) != 0) host[0] = 0;
  fields.Add(kLogHost, host);
  fields.Add(kLogDevice, entry.host_name);
  fields.Add(kLogType, profile.GetMonitorConfig()->GetMonitorTypeName());
  fields.Add(kLogKind, "STATUS");
  fields.Add(kLogState, "ACTION");
  if (own.IsEmailEnabled()) fields.Addf(kLogDetail, "email %s", own.GetEmailAlert()->GetAddress());
  if (own.IsAudioEnabled()) {
    const AudioAlert* audio = own.GetAudioAlert();
    fields.Addf(kLogDetail, "audio %s", audio->GetPlayMode() == 0 ? "Beep" : audio->GetFile());
  }
  if (own.IsSnmpEnabled()) fields.Add(kLogDetail, "snmp");
  if (own.IsPagerEnabled()) {
    const PagerAlert* pager = own.GetPagerAlert();
    fields.Addf(kLogDetail, "%s %s", PagerWord(*pager), pager_on_time ? pager->GetNumber() : "undelivered");
  }
  // ctime gives null for a time it cannot convert, and then "n/a" stays. Its text ends in a
  // newline, which is cut so the field remains on one line.
  char clock[32] = "n/a";
  if (const char* text = ctime(&when)) lstrcpynA(clock, text, sizeof clock);
  clock[strcspn(clock, "\r\n")] = 0;
  fields.Addf(kLogTime, "%u %s", static_cast<unsigned>(when), clock);
  fields.Addf(kLogProfileId, "%u", profile.ProfileID);
  fields.Add(kLogMonitorState, "4 up");
  log->Write(fields);
}

}  // namespace vxalrt
