// Audio alerts through a sound seam that counts beeps and plays and runs
// its own clock, and SNMP trap alerts through a recording host callback.
#include <gtest/gtest.h>

#include <windows.h>
#include <mmsystem.h>

#include <mutex>
#include <string>
#include <vector>

#include "spool_queue.h"
#include "status_recorder.h"
#include "vx_testkit.h"

namespace {

using namespace vxalrt;
using alerttest::StatusRecorder;

// The fake sound system: every call is logged with the fake time it was
// made at; sleeping moves the clock.
struct FakeSound {
  struct Call {
    std::string what;  // "beep 48", "play FILE 9", "stop"
    DWORD at;
  };
  static inline std::vector<Call> calls;
  static inline DWORD clock = 0;
  static inline int beep_failures = 0;  // the first N beeps fail
  static inline bool play_fails = false;
  static inline DWORD abort_at = 0;  // sets TestAlertAbort once the clock reaches it (0: never)

  static BOOL WINAPI Beep(UINT sound) {
    calls.push_back({"beep " + std::to_string(sound), clock});
    return beep_failures-- > 0 ? FALSE : TRUE;
  }
  static BOOL WINAPI Play(const char* file, UINT flags) {
    calls.push_back({file ? "play " + std::string(file) + " " + std::to_string(flags) : "stop " + std::to_string(flags),
                     clock});
    return !play_fails || !file;
  }
  static DWORD WINAPI Now() { return clock; }
  static void WINAPI Nap(DWORD ms) {
    clock += ms ? ms : 1;
    if (abort_at && clock >= abort_at) TestAlertAbort = 1;
  }
  static void Reset() {
    calls.clear();
    clock = 100000;
    beep_failures = 0;
    play_fails = false;
    abort_at = 0;
  }
};

const SoundSystem kFake{&FakeSound::Beep, &FakeSound::Play, &FakeSound::Now, &FakeSound::Nap};

class Deliveries : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeSound::Reset();
    SetSoundSystem(&kFake);
    MonitorRunning = 1;
    TestAlertAbort = 0;
    TestStatusWindow = tests.window();
    AlertErrorsWindow = errors.window();
  }
  void TearDown() override {
    SetSoundSystem(nullptr);
    MonitorRunning = 0;
    TestAlertAbort = 0;
    TestStatusWindow = nullptr;
    AlertErrorsWindow = nullptr;
    HostSendSnmpTrap = nullptr;
  }
  static std::vector<std::string> Calls() {
    std::vector<std::string> out;
    for (const auto& c : FakeSound::calls) out.push_back(c.what);
    return out;
  }
  static DWORD Elapsed() { return FakeSound::clock - 100000; }

  StatusRecorder tests, errors;
};

AudioAlert Audio(int play_mode, int time_mode, int loops, int seconds, bool test = false) {
  AudioAlert a;
  a.PlayMode = play_mode;
  a.TimeMode = time_mode;
  a.LoopTime = loops;
  a.SecondsTime = seconds;
  a.SoundID = 48;
  a.SetFile("C:\\alarm.wav");
  a.SetTestMode(test);
  return a;
}

TEST_F(Deliveries, AudioPlaysItsCountOrItsTime) {
  struct Case {
    const char* name;
    AudioAlert alert;
    std::vector<std::string> calls;
    DWORD elapsed;  // on the fake clock
  } cases[] = {
      {"three beeps", Audio(0, 1, 3, 20), {"beep 48", "beep 48", "beep 48"}, 1500},
      {"beeps for 2 s", Audio(0, 0, 10, 2), {"beep 48", "beep 48", "beep 48", "beep 48"}, 2000},
      {"wave twice", Audio(1, 1, 2, 20), {"play C:\\alarm.wav 0", "play C:\\alarm.wav 0"}, 2},
      {"wave loop for 5 s", Audio(1, 0, 10, 5), {"play C:\\alarm.wav 9", "stop 1"}, 5000},
  };
  for (auto& c : cases) {
    FakeSound::Reset();
    EXPECT_FALSE(c.alert.Generate()) << c.name;
    EXPECT_EQ(c.calls, Calls()) << c.name;
    EXPECT_EQ(c.elapsed, Elapsed()) << c.name;
  }
  // Beeps of count mode are 500 ms apart.
  FakeSound::Reset();
  Audio(0, 1, 3, 20).Generate();
  ASSERT_EQ(3u, FakeSound::calls.size());
  EXPECT_EQ(500u, FakeSound::calls[2].at - FakeSound::calls[1].at);
  EXPECT_TRUE(tests.lines().empty());  // not a test: no test lines
}

TEST_F(Deliveries, AudioErrorsGoToTheirWindowAndCountAsThePartSays) {
  // Spooled: a failed beep is reported and tried again, not counted.
  FakeSound::beep_failures = 2;
  EXPECT_FALSE(Audio(0, 1, 3, 20).Generate());
  EXPECT_EQ(5u, Calls().size());
  EXPECT_EQ((std::vector<std::string>{"Error executing message beep!", "Error executing message beep!"}),
            errors.texts());
  // A test with a wave file that will not play: every attempt counts.
  FakeSound::Reset();
  FakeSound::play_fails = true;
  AudioAlert missing = Audio(1, 1, 3, 20, true);
  missing.SetProfileName("Test Audio");
  EXPECT_TRUE(missing.Generate());
  EXPECT_EQ((std::vector<std::string>{"<open 2>", "Generating audio alert...", "Error starting wave file!",
                                      "Error starting wave file!", "Error starting wave file!",
                                      "Error generating audio alert", "Audio alert done.", "<close 2>"}),
            tests.texts());
  auto lines = tests.lines();
  EXPECT_EQ(3u, lines[2].code);
  EXPECT_EQ(1u, lines[1].code);
  EXPECT_EQ("Test Audio", lines[1].title);
}

TEST_F(Deliveries, AudioStopsOnCancelAndOnTheModulesStop) {
  FakeSound::abort_at = 100000 + 2000;
  EXPECT_FALSE(Audio(1, 0, 10, 120, true).Generate());
  EXPECT_EQ((std::vector<std::string>{"play C:\\alarm.wav 9", "stop 1"}), Calls());
  EXPECT_EQ(2000u, Elapsed());
  EXPECT_EQ((std::vector<std::string>{"<open 2>", "Generating audio alert...", "Test audio alert cancelled by User",
                                      "<close 2>"}),
            tests.texts());
  // Monitoring stopping ends a spooled beep loop at its next check.
  FakeSound::Reset();
  TestAlertAbort = 0;
  MonitorRunning = 0;
  Audio(0, 1, 30, 20).Generate();
  EXPECT_TRUE(Calls().empty());
}

// The host's callback 17, as a test host records it.
std::mutex g_trap_mutex;
std::vector<std::string> g_traps;
INT_PTR WINAPI RecordTrap(const char* text) {
  std::lock_guard<std::mutex> lock(g_trap_mutex);
  g_traps.push_back(text);
  return 0;
}
size_t TrapCount() {
  std::lock_guard<std::mutex> lock(g_trap_mutex);
  return g_traps.size();
}

TEST_F(Deliveries, TrapTextIsAlertAndTheMessageCutAsLongTextsAre) {
  HostSendSnmpTrap = &RecordTrap;
  struct Case {
    std::string message;
    std::string trap;
    size_t kept;  // length of the alert's message afterwards
  } cases[] = {
      {std::string(400, 'm'), "Alert: " + std::string(400, 'm'), 400},
      {std::string(401, 'm'), "Alert: " + std::string(391, 'm') + "+", 401},
      {std::string(5000, 'm'), "Alert: " + std::string(391, 'm') + "+", 4087},
      {"Disk C: 2% free", "Alert: Disk C: 2% free", 15},
  };
  for (const Case& c : cases) {
    g_traps.clear();
    SnmpAlert alert;
    alert.SetMessage(c.message.c_str());
    EXPECT_TRUE(alert.Generate());
    ASSERT_EQ(1u, g_traps.size());
    EXPECT_EQ(c.trap, g_traps[0]) << c.message.size();
    EXPECT_EQ(c.kept, strlen(alert.GetMessage()));
  }
  // A spool file whose message is "<mt>", through the queue.
  vxtest::TempFolder folder;
  g_traps.clear();
  SnmpAlert empty;
  ASSERT_TRUE(empty.Write(folder.file("lert0004.sap").c_str()));
  {
    AlertQueues queues(folder.path().c_str(), nullptr);
    ASSERT_TRUE(CopyFileA(folder.file("lert0004.sap").c_str(), (queues.Folder() + "\\lert0004.sap").c_str(), FALSE));
    queues.SetPauses({20, 10, 30});
    queues.StartSenders();
    for (int i = 0; i < 500 && TrapCount() == 0; ++i) vxtest::pump_messages(10);
    ASSERT_TRUE(queues.StopSenders(5000));
  }
  EXPECT_EQ(std::vector<std::string>{"Alert: "}, g_traps);
  // A test shows its bracket and the done line; without a host nothing goes out.
  HostSendSnmpTrap = nullptr;
  tests.clear();  // the done lines of the deliveries above
  SnmpAlert test;
  test.SetTestMode(true);
  EXPECT_TRUE(test.Generate());
  EXPECT_EQ((std::vector<std::string>{"<open 4>", "Generating SNMP alert!", "SNMP alert done.", "<close 4>"}),
            tests.texts());
}

}  // namespace
