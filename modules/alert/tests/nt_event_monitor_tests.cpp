// The NT Event monitor over logs fed through the event-log interface, with
// descriptions from the test message library: the ACTION entries read back
// through vx_logstat, the alerts in the spool folder, the recovery runs,
// and the baseline kept in the profile file.
#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "event_log_feeder.h"
#include "monitor_engine.h"
#include "nt_event_monitor.h"
#include "spool_queue.h"
#include "status_log.h"
#include "status_log_reader.h"
#include "vx_logstat.h"

namespace {

using namespace vxalrt;
using alerttest::EventLogFeeder;
using alerttest::RecordSpec;
using statuslog::LogEntry;
using statuslog::ReadLog;
using Strings = std::vector<std::string>;

// Atomic because polls, and with them the recovery runner, can run on a thread other than the one
// that reads the count.
std::atomic<int> g_recoveries{0};
void CountRecovery(MonitorEntry&) { ++g_recoveries; }

// Polls one NT Event monitor whose log records come from the shared feeder, and reads the outcome
// back from the status log, the spool folder and the profile file. Tests write records at offsets
// from kStart, call Poll with a chosen time and compare what Reported() returns, so most of them
// do not depend on the real clock.
class NtEventMonitor : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Winsock must be started before gethostname, which supplies the host name that an expected
    // log entry is compared with.
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    alerttest::RegisterTestSources();
    SetEventLogApi(EventLogFeeder::Get().Api());
    SetEventRecoveryRunner(&CountRecovery);
  }
  static void TearDownTestSuite() {
    // Null selects the system's own event log again, as the dispatch test also relies on.
    SetEventLogApi(nullptr);
    SetEventRecoveryRunner(nullptr);
    WSACleanup();
  }
  void SetUp() override {
    EventLogFeeder::Get().Reset();
    g_recoveries = 0;
    MonitorRunning = 1;  // the queues spool only while monitoring runs; no sender is started
    base_ = folder_.path() + "\\";
    CreateDirectoryA((base_ + "vxm_alrt").c_str(), nullptr);
    ASSERT_TRUE(log_.Bind(vxtest::product_file("vx_logstat.dll").c_str()));
    log_.SetPath(base_ + "vxm_alrt\\vxm_alrt.log");
    queues_ = std::make_unique<AlertQueues>(base_.c_str(), &SendPagerAlert);
    auto profile = std::make_shared<AlertProfile>();
    profile->ProfileID = 5401;
    profile->SetDescription("Event watch");
    MonitorConfig* c = profile->GetMonitorConfig();
    c->MonitorType = MT_NT_EVENT;
    c->SetHostName("Local events");
    c->PortID = 31;
    // By default only VexTestDisk in the Application log is watched. SysSources stays empty, so
    // the System log is left out until a test adds a source.
    c->EventAllSources = false;
    c->AppSources = {"VexTestDisk"};
    // With the reset flag off and a baseline of kStart, the first poll already reports newer
    // records. With it on, the first poll would only set the baseline.
    c->ResetBaseline = false;
    c->LastEventTime = kStart;
    AlertConfig* alerts = profile->GetAlertConfig();
    alerts->SetEmailEnabled(true);
    alerts->GetEmailAlert()->SetAddress("ops@example.com");
    // Saving gives the profile the file in which a poll stores its baseline. It also puts kStart
    // there, the value StoredBaseline() must still find after a failed poll.
    ASSERT_TRUE(profile->Write((base_ + "vxm_alrt\\lert0001.amp").c_str()));
    entry_.profile = profile;
    lstrcpynA(entry_.host_name, c->HostName, sizeof entry_.host_name);
  }
  void TearDown() override { MonitorRunning = 0; }
  // A fresh log and feeder for the next case of a table.
  void Restart() {
    EventLogFeeder::Get().Reset();
    DeleteFileA(log_.Path().c_str());
    // The previous poll moved the baseline on, for example to kStart + 9 after a poll at kStart +
    // 10. Without this the next case's records at kStart + 1 to 5 would count as already reported.
    Config().LastEventTime = kStart;
  }
  // Refers to the live profile, not to the copy that Poll makes. A poll stores the new baseline
  // here through the entry, so tests can read it afterwards.
  MonitorConfig& Config() { return *entry_.profile->GetMonitorConfig(); }
  // One poll as the dispatch makes it: on a copy of the settings.
  void Poll(uint32_t now) {
    MonitorConfig copy(Config());
    EXPECT_EQ(CheckNtEventLogAt(entry_, copy, &log_, queues_.get(), now), kProbeUp);
  }
  static void Write(const std::string& log, DWORD time, const std::string& source = "VexTestDisk",
                    WORD type = EVENTLOG_ERROR_TYPE, const std::string& machine = "") {
    RecordSpec spec;
    spec.time = time;
    spec.type = type;
    spec.source = source;
    // The time goes into the first string, so each record gets a description of its own, such as
    // "The service svc1800000003 stopped on HOSTA at noon."
    spec.strings = {"svc" + std::to_string(time), "HOSTA", "noon"};
    EventLogFeeder::Get().Write(log, spec, machine);
  }
  // A poll on a thread of its own, at kStart + 10.
  static DWORD WINAPI PollAtTen(void* self) {
    auto* test = static_cast<NtEventMonitor*>(self);
    MonitorConfig copy(test->Config());
    CheckNtEventLogAt(test->entry_, copy, &test->log_, test->queues_.get(), kStart + 10);
    return 0;
  }
  std::vector<LogEntry> Log() { return ReadLog(log_.Path()); }
  // The time field's number of every ACTION entry, in log order.
  Strings Reported() {
    Strings out;
    for (const LogEntry& e : Log()) {
      std::string time, state;
      for (auto& f : e) {
        // The field holds the number, a space and a readable clock text; only the part before the
        // space is kept.
        if (f.first == kLogTime) time = f.second.substr(0, f.second.find(' '));
        if (f.first == kLogState) state = f.second;
      }
      if (state == "ACTION") out.push_back(time);
    }
    return out;
  }
  // Returns the whole text of each spooled file with this extension, or an empty list if there is
  // none. The order is that in which the folder lists them, so callers must not rely on it.
  Strings Spooled(const char* extension) {
    Strings texts;
    WIN32_FIND_DATAA found;
    std::string folder = base_ + "vxm_alrt\\queue\\";
    HANDLE find = FindFirstFileA((folder + "*." + extension).c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return texts;
    do {
      std::ifstream in(folder + found.cFileName, std::ios::binary);
      std::stringstream s;
      s << in.rdbuf();
      texts.push_back(s.str());
    } while (FindNextFileA(find, &found));
    FindClose(find);
    return texts;
  }
  uint32_t StoredBaseline() {
    // Reads the file and not the profile in memory, so a test can check that both were updated.
    return GetPrivateProfileIntA("Monitor", "LastEventTime", 0, entry_.profile->FilePath);
  }

  static constexpr uint32_t kStart = 1'800'000'000;
  // Declared first and so destroyed last, after the log, the queues and the entry that work with
  // paths inside it.
  vxtest::TempFolder folder_;
  std::string base_;
  StatusLog log_;
  std::unique_ptr<AlertQueues> queues_;
  MonitorEntry entry_;
};

TEST_F(NtEventMonitor, EachMatchingRecordIsAnActionEntryWithAlertsAndOneRecovery) {
  AlertConfig* alerts = entry_.profile->GetAlertConfig();
  alerts->SetSnmpEnabled(true);
  alerts->SetPagerEnabled(true);
  PagerAlert* pager = alerts->GetPagerAlert();
  pager->SetNumber("5550100");
  pager->Range.Hours = 0;  // no hour admits it
  Write("Application", kStart + 1);
  Write("Application", kStart + 2, "VexTestOther");  // not a watched source
  Write("Application", kStart + 3);
  Write("System", kStart + 4);  // the System log has no sources here
  Write("Application", kStart + 5);
  Poll(kStart + 10);

  // Within one poll the newest record is reported first.
  EXPECT_EQ(Reported(), (Strings{"1800000005", "1800000003", "1800000001"}));
  EXPECT_EQ(g_recoveries.load(), 3);
  // No read at all, which is stronger than records being read and then dropped by the source
  // check.
  EXPECT_EQ(EventLogFeeder::Get().Reads("System"), 0);
  std::vector<LogEntry> log = Log();
  ASSERT_EQ(log.size(), 3u);
  char host[257] = "";
  gethostname(host, sizeof host - 1);
  time_t written = kStart + 5;
  std::string clock = ctime(&written);
  // ctime ends its text with a newline, which the log field does not have.
  clock.resize(clock.find('\n'));
  // log[0] belongs to the newest record. Its time field is the time of the event, kStart + 5, and
  // not that of the poll, kStart + 10. The pager has a detail line although its hours kept it from
  // being spooled.
  EXPECT_EQ(log[0], (LogEntry{{kLogHost, host},
                              {kLogDevice, "Local events"},
                              {kLogType, "NT Event"},
                              {kLogKind, "STATUS"},
                              {kLogState, "ACTION"},
                              {kLogDetail, "email ops@example.com"},
                              {kLogDetail, "snmp"},
                              {kLogDetail, "alph_page undelivered"},
                              {kLogTime, "1800000005 " + clock},
                              {kLogProfileId, "5401"},
                              {kLogMonitorState, "4 up"}}));

  Strings mails = Spooled("eap");
  ASSERT_EQ(mails.size(), 3u);
  EXPECT_EQ(Spooled("sap").size(), 3u);
  EXPECT_EQ(Spooled("pap").size(), 0u);
  // The mails come in no fixed order, so all three are searched for the one about the record at
  // kStart + 3.
  bool found = false;
  for (const std::string& mail : mails)
    found |= mail.find("Source:\tVexTestDisk") != std::string::npos &&
             mail.find("Type:\tError") != std::string::npos && mail.find("Category:\t0") != std::string::npos &&
             mail.find("The service svc1800000003 stopped on HOSTA at noon.") != std::string::npos;
  EXPECT_TRUE(found) << mails[0];
}

TEST_F(NtEventMonitor, SourcesAndTypeMask) {
  // The mask adds up the Windows type values: error 1, warning 2, information 4, audit success 8,
  // audit failure 16, so 31 admits all five. The last record has type 0x40, which is none of
  // these, and is reported in every row. With mask 10 the warning at + 3 and the audit success at
  // + 4 pass and the error at + 1 does not.
  struct {
    int32_t mask;
    bool all_sources;
    Strings reported;
    const char* why;
  } cases[] = {
      {31, false, {"1800000005", "1800000004", "1800000003", "1800000001"}, "every type, listed source"},
      {1, false, {"1800000005", "1800000001"}, "errors, and a type outside the five named"},
      {2 | 8, false, {"1800000005", "1800000004", "1800000003"}, "warnings and audit successes"},
      {1, true, {"1800000005", "1800000002", "1800000001"}, "every source"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Restart();
    Config().PortID = c.mask;
    Config().EventAllSources = c.all_sources;
    Write("Application", kStart + 1, "VexTestDisk", EVENTLOG_ERROR_TYPE);
    Write("Application", kStart + 2, "VexTestOther", EVENTLOG_ERROR_TYPE);
    Write("Application", kStart + 3, "VexTestDisk", EVENTLOG_WARNING_TYPE);
    Write("Application", kStart + 4, "VexTestDisk", EVENTLOG_AUDIT_SUCCESS);
    Write("Application", kStart + 5, "VexTestDisk", 0x40);
    Poll(kStart + 10);
    EXPECT_EQ(Reported(), c.reported);
  }
}

TEST_F(NtEventMonitor, AdvancedFilterDecidesOnTheDescriptionOfItsLog) {
  Config().EventFilter = std::make_unique<EventLogFilter>();
  EventLogFilter& filter = *Config().EventFilter;
  filter.Enabled = 1;
  filter.BoolOp = kJoinFirstOnly;
  filter.StrOp1 = kOpContains;
  filter.DataField1 = kFieldDescription;
  // The text spans an inserted string and the fixed words after it, so it can match only the
  // finished description and not the record's strings alone.
  lstrcpynA(filter.Param1, "svc1800000002 stopped", sizeof filter.Param1);
  // Both logs are now watched, so it is the filter and not the source list that drops the
  // Application record.
  Config().SysSources = {"VexTestDisk"};
  Write("Application", kStart + 1);
  Write("System", kStart + 2);
  Poll(kStart + 10);
  EXPECT_EQ(Reported(), (Strings{"1800000002"}));
}

TEST_F(NtEventMonitor, BaselineReportsEachRecordOnceAndARecordOfThePollSecondNextTime) {
  // A new monitor reports nothing written before its first poll.
  Write("Application", kStart - 50);
  Config().ResetBaseline = true;
  Poll(kStart);
  EXPECT_EQ(Reported(), Strings{});
  // A poll covers the times after the baseline and before its own second, then stores that second
  // less one. Records still arriving in the current second are thus left for the next poll.
  EXPECT_EQ(StoredBaseline(), kStart - 1);

  Write("Application", kStart + 9);
  Write("Application", kStart + 10);  // written in the second of the poll
  Poll(kStart + 10);
  EXPECT_EQ(Reported(), (Strings{"1800000009"}));
  // The previous poll left the baseline at kStart + 9, so the record at + 10 is newer and now
  // reported, while the one at + 9 is not repeated.
  Poll(kStart + 20);
  EXPECT_EQ(Reported(), (Strings{"1800000009", "1800000010"}));
  Poll(kStart + 30);
  EXPECT_EQ(Reported(), (Strings{"1800000009", "1800000010"}));
  EXPECT_EQ(StoredBaseline(), kStart + 29);
  EXPECT_EQ(Config().LastEventTime, kStart + 29);
}

TEST_F(NtEventMonitor, RecordsOfAnUnreachableMachineAreReportedOnceItAnswers) {
  const char* machine = "\\\\VEXOFFLINE";
  lstrcpynA(Config().EventHostName, machine, sizeof Config().EventHostName);
  EventLogFeeder::Get().SetUnreachable(machine, true);
  Write("Application", kStart + 5, "VexTestDisk", EVENTLOG_ERROR_TYPE, machine);
  Poll(kStart + 10);
  EXPECT_EQ(Reported(), Strings{});
  // A log that could not be read must not move the baseline, in memory or in the file. Otherwise
  // the record at + 5 would be older than the baseline by the time the machine answers.
  EXPECT_EQ(Config().LastEventTime, kStart);
  EXPECT_EQ(StoredBaseline(), kStart);

  EventLogFeeder::Get().SetUnreachable(machine, false);
  Poll(kStart + 20);
  EXPECT_EQ(Reported(), (Strings{"1800000005"}));
  // After a successful read the usual rule applies again: 20 less 1.
  EXPECT_EQ(Config().LastEventTime, kStart + 19);
}

TEST_F(NtEventMonitor, BaselineWriteWaitsForAnEditorHoldingTheProfileLock) {
  Write("Application", kStart + 5);
  HANDLE poll;
  {
    // Held until the end of the block, so the editor's change and save are complete before the
    // poll can store anything.
    ProfileWriteLock editor;
    // The editor changes the profile in memory and saves it whole.
    entry_.profile->SetDescription("Edited meanwhile");
    // The poll needs its own thread because this one holds the lock and has to watch the poll wait
    // for it.
    poll = CreateThread(nullptr, 0, &PollAtTen, this, 0, nullptr);
    ASSERT_NE(poll, nullptr);
    // A timeout is the expected result here: after half a second the poll is still waiting for the
    // lock.
    EXPECT_EQ(WaitForSingleObject(poll, 500), static_cast<DWORD>(WAIT_TIMEOUT)) << "the poll wrote past the lock";
    EXPECT_EQ(Config().LastEventTime, kStart);
    EXPECT_TRUE(entry_.profile->Write());
  }
  EXPECT_EQ(WaitForSingleObject(poll, 60000), static_cast<DWORD>(WAIT_OBJECT_0));
  CloseHandle(poll);
  // The poll's baseline, 10 less 1, and the editor's description must both be in the file. Had the
  // poll written back older settings, the description would be lost.
  EXPECT_EQ(StoredBaseline(), kStart + 9);
  char description[100] = "";
  GetPrivateProfileStringA("Profile", "Description", "", description, sizeof description, entry_.profile->FilePath);
  EXPECT_STREQ(description, "Edited meanwhile");
}

TEST_F(NtEventMonitor, RecordsLargerThanTheReadBufferAreStillRead) {
  RecordSpec spec;
  spec.time = kStart + 5;
  // A single string of 20000 characters makes the record outgrow the buffer. The small record
  // after it is newer, so it is reported first and the walk must still go on to the large one.
  spec.strings = {std::string(20000, 'x'), "HOSTA", "noon"};
  EventLogFeeder::Get().Write("Application", spec);
  Write("Application", kStart + 6);
  Poll(kStart + 10);
  EXPECT_EQ(Reported(), (Strings{"1800000006", "1800000005"}));
}

TEST_F(NtEventMonitor, DispatchRunsItWithTheSystemLogsAndAnswersUp) {
  // The system's own event log: Wine keeps no records, so the poll finds
  // none, reports nothing and moves the baseline on.
  SetEventLogApi(nullptr);
  Config().EventAllSources = true;
  Config().SysSources = {"VexTestDisk"};
  MonitorConfig copy(Config());
  ProbeSettings settings;
  settings.entry = &entry_;
  settings.log = &log_;
  settings.queues = queues_.get();
  char text[kProbeTextSize] = "0 OK";
  // Taken before the poll, so the poll's time is at least this. The new baseline is that time less
  // one, hence the + 1 in the final comparison.
  uint32_t before = static_cast<uint32_t>(time(nullptr));
  EXPECT_EQ(RunProbe(copy, entry_.host_name, 31, entry_.scratch, text, settings), kProbeUp);
  // The feeder goes back in at once, since the suite installs it only once and later tests need
  // it.
  SetEventLogApi(EventLogFeeder::Get().Api());
  EXPECT_STREQ(text, "0 OK");
  EXPECT_EQ(Reported(), Strings{});
  EXPECT_GE(Config().LastEventTime + 1, before);
}

TEST_F(NtEventMonitor, DamagedRecordsFromTheLogEndTheWalkWithoutHarm) {
  Config().EventAllSources = true;
  Config().PortID = 31;
  // The fixed seed repeats the same damage on every run, so a failing round can be reproduced.
  std::mt19937 random(541);
  for (int round = 0; round < 200; ++round) {
    Restart();
    for (int i = 0; i < 3; ++i) {
      RecordSpec spec;
      spec.time = kStart + 1 + i;
      spec.category = static_cast<WORD>(i);
      spec.strings = {"a", "", "c"};
      std::vector<char> bytes = alerttest::BuildRecord(spec);
      // One to six bytes are overwritten. About half the picks fall within the fixed header, where
      // the lengths and offsets are, and the rest anywhere in the record.
      for (int flips = 1 + static_cast<int>(random() % 6); flips > 0; --flips)
        bytes[random() % (random() % 2 ? sizeof(EVENTLOGRECORD) : bytes.size())] = static_cast<char>(random());
      // About a third of the records are also cut short, possibly down to nothing.
      if (random() % 3 == 0) bytes.resize(random() % bytes.size());
      EventLogFeeder::Get().WriteBytes("Application", bytes);
    }
    Poll(kStart + 10);
    // Only the upper limit is certain: damage may make a record fail the type or source check, but
    // three records can never give more than three entries.
    EXPECT_LE(Reported().size(), 3u);
  }
}

TEST_F(NtEventMonitor, TheEnginePollsItAndItStaysUp) {
  entry_.profile->GetAlertConfig()->SetEmailEnabled(false);
  Config().PollTime = 1;
  Config().PollTimeUnit = 0;
  Config().ResetBaseline = true;  // as for a profile just loaded
  Write("Application", static_cast<DWORD>(time(nullptr)) - 100);  // before the monitor started
  // Must be in the ini before the engine starts, so that the first poll does not wait for a
  // startup delay.
  WritePrivateProfileStringA("General", "StartupDelay", "0", (base_ + "vxm_alrt\\vxm_alrt.ini").c_str());
  MonitorEngine engine(base_, queues_.get(), &log_);
  ASSERT_TRUE(engine.Start({entry_.profile}));
  auto polled = [&] {
    // The engine's polls update these fields under the same lock, so reading them without it would
    // be a race.
    ProfileWriteLock lock;
    return !Config().ResetBaseline && Config().LastEventTime != 0;
  };
  // The unsigned difference of tick counts stays right even if the counter wraps during the wait.
  for (DWORD start = GetTickCount(); !polled() && GetTickCount() - start < 30000;) Sleep(50);
  ASSERT_TRUE(polled());
  uint32_t after_first_poll = static_cast<uint32_t>(time(nullptr));
  Write("Application", after_first_poll);
  for (DWORD start = GetTickCount(); Reported().empty() && GetTickCount() - start < 30000;) Sleep(100);
  // Only the new record is listed. The one from 100 seconds earlier was covered by the first poll,
  // which sets the baseline without reporting.
  EXPECT_EQ(Reported(), Strings{std::to_string(after_first_poll)});
  EXPECT_EQ(g_recoveries.load(), 1);
  MonitorEntryPtr entry = engine.FindEntry(entry_.profile.get());
  ASSERT_TRUE(entry);
  MonitorEntryView view = ViewMonitorEntry(*entry);
  // Reporting an event is not a failure: the monitor stays up and its last poll counts as good.
  EXPECT_EQ(view.monitor_state, static_cast<uint32_t>(kMonitorUp));
  EXPECT_EQ(view.last_poll_result, 1u);
  // The engine works with the fixture's entry, log and queues, so it has to stop before these are
  // destroyed.
  EXPECT_TRUE(engine.Stop(60000));
}

}  // namespace
