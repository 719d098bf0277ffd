// Alphanumeric (TAP) and numeric paging through the fake modem on COM42:
// what the modem and the paging terminal received, the status lines and
// the result.
#include "pager_test_support.h"

#include <thread>

#include "pager_alert.h"

namespace {

using pagertest::CountEvents;
using pagertest::HasEvent;
using pagertest::PagerTest;
using vxalrt::PagerAlert;
using Lines = std::vector<std::string>;

// Checks paging from both ends. A test gives the fake modem a scenario with ResetPeers, runs
// Generate on an alert, then compares the status lines gathered in errors_ with the events the
// modem and terminal recorded. Status lines pile up over a test, so a loop notes their count
// before each case and compares only what came after. In the expected lines the digit before the
// colon is 3 for an error and 1 otherwise.
class ModemPagingTest : public PagerTest {
 protected:
  // A queued alphanumeric page by modem, as a profile sets it up.
  PagerAlert TapAlert() {
    PagerAlert a;
    a.SetModemDelivery();
    a.SetAlphanumeric();
    a.SetPortName(pagertest::StateValue("com_port").c_str());
    a.SetLineFormat(8, 0, 0);
    a.SetNumber("555-1234");
    a.SetDialDelay(20);
    // The logon event and ExpectNoPassword look for this same text, so the three must change
    // together.
    a.SetAlphaPassword("hunter2");
    // The ID and the message hold characters that the sender has to drop: the block must carry 123
    // and Diskfull.
    a.SetPagerID("12-3 x");
    a.SetMessage("Disk\r\nfull");
    a.SetProfileName("Web server");
    return a;
  }
  Lines Head() { return {"1:Initializing " + pagertest::StateValue("com_port") + ".", "1:Initializing Modem..."}; }
  // Takes the first list by value, so shared beginnings such as connect stay unchanged.
  static Lines Join(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
  // The status lines never carry the paging password.
  void ExpectNoPassword() {
    for (const std::string& line : errors_.Lines()) EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
  }
};

TEST_F(ModemPagingTest, TapChecksumAndFilters) {
  // Three checksum characters and the terminating null.
  char sum[4];
  // The literal is split after \x02 because a hex escape would swallow the digits that follow it.
  std::string block = "\x02" "1234\rHi\r\x03";
  EXPECT_TRUE(PagerAlert::TapChecksum(block.data(), block.size(), sum));
  // The bytes add up to 410 = 0x19A. Each of the three hex digits is added to '0', so 1, 9 and 10
  // give "19:".
  EXPECT_STREQ(sum, "19:");
  // Bytes of 128 and above count as negative values.
  std::string high = "\x02\xe9\x03";
  PagerAlert::TapChecksum(high.data(), high.size(), sum);
  // The low twelve bits, F, E and E, give '?', '>' and '>'. With unsigned bytes the sum would be
  // 238 = 0x0EE and the text "0>>".
  EXPECT_STREQ(sum, "?>>");  // 2 - 23 + 3 = -18 = 0xFFEE
  std::string id = "12-3 x#*,9";
  // Digits, '#', '*' and ',' stay; the hyphen, the space and the letter go.
  EXPECT_EQ(PagerAlert::KeepDialDigits(id), "123#*,9");
  std::string text = "Disk\r\nfull\n";
  EXPECT_EQ(PagerAlert::StripLineBreaks(text), "Diskfull");
}

// Each case ends with the sender's status lines and its result; the modem
// and terminal record what reached them.
TEST_F(ModemPagingTest, TapCases) {
  struct Case {
    const char* name;
    const char* scenario;
    Lines tail;  // the lines after "Initializing Modem..."
    bool result;
  };
  // The lines of the two stages of a good page. A failing case takes connect, or only its first
  // line, and adds the error, which shows how far the page came. The texts are compared letter for
  // letter, spelling included.
  const Lines connect = {"1:Dialing Service Provider.", "1:Logging In..."};
  const Lines sent = {"1:Preparing to send page.", "1:Sending page...", "1:Waiting for Confimation...",
                      "1:Page successfully sent"};
  const Case cases[] = {
      {"ok on the second init", "init_ok_from=2", Join(connect, sent), true},
      {"busy", "dial=BUSY",
       {"1:Dialing Service Provider.", "3:Error Connecting to Service: BUSY", "1:Page Aborted"},
       false},
      {"no dial tone", "dial=NO_DIALTONE",
       {"1:Dialing Service Provider.", "3:Error Connecting to Service: NO DIALTONE", "1:Page Aborted"},
       false},
      {"never prompts", "prompt=never", Join(connect, {"3:Error Getting Login Prompt", "1:Page Aborted"}), false},
      {"prompt with connect", "prompt=withconnect", Join(connect, sent), true},
      {"logon refused", "logon=refuse", Join(connect, {"3:Login Refused", "1:Page Aborted"}), false},
      {"go-ahead split over two reads", "logon=split", Join(connect, sent), true},
      {"block abandoned", "block=rs",
       Join(connect, {"1:Preparing to send page.", "1:Sending page...", "1:Waiting for Confimation...",
                      "3:Page Refused by Server", "1:Page Aborted"}),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pagertest::ResetPeers(c.scenario);
    // errors_ still holds the lines of the earlier cases, and this count cuts them off.
    size_t before = errors_.Lines().size();
    PagerAlert a = TapAlert();
    EXPECT_EQ(a.Generate(), c.result);
    Lines lines = errors_.Lines();
    EXPECT_EQ(Lines(lines.begin() + static_cast<long>(before), lines.end()), Join(Head(), c.tail));
    for (const std::string& t : errors_.Titles()) EXPECT_EQ(t, "Web server");
    auto events = pagertest::RecordEndingWith("cmd:ATH0");
    // Fatal, because events.back() below needs at least one event.
    ASSERT_FALSE(events.empty());

    // The first ATZ goes unanswered by an OK, so the whole attempt is repeated: 7 + 1 + 7 + 1 + 11
    // + 1 = 28 events up to the dial command.
    if (std::string(c.name) == "ok on the second init") {
      // Seven CRs and the init string per attempt, then eleven CRs and the dial.
      Lines expected(7, "cmd:");
      expected.push_back("cmd:ATZ");
      expected.insert(expected.end(), 7, "cmd:");
      expected.push_back("cmd:ATZ");
      expected.insert(expected.end(), 11, "cmd:");
      expected.push_back("cmd:ATDT555-1234");
      // Fatal, as the slice below would otherwise run past the end of the record.
      ASSERT_GE(events.size(), expected.size());
      EXPECT_EQ(Lines(events.begin(), events.begin() + static_cast<long>(expected.size())), expected);
    }
    if (std::string(c.name) == "never prompts") {
      // The sender asks for the prompt with seven CRs before it gives up.
      EXPECT_EQ(CountEvents(events, "data_cr"), 7u);
    }
    if (std::string(c.name) == "prompt with connect") {
      // The prompt came along with the connect answer, so no CR may be sent to ask for it.
      EXPECT_EQ(CountEvents(events, "data_cr"), 0u);
    }
    if (c.result) {
      EXPECT_TRUE(HasEvent(events, "logon:hunter2"));
      // The checksum covers STX to ETX: 2 + 150 + 13 + 830 + 13 + 3 = 1011 = 0x3F3, and the digit
      // F is sent as '?'.
      EXPECT_TRUE(HasEvent(events, std::string("block:\x02" "123\rDiskfull\r\x03") + "3?3\r"));
      EXPECT_TRUE(HasEvent(events, "checksum:ok"));
      EXPECT_TRUE(HasEvent(events, "eot"));
    }
    if (std::string(c.name) == "block abandoned") {
      // A block that the terminal abandons is sent once and not repeated.
      EXPECT_EQ(CountEvents(events, "checksum:ok"), 1u);
    }
    // Every way out after the modem answered hangs up.
    EXPECT_EQ(events.back(), "cmd:ATH0");
    // The escape back to command mode is expected in every case, even where no connection was
    // made, as with BUSY.
    EXPECT_EQ(CountEvents(events, "cmd:+++"), 2u);
  }
  // One call covers all cases, since errors_ keeps every line.
  ExpectNoPassword();
}

// A long message is cut so that STX, the ID, CR and the text hold 220
// characters; an unset message has its stand-in text.
TEST_F(ModemPagingTest, TapBlockContents) {
  struct Case {
    const char* message;  // null: unset
    std::string text;
  };
  std::string long_message(300, 'm');
  // 220 less STX, the seven digits of the ID and one CR leaves 211 characters of the 300. The
  // closing CR, ETX and the checksum are not part of the 220.
  for (const Case& c : {Case{long_message.c_str(), std::string(220 - 1 - 7 - 1, 'm')},
                        Case{nullptr, "This message intentionally left blank."}}) {
    pagertest::ResetPeers();
    PagerAlert a = TapAlert();
    a.SetPagerID("1234567");
    a.SetMessage(c.message);
    EXPECT_TRUE(a.Generate());
    std::string head = "\x02" "1234567\r" + c.text;
    char sum[4];
    // The two bytes added to the head are CR and ETX, which the checksum includes.
    PagerAlert::TapChecksum((head + "\r\x03").data(), head.size() + 2, sum);
    auto events = pagertest::RecordEndingWith("cmd:ATH0");
    EXPECT_TRUE(HasEvent(events, "block:" + head + "\r\x03" + sum + "\r"));
    // The expected block takes its checksum from the sender's own function, so the terminal's
    // verdict is the separate check on it.
    EXPECT_TRUE(HasEvent(events, "checksum:ok"));
  }
}

// A cancel from the paging progress window while the modem dials takes
// effect once the modem has answered.
TEST_F(ModemPagingTest, CancelWhileDialling) {
  // The delayed answer leaves time to set the cancel while the dial is still pending.
  pagertest::ResetPeers("dial_delay=2");
  PagerAlert a = TapAlert();
  bool result = false;
  std::thread pager([&] { result = a.Generate(); });
  bool dialled = false;
  // Waits up to 600 * 50 ms = 30 seconds for the dial command, so that the cancel falls into the
  // dialling and not into the modem's initialization.
  for (int i = 0; i < 600 && !dialled; ++i) {
    dialled = HasEvent(pagertest::Record(), "cmd:ATDT555-1234");
    if (!dialled) Sleep(50);
  }
  vxalrt::PagingCancel = 1;
  // Joined before any fatal check: leaving the test with a joinable thread would end the program.
  // It also makes result ready to read.
  pager.join();
  ASSERT_TRUE(dialled);
  // A cancelled page returns true, so only the status lines tell it from a sent one.
  EXPECT_TRUE(result);
  Lines lines = errors_.Lines();
  EXPECT_EQ(lines, Join(Head(), {"1:Dialing Service Provider.", "1:Page canceled by User", "1:Page Aborted"}));
  // Closed without hanging up, and no logon went out.
  auto events = pagertest::Record();
  EXPECT_EQ(events.back(), "cmd:ATDT555-1234");
}

TEST_F(ModemPagingTest, NumericDialCommand) {
  struct Case {
    const char* message;  // null: unset
    const char* pin;
    std::string command;
    DWORD wait_ms;
  };
  // The command is the pre-dial and a comma, the number's digits, one comma for each unit of the
  // PIN delay of 8, the PIN, four commas and the message's digits. An empty PIN drops out with its
  // four commas, and an unset message becomes seven zeros. The waits come to 49000, 50000 and
  // 30000 ms.
  const Case cases[] = {
      {"0000", "77", "ATDT9,123,,,,,,,,77,,,,0000\r", 49000},
      {nullptr, "77", "ATDT9,123,,,,,,,,77,,,,0000000\r", (15 + 15 + 15) * 1000 + 5000},
      {"1-2", "", "ATDT9,123,,,,,,,,12\r", (15 + 10) * 1000 + 5000},
  };
  for (const Case& c : cases) {
    PagerAlert a;
    a.SetPreDial("9");
    a.SetNumber("12-3");
    a.SetPIN(c.pin);
    a.SetPINDelay(8);
    a.SetMessage(c.message);
    std::string command;
    DWORD wait = 0;
    ASSERT_TRUE(vxalrt::BuildNumericDial(a, &command, &wait));
    EXPECT_EQ(command, c.command);
    EXPECT_EQ(wait, c.wait_ms);
  }
}

TEST_F(ModemPagingTest, NumericPages) {
  struct Case {
    const char* scenario;
    std::string number;
    bool result;
    Lines lines;
  };
  std::string port = pagertest::StateValue("com_port");
  const Lines init = {"1:Initializing " + port + ".", "1:Initializing Modem...", "1:Dialing modem..."};
  // Numeric paging expects OK as the answer to the dial, not a connection. In the last case the
  // result is true although the page is aborted, so the lines have to be compared as well.
  const Case cases[] = {
      {"dial=OK", "12-3", true, Join(init, {"1:Hanging Up...", "1:Numeric page successfully sent"})},
      {"dial=BUSY", "12-3", false, Join(init, {"3:Error Connecting to Service: BUSY", "1:Page Aborted"})},
      // A command longer than the modem's area is refused before dialling.
      {"dial=OK", std::string(300, '5'), true,
       {"3:Error: the dial command is longer than 259 characters", "1:Page Aborted"}},
  };
  for (const Case& c : cases) {
    pagertest::ResetPeers(c.scenario);
    size_t before = errors_.Lines().size();
    PagerAlert a;
    a.SetNumeric();
    a.SetModemDelivery();
    a.SetPortName(port.c_str());
    a.SetLineFormat(8, 0, 0);
    a.SetPreDial("9");
    a.SetNumber(c.number.c_str());
    a.SetPIN("77");
    a.SetPINDelay(8);
    a.SetMessage("0000");
    EXPECT_EQ(a.Generate(), c.result);
    Lines lines = errors_.Lines();
    EXPECT_EQ(Lines(lines.begin() + static_cast<long>(before), lines.end()), c.lines);
    // The case with 300 digits never reaches the modem, so there is no hang-up to look for and the
    // record must be empty.
    auto events = c.number.size() > 100 ? pagertest::Record() : pagertest::RecordEndingWith("cmd:ATH0");
    if (c.number.size() > 100) {
      EXPECT_TRUE(events.empty());
      // The checks below need events; back() on an empty record is undefined.
      continue;
    }
    // The recorded command comes without the closing CR that BuildNumericDial puts at its end.
    EXPECT_TRUE(HasEvent(events, "cmd:ATDT9,123,,,,,,,,77,,,,0000"));
    EXPECT_EQ(events.back(), "cmd:ATH0");
  }
}

}  // namespace
