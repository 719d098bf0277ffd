// E-mail alerts through a real SMTP server (aiosmtpd, started by the ctest
// fixture) and through scripted hostile servers of the test's own. This
// program runs from a folder of its own, so the VEXLANE.INI whose [eMail]
// settings it writes is nobody else's.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "alert_config.h"
#include "spool_queue.h"
#include "status_recorder.h"
#include "vx_testkit.h"
#include "vx_ui.h"

namespace {

using namespace vxalrt;
using alerttest::StatusRecorder;

// Polls the condition and runs this thread's messages between two looks, because the recording
// windows belong to this thread and get nothing while it sleeps. The unsigned subtraction keeps
// the timeout right when the tick count wraps.
bool WaitFor(const std::function<bool()>& done, int timeout_ms = 20000) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < static_cast<DWORD>(timeout_ms);) {
    if (done()) return true;
    vxtest::pump_messages(20);  // senders reach the recording windows of this thread
  }
  // One last look, for a condition that came true during the final pump.
  return done();
}

// The pattern may hold wildcards. Only existence counts, so the search handle is closed at the
// first hit.
bool AnyFile(const std::string& pattern) {
  WIN32_FIND_DATAA f;
  HANDLE h = FindFirstFileA(pattern.c_str(), &f);
  if (h == INVALID_HANDLE_VALUE) return false;
  FindClose(h);
  return true;
}

// A file that cannot be opened gives an empty string, which Messages() relies on to find the end
// of its list.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Mail {
  std::string to, subject, body;
};

// The server that the fixture started, as its state file describes it.
struct MailServer {
  // A missing state file leaves port 0 and an empty folder. SetUp takes port 0 to mean that no
  // server was started.
  MailServer() {
    port = GetPrivateProfileIntA("server", "port", 0, SMTP_STATE_FILE);
    char f[MAX_PATH] = "";
    GetPrivateProfileStringA("server", "folder", "", f, sizeof f, SMTP_STATE_FILE);
    folder = f;
  }
  std::vector<Mail> Messages() const {
    std::vector<Mail> out;
    // Messages are numbered from 1, and the first missing or empty file ends the list, so a gap in
    // the numbers would hide the later ones.
    for (int n = 1;; ++n) {
      std::string text = ReadAll(folder + "\\message_" + std::to_string(n) + ".eml");
      if (text.empty()) break;
      Mail m;
      size_t blank = text.find("\r\n\r\n");
      // Without a blank line the position is npos, and the whole text counts as headers with an
      // empty body.
      std::string head = text.substr(0, blank);
      m.body = blank == std::string::npos ? "" : text.substr(blank + 4);
      auto header = [&](const char* name) {
        // The line break in front of the name keeps "To: " from matching inside "Reply-To: ".
        size_t at = head.find(std::string("\r\n") + name + ": ");
        if (at == std::string::npos) return std::string();
        // Four is the length of the line break, the colon and the blank: for "To" the value starts
        // 6 characters after the match.
        at += strlen(name) + 4;
        // The last header has no line break left in head. find then gives npos, and the huge count
        // makes substr stop at the end of the string.
        return head.substr(at, head.find("\r\n", at) - at);
      };
      m.to = header("To");
      m.subject = header("Subject");
      out.push_back(m);
    }
    return out;
  }
  std::vector<Mail> MessagesTo(const std::string& address) const {
    std::vector<Mail> all = Messages(), out;
    // The To header holds the address in angle brackets. The whole header is compared, so a
    // message addressed to several recipients at once would not count.
    std::copy_if(all.begin(), all.end(), std::back_inserter(out), [&](const Mail& m) { return m.to == "<" + address + ">"; });
    return out;
  }
  // RCPT commands the server saw for the address.
  int Rcpts(const std::string& address) const {
    // A log line starts with the address, followed by a tab; what stands after the tab is ignored.
    std::istringstream log(ReadAll(folder + "\\rcpt.log"));
    int n = 0;
    for (std::string line; std::getline(log, line);)
      if (line.substr(0, line.find('\t')) == address) ++n;
    return n;
  }
  int port = 0;
  std::string folder;
};

// The program's [eMail] settings in this program's own VEXLANE.INI.
class MailSettings {
 public:
  explicit MailSettings(int port) {
    VXUI_GetConfigFilePath(path_);
    // A file left behind by an earlier run would add its own keys, so the settings start from
    // nothing.
    DeleteFileA(path_);
    std::string server = "127.0.0.1:" + std::to_string(port);
    WritePrivateProfileStringA("eMail", "SMTPServer", server.c_str(), path_);
    WritePrivateProfileStringA("eMail", "From", "vexlane@example.com", path_);
    WritePrivateProfileStringA("eMail", "ReplyTo", "vexlane@example.com", path_);
    WritePrivateProfileStringA("eMail", "Subject", "Weekly figures", path_);
    // Three null arguments flush the profile cache, so that Bytes() reads from the disk what was
    // just written.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, path_);
  }
  ~MailSettings() { DeleteFileA(path_); }
  std::string Bytes() const { return ReadAll(path_); }

 private:
  char path_[VXUI_PATH_LEN];
};

class EmailAlerts : public ::testing::Test {
 protected:
  // These switches are globals of the module, so each test sets them again and does not inherit
  // what the one before left. An ASSERT that fails here keeps the test body from running.
  void SetUp() override {
    ASSERT_NE(0, server.port) << "no SMTP server state in " << SMTP_STATE_FILE;
    MonitorRunning = 1;
    MonitoringDisabled = 0;
    LiveThreadCount = 0;
    AlertRetryCount = 3;
    TestAlertAbort = 0;
  }
  // The status recorders are locals of the test bodies and are gone by now, so the globals must
  // not keep their window handles.
  void TearDown() override {
    MonitorRunning = 0;
    TestStatusWindow = nullptr;
    AlertErrorsWindow = nullptr;
  }

  // Members are built in this order: settings takes its port from server, so server has to stay
  // first.
  MailServer server;
  MailSettings settings{server.port};
  vxtest::TempFolder base;
};

// Commas, semicolons and blanks all separate, so ", " is one separator and not two with an empty
// address between them.
TEST(EmailRecipients, SeparatorRunsCountOnceAndNoneIsEmpty) {
  struct Case {
    const char* address;
    std::vector<std::string> recipients;
  } cases[] = {
      {"a@x, b@y;c@z", {"a@x", "b@y", "c@z"}},
      {";,a@x;;b@y ", {"a@x", "b@y"}},
      {"a@x", {"a@x"}},
      {" ;, ", {}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.recipients, SplitRecipients(c.address)) << c.address;
}

TEST_F(EmailAlerts, ThreeRecipientsGetOneMessageEachAndTheSettingsStayAsTheyWere) {
  // Taken before the first send and compared after the last alert, which shows that an alert's own
  // subject does not travel through the INI file.
  const std::string before = settings.Bytes();
  EmailAlert alert;
  alert.SetAddress("a@x, b@y;c@z");
  alert.SetSubject("Disk low on web1");
  alert.SetMessage("free space 2%\r\n.bak files kept");
  ASSERT_TRUE(alert.Generate());
  for (const char* to : {"a@x", "b@y", "c@z"}) {
    auto mails = server.MessagesTo(to);
    ASSERT_EQ(1u, mails.size()) << to;
    EXPECT_EQ("Disk low on web1", mails[0].subject);
    // A line that starts with a dot arrives whole: doubled on the wire, undone by the server.
    EXPECT_EQ("free space 2%\r\n.bak files kept\r\n", mails[0].body);
  }
  // Without subject and message: the alert's defaults, still no INI write.
  EmailAlert bare;
  // Only the address is set, so the subject and body checked below are the ones a new alert
  // carries.
  bare.SetAddress("d@x");
  ASSERT_TRUE(bare.Generate());
  auto mails = server.MessagesTo("d@x");
  ASSERT_EQ(1u, mails.size());
  EXPECT_EQ("Vexlanes Alert", mails[0].subject);
  EXPECT_EQ("This message intentionally left blank.\r\n", mails[0].body);
  EXPECT_EQ(before, settings.Bytes());
  // The mail function alone: null subject means the program's.
  ASSERT_EQ(0, VXUI_SendMailBody(nullptr, "e@x", nullptr, nullptr, "body", nullptr, 2));
  mails = server.MessagesTo("e@x");
  ASSERT_EQ(1u, mails.size());
  EXPECT_EQ("Weekly figures", mails[0].subject);
  // No address at all: nothing is sent, and no error line either.
  StatusRecorder errors;
  AlertErrorsWindow = errors.window();
  // Generate reports false although nothing went wrong on the wire, so the error window must stay
  // empty.
  EXPECT_FALSE(EmailAlert().Generate());
  EXPECT_TRUE(errors.lines().empty());
}

TEST_F(EmailAlerts, ARefusedRecipientIsRetriedAloneAndTheOthersGetOneMessage) {
  StatusRecorder errors;
  AlertErrorsWindow = errors.window();
  AlertQueues queues(base.path().c_str(), nullptr);
  // Short pauses let all three attempts finish well within the 20 seconds of WaitFor.
  queues.SetPauses({20, 10, 50});
  EmailAlert alert;
  alert.SetAddress("ok1@x;refuse-one@y,ok2@z");
  alert.SetProfileName("Web farm");
  queues.GetEmailQueue().Enqueue(alert);
  queues.StartSenders();
  // Three is the AlertRetryCount from SetUp: it counts the attempts in all, the first included.
  ASSERT_TRUE(WaitFor([&] { return server.Rcpts("refuse-one@y") == 3; }));
  // The spool file goes only after the last attempt, so its absence tells that the queue has given
  // up on the alert.
  ASSERT_TRUE(WaitFor([&] { return !AnyFile(queues.Folder() + "\\lert*.eap"); }));
  ASSERT_TRUE(queues.StopSenders(10000));
  // Counted again once the senders have stopped, to catch a fourth attempt. A count of 1 for the
  // other two shows that the retries left them out.
  EXPECT_EQ(3, server.Rcpts("refuse-one@y"));
  EXPECT_EQ(1, server.Rcpts("ok1@x"));
  EXPECT_EQ(1, server.Rcpts("ok2@z"));
  ASSERT_EQ(1u, server.MessagesTo("ok2@z").size());
  EXPECT_EQ("This message intentionally left blank.\r\n", server.MessagesTo("ok2@z")[0].body);
  auto lines = errors.lines();
  // One error line for each of the three failed attempts.
  ASSERT_EQ(3u, lines.size());
  for (const auto& l : lines) {
    EXPECT_EQ(3u, l.code);
    EXPECT_EQ(5026u, l.message);
    EXPECT_EQ("Email alert generation failed", l.text);
    EXPECT_EQ("Web farm", l.title);
  }
}

TEST_F(EmailAlerts, ARefusedTestShowsItsLinesAndIsNotRetried) {
  StatusRecorder window;
  TestStatusWindow = window.window();
  // Other mail sent meanwhile keeps the program's subject: the settings
  // file holds it all through the send.
  const std::string before = settings.Bytes();
  int changed = 0;
  // Adds 1 for each progress report during which the file differs from its first state. The check
  // for 0 below thus covers the time of the send and not just its end.
  window.on_progress = [&] { changed += settings.Bytes() != before; };
  AlertQueues queues(base.path().c_str(), nullptr);
  queues.SetPauses({20, 10, 50});
  queues.StartSenders();
  AlertConfig config;
  config.SetEmailEnabled(true);
  config.GetEmailAlert()->SetAddress("refuse-test@y");
  config.GetEmailAlert()->SetProfileName("Test Email");
  config.SendAlerts(true, queues);
  // Progress lines are among the texts too, so the count alone would not tell that the test has
  // ended; the last text must be the close line.
  ASSERT_TRUE(WaitFor([&] { return window.texts().size() >= 5 && window.texts().back() == "<close 1>"; }));
  // Gives an unwanted retry time to show: with pauses of at most 50 it would reach the server in
  // these 300 ms and raise the RCPT count to 2.
  Sleep(300);
  ASSERT_TRUE(queues.StopSenders(10000));
  std::vector<std::string> texts;
  bool progress = false;
  for (const auto& l : window.lines()) {
    // Message 2123 marks the mail function's progress lines. They are noted by a flag and kept out
    // of the exact list compared below.
    if (l.message == 2123) progress = true;
    else texts.push_back(l.text);
  }
  EXPECT_TRUE(progress);  // the mail function's own lines reach the test window
  EXPECT_EQ(0, changed);
  EXPECT_EQ((std::vector<std::string>{"<open 1>", "Generating email alert!", "Email alert generation failed",
                                      "Email alert done.", "<close 1>"}),
            texts);
  EXPECT_EQ(1, server.Rcpts("refuse-test@y"));
}

TEST_F(EmailAlerts, SpoolFilesOfAStoppedModuleAreDeliveredAfterARestart) {
  {
    // The block ends this first set of queues before the second is made, so the alerts can pass
    // between them only through the spool files.
    AlertQueues before(base.path().c_str(), nullptr);  // monitoring runs, the senders never start
    for (const char* to : {"restart1@x", "restart2@x"}) {
      EmailAlert a;
      a.SetAddress(to);
      a.SetMessage(to);
      before.GetEmailQueue().Enqueue(a);
    }
  }
  ASSERT_TRUE(AnyFile(base.path() + "\\vxm_alrt\\queue\\lert0001.eap"));
  MonitorRunning = 1;
  AlertQueues after(base.path().c_str(), nullptr);
  after.SetPauses({20, 10, 50});
  after.StartSenders();
  // Waits for the alert that was queued last; the first must then have arrived as well.
  ASSERT_TRUE(WaitFor([&] { return server.MessagesTo("restart2@x").size() == 1; }));
  ASSERT_TRUE(after.StopSenders(10000));
  ASSERT_EQ(1u, server.MessagesTo("restart1@x").size());
  EXPECT_EQ("restart1@x\r\n", server.MessagesTo("restart1@x")[0].body);
  EXPECT_FALSE(AnyFile(base.path() + "\\vxm_alrt\\queue\\lert*.eap"));
}

// A server of the test's own that refuses at one step of the conversation.
enum Step { kGreeting, kHello, kMailFrom, kRcpt, kData, kEndOfData, kCut };

// Plays the server's side of one SMTP conversation and answers with an error at the chosen step,
// otherwise with success. After a refusal it keeps listening, so the client can still send QUIT.
void Scripted(SOCKET s, Step refuse) {
  using vxtest::LoopbackServer;
  if (refuse == kCut) return;  // accepted and closed at once
  LoopbackServer::send_all(s, refuse == kGreeting ? "554 Go away\r\n" : "220 hello\r\n");
  // EHLO, MAIL, RCPT, DATA and QUIT take five rounds; the limit of 12 ends a conversation that
  // goes on without QUIT.
  for (int round = 0; round < 12; ++round) {
    std::string line = LoopbackServer::receive(s, "\r\n", 4096, 5000);
    if (line.empty()) return;
    std::string verb = line.substr(0, 4);
    std::string reply = "250 OK\r\n";
    if (verb == "EHLO" || verb == "HELO") reply = refuse == kHello ? "500 No\r\n" : "250 hi\r\n";
    else if (verb == "MAIL") reply = refuse == kMailFrom ? "550 Not you\r\n" : reply;
    else if (verb == "RCPT") reply = refuse == kRcpt ? "550 No such user\r\n" : reply;
    else if (verb == "DATA") {
      if (refuse == kData) reply = "554 No data\r\n";
      else {
        LoopbackServer::send_all(s, "354 Go ahead\r\n");
        // The message is read up to the lone dot in one piece, so that its lines are not taken for
        // commands.
        LoopbackServer::receive(s, "\r\n.\r\n", 1 << 20, 5000);
        reply = refuse == kEndOfData ? "554 Rejected\r\n" : reply;
      }
    } else if (verb == "QUIT") {
      LoopbackServer::send_all(s, "221 bye\r\n");
      return;
    }
    LoopbackServer::send_all(s, reply);
  }
}

TEST(MailFunction, RefusalsAtEveryStepCutAndSilentServersFail) {
  for (Step step : {kGreeting, kHello, kMailFrom, kRcpt, kData, kEndOfData, kCut}) {
    vxtest::LoopbackServer peer([step](SOCKET s) { Scripted(s, step); }, 1);
    MailSettings settings(peer.port());
    const int result = VXUI_SendMailBody(nullptr, "ops@example.com", "s", nullptr, "b", nullptr, 2);
    EXPECT_NE(0, result) << step;
    // For the cut connection any failure will do, while the six refusals must all give result 3.
    if (step != kCut) {
      EXPECT_EQ(3, result) << step;
    }
  }
  // A server that never answers: the abort flag ends the wait.
  vxtest::LoopbackServer silent([](SOCKET s) { vxtest::LoopbackServer::receive(s, "\x01", 1 << 20, 10000); }, 1);
  MailSettings settings(silent.port());
  volatile LONG abort = 0;
  std::thread cancel([&] {
    // Time for the send to connect and begin its wait, so that the flag interrupts a wait already
    // under way.
    Sleep(300);
    abort = 1;
  });
  // The silent server holds the connection for up to 10 seconds, and result 4 tells an abort from
  // the refusals' 3.
  EXPECT_EQ(4, VXUI_SendMailBody(nullptr, "ops@example.com", "s", nullptr, "b", &abort, 2));
  cancel.join();
  // Settings or an address that cannot go into a command: nothing is sent.
  EXPECT_EQ(1, VXUI_SendMailBody(nullptr, "ops@example.com\r\nRCPT TO:<x@y>", "s", nullptr, "b", nullptr, 2));
}

}  // namespace
