// The spool queues: file numbering, delivery order, retries, test alerts,
// purges and the stop, with delivery functions that record what they get.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "alert_config.h"
#include "spool_queue.h"
#include "vx_testkit.h"

namespace {

using namespace vxalrt;

// The two recorders fill this in different ways. For audio, message holds the wave file's name and
// retry_count is 0 for a spooled alert, since no count is read from its file.
struct Delivery {
  std::string message;
  int retry_count;  // RetryCount of the file delivered; -1 for a test alert
};

// Guards the two variables below: senders record on their own threads while the test thread reads
// and resets.
std::mutex g_mutex;
std::vector<Delivery> g_deliveries;
bool g_succeed = true;

// Serves e-mail and pager alerts, whose retry counts sit in different sections of the spool file.
// The count is read during the delivery, while the file still exists. An alert without a file path
// is a test alert and gets -1.
template <class Alert>
bool Record(Alert& a) {
  const char* file = a.GetFilePath();
  const char* section = std::is_same_v<Alert, EmailAlert> ? "EmailServer" : "PagerServer";
  std::lock_guard<std::mutex> lock(g_mutex);
  g_deliveries.push_back({a.GetMessage() ? a.GetMessage() : "", file ? ReadProfileInt(section, "RetryCount", 0, file) : -1});
  return g_succeed;
}

// Reports success whatever g_succeed says, so audio alerts are not retried here.
bool RecordAudio(AudioAlert& a) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_deliveries.push_back({a.GetFile() ? a.GetFile() : "", a.GetFilePath() ? 0 : -1});
  return true;
}

// Returns a copy made under the lock, so a test can index it while a sender appends.
std::vector<Delivery> Deliveries() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_deliveries;
}

size_t DeliveryCount() { return Deliveries().size(); }

// Polls every 10 ms on the calling thread, so done must do its own locking. The unsigned
// subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 gives 32. The check
// after the loop catches a condition that came true during the last sleep.
bool WaitFor(const std::function<bool()>& done, int timeout_ms = 15000) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < static_cast<DWORD>(timeout_ms); Sleep(10))
    if (done()) return true;
  return done();
}

// The fixed sleeps in the tests, 100 ms and up, are meant to outlast these pauses; raising the
// values weakens every "nothing more was delivered" check.
const SenderPauses kQuick{20, 10, 30};

class SpoolQueues : public ::testing::Test {
 protected:
  // Also called by hand between the cases of the retry test. It resets the shared settings and the
  // record but leaves the folder's files alone.
  void SetUp() override {
    MonitorRunning = 1;
    MonitoringDisabled = 0;
    LiveThreadCount = 0;
    AlertRetryCount = 3;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_deliveries.clear();
    g_succeed = true;
  }
  void TearDown() override { MonitorRunning = 0; }

  std::string Spool(const std::string& name) const { return folder.file(name); }
  bool Exists(const std::string& name) const { return folder.exists(name); }
  void SpoolMail(const std::string& name, const char* message) const { WriteMail(Spool(name), message); }
  // A complete e-mail spool file with the message.
  static void WriteMail(const std::string& path, const char* message) {
    // ASSERT_TRUE needs a function returning void, and its failure leaves only this helper, not
    // the test that called it.
    EmailAlert a;
    a.SetAddress("ops@example.com");
    a.SetMessage(message);
    ASSERT_TRUE(a.Write(path.c_str()));
  }
  // The pattern is relative to the test folder, but the results are bare file names. They are
  // sorted because the search promises no order. No match or a missing folder gives an empty list.
  std::vector<std::string> Files(const char* pattern = "*") const {
    std::vector<std::string> out;
    WIN32_FIND_DATAA f;
    HANDLE h = FindFirstFileA(Spool(pattern).c_str(), &f);
    if (h == INVALID_HANDLE_VALUE) return out;
    do {
      if (!(f.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) out.push_back(f.cFileName);
    } while (FindNextFileA(h, &f));
    FindClose(h);
    std::sort(out.begin(), out.end());
    return out;
  }

  vxtest::TempFolder folder;
};

TEST_F(SpoolQueues, NumbersFollowTheHighestAndWrapToTheLowestFree) {
  // Gaps below the highest number are left alone: 7 and 12 give 13. Only when 9999 is taken does
  // the search restart from the bottom, so with 0, 1 and 3 present it gives 2, then skips 3 and
  // gives 4.
  struct Case {
    std::vector<std::string> present;
    std::vector<std::string> next;  // names of successive enqueues
  } cases[] = {
      {{}, {"lert0000.eap", "lert0001.eap"}},
      {{"lert0007.eap", "lert0012.eap"}, {"lert0013.eap", "lert0014.eap"}},
      {{"lert9999.eap"}, {"lert0000.eap", "lert0001.eap"}},
      {{"lert0000.eap", "lert0001.eap", "lert0003.eap", "lert9999.eap"}, {"lert0002.eap", "lert0004.eap"}},
      {{"lert0005.aap", "lert0003.eap"}, {"lert0004.eap"}},  // other kinds keep their own numbers
  };
  for (const Case& c : cases) {
    vxtest::TempFolder f;
    for (const std::string& name : c.present) WriteMail(f.file(name), "x");
    // This queue is never started, so no sender removes the files being counted.
    AlertQueue<EmailAlert> queue(kEmailSpool, f.path().c_str(), &Record<EmailAlert>);
    for (const std::string& expected : c.next) {
      EmailAlert alert;
      alert.SetMessage("new");
      queue.Enqueue(alert);
      EXPECT_STREQ(f.file(expected).c_str(), alert.GetFilePath()) << c.present.size();
      EXPECT_TRUE(EmailAlert::IsFileComplete(f.file(expected).c_str())) << expected;
    }
  }
  // No folder: nothing is spooled, and the caller's alert keeps no path.
  AlertQueue<EmailAlert> lost(kEmailSpool, folder.file("missing").c_str(), &Record<EmailAlert>);
  EmailAlert alert;
  EXPECT_EQ(0, lost.Enqueue(alert));
  EXPECT_EQ(nullptr, alert.GetFilePath());
}

TEST_F(SpoolQueues, SpooledAlertsAreDeliveredInNumberOrderAndIncompleteOnesKept) {
  // Written out of number order, so creation order cannot pass for number order.
  SpoolMail("lert0011.eap", "third");
  SpoolMail("lert0002.eap", "first");
  SpoolMail("lert0005.eap", "half-written");
  // A null value deletes the key, and a file without TestMode counts as incomplete.
  WritePrivateProfileStringA("Email", "TestMode", nullptr, Spool("lert0005.eap").c_str());
  SpoolMail("lert0009.eap", "second");
  AlertQueue<EmailAlert> queue(kEmailSpool, folder.path().c_str(), &Record<EmailAlert>);
  queue.SetPauses(kQuick);
  ASSERT_TRUE(queue.Start());
  ASSERT_TRUE(WaitFor([] { return DeliveryCount() >= 3; }));
  // A delivery is recorded before its file is deleted, so the count alone does not show that the
  // files are gone.
  ASSERT_TRUE(WaitFor([&] { return Files().size() == 1; }));
  auto d = Deliveries();
  ASSERT_EQ(3u, d.size());
  EXPECT_EQ("first", d[0].message);
  EXPECT_EQ("second", d[1].message);
  EXPECT_EQ("third", d[2].message);
  EXPECT_EQ(std::vector<std::string>{"lert0005.eap"}, Files());
  // A new alert is found at the next scan.
  EmailAlert later;
  later.SetMessage("fourth");
  queue.Enqueue(later);
  ASSERT_TRUE(WaitFor([] { return DeliveryCount() == 4; }));
  EXPECT_EQ("fourth", Deliveries()[3].message);
}

TEST_F(SpoolQueues, FailedAlertsAreRetriedUpToTheRetryCount) {
  struct Case {
    // Counts attempts in total, not extra ones: 3 gives files marked 0, 1 and 2. Zero still allows
    // one attempt, the same as 1.
    uint32_t retry_count;
    std::vector<int> seen;  // RetryCount of each attempt's file
  } cases[] = {{3, {0, 1, 2}}, {1, {0}}, {0, {0}}, {2, {0, 1}}};
  for (const Case& c : cases) {
    // Must come before the next two assignments, since it puts the retry count back to 3 and
    // g_succeed back to true.
    SetUp();
    AlertRetryCount = c.retry_count;
    g_succeed = false;
    SpoolMail("lert0001.eap", "down");
    {
      AlertQueue<EmailAlert> queue(kEmailSpool, folder.path().c_str(), &Record<EmailAlert>);
      queue.SetPauses(kQuick);
      ASSERT_TRUE(queue.Start());
      ASSERT_TRUE(WaitFor([&] { return DeliveryCount() >= c.seen.size() && Files().empty(); })) << c.retry_count;
      Sleep(200);  // no further attempt follows
    }
    std::vector<int> seen;
    for (const Delivery& d : Deliveries()) seen.push_back(d.retry_count);
    EXPECT_EQ(c.seen, seen) << c.retry_count;
  }
}

TEST_F(SpoolQueues, TestAlertsGoFirstAndWhileMonitoringIsDisabled) {
  AudioAlert spooled;
  spooled.SetFile("spooled.wav");
  ASSERT_TRUE(spooled.Write(Spool("lert0001.aap").c_str()));
  AlertQueue<AudioAlert> queue(kAudioSpool, folder.path().c_str(), &RecordAudio);
  queue.SetPauses(kQuick);
  AudioAlert test;
  test.SetFile("test.wav");
  AudioAlert second;
  second.SetFile("ignored.wav");
  queue.SendTest(test);
  queue.SendTest(second);  // one test of a kind at a time
  // Set before Start, so the sender never sees the spooled alert while delivery is allowed.
  MonitoringDisabled = 1;
  ASSERT_TRUE(queue.Start());
  ASSERT_TRUE(WaitFor([] { return DeliveryCount() == 1; }));
  Sleep(150);
  ASSERT_EQ(1u, DeliveryCount());  // the spooled one waits while disabled
  EXPECT_EQ("test.wav", Deliveries()[0].message);
  EXPECT_EQ(-1, Deliveries()[0].retry_count);
  EXPECT_TRUE(Exists("lert0001.aap"));
  MonitoringDisabled = 0;
  ASSERT_TRUE(WaitFor([] { return DeliveryCount() == 2; }));
  EXPECT_EQ("spooled.wav", Deliveries()[1].message);
  ASSERT_TRUE(WaitFor([&] { return !Exists("lert0001.aap"); }));
  // A test is delivered before spooled alerts already loaded.
  ASSERT_TRUE(queue.Stop(5000));
  // Both alerts are put in place while the sender is stopped, so the order seen is the sender's
  // choice and not a matter of timing.
  spooled.Write(Spool("lert0002.aap").c_str());
  queue.SendTest(second);
  ASSERT_TRUE(queue.Start());
  ASSERT_TRUE(WaitFor([] { return DeliveryCount() == 4; }));
  EXPECT_EQ("ignored.wav", Deliveries()[2].message);
  EXPECT_EQ("spooled.wav", Deliveries()[3].message);
}

TEST_F(SpoolQueues, PurgeDeletesOnlyItsKindAndDropsLoadedAlerts) {
  AudioAlert a;
  a.Write(Spool("lert0001.aap").c_str());
  a.Write(Spool("lert0002.aap").c_str());
  SpoolMail("lert0001.eap", "mail");
  folder.write("lert0003.aap", "[Audio]\r\nPlayMode=1\r\n");  // incomplete ones go too
  AlertQueue<AudioAlert> queue(kAudioSpool, folder.path().c_str(), &RecordAudio);
  queue.SetPauses(kQuick);
  MonitoringDisabled = 1;  // loaded at the start, not delivered
  ASSERT_TRUE(queue.Start());
  queue.PurgeSpool();
  EXPECT_EQ(std::vector<std::string>{"lert0001.eap"}, Files());
  Sleep(100);
  MonitoringDisabled = 0;
  Sleep(300);
  EXPECT_EQ(0u, DeliveryCount());
  // Numbering starts again from the files that are left.
  AudioAlert next;
  // Without the purge the next number would be 0004. Only the path is checked, as the running
  // sender may already have taken the file.
  queue.Enqueue(next);
  EXPECT_STREQ(Spool("lert0000.aap").c_str(), next.GetFilePath());
}

TEST_F(SpoolQueues, StoppingJoinsEverySenderAndLaterAlertsAreDropped) {
  {
    AlertQueues queues(folder.path().c_str(), &Record<PagerAlert>);
    queues.SetPauses({1000, 1000, 5000});  // the product's pauses: a stop must not wait them out
    queues.StartSenders();
    // Read without waiting, so the senders must be counted by the time StartSenders returns.
    EXPECT_EQ(4, LiveThreadCount.load());
    EXPECT_TRUE(queues.StopSenders(10000));
    EXPECT_EQ(0, LiveThreadCount.load());
    // StopSenders clears this flag itself, which is why the second half has to set it again.
    EXPECT_EQ(0u, MonitorRunning.load());
    EmailAlert late;
    EXPECT_EQ(0, queues.GetEmailQueue().Enqueue(late));
    EXPECT_TRUE(Files("vxm_alrt\\queue\\*").empty());
    EXPECT_EQ(nullptr, late.GetFilePath());
  }
  // A queue destroyed while monitoring still runs ends its sender first, so
  // no sender runs on in unloaded code.
  MonitorRunning = 1;
  {
    AlertQueue<EmailAlert> queue(kEmailSpool, folder.path().c_str(), &Record<EmailAlert>);
    ASSERT_TRUE(queue.Start());
    EXPECT_EQ(1, LiveThreadCount.load());
  }
  EXPECT_EQ(0, LiveThreadCount.load());
}

TEST_F(SpoolQueues, PagerMessagesKeepTheirLineBreaksThroughTheSpool) {
  AlertQueue<PagerAlert> queue(kPagerSpool, folder.path().c_str(), &Record<PagerAlert>);
  queue.SetPauses(kQuick);
  PagerAlert alert;
  // The text imitates keys and a section of the spool file, and ends in a literal backslash and n
  // that must not come back as a line break.
  alert.SetMessage("Event 7\r\nMode=1\r\n[Pager]\r\nNumber=555\\n");
  queue.Enqueue(alert);
  const std::string file = alert.GetFilePath();
  // The alert's own values must be found, not the 1 and 555 inside the message. This is read
  // before Start because a delivered file is deleted.
  EXPECT_EQ("0", ReadProfileString("Pager", "Mode", "", file.c_str(), 100));
  EXPECT_EQ("<mt>", ReadProfileString("Pager", "Number", "", file.c_str(), 100));
  ASSERT_TRUE(queue.Start());
  ASSERT_TRUE(WaitFor([] { return DeliveryCount() == 1; }));
  EXPECT_EQ("Event 7\r\nMode=1\r\n[Pager]\r\nNumber=555\\n", Deliveries()[0].message);
}

TEST_F(SpoolQueues, SendAlertsHandsEachEnabledKindToItsQueue) {
  AlertQueues queues(folder.path().c_str(), &Record<PagerAlert>);
  AlertConfig config;
  config.SetEmailEnabled(true);
  config.SetAudioEnabled(true);
  // The flags are global and may be left over from other tests. No sender is started here, so the
  // ones SendAlerts sets stay set.
  for (auto& flag : TestAlertPending) flag = 0;
  TestAlertAbort = 1;
  config.SendAlerts(true, queues);
  EXPECT_EQ(0, TestAlertAbort);
  EXPECT_EQ(1u, TestAlertPending[kEmailKind].load());
  EXPECT_EQ(1u, TestAlertPending[kAudioKind].load());
  EXPECT_EQ(0u, TestAlertPending[kPagerKind].load());
  EXPECT_EQ(0u, TestAlertPending[kSnmpKind].load());
  EXPECT_TRUE(Files("vxm_alrt\\queue\\*").empty());  // tests are never spooled
  config.SendAlerts(false, queues);
  EXPECT_EQ((std::vector<std::string>{"lert0000.aap", "lert0000.eap"}), Files("vxm_alrt\\queue\\*"));
  // The earlier test send must not leave its mark on the alerts spooled afterwards.
  EXPECT_EQ("0", ReadProfileString("Email", "TestMode", "", Spool("vxm_alrt\\queue\\lert0000.eap").c_str(), 10));
}

}  // namespace
