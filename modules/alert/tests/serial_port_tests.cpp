// SerialPort against the fake modem on COM42: answer waits and their ends,
// and the debug copy of the line.
#include "pager_test_support.h"

#include <thread>

#include "serial_port.h"

namespace {

using pagertest::PagerTest;
using vxalrt::SerialPort;

// Tests that read from the line share one order: open the port, reset the peers, tell the fake
// modem through Control what to send, then collect it with ReadUntil and check the byte count, the
// error and the answer found.
class SerialPortTest : public PagerTest {
 protected:
  std::string Port() const { return pagertest::StateValue("com_port"); }
};

TEST_F(SerialPortTest, PortThatDoesNotExistReadsAndWritesNothing) {
  SerialPort port("COM99");
  EXPECT_FALSE(port.IsOpen());
  EXPECT_NE(port.GetLastError(), 0u);
  char buffer[16];
  EXPECT_EQ(port.Write("ATZ\r"), 0u);
  EXPECT_EQ(port.Read(buffer, sizeof buffer, true), 0u);
  const char* answers[] = {"OK"};
  char found[16] = "x";
  // Starts at a value that is not expected back, so the 0 checked below proves that ReadUntil sets
  // the error even on a port that never opened.
  DWORD error = 99;
  EXPECT_EQ(port.ReadUntil(buffer, sizeof buffer, answers, 1, 1000, found, sizeof found, &error), 0u);
  EXPECT_EQ(error, 0u);
}

// The answer reported is the last of the list that arrived, whatever the
// order of the text.
TEST_F(SerialPortTest, LastAnswerInListOrderWins) {
  struct Case {
    std::vector<const char*> answers;
    const char* expected;
  };
  // OK precedes CONNECT in the text sent, so the first case reports CONNECT and the second, with
  // the list reversed, OK. In the third, BUSY and NO CARRIER never arrive and leave OK standing.
  for (const Case& c : {Case{{"OK", "CONNECT"}, "CONNECT"}, Case{{"CONNECT", "OK"}, "OK"},
                        Case{{"BUSY", "OK", "NO CARRIER"}, "OK"}}) {
    SerialPort port(Port().c_str());
    ASSERT_TRUE(port.IsOpen()) << port.GetLastError();
    pagertest::ResetPeers();
    ASSERT_EQ(pagertest::Control("send " + pagertest::Hex("\r\nOK\r\nCONNECT 9600\r\n")), "ok\n");
    char reply[2048], found[32];
    DWORD error = 99;
    DWORD n = port.ReadUntil(reply, sizeof reply, c.answers.data(), c.answers.size(), 10000, found, sizeof found,
                             &error);
    EXPECT_EQ(error, 0u);
    EXPECT_STREQ(found, c.expected);
    // The count leaves out the closing zero, and the reply keeps all the text around the answer.
    EXPECT_EQ(std::string(reply, n), "\r\nOK\r\nCONNECT 9600\r\n");
  }
}

TEST_F(SerialPortTest, SilentModemTimesOut) {
  SerialPort port(Port().c_str());
  ASSERT_TRUE(port.IsOpen());
  pagertest::ResetPeers();
  const char* answers[] = {"OK"};
  char reply[64], found[16];
  DWORD error = 0;
  EXPECT_EQ(port.ReadUntil(reply, sizeof reply, answers, 1, 1500, found, sizeof found, &error), 0u);
  EXPECT_EQ(error, vxalrt::kSerialTimedOut);
  // The buffer was not initialised, so ReadUntil itself must empty it when no answer comes.
  EXPECT_STREQ(found, "");
}

// A modem that floods the line fills the buffer, which keeps its zero.
TEST_F(SerialPortTest, FloodFillsTheBuffer) {
  SerialPort port(Port().c_str());
  ASSERT_TRUE(port.IsOpen());
  pagertest::ResetPeers();
  ASSERT_EQ(pagertest::Control("flood 3000"), "ok\n");
  const char* answers[] = {"OK"};
  char reply[65], found[16];
  // A guard byte just past the 64 bytes that ReadUntil is told of: 63 characters go to indexes 0
  // to 62, the zero to index 63, and index 64 must stay untouched.
  reply[64] = '!';
  DWORD error = 0;
  EXPECT_EQ(port.ReadUntil(reply, 64, answers, 1, 20000, found, sizeof found, &error), 63u);
  EXPECT_EQ(error, vxalrt::kSerialBufferFull);
  EXPECT_EQ(reply[63], '\0');
  EXPECT_EQ(reply[64], '!');
  EXPECT_EQ(std::string(reply), std::string(63, 'x'));
}

// A cancel or a stop of monitoring ends a wait long before its time-out.
TEST_F(SerialPortTest, CancelAndStopEndTheWait) {
  for (bool abort : {true, false}) {
    // Both flags are set afresh on each pass, since the first leaves the abort flag at 1, which
    // would end the second wait before the monitoring flag is tried.
    vxalrt::TestAlertAbort = 0;
    vxalrt::MonitorRunning = 1;
    SerialPort port(Port().c_str());
    ASSERT_TRUE(port.IsOpen());
    pagertest::ResetPeers();
    std::thread canceller([abort] {
      // The delay gives the main thread time to enter ReadUntil, so that the flag changes during
      // the wait.
      Sleep(300);
      if (abort)
        vxalrt::TestAlertAbort = 1;
      else
        vxalrt::MonitorRunning = 0;
    });
    const char* answers[] = {"OK"};
    char reply[64], found[16];
    DWORD error = 0;
    port.ReadUntil(reply, sizeof reply, answers, 1, 120000, found, sizeof found, &error);
    // A std::thread destroyed while still joinable ends the process.
    canceller.join();
    EXPECT_EQ(error, vxalrt::kSerialCancelled);
  }
  vxalrt::TestAlertAbort = 0;
}

TEST_F(SerialPortTest, SecondWatchThreadIsRefused) {
  SerialPort port(Port().c_str());
  ASSERT_TRUE(port.IsOpen());
  // Returns 7 only for a non-null argument, so the 7 from StopThread shows both that the thread
  // was given one and that its exit code comes back. The routine returns at once, so the second
  // start is refused even if the first thread has already finished.
  auto routine = [](void* arg) -> DWORD { return arg ? 7 : 0; };
  ASSERT_TRUE(port.StartThread(routine));
  EXPECT_FALSE(port.StartThread(routine));
  EXPECT_EQ(port.GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(port.StopThread(), 7u);
}

// The line's copy in in.txt and out.txt holds logins: none unless the module
// INI asks, then in the module folder with the password masked.
TEST_F(SerialPortTest, DebugCopyOnlyWhenSwitchedOnAndMasked) {
  std::string ini = folder_.file("vxm_alrt\\vxm_alrt.ini");
  // Off comes first, because files left by the pass with copying on would fail the check that none
  // exist.
  for (bool on : {false, true}) {
    WritePrivateProfileStringA(vxalrt::kSerialDebugSection, vxalrt::kSerialDebugKey, on ? "1" : "0", ini.c_str());
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, cwd);
    // A copy opened by bare name would land in this folder, where the checks below look for it.
    SetCurrentDirectoryA(folder_.path().c_str());
    {
      SerialPort port(Port().c_str());
      ASSERT_TRUE(port.IsOpen());
      port.SetDebugSecret("hunter2");
      pagertest::ResetPeers();
      port.Write("\x1bPG1hunter2\r");
      ASSERT_EQ(pagertest::Control("send " + pagertest::Hex("echo hunter2\r")), "ok\n");
      // The carriage return is the last byte sent, so the wait ends only after the whole password
      // has arrived.
      const char* answers[] = {"\r"};
      char reply[64], found[8];
      DWORD error = 0;
      port.ReadUntil(reply, sizeof reply, answers, 1, 10000, found, sizeof found, &error);
      EXPECT_EQ(error, 0u);
    }
    SetCurrentDirectoryA(cwd);
    EXPECT_FALSE(folder_.exists("in.txt"));
    EXPECT_FALSE(folder_.exists("out.txt"));
    EXPECT_EQ(folder_.exists("vxm_alrt\\out.txt"), on);
    EXPECT_EQ(folder_.exists("vxm_alrt\\in.txt"), on);
    if (on) {
      std::string out = folder_.read("vxm_alrt\\out.txt");
      std::string in = folder_.read("vxm_alrt\\in.txt");
      // Eight asterisks replace the seven letters of the password, so the mask does not show its
      // length. The carriage return that was sent stays, followed by the copy's own line end.
      EXPECT_EQ(out, "\x1bPG1********\r\r\n");
      EXPECT_EQ(in.find("hunter2"), std::string::npos);
      EXPECT_NE(in.find("echo ********"), std::string::npos);
    }
  }
}

}  // namespace
