// The scheduler's event array, the choice of the next event, and the runs.
#include "vx_scheduler.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <tuple>
#include <unordered_set>

#include "vx_messages.h"
#include "vx_scheduler_log.h"

namespace vxh {
namespace {

// The order of the array: one-shot events first, then active ones, then
// run-now ones, then the earliest next run.
auto SortKey(const SCHEDULE_EVENT* e) {
  // Tuples compare field by field and false sorts before true, so each test puts the events whose
  // flag is 1 in front; NextRun decides only between events whose three tests agree.
  return std::make_tuple(e->DeleteAfterRun != 1, e->Active != 1, e->RunNow != 1, static_cast<long long>(e->NextRun));
}

bool IsDetached(const int* detached) { return detached && *detached == 1; }

}  // namespace

Scheduler::Scheduler(SchedulerHooks hooks) : mutex_(CreateMutexA(nullptr, FALSE, nullptr)) {
  SetHooks(std::move(hooks));
}

// The handle is duplicated, so the caller keeps and closes its own. A null handle or a failed
// duplication leaves the present mutex in place. Call it while no Lock is held, because Lock
// releases whatever mutex_ holds at that moment.
void Scheduler::AttachMutex(HANDLE mutex) {
  HANDLE copy = nullptr;
  if (mutex && DuplicateHandle(GetCurrentProcess(), mutex, GetCurrentProcess(), &copy, 0, FALSE,
                               DUPLICATE_SAME_ACCESS))
    mutex_.reset(copy);
}

// These three hooks are called without a test, so an empty one gets a default here. The other
// hooks may stay empty and are tested before use.
void Scheduler::SetHooks(SchedulerHooks hooks) {
  hooks_ = std::move(hooks);
  if (!hooks_.now) hooks_.now = [] { return time(nullptr); };
  if (!hooks_.pump_messages) hooks_.pump_messages = [] { PumpMessages(); };
  if (!hooks_.write_log) hooks_.write_log = [](const std::string& line) { return WriteSchedulerLogLine(line); };
}

// The mutex is recursive, but every wait on it is a trip to the system;
// nested locks of the owning thread are counted here instead.
Scheduler::Lock::Lock(const Scheduler& s) : owner_(s) {
  DWORD me = GetCurrentThreadId();
  // Relaxed order is enough: the stored id can equal this thread's only if this thread wrote it,
  // and only the owner touches lock_depth_.
  if (s.lock_thread_.load(std::memory_order_relaxed) == me) {
    ++s.lock_depth_;
    return;
  }
  WaitForSingleObject(s.mutex_.get(), INFINITE);
  s.lock_thread_.store(me, std::memory_order_relaxed);
  s.lock_depth_ = 1;
}
Scheduler::Lock::~Lock() {
  if (--owner_.lock_depth_ > 0) return;
  // The id is cleared before the release; done after it, the store could wipe out the id of the
  // thread that took the mutex next.
  owner_.lock_thread_.store(0, std::memory_order_relaxed);
  ReleaseMutex(owner_.mutex_.get());
}

time_t Scheduler::Now() const { return hooks_.now(); }

std::vector<SCHEDULE_EVENT*> Scheduler::Events() const {
  Lock lock(*this);
  return events_;
}

SCHEDULE_EVENT* Scheduler::NextEvent() const {
  Lock lock(*this);
  return next_;
}

bool Scheduler::RunInProgress() const {
  Lock lock(*this);
  return run_in_progress_;
}

// Compares addresses and never reads the event, so it may be asked about one that has been
// deleted. It takes no lock itself; its callers here hold one.
bool Scheduler::Contains(SCHEDULE_EVENT* event) const {
  return std::find(events_.begin(), events_.end(), event) != events_.end();
}

const TIME_ZONE_INFORMATION* Scheduler::Zone(TIME_ZONE_INFORMATION* scratch) const {
  if (hooks_.zone) return hooks_.zone;
  // Reading the zone is a system call; a change of zone is seen within a
  // second.
  Lock lock(*this);
  ULONGLONG tick = GetTickCount64();
  if (!zone_read_ || tick - zone_tick_ > 1000) {
    // A failed read leaves an all-zero zone, which has no bias and no daylight-saving change. The
    // caller gets a copy in scratch, so a later refresh cannot alter a zone in use.
    if (GetTimeZoneInformation(&system_zone_) == TIME_ZONE_ID_INVALID) system_zone_ = TIME_ZONE_INFORMATION{};
    zone_tick_ = tick;
    zone_read_ = true;
  }
  *scratch = system_zone_;
  return scratch;
}

// The anchor keeps the planned day of the month across runs. A monthly event planned for the 31st
// of January runs on the 28th of February, then on the 31st of March again, where stepping from
// the last run alone would stay on the 28th.
void Scheduler::ComputeNextRunLocked(SCHEDULE_EVENT* event, time_t now, const TIME_ZONE_INFORMATION* zone) {
  AdvanceEvent(event, now, &anchors_[event], zone);
}

void Scheduler::ComputeNextRun(SCHEDULE_EVENT* event) {
  if (!event) return;
  Lock lock(*this);
  TIME_ZONE_INFORMATION scratch;
  ComputeNextRunLocked(event, Now(), Zone(&scratch));
}

void Scheduler::SortScheduledEvents() {
  Lock lock(*this);
  // Events with equal keys keep their relative order, so repeated sorts do not shuffle them.
  std::stable_sort(events_.begin(), events_.end(),
                   [](const SCHEDULE_EVENT* a, const SCHEDULE_EVENT* b) { return SortKey(a) < SortKey(b); });
}

// The first run-now event in array order wins whatever its time; without one, the active event
// with the earliest NextRun does. A reset first drops the run-now requests, activates the events
// and moves past runs forward, which switches a past SU_Once event off again.
void Scheduler::PickNextEvent(bool reset) {
  Lock lock(*this);
  time_t now = Now();
  TIME_ZONE_INFORMATION scratch;
  const TIME_ZONE_INFORMATION* zone = reset ? Zone(&scratch) : nullptr;
  next_ = nullptr;
  bool run_now_found = false;
  for (SCHEDULE_EVENT* e : events_) {
    if (reset) {
      e->RunNow = 0;
      e->Active = 1;
      if (e->NextRun < now) ComputeNextRunLocked(e, now, zone);
    }
    if (e->RunNow == 1) {
      if (!run_now_found) {
        next_ = e;
        // CheckSchedule passes over inactive events, so a run-now request has to activate its
        // event.
        e->Active = 1;
        run_now_found = true;
      }
      continue;
    }
    // The strict comparison leaves a tie with the event that stands earlier in the array, which is
    // why RescheduleEvents sorts before it picks.
    if (!run_now_found && e->Active == 1 && (!next_ || e->NextRun < next_->NextRun)) next_ = e;
  }
}

void Scheduler::RescheduleEvents(bool reset) {
  Lock lock(*this);
  SortScheduledEvents();
  PickNextEvent(reset);
}

int Scheduler::LoadScheduledEvents(HWND owner, const std::vector<PSL_FindScheduledEventProc>& finders) {
  Lock lock(*this);
  time_t now = Now();
  TIME_ZONE_INFORMATION scratch;
  const TIME_ZONE_INFORMATION* zone = Zone(&scratch);
  std::vector<SCHEDULE_EVENT*> fresh;
  std::unordered_set<SCHEDULE_EVENT*> seen;
  anchors_.clear();
  for (PSL_FindScheduledEventProc find : finders) {
    if (!find) continue;
    SCHEDULE_EVENT* previous = nullptr;
    for (;;) {
      SCHEDULE_EVENT* out = nullptr;
      // A module that answers 1 without an event, or hands one out twice,
      // has ended its list.
      if (find(owner, previous, &out) != MR_Done || !out || !seen.insert(out).second) break;
      fresh.push_back(out);
      // Only events with Realtime set get a computed time here; the others keep the NextRun their
      // module supplied.
      if (out->Realtime) ComputeNextRunLocked(out, now, zone);
      previous = out;
    }
  }
  events_.swap(fresh);
  // The old choice may not be in the new list. Nothing is due until the next pick sets next_
  // again.
  next_ = nullptr;
  return static_cast<int>(events_.size());
}

bool Scheduler::AppendScheduledEvent(SCHEDULE_EVENT* event) {
  if (!event) return false;
  Lock lock(*this);
  if (Contains(event)) return true;
  try {
    events_.push_back(event);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Anchors are keyed by address, so one left from an earlier event at this address must not pass
  // to the new one.
  anchors_.erase(event);
  return true;
}

// Returns the index the event had, or -1 if it was not listed. The event itself is not freed.
int Scheduler::RemoveScheduledEvent(SCHEDULE_EVENT* event) {
  Lock lock(*this);
  auto it = std::find(events_.begin(), events_.end(), event);
  if (it == events_.end()) return -1;
  int index = static_cast<int>(it - events_.begin());
  events_.erase(it);
  anchors_.erase(event);
  if (next_ == event) next_ = nullptr;
  // Erasing keeps the vector's storage; swapping with an empty one gives it back.
  if (events_.empty()) std::vector<SCHEDULE_EVENT*>().swap(events_);
  return index;
}

bool Scheduler::ReplaceEventProfile(PROFILE* old_profile, PROFILE* new_profile) {
  Lock lock(*this);
  bool changed = false;
  for (SCHEDULE_EVENT* e : events_)
    if (e->Profile == old_profile) {
      e->Profile = new_profile;
      changed = true;
    }
  return changed;
}

INT_PTR Scheduler::HostAddScheduledEvent(SCHEDULE_EVENT* event) {
  if (!event) return MR_Failed;
  Lock lock(*this);
  if (!AppendScheduledEvent(event)) return MR_Failed;
  TIME_ZONE_INFORMATION scratch;
  if (event->Realtime) ComputeNextRunLocked(event, Now(), Zone(&scratch));
  // During a run the new event is only listed; FinishScheduledEvent sorts and picks once the run
  // ends.
  if (!run_in_progress_) RescheduleEvents(false);
  return MR_Done;
}

INT_PTR Scheduler::HostFindScheduledEvent(INT_PTR key, SCHEDULE_EVENT** out) {
  if (!out) return MR_Failed;
  *out = nullptr;
  Lock lock(*this);
  for (SCHEDULE_EVENT* e : events_)
    if (e->ModuleKey == key) {
      *out = e;
      return MR_Done;
    }
  return MR_Failed;
}

INT_PTR Scheduler::HostDeleteScheduledEvent(SCHEDULE_EVENT* event) {
  Lock lock(*this);
  RemoveScheduledEvent(event);
  RescheduleEvents(false);
  return MR_Done;
}

// With enabled_ off, only DeleteAfterRun and Realtime events can come due. The lock covers just
// the choice, so other threads are not held up while the run counts down, pumps messages and calls
// the module. FinishScheduledEvent follows even a cancelled run, since it clears run_in_progress_.
bool Scheduler::CheckSchedule(HWND owner, int* forced_count, int* detached, int* run_under_way,
                              int* batch_finished, INT_PTR* result) {
  SCHEDULE_EVENT* due = nullptr;
  {
    Lock lock(*this);
    SCHEDULE_EVENT* e = next_;
    if (e && e->Active == 1 && (e->RunNow == 1 || e->NextRun <= Now()) &&
        (enabled_ || e->DeleteAfterRun == 1 || e->Realtime != 0))
      due = e;
  }
  if (!due) return false;
  int forced = forced_count ? *forced_count : 0;
  const INT_PTR answer = RunScheduledEvent(owner, due, forced, detached, run_under_way);
  if (result) *result = answer;
  FinishScheduledEvent(owner, due, forced_count, detached, run_under_way, batch_finished);
  return true;
}

INT_PTR Scheduler::RunScheduledEvent(HWND owner, SCHEDULE_EVENT* event, int forced_count, int* detached,
                                     int* run_under_way) {
  if (!event || (hooks_.closing && hooks_.closing())) return 0;
  time_t start = Now();
  INT32 kind = 0;
  bool one_shot = false;
  std::string name;
  {
    Lock lock(*this);
    TIME_ZONE_INFORMATION scratch;
    // The schedule moves on before the count-down, so a cancelled run is not offered again for the
    // same time. A run-now request with no forced count leaves NextRun alone, except that an
    // SU_Once event whose time has come is switched off.
    if (event->RunNow == 0 || forced_count != 0)
      ComputeNextRunLocked(event, start, Zone(&scratch));
    else if (event->Unit == SU_Once && event->NextRun <= start)
      event->Active = 0;
    event->RunNow = 0;
    run_in_progress_ = true;
    one_shot = event->DeleteAfterRun == 1;
    if (event->Profile) {
      kind = event->Profile->Kind;
      // The length limit keeps the read inside the field when a name fills it without a
      // terminator.
      name.assign(event->Profile->Name, strnlen(event->Profile->Name, VX_PROFILE_NAME_LEN));
    }
  }
  if (!IsDetached(detached) && run_under_way) *run_under_way = 1;

  // A detached run has no one to answer a count-down: it never shows one.
  if (forced_count == 0 && !one_shot && !IsDetached(detached) && hooks_.count_down &&
      hooks_.count_down(owner, event) != 1)
    return MR_Cancelled;
  hooks_.pump_messages();

  auto start_event = hooks_.module_function && event->Profile
                         ? as_module_function<FN_PSL_StartScheduledEvent>(
                               hooks_.module_function(kind, FN_PSL_StartScheduledEvent))
                         : nullptr;
  INT_PTR answer = 0;
  if (start_event) {
    TIME_ZONE_INFORMATION scratch;
    hooks_.write_log(SchedulerLogLine(ReadIntlSettings(), start, name.c_str(), name.size(), Zone(&scratch)));
    scheduled_run_ = true;
    answer = start_event(IsDetached(detached) ? nullptr : owner, event);
    scheduled_run_ = false;
  }
  SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW)));
  return answer;
}

void Scheduler::FinishScheduledEvent(HWND owner, SCHEDULE_EVENT* event, int* forced_count, int* detached,
                                     int* run_under_way, int* batch_finished) {
  Lock lock(*this);
  // The module may have deleted the event during its run (callback 12); a
  // pointer no longer listed is not read.
  if (Contains(event) && event->DeleteAfterRun == 1) RemoveScheduledEvent(event);
  RescheduleEvents(false);
  if (hooks_.show_next_run) hooks_.show_next_run(next_);
  run_in_progress_ = false;
  // A forced count of 2 drops to 1 and the batch goes on; from 1 it drops to 0 and batch_finished
  // is set. A count already at 0 is left alone.
  if (forced_count && *forced_count > 0 && --*forced_count == 0 && batch_finished) *batch_finished = 1;
  if (!IsDetached(detached) && run_under_way) *run_under_way = 0;
  if (hooks_.restart_realtime_countdown) hooks_.restart_realtime_countdown();
}

Scheduler& scheduler() {
  static Scheduler instance;
  return instance;
}

}  // namespace vxh
