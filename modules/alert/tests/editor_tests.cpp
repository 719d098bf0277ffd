// The profile editor driven as a user drives it: the wizard and the edit
// sheet run modeless in the test's thread, their controls are filled and
// their buttons pressed; modal dialogs are answered from a second thread.
#include <gtest/gtest.h>

#include "vx_testkit.h"  // winsock2.h before windows.h

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "alert_profile.h"
#include "editor_page.h"
#include "editor_res.h"
#include "editor_sheet.h"
#include "monitor_pages.h"
#include "protocol_table.h"
#include "recovery_page.h"
#include "select_system.h"
#include "time_range_dialog.h"

namespace {

using namespace vxalrt;
using namespace vxalrt::editor;

// Checks what the profile editor stores, refuses and shows by sending its windows the messages
// that a user's actions would cause. A test makes an AlertProfile, opens a Sheet on it, fills the
// current page and presses buttons; then it reads the profile, the page index or the message boxes
// caught meanwhile. The fixture sets the editor context and loads the protocol table that defines
// PING and HTTP, which must happen before a sheet is built. A dialog that blocks the test's thread
// needs a DialogAnswer made before the call that opens it. The profile must be declared before its
// Sheet, so that it outlives the window.
constexpr int kPing = 12, kHttp = 13;

class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    // The folder is handed over with its trailing backslash. The mail test relies on this same
    // folder when it looks for the INI file that Finish writes.
    SetEditorContext(GetModuleHandleA(nullptr), (folder_.path() + "\\").c_str());
    LoadProtocolTable(folder_
                          .write("ipmon.ini",
                                 "[protocols]\r\nPING=ICMP echo;Echo text;0;0;0;\r\nHTTP=Web server;Web text;80;1;0;\r\n")
                          .c_str());
  }
  // The table is global state and SetUp loads it for each test, so it is released after each one.
  void TearDown() override { FreeProtocolTable(); }

  vxtest::TempFolder folder_;
};

// The sheets belong to this thread, so messages posted to them are handled only while the thread
// takes messages from its queue. Without this call after an action, a test would look at the page
// before the sheet had reacted.
void Pump() { vxtest::pump_messages(150); }

// A sheet of the editor, modeless, on one profile.
class Sheet {
 public:
  // BeginEdit comes first and gets 0 for the wizard and 1 for the edit sheet; only then are the
  // pages built from the profile.
  Sheet(AlertProfile* profile, bool wizard) : profile_(profile) {
    profile->BeginEdit(wizard ? 0 : 1);
    if (wizard) BuildWizard(build_, nullptr, profile, true);
    else BuildEditSheet(build_, nullptr, profile, true);
    // For a modeless sheet PropertySheetA returns the window handle instead of a result code,
    // hence the cast. build_ is a member, so what the page setup filled in lives as long as the
    // window.
    window_ = reinterpret_cast<HWND>(PropertySheetA(&build_.header));
    Pump();
  }
  ~Sheet() {
    // A modeless property sheet is not destroyed by its own OK or Finish button; its owner has to
    // do it. This also removes a sheet that a test left open, while build_ and the profile still
    // exist.
    if (IsWindow(window_)) DestroyWindow(window_);
    Pump();
  }
  // Asked anew at each use, because the current page changes with Next, with a refused OK and with
  // a tab change. The helpers below therefore act on whatever page is in front.
  HWND page() const { return PropSheet_GetCurrentPageHwnd(window_); }
  // Turns the page's handle into its position in the sheet, which the tests compare with the kWiz
  // and kEdit constants.
  int index() const { return static_cast<int>(SendMessageA(window_, PSM_HWNDTOINDEX, reinterpret_cast<WPARAM>(page()), 0)); }
  // After OK, Finish or Cancel a modeless sheet reports no current page, though its window exists
  // until it is destroyed. IsWindow would therefore not tell that it has closed.
  bool closed() const { return page() == nullptr; }
  void press(int button) {
    // The macro posts the message rather than sending it, so nothing has happened yet when it
    // returns; Pump lets the button take effect.
    PropSheet_PressButton(window_, button);
    Pump();
  }
  void set(int id, const std::string& text) { SetDlgItemTextA(page(), id, text.c_str()); }
  std::string text(int id) const {
    char buffer[512] = "";
    GetDlgItemTextA(page(), id, buffer, sizeof buffer);
    return buffer;
  }
  // Chooses the line with the item data in a combo box, as the user would.
  void choose(int id, int data) {
    HWND combo = GetDlgItem(page(), id);
    LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      // The line is found by its item data, so the tests depend neither on the order of the list
      // nor on its texts.
      if (SendMessageA(combo, CB_GETITEMDATA, i, 0) != data) continue;
      select_line(id, static_cast<int>(i));
      return;
    }
    // The selection stays as it was; the failure is recorded and the test goes on.
    ADD_FAILURE() << "no line with data " << data << " in " << id;
  }
  void select_line(int id, int line) {
    HWND combo = GetDlgItem(page(), id);
    SendMessageA(combo, CB_SETCURSEL, line, 0);
    // CB_SETCURSEL sends no notification to the parent, so the page would not learn of the new
    // choice. The CBN_SELCHANGE that a user's click causes is sent by hand.
    SendMessageA(page(), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    Pump();
  }
  HWND window() const { return window_; }

 private:
  AlertProfile* profile_;
  SheetBuild build_;
  HWND window_ = nullptr;
};

// Answers the next modal dialog with this caption from another thread.
class DialogAnswer {
 public:
  DialogAnswer(const std::string& caption, std::function<void(HWND)> act) {
    // Caption and action are copied into the thread. Whatever the action itself captures by
    // reference must be declared before the DialogAnswer, so that it still exists when the
    // destructor joins.
    thread_ = std::thread([caption, act] {
      // "#32770" is the window class of Windows dialogs, and the process id keeps out dialogs of
      // other programs. If none appears in time, the action is not run.
      HWND dialog = vxtest::wait_for_window({"#32770", caption, GetCurrentProcessId(), true}, 10000);
      if (dialog) act(dialog);
    });
  }
  // Waits until the action has ended, so the end of the enclosing block is the point from which
  // its results can be relied on.
  ~DialogAnswer() { thread_.join(); }

 private:
  std::thread thread_;
};

// An absent key and an empty value both give an empty string here.
std::string IniValue(const std::string& file, const char* section, const char* key) {
  char text[512] = "";
  GetPrivateProfileStringA(section, key, "", text, sizeof text, file.c_str());
  return text;
}

TEST_F(EditorTest, WizardCreatesPingProfileWithProgramStep) {
  vxtest::MessageBoxCatcher boxes;
  AlertProfile profile;
  Sheet sheet(&profile, true);
  ASSERT_EQ(kWizGeneral, sheet.index());
  sheet.set(IDC_DESCRIPTION, "Loopback");
  sheet.choose(IDC_TYPE_CHOOSER, kPing);
  sheet.press(PSBTN_NEXT);
  ASSERT_EQ(kWizHostName, sheet.index());
  EXPECT_EQ("PING Monitor", vxtest::window_text(GetDlgItem(sheet.page(), IDC_GROUP)));
  // A PING monitor has no port, so the shared host name page hides the field.
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(sheet.page(), IDC_PORT)));
  sheet.set(IDC_HOST, "127.0.0.1");
  sheet.press(PSBTN_NEXT);
  ASSERT_EQ(kWizAudio, sheet.index());
  // The alert pages accept their initial values, so Next alone leads through them in this order to
  // the recovery page.
  for (int expected : {kWizEmail, kWizPager, kWizSnmpAlert, kWizRecovery}) {
    sheet.press(PSBTN_NEXT);
    ASSERT_EQ(expected, sheet.index());
  }
  sheet.choose(IDC_FIRST_LIST, RECOVER_EXEC_APPLICATION);
  {
    DialogAnswer answer("Configure Execute/Launch Program", [](HWND dialog) {
      SetDlgItemTextA(dialog, IDC_EXEC_COMMAND, "\"C:\\tools\\restart net.exe\" /quiet");
      SetDlgItemTextA(dialog, IDC_DELAY, "30");
      // Posted rather than sent, as the answering thread need not wait for the dialog to end. The
      // two texts above are sent, so they are in place before IDOK is handled.
      PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    });
    // The page opens the dialog inside this call, which returns only when the dialog has ended.
    // That is why the answer had to be waiting already.
    SendMessageA(sheet.page(), WM_COMMAND, MAKEWPARAM(IDC_FIRST_CONFIGURE, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(sheet.page(), IDC_FIRST_CONFIGURE)));
  }
  sheet.press(PSBTN_FINISH);
  EXPECT_TRUE(profile.GetApplied());
  // The message after the check is evaluated only when it fails, so boxes()[0] is read only if
  // there is a box.
  EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes()[0].text;

  std::string file = folder_.file("lert0000.amp");
  ASSERT_TRUE(profile.Write(file.c_str()));
  EXPECT_EQ("Loopback", IniValue(file, "Profile", "Description"));
  EXPECT_EQ("127.0.0.1", IniValue(file, "Monitor", "HostName"));
  EXPECT_EQ("RECOVER_EXEC_APPLICATION", IniValue(file, "Recovery", "RecoveryAction1"));
  // Windows strips quotation marks from a value only when they enclose all of it. Here the text
  // goes on after the closing mark, so both marks must come back.
  EXPECT_EQ("\"C:\\tools\\restart net.exe\" /quiet", IniValue(file, "Recovery_Action1", "RecoverExecCmd"));
  EXPECT_EQ("30", IniValue(file, "Recovery_Action1", "RecoverEffectDelay"));
  EXPECT_EQ(kPing, profile.GetMonitorConfig()->MonitorType);
  EXPECT_EQ(-1, profile.GetMonitorConfig()->PortID);  // a PING monitor pings
}

// One refusal of a page's check: what is typed, the message, and where the
// wizard stands afterwards.
struct Refusal {
  const char* name;
  int type;
  // Runs on the monitor page, after the General page has been filled and left with Next.
  std::function<void(Sheet&)> fill;
  const char* message;  // null: accepted, the wizard moves to the audio page
};

std::string Long(size_t n) { return std::string(n, 'h'); }

TEST_F(EditorTest, MonitorPageChecksRefuseAndStay) {
  const Refusal cases[] = {
      {"ping without host", kPing, [](Sheet&) {}, "You must enter a host name."},
      {"host longer than the field", kPing, [](Sheet& s) { s.set(IDC_HOST, Long(300)); },
       "The address is too long. It can have at most 255 characters."},
      {"port 0", kHttp, [](Sheet& s) { s.set(IDC_HOST, "h"); s.set(IDC_PORT, "0"); }, "You must enter a port number."},
      {"port 65536", kHttp, [](Sheet& s) { s.set(IDC_HOST, "h"); s.set(IDC_PORT, "65536"); }, "You must enter a port number."},
      {"port 65535", kHttp, [](Sheet& s) { s.set(IDC_HOST, "h"); s.set(IDC_PORT, "65535"); }, nullptr},
      {"poll 29 seconds", kPing,
       [](Sheet& s) { s.set(IDC_HOST, "h"); s.set(IDC_POLL_VALUE, "29"); SendDlgItemMessageA(s.page(), IDC_POLL_UNIT, CB_SETCURSEL, 0, 0); },
       "You must enter a valid polling frequency. The minimum polling frequency is 30 sec."},
      {"poll 29 minutes", kPing, [](Sheet& s) { s.set(IDC_HOST, "h"); s.set(IDC_POLL_VALUE, "29"); }, nullptr},
      {"fail 0", kPing, [](Sheet& s) { s.set(IDC_HOST, "h"); s.set(IDC_FAIL_VALUE, "0"); },
       "You must enter a valid minimum downtime required to trigger this alert."},
      {"url empty", MT_URL, [](Sheet&) {}, "You must enter a valid Web Page URL."},
      {"url too long with its scheme", MT_URL, [](Sheet& s) { s.set(IDC_HOST, Long(252)); },
       "The URL is too long. It can have at most 255 characters."},
      {"dns empty", MT_DNS, [](Sheet&) {}, "You must enter a host name."},
      {"disk empty", MT_DISK_SPACE, [](Sheet&) {}, "You must enter a valid drive letter or UNC path."},
      {"odbc without source", MT_ODBC, [](Sheet&) {}, "You must enter a valid ODBC data source name."},
      {"odbc without user", MT_ODBC, [](Sheet& s) { s.set(IDC_DSN, "Sales"); }, "You must enter a user name."},
      {"snmp without host", MT_SNMP_GET, [](Sheet&) {}, "You must enter a host name."},
      {"snmp community emptied", MT_SNMP_GET, [](Sheet& s) { s.set(IDC_HOST, "h"); s.set(IDC_COMMUNITY, ""); },
       "You must enter a community name."},
      {"snmp without oid", MT_SNMP_GET, [](Sheet& s) { s.set(IDC_HOST, "h"); }, "You must enter a valid OID."},
      {"snmp without value", MT_SNMP_GET, [](Sheet& s) { s.set(IDC_HOST, "h"); s.set(IDC_OID, "1.3.6.1.2.1.1.3.0"); },
       "You must enter a valid Value"},
      {"snmp without operator", MT_SNMP_GET,
       [](Sheet& s) {
         s.set(IDC_HOST, "h");
         s.set(IDC_OID, "1.3.6.1.2.1.1.3.0");
         s.set(IDC_SNMP_VALUE, "5");
         // An index of -1 clears the selection. The fields before it must be valid, or an earlier
         // check would answer first.
         SendDlgItemMessageA(s.page(), IDC_OPERATOR, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
       },
       "You must enter a valid comparison"},
  };
  // Each case gets its own catcher, profile and sheet, so neither a box nor a typed value carries
  // over to the next.
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    vxtest::MessageBoxCatcher boxes;
    AlertProfile profile;
    Sheet sheet(&profile, true);
    sheet.set(IDC_DESCRIPTION, "Device");
    sheet.choose(IDC_TYPE_CHOOSER, c.type);
    sheet.press(PSBTN_NEXT);
    // The wizard holds pages for several monitor types; GetPageIndex tells which one belongs to
    // this type, and Next must lead straight to it.
    int monitor_page = GetPageIndex(c.type);
    ASSERT_EQ(monitor_page, sheet.index());
    boxes.clear();  // a platform warning of the General page is not the point here
    c.fill(sheet);
    sheet.press(PSBTN_NEXT);
    if (!c.message) {
      EXPECT_EQ(kWizAudio, sheet.index());
      EXPECT_TRUE(boxes.boxes().empty());
      continue;
    }
    EXPECT_EQ(monitor_page, sheet.index());
    // Exactly one box: the page stops at its first failed check instead of reporting them all.
    ASSERT_EQ(1u, boxes.boxes().size());
    EXPECT_EQ(c.message, boxes.boxes()[0].text);
    EXPECT_EQ(kInvalidProfileData, boxes.boxes()[0].caption);
    EXPECT_FALSE(profile.GetApplied());
  }
}

TEST_F(EditorTest, GeneralPageRefusesEmptyDescriptionAndSkipsHeaders) {
  vxtest::MessageBoxCatcher boxes;
  AlertProfile profile;
  Sheet sheet(&profile, true);
  // A new profile has no description, so Next must be refused at once.
  sheet.press(PSBTN_NEXT);
  EXPECT_EQ(kWizGeneral, sheet.index());
  ASSERT_EQ(1u, boxes.boxes().size());
  EXPECT_EQ("You must enter a profile description.", boxes.boxes()[0].text);

  // Headers are stepped over in the direction of travel, and back at an end.
  HWND combo = GetDlgItem(sheet.page(), IDC_TYPE_CHOOSER);
  // Lines that stand for a monitor type carry its number as item data; headers carry a negative
  // one, as the last loop of this test relies on.
  auto data = [&](LRESULT i) { return static_cast<int>(SendMessageA(combo, CB_GETITEMDATA, i, 0)); };
  auto current = [&] { return data(SendMessageA(combo, CB_GETCURSEL, 0, 0)); };
  LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
  LRESULT snmp_header = -1;
  for (LRESULT i = 0; i < count; ++i) {
    char text[256];
    SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    // The "<H>" prefix marks a header line in the list's own text.
    if (std::string(text) == "<H>SNMP Monitors") snmp_header = i;
  }
  ASSERT_GT(snmp_header, 0);
  sheet.select_line(IDC_TYPE_CHOOSER, static_cast<int>(snmp_header - 1));
  sheet.select_line(IDC_TYPE_CHOOSER, static_cast<int>(snmp_header));  // moving down
  EXPECT_EQ(MT_SNMP_GET, current());
  sheet.select_line(IDC_TYPE_CHOOSER, static_cast<int>(snmp_header));  // moving up by one from below
  EXPECT_EQ(data(snmp_header - 1), current());
  sheet.select_line(IDC_TYPE_CHOOSER, 0);  // the first header: turn back down
  EXPECT_EQ(MT_DNS, current());
  // Types whose pages are not built are not offered.
  for (LRESULT i = 0; i < count; ++i) EXPECT_TRUE(data(i) < 0 || MonitorPageBuilt(data(i))) << data(i);
}

TEST_F(EditorTest, EditSheetChecksUnshownPagesAndRebuildsOnTypeChange) {
  vxtest::MessageBoxCatcher boxes;
  AlertProfile profile;
  profile.SetDescription("Name server");
  profile.GetMonitorConfig()->SetMonitorType(MT_DNS);
  {
    // OK on the General page alone checks the stored DNS data and turns to it.
    Sheet sheet(&profile, false);
    // The monitor page has not been opened yet, so its data must be checked from the profile: the
    // type is DNS and the host name is still empty.
    sheet.press(PSBTN_OK);
    ASSERT_EQ(1u, boxes.boxes().size());
    EXPECT_EQ("You must enter a host name.", boxes.boxes()[0].text);
    EXPECT_FALSE(sheet.closed());
    // The sheet stays open and brings the page with the refused data to the front.
    EXPECT_EQ(kEditMonitor, sheet.index());
  }
  boxes.clear();
  profile.GetMonitorConfig()->SetHostName("192.0.2.53");
  {
    Sheet sheet(&profile, false);
    // The sheet's monitor page depends on the type, so a change of type closes the sheet instead
    // of swapping the page. The new type is already in the profile, and GetRebuildSheet tells the
    // caller to open another sheet.
    sheet.choose(IDC_TYPE_CHOOSER, kPing);
    EXPECT_TRUE(sheet.closed());
    EXPECT_TRUE(boxes.boxes().empty());  // no check runs while it closes
    EXPECT_TRUE(profile.GetRebuildSheet());
    EXPECT_TRUE(profile.GetApplied());
    EXPECT_EQ(kPing, profile.GetMonitorConfig()->MonitorType);
  }
  // Called between the two sheets, so that the device of the old type does not show up on the page
  // of the new one. The host name becomes empty, not null.
  ClearDeviceForNewType(&profile);
  EXPECT_STREQ("", profile.GetMonitorConfig()->HostName);
  Sheet again(&profile, false);
  again.press(PSBTN_NEXT);
  PropSheet_SetCurSel(again.window(), nullptr, kEditMonitor);
  Pump();
  EXPECT_EQ("PING Monitor", vxtest::window_text(GetDlgItem(again.page(), IDC_GROUP)));
}

TEST_F(EditorTest, TimingSpinnersStayInRange) {
  AlertProfile profile;
  profile.GetMonitorConfig()->SetMonitorType(MT_DNS);
  Sheet sheet(&profile, false);
  PropSheet_SetCurSel(sheet.window(), nullptr, kEditMonitor);
  Pump();
  // A delta of -1 raises the value and +1 lowers it: 30 becomes 31 or 29. At the ends it stays,
  // 14440 going up and 1 going down, and an empty field becomes 1.
  struct Step {
    const char* before;
    int delta;
    const char* after;
  } steps[] = {{"14440", -1, "14440"}, {"1", 1, "1"}, {"", -1, "1"}, {"30", -1, "31"}, {"30", 1, "29"}};
  for (const Step& s : steps) {
    sheet.set(IDC_POLL_VALUE, s.before);
    // The notification is built by hand with the fields the control would fill in. The control
    // itself never moves, so the new text in the field can come only from the page's handler.
    NMUPDOWN spin{};
    spin.hdr.hwndFrom = GetDlgItem(sheet.page(), IDC_POLL_SPIN);
    spin.hdr.idFrom = IDC_POLL_SPIN;
    spin.hdr.code = UDN_DELTAPOS;
    spin.iDelta = s.delta;
    SendMessageA(sheet.page(), WM_NOTIFY, IDC_POLL_SPIN, reinterpret_cast<LPARAM>(&spin));
    EXPECT_EQ(s.after, sheet.text(IDC_POLL_VALUE)) << s.before << " " << s.delta;
  }
}

TEST_F(EditorTest, PagesShowAndStoreTheirFields) {
  vxtest::MessageBoxCatcher boxes;
  AlertProfile profile;
  // The same object is read after all three sheets, so the editor has to change this configuration
  // in place and not replace it.
  MonitorConfig* config = profile.GetMonitorConfig();
  profile.SetDescription("Web");
  config->SetMonitorType(MT_URL);
  // The scheme in capitals is split off into its own box in lower case, and on OK the two parts
  // are joined again, so the stored URL differs from this one only in the case of its scheme.
  config->SetHostName("HTTPS://www.example.com/status");
  {
    Sheet sheet(&profile, false);
    PropSheet_SetCurSel(sheet.window(), nullptr, kEditMonitor);
    Pump();
    EXPECT_EQ("https://", sheet.text(IDC_URL_SCHEME));
    EXPECT_EQ("www.example.com/status", sheet.text(IDC_HOST));
    sheet.press(PSBTN_OK);
    EXPECT_TRUE(sheet.closed());
    // Names each unexpected refusal, which says more than the failed check for a closed sheet
    // alone.
    for (const auto& box : boxes.boxes()) ADD_FAILURE() << box.text;
    EXPECT_STREQ("https://www.example.com/status", config->HostName);
  }
  config->SetMonitorType(MT_DISK_SPACE);
  config->SetHostName("C:");
  config->SetPassword("stored");
  // For a disk monitor PortID holds the free space figure. A stored 0 is shown as 50, and OK then
  // stores that 50.
  config->SetPortID(0);
  {
    Sheet sheet(&profile, false);
    PropSheet_SetCurSel(sheet.window(), nullptr, kEditMonitor);
    Pump();
    EXPECT_EQ("50", sheet.text(IDC_FREE_SPACE));
    EXPECT_EQ("", sheet.text(IDC_PASSWORD));  // never shown
    sheet.press(PSBTN_OK);
    // The bare drive "C:" is completed to a root path when the page is stored.
    EXPECT_STREQ("C:\\", config->HostName);
    EXPECT_STREQ("stored", config->Password);  // an empty entry keeps it
    EXPECT_EQ(50, config->PortID);
  }
  config->SetMonitorType(MT_SNMP_GET);
  config->SetHostName("agent");
  config->SNMPCompareId = 0;
  {
    Sheet sheet(&profile, false);
    PropSheet_SetCurSel(sheet.window(), nullptr, kEditMonitor);
    Pump();
    EXPECT_EQ("public", sheet.text(IDC_COMMUNITY));
    EXPECT_EQ("Equals", sheet.text(IDC_OPERATOR));
    std::vector<std::string> order;
    HWND list = GetDlgItem(sheet.page(), IDC_OPERATOR);
    for (int i = 0; i < 5; ++i) {
      char text[64];
      SendMessageA(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
      order.push_back(text);
    }
    EXPECT_EQ((std::vector<std::string>{"Contains substring", "Does not Equal", "Equals", "is Greater than",
                                        "is Less than"}),
              order);
    sheet.set(IDC_OID, "1.3.6.1.2.1.1.3.0");
    sheet.set(IDC_SNMP_VALUE, "10");
    // No notification is sent here: the page reads the selection when OK is pressed.
    SendMessageA(list, CB_SETCURSEL, 4, 0);
    sheet.press(PSBTN_OK);
    EXPECT_EQ(3u, config->SNMPCompareId);
    // For an SNMP monitor the community name is kept in HostDesc.
    EXPECT_STREQ("public", config->HostDesc);
  }
}

TEST_F(EditorTest, SqlQueryDialogAcceptsOnlySelect) {
  struct Case {
    bool enabled;
    const char* query;
    const char* refusal;  // null: accepted
  } cases[] = {
      {true, "", "Enter a valid SQL Query."},
      {true, "update t set a=1", "Only SQL Query statements are allowed. \nEnter a valid SQL Query."},
      {true, "select count(*) from t", nullptr},
      {false, "update t set a=1", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    AlertProfile profile;
    // Filled by the answering thread before it posts IDCANCEL. The dialog returns only after that,
    // so the checks below see the finished list.
    std::vector<std::string> seen;
    DialogAnswer answer("Configure Custom SQL Query", [&](HWND dialog) {
      SendMessageA(GetDlgItem(dialog, IDC_QUERY_ENABLE), BM_SETCHECK, c.enabled ? BST_CHECKED : BST_UNCHECKED, 0);
      SetDlgItemTextA(dialog, IDC_QUERY_TEXT, c.query);
      // This must be posted. For a refused query the handler opens a message box and does not
      // return until it is closed; a sent message would hold up the very thread that has to close
      // the box.
      PostMessageA(dialog, WM_COMMAND, IDOK, 0);
      // An accepted query closes the dialog by itself, so nothing is left to answer.
      if (!c.refusal) return;
      if (HWND box = vxtest::wait_for_window({"#32770", "Invalid Query", GetCurrentProcessId(), true}, 5000)) {
        seen.push_back(vxtest::message_box_text(box));
        PostMessageA(box, WM_COMMAND, IDOK, 0);
      }
      // Gives the message box time to go before the dialog under it is cancelled.
      Sleep(200);
      PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_SQL_QUERY), nullptr, SqlQueryDlg,
                                     reinterpret_cast<LPARAM>(&profile));
    if (c.refusal) {
      EXPECT_EQ(0, result);
      ASSERT_EQ(1u, seen.size());
      EXPECT_EQ(c.refusal, seen[0]);
    } else {
      EXPECT_EQ(1, result);
      // With the custom query switched off the text is not checked, but it is stored all the same.
      EXPECT_STREQ(c.query, profile.GetMonitorConfig()->ODBCQuery);
    }
  }
}

TEST_F(EditorTest, TimeRangeTogglesAndCancel) {
  TimeRange range;
  // Bit 0 is Sunday and bit 6 is Saturday, so Monday to Friday are bits 1 to 5. Toggling the seven
  // bits turns 0x3E into 0x41.
  range.Days = 0x3E;  // Monday to Friday
  range.Hours = 0;
  HWND owner = nullptr;
  {
    DialogAnswer answer("Specify a Time Range", [](HWND dialog) {
      // Row 23 is the last hour of the day; its second column shows the end, which is already
      // midnight.
      HWND hours = GetDlgItem(dialog, 1253);
      EXPECT_EQ("11:00pm", vxtest::list_view_text(hours, 23, 0));
      EXPECT_EQ("12:00am", vxtest::list_view_text(hours, 23, 1));
      // Posted messages are handled in the order they were posted, so both toggles are done before
      // IDOK closes the dialog.
      PostMessageA(dialog, WM_COMMAND, 1255, 0);  // Toggle Days
      PostMessageA(dialog, WM_COMMAND, 1029, 0);  // Toggle Hours
      PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    });
    EXPECT_TRUE(EditTimeRange(owner, range));
  }
  EXPECT_EQ(0x41u, range.Days);  // Saturday and Sunday
  EXPECT_EQ(0xFFFFFFu, range.Hours);
  {
    // The toggle would turn 0x41 back into 0x3E; after Cancel the caller's range must not show it.
    DialogAnswer answer("Specify a Time Range", [](HWND dialog) {
      PostMessageA(dialog, WM_COMMAND, 1255, 0);
      PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_FALSE(EditTimeRange(owner, range));
  }
  EXPECT_EQ(0x41u, range.Days);
}

// The lists' popup menu, opened by a right click on a row and worked by its
// keys, sets or flips every row of the list clicked. The click and the key
// go to this thread's queue rather than through the display's input, which
// other tests on the display share.
TEST_F(EditorTest, TimeRangePopupMenuActsOnTheClickedList) {
  TimeRange range;
  range.Days = 0x3E;
  range.Hours = 0x0000FF;
  // Only the address of this structure is posted, and the dialog reads it after PostMessageA has
  // returned. Being static, it is still valid then.
  static NMITEMACTIVATE click;
  DialogAnswer answer("Specify a Time Range", [](HWND dialog) {
    auto menu_command = [&](int list_id, char key) {
      HWND list = GetDlgItem(dialog, list_id);
      // LVM_GETITEMRECT takes the wanted part of the row from the left member and then overwrites
      // the rectangle with the result.
      RECT row{LVIR_BOUNDS};
      SendMessageA(list, LVM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&row));
      click = {};
      click.hdr = {list, static_cast<UINT_PTR>(list_id), static_cast<UINT>(NM_RCLICK)};
      click.iItem = 2;
      click.ptAction = {row.left + 20, (row.top + row.bottom) / 2};
      // Posted because the dialog's handler stays in the menu's own loop until the menu closes.
      // This thread has to be free to find the menu and press its key.
      PostMessageA(dialog, WM_NOTIFY, list_id, reinterpret_cast<LPARAM>(&click));
      // "#32768" is the window class of Windows menus.
      HWND menu = vxtest::wait_for_window({"#32768", "", GetCurrentProcessId(), true}, 10000);
      // A failed ASSERT leaves only this lambda, so the IDOK at the end is still posted and the
      // dialog does not stay open.
      ASSERT_NE(menu, nullptr);
      if (key == 'n') vxtest::take_screenshot("alert_editor_time_range_menu");
      // While the menu is open, its loop takes keys from the thread's queue, so a posted character
      // chooses an entry like a typed one.
      PostMessageA(dialog, WM_CHAR, static_cast<WPARAM>(key), 0);
      ASSERT_TRUE(vxtest::wait_window_gone(menu, 10000));
      // The command chosen is carried out after the menu window has gone, so the next step waits a
      // little.
      Sleep(200);
    };
    menu_command(1253, 'n');  // hours: Select None
    menu_command(1252, 'i');  // days: Invert All
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  });
  EXPECT_TRUE(EditTimeRange(nullptr, range));
  // Inverting the days turns 0x3E into 0x41 and leaves the hours alone; Select None clears the
  // eight hours set at the start and leaves the days alone.
  EXPECT_EQ(0x41u, range.Days);
  EXPECT_EQ(0u, range.Hours);
}

TEST_F(EditorTest, RecoveryChecksAndSlotChanges) {
  vxtest::MessageBoxCatcher boxes;
  AlertProfile profile;
  profile.SetDescription("Recovering");
  profile.GetMonitorConfig()->SetMonitorType(kPing);
  profile.GetMonitorConfig()->SetHostName("h");
  Sheet sheet(&profile, false);
  PropSheet_SetCurSel(sheet.window(), nullptr, kEditRecovery);
  Pump();
  HWND page = sheet.page();
  // The steps open one after the other: the second list can be used only once the first has an
  // action, and the third step stays shut as long as the second is empty.
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_SECOND_LIST)));
  sheet.choose(IDC_FIRST_LIST, RECOVER_EXEC_APPLICATION);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, IDC_SECOND_LIST)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_THIRD_CONFIGURE)));
  // The program step was chosen, but its dialog was never opened, so there is no command to run
  // and OK must be refused.
  sheet.press(PSBTN_OK);
  ASSERT_EQ(1u, boxes.boxes().size());
  EXPECT_EQ("You must correctly configure the execute recovery settings.", boxes.boxes()[0].text);
  EXPECT_EQ(kEditRecovery, sheet.index());
  // Reboot steps are not checked.
  sheet.choose(IDC_FIRST_LIST, RECOVER_REBOOT);
  boxes.clear();
  sheet.press(PSBTN_OK);
  EXPECT_TRUE(boxes.boxes().empty());
  // The slots count from 0, so the first list fills slots[0].
  EXPECT_EQ(RECOVER_REBOOT, profile.GetMonitorConfig()->Recovery->slots[0].kind);
}

TEST(SelectSystemName, NormalizesAsTheDialogStoresIt) {
  char computer[MAX_COMPUTERNAME_LENGTH + 1] = "";
  DWORD size = sizeof computer;
  ASSERT_TRUE(GetComputerNameA(computer, &size));
  std::string lower = computer;
  // The cast matters for characters above 127: tolower is undefined for the negative values they
  // have as a signed char.
  for (char& ch : lower) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
  // This computer is stored as an empty name however it is typed: by its label, in any case, with
  // or without the backslashes. Other names are stored in capitals with two leading backslashes,
  // which are added only when they are missing.
  struct Case {
    std::string typed, stored;
  } cases[] = {{"Local System", ""}, {lower, ""}, {"\\\\" + lower, ""}, {"server7", "\\\\SERVER7"},
               {"\\\\files", "\\\\FILES"}, {"", ""}};
  for (const Case& c : cases) {
    char out[256];
    NormalizeSystemName(c.typed.c_str(), out, sizeof out);
    EXPECT_EQ(c.stored, out) << c.typed;
  }
}

}  // namespace

namespace {

// Pictures of every page and dialog of the editor, for a person to look at.
TEST_F(EditorTest, Screenshots) {
  vxtest::MessageBoxCatcher boxes;
  struct Shot {
    int type;
    const char* name;
  } monitors[] = {{kHttp, "host_name"}, {MT_URL, "url"}, {MT_DNS, "dns"},
                  {MT_DISK_SPACE, "disk"}, {MT_ODBC, "odbc"}, {MT_SNMP_GET, "snmp_get"}};
  {
    AlertProfile profile;
    Sheet sheet(&profile, true);
    sheet.set(IDC_DESCRIPTION, "Web server");
    sheet.choose(IDC_TYPE_CHOOSER, kHttp);
    EXPECT_FALSE(vxtest::take_screenshot("alert_editor_wizard_00_general").empty());
    sheet.press(PSBTN_NEXT);
    sheet.set(IDC_HOST, "www.example.com");
    EXPECT_FALSE(vxtest::take_screenshot("alert_editor_wizard_04_host_name").empty());
    sheet.press(PSBTN_NEXT);
    // Jumps from page to page without Next, so this relies on the audio to recovery pages lying
    // side by side in the wizard.
    for (int i = kWizAudio; i <= kWizRecovery; ++i) {
      PropSheet_SetCurSel(sheet.window(), nullptr, i);
      Pump();
      vxtest::take_screenshot("alert_editor_wizard_" + std::to_string(i));
    }
  }
  for (const Shot& shot : monitors) {
    AlertProfile profile;
    profile.SetDescription("Shown");
    profile.GetMonitorConfig()->SetMonitorType(shot.type);
    Sheet sheet(&profile, false);
    // The general and recovery pages are pictured in the DNS pass alone, which gives one picture
    // of each instead of six.
    if (shot.type == MT_DNS) vxtest::take_screenshot("alert_editor_edit_general");
    PropSheet_SetCurSel(sheet.window(), nullptr, kEditMonitor);
    Pump();
    EXPECT_FALSE(vxtest::take_screenshot(std::string("alert_editor_edit_") + shot.name).empty());
    if (shot.type == MT_DNS) {
      PropSheet_SetCurSel(sheet.window(), nullptr, kEditRecovery);
      Pump();
      vxtest::take_screenshot("alert_editor_edit_recovery");
    }
  }
  // The dialogs, each pictured from a second thread and then cancelled.
  struct DialogShot {
    int id;
    DLGPROC proc;
    const char* caption;
    const char* name;
  };
  // Each object is handed to its dialog through a void pointer, so nothing checks its type. A row
  // of the table must pair a procedure with the kind of object that procedure expects.
  ExecRecoveryAction exec;
  ServiceRecoveryAction service;
  RebootRecoveryAction reboot;
  SystemLogonRecord logon{};
  ComputerPickRecord pick{};
  pick.network_kind = 2;
  TimeRange range;
  AlertProfile query_profile;
  const std::pair<DialogShot, void*> dialogs[] = {
      {{IDD_EXEC_RECOVERY, ExecRecoveryDlg, "Configure Execute/Launch Program", "exec_recovery"}, &exec},
      {{IDD_EXEC_RECOVERY_SHORT, ExecRecoveryDlg, "Configure Execute/Launch Program", "exec_recovery_short"}, &exec},
      {{IDD_SERVICE_RECOVERY, ServiceRecoveryDlg, "Configure Restart NT Service Recovery", "service_recovery"}, &service},
      {{IDD_SERVICE_RECOVERY_SHORT, ServiceRecoveryDlg, "Configure Restart NT Service Recovery", "service_recovery_short"},
       &service},
      {{IDD_REBOOT_RECOVERY, RebootRecoveryDlg, "Configure Reboot Computer", "reboot_recovery"}, &reboot},
      {{IDD_SELECT_SYSTEM, SelectSystemDlg, "Select a System", "select_system"}, &logon},
      {{IDD_SELECT_COMPUTER, SelectComputerDlg, "Select a Computer", "select_computer"}, &pick},
      {{IDD_TIME_RANGE, TimeRangeDlg, "Specify a Time Range", "time_range"}, &range},
      {{IDD_SQL_QUERY, SqlQueryDlg, "Configure Custom SQL Query", "sql_query"}, &query_profile},
  };
  for (const auto& [shot, data] : dialogs) {
    std::string name = std::string("alert_editor_dialog_") + shot.name;
    // The lambda takes a copy of the name, as C++17 does not let it capture the structured binding
    // shot.
    DialogAnswer answer(shot.caption, [name](HWND dialog) {
      // Leaves the dialog time to paint before the picture is taken.
      Sleep(300);
      vxtest::take_screenshot(name);
      PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(0, DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(shot.id), nullptr, shot.proc,
                                 reinterpret_cast<LPARAM>(data)))
        << shot.name;
  }
}

}  // namespace

namespace {

TEST_F(EditorTest, FlushGivesNewIdAndLogsTheOldOne) {
  // Being static, the variable can be reached from the lambda without a capture. It is set again
  // on the next line because a static is initialized only once, even if the test is repeated.
  static uint32_t logged_previous = 0;
  logged_previous = 0;
  MutableContext().log_init_entry = [](const AlertProfile*, uint32_t previous) { logged_previous = previous; };
  // Flushing asks first; the catcher answers Yes, without which the history would be kept.
  vxtest::MessageBoxCatcher boxes(IDYES);
  AlertProfile profile;
  profile.SetDescription("Flushed");
  profile.GetMonitorConfig()->SetMonitorType(MT_DNS);
  profile.ProfileID = 1234;
  {
    Sheet sheet(&profile, false);
    SendMessageA(sheet.page(), WM_COMMAND, MAKEWPARAM(IDC_FLUSH_LOG, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(sheet.page(), IDC_FLUSH_LOG)));
    ASSERT_EQ(1u, boxes.boxes().size());
    EXPECT_EQ("Flush History", boxes.boxes()[0].caption);
  }
  // The context outlives the test, so the hook is taken out before other tests use the editor.
  MutableContext().log_init_entry = nullptr;
  // The log entry must carry the old id 1234, while the profile already has a new one. The sheet
  // was destroyed without OK, so the flush takes effect at once and does not wait for the profile
  // to be applied.
  EXPECT_EQ(1234u, logged_previous);
  EXPECT_NE(1234u, profile.ProfileID);
}

TEST_F(EditorTest, WizardFinishWritesPendingMailSettings) {
  struct Case {
    const char* ini;
    bool not_configured;
  } cases[] = {
      {"", true},
      {"[eMail]\r\neMailType=SMTP\r\nSMTPServer=smtp.example.com\r\nFrom=a@example.com\r\nReplyTo=a@example.com\r\n", false},
      {"[eMail]\r\neMailType=SMTP\r\nSMTPServer=smtp.example.com\r\nFrom=a@example.com\r\n", true},
      {"[eMail]\r\neMailType=MAPI\r\nMAPIProfile=Outlook\r\nMAPIPassword=00\r\n", false},
      {"[eMail]\r\neMailType=SMTP\r\nSMTPServer=mail\r\nFrom=vexlane@example.com\r\nReplyTo=x@example.com\r\n"
       "MAPIProfile=vexlane@example.com\r\n",
       true},
  };
  for (const Case& c : cases) {
    // Each case replaces the whole file, so no key of the case before is left. SMTP without
    // ReplyTo counts as not configured, and so does the last case, where each key has a value but
    // From and MAPIProfile hold the same address.
    folder_.write("vexlane.ini", c.ini);
    EXPECT_EQ(c.not_configured, IsMailNotConfigured((folder_.path() + "\\").c_str())) << c.ini;
  }
  Editor().mail_not_configured = true;
  PendingMailSettings& mail = Editor().pending_mail;
  // The editor's state is shared by the tests, so the structure is reset before the fields are
  // filled in.
  mail = PendingMailSettings{};
  lstrcpyA(mail.server, "smtp.example.com");
  lstrcpyA(mail.from, "alerts@example.com");
  lstrcpyA(mail.reply_to, "ops@example.com");
  AlertProfile profile;
  Sheet sheet(&profile, true);
  sheet.set(IDC_DESCRIPTION, "Mail");
  sheet.choose(IDC_TYPE_CHOOSER, kPing);
  sheet.press(PSBTN_NEXT);
  sheet.set(IDC_HOST, "127.0.0.1");
  sheet.press(PSBTN_NEXT);
  // Goes straight to the last page, where the wizard can be finished.
  PropSheet_SetCurSel(sheet.window(), nullptr, kWizRecovery);
  Pump();
  sheet.press(PSBTN_FINISH);
  EXPECT_TRUE(profile.GetApplied());
  EXPECT_FALSE(Editor().mail_not_configured);
  // The same file as vexlane.ini above, because Windows ignores case in file names. The last case
  // left another server and sender in it, so the values below show that Finish wrote the pending
  // settings over them.
  std::string ini = folder_.file("VEXLANE.INI");
  EXPECT_EQ("SMTP", IniValue(ini, "eMail", "eMailType"));
  EXPECT_EQ("smtp.example.com", IniValue(ini, "eMail", "SMTPServer"));
  EXPECT_EQ("alerts@example.com", IniValue(ini, "eMail", "From"));
  EXPECT_EQ("ops@example.com", IniValue(ini, "eMail", "ReplyTo"));
}

}  // namespace
