// The alert pages in an edit sheet of this test program: what they save,
// the refusals of their checks, the pager service list, the SNMP agent
// warning, and the Test buttons against the SMTP sink and the paging form.
#include "pager_test_support.h"  // winsock2.h before windows.h

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "alert_config.h"
#include "alert_page_ids.h"
#include "alert_pages.h"
#include "alert_pages_support.h"
#include "alert_profile.h"
#include "alert_windows.h"
#include "editor_page.h"
#include "monitor_state.h"
#include "spool_queue.h"
#include "vx_mail_password.h"
#include "vx_testkit.h"
#include "vx_ui.h"

namespace {

using namespace vxalrt;
using namespace vxalrt::editor;
using pagestest::Settle;
using pagestest::Text;

// TRUE for WM_INITDIALOG lets the dialog manager set the focus; every other message counts as not
// handled.
INT_PTR CALLBACK PlaceholderPage(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// The box catcher takes a dialog with an OK button for a message box; the
// sheet is marked as seen.
void NotABox(HWND window) {
  if (window) SetPropA(window, "vx_caught", reinterpret_cast<HANDLE>(1));
}

// An edit sheet laid out as the real one: General and monitor pages stand
// in at 0 and 1, the alert pages at 2 to 5.
class EditSheet {
 public:
  explicit EditSheet(AlertProfile& profile) {
    const std::pair<int, DLGPROC> pages[] = {{IDD_SNMP_ALERT_PAGE, &PlaceholderPage},
                                             {IDD_SNMP_ALERT_PAGE, &PlaceholderPage},
                                             {IDD_AUDIO_ALERT_PAGE, &AudioAlertPageDlg},
                                             {IDD_EMAIL_ALERT_PAGE, &EmailAlertPageDlg},
                                             {IDD_PAGER_ALERT_PAGE, &PagerAlertPageDlg},
                                             {IDD_SNMP_ALERT_PAGE, &SnmpTrapAlertPageDlg}};
    std::vector<PROPSHEETPAGEA> psp;
    for (const auto& [id, proc] : pages) {
      PROPSHEETPAGEA p = {};
      p.dwSize = sizeof p;
      p.hInstance = GetModuleHandleA(nullptr);
      p.pszTemplate = MAKEINTRESOURCEA(id);
      p.pfnDlgProc = proc;
      // The page procedure finds this pointer through the lParam of WM_INITDIALOG, so the profile
      // must outlive the sheet.
      p.lParam = reinterpret_cast<LPARAM>(&profile);
      psp.push_back(p);
    }
    PROPSHEETHEADERA header = {};
    header.dwSize = sizeof header;
    // A modeless sheet makes PropertySheet return the window at once, so the test can work it from
    // the same thread.
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_MODELESS | PSH_NOAPPLYNOW;
    header.hInstance = GetModuleHandleA(nullptr);
    header.pszCaption = "Edit Alert Profile";
    header.nPages = static_cast<UINT>(psp.size());
    header.ppsp = psp.data();
    window_ = reinterpret_cast<HWND>(PropertySheetA(&header));
    NotABox(window_);
    Settle();
  }
  ~EditSheet() {
    // A modeless sheet that has ended on OK still has its window, which its owner must destroy.
    if (IsWindow(window_)) DestroyWindow(window_);
    Settle();
  }
  // The sheet creates a page's dialog when the page is first selected, so this call also loads the
  // page from the profile. The handle stays valid when another page is selected later.
  HWND page(int index) {
    PropSheet_SetCurSel(window_, nullptr, index);
    Settle();
    return PropSheet_GetCurrentPageHwnd(window_);
  }
  int current() const { return PropSheet_HwndToIndex(window_, PropSheet_GetCurrentPageHwnd(window_)); }
  // OK: true when every page passed and the sheet ended.
  bool ok() {
    PropSheet_PressButton(window_, PSBTN_OK);
    Settle();
    // A modeless sheet reports that it is finished by having no current page; after a refusal the
    // refusing page is still there.
    return PropSheet_GetCurrentPageHwnd(window_) == nullptr;
  }
  HWND window() const { return window_; }

 private:
  HWND window_ = nullptr;
};

// The command goes to the page and not to the button, so the button's own check state does not
// change here.
void Click(HWND page, int id) {
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
  Settle();
}
// CheckDlgButton sends no notification. The click after it makes the page react, and since the
// button itself gets no click, an automatic check box does not flip back.
void SetCheck(HWND page, int id, bool on) {
  CheckDlgButton(page, id, on ? BST_CHECKED : BST_UNCHECKED);
  Click(page, id);
}
// CheckDlgButton leaves the other buttons of the group as they are; a test that depends on them
// being clear has to clear them itself.
void Radio(HWND page, int id) {
  CheckDlgButton(page, id, BST_CHECKED);
  Click(page, id);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class AlertPages : public ::testing::Test {
 protected:
  void SetUp() override {
    // The trailing backslash belongs to the folder argument.
    SetEditorContext(GetModuleHandleA(nullptr), (folder.path() + "\\").c_str());
    SetAlertWindowsModule(GetModuleHandleA(nullptr), "");
    // Tests write the module's INI through ofstream, which does not create folders.
    CreateDirectoryA(folder.file("vxm_alrt").c_str(), nullptr);
    profile.BeginEdit(1);
    // The editor's state is global and outlives a test, so the flag is put back here.
    Editor().mail_not_configured = false;
  }
  std::string ModuleIni() const { return folder.file("vxm_alrt\\vxm_alrt.ini"); }

  vxtest::TempFolder folder;
  AlertProfile profile;
};

// Every field of the pages reaches the settings on OK.
TEST_F(AlertPages, OkSavesEveryPage) {
  EditSheet sheet(profile);
  HWND audio = sheet.page(kEditAudio);
  // SetCheck also runs the page's own reaction to Enable, which the next check depends on.
  SetCheck(audio, IDC_AUDIO_ENABLE, true);
  EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(audio, IDC_AUDIO_BEEP));  // Enable picks the beep
  Radio(audio, IDC_AUDIO_WAVE);
  SetDlgItemTextA(audio, IDC_AUDIO_FILE, "c:\\sounds\\ring.wav");
  Radio(audio, IDC_AUDIO_REPEAT);
  SetDlgItemTextA(audio, IDC_AUDIO_LOOPS, "30");
  pagestest::Spin(audio, IDC_AUDIO_LOOPS_SPIN, -1);  // the up arrow keeps 30
  vxtest::take_screenshot("audio_alert_page");
  HWND mail = sheet.page(kEditEmail);
  EXPECT_EQ("vexlane@example.com", Text(mail, IDC_EMAIL_TO));  // no sender in the program's INI
  EXPECT_EQ("Vexlanes Alert", Text(mail, IDC_EMAIL_SUBJECT));
  SetCheck(mail, IDC_EMAIL_ENABLE, true);
  SetDlgItemTextA(mail, IDC_EMAIL_TO, "ops@example.com");
  SetDlgItemTextA(mail, IDC_EMAIL_SUBJECT, "");
  vxtest::take_screenshot("email_alert_page");
  HWND pager = sheet.page(kEditPager);
  SetCheck(pager, IDC_PAGER_ENABLE, true);
  Radio(pager, IDC_PAGER_NUMERIC);
  Radio(pager, IDC_PAGER_MODEM);
  SetDlgItemTextA(pager, IDC_PAGER_PIN, "77");
  SetDlgItemTextA(pager, IDC_PAGER_NUMBER, "555-0100");
  vxtest::take_screenshot("pager_alert_page");
  HWND trap = sheet.page(kEditSnmpAlert);
  // Ticking Enable warns in a modal box when the SNMP agent is not registered. The catcher keeps
  // that box from stopping the test.
  vxtest::MessageBoxCatcher boxes;
  SetCheck(trap, IDC_SNMP_ENABLE, true);
  vxtest::take_screenshot("snmp_alert_page");
  // OK is pressed once, from the last page, and has to save the entries of the pages visited
  // before it too.
  ASSERT_TRUE(sheet.ok());
  EXPECT_TRUE(profile.GetApplied());
  const AlertConfig& c = *profile.GetAlertConfig();
  EXPECT_TRUE(c.IsAudioEnabled() && c.IsEmailEnabled() && c.IsPagerEnabled() && c.IsSnmpEnabled());
  const AudioAlert& a = *c.GetAudioAlert();
  EXPECT_EQ(1, a.PlayMode);
  EXPECT_STREQ("c:\\sounds\\ring.wav", a.GetFile());
  EXPECT_EQ(1, a.TimeMode);
  EXPECT_EQ(30, a.LoopTime);
  // Loops were chosen, so the seconds were not touched: 20 is a value this test did not enter.
  EXPECT_EQ(20, a.SecondsTime);
  EXPECT_STREQ("ops@example.com", c.GetEmailAlert()->GetAddress());
  EXPECT_STREQ("Vexlanes Alert", c.GetEmailAlert()->GetSubject());  // an emptied subject
  const PagerAlert& p = *c.GetPagerAlert();
  EXPECT_TRUE(p.IsNumeric() && p.IsModemDelivery());
  EXPECT_STREQ("77", p.GetPIN());
  EXPECT_STREQ("555-0100", p.GetNumber());
}

// Each refusal: the message, the page the sheet turns to, and the sheet
// left open. A disabled alert is never refused.
TEST_F(AlertPages, ChecksRefuseAsATable) {
  // One row of the table: set prepares the settings, page is the one the sheet must turn to, and
  // message is the text of the box. Page -1 with a null message means that OK must close the
  // sheet.
  struct Case {
    const char* what;
    std::function<void(AlertConfig&)> set;
    int page;
    const char* message;
  };
  const Case cases[] = {
      {"wave without a file",
       [](AlertConfig& c) {
         c.SetAudioEnabled(true);
         c.GetAudioAlert()->PlayMode = 1;
         c.GetAudioAlert()->SetFile("");
       },
       kEditAudio, "You must enter a wave file name."},
      {"31 loops",
       [](AlertConfig& c) {
         c.SetAudioEnabled(true);
         // The limits are tested from just outside: 31 loops where 30 is allowed, and below 0 and
         // 121 seconds where 1 to 120 are.
         c.GetAudioAlert()->TimeMode = 1;
         c.GetAudioAlert()->LoopTime = 31;
       },
       kEditAudio, "You must enter a valid loop count (1 - 30)."},
      {"0 seconds",
       [](AlertConfig& c) {
         c.SetAudioEnabled(true);
         // TimeMode keeps its default here, which is the one that plays for a number of seconds.
         c.GetAudioAlert()->SecondsTime = 0;
       },
       kEditAudio, "You must enter a valid duration (1 - 120)."},
      {"121 seconds",
       [](AlertConfig& c) {
         c.SetAudioEnabled(true);
         c.GetAudioAlert()->SecondsTime = 121;
         c.GetAudioAlert()->LoopTime = 0;  // the unused mode's field is not checked
       },
       kEditAudio, "You must enter a valid duration (1 - 120)."},
      {"no address",
       [](AlertConfig& c) {
         c.SetEmailEnabled(true);
         c.GetEmailAlert()->SetAddress("");
       },
       kEditEmail, "You must enter a valid email address."},
      {"alphanumeric without an id",
       [](AlertConfig& c) { c.SetPagerEnabled(true); }, kEditPager, "You must enter a pager id number."},
      {"modem without a number",
       [](AlertConfig& c) {
         c.SetPagerEnabled(true);
         // A numeric page needs no pager id, so the check goes on to the phone number, which modem
         // delivery needs.
         c.GetPagerAlert()->SetNumeric();
         c.GetPagerAlert()->SetModemDelivery();
       },
       kEditPager, "You must enter a phone number."},
      {"disabled kinds pass",
       [](AlertConfig& c) {
         c.GetAudioAlert()->SecondsTime = 0;
         c.GetPagerAlert()->SetModemDelivery();
       },
       -1, nullptr},
      {"numeric by web needs neither",
       [](AlertConfig& c) {
         c.SetPagerEnabled(true);
         // Delivery stays at its default, the web, so neither an id nor a phone number is asked
         // for.
         c.GetPagerAlert()->SetNumeric();
       },
       -1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row gets a profile of its own, so that the settings of one cannot cause the refusal of
    // the next.
    AlertProfile p;
    p.BeginEdit(1);
    c.set(*p.GetAlertConfig());
    // Made before the sheet and therefore destroyed after it, so the catcher covers the sheet's
    // whole life.
    vxtest::MessageBoxCatcher boxes;
    EditSheet sheet(p);
    // The sheet asks only pages that have been created for their checks on OK, so every alert page
    // is shown once.
    for (int i = kEditAudio; i <= kEditSnmpAlert; ++i) sheet.page(i);
    // The page fills an empty address from the program's settings when it
    // loads: the user empties the field.
    if (c.page == kEditEmail) SetDlgItemTextA(sheet.page(kEditEmail), IDC_EMAIL_TO, "");
    // Starting from page 0 makes the check of current() below meaningful: the sheet has to turn to
    // the refusing page by itself.
    sheet.page(0);  // OK from another page
    const bool closed = sheet.ok();
    EXPECT_EQ(c.page < 0, closed);
    if (!closed) {
      EXPECT_EQ(c.page, sheet.current());
    }
    // A refusal shows exactly one box, which also means that the checks stop at the first error.
    ASSERT_EQ(c.message ? 1u : 0u, boxes.boxes().size());
    if (c.message) {
      EXPECT_EQ("Invalid Profile Data", boxes.boxes()[0].caption);
      EXPECT_EQ(c.message, boxes.boxes()[0].text);
    }
  }
}

// The service list comes from the section of the checked pager type, in the
// file's order; a stored service stays chosen only when it matches exactly,
// otherwise the first service becomes the stored one.
TEST_F(AlertPages, PagerServicesFollowThePagerType) {
  std::ofstream(ModuleIni()) << "[AlphaWebPageService]\r\nZeta=http://z/%msg%\r\nCustom=\r\n"
                                "[NumericWebPageService]\r\nNumbers=http://n/%num%\r\n";
  // The stored form is the service's name, a slash and its URL. Custom is also in the file but
  // with an empty URL, so this tells whether the stored URL or the file's is kept.
  lstrcpynA(profile.GetAlertConfig()->GetPagerAlert()->WebPageUrl, "Custom/http://mine/%msg%", 512);
  EditSheet sheet(profile);
  HWND page = sheet.page(kEditPager);
  HWND list = GetDlgItem(page, IDC_PAGER_SERVICE);
  EXPECT_EQ(2, static_cast<int>(SendMessageA(list, CB_GETCOUNT, 0, 0)));
  EXPECT_EQ("Custom", Text(page, IDC_PAGER_SERVICE));
  // The name was found in the list, so loading the page left the stored URL alone.
  EXPECT_STREQ("Custom/http://mine/%msg%", profile.GetAlertConfig()->GetPagerAlert()->WebPageUrl);
  Radio(page, IDC_PAGER_NUMERIC);
  EXPECT_EQ(1, static_cast<int>(SendMessageA(list, CB_GETCOUNT, 0, 0)));
  // Custom is not in the numeric section, so the first service there replaced the stored one, URL
  // included.
  EXPECT_STREQ("Numbers/http://n/%num%", profile.GetAlertConfig()->GetPagerAlert()->WebPageUrl);
  Radio(page, IDC_PAGER_ALPHA);
  // Numbers is unknown among the alphanumeric services, so the choice falls to the first entry and
  // does not return to Custom.
  EXPECT_EQ("Zeta", Text(page, IDC_PAGER_SERVICE));
  SendMessageA(list, CB_SETCURSEL, 1, 0);
  // CB_SETCURSEL does not notify the parent, so the test sends the selection change itself.
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_PAGER_SERVICE, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
  // Picking Custom by hand takes its URL from the file, where it is empty, and only the name and
  // the slash remain.
  EXPECT_STREQ("Custom/", profile.GetAlertConfig()->GetPagerAlert()->WebPageUrl);
  // With no services at all the stored value is just the slash.
  std::ofstream(ModuleIni(), std::ios::trunc) << "[Other]\r\n";
  // The click makes the page read the file again, so the list follows the rewritten INI while the
  // sheet stays open.
  Radio(page, IDC_PAGER_NUMERIC);
  EXPECT_STREQ("/", profile.GetAlertConfig()->GetPagerAlert()->WebPageUrl);
}

// Without the agent's registration ticking Enable warns (the alert is still
// stored) and Test sends nothing; with it, neither happens.
TEST_F(AlertPages, SnmpAgentRegistration) {
  const char* key = "SYSTEM\\CurrentControlSet\\Services\\SNMP\\Parameters\\ExtensionAgents";
  // The test works on the machine's real registry, so it needs the right to write under
  // HKEY_LOCAL_MACHINE. Deleting the key first removes a registration that is already there.
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, key);
  {
    EXPECT_FALSE(IsSnmpAgentRegistered());
    vxtest::MessageBoxCatcher boxes;
    EditSheet sheet(profile);
    HWND page = sheet.page(kEditSnmpAlert);
    SetCheck(page, IDC_SNMP_ENABLE, true);
    Click(page, IDC_ALERT_TEST);
    SetCheck(page, IDC_SNMP_ENABLE, false);  // unticking never warns
    // One box comes from ticking Enable and one from Test; the unticking adds none.
    ASSERT_EQ(2u, boxes.boxes().size());
    EXPECT_EQ("SNMP Traps Disabled", boxes.boxes()[0].caption);
    // The flag of the SNMP kind is still 0, so Test queued nothing after its warning.
    EXPECT_EQ(0u, TestAlertPending[kSnmpKind].load());
  }
  HKEY k = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr));
  const char other[] = "SOFTWARE\\Other\\Agent";
  const char ours[] = "SOFTWARE\\Vexlane\\VXAgent\\CurrentVersion";
  // An agent is listed by the data of a value, not by its name. The foreign agent is put in first,
  // so the lookup must go on past an entry that does not match.
  RegSetValueExA(k, "1", 0, REG_SZ, reinterpret_cast<const BYTE*>(other), sizeof other);
  RegSetValueExA(k, "2", 0, REG_SZ, reinterpret_cast<const BYTE*>(ours), sizeof ours);
  RegCloseKey(k);
  EXPECT_TRUE(IsSnmpAgentRegistered());
  vxtest::MessageBoxCatcher boxes;
  EditSheet sheet(profile);
  SetCheck(sheet.page(kEditSnmpAlert), IDC_SNMP_ENABLE, true);
  EXPECT_TRUE(boxes.boxes().empty());
  // The other tests expect an agent that is not registered, so the key must not stay.
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, key);
}

TEST(MailPasswordForm, ScramblesWithRandomPaddingAndStaysInItsBlock) {
  const std::string a = vxh::scramble_mail_password("mapisecret");
  // More than one full second, so that a seed counted in seconds is sure to differ.
  Sleep(1100);  // the padding's generator is seeded with the time
  const std::string b = vxh::scramble_mail_password("mapisecret");
  EXPECT_EQ(80u, a.size());
  EXPECT_NE(a, b);
  EXPECT_EQ("mapisecret", vxh::unscramble_mail_password(a));
  EXPECT_EQ("mapisecret", vxh::unscramble_mail_password(b));
  // Of 80 characters only the first 39 come back: a long password is cut and the block keeps its
  // size.
  EXPECT_EQ(std::string(39, 'p'), vxh::unscramble_mail_password(vxh::scramble_mail_password(std::string(80, 'p'))));
  // Text of the right length but with wrong characters, and then a text that is too short, both
  // give an empty password.
  EXPECT_EQ("", vxh::unscramble_mail_password(std::string(80, 'z')));
  EXPECT_EQ("", vxh::unscramble_mail_password("00ff"));
}

// The wizard's delivery page shows the program's settings (an eMailType
// other than exactly "SMTP" is MAPI) and keeps its entries for the wizard's
// end: the password only scrambled, and an empty entry keeps the stored one.
TEST_F(AlertPages, EmailDeliveryPageKeepsTheSettingsForTheWizard) {
  const std::string ini = folder.file("VEXLANE.INI");
  // The lower-case spelling is the point: it is not exactly "SMTP", so the page must come up with
  // MAPI checked.
  WritePrivateProfileStringA("eMail", "eMailType", "smtp", ini.c_str());
  WritePrivateProfileStringA("eMail", "MAPIPassword", vxh::scramble_mail_password("old").c_str(), ini.c_str());
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini.c_str());
  HWND sheet_window = nullptr;
  PROPSHEETPAGEA p = {};
  p.dwSize = sizeof p;
  p.hInstance = GetModuleHandleA(nullptr);
  p.pszTemplate = MAKEINTRESOURCEA(IDD_EMAIL_DELIVERY_PAGE);
  p.pfnDlgProc = &EmailDeliveryPageDlg;
  p.lParam = reinterpret_cast<LPARAM>(&profile);
  PROPSHEETHEADERA header = {};
  header.dwSize = sizeof header;
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_MODELESS | PSH_WIZARD;
  header.hInstance = GetModuleHandleA(nullptr);
  header.nPages = 1;
  header.ppsp = &p;
  sheet_window = reinterpret_cast<HWND>(PropertySheetA(&header));
  NotABox(sheet_window);
  Settle();
  HWND page = PropSheet_GetCurrentPageHwnd(sheet_window);
  EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(page, IDC_DELIVERY_MAPI));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_DELIVERY_SERVER)));
  // The INI has no server entry, so this is the page's default.
  EXPECT_EQ("mail", Text(page, IDC_DELIVERY_SERVER));
  EXPECT_EQ("vexlane@example.com", Text(page, IDC_DELIVERY_REPLY));
  // A password is stored, but the page leaves the field empty. That is why an empty field on
  // leaving must mean "unchanged".
  EXPECT_EQ("", Text(page, IDC_DELIVERY_PASSWORD));
  vxtest::take_screenshot("email_delivery_page");
  // Sends the page the notice that the Next button would cause. The page stores its entries, and
  // the sheet, which has no second page, is not asked to turn.
  auto next = [&] {
    NMHDR n = {sheet_window, 0, static_cast<UINT>(PSN_WIZNEXT)};
    SendMessageA(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
  };
  next();
  EXPECT_FALSE(Editor().pending_mail.smtp);
  // The password field was left empty, so the stored password was carried over.
  EXPECT_EQ("old", vxh::unscramble_mail_password(Editor().pending_mail.mapi_password));
  Radio(page, IDC_DELIVERY_SMTP);
  SetDlgItemTextA(page, IDC_DELIVERY_SERVER, "smtp.example.com");
  SetDlgItemTextA(page, IDC_DELIVERY_PASSWORD, "new-secret");
  next();
  // A reference to the editor's own state, filled by the second Next just above.
  const PendingMailSettings& mail = Editor().pending_mail;
  EXPECT_TRUE(mail.smtp);
  EXPECT_STREQ("smtp.example.com", mail.server);
  EXPECT_EQ("new-secret", vxh::unscramble_mail_password(mail.mapi_password));
  EXPECT_EQ(std::string::npos, std::string(mail.mapi_password).find("new-secret"));
  // Nothing went to the program's INI.
  char type[32] = "";
  GetPrivateProfileStringA("eMail", "eMailType", "", type, sizeof type, ini.c_str());
  // The spelling written at the start is still there, although the page has since been switched to
  // SMTP.
  EXPECT_STREQ("smtp", type);
  DestroyWindow(sheet_window);
  Settle();
}

// The Test buttons send their own kind only, to the page's entries, while
// the Test Alert Status window shows the sender's lines.
class TestButtons : public AlertPages {
 protected:
  void SetUp() override {
    AlertPages::SetUp();
    MonitorRunning = 1;
    MonitoringDisabled = 0;
    // The flags are global. One left set by an earlier test would keep PressTest waiting until its
    // limit.
    for (auto& flag : TestAlertPending) flag = 0;
    queues.SetPauses({50, 50, 50});
    queues.StartSenders();
    // The Test buttons find their queues through this global pointer, so it has to be set before a
    // page's Test is pressed.
    SetTestAlertQueues(&queues);
  }
  void TearDown() override {
    // The senders stop first. The pointer is cleared while the queues still exist, since they go
    // only with the fixture.
    queues.StopSenders(10000);
    SetTestAlertQueues(nullptr);
    TestStatusWindow = nullptr;
  }
  // Presses Test on the page; the window's tree once every kind ended.
  std::vector<std::string> PressTest(HWND page, const char* screenshot) {
    std::vector<std::string> tree;
    // The click returns only when the status window has closed, so a helper thread has to watch
    // that window and end it. The helper is joined before RunModal returns, so the tree can be
    // read afterwards without a lock.
    pagestest::RunModal(
        "Test Alert Status",
        [&] {
          Click(page, IDC_ALERT_TEST);
          return INT_PTR{1};
        },
        [&](HWND w) {
          // Waits at most 1000 times 20 ms, or 20 seconds, for the pending flags of all kinds to
          // drop.
          for (int i = 0; i < 1000; ++i) {
            bool pending = false;
            for (auto& flag : TestAlertPending) pending = pending || flag.load();
            if (!pending) break;
            Sleep(20);
          }
          // A flag can drop before its last lines are shown, so the window gets a moment more
          // before the tree is read.
          Sleep(200);
          tree = pagestest::TreeLines(GetDlgItem(w, IDC_TEST_STATUS_TREE));
          if (screenshot) vxtest::take_screenshot(screenshot);
          // Closes the window even when a kind is still pending, as otherwise the click on the
          // other thread would not return.
          pagestest::Press(w, IDOK);
        });
    return tree;
  }

  // Built with the fixture, before SetUp runs. The folder is a member of the base class and
  // therefore exists already.
  AlertQueues queues{(folder.path() + "\\").c_str(), &SendPagerAlert};
};

TEST_F(TestButtons, EmailReachesTheMailServer) {
  const int port = GetPrivateProfileIntA("server", "port", 0, SMTP_STATE_FILE);
  char sink[MAX_PATH] = "";
  GetPrivateProfileStringA("server", "folder", "", sink, sizeof sink, SMTP_STATE_FILE);
  ASSERT_NE(0, port);
  char ini[VXUI_PATH_LEN];
  // The mail server is entered in the program's own INI and not in the fixture's folder, so the
  // file is deleted again after the send.
  VXUI_GetConfigFilePath(ini);
  WritePrivateProfileStringA("eMail", "SMTPServer", ("127.0.0.1:" + std::to_string(port)).c_str(), ini);
  WritePrivateProfileStringA("eMail", "From", "vexlane@example.com", ini);
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini);
  // The sink may still hold mail from earlier runs; the tick count makes an address that tells
  // this message from theirs.
  const std::string to = "pagetest" + std::to_string(GetTickCount()) + "@example.com";
  profile.GetAlertConfig()->SetAudioEnabled(true);  // not part of an e-mail test
  EditSheet sheet(profile);
  HWND page = sheet.page(kEditEmail);
  SetCheck(page, IDC_EMAIL_ENABLE, true);
  SetDlgItemTextA(page, IDC_EMAIL_TO, to.c_str());
  const std::vector<std::string> tree = PressTest(page, "test_alert_status_email");
  DeleteFileA(ini);
  ASSERT_FALSE(tree.empty());
  // TreeLines puts a root's image index after the bar, and its children begin with two blanks.
  EXPECT_EQ("E-Mail Alert|5", tree[0]);
  EXPECT_NE(std::find(tree.begin(), tree.end(), "  Email alert successfully sent"), tree.end());
  // Audio is enabled in the profile, so its absence from the tree shows that the button picked the
  // kind of its own page.
  for (const std::string& line : tree) EXPECT_EQ(std::string::npos, line.find("Audio Alert"));
  std::string found;
  for (int n = 1; n < 1000 && found.empty(); ++n) {
    const std::string text = ReadAll(std::string(sink) + "\\message_" + std::to_string(n) + ".eml");
    // The sink numbers its files from 1, so the first one missing ends the search.
    if (text.empty()) break;
    if (text.find(to) != std::string::npos) found = text;
  }
  EXPECT_NE(std::string::npos, found.find("The following alert is only a test."));
  // The test never changes the edited settings.
  EXPECT_FALSE(profile.GetAlertConfig()->IsEmailEnabled());
}

TEST_F(TestButtons, AlphanumericPageGoesToTheWebForm) {
  pagertest::ResetPeers();
  // The page fills in the two marked places: %id% becomes 42, and %msg% becomes the test text with
  // its blanks sent as plus signs.
  const std::string form = "http://127.0.0.1:" + pagertest::StateValue("form_port") + "/send?to=%id%&text=%msg%";
  std::ofstream(ModuleIni()) << "[AlphaWebPageService]\r\nForm=" << form << "\r\n";
  EditSheet sheet(profile);
  HWND page = sheet.page(kEditPager);
  SetCheck(page, IDC_PAGER_ENABLE, true);
  SetDlgItemTextA(page, IDC_PAGER_ID, "42");
  const std::vector<std::string> tree = PressTest(page, "test_alert_status_pager");
  ASSERT_FALSE(tree.empty());
  EXPECT_EQ("Pager Alert|6", tree[0]);
  EXPECT_NE(std::find(tree.begin(), tree.end(), "  Web Page successfully sent."), tree.end());
  EXPECT_TRUE(pagertest::HasEvent(pagertest::Record(), "http:GET /send?to=42&text=This+is+a+test+alarm. HTTP/1.0"));
}

// A numeric page by modem: the fake modem is dialled with the number and
// the down code, which is what a numeric test page sends.
TEST_F(TestButtons, NumericModemPageDialsTheDownCode) {
  pagertest::ResetPeers("dial=OK");
  // The port is set in the profile before the sheet opens, so the page already loads it.
  profile.GetAlertConfig()->GetPagerAlert()->SetPortName(pagertest::StateValue("com_port").c_str());
  EditSheet sheet(profile);
  HWND page = sheet.page(kEditPager);
  SetCheck(page, IDC_PAGER_ENABLE, true);
  // CheckDlgButton clears no other radio button, so the alphanumeric choice is taken off by hand;
  // the same goes for the web choice below.
  CheckDlgButton(page, IDC_PAGER_ALPHA, BST_UNCHECKED);
  Radio(page, IDC_PAGER_NUMERIC);
  CheckDlgButton(page, IDC_PAGER_WEB, BST_UNCHECKED);
  Radio(page, IDC_PAGER_MODEM);
  SetDlgItemTextA(page, IDC_PAGER_NUMBER, "555-0199");
  const std::vector<std::string> tree = PressTest(page, "test_alert_status_numeric_pager");
  ASSERT_FALSE(tree.empty());
  EXPECT_EQ("Pager Alert|6", tree[0]);
  EXPECT_NE(std::find(tree.begin(), tree.end(), "  Numeric page successfully sent"), tree.end())
      << ::testing::PrintToString(tree);
  // ATH0 is the modem's hang-up command, so a record that ends with it covers the whole call.
  const std::vector<std::string> events = pagertest::RecordEndingWith("cmd:ATH0");
  EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const std::string& e) {
    // ATDT dials by tone and a comma is a pause: "555-0199" is dialled as 5550199 without its
    // dash, and 0000 follows after a pause.
    return e.rfind("cmd:ATDT", 0) == 0 && e.find("5550199,") != std::string::npos &&
           e.find(",0000") != std::string::npos;
  })) << ::testing::PrintToString(events);
}

// With the agent registered the Test button hands the trap text to the
// program (host callback 17) at once, marked as a test.
std::vector<std::string> g_traps;
// The host callback is a plain function pointer and can carry no state, so the texts are collected
// in a global.
INT_PTR VX_PROTOCOL_CALL RecordTrap(const char* text) {
  g_traps.push_back(text);
  return 0;
}

TEST_F(TestButtons, SnmpTrapGoesToTheProgramWhenTheAgentIsRegistered) {
  const char* key = "SYSTEM\\CurrentControlSet\\Services\\SNMP\\Parameters\\ExtensionAgents";
  HKEY k = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr));
  const char ours[] = "SOFTWARE\\Vexlane\\VXAgent\\CurrentVersion";
  RegSetValueExA(k, "1", 0, REG_SZ, reinterpret_cast<const BYTE*>(ours), sizeof ours);
  // Closing the key completes the registration before the page is opened, where ticking Enable
  // already looks for it.
  RegCloseKey(k);
  g_traps.clear();
  HostSendSnmpTrap = &RecordTrap;
  std::vector<std::string> tree;
  {
    // The block destroys the sheet before the callback is taken away below.
    EditSheet sheet(profile);
    HWND page = sheet.page(kEditSnmpAlert);
    SetCheck(page, IDC_SNMP_ENABLE, true);
    tree = PressTest(page, nullptr);
  }
  HostSendSnmpTrap = nullptr;
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, key);
  ASSERT_EQ(1u, g_traps.size());  // no warning came first
  // rfind with position 0 looks only at the start, so the text has to begin with "Alert: ".
  EXPECT_EQ(0u, g_traps[0].rfind("Alert: ", 0));
  EXPECT_NE(std::string::npos, g_traps[0].find("The following alert is only a test.")) << g_traps[0];
  EXPECT_NE(std::find(tree.begin(), tree.end(), "  SNMP alert done."), tree.end()) << ::testing::PrintToString(tree);
  EXPECT_FALSE(profile.GetAlertConfig()->IsSnmpEnabled());  // the test never changes the edited settings
}

}  // namespace
