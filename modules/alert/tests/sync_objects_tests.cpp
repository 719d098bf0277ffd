// The kernel-object wrappers: what each records, and the worker thread's
// hand-over of jobs.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "sync_objects.h"

namespace {

using namespace vxalrt;

// Checks the synchronization wrappers against real kernel objects, both for the errors they record
// and for how a worker thread takes jobs. The thread tests steer the worker with GateJob, whose
// events show that a job has started and hold it until the test lets go. Callbacks report through
// file-wide counters, so each thread test zeroes the count first. Object names carry the process
// id, which keeps test processes running at the same time from sharing objects.
std::string UniqueName(const char* what) {
  return std::string("vxalrt_test_") + what + "_" + std::to_string(GetCurrentProcessId());
}

TEST(SyncObjects, NamedCreateReportsAnExistingObjectAndUnnamedReportsZero) {
  struct Case {
    const char* what;
    std::function<std::unique_ptr<SyncHandle>(const char*)> make;
  } cases[] = {
      {"event", [](const char* n) { return std::make_unique<SyncEvent>(true, false, n); }},
      {"mutex", [](const char* n) { return std::make_unique<SyncMutex>(false, n); }},
      {"semaphore", [](const char* n) { return std::make_unique<SyncSemaphore>(0, 4, n); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string name = UniqueName(c.what);
    auto first = c.make(name.c_str());
    ASSERT_TRUE(IsValidHandle(first->GetHandle()));
    EXPECT_EQ(0u, first->GetLastError());
    // The first object is still alive here and keeps the name in use. The create still yields a
    // handle of its own, but records 183, ERROR_ALREADY_EXISTS.
    auto second = c.make(name.c_str());
    ASSERT_TRUE(IsValidHandle(second->GetHandle()));
    EXPECT_EQ(183u, second->GetLastError());
    EXPECT_NE(first->GetHandle(), second->GetHandle());
    SetLastError(183);  // an unnamed create must not pick up an earlier error
    auto unnamed = c.make(nullptr);
    EXPECT_EQ(0u, unnamed->GetLastError());
  }
}

TEST(SyncObjects, AbsentAndFailedObjectsAnswerWithoutCrashing) {
  EXPECT_EQ(nullptr, SyncHandle::GetHandle(nullptr));
  SyncEvent never;
  EXPECT_EQ(6u, never.GetLastError());
  EXPECT_EQ(nullptr, static_cast<HANDLE>(never));
  SyncMutex missing;
  EXPECT_FALSE(missing.Open(UniqueName("nowhere").c_str(), false));
  EXPECT_EQ(nullptr, missing.GetHandle());
  EXPECT_EQ(static_cast<uint32_t>(ERROR_FILE_NOT_FOUND), missing.GetLastError());
  EXPECT_FALSE(missing.Release());
  EXPECT_EQ(WAIT_FAILED, missing.Wait(0));
  // A wait on an object and an absent one fails instead of touching it.
  SyncEvent set(true, true);
  EXPECT_EQ(WAIT_FAILED, set.WaitMultiple(nullptr, false, 0));
  SyncEvent other(true, false);
  // With false, one signalled object is enough, and set is at index 0. With true, both must be
  // signalled, so the next wait times out until other is set. The manual-reset set stays signalled
  // throughout.
  EXPECT_EQ(WAIT_OBJECT_0, set.WaitMultiple(&other, false, 0));
  EXPECT_EQ(WAIT_TIMEOUT, set.WaitMultiple(&other, true, 0));
  EXPECT_TRUE(other.Set());
  EXPECT_EQ(WAIT_OBJECT_0, set.WaitMultiple(&other, true, 0));
}

// The count goes 0, 1, 2, so the second release reports 1 as the previous value. Two waits bring
// it back to 0 and the third times out. Releasing 4 would pass the maximum of 3 and is refused.
TEST(SyncObjects, SemaphoreReleasesWithAndWithoutThePreviousCount) {
  SyncSemaphore s(0, 3);
  EXPECT_TRUE(s.Release(1));
  LONG previous = -1;
  EXPECT_TRUE(s.Release(1, &previous));
  EXPECT_EQ(1, previous);
  EXPECT_EQ(WAIT_OBJECT_0, s.Wait(0));
  EXPECT_EQ(WAIT_OBJECT_0, s.Wait(0));
  EXPECT_EQ(WAIT_TIMEOUT, s.Wait(0));
  EXPECT_FALSE(s.Release(4));
}

class GateJob : public SyncJob {
 public:
  GateJob() : gate_(true, false), entered_(true, false) {}
  void Run() override {
    runs++;
    entered_.Set();
    gate_.Wait(5000);
  }
  SyncEvent gate_, entered_;
  std::atomic<int> runs{0};
};

std::atomic<int> g_callbacks{0};
std::atomic<uint32_t> g_callback_arg{0};
void CountCallback(SyncThread*, uint32_t arg) {
  // Stored before the count goes up, so a test that sees the new count also reads this call's
  // argument.
  g_callback_arg = arg;
  g_callbacks++;
}

// Polls for about 5 seconds at most, 500 rounds of 10 ms, then returns the condition's final
// state.
bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 500 && !done(); ++i) Sleep(10);
  return done();
}

TEST(SyncObjects, ThreadRunsOneJobAtATimeAndCallsBackAfterEach) {
  g_callbacks = 0;
  GateJob job;
  SyncThread thread(&job, &CountCallback, 77);
  ASSERT_TRUE(IsValidHandle(thread.GetHandle()));
  EXPECT_EQ(0u, thread.GetLastError());
  EXPECT_NE(0u, thread.GetThreadId());
  // Once the job is inside Run the worker is surely busy, which makes the refusals below certain.
  ASSERT_EQ(WAIT_OBJECT_0, job.entered_.Wait(5000));
  GateJob second;
  EXPECT_FALSE(thread.Assign(&second));  // busy: refused, the running job goes on
  EXPECT_FALSE(thread.Assign(nullptr));
  job.gate_.Set();
  ASSERT_TRUE(WaitFor([&] { return !thread.IsBusy(); }));
  // The count is not waited for: the callback must have run before IsBusy turns false.
  EXPECT_EQ(1, g_callbacks.load());
  EXPECT_EQ(77u, g_callback_arg.load());
  EXPECT_EQ(1, job.runs.load());
  EXPECT_EQ(0, second.runs.load());
  second.gate_.Set();
  EXPECT_TRUE(thread.Assign(&second));
  ASSERT_TRUE(WaitFor([&] { return g_callbacks.load() == 2; }));
  EXPECT_EQ(1, second.runs.load());
  // second is destroyed before thread, so the worker is ended while both jobs still exist.
  EXPECT_TRUE(thread.Terminate(0));
  thread.Wait(5000);
}

TEST(SyncObjects, ThreadWithoutAJobWaitsForOne) {
  g_callbacks = 0;
  SyncThread thread(nullptr, &CountCallback, 1);
  Sleep(50);
  EXPECT_FALSE(thread.IsBusy());
  EXPECT_EQ(0, g_callbacks.load());
  GateJob job;
  job.gate_.Set();
  EXPECT_TRUE(thread.Assign(&job));
  ASSERT_TRUE(WaitFor([&] { return g_callbacks.load() == 1; }));
  EXPECT_EQ(1, job.runs.load());
  EXPECT_TRUE(thread.Terminate(0));
  thread.Wait(5000);
}

}  // namespace
