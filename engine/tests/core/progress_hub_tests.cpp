// The progress hub: which callback it calls, what it passes on an idle call,
// how answers map to stop and go on, and the real-time abort request.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_register.h"
#include "progress_hub.h"
#include "quillan_dns.h"

namespace {

struct Call {
  void* key;
  std::string text;
  long count;
  int percent;
  long rate;
};
std::vector<Call> g_realtime_calls;
std::vector<int> g_summary_calls;
int g_pump_calls = 0;
int g_answer = 0;
int g_aborted = 0;
int g_closed = 0;

int WINAPI realtime(void* key, const char* text, long count, int percent, long rate) {
  g_realtime_calls.push_back({key, text ? text : "(null)", count, percent, rate});
  return g_answer;
}
int WINAPI summary(int percent) {
  g_summary_calls.push_back(percent);
  return g_answer;
}
BOOL WINAPI pump() {
  ++g_pump_calls;
  return FALSE;
}
void WINAPI aborted() { ++g_aborted; }
void close_database() { ++g_closed; }

class Hub : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine_Callbacks() = EngineCallbacks{};
    g_realtime_calls.clear();
    g_summary_calls.clear();
    g_pump_calls = 0;
    g_aborted = 0;
    g_closed = 0;
    ProgressHub_ClearStop();
  }
  void TearDown() override { Engine_Callbacks() = EngineCallbacks{}; }
};

TEST_F(Hub, NoCallbackAnswersOneWhichIsNotStop) {
  EXPECT_EQ(ReportProgressToHost(1, nullptr, nullptr, 0, 0, 0), kHubNoCallback);
  EXPECT_EQ(ProgressHub_IdleWait(), kHubNoCallback);
  EXPECT_EQ(ProgressHub_StopFlag(), 0u);
  EXPECT_FALSE(IsSessionOpenCancelled());
}

TEST_F(Hub, PumpIsCalledAndItsResultIgnored) {
  Engine_Callbacks().currentPump = pump;
  Engine_Callbacks().registeredPump = pump;
  EXPECT_EQ(ReportProgressToHost(0, nullptr, "x", 1, 50, 2), kHubGoOn);
  EXPECT_EQ(ReportProgressToHost(1, nullptr, nullptr, 0, 0, 0), kHubGoOn);
  EXPECT_EQ(g_pump_calls, 2);
}

TEST_F(Hub, SummaryCallbackAnswers) {
  Engine_Callbacks().currentPump = pump;
  Engine_Callbacks().registeredPump = pump;
  ProgressHub_InstallSummary(summary);
  struct Case {
    int idle, percent, answer, expected, passed;
  } cases[] = {
      {1, 0, 1, kHubGoOn, 0xFFFF},  // idle: no new per cent
      {0, 42, 5, kHubGoOn, 42},
      {0, 43, 0, kHubStop, 43},
      {1, 0, 0, kHubStop, 0xFFFF},
  };
  for (const Case& c : cases) {
    g_summary_calls.clear();
    g_answer = c.answer;
    EXPECT_EQ(ReportProgressToHost(c.idle, nullptr, "t", 9, c.percent, 9), c.expected);
    ASSERT_EQ(g_summary_calls.size(), 1u);
    EXPECT_EQ(g_summary_calls[0], c.passed);
  }
  EXPECT_EQ(g_pump_calls, 0);
  ProgressHub_RestorePump();
  EXPECT_EQ(ReportProgressToHost(1, nullptr, nullptr, 0, 0, 0), kHubGoOn);
  EXPECT_EQ(g_pump_calls, 1);
}

TEST_F(Hub, RealtimeCallbackTakesPrecedenceAndSevenStops) {
  Engine_Callbacks().currentPump = pump;
  Engine_Callbacks().registeredPump = pump;
  ProgressHub_InstallSummary(summary);
  ProgressHub_InstallRealtime(realtime);
  EXPECT_EQ(Engine_Callbacks().summaryProgress, nullptr);
  EXPECT_EQ(Engine_Callbacks().currentPump, nullptr);

  int key = 0;
  g_answer = 0;
  EXPECT_EQ(ReportProgressToHost(0, &key, "day 3", 12, 30, 7), kHubGoOn);
  g_answer = 7;
  EXPECT_EQ(ReportProgressToHost(1, nullptr, nullptr, 0, 0, 0), kHubStop);
  ASSERT_EQ(g_realtime_calls.size(), 2u);
  EXPECT_EQ(g_realtime_calls[0].key, &key);
  EXPECT_EQ(g_realtime_calls[0].text, "day 3");
  EXPECT_EQ(g_realtime_calls[0].count, 12);
  EXPECT_EQ(g_realtime_calls[0].percent, 30);
  EXPECT_EQ(g_realtime_calls[0].rate, 7);
  // An idle call passes an empty text and no per cent.
  EXPECT_EQ(g_realtime_calls[1].key, nullptr);
  EXPECT_EQ(g_realtime_calls[1].text, "");
  EXPECT_EQ(g_realtime_calls[1].percent, -1);

  // A stop answer while waiting raises the stop flag.
  EXPECT_TRUE(IsSessionOpenCancelled());
  EXPECT_EQ(ProgressHub_StopFlag(), 0u);
  EXPECT_EQ(ProgressHub_IdleWait(), kHubStop);
  EXPECT_EQ(ProgressHub_StopFlag(), 1u);
  EXPECT_TRUE(g_summary_calls.empty());
}

TEST_F(Hub, AbortWhileNothingRunsKeepsNoCallback) {
  ProgressHub_SetCloseDatabaseHook(close_database);
  EXPECT_EQ(RIR_AbortRealtimeAnalysis(aborted), 0u);
  EXPECT_EQ(ProgressHub_StopFlag(), 1u);
  // The next run clears the flag at its start; its end calls nothing.
  ProgressHub_ClearStop();
  BeginRealtimeAnalysis();
  EndRealtimeAnalysis();
  EXPECT_EQ(g_aborted, 0);
  EXPECT_EQ(g_closed, 1);
  EXPECT_EQ(ProgressHub_StopFlag(), 0u);
  ProgressHub_SetCloseDatabaseHook(nullptr);
}

TEST_F(Hub, AbortDuringARunCallsBackOnceAtItsEnd) {
  BeginRealtimeAnalysis();
  EXPECT_EQ(RIR_AbortRealtimeAnalysis(aborted), 1u);
  EXPECT_EQ(ProgressHub_StopFlag(), 1u);
  EXPECT_EQ(g_aborted, 0);
  EndRealtimeAnalysis();
  EXPECT_EQ(g_aborted, 1);
  BeginRealtimeAnalysis();
  EndRealtimeAnalysis();
  EXPECT_EQ(g_aborted, 1);
  EXPECT_EQ(RIR_AbortRealtimeAnalysis(aborted), 0u);
}

// Waits out the hub's interval on its own clock: under Wine the tick count
// steps every 16 ms and lags a plain Sleep on a loaded machine.
void WaitOutTheHubsInterval() {
  for (const ULONGLONG begun = GetTickCount64(); GetTickCount64() - begun < kHubIdleEveryMs;) Sleep(1);
}

// Per-record loops pump on a clock: a burst makes one call, and a stop
// answered by a due call still raises the stop flag.
TEST_F(Hub, IdleWhenDueCallsOncePerIntervalAndKeepsTheStop) {
  Engine_Callbacks().currentPump = pump;
  Engine_Callbacks().registeredPump = pump;
  WaitOutTheHubsInterval();
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(ProgressHub_IdleWhenDue(), kHubGoOn);
  EXPECT_EQ(g_pump_calls, 1);
  WaitOutTheHubsInterval();
  ProgressHub_IdleWhenDue();
  EXPECT_EQ(g_pump_calls, 2);

  ProgressHub_InstallRealtime(realtime);
  g_answer = 7;
  WaitOutTheHubsInterval();
  EXPECT_EQ(ProgressHub_IdleWhenDue(), kHubStop);
  EXPECT_EQ(ProgressHub_StopFlag(), 1u);
  EXPECT_EQ(g_realtime_calls.size(), 1u);
  ProgressHub_ClearStop();
}

}  // namespace
