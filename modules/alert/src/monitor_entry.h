// The run-time record of one monitored profile, shared by the workers, the
// profile list and the panel. The list holds entries by shared pointer: a
// worker keeps its own reference while it probes or recovers, so an entry
// (and through it the profile) removed meanwhile stays valid until the
// probe returns.
#pragma once
#include "probe_dispatch.h"  // winsock2.h before windows.h

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "alert_profile.h"

namespace vxalrt {

class MonitorEngine;

// DeviceState: what the alerts believe about the device.
enum DeviceState : uint32_t {
  kDeviceDown = 0,        // down, nothing pending (and every down monitor that is not state-alerted)
  kDeviceUp = 1,          // up, also while a failure is being verified
  kDeviceConfirmed = 2,   // down and confirmed: the next cycle runs a recovery step
  kDeviceRecovering = 3,  // a recovery step ran: the next probe checks its effect
};

// MonitorState: what the user is shown beside the status text.
enum MonitorStateValue : uint32_t {
  kMonitorUp = 0,
  kMonitorVerifying = 1,  // "Initializing", "Down / Verifying", "Up / Verifying"
  kMonitorDown = 2,       // "Down", "Down/Recovering"
  kMonitorDisabled = 3,
};

// Claim: who may change the entry's working fields.
enum ClaimState : uint32_t {
  kClaimFree = 0,
  kClaimHeld = 1,     // a worker's selection pass, or an edit or removal
  kClaimWorking = 2,  // the worker that probes or recovers the entry
};

constexpr size_t kStatusTextSize = 100;
constexpr size_t kEntryHostSize = 256;

struct MonitorEntry {
  MonitorEntry() { InitializeCriticalSection(&lock); }
  ~MonitorEntry() { DeleteCriticalSection(&lock); }
  MonitorEntry(const MonitorEntry&) = delete;
  MonitorEntry& operator=(const MonitorEntry&) = delete;

  // Both guarded by the entry list's claim lock (MonitorEntryList).
  uint32_t claim = kClaimFree;
  // Points at the working worker's own flag while the claim is 2; whoever
  // takes the entry away sets it to 0 and the worker then discards its result.
  std::atomic<int32_t>* still_wanted = nullptr;

  // The working fields below change only under a claim. Readers outside the
  // claim (panel, host list, state file) take `lock` for a consistent copy;
  // the claim holder takes it around each change of status_text and the two
  // states.
  uint32_t reinit_request = 1;
  uint32_t next_poll_tick = 0;   // ms tick when due; 0 = not scheduled
  uint32_t next_poll_time = 0;   // calendar seconds, for display
  uint32_t change_time = 0;      // calendar seconds of the last raw result change
  uint32_t change_tick = 0;      // ms tick of it; 0 = not probed since the last reset
  uint32_t state_change_time = 0;
  uint32_t device_state = kDeviceUp;
  uint32_t last_cycle_tick = 0;  // 0 = never worked
  uint32_t last_cycle_time = 0;
  uint32_t probe_duration = 0;   // ms
  uint32_t last_poll_result = 1; // 1 up, 0 down
  char status_text[kStatusTextSize] = "Initializing";
  uint32_t monitor_state = kMonitorVerifying;
  // The thread working the entry (not owned); null otherwise.
  HANDLE worker = nullptr;

  // From the profile; refreshed after an edit.
  uint32_t poll_interval = 60000;  // ms
  uint32_t fail_interval = 60000;  // ms
  int32_t monitor_type = -1;
  char host_name[kEntryHostSize] = "";
  int32_t port = 0;

  // The recovery plan's progress: the slot that runs next (3 or more = the
  // plan is exhausted) and the steps taken since the failure was confirmed.
  uint32_t recovery_stage = 0;
  uint32_t recovery_attempt = 0;
  // Set by an event monitor's recovery step: the next poll waits until this
  // tick for the step to take effect; 0 = none.
  uint32_t recovery_due_tick = 0;

  // What the probes keep between polls, the ODBC error summary among it.
  ProbeScratch scratch;

  std::shared_ptr<AlertProfile> profile;
  // The engine whose list holds the entry (status log, queues, state files);
  // null for an entry outside any engine.
  MonitorEngine* engine = nullptr;

  mutable CRITICAL_SECTION lock;
};

// Snapshot of the fields a reader outside the claim shows or saves.
struct MonitorEntryView {
  uint32_t device_state;
  uint32_t monitor_state;
  uint32_t last_poll_result;
  uint32_t recovery_stage;
  uint32_t recovery_attempt;
  uint32_t next_poll_time;
  uint32_t last_cycle_tick;
  uint32_t state_change_time;
  char status_text[kStatusTextSize];
};

inline MonitorEntryView ViewMonitorEntry(const MonitorEntry& entry) {
  MonitorEntryView view{};
  EnterCriticalSection(&entry.lock);
  view.device_state = entry.device_state;
  view.monitor_state = entry.monitor_state;
  view.last_poll_result = entry.last_poll_result;
  view.recovery_stage = entry.recovery_stage;
  view.recovery_attempt = entry.recovery_attempt;
  view.next_poll_time = entry.next_poll_time;
  view.last_cycle_tick = entry.last_cycle_tick;
  view.state_change_time = entry.state_change_time;
  memcpy(view.status_text, entry.status_text, sizeof view.status_text);
  LeaveCriticalSection(&entry.lock);
  return view;
}

// Sets the monitor state and its text together, under the entry's lock.
inline void SetMonitorStatus(MonitorEntry& entry, uint32_t state, const char* text) {
  EnterCriticalSection(&entry.lock);
  entry.monitor_state = state;
  lstrcpynA(entry.status_text, text, static_cast<int>(kStatusTextSize));
  LeaveCriticalSection(&entry.lock);
}

using MonitorEntryPtr = std::shared_ptr<MonitorEntry>;

// Milliseconds from `from` to `to` on the 32-bit tick, wrap-safe: a tick
// `to` that lies up to 24.8 days after `from` gives a positive difference
// even across the counter's wrap.
inline int32_t TickDiff(uint32_t to, uint32_t from) { return static_cast<int32_t>(to - from); }

}  // namespace vxalrt
