// One alert report at a time per process. Dialog and scheduled runs both run
// on the GUI thread and pump messages while they work, so a lock that its
// owner could take again would let two runs share the run's state. This
// guard is not recursive, and only its owner releases it.
#pragma once

#include <windows.h>

namespace vxalrt::report {

class ReportBusyGuard {
 public:
  // Takes the report lock. A background run is refused at once while
  // another background run holds it; a run on the thread that already holds
  // it is refused too, since waiting would wait on itself. Others wait,
  // dispatching this thread's messages while they do (pump false: they only
  // sleep). A refused guard is not held().
  explicit ReportBusyGuard(bool background, bool pump = true);
  ~ReportBusyGuard();
  ReportBusyGuard(const ReportBusyGuard&) = delete;
  ReportBusyGuard& operator=(const ReportBusyGuard&) = delete;

  bool held() const { return held_; }

 private:
  bool held_ = false;
  bool background_ = false;
};

}  // namespace vxalrt::report
