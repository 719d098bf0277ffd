// The monitor engine against a TCP listener on 127.0.0.1 that the test opens
// and closes, with polls of a second: the entries, the workers' state
// machine, the status log read back through vx_logstat, and DOWN and UP
// alerts in the SMTP sink that the ctest fixture starts. This program runs
// from a folder of its own, so its VEXLANE.INI [eMail] is nobody else's.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "alert_test_support.h"
#include "monitor_engine.h"
#include "monitor_state.h"
#include "pager_alert.h"
#include "reboot.h"
#include "reboot_warning.h"
#include "recovery_runner.h"
#include "status_log_reader.h"
#include "vx_testkit.h"
#include "vx_ui.h"

namespace {

using namespace vxalrt;

// Runs the monitor engine in a temporary module folder and watches it from outside while its
// worker threads poll a local port. A test writes settings, builds profiles, starts the engine and
// then opens or closes the port to make the device go up or down. The results are seen in three
// places: the status text of the entry in memory, the entries in the log file and the mails in the
// SMTP sink. These change on other threads at different moments, so most checks wait for a
// condition with a time limit. Later fixtures replace the recovery step runner, the reboot call
// and the warning window.
bool WaitFor(const std::function<bool()>& done, int timeout_ms = 20000) {
  // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 gives
  // 0x20, or 32 ms.
  for (DWORD start = GetTickCount(); GetTickCount() - start < static_cast<DWORD>(timeout_ms); Sleep(50))
    if (done()) return true;
  // One last look, for a condition that came true during the final sleep.
  return done();
}

// A file that cannot be opened gives an empty string, which MailsTo takes as the end of the
// messages.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A TCP port on 127.0.0.1 that listens while open and refuses while closed.
class Listener {
 public:
  Listener() { Open(); }
  ~Listener() { Close(); }
  // The first call binds port 0, so the system picks a free port, and getsockname tells which.
  // Later calls bind that same number again, so a profile made earlier still points at it.
  void Open() {
    if (s_ != INVALID_SOCKET) return;
    s_ = socket(AF_INET, SOCK_STREAM, 0);
    BOOL on = TRUE;
    // Allows the same port to be bound again soon after Close, even if connections to it have not
    // fully gone.
    setsockopt(s_, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port_);
    EXPECT_EQ(bind(s_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    int length = sizeof a;
    getsockname(s_, reinterpret_cast<sockaddr*>(&a), &length);
    port_ = ntohs(a.sin_port);
    // Nothing here accepts connections. The TCP stack completes them up to the backlog by itself,
    // which is enough for a probe to find the port open.
    listen(s_, 64);
  }
  void Close() {
    if (s_ != INVALID_SOCKET) closesocket(s_);
    // Marks the socket as closed, so a second Close or the destructor does nothing. The port
    // number is kept for the next Open.
    s_ = INVALID_SOCKET;
  }
  unsigned short port() const { return port_; }

 private:
  SOCKET s_ = INVALID_SOCKET;
  unsigned short port_ = 0;
};

using statuslog::LogEntry;
using statuslog::ReadLog;
using statuslog::Field;
// The field numbers of an entry, for tests that check exactly which fields a kind of entry
// carries.
std::vector<int> Ids(const LogEntry& e) {
  std::vector<int> ids;
  for (auto& f : e) ids.push_back(f.first);
  return ids;
}

// "KIND STATE" of every entry about the device, in log order.
std::vector<std::string> Story(const std::vector<LogEntry>& log, const std::string& profile_id) {
  std::vector<std::string> out;
  for (const LogEntry& e : log)
    if (Field(e, kLogProfileId) == profile_id) {
      // In UP and DOWN entries the state field holds the probe's result text, so a fixed word
      // stands in for it. A DOWN entry with "4 Cannot connect to host" becomes "DOWN alert", while
      // a STATUS entry with DOWN becomes "STATUS DOWN".
      std::string state = Field(e, kLogKind) == "UP" || Field(e, kLogKind) == "DOWN" ? "alert" : Field(e, kLogState);
      out.push_back(Field(e, kLogKind) + " " + state);
    }
  return out;
}

// Messages are numbered from 1 without gaps, so the first missing or empty one ends the count. The
// sink holds mail from all tests, which is why the recipient's address picks out the right ones.
int MailsTo(const std::string& address) {
  char folder[MAX_PATH] = "";
  GetPrivateProfileStringA("server", "folder", "", folder, sizeof folder, SMTP_STATE_FILE);
  int n = 0;
  for (int i = 1;; ++i) {
    std::string text = ReadAll(std::string(folder) + "\\message_" + std::to_string(i) + ".eml");
    if (text.empty()) break;
    if (text.find("To: <" + address + ">") != std::string::npos) ++n;
  }
  return n;
}

// Gives each test its own folder, log, queues and engine. The engine is created but not started,
// so a test can still change settings and hooks before calling Start.
class Engine : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    alerttest::LoadShippedProtocols();
    VXUI_GetConfigFilePath(mail_ini_);
    // The sink's port is not fixed, so it is read from the state file.
    std::string server = "127.0.0.1:" + std::to_string(GetPrivateProfileIntA("server", "port", 0, SMTP_STATE_FILE));
    WritePrivateProfileStringA("eMail", "SMTPServer", server.c_str(), mail_ini_);
    WritePrivateProfileStringA("eMail", "From", "vexlane@example.com", mail_ini_);
    WritePrivateProfileStringA("eMail", "ReplyTo", "vexlane@example.com", mail_ini_);
    // With all arguments null, this call flushes any cached profile data to the file.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, mail_ini_);
  }
  static void TearDownTestSuite() { DeleteFileA(mail_ini_); }

  void SetUp() override {
    // base_ ends with a backslash, so paths are formed by adding the rest directly.
    base_ = folder_.path() + "\\";
    CreateDirectoryA((base_ + "vxm_alrt").c_str(), nullptr);
    Setting("Thread", "2");
    Setting("StartupDelay", "0");
    Setting("MaxConnectTime", "3");
    ASSERT_TRUE(log_.Bind(vxtest::product_file("vx_logstat.dll").c_str()));
    queues_ = std::make_unique<AlertQueues>(base_.c_str(), &SendPagerAlert);
    queues_->SetPauses({20, 10, 50});
    // The engine is handed pointers to the queues and the log, so both must outlive it. TearDown
    // resets it first, and it is declared after both for the same reason.
    engine_ = std::make_unique<MonitorEngine>(base_, queues_.get(), &log_);
  }
  void TearDown() override {
    // Also runs after tests that have stopped the engine themselves, so a second Stop has to
    // succeed as well.
    EXPECT_TRUE(engine_->Stop(130000));
    // The counter is global, so a thread left over here would also upset the tests that follow.
    EXPECT_EQ(LiveThreadCount.load(), 0);
    engine_.reset();
    queues_.reset();
  }
  void Setting(const char* key, const char* value) {
    WritePrivateProfileStringA("General", key, value, (base_ + "vxm_alrt\\vxm_alrt.ini").c_str());
  }

  // An HTTP monitor of the port, polled every second.
  std::shared_ptr<AlertProfile> Profile(unsigned short port, uint32_t fail_seconds, bool up_alarm = true) {
    auto p = std::make_shared<AlertProfile>();
    // Static, so ids keep rising across tests and no two profiles share a log story or a mail
    // address.
    static uint32_t next_id = 7001;
    p->ProfileID = next_id++;
    p->SetDescription("Web server");
    MonitorConfig* c = p->GetMonitorConfig();
    c->MonitorType = GetProtocolMonitorType("HTTP");
    c->SetHostName("127.0.0.1");
    c->PortID = port;
    c->PollTime = 1;
    c->PollTimeUnit = 0;
    c->FailTime = fail_seconds;
    c->FailTimeUnit = 0;
    c->UpAlarm = up_alarm;
    p->GetAlertConfig()->SetEmailEnabled(true);
    // The address depends on the profile id, so this has to come after the id is set.
    p->GetAlertConfig()->GetEmailAlert()->SetAddress(Address(*p).c_str());
    return p;
  }
  static std::string Address(const AlertProfile& p) {
    return "engine" + std::to_string(p.ProfileID) + "." + std::to_string(GetCurrentProcessId()) + "@example.com";
  }
  // Gives a text even when the engine has no entry for the profile, so a wait can go on until one
  // appears.
  std::string Status(const AlertProfile& p) {
    MonitorEntryPtr e = engine_->FindEntry(&p);
    return e ? ViewMonitorEntry(*e).status_text : "<no entry>";
  }
  std::vector<std::string> StoryOf(const AlertProfile& p) {
    return Story(ReadLog(base_ + "vxm_alrt\\vxm_alrt.log"), std::to_string(p.ProfileID));
  }
  bool WaitStatus(const AlertProfile& p, const std::string& text, int timeout_ms = 20000) {
    return WaitFor([&] { return Status(p) == text; }, timeout_ms);
  }

  vxtest::TempFolder folder_;
  std::string base_;
  StatusLog log_;
  std::unique_ptr<AlertQueues> queues_;
  std::unique_ptr<MonitorEngine> engine_;
  static char mail_ini_[VXUI_PATH_LEN];
};
char Engine::mail_ini_[VXUI_PATH_LEN];

using Strings = std::vector<std::string>;

TEST_F(Engine, OneFailedProbeThenAGoodOneLogsBothChangesAndRaisesNoAlert) {
  Listener port;
  // The fail interval of 60 seconds is far longer than the outage, so the failure stays
  // unconfirmed.
  auto p = Profile(port.port(), 60);
  ASSERT_TRUE(engine_->Start({p}));
  ASSERT_TRUE(WaitStatus(*p, "Up"));
  port.Close();
  // The port is reopened only once the failure has been noticed; reopened sooner, the outage could
  // fall between two polls.
  ASSERT_TRUE(WaitStatus(*p, "Down / Verifying"));
  port.Open();
  ASSERT_TRUE(WaitStatus(*p, "Up"));
  EXPECT_EQ(StoryOf(*p), (Strings{"INIT UP", "STATUS DOWN", "STATUS UP"}));
  auto log = ReadLog(base_ + "vxm_alrt\\vxm_alrt.log");
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(Field(log[0], kLogKind), "HELLO");
  // HELLO concerns no device, so its fields are few and include no profile id.
  EXPECT_EQ(Ids(log[0]), (std::vector<int>{1, 4, 9}));
  for (const LogEntry& e : log)
    if (Field(e, kLogKind) == "STATUS") {
      // Fields 7 and 9 are absent from a change of status.
      EXPECT_EQ(Ids(e), (std::vector<int>{1, 2, 3, 4, 5, 6, 8, 10, 11}));
      EXPECT_EQ(Field(e, kLogDetail), "Testing...");
      EXPECT_EQ(Field(e, kLogDevice), "127.0.0.1");
      EXPECT_EQ(Field(e, kLogType), "HTTP");
    }
  EXPECT_EQ(MailsTo(Address(*p)), 0);
}

// A failure longer than the fail interval is confirmed once and alerted
// once; the return is alerted only with UpAlarm.
TEST_F(Engine, ConfirmedFailureAlertsOnceAndUpAlarmDecidesTheReturn) {
  // The second round joins an engine that is already running. The first round's profile is still
  // in it with its listener gone, so it goes down again, and the checks by profile id and address
  // keep it out.
  for (bool up_alarm : {true, false}) {
    SCOPED_TRACE(up_alarm ? "UpAlarm 1" : "UpAlarm 0");
    Listener port;
    auto p = Profile(port.port(), 2, up_alarm);
    engine_->AddMonitorEntry(p);
    if (!engine_->IsRunning()) {
      ASSERT_TRUE(engine_->Start({}));
    }
    ASSERT_TRUE(WaitStatus(*p, "Up"));
    port.Close();
    // "Down" without "Verifying" means that the two seconds have passed and the failure is
    // confirmed.
    ASSERT_TRUE(WaitStatus(*p, "Down"));
    ASSERT_TRUE(WaitFor([&] { return MailsTo(Address(*p)) == 1; }));
    port.Open();
    ASSERT_TRUE(WaitStatus(*p, "Up"));
    Strings expected{"INIT UP", "STATUS DOWN", "DOWN alert", "STATUS UP"};
    if (up_alarm) expected.push_back("UP alert");
    // The UP entry can reach the log after the status text has changed, so the story is waited
    // for.
    ASSERT_TRUE(WaitFor([&] { return StoryOf(*p) == expected; }, 5000)) << ::testing::PrintToString(StoryOf(*p));
    ASSERT_TRUE(WaitFor([&] { return MailsTo(Address(*p)) == (up_alarm ? 2 : 1); }));
    auto log = ReadLog(base_ + "vxm_alrt\\vxm_alrt.log");
    for (const LogEntry& e : log)
      if (Field(e, kLogKind) == "DOWN" && Field(e, kLogProfileId) == std::to_string(p->ProfileID)) {
        // An alert carries field 7 and lacks field 11, the reverse of a STATUS entry.
        EXPECT_EQ(Ids(e), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 10}));
        EXPECT_EQ(Field(e, kLogDetail), "email " + Address(*p));
        EXPECT_EQ(Field(e, kLogState), "4 Cannot connect to host");  // the probe's result text
      }
  }
}

TEST_F(Engine, StartupAlertsDecideWhetherADeviceDownAtStartIsAlerted) {
  for (bool startup_alerts : {true, false}) {
    SCOPED_TRACE(startup_alerts ? "GenerateStartupAlerts 1" : "GenerateStartupAlerts 0");
    Listener port;
    // Opening the listener first and then closing it yields a port number that refuses
    // connections.
    port.Close();
    auto p = Profile(port.port(), 2);
    // Set before the entry is added, so the choice is in force at the device's first poll.
    engine_->SetGenerateStartupAlerts(startup_alerts);
    engine_->AddMonitorEntry(p);
    if (!engine_->IsRunning()) {
      ASSERT_TRUE(engine_->Start({}));
    }
    ASSERT_TRUE(WaitFor([&] { return !StoryOf(*p).empty(); }));
    // Read as soon as the first entry appears, well inside the two-second fail interval, so no
    // alert has been logged yet.
    EXPECT_EQ(StoryOf(*p), Strings{"INIT DOWN"});
    if (startup_alerts) {
      ASSERT_TRUE(WaitFor([&] { return MailsTo(Address(*p)) == 1; }));
      EXPECT_EQ(StoryOf(*p), (Strings{"INIT DOWN", "DOWN alert"}));
    } else {
      // Without startup alerts the device still ends as "Down", but no DOWN entry or mail goes
      // with it.
      ASSERT_TRUE(WaitStatus(*p, "Down"));
      Sleep(4000);  // longer than the fail interval
      EXPECT_EQ(Status(*p), "Down");
      EXPECT_EQ(StoryOf(*p), Strings{"INIT DOWN"});
      EXPECT_EQ(MailsTo(Address(*p)), 0);
    }
  }
}

TEST_F(Engine, DisabledProfilesAndDisabledMonitoring) {
  Listener port;
  auto on = Profile(port.port(), 60);
  auto off = Profile(port.port(), 60);
  off->GetMonitorConfig()->Disabled = true;
  ASSERT_TRUE(engine_->Start({on, off}));
  ASSERT_TRUE(WaitStatus(*on, "Up"));
  EXPECT_EQ(Status(*off), "Disabled");
  EXPECT_EQ(StoryOf(*off), Strings{"INIT DISABLED"});

  // The argument runs against the method's name: false suspends monitoring and true resumes it.
  engine_->SetMonitoringDisabled(false);
  EXPECT_EQ(Status(*on), "Disabled");
  // The status text changes at once, while the log entry may come later.
  ASSERT_TRUE(WaitFor([&] { return StoryOf(*on).size() == 2; }));
  engine_->SetMonitoringDisabled(false);  // again: no second entry
  // Longer than the poll period of one second, so a poll still going on would have changed the
  // status or added to the story.
  Sleep(1500);
  EXPECT_EQ(StoryOf(*on), (Strings{"INIT UP", "STATUS DISABLED"}));
  EXPECT_EQ(Status(*on), "Disabled");

  engine_->SetMonitoringDisabled(true);
  // Resuming leaves this one alone, because its own configuration disables it.
  EXPECT_EQ(Status(*off), "Disabled");
  ASSERT_TRUE(WaitStatus(*on, "Up"));
  // After a resume the device counts as newly met, so its first result is logged as INIT and not
  // as STATUS.
  EXPECT_EQ(StoryOf(*on), (Strings{"INIT UP", "STATUS DISABLED", "INIT UP"}));
  EXPECT_EQ(Status(*off), "Disabled");
}

TEST_F(Engine, WorkerCountFollowsTheThreadSetting) {
  // Replaces the value 2 from SetUp. The engine has not been started yet, so Start goes by the new
  // one.
  Setting("Thread", "0");
  Listener port;
  auto p = Profile(port.port(), 60);
  ASSERT_TRUE(engine_->Start({p}));
  // Two poll periods and more, yet without workers the entry stays in its first state and logs
  // nothing.
  Sleep(2500);
  EXPECT_EQ(engine_->WorkerCount(), 0);
  EXPECT_EQ(Status(*p), "Initializing");
  EXPECT_TRUE(StoryOf(*p).empty());

  engine_->SetWorkerTarget(4);
  ASSERT_TRUE(WaitFor([&] { return engine_->WorkerCount() == 4; }, 5000));
  ASSERT_TRUE(WaitStatus(*p, "Up"));
  // Lowering the target makes surplus workers leave while the engine runs on. The second look
  // shows that the last one stays.
  engine_->SetWorkerTarget(1);
  EXPECT_TRUE(WaitFor([&] { return engine_->WorkerCount() == 1; }, 5000));
  Sleep(1500);
  EXPECT_EQ(engine_->WorkerCount(), 1);
}

TEST_F(Engine, EntriesDueTogetherAreWorkedInListOrder) {
  // With two workers the order of the log would depend on thread timing; a single one makes it
  // follow the list.
  Setting("Thread", "1");
  Listener port;
  std::vector<std::shared_ptr<AlertProfile>> profiles;
  for (int i = 0; i < 4; ++i) profiles.push_back(Profile(port.port(), 60));
  ASSERT_TRUE(engine_->Start(profiles));
  ASSERT_TRUE(WaitFor([&] { return Status(*profiles.back()) == "Up"; }));
  std::vector<std::string> order;
  for (const LogEntry& e : ReadLog(base_ + "vxm_alrt\\vxm_alrt.log"))
    if (Field(e, kLogKind) == "INIT") order.push_back(Field(e, kLogProfileId));
  std::vector<std::string> expected;
  for (auto& p : profiles) expected.push_back(std::to_string(p->ProfileID));
  EXPECT_EQ(order, expected);
}

// A step that runs until it is let go or the engine stops, like a probe
// bounded by the stop flag.
std::atomic<int> g_in_step{0};
// Globals outlive a test, so each test using BlockingStep sets this back to 0 first.
std::atomic<int> g_release{0};
void BlockingStep(MonitorEngine& engine, MonitorEntry&, WorkerCycle&, uint32_t, RecoveryAction*) {
  ++g_in_step;
  while (!g_release.load() && !engine.StopFlag().load()) Sleep(10);
  --g_in_step;
}

// Puts a step in the first slot, so a confirmed failure leads the worker into the step runner.
std::shared_ptr<AlertProfile> WithRestartStep(std::shared_ptr<AlertProfile> p) {
  p->GetMonitorConfig()->Recovery->SetSlot(0, RECOVER_RESTART_SERVICE);
  return p;
}

TEST_F(Engine, RemovedEntryKeepsItsProfileUntilTheWorkerIsDone) {
  g_release = 0;
  engine_->SetRecoveryStepRunner(&BlockingStep);
  Listener port;
  port.Close();
  // A weak pointer watches the profile without keeping it alive. The inner block drops the test's
  // own reference, which leaves the engine's.
  std::weak_ptr<AlertProfile> watch;
  {
    // A fail time of 0 confirms the failure without a waiting period, so the step is reached
    // quickly.
    auto p = WithRestartStep(Profile(port.port(), 0));
    watch = p;
    ASSERT_TRUE(engine_->Start({p}));
  }
  ASSERT_TRUE(WaitFor([&] { return g_in_step.load() == 1; }));
  // The temporary from lock() keeps the profile alive until the call has returned.
  engine_->RemoveMonitorEntry(watch.lock().get());
  EXPECT_TRUE(engine_->Entries().empty());
  EXPECT_FALSE(watch.expired());  // the worker is still inside its step
  g_release = 1;
  // Once the step returns, the worker lets go of the entry and the last reference to the profile
  // goes with it.
  ASSERT_TRUE(WaitFor([&] { return watch.expired(); }, 5000));
}

// Stop does not wait for a step to end by itself: the step sees the stop
// flag, every engine thread ends, and nothing is left counted.
TEST_F(Engine, StopEndsEveryThreadWhileAWorkerIsBusy) {
  // Stays 0 for the whole test, so the stop flag is the one thing that can end the step.
  g_release = 0;
  engine_->SetRecoveryStepRunner(&BlockingStep);
  Listener port;
  port.Close();
  auto p = WithRestartStep(Profile(port.port(), 0));
  ASSERT_TRUE(engine_->Start({p}));
  ASSERT_TRUE(WaitFor([&] { return g_in_step.load() == 1; }));
  EXPECT_TRUE(engine_->Stop(130000));
  EXPECT_EQ(g_in_step.load(), 0);
  EXPECT_EQ(engine_->WorkerCount(), 0);
  EXPECT_EQ(LiveThreadCount.load(), 0);
  EXPECT_EQ(MonitorRunning.load(), 0u);
  auto log = ReadLog(base_ + "vxm_alrt\\vxm_alrt.log");
  ASSERT_FALSE(log.empty());
  // GOODBYE has to be the last entry, so no thread may log after it.
  EXPECT_EQ(Field(log.back(), kLogKind), "GOODBYE");
}

}  // namespace

namespace {

// Written by workers and read by the test, so both sides hold StagesLock around it.
std::vector<uint32_t> g_stages;
CRITICAL_SECTION* StagesLock() {
  static CRITICAL_SECTION lock;
  // The static initialiser runs once, even if several threads get here together, so the lock is
  // set up before its first use.
  static bool ready = (InitializeCriticalSection(&lock), true);
  (void)ready;
  return &lock;
}
// Notes the stage and returns at once, leaving the device down so that the engine moves on through
// the plan.
void RecordingStep(MonitorEngine&, MonitorEntry& entry, WorkerCycle&, uint32_t, RecoveryAction*) {
  EnterCriticalSection(StagesLock());
  g_stages.push_back(entry.recovery_stage);
  LeaveCriticalSection(StagesLock());
}

// The attempt count is shared by the slots: counts 2, 3 and 1 run slot 1,
// slot 1, slot 2 (three steps taken), slot 3, and then the plan is over.
TEST_F(Engine, RecoveryStepsFollowTheSharedAttemptCount) {
  g_stages.clear();
  engine_->SetRecoveryStepRunner(&RecordingStep);
  Listener port;
  port.Close();
  auto p = Profile(port.port(), 0);
  RecoverySet* plan = p->GetMonitorConfig()->Recovery.get();
  // SetSlot returns the step by its base type, so the cast must match the kind given in the same
  // call.
  static_cast<ServiceRecoveryAction*>(plan->SetSlot(0, RECOVER_RESTART_SERVICE))->RecoverAttemptCount = 2;
  static_cast<ExecRecoveryAction*>(plan->SetSlot(1, RECOVER_EXEC_APPLICATION))->RecoverAttemptCount = 3;
  static_cast<RebootRecoveryAction*>(plan->SetSlot(2, RECOVER_REBOOT))->RecoverAttemptCount = 1;
  ASSERT_TRUE(engine_->Start({p}));
  ASSERT_TRUE(WaitFor([&] {
    EnterCriticalSection(StagesLock());
    size_t n = g_stages.size();
    LeaveCriticalSection(StagesLock());
    return n >= 4 && Status(*p) == "Down";
  }));
  // Time for an unwanted fifth step to show up.
  Sleep(2000);
  EnterCriticalSection(StagesLock());
  // The numbers are slot indexes from 0. If the slots counted separately, the list would be 0, 0,
  // 1, 1, 1, 2. Slot index 2 allows one attempt and three are already used, yet it still gets its
  // single run.
  EXPECT_EQ(g_stages, (std::vector<uint32_t>{0, 0, 1, 2}));
  LeaveCriticalSection(StagesLock());
  EXPECT_EQ(ViewMonitorEntry(*engine_->FindEntry(p.get())).device_state, kDeviceDown);
}

}  // namespace

namespace {

std::atomic<int> g_autoReports{0};

TEST_F(Engine, AutomaticReportRunsOnAWorkerOncePerPeriod) {
  std::string ini = base_ + "vxm_alrt\\vxm_alrt.ini";
  WritePrivateProfileStringA("AutoReport", "GenerateReport", "1", ini.c_str());
  WritePrivateProfileStringA("AutoReport", "SaveEvery", "1", ini.c_str());
  // The hook takes the place of the real report and just counts its calls.
  engine_->SetAutoReportHook([](MonitorEngine&) { ++g_autoReports; });
  Listener port;
  ASSERT_TRUE(engine_->Start({Profile(port.port(), 60)}));
  EXPECT_EQ(engine_->AutoReportPeriod(), 1u);
  Sleep(3000);
  EXPECT_EQ(g_autoReports.load(), 0) << "the first report comes 5 s after the start";
  // Three seconds have gone by already, so the limit of ten more leaves ample room around the
  // fifth.
  EXPECT_TRUE(WaitFor([] { return g_autoReports.load() == 1; }, 10000));
  Sleep(1500);
  EXPECT_EQ(g_autoReports.load(), 1) << "the next one a minute later";
}

TEST_F(Engine, WorkersWaitForTheStartupDelay) {
  Setting("StartupDelay", "3");
  Listener port;
  auto p = Profile(port.port(), 60);
  ASSERT_TRUE(engine_->Start({p}));
  // Half of the three-second delay: no worker may exist yet.
  Sleep(1500);
  EXPECT_EQ(engine_->WorkerCount(), 0);
  EXPECT_EQ(Status(*p), "Initializing");
  EXPECT_TRUE(WaitStatus(*p, "Up"));
}

// A fresh log: HELLO, then one INIT "LOGFILE" entry per monitor with
// previous id 0.
TEST_F(Engine, HelloStartsAFreshLogWithOneInitPerMonitor) {
  Listener port;
  auto a = Profile(port.port(), 60);
  auto b = Profile(port.port(), 60);
  ASSERT_TRUE(engine_->Start({a, b}));
  // Both devices must have a known state, because the INIT entries written below report it.
  ASSERT_TRUE(WaitStatus(*b, "Up"));
  ASSERT_TRUE(WaitStatus(*a, "Up"));
  // The engine is still running here, so deleting succeeds only if it does not keep the log open
  // in a way that forbids it.
  ASSERT_TRUE(DeleteFileA((base_ + "vxm_alrt\\vxm_alrt.log").c_str()));
  engine_->LogHelloEntry();
  auto log = ReadLog(base_ + "vxm_alrt\\vxm_alrt.log");
  // HELLO and two INIT entries. Polls that find no change add nothing.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(Field(log[0], kLogKind), "HELLO");
  for (int i : {1, 2}) {
    // These entries carry all ten fields, unlike a STATUS entry, which lacks 7 and 9.
    EXPECT_EQ(Ids(log[i]), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(Field(log[i], kLogKind), "INIT");
    EXPECT_EQ(Field(log[i], kLogState), "UP");
    EXPECT_EQ(Field(log[i], kLogDetail), "LOGFILE");
    EXPECT_EQ(Field(log[i], kLogTime), "0");
    EXPECT_EQ(Field(log[i], kLogMonitorState), "0 Up");
  }
  EXPECT_EQ(Field(log[1], kLogProfileId), std::to_string(a->ProfileID));
  EXPECT_EQ(Field(log[2], kLogProfileId), std::to_string(b->ProfileID));
}

}  // namespace

namespace {

std::vector<vxalrt::RebootRequest>& RebootRequests() {
  static std::vector<vxalrt::RebootRequest> requests;
  return requests;
}
// Stands in for the actual restart: it keeps the request and reports success, so the computer
// running the tests stays up.
bool RecordReboot(const vxalrt::RebootRequest& request) {
  RebootRequests().push_back(request);
  return true;
}

// The product's step runner: a program step gets the device name as one
// argument and leaves a RECOVERY entry with the command as typed.
TEST_F(Engine, ProgramStepRunsWithTheDeviceNameAsOneArgument) {
  engine_->SetRecoveryStepRunner(&RunRecoveryStep);
  // The program is copied into the test's own folder, so the .args file it leaves beside itself
  // cannot be an old one.
  const std::string recorder = folder_.path() + "\\arg_recorder.exe";
  // This program runs from a folder of its own below the test programs.
  ASSERT_TRUE(CopyFileA(vxtest::test_bin_file("..\\arg_recorder.exe").c_str(), recorder.c_str(), FALSE));
  auto p = Profile(1, 0);
  // The space in the name is the point of the test: put into the command line as it is, it would
  // split into two arguments.
  p->GetMonitorConfig()->SetHostName("srv 1");  // never resolves: the device is down
  auto* exec = static_cast<ExecRecoveryAction*>(p->GetMonitorConfig()->Recovery->SetSlot(0, RECOVER_EXEC_APPLICATION));
  const std::string typed = "\"" + recorder + "\" %%HOST_NAME%%";
  // Cuts the command to fit the buffer and still terminates it.
  lstrcpynA(exec->RecoverExecCmd, typed.c_str(), sizeof exec->RecoverExecCmd);
  exec->RecoverEffectDelay = 1;
  ASSERT_TRUE(engine_->Start({p}));
  ASSERT_TRUE(WaitFor([&] { return GetFileAttributesA((recorder + ".args").c_str()) != INVALID_FILE_ATTRIBUTES; }));
  ASSERT_TRUE(WaitFor([&] { return Status(*p) == "Down"; }));
  // The first line is the number of arguments and the rest are the arguments, so a split name
  // would start with 2.
  EXPECT_EQ(ReadAll(recorder + ".args"), "1\nsrv 1\n");  // one argument
  int entries = 0;
  for (const LogEntry& e : ReadLog(base_ + "vxm_alrt\\vxm_alrt.log"))
    if (Field(e, kLogKind) == "RECOVERY") {
      ++entries;
      // The log keeps the placeholder, not the device name put in its place.
      EXPECT_EQ(Field(e, kLogDetail), "exec " + typed);
    }
  EXPECT_EQ(entries, 1);
}

// A reboot step saves every monitor's state through the reboot seam; the
// next start goes on from it once, and a second start finds nothing stale.
TEST_F(Engine, RebootSavesTheStatesAndTheNextStartGoesOnFromThem) {
  RebootRequests().clear();
  // Set before Start, because with no warning time the reboot is asked for as soon as the step
  // runs.
  SetRebootSeam(&RecordReboot);
  engine_->SetRecoveryStepRunner(&RunRecoveryStep);
  Listener port;
  port.Close();
  auto p = Profile(port.port(), 0);
  auto* reboot = static_cast<RebootRecoveryAction*>(p->GetMonitorConfig()->Recovery->SetSlot(0, RECOVER_REBOOT));
  reboot->RecoverRebootWarningTimer = 0;
  reboot->RecoverEnableWarning = false;
  ASSERT_TRUE(engine_->Start({p}));
  ASSERT_TRUE(WaitFor([&] { return !RebootRequests().empty(); }));
  ASSERT_TRUE(engine_->Stop(130000));
  const std::string ini = base_ + "vxm_alrt\\vxm_alrt.ini";
  // The default of 0 means that the 1 can come only from the file.
  EXPECT_EQ(GetPrivateProfileIntA("General", "RecoveryReboot", 0, ini.c_str()), 1);
  EXPECT_NE(GetFileAttributesA((base_ + "vxm_alrt\\state\\lert0000.msf").c_str()), INVALID_FILE_ATTRIBUTES);

  // A new module start: a long poll keeps the restored entry as it was read.
  p->GetMonitorConfig()->PollTime = 600;
  // A second engine on the same folder and log, as after a restart. The first one has already been
  // stopped.
  engine_ = std::make_unique<MonitorEngine>(base_, queues_.get(), &log_);
  ASSERT_TRUE(engine_->Start({p}));
  ASSERT_TRUE(WaitFor([&] { return engine_->FindEntry(p.get()) != nullptr; }));
  MonitorEntryView restored = ViewMonitorEntry(*engine_->FindEntry(p.get()));
  // Had the save come before the count, the restored monitor would run the same reboot step again
  // after every restart.
  EXPECT_EQ(restored.recovery_stage, 1u);  // the reboot was counted before the save
  EXPECT_EQ(restored.recovery_attempt, 1u);
  EXPECT_EQ(GetFileAttributesA((base_ + "vxm_alrt\\state\\lert0000.msf").c_str()), INVALID_FILE_ATTRIBUTES);
  // The default is 1 here, so a 0 proves that the key is present and was reset.
  EXPECT_EQ(GetPrivateProfileIntA("General", "RecoveryReboot", 1, ini.c_str()), 0);
}

}  // namespace

namespace {

// Atomic because the reboot call arrives on a thread other than the test's.
std::atomic<int> g_local_reboots{0};
bool CountLocalReboot(const vxalrt::RebootRequest& request) {
  if (request.local) ++g_local_reboots;
  return true;
}
// The expiry callback is a plain function without a context argument, so it finds its engine here.
// SetUp fills this in before any count-down can start.
vxalrt::MonitorEngine* g_warned_engine = nullptr;
void WarningEnded(const vxalrt::RebootRecoveryAction*) { vxalrt::SaveStatesAndRestart(*g_warned_engine); }

// A local reboot step with a warning time goes through the count-down
// window, on a thread of its own as in the module.
class RebootWarningStep : public Engine {
 protected:
  void SetUp() override {
    Engine::SetUp();
    g_local_reboots = 0;
    SetRebootSeam(&CountLocalReboot);
    g_warned_engine = engine_.get();
    SetRebootWarningExpired(&WarningEnded);
    // The window belongs to this thread, so its handle is asked for once the thread has started.
    ASSERT_TRUE(warning_.Start(GetModuleHandleA(nullptr)));
    SetRebootWarningWindow(warning_.Window());
    engine_->SetRecoveryStepRunner(&RunRecoveryStep);
  }
  void TearDown() override {
    // The engine stops first, so no worker can ask for a warning while the window is being taken
    // away. The handle is withdrawn before its thread stops.
    Engine::TearDown();
    SetRebootWarningWindow(nullptr);
    warning_.Stop();
    SetRebootWarningExpired(nullptr);
    SetRebootSeam(nullptr);
  }
  // A monitor of a closed port whose plan is one reboot of this computer.
  std::shared_ptr<AlertProfile> RebootingProfile(uint32_t warning_seconds) {
    port_.Close();
    auto p = Profile(port_.port(), 0);
    auto* reboot = static_cast<RebootRecoveryAction*>(p->GetMonitorConfig()->Recovery->SetSlot(0, RECOVER_REBOOT));
    // RecoverEnableWarning is left at its default, which lets the window appear, as the tests
    // below rely on.
    reboot->RecoverRebootWarningTimer = warning_seconds;
    lstrcpynA(reboot->RecoverRebootWarning, "The web server is restarted.", sizeof reboot->RecoverRebootWarning);
    return p;
  }
  std::string Ini() const { return base_ + "vxm_alrt\\vxm_alrt.ini"; }
  bool StateSaved() const {
    return GetFileAttributesA((base_ + "vxm_alrt\\state\\lert0000.msf").c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  Listener port_;
  RebootWarningThread warning_;
};

TEST_F(RebootWarningStep, CountsDownThenSavesTheStatesAndRestarts) {
  auto p = RebootingProfile(2);
  ASSERT_TRUE(engine_->Start({p}));
  HWND w = warning_.Window();
  // The window exists from the start but is hidden; becoming visible marks the beginning of the
  // count-down.
  ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(w) != FALSE; }));
  EXPECT_EQ(g_local_reboots.load(), 0);  // nothing before the count-down ends
  EXPECT_FALSE(StateSaved());
  EXPECT_EQ(vxtest::window_text(GetDlgItem(w, 1214)), "The web server is restarted.");
  ASSERT_TRUE(WaitFor([&] { return g_local_reboots.load() > 0; }));
  // No waiting from here on: by the time the restart is asked for, the window must be hidden and
  // the states already written.
  EXPECT_EQ(g_local_reboots.load(), 1);
  EXPECT_FALSE(IsWindowVisible(w));
  EXPECT_TRUE(StateSaved());
  EXPECT_EQ(GetPrivateProfileIntA("General", "RecoveryReboot", 0, Ini().c_str()), 1);
}

TEST_F(RebootWarningStep, CancelDropsTheReboot) {
  auto p = RebootingProfile(2);
  ASSERT_TRUE(engine_->Start({p}));
  HWND w = warning_.Window();
  ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(w) != FALSE; }));
  // Posted, not sent, because the window belongs to another thread, which handles this like a
  // click on the button.
  PostMessageA(w, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(w, IDCANCEL)));
  ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(w); }));
  // Well past the count-down's end; the plan has no further step.
  ASSERT_TRUE(WaitStatus(*p, "Down"));
  // Longer than the two-second count-down, so one that had merely been hidden would have ended by
  // now.
  Sleep(3000);
  EXPECT_EQ(g_local_reboots.load(), 0);
  EXPECT_FALSE(StateSaved());
  // Either a missing key or a value other than 1 will do, since no reboot was prepared.
  EXPECT_NE(GetPrivateProfileIntA("General", "RecoveryReboot", 0, Ini().c_str()), 1);
}

// A count-down that ends while monitoring stops restarts nothing.
TEST_F(RebootWarningStep, NothingRestartsOnceMonitoringStops) {
  auto p = RebootingProfile(2);
  ASSERT_TRUE(engine_->Start({p}));
  HWND w = warning_.Window();
  ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(w) != FALSE; }));
  // Stops the engine while the count-down is on screen. The window must then close without a
  // restart or a saved state.
  ASSERT_TRUE(engine_->Stop(130000));
  ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(w); }));
  EXPECT_EQ(g_local_reboots.load(), 0);
  EXPECT_FALSE(StateSaved());
}

}  // namespace
