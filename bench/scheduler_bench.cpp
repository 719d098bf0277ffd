// The scheduler with 10,000 events: each step that the panel's timer or a
// module's callback takes on the GUI thread, timed with the system clock
// (the events use the real system zone, as in the program).
//   scheduler_bench.exe [EVENTS]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "vx_scheduler.h"

namespace {

double Ms(LARGE_INTEGER a, LARGE_INTEGER b) {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  return 1000.0 * static_cast<double>(b.QuadPart - a.QuadPart) / static_cast<double>(f.QuadPart);
}

template <typename Fn>
double Time(const char* what, Fn fn) {
  LARGE_INTEGER a, b;
  QueryPerformanceCounter(&a);
  fn();
  QueryPerformanceCounter(&b);
  double ms = Ms(a, b);
  printf("%-52s %9.2f ms\n", what, ms);
  return ms;
}

std::vector<SCHEDULE_EVENT>* g_events = nullptr;
INT_PTR WINAPI FindEvent(HWND, SCHEDULE_EVENT* previous, SCHEDULE_EVENT** out) {
  size_t i = previous ? static_cast<size_t>(previous - g_events->data()) + 1 : 0;
  if (i >= g_events->size()) return MR_EndOfList;
  *out = &(*g_events)[i];
  return MR_Done;
}

}  // namespace

int main(int argc, char** argv) {
  int n = argc > 1 ? atoi(argv[1]) : 10000;
  PROFILE profile = {};
  profile.Kind = 1;
  std::vector<SCHEDULE_EVENT> events(n);
  time_t now = time(nullptr);
  srand(7);
  for (int i = 0; i < n; ++i) {
    SCHEDULE_EVENT& e = events[i];
    e.Profile = &profile;
    e.Unit = i % 6;
    e.Count = 1 + i % 3;
    e.Active = 1;
    e.ModuleKey = i + 1;
    // Left behind by up to a year, as after a long time closed.
    e.NextRun = now - (rand() % 365) * 86400 - rand() % 86400;
  }
  g_events = &events;
  vxh::Scheduler s;
  double worst = 0;
  auto step = [&](const char* what, auto fn) { worst = std::max(worst, Time(what, fn)); };
  printf("%d events\n", n);
  step("load from the module", [&] { s.LoadScheduledEvents(nullptr, {FindEvent}); });
  step("start-up re-plan (catch every event up to now)", [&] { s.RescheduleEvents(true); });
  step("re-plan after a run (sort, pick)", [&] { s.RescheduleEvents(false); });
  step("next run of every event, under one lock", [&] {
    vxh::Scheduler::Lock lock(s);
    for (SCHEDULE_EVENT& e : events) s.ComputeNextRun(&e);
  });
  SCHEDULE_EVENT extra = events[0];
  extra.ModuleKey = -1;
  step("callback 9: add one event", [&] { s.HostAddScheduledEvent(&extra); });
  step("callback 11: find the last key", [&] {
    SCHEDULE_EVENT* out = nullptr;
    s.HostFindScheduledEvent(n, &out);
  });
  step("callback 12: delete one event", [&] { s.HostDeleteScheduledEvent(&extra); });
  step("timer check with nothing due", [&] {
    int forced = 0, detached = 0, under_way = 0, finished = 0;
    s.CheckSchedule(nullptr, &forced, &detached, &under_way, &finished);
  });
  printf("%-52s %9.2f ms\n", "longest step", worst);
  return 0;
}
