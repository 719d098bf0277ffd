// The scheduler's ties to the program.
#include "scheduler_setup.h"

#include <vector>

#include "modules.h"
#include "progress_panes.h"
#include "vx_scheduler.h"

namespace vxh {

// Connects the scheduler to the program: it receives the mutex and callbacks for module functions
// and the real-time countdown, then loads its events through the finders gathered from the
// modules.
void attach_scheduler(HANDLE scheduler_mutex) {
  Scheduler& s = scheduler();
  s.AttachMutex(scheduler_mutex);
  SchedulerHooks hooks;
  hooks.module_function = [](INT32 kind, INT32 number) { return GetModuleFunction(kind, number); };
  hooks.restart_realtime_countdown = ResetRealtimeCountdown;
  s.SetHooks(hooks);
}

int load_scheduled_events(HWND owner) {
  std::vector<PSL_FindScheduledEventProc> finders;
  // Modules without a finder are skipped; the others keep their list order.
  for (const auto& m : modules())
    if (auto find = m->function<FN_PSL_FindScheduledEvent>()) finders.push_back(find);
  return scheduler().LoadScheduledEvents(owner, finders);
}

}  // namespace vxh
