// The host's scheduler: one array of every module's scheduled events (the
// events belong to their modules; the host keeps pointers), the choice of
// the next event, and running an event through its module's function 11.
//
// Every read or change of the array and of the next event takes the
// scheduler mutex (a named mutex shared with anything else that must agree
// on the array), with an infinite wait; it is recursive for one thread.
// RunScheduledEvent runs without it, since the module's function 11 may call
// host callbacks 9, 11 and 12, which take it from any thread.
//
// Life cycle: the program attaches its named mutex and its hooks at start;
// the main panel loads the events (LoadScheduledEvents, then
// RescheduleEvents(true) once), its timer calls CheckSchedule, and its
// dialogs use the rest.
#pragma once

#include <windows.h>

#include <atomic>
#include <ctime>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "vx_handles.h"
#include "vx_protocol.h"
#include "vx_schedule_step.h"

namespace vxh {

// What the scheduler asks of the program around it; each has a default.
struct SchedulerHooks {
  std::function<time_t()> now;                                 // default: the system clock
  const TIME_ZONE_INFORMATION* zone = nullptr;                 // null: the system's zone
  std::function<VxModuleProc(INT32 kind, INT32 number)> module_function;  // default: none
  // The count-down before an ordinary run; 1 runs the event. Default: run.
  std::function<INT_PTR(HWND owner, SCHEDULE_EVENT* event)> count_down;
  std::function<void()> pump_messages;                         // default: PumpMessages
  std::function<void(SCHEDULE_EVENT* next)> show_next_run;     // panel status line
  std::function<void()> restart_realtime_countdown;
  std::function<bool()> closing;                               // the panel is closing
  std::function<bool(const std::string& line)> write_log;      // default: the scheduler log
};

class Scheduler {
 public:
  explicit Scheduler(SchedulerHooks hooks = {});

  // Uses the named mutex the program created (duplicated; the caller keeps
  // its own handle). Until then the scheduler has an unnamed one. Called
  // once at start, before any other thread can use the scheduler.
  void AttachMutex(HANDLE mutex);
  void SetHooks(SchedulerHooks hooks);
  HANDLE mutex() const { return mutex_.get(); }

  class Lock {
   public:
    explicit Lock(const Scheduler& s);
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    const Scheduler& owner_;
  };

  // A copy of the array and the next event, taken under the mutex.
  std::vector<SCHEDULE_EVENT*> Events() const;
  SCHEDULE_EVENT* NextEvent() const;

  // Advances NextRun past now; may clear Active.
  void ComputeNextRun(SCHEDULE_EVENT* event);
  // Orders the array: one-shot events, then active ones, then run-now
  // ones, then by NextRun.
  void SortScheduledEvents();
  // Chooses the next event. With reset (once, at panel start) every event
  // is revived and moved past now: runs missed while the program was closed
  // are not made up, and once-only events in the past end.
  void PickNextEvent(bool reset);
  void RescheduleEvents(bool reset);

  // Rebuilds the array from every module's function 9, in module order;
  // returns the count. Real-time events get their next run at once.
  int LoadScheduledEvents(HWND owner, const std::vector<PSL_FindScheduledEventProc>& finders);
  // Appends an event (the scheduler dialog's New); false when the array
  // cannot grow.
  bool AppendScheduledEvent(SCHEDULE_EVENT* event);
  // Takes the pointer out of the array; its former index, or -1 when absent.
  int RemoveScheduledEvent(SCHEDULE_EVENT* event);
  // Re-points events at a rebuilt profile list; true when any changed.
  bool ReplaceEventProfile(PROFILE* old_profile, PROFILE* new_profile);

  // Host callbacks 9, 11 and 12.
  INT_PTR HostAddScheduledEvent(SCHEDULE_EVENT* event);
  INT_PTR HostFindScheduledEvent(INT_PTR key, SCHEDULE_EVENT** out);
  INT_PTR HostDeleteScheduledEvent(SCHEDULE_EVENT* event);

  // The main panel's timer: runs the next event when it is due; true when
  // it ran one. The pointers are the panel's batch and run state; *result
  // (when given) gets what RunScheduledEvent answered.
  bool CheckSchedule(HWND owner, int* forced_count, int* detached, int* run_under_way, int* batch_finished,
                     INT_PTR* result = nullptr);
  // The module's answer to function 11 (MR_Failed or MR_Cancelled when its
  // run failed or was cancelled), MR_Cancelled when the count-down was
  // cancelled, 0 when nothing ran.
  INT_PTR RunScheduledEvent(HWND owner, SCHEDULE_EVENT* event, int forced_count, int* detached, int* run_under_way);
  void FinishScheduledEvent(HWND owner, SCHEDULE_EVENT* event, int* forced_count, int* detached,
                            int* run_under_way, int* batch_finished);

  // Off: due ordinary events wait; one-shot and real-time events still run.
  void SetEnabled(bool on) { enabled_ = on; }
  bool IsEnabled() const { return enabled_; }
  // True only while a module's function 11 runs.
  bool InScheduledRun() const { return scheduled_run_; }
  bool RunInProgress() const;

 private:
  time_t Now() const;
  // The hooks' zone, or a copy of the system's in scratch.
  const TIME_ZONE_INFORMATION* Zone(TIME_ZONE_INFORMATION* scratch) const;
  void ComputeNextRunLocked(SCHEDULE_EVENT* event, time_t now, const TIME_ZONE_INFORMATION* zone);
  bool Contains(SCHEDULE_EVENT* event) const;

  SchedulerHooks hooks_;
  Handle mutex_;
  std::vector<SCHEDULE_EVENT*> events_;
  std::unordered_map<SCHEDULE_EVENT*, ScheduleAnchor> anchors_;
  SCHEDULE_EVENT* next_ = nullptr;
  bool run_in_progress_ = false;
  std::atomic<bool> scheduled_run_{false};
  std::atomic<bool> enabled_{true};
  mutable TIME_ZONE_INFORMATION system_zone_ = {};
  mutable ULONGLONG zone_tick_ = 0;
  mutable bool zone_read_ = false;
  mutable std::atomic<DWORD> lock_thread_{0};  // the thread that holds the mutex through Lock
  mutable int lock_depth_ = 0;
};

// The program's scheduler.
Scheduler& scheduler();

}  // namespace vxh
