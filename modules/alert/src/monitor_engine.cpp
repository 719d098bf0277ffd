/*
 * Checks monitors on a pool of worker threads, turns each result into a device state, and sends
 * alerts or runs recovery steps from it. Start creates one monitor thread, which adds the entries
 * and keeps the pool at its wanted size. A worker repeats RunCycle, which picks the longest
 * overdue entry and hands it to ProbeCycle or RecoveryCycle; CloseCycle then sets the next poll.
 * The claim on an entry, guarded by claim_lock_, decides who may work on it. ClaimMonitorEntry
 * takes an entry for an edit or a removal and withdraws the worker on it.
 */
#include "monitor_engine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "alert_dispatch.h"
#include "monitor_state.h"
#include "recovery_runner.h"

namespace vxalrt {

namespace {

uint32_t Now() { return static_cast<uint32_t>(time(nullptr)); }

// The engine's INI numbers: decimal digits up to the first other character.
uint32_t ReadNumber(const char* ini, const char* section, const char* key, const char* fallback) {
  // The fallback stands in for a missing key; a value without a leading number gives 0 instead, so
  // "Thread=x" means no workers.
  char text[101];
  GetPrivateProfileStringA(section, key, fallback, text, sizeof text, ini);
  return static_cast<uint32_t>(strtoul(text, nullptr, 10));
}

bool ProfileDisabled(const AlertProfile* profile) {
  return profile && profile->GetMonitorConfig() && profile->GetMonitorConfig()->Disabled;
}

}  // namespace

uint32_t IntervalMs(uint32_t count, uint32_t unit) {
  // Unit 1 is minutes, 2 is hours, and anything else seconds, so 5 with unit 1 gives 300000 ms.
  uint32_t step = unit == 1 ? 60000u : unit == 2 ? 3600000u : 1000u;
  // Multiplied in 64 bits, because 2000 hours would already wrap 32 bits; 600 hours, 2160000000
  // ms, comes out as the cap of 2147483647.
  uint64_t ms = static_cast<uint64_t>(count) * step;
  // Kept below half the tick range, so due tests stay wrap-safe.
  return static_cast<uint32_t>(std::min<uint64_t>(ms, 0x7fffffffu));
}

// ProbeCycle takes a trap or log file monitor straight to Down on a failed poll, without
// verifying, a STATUS entry or an alert of its own.
bool IsStateAlertedMonitorType(int32_t type) { return type != MT_SNMP_TRAP && type != MT_LOG_FILE; }

MonitorEngine::MonitorEngine(const std::string& base_folder, AlertQueues* queues, StatusLog* log)
    : base_folder_(base_folder), queues_(queues), log_(log) {
  if (!base_folder_.empty() && base_folder_.back() != '\\') base_folder_ += '\\';
  ini_path_ = base_folder_ + "vxm_alrt\\vxm_alrt.ini";
  log_path_ = base_folder_ + "vxm_alrt\\vxm_alrt.log";
  state_folder_ = base_folder_ + "vxm_alrt\\state";
  // Held for a few instructions by every worker's pass: spinning beats a
  // kernel wait.
  InitializeCriticalSectionAndSpinCount(&claim_lock_, 4000);
  InitializeCriticalSection(&workers_lock_);
  // Manual reset: once set it stays set, so the monitor thread and the workers waiting on it all
  // wake, until Start resets it.
  stop_event_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
}

MonitorEngine::~MonitorEngine() {
  Stop(130000);
  CloseHandle(stop_event_);
  DeleteCriticalSection(&workers_lock_);
  DeleteCriticalSection(&claim_lock_);
}

bool MonitorEngine::MonitoringDisabled() const { return vxalrt::MonitoringDisabled.load() != 0; }

// The values go into members that running threads read again on each round, so a new worker count
// takes effect without a restart: MonitorThread adds workers and Worker lets them go.
void MonitorEngine::ReadSettings() {
  const char* ini = ini_path_.c_str();
  worker_target_ = ReadNumber(ini, "General", "Thread", "10");
  vxalrt::MonitoringDisabled = ReadNumber(ini, "General", "DisableAlertModule", "0") != 0 ? 1 : 0;
  startup_delay_s_ = ReadNumber(ini, "General", "StartupDelay", "5");
  connect_s_ = ReadNumber(ini, "General", "MaxConnectTime", "20");
  char on[8] = "";
  GetPrivateProfileStringA("AutoReport", "GenerateReport", "", on, sizeof on, ini);
  SetAutoReportPeriod(on[0] == '1' ? ReadNumber(ini, "AutoReport", "SaveEvery", "1") : 0);
}

void MonitorEngine::SetAutoReportPeriod(uint32_t minutes) {
  // The due time first: a worker that sees the new period sees it too.
  auto_due_ = GetTickCount() + 5000;
  auto_period_ = minutes;
}

// True for the one worker that takes a due report: it moves the due time on
// before anyone else sees it due.
bool MonitorEngine::AutoReportDue() {
  uint32_t period = auto_period_.load();
  if (!period || !auto_report_.load()) return false;
  uint32_t now = GetTickCount();
  uint32_t due = auto_due_.load();
  if (TickDiff(now, due) <= 0) return false;
  // The exchange fails when another worker has moved the due time since it was read. The next
  // report is counted from now, not from the old due time: with a period of 15 it is 900000 ms
  // away, and missed reports are not made up.
  return auto_due_.compare_exchange_strong(due, now + period * 60000u);
}

// Returns false while a monitor thread handle is still held, so after a Stop that timed out the
// engine cannot be started until a later Stop gets past its wait.
bool MonitorEngine::Start(const std::vector<std::shared_ptr<AlertProfile>>& profiles) {
  if (monitor_thread_) return false;
  ReadSettings();
  if (log_) log_->SetPath(log_path_);
  if (gethostname(host_, sizeof host_ - 1) != 0) host_[0] = 0;
  DWORD n = GetEnvironmentVariableA("USERNAME", user_, sizeof user_);
  if (n == 0 || n >= sizeof user_) user_[0] = 0;
  start_profiles_ = profiles;
  // What the last Stop set must be cleared before the thread exists, or the new thread would end
  // its loop at once.
  stop_requested_ = 0;
  ResetEvent(stop_event_);
  MonitorRunning = 1;
  // Counted before the thread is created, because the thread takes itself off the count when it
  // ends; a failed creation takes it back here.
  ++LiveThreadCount;
  monitor_thread_ = CreateThread(nullptr, 0, MonitorThreadMain, this, 0, nullptr);
  if (!monitor_thread_) {
    --LiveThreadCount;
    MonitorRunning = 0;
    return false;
  }
  return true;
}

DWORD WINAPI MonitorEngine::MonitorThreadMain(void* self) {
  static_cast<MonitorEngine*>(self)->MonitorThread();
  return 0;
}

void MonitorEngine::MonitorThread() {
  OutputDebugStringA("MonitorThread\r\n");
  if (queues_) queues_->StartSenders();
  WriteHello("HELLO");
  // Entries outlive a stop, and a profile added before the start has one.
  // After a recovery reboot of ours the entries go on from their saved
  // states.
  AddEntriesWithSavedStates(*this, start_profiles_);
  start_profiles_.clear();

  // Workers begin once the start-up delay has passed.
  bool stopping = WaitForSingleObject(stop_event_, startup_delay_s_.load() * 1000u) == WAIT_OBJECT_0;
  while (!stopping && MonitorRunning.load() && !stop_requested_.load()) {
    ReapWorkers(false);
    // Tops the pool up to the target: with 10 wanted and 7 alive, three threads are started in
    // this round.
    while (workers_alive_.load() < static_cast<int32_t>(worker_target_.load()) && !stop_requested_.load()) {
      ++workers_alive_;
      ++LiveThreadCount;
      HANDLE h = CreateThread(nullptr, 0, WorkerMain, this, 0, nullptr);
      if (!h) {
        --workers_alive_;
        --LiveThreadCount;
        break;  // tried again at the next round
      }
      EnterCriticalSection(&workers_lock_);
      workers_.push_back(h);
      LeaveCriticalSection(&workers_lock_);
    }
    stopping = WaitForSingleObject(stop_event_, 1000) == WAIT_OBJECT_0;
  }
  // Waits without a limit, so GOODBYE is logged after the last worker has ended and no worker
  // outlives this thread.
  ReapWorkers(true);
  WriteHello("GOODBYE");
  OutputDebugStringA("~MonitorThread\r\n");
  --LiveThreadCount;
}

void MonitorEngine::ReapWorkers(bool wait_all) {
  EnterCriticalSection(&workers_lock_);
  std::vector<HANDLE> all;
  all.swap(workers_);
  LeaveCriticalSection(&workers_lock_);
  std::vector<HANDLE> alive;
  for (HANDLE h : all) {
    if (WaitForSingleObject(h, wait_all ? INFINITE : 0) == WAIT_OBJECT_0)
      CloseHandle(h);
    else
      alive.push_back(h);
  }
  EnterCriticalSection(&workers_lock_);
  workers_.insert(workers_.end(), alive.begin(), alive.end());
  LeaveCriticalSection(&workers_lock_);
}

// True when monitoring is not running or has ended in time, the alert senders included. On a
// timeout the thread handle is kept, so Stop can be called again to wait further.
bool MonitorEngine::Stop(DWORD timeout_ms) {
  if (!monitor_thread_) return true;
  DWORD start = GetTickCount();
  stop_requested_ = 1;
  MonitorRunning = 0;
  SetEvent(stop_event_);
  if (WaitForSingleObject(monitor_thread_, timeout_ms) != WAIT_OBJECT_0) {
    OutputDebugStringA("MonitorWorker still alive\r\n");
    return false;
  }
  CloseHandle(monitor_thread_);
  monitor_thread_ = nullptr;
  // The senders get what is left of the limit: of 130000 ms with 30000 spent, they have 100000.
  DWORD spent = GetTickCount() - start;
  bool senders = !queues_ || queues_->StopSenders(spent < timeout_ms ? timeout_ms - spent : 0);
  return senders;
}

DWORD WINAPI MonitorEngine::WorkerMain(void* self) {
  static_cast<MonitorEngine*>(self)->Worker();
  return 0;
}

void MonitorEngine::Worker() {
  for (;;) {
    if (!MonitorRunning.load() || stop_requested_.load()) break;
    if (AutoReportDue()) {
      if (AutoReportHook hook = auto_report_.load()) hook(*this);
      Sleep(10);
      continue;
    }
    if (!RunCycle()) break;
    // The pool shrinks after [General] Thread was lowered.
    int32_t alive = workers_alive_.load();
    // Several workers may see the surplus at once, but the exchange lets one of them through for
    // each count: with 10 alive and 8 wanted, two leave in turn. It has lowered the count already,
    // which is why this path returns before the decrement below.
    if (alive > static_cast<int32_t>(worker_target_.load()) &&
        workers_alive_.compare_exchange_strong(alive, alive - 1)) {
      --LiveThreadCount;
      return;
    }
  }
  --workers_alive_;
  --LiveThreadCount;
}

void MonitorEngine::ThrottledRefresh(uint32_t step_ms) {
  uint32_t now = GetTickCount();
  if (!refresh_pending_.load() || TickDiff(now, next_refresh_tick_.load()) <= 0) return;
  // Cleared before the callback, so a change that arrives during it asks for another refresh.
  refresh_pending_ = 0;
  next_refresh_tick_ = now + step_ms;
  if (HostSetRefreshFlagsProc callback = refresh_.load()) callback(1, 0, 0);
}

void MonitorEngine::ResetEntry(MonitorEntry& e) {
  EnterCriticalSection(&e.lock);
  // A zero change_tick makes ProbeCycle treat the next result as the first one, and a zero
  // next_poll_tick makes RunCycle schedule the entry afresh.
  e.change_tick = 0;
  e.device_state = kDeviceUp;
  e.last_cycle_tick = 0;
  e.last_poll_result = 1;
  e.next_poll_tick = 0;
  e.change_time = 0;
  e.reinit_request = 0;
  LeaveCriticalSection(&e.lock);
}

// Makes one pass over the entries, which carries out reset requests, winds down disabled entries
// and finds the most overdue one, then works on that one. True tells the worker to carry on, also
// when nothing was due.
bool MonitorEngine::RunCycle() {
  WorkerCycle cycle;
  cycle.time = Now();
  cycle.tick = GetTickCount();
  bool enabled = !MonitoringDisabled();

  MonitorEntryPtr best;
  std::vector<MonitorEntryPtr> list = Entries();
  uint32_t step = list.size() > 20 ? 5000 : 1000;
  for (const MonitorEntryPtr& ep : list) {
    MonitorEntry& e = *ep;
    ThrottledRefresh(step);
    // An entry that is scheduled and not yet due is left as it is by the
    // pass: it needs no claim, and with many entries and workers the
    // claims would be most of the pass.
    if (enabled && !__atomic_load_n(&e.reinit_request, __ATOMIC_ACQUIRE)) {
      uint32_t next = __atomic_load_n(&e.next_poll_tick, __ATOMIC_ACQUIRE);
      if (next != 0 && TickDiff(cycle.tick, next) <= 0 && !ProfileDisabled(e.profile.get())) continue;
    }
    EnterCriticalSection(&claim_lock_);
    bool free = e.claim == kClaimFree;
    if (free) e.claim = kClaimHeld;
    LeaveCriticalSection(&claim_lock_);
    if (!free) continue;
    bool profile_on = !ProfileDisabled(e.profile.get());
    if (e.reinit_request) {
      ResetEntry(e);
      if (enabled && profile_on) {
        SetMonitorStatus(e, kMonitorVerifying, "Initializing");
      } else {
        SetMonitorStatus(e, kMonitorDisabled, "Disabled");
        WriteInitEntry(e, "DISABLED", "PROFILE", false, nullptr);
      }
      refresh_pending_ = 1;
    } else if (enabled && profile_on) {
      if (e.next_poll_tick == 0) e.next_poll_tick = GetTickCount() + 1000;
      // The earliest due tick wins: at tick 1000, an entry due at 900 goes before one due at 950.
      // Between equal ticks the one first in the list stays.
      if (TickDiff(cycle.tick, e.next_poll_tick) > 0 &&
          (!best || TickDiff(best->next_poll_tick, e.next_poll_tick) > 0))
        best = ep;
    } else if (e.change_tick != 0) {
      // The reset zeroes change_tick, so the DISABLED entry is logged once per switch-off and not
      // on each pass.
      ResetEntry(e);
      StatusLogEntry log;
      Fill(log, e, "STATUS");
      log.Add(kLogState, "DISABLED");
      log.Addf(kLogProfileId, "%u", e.profile ? e.profile->ProfileID : 0);
      MonitorEntryView v = ViewMonitorEntry(e);
      log.Addf(kLogMonitorState, "%u %s", v.monitor_state, v.status_text);
      log.Add(kLogProbeText, cycle.result);
      if (log_) log_->Write(log);
      SetMonitorStatus(e, kMonitorDisabled, "Disabled");
      refresh_pending_ = 1;
    }
    EnterCriticalSection(&claim_lock_);
    e.claim = kClaimFree;
    LeaveCriticalSection(&claim_lock_);
  }

  if (best) {
    EnterCriticalSection(&claim_lock_);
    bool won = best->claim == kClaimFree;
    if (won) {
      best->claim = kClaimWorking;
      // Points at a flag on this worker's stack. It must be cleared before the cycle ends, which
      // CloseCycle does, or ClaimMonitorEntry when it takes the entry away.
      best->still_wanted = &cycle.wanted;
    }
    LeaveCriticalSection(&claim_lock_);
    // Another worker took it between the pass and the claim: something is
    // due, so look again at once rather than idle for half a second.
    if (!won) return true;
  }
  if (!best) {
    WaitForSingleObject(stop_event_, 500);
    return true;
  }
  // A confirmed failure gets its next recovery step instead of a probe. The step leaves the entry
  // in kDeviceRecovering, so the following cycle probes, and another failure sets it to confirmed
  // again: steps and probes take turns.
  if (best->device_state == kDeviceConfirmed)
    RecoveryCycle(best, cycle);
  else
    ProbeCycle(best, cycle);
  WaitForSingleObject(stop_event_, 10);
  return true;
}

void MonitorEngine::ProbeCycle(const MonitorEntryPtr& ep, WorkerCycle& cycle) {
  MonitorEntry& e = *ep;
  uint32_t start = GetTickCount();
  // The probe works on copies: an edit may change the profile once the
  // entry has been taken away from this worker.
  std::unique_ptr<MonitorConfig> config;
  char host[kEntryHostSize];
  int32_t port = 0;
  EnterCriticalSection(&e.lock);
  bool wanted = cycle.wanted.load() != 0;
  if (wanted) {
    lstrcpynA(e.status_text, "Testing...", kStatusTextSize);
    e.worker = GetCurrentThread();
    config = std::make_unique<MonitorConfig>(*e.profile->GetMonitorConfig());
    lstrcpynA(host, e.host_name, sizeof host);
    port = e.port;
  }
  LeaveCriticalSection(&e.lock);
  // The claim belongs to the taker by now, so the worker leaves without CloseCycle and without
  // touching the entry.
  if (!wanted) return;
  NotifyPanel(e);  // "Testing..."

  ProbeSettings settings;
  settings.max_connect_seconds = connect_s_.load();
  settings.stop = &stop_requested_;
  settings.entry = &e;
  settings.log = log_;
  settings.queues = queues_;
  settings.engine = this;
  uint32_t up = RunProbe(*config, host, port, e.scratch, cycle.result, settings) == kProbeUp ? 1 : 0;

  // Held across the decision, so that a taker (which passes this lock after
  // clearing `wanted`) never sees the entry half updated.
  EnterCriticalSection(&e.lock);
  // An entry taken away during the probe drops the result, which belongs to settings that may have
  // changed.
  if (!cycle.wanted.load()) {
    LeaveCriticalSection(&e.lock);
    return;
  }
  e.scratch.last_result = static_cast<int32_t>(up);
  MonitorConfig& own = *e.profile->GetMonitorConfig();
  own.TakeBaselineFrom(*config);
  e.worker = nullptr;
  e.probe_duration = GetTickCount() - start;
  if (e.change_time == 0) e.change_time = Now();
  bool alerted = IsStateAlertedMonitorType(e.monitor_type);
  // A changed file alerts once; the next poll takes a new baseline.
  if (e.monitor_type == MT_FILE && !up && own.FileChanged) {
    e.change_time = Now();
    DispatchAlerts(*this, e, false, cycle.result);
    own.FileCreateTime = own.FileModTime = own.FileSize = 0;
    own.FileChanged = 0;
    SetMonitorStatus(e, kMonitorUp, "Up");
    e.device_state = kDeviceUp;
    // Treated as up from here on, so the change does not start Down / Verifying or the fail
    // interval.
    up = 1;
  }
  const char* word = up ? "UP" : "DOWN";

  // A result unlike the previous poll's restarts change_tick, from which the fail interval is
  // measured. Before the first result change_tick is 0 and there is nothing to compare.
  if (e.change_tick != 0 && e.last_poll_result != up) {
    e.change_time = Now();
    e.change_tick = GetTickCount();
    if (alerted) {
      StatusLogEntry log;
      Fill(log, e, "STATUS");
      log.Add(kLogState, word);
      log.Add(kLogDetail, e.status_text);
      log.Addf(kLogProfileId, "%u", e.profile->ProfileID);
      log.Addf(kLogMonitorState, "%u %s", e.monitor_state, e.status_text);
      log.Add(kLogProbeText, cycle.result);
      if (log_) log_->Write(log);
    }
    refresh_pending_ = 1;
  }

  if (e.change_tick == 0) {
    // First result since a reset. A device found down starts as up when start-up alerts are on, so
    // it can still pass through verifying to an alert; otherwise it starts as down, and no down
    // alert comes until it has been up once.
    e.device_state = up ? kDeviceUp : (startup_alerts_.load() ? kDeviceUp : kDeviceDown);
    e.change_tick = cycle.tick;
    e.state_change_time = cycle.time;
    if (up) {
      SetMonitorStatus(e, kMonitorUp, "Up");
    } else if (alerted) {
      SetMonitorStatus(e, kMonitorVerifying, "Down / Verifying");
    } else {
      SetMonitorStatus(e, kMonitorDown, "Down");
      e.device_state = kDeviceDown;
    }
    if (alerted) WriteInitEntry(e, word, "PROFILE", false, nullptr);
    refresh_pending_ = 1;
  } else if (e.device_state == kDeviceUp && !up) {
    if (!alerted) {
      SetMonitorStatus(e, kMonitorDown, "Down");
      e.device_state = kDeviceDown;
      e.change_tick = cycle.tick;
      e.state_change_time = cycle.time;
    } else if (e.last_poll_result == 0 &&
               static_cast<int64_t>(TickDiff(cycle.tick, e.change_tick)) > static_cast<int64_t>(e.fail_interval)) {
      // Needs the previous poll to have failed too, and more than the fail interval since
      // change_tick: with 300000 ms and a first failure at tick 1000000, a poll at 1250000 still
      // verifies and one at 1300001 alerts.
      DispatchAlerts(*this, e, false, cycle.result);
      // Brings the next cycle forward to one second, where kDeviceConfirmed starts the first
      // recovery step.
      cycle.fast_repoll = true;
      e.recovery_attempt = 0;
      e.recovery_stage = 0;
      refresh_pending_ = 1;
      SetMonitorStatus(e, kMonitorDown, "Down");
      e.device_state = kDeviceConfirmed;
      e.change_tick = cycle.tick;
      e.state_change_time = cycle.time;
    } else {
      SetMonitorStatus(e, kMonitorVerifying, "Down / Verifying");
    }
  } else if ((e.device_state == kDeviceDown || e.device_state == kDeviceRecovering) && up) {
    SetMonitorStatus(e, kMonitorVerifying, "Up / Verifying");
    // An up alert needs both a state-alerted type and UpAlarm; the state changes to up either way.
    if (alerted && e.profile->GetMonitorConfig()->UpAlarm) DispatchAlerts(*this, e, true, cycle.result);
    SetMonitorStatus(e, kMonitorUp, "Up");
    e.device_state = kDeviceUp;
    refresh_pending_ = 1;
    e.change_tick = cycle.tick;
    e.state_change_time = cycle.time;
  } else if (e.device_state == kDeviceDown && !up) {
    SetMonitorStatus(e, kMonitorDown, "Down");
  } else if (e.device_state == kDeviceUp && up) {
    SetMonitorStatus(e, kMonitorUp, "Up");
  } else if (e.device_state == kDeviceRecovering && !up) {
    SetMonitorStatus(e, kMonitorDown, "Down/Recovering");
    // Still down after a step: back to confirmed, so the next cycle runs recovery at the current
    // stage and attempt.
    e.device_state = kDeviceConfirmed;
  }
  CloseCycle(e, cycle, up);
  LeaveCriticalSection(&e.lock);
  ThrottledRefresh(1000);
}

void MonitorEngine::CloseCycle(MonitorEntry& e, WorkerCycle& cycle, uint32_t up) {
  uint32_t next = e.poll_interval;
  // Until a failing device is settled as down, it is polled at half the fail interval if that is
  // shorter: a poll interval of 600000 and a fail interval of 300000 give 150000.
  if (e.device_state != kDeviceDown && !up) next = std::min(e.poll_interval, e.fail_interval / 2);
  e.last_cycle_tick = cycle.tick;
  e.last_cycle_time = cycle.time;
  e.last_poll_result = up;
  if (cycle.fast_repoll) next = 1000;
  // A recovery due tick still ahead overrides the interval for this one cycle, and is used up even
  // when it has passed.
  if (e.recovery_due_tick != 0) {
    int32_t wait = TickDiff(e.recovery_due_tick, GetTickCount());
    if (wait > 0) next = static_cast<uint32_t>(wait);
    e.recovery_due_tick = 0;
  }
  e.next_poll_tick = GetTickCount() + next;
  if (e.next_poll_tick == 0) e.next_poll_tick = 1;  // 0 means "not scheduled"
  e.next_poll_time = Now() + next / 1000;
  // Taken inside the entry's lock, so nothing may take an entry's lock while holding claim_lock_,
  // or two threads could block each other. The tests below leave alone a claim that
  // ClaimMonitorEntry has changed in the meantime.
  EnterCriticalSection(&claim_lock_);
  if (e.still_wanted == &cycle.wanted) e.still_wanted = nullptr;
  if (e.claim == kClaimWorking) e.claim = kClaimFree;
  LeaveCriticalSection(&claim_lock_);
  NotifyPanel(e);
}

// Posted, not sent, so a worker never waits for the window's thread while it holds the lock.
void MonitorEngine::NotifyPanel(const MonitorEntry& e) {
  AcquireSRWLockShared(&panel_lock_);
  if (panel_window_ && panel_profile_ == e.profile.get())
    PostMessageA(panel_window_, panel_message_, 0, reinterpret_cast<LPARAM>(panel_profile_));
  ReleaseSRWLockShared(&panel_lock_);
}

void MonitorEngine::SetPanelTarget(HWND window, UINT message, const AlertProfile* profile) {
  AcquireSRWLockExclusive(&panel_lock_);
  panel_window_ = window;
  panel_message_ = message;
  panel_profile_ = profile;
  ReleaseSRWLockExclusive(&panel_lock_);
}

void MonitorEngine::RecoveryCycle(const MonitorEntryPtr& ep, WorkerCycle& cycle) {
  MonitorEntry& e = *ep;
  EnterCriticalSection(&e.lock);
  bool wanted = cycle.wanted.load() != 0;
  if (wanted) {
    lstrcpynA(e.status_text, "Attempting Recovery...", kStatusTextSize);
    e.worker = GetCurrentThread();
  }
  RecoverySet* plan = e.profile->GetMonitorConfig()->Recovery.get();
  uint32_t stage = e.recovery_stage;
  // Stages 0 to 2 pick one of three slots. Past them, or at a slot without a runnable step, the
  // entry settles in kDeviceDown below and no later slot is tried.
  uint32_t kind = plan && stage < 3 ? plan->slots[stage].kind : RECOVER_NO_ACTION;
  RecoveryAction* step = plan && stage < 3 ? plan->slots[stage].step.get() : nullptr;
  LeaveCriticalSection(&e.lock);
  if (!wanted) return;

  RecoveryStepRunner runner = recovery_runner_.load();
  bool runs = kind >= RECOVER_RESTART_SERVICE && kind <= RECOVER_REBOOT && step;
  // Runs without the entry's lock. With no runner installed the step is still counted, so the
  // stages move on.
  if (runs && runner) runner(*this, e, cycle, kind, step);

  EnterCriticalSection(&e.lock);
  if (!cycle.wanted.load()) {
    LeaveCriticalSection(&e.lock);
    return;
  }
  if (runs) {
    CountRecoveryStep(e, cycle, step);
  } else {
    SetMonitorStatus(e, kMonitorDown, "Down");
    e.device_state = kDeviceDown;
    refresh_pending_ = 1;
  }
  e.worker = nullptr;
  CloseCycle(e, cycle, e.last_poll_result);
  LeaveCriticalSection(&e.lock);
  ThrottledRefresh(1000);
}

void MonitorEngine::CountRecoveryStep(MonitorEntry& e, WorkerCycle& cycle, RecoveryAction* step) {
  // A second call in the same cycle changes nothing, so a runner may count its step before it
  // returns.
  if (cycle.step_counted) return;
  cycle.step_counted = true;
  uint32_t count = 1;
  if (auto* s = dynamic_cast<ServiceRecoveryAction*>(step)) count = s->RecoverAttemptCount;
  if (auto* x = dynamic_cast<ExecRecoveryAction*>(step)) count = x->RecoverAttemptCount;
  if (auto* r = dynamic_cast<RebootRecoveryAction*>(step)) count = r->RecoverAttemptCount;
  // RecoveryCycle calls this with the lock held already; a critical section lets its owner enter
  // again.
  EnterCriticalSection(&e.lock);
  ++e.recovery_attempt;
  if (static_cast<int32_t>(e.recovery_attempt) >= static_cast<int32_t>(count)) ++e.recovery_stage;
  e.device_state = kDeviceRecovering;
  LeaveCriticalSection(&e.lock);
}

// The profile and its config must exist. The entry is filled before it joins the list, since
// workers can pick it up as soon as it is there.
void MonitorEngine::AddMonitorEntry(const std::shared_ptr<AlertProfile>& profile) {
  auto e = std::make_shared<MonitorEntry>();
  const MonitorConfig* c = profile->GetMonitorConfig();
  e->poll_interval = IntervalMs(c->PollTime, c->PollTimeUnit);
  e->fail_interval = IntervalMs(c->FailTime, c->FailTimeUnit);
  e->monitor_type = c->MonitorType;
  lstrcpynA(e->host_name, c->HostName, kEntryHostSize);
  e->port = c->PortID;
  e->profile = profile;
  e->engine = this;
  if (MonitoringDisabled() || c->Disabled) SetMonitorStatus(*e, kMonitorDisabled, "Disabled");
  AcquireSRWLockExclusive(&list_lock_);
  entries_.push_back(e);
  ReleaseSRWLockExclusive(&list_lock_);
}

void MonitorEngine::AddMonitorEntryFromState(const std::shared_ptr<AlertProfile>& profile, uint32_t last_state,
                                             uint32_t last_poll_state, uint32_t stage, uint32_t attempt) {
  auto e = std::make_shared<MonitorEntry>();
  const MonitorConfig* c = profile->GetMonitorConfig();
  // A pending reset would make RunCycle throw away the restored state.
  e->reinit_request = 0;
  e->poll_interval = IntervalMs(c->PollTime, c->PollTimeUnit);
  e->fail_interval = IntervalMs(c->FailTime, c->FailTimeUnit);
  e->monitor_type = c->MonitorType;
  lstrcpynA(e->host_name, c->HostName, kEntryHostSize);
  e->port = c->PortID;
  e->profile = profile;
  e->engine = this;
  e->recovery_stage = stage;
  e->recovery_attempt = attempt;
  uint32_t now = Now(), tick = GetTickCount();
  e->state_change_time = e->change_time = e->last_cycle_time = now;
  profile->GetMonitorConfig()->LastPollTime = now;
  e->next_poll_time = now + e->poll_interval / 1000;
  // A tick of 0 is replaced by 1, because a zero change_tick means no result yet.
  e->change_tick = e->last_cycle_tick = tick ? tick : 1;
  e->next_poll_tick = tick + e->poll_interval;
  e->device_state = last_state;
  e->last_poll_result = last_poll_state;
  if (MonitoringDisabled() || c->Disabled)
    SetMonitorStatus(*e, kMonitorDisabled, "Disabled");
  else if (last_state == 0 || last_state == 2 || last_state == 3)
    SetMonitorStatus(*e, kMonitorDown, "Down");
  else if (last_state == 1 && last_poll_state == 1)
    SetMonitorStatus(*e, kMonitorUp, "Up");
  else if (last_state == 1 && last_poll_state == 0)
    SetMonitorStatus(*e, kMonitorVerifying, "Down / Verifying");
  else {
    // A pair of states that fits none of the cases, such as state 1 with poll state 5, is dropped
    // and the entry starts like a new one.
    e->reinit_request = 1;
    e->device_state = kDeviceUp;
    e->last_poll_result = 1;
    SetMonitorStatus(*e, kMonitorVerifying, "Initializing");
  }
  AcquireSRWLockExclusive(&list_lock_);
  entries_.push_back(e);
  ReleaseSRWLockExclusive(&list_lock_);
  refresh_pending_ = 1;
}

// Compares by address. The returned reference keeps the entry alive after the list lock is
// released; null means the profile has none.
MonitorEntryPtr MonitorEngine::FindEntry(const AlertProfile* profile) const {
  AcquireSRWLockShared(&list_lock_);
  MonitorEntryPtr found;
  for (const MonitorEntryPtr& e : entries_)
    if (e->profile.get() == profile) {
      found = e;
      break;
    }
  ReleaseSRWLockShared(&list_lock_);
  return found;
}

std::vector<MonitorEntryPtr> MonitorEngine::Entries() const {
  AcquireSRWLockShared(&list_lock_);
  std::vector<MonitorEntryPtr> copy = entries_;
  ReleaseSRWLockShared(&list_lock_);
  return copy;
}

// Returns once the entry is the caller's. A free entry is taken at once, a working one is taken
// from its worker, and a held one is waited for in steps of 10 ms. Calling it twice without
// ReleaseClaim would wait forever.
void MonitorEngine::ClaimMonitorEntry(MonitorEntry& e) {
  for (;;) {
    EnterCriticalSection(&claim_lock_);
    if (e.claim == kClaimFree) {
      e.claim = kClaimHeld;
      LeaveCriticalSection(&claim_lock_);
      break;
    }
    if (e.claim == kClaimWorking && e.still_wanted) {
      e.still_wanted->store(0);
      e.still_wanted = nullptr;
      e.claim = kClaimHeld;
      LeaveCriticalSection(&claim_lock_);
      break;
    }
    LeaveCriticalSection(&claim_lock_);
    Sleep(10);
  }
  // A worker that was taken away finishes its copy or its update first.
  EnterCriticalSection(&e.lock);
  e.worker = nullptr;
  LeaveCriticalSection(&e.lock);
}

void MonitorEngine::ReleaseClaim(MonitorEntry& e) {
  EnterCriticalSection(&claim_lock_);
  e.claim = kClaimFree;
  LeaveCriticalSection(&claim_lock_);
}

// The caller must hold the claim from ClaimMonitorEntry, because it is given back here, after the
// new settings are in.
void MonitorEngine::RefreshMonitorEntry(const AlertProfile* profile) {
  MonitorEntryPtr ep = FindEntry(profile);
  if (!ep) return;
  MonitorEntry& e = *ep;
  const MonitorConfig* c = profile->GetMonitorConfig();
  EnterCriticalSection(&e.lock);
  // A new host, port or type makes the old state meaningless and asks for a reset; new intervals
  // alone do not.
  bool changed = strcmp(e.host_name, c->HostName) != 0 || e.port != c->PortID || e.monitor_type != c->MonitorType;
  lstrcpynA(e.host_name, c->HostName, kEntryHostSize);
  e.port = c->PortID;
  e.monitor_type = c->MonitorType;
  uint32_t poll = IntervalMs(c->PollTime, c->PollTimeUnit);
  if (poll != e.poll_interval) {
    e.poll_interval = poll;
    e.next_poll_tick = GetTickCount() + 1000;
  }
  e.fail_interval = IntervalMs(c->FailTime, c->FailTimeUnit);
  if (changed || e.change_tick == 0) e.reinit_request = 1;
  if (!MonitoringDisabled() && !c->Disabled) {
    if (e.reinit_request) SetMonitorStatus(e, kMonitorVerifying, "Initializing");
  } else {
    SetMonitorStatus(e, kMonitorDisabled, "Disabled");
  }
  LeaveCriticalSection(&e.lock);
  ReleaseClaim(e);
  if (HostSetRefreshFlagsProc callback = refresh_.load()) callback(1, 0, 0);
}

void MonitorEngine::RemoveMonitorEntry(const AlertProfile* profile) {
  MonitorEntryPtr ep = FindEntry(profile);
  if (!ep) return;
  // The claim is not given back: a worker whose pass still has the entry in its list copy finds it
  // held and passes it over.
  ClaimMonitorEntry(*ep);
  AcquireSRWLockExclusive(&list_lock_);
  entries_.erase(std::remove(entries_.begin(), entries_.end(), ep), entries_.end());
  ReleaseSRWLockExclusive(&list_lock_);
  // The profile goes with the last reference: a worker still inside a
  // probe of it holds one.
  ep.reset();
  if (HostSetRefreshFlagsProc callback = refresh_.load()) callback(1, 0, 0);
}

// The argument is the wish to monitor: true switches monitoring on and false switches it off. A
// call that asks for the present state changes no entry.
void MonitorEngine::SetMonitoringDisabled(bool enable) {
  if (!enable && !MonitoringDisabled()) {
    for (const MonitorEntryPtr& e : Entries()) SetMonitorStatus(*e, kMonitorDisabled, "Disabled");
    vxalrt::MonitoringDisabled = 1;
  } else if (enable && MonitoringDisabled()) {
    for (const MonitorEntryPtr& e : Entries()) {
      if (ProfileDisabled(e->profile.get())) {
        SetMonitorStatus(*e, kMonitorDisabled, "Disabled");
      } else {
        SetMonitorStatus(*e, kMonitorVerifying, "Initializing");
        e->reinit_request = 1;
      }
    }
    vxalrt::MonitoringDisabled = 0;
  }
  if (HostSetRefreshFlagsProc callback = refresh_.load()) callback(1, 0, 0);
}

void MonitorEngine::Fill(StatusLogEntry& log, const MonitorEntry& e, const char* kind) const {
  log.Add(kLogHost, host_);
  log.Add(kLogDevice, e.host_name);
  log.Add(kLogType, e.profile ? e.profile->GetMonitorConfig()->GetMonitorTypeName() : "");
  log.Add(kLogKind, kind);
}

void MonitorEngine::WriteHello(const char* kind) const {
  StatusLogEntry log;
  log.Add(kLogHost, host_);
  log.Add(kLogKind, kind);
  log.Add(kLogUser, user_);
  if (log_) log_->Write(log);
}

void MonitorEngine::WriteInitEntry(const MonitorEntry& e, const char* state, const char* detail, bool with_user,
                                   const char* time_field) const {
  StatusLogEntry log;
  Fill(log, e, "INIT");
  log.Add(kLogState, state);
  log.Add(kLogDetail, detail);
  if (time_field) log.Add(kLogTime, time_field);
  log.Addf(kLogProfileId, "%u", e.profile ? e.profile->ProfileID : 0);
  if (with_user) log.Add(kLogUser, user_);
  MonitorEntryView v = ViewMonitorEntry(e);
  log.Addf(kLogMonitorState, "%u %s", v.monitor_state, v.status_text);
  if (log_) log_->Write(log);
}

void MonitorEngine::LogHelloEntry() {
  WriteHello("HELLO");
  for (const MonitorEntryPtr& e : Entries()) LogProfileInitEntry(e->profile.get(), 0);
}

void MonitorEngine::LogProfileInitEntry(const AlertProfile* profile, uint32_t previous_id) {
  MonitorEntryPtr e = FindEntry(profile);
  if (!e) return;
  char previous[16];
  snprintf(previous, sizeof previous, "%u", previous_id);
  // Any state but kDeviceUp is logged as DOWN, a device in recovery included.
  WriteInitEntry(*e, ViewMonitorEntry(*e).device_state == kDeviceUp ? "UP" : "DOWN", "LOGFILE", true, previous);
}

void MonitorEngine::WriteRecoveryEntry(const MonitorEntry& e, const char* step_text, const char* result) const {
  StatusLogEntry log;
  Fill(log, e, "RECOVERY");
  log.Add(kLogDetail, step_text);
  log.Addf(kLogProfileId, "%u", e.profile ? e.profile->ProfileID : 0);
  MonitorEntryView v = ViewMonitorEntry(e);
  log.Addf(kLogMonitorState, "%u %s", v.monitor_state, v.status_text);
  if (result) log.Add(kLogStepResult, result);
  if (log_) log_->Write(log);
}

void MonitorEngine::WriteAlertEntry(const MonitorEntry& e, bool up, const char* result,
                                    const char* const* deliveries, int delivery_count) const {
  StatusLogEntry log;
  Fill(log, e, up ? "UP" : "DOWN");
  log.Add(kLogState, result);
  // Field 6 may repeat; the entry holds 12 fields, so at most four deliveries
  // fit beside the others, which is every kind there is.
  for (int i = 0; i < delivery_count && i < 4; ++i) log.Add(kLogDetail, deliveries[i]);
  time_t when = e.change_time;
  char text[32] = "n/a";
  if (const char* t = ctime(&when)) {
    lstrcpynA(text, t, sizeof text);
    // ctime ends its text with a line break, which would otherwise go into the log field.
    if (char* nl = strchr(text, '\n')) *nl = 0;
  }
  log.Addf(kLogTime, "%u %s", e.change_time, text);
  log.Addf(kLogProfileId, "%u", e.profile ? e.profile->ProfileID : 0);
  MonitorEntryView v = ViewMonitorEntry(e);
  log.Addf(kLogMonitorState, "%u %s", v.monitor_state, v.status_text);
  if (log_) log_->Write(log);
}

}  // namespace vxalrt
