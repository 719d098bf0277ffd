// Profile variables of recovery commands, and the quoting that keeps an
// inserted value one argument.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alert_dispatch.h"
#include "alert_test_support.h"
#include "monitor_engine.h"

#include <shellapi.h>

namespace {

using namespace vxalrt;

std::unique_ptr<AlertProfile> Profile(const char* host, int port) {
  alerttest::LoadShippedProtocols();
  auto p = std::make_unique<AlertProfile>();
  p->SetDescription("Web server");
  p->GetMonitorConfig()->SetHostName(host);
  p->GetMonitorConfig()->PortID = port;
  p->GetMonitorConfig()->MonitorType = GetProtocolMonitorType("HTTP");
  return p;
}

std::string Expand(const AlertProfile& p, std::string text, uint32_t stage = 0, uint32_t attempt = 0,
                   size_t size = 2048, std::string* input_after = nullptr) {
  // The expansion gets a writable copy because it changes its input: a recognised name comes back
  // in upper case, which input_after lets a test see.
  std::vector<char> in(text.begin(), text.end());
  in.push_back(0);
  std::vector<char> out(size);
  EXPECT_EQ(ExpandProfileVariables(p, stage, attempt, in.data(), out.data(), out.size()), 0);
  if (input_after) *input_after = in.data();
  return out.data();
}

TEST(ProfileVariables, ExpandsKnownNamesAndLeavesTheRest) {
  auto p = Profile("srv1", 80);
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"net stop %%host_name%%", "net stop srv1"},
      {"%%PORT%%%%HOST_NAME%%", "80srv1"},
      {"100% sure", "100% sure"},
      {"%%OTHER%%", "%%OTHER%%"},
      {"x %%port", "x %%PORT"},
      {"%%Monitor_Type%% on %%PROFILE_DESC%%", "HTTP on \"Web server\""},
      {"%%RECOVERY_STAGE%%/%%RECOVERY_ATTEMPT%%", "1/3"},
      {"no variables at all", "no variables at all"},
  };
  // Stage and attempt go in counted from 0 and come out counted from 1, so 0 and 2 give "1/3".
  for (const Case& c : cases) EXPECT_EQ(Expand(*p, c.in, 0, 2), c.out) << c.in;
  std::string after;
  Expand(*p, "net stop %%host_name%%", 0, 0, 2048, &after);
  EXPECT_EQ(after, "net stop %%HOST_NAME%%");
}

TEST(ProfileVariables, NeverWritesPastTheOutputAndDropsWhatDoesNotFit) {
  auto p = Profile("a-rather-long-host-name", 80);
  // Eight bytes hold seven characters and the terminator. The 23-character name is dropped whole,
  // and the text around it, six characters with both blanks, still fits.
  EXPECT_EQ(Expand(*p, "ab %%HOST_NAME%% cd", 0, 0, 8), "ab  cd");
  // Plain text is cut rather than dropped: five bytes keep four characters and the terminator.
  EXPECT_EQ(Expand(*p, "abcdefghijkl", 0, 0, 5), "abcd");
  EXPECT_EQ(Expand(*p, "x", 0, 0, 1), "");
}

// A host name with a blank, a quote or a trailing backslash reaches the
// program as exactly one argument, unchanged.
TEST(ProfileVariables, InsertedValuesStayOneArgument) {
  for (const char* host : {"two words", "say \"hi\" -x", "tab\there", "ends with\\", "a\\\"b c"}) {
    auto p = Profile(host, 80);
    std::string line = Expand(*p, "recorder.exe %%HOST_NAME%%");
    // Widening byte by byte is enough because the host names in the list are plain ASCII.
    std::wstring wide(line.begin(), line.end());
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(wide.c_str(), &argc);
    ASSERT_NE(argv, nullptr);
    ASSERT_EQ(argc, 2) << line;
    std::wstring expected;
    for (const char* c = host; *c; ++c) expected += static_cast<wchar_t>(*c);
    EXPECT_EQ(std::wstring(argv[1]), expected) << line;
    // CommandLineToArgvW returns the pointers and the strings in one block, so a single LocalFree
    // releases them.
    LocalFree(argv);
  }
}

TEST(TickDifferences, AreSignedAcrossTheWrap) {
  struct Case {
    uint32_t to, from;
    // In unsigned 32-bit arithmetic 5 - 0xfffffffb is 10, so a tick taken just after the wrap
    // still counts as later.
    int32_t diff;
  } cases[] = {{1000, 0, 1000}, {5, 0xfffffffbu, 10}, {0xfffffffbu, 5, -10}, {7, 7, 0}};
  for (const Case& c : cases) EXPECT_EQ(TickDiff(c.to, c.from), c.diff);
}

TEST(Intervals, UnitsAndCaps) {
  EXPECT_EQ(IntervalMs(30, 0), 30000u);
  EXPECT_EQ(IntervalMs(2, 1), 120000u);
  EXPECT_EQ(IntervalMs(1, 2), 3600000u);
  // A unit other than 1 or 2 counts as seconds here: 4 with unit 9 gives 4000 ms.
  EXPECT_EQ(IntervalMs(4, 9), 4000u);
  // 4,000,000 hours are 14,400,000,000,000 ms, far beyond 32 bits. The cap is the largest positive
  // value that a signed tick difference can hold.
  EXPECT_EQ(IntervalMs(4000000, 2), 0x7fffffffu);
  EXPECT_FALSE(IsStateAlertedMonitorType(MT_SNMP_TRAP));
  EXPECT_FALSE(IsStateAlertedMonitorType(MT_LOG_FILE));
  EXPECT_TRUE(IsStateAlertedMonitorType(MT_DNS));
}

}  // namespace
