// The monitor engine: the list of monitor entries, the monitor thread that
// keeps a pool of workers, and the workers' poll state machine. Entries are
// claimed under one in-process lock; the list itself has a reader/writer
// lock, so a walk never meets an entry half added or removed.
#pragma once
#include "monitor_entry.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "spool_queue.h"
#include "status_log.h"
#include "vx_protocol.h"

namespace vxalrt {

// Poll and fail intervals of a profile in milliseconds.
uint32_t IntervalMs(uint32_t count, uint32_t unit);
// SNMP Trap and Log File monitors raise their own alerts.
bool IsStateAlertedMonitorType(int32_t type);

// What a worker cycle knows while it works one entry.
struct WorkerCycle {
  uint32_t tick = 0;  // ms tick at the start of the cycle
  uint32_t time = 0;  // calendar seconds at the start of the cycle
  char result[kProbeTextSize] = "0 OK";
  bool fast_repoll = false;
  // Set once the step has been counted (a reboot step counts before it
  // saves the states and restarts).
  bool step_counted = false;
  std::atomic<int32_t> wanted{1};
};

class MonitorEngine;
// Runs the step of a recovery slot for an entry held with claim 2 and
// writes its RECOVERY entry; the engine does the bookkeeping around it.
using RecoveryStepRunner = void (*)(MonitorEngine& engine, MonitorEntry& entry, WorkerCycle& cycle,
                                    uint32_t kind, RecoveryAction* step);

class MonitorEngine {
 public:
  // base_folder ends with a backslash; the log, INI and state paths hang
  // off it. Queues may be null (alerts then only reach the status log).
  MonitorEngine(const std::string& base_folder, AlertQueues* queues, StatusLog* log);
  ~MonitorEngine();
  MonitorEngine(const MonitorEngine&) = delete;
  MonitorEngine& operator=(const MonitorEngine&) = delete;

  // Starts the monitor thread with entries for the profiles; false when it
  // runs already or cannot be created.
  bool Start(const std::vector<std::shared_ptr<AlertProfile>>& profiles);
  // Asks every engine thread to leave at its next check and waits up to
  // timeout_ms for all of them, the alert senders included. True when every
  // thread has ended; false leaves the engine running its last cycles.
  bool Stop(DWORD timeout_ms);
  bool IsRunning() const { return monitor_thread_ != nullptr; }

  void AddMonitorEntry(const std::shared_ptr<AlertProfile>& profile);
  // Continues a saved state (after a recovery reboot).
  void AddMonitorEntryFromState(const std::shared_ptr<AlertProfile>& profile, uint32_t last_state,
                                uint32_t last_poll_state, uint32_t stage, uint32_t attempt);
  void RefreshMonitorEntry(const AlertProfile* profile);
  // Takes the entry away from the workers and out of the list; the profile
  // is released once the last worker probing it is done.
  void RemoveMonitorEntry(const AlertProfile* profile);
  void ClaimMonitorEntry(MonitorEntry& entry);
  void ReleaseClaim(MonitorEntry& entry);
  void SetMonitoringDisabled(bool enable);
  void LogHelloEntry();
  void LogProfileInitEntry(const AlertProfile* profile, uint32_t previous_id);

  MonitorEntryPtr FindEntry(const AlertProfile* profile) const;
  std::vector<MonitorEntryPtr> Entries() const;

  // [General] Thread: the number of workers; lowering it lets surplus
  // workers end after their cycle.
  void SetWorkerTarget(uint32_t count) { worker_target_ = count; }
  uint32_t WorkerTarget() const { return worker_target_; }
  int32_t WorkerCount() const { return workers_alive_; }
  void SetRefreshCallback(HostSetRefreshFlagsProc callback) { refresh_ = callback; }
  void SetRecoveryStepRunner(RecoveryStepRunner runner) { recovery_runner_ = runner; }
  // The automatic report: a worker calls the hook instead of a cycle once
  // the period has passed ([AutoReport] GenerateReport and SaveEvery, read
  // at the start, or set by the options; the first report 5 s after it).
  // Minutes 0: none.
  using AutoReportHook = void (*)(MonitorEngine& engine);
  void SetAutoReportHook(AutoReportHook hook) { auto_report_ = hook; }
  void SetAutoReportPeriod(uint32_t minutes);
  uint32_t AutoReportPeriod() const { return auto_period_; }
  void SetGenerateStartupAlerts(bool on) { startup_alerts_ = on; }
  // The window that shows one profile's status: after each cycle of that
  // profile a worker posts `message` to it with the profile as lParam. The
  // workers never touch the window's controls themselves.
  void SetPanelTarget(HWND window, UINT message, const AlertProfile* profile);

  // Counts the step towards the plan: attempt + 1, the next slot once the
  // slot's attempt count is reached, device state 3. Once per cycle; the
  // engine calls it after the step unless the step did.
  void CountRecoveryStep(MonitorEntry& entry, WorkerCycle& cycle, RecoveryAction* step);

  // Status-log writers shared with the recovery steps and the dispatch.
  void WriteRecoveryEntry(const MonitorEntry& entry, const char* step_text, const char* result) const;
  void WriteAlertEntry(const MonitorEntry& entry, bool up, const char* result, const char* const* deliveries,
                       int delivery_count) const;
  StatusLog* Log() const { return log_; }
  AlertQueues* Queues() const { return queues_; }
  const std::string& BaseFolder() const { return base_folder_; }
  const std::string& StateFolder() const { return state_folder_; }
  const std::string& IniPath() const { return ini_path_; }
  bool MonitoringDisabled() const;
  const std::atomic<uint32_t>& StopFlag() const { return stop_requested_; }
  void RequestRefresh() { refresh_pending_ = 1; }

 private:
  static DWORD WINAPI MonitorThreadMain(void* self);
  static DWORD WINAPI WorkerMain(void* self);
  void MonitorThread();
  void Worker();
  bool RunCycle();
  void ProbeCycle(const MonitorEntryPtr& entry, WorkerCycle& cycle);
  void RecoveryCycle(const MonitorEntryPtr& entry, WorkerCycle& cycle);
  void CloseCycle(MonitorEntry& entry, WorkerCycle& cycle, uint32_t up);
  void NotifyPanel(const MonitorEntry& entry);
  void ResetEntry(MonitorEntry& entry);
  void ThrottledRefresh(uint32_t step_ms);
  void ReadSettings();
  bool AutoReportDue();
  void ReapWorkers(bool wait_all);
  void Fill(StatusLogEntry& log, const MonitorEntry& entry, const char* kind) const;
  void WriteInitEntry(const MonitorEntry& entry, const char* state, const char* detail, bool with_user,
                      const char* time_field) const;
  void WriteHello(const char* kind) const;

  std::string base_folder_, ini_path_, log_path_, state_folder_;
  AlertQueues* queues_;
  StatusLog* log_;
  char host_[257] = "";
  char user_[257] = "";

  std::atomic<AutoReportHook> auto_report_{nullptr};
  std::atomic<uint32_t> auto_period_{0};  // minutes
  std::atomic<uint32_t> auto_due_{0};     // tick
  mutable SRWLOCK list_lock_ = SRWLOCK_INIT;
  std::vector<MonitorEntryPtr> entries_;
  CRITICAL_SECTION claim_lock_;

  HANDLE monitor_thread_ = nullptr;
  HANDLE stop_event_ = nullptr;
  CRITICAL_SECTION workers_lock_;
  std::vector<HANDLE> workers_;
  std::atomic<uint32_t> stop_requested_{0};
  std::atomic<int32_t> workers_alive_{0};
  std::atomic<uint32_t> worker_target_{10};
  std::atomic<uint32_t> startup_delay_s_{5};
  std::atomic<uint32_t> connect_s_{20};
  std::atomic<bool> startup_alerts_{true};
  std::atomic<uint32_t> refresh_pending_{0};
  std::atomic<uint32_t> next_refresh_tick_{0};
  std::atomic<HostSetRefreshFlagsProc> refresh_{nullptr};
  std::atomic<RecoveryStepRunner> recovery_runner_{nullptr};
  std::vector<std::shared_ptr<AlertProfile>> start_profiles_;
  SRWLOCK panel_lock_ = SRWLOCK_INIT;
  HWND panel_window_ = nullptr;
  UINT panel_message_ = 0;
  const AlertProfile* panel_profile_ = nullptr;
};

}  // namespace vxalrt
