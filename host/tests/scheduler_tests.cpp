// The scheduler over a fake clock and a fake module: choosing and running
// events, missed runs, one-shot and run-now events, the event array as the
// host callbacks keep it under the scheduler mutex, and the log line.
#include <gtest/gtest.h>

#include <process.h>

#include <cstring>
#include <string>
#include <vector>

#include "intl_override.h"
#include "schedule_zones.h"
#include "vx_dates.h"
#include "vx_scheduler.h"
#include "vx_scheduler_log.h"

using namespace schedtest;

namespace {

// Drives vxh::Scheduler through replaced hooks, so that time, the count-down, the module and the
// log are all under the test's control. A test puts events in the module's list, starts the panel,
// which loads and then resets them, and moves the clock between ticks. Runs come back through the
// fake module's start function, which records them for comparison. The later tests call the host
// callbacks directly and from other threads, to check the order of the array and its locking.
constexpr INT32 kKind = 1;

// What the fake module saw: the events its function 11 ran, with the clock.
struct Runs {
  std::vector<std::pair<SCHEDULE_EVENT*, time_t>> started;
  std::vector<HWND> owners;
};
// The module functions are plain function pointers without a context argument, so they reach the
// running fixture through these globals, which SetUp points at its fields.
Runs* g_runs = nullptr;
time_t* g_clock = nullptr;
// SetUp does not reset this, so a test that changes it has to put MR_Done back.
INT_PTR g_run_answer = MR_Done;  // what function 11 answers

INT_PTR WINAPI StartEvent(HWND owner, SCHEDULE_EVENT* event) {
  g_runs->started.push_back({event, *g_clock});
  g_runs->owners.push_back(owner);
  return g_run_answer;
}

// The module's event list for function 9.
std::vector<SCHEDULE_EVENT*>* g_module_events = nullptr;
// Walks the list one event per call: a null previous asks for the first, otherwise the one after
// previous is handed out. At the end the out pointer is left untouched.
INT_PTR WINAPI FindEvent(HWND, SCHEDULE_EVENT* previous, SCHEDULE_EVENT** out) {
  auto& list = *g_module_events;
  size_t i = 0;
  if (previous) {
    while (i < list.size() && list[i] != previous) ++i;
    // For a previous that is not in the list, i is already the list's size and goes one beyond it
    // here, which is why the end check uses >= and not ==.
    ++i;
  }
  if (i >= list.size()) return MR_EndOfList;
  *out = list[i];
  return MR_Done;
}

// Each test gets its own scheduler, clock and events. Events are made with Make, listed in
// module_events_ and loaded by StartPanel; a change made directly to an event's fields afterwards
// is followed by RescheduleEvents(false).
class SchedulerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_runs = &runs_;
    g_clock = &now_;
    g_module_events = &module_events_;
    vxh::SchedulerHooks hooks;
    // Reads the field at each call, so assigning now_ is all it takes to move time.
    hooks.now = [this] { return now_; };
    hooks.zone = &zone_;
    // Only function 11 of kKind exists; any other request gets null, as from a module that lacks
    // the function.
    hooks.module_function = [](INT32 kind, INT32 number) -> VxModuleProc {
      return kind == kKind && number == FN_PSL_StartScheduledEvent ? to_module_proc<11>(StartEvent) : nullptr;
    };
    hooks.count_down = [this](HWND, SCHEDULE_EVENT*) -> INT_PTR {
      ++count_downs_;
      return count_down_answer_;
    };
    hooks.pump_messages = [] {};
    hooks.write_log = [this](const std::string& line) {
      log_.push_back(line);
      return true;
    };
    sched_.SetHooks(hooks);
    profile_.Kind = kKind;
    strcpy(profile_.Name, "Main site");
  }
  void TearDown() override {
    // The fixture owns what Make creates, including events the scheduler has dropped from its
    // array after a run.
    for (SCHEDULE_EVENT* e : owned_) delete e;
  }

  // The new event is known to the fixture only; the scheduler sees it after a load from
  // module_events_ or a HostAddScheduledEvent.
  SCHEDULE_EVENT* Make(INT32 unit, INT32 count, time_t next, INT_PTR key = 0) {
    auto* e = new SCHEDULE_EVENT{};
    e->Profile = &profile_;
    e->Unit = unit, e->Count = count, e->NextRun = next, e->Active = 1, e->ModuleKey = key;
    owned_.push_back(e);
    return e;
  }
  // The panel at start: load from the module, then the one reset.
  void StartPanel() {
    // A failed assertion here leaves this helper without the reset, but the calling test goes on.
    ASSERT_EQ(sched_.LoadScheduledEvents(nullptr, {FindEvent}), static_cast<int>(module_events_.size()));
    sched_.RescheduleEvents(true);
  }
  // The panel started with one event of the module.
  SCHEDULE_EVENT* StartWithOne(INT32 unit, INT32 count, time_t next) {
    SCHEDULE_EVENT* e = Make(unit, count, next);
    module_events_ = {e};
    StartPanel();
    return e;
  }
  // One tick of the panel's timer.
  bool Tick() { return sched_.CheckSchedule(nullptr, &forced_, &detached_, &under_way_, &batch_finished_); }
  // Ticks every `step` seconds until `until`.
  void RunClock(time_t until, time_t step) {
    // Ticks before it moves the clock, so the starting moment is included and until itself is not.
    for (; now_ < until; now_ += step) Tick();
  }

  // Has to stand before now_, whose initialiser uses it: members are initialised in the order of
  // their declaration.
  TIME_ZONE_INFORMATION zone_ = CentralEurope();
  time_t now_ = At(zone_, 2024, 1, 1, 0, 0);
  vxh::Scheduler sched_;
  PROFILE profile_ = {};
  Runs runs_;
  std::vector<SCHEDULE_EVENT*> module_events_;
  std::vector<SCHEDULE_EVENT*> owned_;
  std::vector<std::string> log_;
  int count_downs_ = 0;
  // 1 lets the run start; the tests use 2 for a cancelled count-down.
  INT_PTR count_down_answer_ = 1;
  int forced_ = 0, detached_ = 0, under_way_ = 0, batch_finished_ = 0;
};

std::vector<std::string> Days(const TIME_ZONE_INFORMATION& zone, const Runs& runs) {
  std::vector<std::string> out;
  for (auto& r : runs.started) {
    vxh::CivilTime c = Shown(zone, r.second);
    char text[32];
    snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", c.year, c.month, c.day, c.hour, c.minute);
    out.push_back(text);
  }
  return out;
}

}  // namespace

TEST_F(SchedulerTest, AYearOfTimerTicksRunsEachEventOnItsDays) {
  SCHEDULE_EVENT* monthly = Make(SU_Months, 1, At(zone_, 2024, 1, 31, 9, 0));
  module_events_ = {monthly};
  StartPanel();
  // Half-hour steps from midnight hit 09:00, and 02:30 below, exactly, also after the clocks
  // change by a whole hour.
  RunClock(At(zone_, 2025, 1, 1), 1800);
  EXPECT_EQ(Days(zone_, runs_),
            (std::vector<std::string>{"2024-01-31 09:00", "2024-02-29 09:00", "2024-03-31 09:00", "2024-04-30 09:00",
                                      "2024-05-31 09:00", "2024-06-30 09:00", "2024-07-31 09:00", "2024-08-31 09:00",
                                      "2024-09-30 09:00", "2024-10-31 09:00", "2024-11-30 09:00",
                                      "2024-12-31 09:00"}));
  EXPECT_EQ(count_downs_, 12);
  EXPECT_EQ(log_.size(), 12u);

  // A daily run at 02:30 over the year: once a day, the spring day at 03:30.
  runs_ = {};
  now_ = At(zone_, 2024, 1, 1);
  SCHEDULE_EVENT* daily = Make(SU_Days, 1, At(zone_, 2024, 1, 1, 2, 30));
  module_events_ = {daily};
  StartPanel();
  RunClock(At(zone_, 2025, 1, 1), 1800);
  std::vector<std::string> days = Days(zone_, runs_);
  // 2024 has 366 days and the run of 1 January counts. On 27 October the ticks pass 02:30 twice,
  // yet only one run may result.
  ASSERT_EQ(days.size(), 366u);
  for (size_t i = 0; i < days.size(); ++i)
    EXPECT_EQ(days[i].substr(11), days[i].substr(0, 10) == "2024-03-31" ? "03:30" : "02:30") << days[i];
}

TEST_F(SchedulerTest, RunsMissedWhileClosedAreNotMadeUpAtStart) {
  now_ = At(zone_, 2024, 6, 12, 10, 0);
  SCHEDULE_EVENT* daily = Make(SU_Days, 1, At(zone_, 2024, 6, 11, 9, 0));
  SCHEDULE_EVENT* once_past = Make(SU_Once, 1, At(zone_, 2024, 6, 11, 9, 0));
  SCHEDULE_EVENT* once_ahead = Make(SU_Once, 1, At(zone_, 2024, 6, 12, 11, 0));
  // Starts at minute 1, so after five years of 5-minute steps the next run must still fall on a
  // minute ending in 1 or 6: 10:01, not 10:00 or 10:05.
  SCHEDULE_EVENT* years_old = Make(SU_Minutes, 5, At(zone_, 2019, 1, 1, 0, 1));
  once_ahead->Active = 0;  // revived by the reset: its time lies ahead
  daily->RunNow = 1;       // a run-now left from the last session is dropped
  module_events_ = {daily, once_past, once_ahead, years_old};
  StartPanel();

  // The run of 12 June at 09:00 is an hour past as well, so the next one is on the 13th.
  EXPECT_EQ(daily->NextRun, At(zone_, 2024, 6, 13, 9, 0));
  EXPECT_EQ(daily->RunNow, 0);
  EXPECT_EQ(once_past->Active, 0);
  EXPECT_EQ(once_ahead->Active, 1);
  EXPECT_EQ(years_old->NextRun, At(zone_, 2024, 6, 12, 10, 1));
  EXPECT_FALSE(Tick());
  EXPECT_TRUE(runs_.started.empty());

  // The limit is one minute late because RunClock leaves it out; the last tick is then at 09:00,
  // when the daily event is due.
  RunClock(At(zone_, 2024, 6, 13, 9, 1), 60);
  std::vector<SCHEDULE_EVENT*> order;
  // The 5-minute event runs all through the night and would bury the two runs whose order matters
  // here.
  for (auto& r : runs_.started)
    if (r.first != years_old) order.push_back(r.first);
  EXPECT_EQ(order, (std::vector<SCHEDULE_EVENT*>{once_ahead, daily}));
  EXPECT_EQ(once_ahead->Active, 0);
}

TEST_F(SchedulerTest, RunNowOneShotAndDisabledScheduler) {
  now_ = At(zone_, 2024, 6, 12, 10, 0);
  SCHEDULE_EVENT* a = Make(SU_Days, 1, At(zone_, 2024, 6, 13, 9, 0));
  SCHEDULE_EVENT* b = Make(SU_Days, 1, At(zone_, 2024, 6, 14, 9, 0));
  module_events_ = {a, b};
  StartPanel();

  // Two run-now events: the one that sorts first (earlier NextRun) runs
  // first, the other at the next tick; neither loses its place in time.
  b->RunNow = 1;
  // Set after b on purpose: the order of the runs must come from NextRun, not from the order of
  // the requests.
  a->RunNow = 1;
  // With false the run-now marks survive and the array is put in order again; with true, as at
  // start, they would be dropped.
  sched_.RescheduleEvents(false);
  EXPECT_TRUE(Tick());
  EXPECT_TRUE(Tick());
  EXPECT_FALSE(Tick());
  ASSERT_EQ(runs_.started.size(), 2u);
  EXPECT_EQ(runs_.started[0].first, a);
  EXPECT_EQ(runs_.started[1].first, b);
  // A run-now is an extra run: the planned one on the 13th still stands.
  EXPECT_EQ(a->NextRun, At(zone_, 2024, 6, 13, 9, 0));
  EXPECT_EQ(b->RunNow, 0);

  // Disabled: the due ordinary event waits; a one-shot (remote) event runs
  // without a count-down and leaves the array.
  sched_.SetEnabled(false);
  now_ = At(zone_, 2024, 6, 13, 9, 0);
  // Event a is due at this very moment, so only the disabled state can hold it back.
  EXPECT_FALSE(Tick());
  SCHEDULE_EVENT* remote = Make(SU_Once, 1, now_, 77);
  remote->DeleteAfterRun = 1;
  int before = count_downs_;
  ASSERT_EQ(sched_.HostAddScheduledEvent(remote), MR_Done);
  // Adding puts the event in its place at once, with no RescheduleEvents call in between.
  EXPECT_EQ(sched_.NextEvent(), remote);
  EXPECT_TRUE(Tick());
  EXPECT_EQ(runs_.started.back().first, remote);
  EXPECT_EQ(count_downs_, before);
  // -1 means not in the array: the run has already taken the event out.
  EXPECT_EQ(sched_.RemoveScheduledEvent(remote), -1);
  EXPECT_EQ(sched_.Events().size(), 2u);
  EXPECT_FALSE(Tick());
  sched_.SetEnabled(true);
  // The clock has not moved since a fell due, so a run held back while disabled is made up once
  // the scheduler is enabled again.
  EXPECT_TRUE(Tick());
  EXPECT_EQ(runs_.started.back().first, a);
}

TEST_F(SchedulerTest, CancelledCountDownSkipsTheRunAndMovesOn) {
  now_ = At(zone_, 2024, 6, 12, 9, 0);
  SCHEDULE_EVENT* e = StartWithOne(SU_Days, 1, now_);
  count_down_answer_ = 2;
  EXPECT_TRUE(Tick());
  EXPECT_TRUE(runs_.started.empty());
  EXPECT_TRUE(log_.empty());
  // A cancelled run moves to the next day like one that was made; otherwise the next tick would
  // ask again at once.
  EXPECT_EQ(e->NextRun, At(zone_, 2024, 6, 13, 9, 0));
  EXPECT_EQ(under_way_, 0);
  EXPECT_FALSE(sched_.RunInProgress());
}

// A batch run's exit code tells a failed or cancelled run from a good one:
// the tick hands on what the module answered.
TEST_F(SchedulerTest, ATickHandsOnTheModulesAnswerOrACancelledCountDown) {
  now_ = At(zone_, 2024, 6, 12, 9, 0);
  SCHEDULE_EVENT* e = StartWithOne(SU_Hours, 1, now_);
  for (INT_PTR answer : {MR_Done, MR_Failed, MR_Cancelled}) {
    g_run_answer = answer;
    // Asked for again in each pass, because a run clears the mark.
    e->RunNow = 1;
    sched_.RescheduleEvents(false);
    INT_PTR result = 0;
    ASSERT_TRUE(sched_.CheckSchedule(nullptr, &forced_, &detached_, &under_way_, &batch_finished_, &result));
    EXPECT_EQ(result, answer);
  }
  g_run_answer = MR_Done;
  const size_t runs = runs_.started.size();
  count_down_answer_ = 2;
  e->RunNow = 0;
  // Brings the event up as an ordinary due run, with the run-now mark cleared, so that the
  // count-down is asked.
  now_ = e->NextRun;
  sched_.RescheduleEvents(false);
  INT_PTR result = 0;
  ASSERT_TRUE(sched_.CheckSchedule(nullptr, &forced_, &detached_, &under_way_, &batch_finished_, &result));
  // The module was never called this time, as the unchanged number of runs shows, so the answer
  // comes from the count-down alone.
  EXPECT_EQ(result, MR_Cancelled);
  EXPECT_EQ(runs_.started.size(), runs);
}

TEST_F(SchedulerTest, BatchRunsCountDownAndDetachedRunsAskNothing) {
  now_ = At(zone_, 2024, 6, 12, 9, 0);
  SCHEDULE_EVENT* e = StartWithOne(SU_Hours, 1, now_);
  // Counts the batch runs still to come: each finished run takes one off, and batch_finished_ is
  // set when it reaches 0, not before.
  forced_ = 2;
  e->RunNow = 1;
  sched_.RescheduleEvents(false);
  EXPECT_TRUE(Tick());
  EXPECT_EQ(forced_, 1);
  EXPECT_EQ(batch_finished_, 0);
  e->RunNow = 1;
  sched_.RescheduleEvents(false);
  EXPECT_TRUE(Tick());
  EXPECT_EQ(forced_, 0);
  EXPECT_EQ(batch_finished_, 1);
  EXPECT_EQ(count_downs_, 0);

  // Detached: no owner for the module, no count-down, the run-under-way
  // flag left alone.
  detached_ = 1;
  under_way_ = 5;
  // Not null, so that the null owner the module receives can only be due to the detached flag.
  HWND owner = reinterpret_cast<HWND>(0x1234);
  now_ = e->NextRun;
  // The two halves of a run are called directly here, the start first and then the finish, instead
  // of through a tick.
  sched_.RunScheduledEvent(owner, e, 0, &detached_, &under_way_);
  sched_.FinishScheduledEvent(owner, e, &forced_, &detached_, &under_way_, &batch_finished_);
  EXPECT_EQ(runs_.owners.back(), nullptr);
  EXPECT_EQ(count_downs_, 0);
  EXPECT_EQ(under_way_, 5);
}

TEST_F(SchedulerTest, TheLogLineHasTheStartAndTheProfileName) {
  schedtest::IntlOverride intl;
  // The date and time in the log line follow the regional settings; fixed ones keep the expected
  // text the same on every machine.
  intl.set("1", ".", ":");
  now_ = At(zone_, 1999, 3, 5, 10, 7);
  now_ += 9;
  SCHEDULE_EVENT* e = Make(SU_Once, 1, now_);
  // Leaves no terminating zero in the field, so the log line has to stop by length, at
  // VX_PROFILE_NAME_LEN characters.
  memset(profile_.Name, 'N', sizeof profile_.Name);  // a name that fills its field
  module_events_ = {e};
  StartPanel();
  // Set by hand, so the test does not depend on what the reset did with a one-time event due
  // exactly now.
  e->Active = 1;
  e->RunNow = 1;
  sched_.RescheduleEvents(false);
  EXPECT_TRUE(Tick());
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_EQ(log_[0], "05.03.99 10:07:09\t\t" + std::string(VX_PROFILE_NAME_LEN, 'N'));
  EXPECT_EQ(e->Active, 0);
}

TEST_F(SchedulerTest, TheCallbacksKeepTheArray) {
  now_ = At(zone_, 2024, 6, 12, 10, 0);
  SCHEDULE_EVENT* a = Make(SU_Days, 1, At(zone_, 2024, 6, 13, 9, 0), 11);
  SCHEDULE_EVENT* b = Make(SU_Weeks, 1, At(zone_, 2024, 6, 12, 12, 0), 22);
  SCHEDULE_EVENT* rt = Make(SU_Minutes, 1, At(zone_, 2024, 6, 1, 0, 0), 33);
  rt->Realtime = 1;
  module_events_ = {a, b, rt};
  // The null entry is passed over, and the second FindEvent offers the same three events again
  // without listing them twice.
  ASSERT_EQ(sched_.LoadScheduledEvents(nullptr, {FindEvent, nullptr, FindEvent}), 3);  // each event once
  EXPECT_EQ(rt->NextRun, At(zone_, 2024, 6, 12, 10, 0));  // real-time events are planned at once
  sched_.RescheduleEvents(true);
  EXPECT_EQ(sched_.NextEvent(), rt);

  SCHEDULE_EVENT* found = nullptr;
  EXPECT_EQ(sched_.HostFindScheduledEvent(22, &found), MR_Done);
  EXPECT_EQ(found, b);
  EXPECT_EQ(sched_.HostFindScheduledEvent(99, &found), MR_Failed);
  // A failed search also clears the out pointer, which still held b from the search before.
  EXPECT_EQ(found, nullptr);

  EXPECT_EQ(sched_.HostDeleteScheduledEvent(rt), MR_Done);
  EXPECT_EQ(sched_.NextEvent(), b);
  SCHEDULE_EVENT* c = Make(SU_Days, 1, At(zone_, 2024, 6, 12, 11, 0), 44);
  EXPECT_EQ(sched_.HostAddScheduledEvent(c), MR_Done);
  EXPECT_EQ(sched_.HostAddScheduledEvent(c), MR_Done);  // listed once
  EXPECT_EQ(sched_.HostAddScheduledEvent(nullptr), MR_Failed);
  EXPECT_EQ(sched_.NextEvent(), c);
  // Sorted by NextRun: 11:00 and 12:00 on the 12th, then the 13th.
  EXPECT_EQ(sched_.Events(), (std::vector<SCHEDULE_EVENT*>{c, b, a}));

  PROFILE rebuilt = profile_;
  EXPECT_TRUE(sched_.ReplaceEventProfile(&profile_, &rebuilt));
  // No event points to the old profile any more, so the second call has nothing to replace and
  // answers false.
  EXPECT_FALSE(sched_.ReplaceEventProfile(&profile_, &rebuilt));
  EXPECT_EQ(a->Profile, &rebuilt);

  EXPECT_EQ(sched_.RemoveScheduledEvent(b), 1);
  EXPECT_EQ(sched_.RemoveScheduledEvent(b), -1);
  EXPECT_EQ(sched_.Events(), (std::vector<SCHEDULE_EVENT*>{c, a}));
}

namespace {
// Carries the arguments into the thread and the answers back; it lives on the test's stack, so the
// test has to wait for the thread before it returns.
struct CallbackCall {
  vxh::Scheduler* sched;
  SCHEDULE_EVENT* event;
  INT_PTR added = 0, found = 0, deleted = 0;
};
unsigned __stdcall CallCallbacks(void* arg) {
  auto* call = static_cast<CallbackCall*>(arg);
  call->added = call->sched->HostAddScheduledEvent(call->event);
  SCHEDULE_EVENT* out = nullptr;
  call->found = call->sched->HostFindScheduledEvent(call->event->ModuleKey, &out);
  call->deleted = call->sched->HostDeleteScheduledEvent(call->event);
  return 0;
}
}  // namespace

TEST_F(SchedulerTest, CallbacksFromAnotherThreadWaitForTheNamedMutex) {
  const char* name = "VX40_SchedulerMutex_test";
  vxh::Handle program_mutex(CreateMutexA(nullptr, FALSE, name));
  ASSERT_TRUE(program_mutex);
  sched_.AttachMutex(program_mutex.get());

  // The panel holds the mutex (say, while it loads the events): a module's
  // thread calling callback 9 waits until it is released.
  vxh::Handle held(OpenMutexA(MUTEX_ALL_ACCESS, FALSE, name));
  // A Windows mutex belongs to a thread, and its owner can take it again without waiting. That is
  // why the callbacks have to run on another thread to show the wait.
  ASSERT_EQ(WaitForSingleObject(held.get(), INFINITE), WAIT_OBJECT_0);
  CallbackCall call{&sched_, Make(SU_Once, 1, now_ + 60, 5)};
  vxh::Handle thread(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, CallCallbacks, &call, 0, nullptr)));
  ASSERT_TRUE(thread);
  // A timeout is the expected result: the thread must still be stuck in its first callback.
  EXPECT_EQ(WaitForSingleObject(thread.get(), 300), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(call.added, 0);
  ReleaseMutex(held.get());
  ASSERT_EQ(WaitForSingleObject(thread.get(), 30000), WAIT_OBJECT_0);
  EXPECT_EQ(call.added, MR_Done);
  EXPECT_EQ(call.found, MR_Done);
  EXPECT_EQ(call.deleted, MR_Done);
  EXPECT_TRUE(sched_.Events().empty());
}

namespace {
struct Hammer {
  vxh::Scheduler* sched;
  std::vector<SCHEDULE_EVENT>* events;
};
// Each thread adds, finds and deletes only its own events. Exit code 1 means that the others' work
// made one of them impossible to find.
unsigned __stdcall AddAndDelete(void* arg) {
  auto* h = static_cast<Hammer*>(arg);
  for (int round = 0; round < 10; ++round)
    for (SCHEDULE_EVENT& e : *h->events) {
      h->sched->HostAddScheduledEvent(&e);
      SCHEDULE_EVENT* out = nullptr;
      h->sched->HostFindScheduledEvent(e.ModuleKey, &out);
      if (out != &e) return 1;
      h->sched->HostDeleteScheduledEvent(&e);
    }
  return 0;
}
}  // namespace

TEST_F(SchedulerTest, ManyThreadsAddingAndDeletingLeaveAConsistentArray) {
  std::vector<std::vector<SCHEDULE_EVENT>> sets(4, std::vector<SCHEDULE_EVENT>(10));
  std::vector<Hammer> hammers;
  for (size_t t = 0; t < sets.size(); ++t)
    for (size_t i = 0; i < sets[t].size(); ++i) {
      SCHEDULE_EVENT& e = sets[t][i];
      e.Profile = &profile_, e.Unit = SU_Days, e.Count = 1, e.Active = 1;
      // One to ten minutes ahead of a clock that stands still, so the ticks below find nothing due
      // and only the array is put under load.
      e.NextRun = now_ + 60 * static_cast<time_t>(i + 1);
      // Distinct over all threads: set 0 has 1 to 10, set 3 has 3001 to 3010. With a shared key a
      // search could return another thread's event.
      e.ModuleKey = static_cast<INT_PTR>(t * 1000 + i + 1);
    }
  // Filled completely before the first thread starts, since the threads keep pointers to its
  // elements and growth would move them.
  for (auto& s : sets) hammers.push_back({&sched_, &s});
  std::vector<vxh::Handle> threads;
  for (Hammer& h : hammers)
    threads.emplace_back(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, AddAndDelete, &h, 0, nullptr)));
  // Sorts and ticks on this thread while the others change the array.
  for (int i = 0; i < 200; ++i) {
    sched_.RescheduleEvents(false);
    Tick();
  }
  for (vxh::Handle& t : threads) {
    ASSERT_EQ(WaitForSingleObject(t.get(), 60000), WAIT_OBJECT_0);
    // A value AddAndDelete does not return, so a failed query cannot pass for success.
    DWORD code = 9;
    GetExitCodeThread(t.get(), &code);
    EXPECT_EQ(code, 0u);
  }
  EXPECT_TRUE(sched_.Events().empty());
  EXPECT_EQ(sched_.NextEvent(), nullptr);
}
