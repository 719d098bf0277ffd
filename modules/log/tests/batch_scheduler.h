// The host's scheduler as a batch line needs it: the host's module
// functions, a log that takes every line, no events of its own; for the
// life of the object.
#pragma once

#include <string>

#include "modules.h"
#include "vx_scheduler.h"

namespace logtest {

class BatchScheduler {
 public:
  BatchScheduler() {
    vxh::SchedulerHooks hooks;
    hooks.module_function = [](INT32 kind, INT32 number) { return vxh::GetModuleFunction(kind, number); };
    hooks.write_log = [](const std::string&) { return true; };
    vxh::scheduler().SetHooks(hooks);
    vxh::scheduler().LoadScheduledEvents(nullptr, {});
  }
  ~BatchScheduler() {
    vxh::scheduler().LoadScheduledEvents(nullptr, {});
    vxh::scheduler().SetHooks({});
  }
  BatchScheduler(const BatchScheduler&) = delete;
  BatchScheduler& operator=(const BatchScheduler&) = delete;

  // Runs the events that are due (the batch lines' immediate ones).
  bool RunDue() { return vxh::scheduler().CheckSchedule(nullptr, nullptr, nullptr, nullptr, nullptr); }
};

}  // namespace logtest
