// The pager settings dialogs, opened as the Pager Alert page opens them and
// driven from a helper thread, and the request template's argument fields.
#include <gtest/gtest.h>

#include <cstring>

#include "alert_page_ids.h"
#include "alert_pages_support.h"
#include "editor_page.h"
#include "pager_alert.h"
#include "pager_dialogs.h"
#include "vx_testkit.h"

namespace {

using namespace vxalrt;
using namespace vxalrt::editor;
using pagestest::Press;
using pagestest::Text;

class PagerDialogs : public ::testing::Test {
 protected:
  void SetUp() override { SetEditorContext(GetModuleHandleA(nullptr), (folder.path() + "\\").c_str()); }
  INT_PTR Run(int id, const char* caption, const std::function<void(HWND)>& drive) {
    return pagestest::RunModal(caption, [&] { return RunPagerDialog(nullptr, id, alert); }, drive);
  }
  vxtest::TempFolder folder;
  PagerAlert alert;
};

TEST(WebArguments, FoundAndReplacedInTheTemplate) {
  struct Case {
    std::string request;
    std::vector<std::pair<std::string, std::string>> found;
    std::string name, value, replaced;
  };
  const Case cases[] = {
      {"http://p.example.com/s?u=%arg:User=%&m=%msg%", {{"User", ""}}, "User", "ann",
       "http://p.example.com/s?u=%arg:User=ann%&m=%msg%"},
      {"/a?%arg:One=1%&%arg:Two=2%", {{"One", "1"}, {"Two", "2"}}, "Two", "22", "/a?%arg:One=1%&%arg:Two=22%"},
      // A field without "=" or without its closing "%" is shown but never rewritten.
      {"/a?%arg:Open", {{"Open", ""}}, "Open", "x", "/a?%arg:Open"},
      {"/a?%arg:Half=val", {{"Half", "val"}}, "Half", "x", "/a?%arg:Half=val"},
      {"/plain?m=%msg%", {}, "User", "x", "/plain?m=%msg%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    std::vector<std::pair<std::string, std::string>> found;
    for (const WebArgument& a : FindWebArguments(c.request)) found.emplace_back(a.name, a.value);
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(SetWebArgument(c.request, c.name, c.value), c.replaced);
  }
  PagerAlert a;
  EXPECT_FALSE(SetWebPageUrl(a, "Custom", std::string(600, 'x')));
  EXPECT_EQ(511u, strlen(a.WebPageUrl));
}

// A custom service's request is the user's to write, and its argument row
// puts the typed value into the template; another service's is read-only.
TEST_F(PagerDialogs, WebSettingsEditTheRequestAndItsArguments) {
  const struct {
    const char* url;
    bool read_only;
  } cases[] = {{"Custom/http://127.0.0.1/send?u=%arg:User name=%&m=%msg%", false},
               {"PageNow/http://127.0.0.1/send?u=%arg:User name=%&m=%msg%", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    lstrcpynA(alert.WebPageUrl, c.url, sizeof alert.WebPageUrl);
    std::string service;
    bool read_only = false, row_two = true;
    INT_PTR result = Run(IDD_WEB_PAGER_SETTINGS, "Advanced Web Pager Settings", [&](HWND w) {
      service = Text(w, IDC_WEB_SERVICE);
      read_only = (GetWindowLongA(GetDlgItem(w, IDC_WEB_REQUEST), GWL_STYLE) & ES_READONLY) != 0;
      EXPECT_EQ("User name", Text(w, IDC_WEB_ARG_LABEL1));
      EXPECT_TRUE(IsWindowVisible(GetDlgItem(w, IDC_WEB_ARG_EDIT1)));
      row_two = IsWindowVisible(GetDlgItem(w, IDC_WEB_ARG_EDIT2)) != FALSE;
      SetDlgItemTextA(w, IDC_WEB_ARG_EDIT1, "ann");
      if (!c.read_only) vxtest::take_screenshot("web_pager_settings");
      Press(w, IDOK);
    });
    EXPECT_EQ(1, result);
    EXPECT_EQ(c.read_only, read_only);
    EXPECT_FALSE(row_two);
    std::string expected = c.url;
    expected.replace(expected.find("%arg:User name=%"), 16, "%arg:User name=ann%");
    EXPECT_STREQ(expected.c_str(), alert.WebPageUrl);
  }
  // Without argument fields no row shows and the dialog keeps its size;
  // Cancel keeps the stored value.
  lstrcpynA(alert.WebPageUrl, "Custom/http://127.0.0.1/send?m=%msg%", sizeof alert.WebPageUrl);
  EXPECT_EQ(0, Run(IDD_WEB_PAGER_SETTINGS, "Advanced Web Pager Settings", [&](HWND w) {
              EXPECT_FALSE(IsWindowVisible(GetDlgItem(w, IDC_WEB_ARG_EDIT1)));
              SetDlgItemTextA(w, IDC_WEB_REQUEST, "changed");
              Press(w, IDCANCEL);
            }));
  EXPECT_STREQ("Custom/http://127.0.0.1/send?m=%msg%", alert.WebPageUrl);
}

// The lists show the stored line format; a stored value without a line
// leaves its list empty and survives OK, a port outside the list is
// stored empty.
TEST_F(PagerDialogs, ModemSettingsWriteWhatTheListsShow) {
  alert.SetPortName("com2");
  alert.BaudRate = 4800;
  alert.Parity = 1;
  alert.SetPreDial("9,");
  std::string baud, parity, port;
  EXPECT_EQ(1, Run(IDD_MODEM_SETTINGS, "Modem Settings", [&](HWND w) {
              baud = Text(w, IDC_MODEM_BAUD);
              parity = Text(w, IDC_MODEM_PARITY);
              port = Text(w, IDC_MODEM_PORT);
              EXPECT_EQ("60", Text(w, IDC_MODEM_DIAL_DELAY));
              SendDlgItemMessageA(w, IDC_MODEM_DATA_BITS, CB_SETCURSEL, 1, 0);
              SendDlgItemMessageA(w, IDC_MODEM_STOP_BITS, CB_SETCURSEL, 0, 0);
              SetDlgItemTextA(w, IDC_MODEM_INIT, "AT&F");
              SetDlgItemTextA(w, IDC_MODEM_PIN_DELAY, "");
              pagestest::Spin(w, IDC_MODEM_PIN_DELAY_SPIN, -1);  // an empty edit becomes 1
              SetDlgItemTextA(w, IDC_MODEM_CONNECT_DELAY, "120");
              pagestest::Spin(w, IDC_MODEM_CONNECT_DELAY_SPIN, -1);  // stays at the bound
              vxtest::take_screenshot("modem_settings");
              Press(w, IDOK);
            }));
  EXPECT_EQ("", baud);
  EXPECT_EQ("Odd", parity);
  EXPECT_EQ("COM2", port);
  EXPECT_EQ(4800, alert.BaudRate);
  EXPECT_EQ(8, alert.DataBits);
  EXPECT_EQ(0, alert.StopBits);
  EXPECT_STREQ("AT&F", alert.GetInitString());
  EXPECT_STREQ("9,", alert.GetPreDial());
  EXPECT_STREQ("COM2", alert.GetPortName());
  EXPECT_EQ(1, alert.PINDelay);
  EXPECT_EQ(120, alert.ConnectDelay);
  alert.SetPortName("COM9");
  Run(IDD_MODEM_SETTINGS, "Modem Settings", [&](HWND w) { Press(w, IDOK); });
  EXPECT_STREQ("", alert.GetPortName());
}

TEST_F(PagerDialogs, PagerTypeSettings) {
  alert.SetAlphaPassword("old-secret");
  EXPECT_EQ(1, Run(IDD_ALPHA_PAGER_SETTINGS, "Advanced Alpha-Numeric Pager Settings", [&](HWND w) {
              EXPECT_EQ("180", Text(w, IDC_ALPHA_LENGTH));
              EXPECT_EQ("", Text(w, IDC_ALPHA_PASSWORD));  // never shown
              SetDlgItemTextA(w, IDC_ALPHA_LENGTH, "");
              pagestest::Spin(w, IDC_ALPHA_LENGTH_SPIN, -1);  // empty: the lower bound
              EXPECT_EQ("20", Text(w, IDC_ALPHA_LENGTH));
              pagestest::Spin(w, IDC_ALPHA_LENGTH_SPIN, 1);
              EXPECT_EQ("20", Text(w, IDC_ALPHA_LENGTH));
              SetDlgItemTextA(w, IDC_ALPHA_PASSWORD, "tap-secret");
              vxtest::take_screenshot("alpha_pager_settings");
              Press(w, IDOK);
            }));
  EXPECT_EQ(20, alert.MaxMessageLength);
  EXPECT_STREQ("tap-secret", alert.GetAlphaPassword());
  Run(IDD_ALPHA_PAGER_SETTINGS, "Advanced Alpha-Numeric Pager Settings", [&](HWND w) { Press(w, IDOK); });
  EXPECT_STREQ("tap-secret", alert.GetAlphaPassword());  // an empty entry keeps it
  EXPECT_EQ(1, Run(IDD_NUMERIC_PAGER_SETTINGS, "Advanced Numeric Pager Settings", [&](HWND w) {
              EXPECT_EQ("0000", Text(w, IDC_NUMERIC_DOWN));
              EXPECT_EQ("9999", Text(w, IDC_NUMERIC_UP));
              SetDlgItemTextA(w, IDC_NUMERIC_DOWN, "911");
              vxtest::take_screenshot("numeric_pager_settings");
              Press(w, IDOK);
            }));
  EXPECT_STREQ("911", alert.GetDownID());
  EXPECT_STREQ("9999", alert.GetActiveID());
}

// A time range accepted from a pager dialog is kept even when the dialog
// itself is cancelled afterwards.
TEST_F(PagerDialogs, TimeRangeIsKeptThroughCancel) {
  alert.Range.Days = 0x3E;  // Monday to Friday
  EXPECT_EQ(0, Run(IDD_NUMERIC_PAGER_SETTINGS, "Advanced Numeric Pager Settings", [&](HWND w) {
              SetDlgItemTextA(w, IDC_NUMERIC_DOWN, "123");
              Press(w, IDC_PAGER_TIME_RANGE);
              HWND range = pagestest::WaitForOwnWindow("Specify a Time Range");
              EXPECT_NE(nullptr, range);
              if (range) {
                Press(range, 1255);  // Toggle Days
                Sleep(200);
                Press(range, IDOK);
                for (int i = 0; i < 100 && IsWindow(range); ++i) Sleep(20);
              }
              Press(w, IDCANCEL);
            }));
  EXPECT_EQ(0x41u, alert.Range.Days);  // Saturday and Sunday
  EXPECT_STREQ("0000", alert.GetDownID());
}

}  // namespace
