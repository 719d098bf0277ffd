// Web paging against the loopback paging form (pager_servers.py), directly
// and through tinyproxy, and the choice of sender for a pager alert.
#include "pager_test_support.h"

#include <ctime>

#include "pager_alert.h"
#include "vx_ui.h"

namespace {

using pagertest::HasEvent;
using pagertest::PagerTest;
using vxalrt::PagerAlert;
using Lines = std::vector<std::string>;

const Lines kSentLines = {"1:Initializing",          "1:Resolving Host Address",
                          "1:Connecting to Host",    "1:Sending Request to Host",
                          "1:Waiting for Response from Host", "1:Web Page successfully sent."};

class WebPagingTest : public PagerTest {
 protected:
  void SetUp() override {
    PagerTest::SetUp();
    vxalrt::SetWebPagingTimeouts({});
    pagertest::ResetPeers();
  }
  std::string Form() const { return "127.0.0.1:" + pagertest::StateValue("form_port"); }
  PagerAlert WebAlert(const std::string& template_url) {
    PagerAlert a;
    a.SetWebDelivery();
    std::string url = "PageNow/" + template_url;
    lstrcpynA(a.WebPageUrl, url.c_str(), sizeof a.WebPageUrl);
    a.SetPagerID("42");
    a.SetNumber("5551234");
    a.SetMessage("Server down");
    a.SetProfileName("Web server");
    return a;
  }
  void SetProxy(const char* enable, const std::string& host, const std::string& auth) {
    std::string ini = folder_.file("vexlane.ini");
    char stored[256] = "";
    if (!auth.empty()) {
      ASSERT_TRUE(VXUI_EncryptPassword(auth.c_str(), stored, sizeof stored));
    }
    WritePrivateProfileStringA("Defaults", "ProxyEnable", enable, ini.c_str());
    WritePrivateProfileStringA("Defaults", "HTTPProxy", host.c_str(), ini.c_str());
    WritePrivateProfileStringA("Defaults", "HTTPProxyAuth", stored, ini.c_str());
  }
  static std::vector<std::string> Headers(const std::vector<std::string>& events) {
    std::vector<std::string> h;
    for (const auto& e : events)
      if (e.rfind("hdr:", 0) == 0) h.push_back(e.substr(4));
    return h;
  }
};

TEST_F(WebPagingTest, GetAndPostAsTheTemplateSays) {
  struct Case {
    std::string path;
    std::string request_line;
    std::string body;
  };
  const Case cases[] = {
      {"/send?to=%id%&text=%msg%", "GET /send?to=42&text=Server+down HTTP/1.0", ""},
      {"/send??to=%id%&text=%msg%", "POST /send HTTP/1.0", "to=42&text=Server+down"},
      // Only the first of each variable is replaced.
      {"/send?n=%num%&m=%msg%&again=%msg%", "GET /send?n=5551234&m=Server+down&again=%msg% HTTP/1.0", ""},
      // An argument item stands for its value alone.
      {"/send?pin=%arg:Pager number=123%&m=%msg%", "GET /send?pin=123&m=Server+down HTTP/1.0", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    pagertest::ResetPeers();
    size_t before = errors_.Lines().size();
    PagerAlert a = WebAlert("http://" + Form() + c.path);
    EXPECT_TRUE(a.Generate());
    Lines lines = errors_.Lines();
    EXPECT_EQ(Lines(lines.begin() + static_cast<long>(before), lines.end()), kSentLines);
    auto events = pagertest::Record();
    EXPECT_TRUE(HasEvent(events, "http:" + c.request_line));
    EXPECT_TRUE(HasEvent(events, "body:" + c.body));
    Lines expected = {"Host: 127.0.0.1", "User-Agent: Vexlanes Alerting and Monitoring", "Accept: */*"};
    if (!c.body.empty()) {
      expected.insert(expected.begin() + 2, {"Content-Type: application/x-www-form-urlencoded",
                                             "Content-Length: " + std::to_string(c.body.size())});
    }
    EXPECT_EQ(Headers(events), expected);
  }
}

TEST_F(WebPagingTest, AnswersAndBadAddresses) {
  struct Case {
    std::string url;
    bool result;
    const char* error;  // null when sent
  };
  std::string form = "http://" + Form();
  const Case cases[] = {
      {form + "/moved?m=%msg%", true, nullptr},
      {form + "/missing?m=%msg%", false, "3:Unknown response from Host"},
      {form, false, "3:Invalid Address"},
      {"ftp://" + Form() + "/send", false, "3:Invalid Address"},
      {form + "/send?p=%arg:Pin=1", false, "3:Invalid Address"},
      {"http://127.0.0.1:" + pagertest::StateValue("silent_port") + "/send", false, "3:Host did not answer"},
  };
  vxalrt::SetWebPagingTimeouts({2000, 2000, 2000});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    size_t before = errors_.Lines().size();
    PagerAlert a = WebAlert(c.url);
    // A failure leaves the alert to be spooled again.
    EXPECT_EQ(a.Generate(), c.result);
    Lines lines = errors_.Lines();
    ASSERT_GT(lines.size(), before);
    EXPECT_EQ(lines.back(), c.error ? c.error : "1:Web Page successfully sent.");
  }
}

// Texts from logs and traps go in encoded: none adds a field or a header.
TEST_F(WebPagingTest, ValuesArriveEncoded) {
  PagerAlert a = WebAlert("http://" + Form() + "/send??id=%id%&text=%msg%");
  a.SetPagerID("4&2");
  a.SetMessage("50% full & rising\r\nX-Injected: yes");
  EXPECT_TRUE(a.Generate());
  auto events = pagertest::Record();
  EXPECT_TRUE(HasEvent(events, "body:id=4%262&text=50%25+full+%26+rising" "X-Injected%3A+yes"));
  for (const auto& h : Headers(events)) EXPECT_EQ(h.find("X-Injected"), std::string::npos);
}

TEST_F(WebPagingTest, ThroughTheProxyWithItsCredentials) {
  std::string proxy = "127.0.0.1:" + pagertest::StateValue("proxy_port");
  std::string login = pagertest::StateValue("proxy_user") + ":" + pagertest::StateValue("proxy_password");
  struct Case {
    std::string auth;
    bool result;
  };
  for (const Case& c : {Case{login, true}, Case{pagertest::StateValue("proxy_user") + ":wrong", false},
                        Case{"", false}}) {
    SCOPED_TRACE(c.auth);
    pagertest::ResetPeers();
    SetProxy("TRUE", proxy, c.auth);
    PagerAlert a = WebAlert("http://" + Form() + "/send?to=%id%");
    EXPECT_EQ(a.Generate(), c.result);
    auto events = pagertest::Record();
    // tinyproxy passes the request on only with the right credentials.
    EXPECT_EQ(HasEvent(events, "http:GET /send?to=42 HTTP/1.0"), c.result);
  }
}

// The proxy's credentials go to the proxy only: with the proxy switched on
// but no proxy host, the service is asked directly and gets none.
TEST_F(WebPagingTest, CredentialsNeverGoToTheService) {
  SetProxy("TRUE", "", "pageproxy:proxy-secret");
  PagerAlert a = WebAlert("http://" + Form() + "/send?to=%id%");
  EXPECT_TRUE(a.Generate());
  auto events = pagertest::Record();
  EXPECT_TRUE(HasEvent(events, "http:GET /send?to=42 HTTP/1.0"));
  for (const auto& h : Headers(events)) EXPECT_EQ(h.find("Proxy-Authorization"), std::string::npos) << h;
}

// A test alert shows its lines in the Test Alert Status window only,
// bracketed by the pager kind's open and close.
TEST_F(WebPagingTest, TestAlertLinesGoToTheTestWindow) {
  PagerAlert a = WebAlert("http://" + Form() + "/send?to=%id%");
  a.SetTestMode(true);
  EXPECT_TRUE(a.Generate());
  Lines expected = {"open:3", "1:Generating Pager alert..."};
  expected.insert(expected.end(), kSentLines.begin(), kSentLines.end());
  expected.insert(expected.end(), {"close:3", "1:Pager alert done."});
  EXPECT_EQ(test_window_.Lines(), expected);
  EXPECT_TRUE(errors_.Lines().empty());
}

// The kind and the way of delivery choose the sender: web for either kind,
// the modem senders by kind; settings no sender fits are not retried.
TEST_F(WebPagingTest, SenderChoice) {
  struct Case {
    int mode, delivery;
    const char* first_event;  // what reached the peers first
    bool result;
  };
  const Case cases[] = {
      {0, 0, "http:GET /send?to=42 HTTP/1.0", true},
      {1, 0, "http:GET /send?to=77 HTTP/1.0", true},
      {1, 1, "cmd:", true},
      {0, 1, "cmd:", false},
      {5, 1, nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.delivery));
    pagertest::ResetPeers("dial=OK init_ok_from=1 prompt=never");
    PagerAlert a = WebAlert("http://" + Form() + "/send?to=%id%");
    a.SetPIN("77");
    a.Mode = c.mode;
    a.DeliveryMode = c.delivery;
    a.SetPortName(pagertest::StateValue("com_port").c_str());
    a.SetLineFormat(8, 0, 0);
    a.SetDialDelay(2);
    EXPECT_EQ(a.Generate(), c.result);
    auto events = pagertest::Record();
    if (!c.first_event) {
      EXPECT_TRUE(events.empty()) << "first of " << events.size() << ": " << events.front();
      continue;
    }
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), c.first_event);
    // The numeric sender dials the whole page at once.
    if (c.mode == 1 && c.delivery == 1) {
      EXPECT_TRUE(HasEvent(events, "cmd:ATDT,5551234" + std::string(8, ',') + "77" + std::string(7, ',')));
    }
  }
}

// Before a pager alert is queued: only inside the pager's hours, and a
// numeric pager gets its up or down code, cut to four digits.
TEST(PagerAlertPreparation, HoursAndMessage) {
  PagerAlert alpha;
  PagerAlert numeric;
  numeric.SetNumeric();
  numeric.SetActiveID("123456");
  vxalrt::TimeRange weekdays;
  weekdays.Days = 0x3E;       // Monday to Friday
  weekdays.Hours = 0xFF0000;  // 16:00 to 23:59
  alpha.Range = weekdays;
  numeric.Range = weekdays;
  tm monday_evening{};
  monday_evening.tm_year = 2026 - 1900;
  monday_evening.tm_mon = 11;
  monday_evening.tm_mday = 14;  // a Monday
  monday_evening.tm_hour = 18;
  monday_evening.tm_isdst = -1;
  time_t inside = mktime(&monday_evening);
  time_t sunday = inside - 24 * 3600;
  time_t morning = inside - 10 * 3600;
  struct Case {
    PagerAlert* alert;
    time_t when;
    bool up;
    bool queued;
    const char* message;
  };
  const Case cases[] = {
      {&alpha, inside, false, true, "Web server (www) is DOWN (18:00)"},
      {&alpha, sunday, false, false, nullptr},
      {&alpha, morning, true, false, nullptr},
      {&numeric, inside, true, true, "1234"},
      {&numeric, inside, false, true, "0000"},
  };
  for (const Case& c : cases) {
    c.alert->SetMessage(nullptr);
    EXPECT_EQ(vxalrt::PreparePagerAlert(*c.alert, c.when, c.up, "Web server (www) is DOWN (18:00)"), c.queued);
    if (c.message) {
      EXPECT_STREQ(c.alert->GetMessage(), c.message);
    }
  }
}

}  // namespace
