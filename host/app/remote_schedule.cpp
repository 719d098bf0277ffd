/*
 * Matches a remote command against the pending scheduled events by asking the modules that handle
 * them, and reschedules once at the end if something was removed.
 */
#include "remote_schedule.h"

#include <string>
#include <vector>

#include "modules.h"
#include "vx_scheduler.h"

namespace vxh {

int ApplyRemoteCommandToSchedule(HWND panel, const char* command) {
  if (!command) return 0;
  std::string text = std::string("~") + command;
  for (char& c : text) {
    if (c == '\\') c = '/';
  }
  Scheduler& s = scheduler();
  Scheduler::Lock lock(s);
  // The loop walks this separate vector, so removing events from the scheduler does not disturb
  // the iterators.
  std::vector<SCHEDULE_EVENT*> events = s.Events();
  int removed = 0;
  for (auto it = events.rbegin(); it != events.rend(); ++it) {
    SCHEDULE_EVENT* event = *it;
    if (!event || !event->Profile) continue;
    for (const auto& m : modules()) {
      if (m->kind != event->Profile->Kind) continue;
      auto on_remote = m->function<FN_VXM_OnRemoteRequest>();
      if (!on_remote || on_remote(text.c_str(), event->ModuleKey) == 0) continue;
      if (auto delete_event = m->function<FN_PSL_DeleteScheduledEvent>()) delete_event(panel, event);
      if (s.RemoveScheduledEvent(event) >= 0) ++removed;
      // The event is gone after a match and must not be offered to another module.
      break;
    }
  }
  if (removed) s.RescheduleEvents(false);
  return removed;
}

}  // namespace vxh
