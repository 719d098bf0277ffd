// The automatic recovery steps a worker runs for a monitor whose failure
// was confirmed: restart a service, start a program, reboot a computer.
// Each step reports the texts of its RECOVERY entry; the worker writes the
// entry and does the bookkeeping.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "recovery_actions.h"

namespace vxalrt {

constexpr size_t kRecoveryTextSize = 260;
// The longest a stopping service is waited for.
constexpr DWORD kServiceStopLimitMs = 120000;

struct RecoveryStepOutcome {
  char step[kRecoveryTextSize] = "";    // "ntservice ...", "exec ...", "reboot ..."
  char result[kRecoveryTextSize] = "";  // the entry's result; empty for a reboot
  bool fast_repoll = false;             // probe again 1 s after the step
  DWORD next_probe_ms = 0;              // the step's own delay before its effect is probed
};

// The slot whose step runs next, or -1 when the plan is exhausted (stage 3
// or more, or a slot without a usable step).
int CurrentRecoverySlot(const RecoverySet& plan);
int CurrentRecoverySlot(const RecoverySet& plan, uint32_t stage);
// Counts one step of the slot: the attempt count goes up, and the stage
// moves on once the slot's own attempt count has been reached. Attempt
// counts 2, 3, 1 thus run slot 1, slot 1, slot 2, slot 3.
void CountRecoveryStep(RecoverySet& plan, int slot);
// The same on progress kept outside the plan (the monitor entry's).
void CountRecoveryStep(const RecoverySet& plan, int slot, uint32_t& stage, uint32_t& attempt);

// Stops the service (waiting for progress as long as its wait hint, at most
// kServiceStopLimitMs) and starts it again. stop: when it becomes nonzero
// the wait ends early, as at the service's give-up.
void RestartServiceStep(const ServiceRecoveryAction& step, RecoveryStepOutcome& out,
                        const std::atomic<uint32_t>* stop = nullptr);

// A value inserted into a command line, as one argument: quoted when it
// holds a blank, a tab or a double quote, with inner quotes escaped.
std::string QuoteCommandValue(const std::string& value);

// Starts the expanded command without waiting: the first word (or the
// quoted first part) is the program, passed quoted. logged_command: the
// command as the user typed it, for the entry's step text.
void StartProgramStep(const char* expanded_command, const char* logged_command, uint32_t effect_delay_s,
                      RecoveryStepOutcome& out);

// Reboots the step's computer. count_step runs before the restart is asked
// for, so saved states already point at the next step. save_and_reboot
// saves every monitor's state and restarts this computer; it runs at once
// when no warning is to be shown (timer 0 and the warning window not
// visible), otherwise the warning window gets the request and runs it when
// its count-down ends.
void RebootStep(const RebootRecoveryAction& step, HWND warning_window, const std::function<void()>& count_step,
                const std::function<void()>& save_and_reboot, RecoveryStepOutcome& out);

}  // namespace vxalrt
