// The options frame and the program's option pages, in this process: the
// frame's buttons, size and first page, how it ends and what each module is
// told, the pages' reading and writing of VEXLANE.INI, the options mask, and
// pictures of every page.
#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "general_options.h"
#include "host_state.h"
#include "modules.h"
#include "option_dialog_ids.h"
#include "options_frame.h"
#include "panel_state.h"
#include "remote_server.h"
#include "vx_base_settings.h"
#include "vx_language_resources.h"
#include "vx_logon_scramble.h"
#include "vx_mail_password.h"
#include "vx_net_accounts.h"
#include "vx_program_folder.h"
#include "vx_proxy_credentials.h"
#include "vx_report_language_ids.h"
#include "vx_testkit.h"
#include "vx_ui.h"

namespace {

using vxh::OptionFrame;

// Drives the options frame and its General property sheet through messages to real windows in the
// test's own process. A test opens a frame with open(), works on a page that show_page() brings up
// and usually ends with press(), which also runs the frame's loop. SetUp points the program folder
// at a temporary one, so the pages read and write a VEXLANE.INI there, and the test modules leave
// their logs beside it. Host, panel and sheet state is shared by the tests and reset in SetUp. The
// SNMP tests also change machine-wide registry keys and a service, so they need the rights for
// that.
constexpr char kExtensionAgents[] = "SYSTEM\\CurrentControlSet\\Services\\SNMP\\Parameters\\ExtensionAgents";

// General sheet page indexes with the full mask.
enum Page { kLanguages, kBrowser, kServiceLogon, kProxy, kMail, kWebServer, kSnmp, kReportLanguages };

// The first normal account the system lists, as the web server page shows
// it.
std::string user_name() {
  // Groups are listed in square brackets, so the first name without one is an account. With no
  // account the result is empty.
  for (const std::string& n : vxh::ListLocalGroupsAndUsers())
    if (n[0] != '[') return n;
  return "";
}

// Gives each test its own program folder, the language resources, a visible owner window and
// default host state. Modules are loaded by the tests that want them.
class Options : public ::testing::Test {
 protected:
  void SetUp() override {
    InitCommonControls();
    // The program folder is expected with its trailing backslash, which folder_.path() lacks.
    vxh::SetProgramFolderForTest(folder_.path() + "\\");
    base_ = LoadLibraryA(vxtest::product_file("BASE.RSL").c_str());
    ASSERT_NE(base_, nullptr);
    vxh::SetLanguageResources(base_, 1033);
    vxh::host().instance = GetModuleHandleA(nullptr);
    // An empty product library has no GetOptionsTabs, so the default set of pages applies unless a
    // test installs a mask.
    vxh::host().product = vxh::ProductLibrary{};
    // -1 means that no module's tab is current, which makes General the first page shown.
    vxh::panel_state().current_tab_kind = -1;
    // The sheet's state outlives a single frame, so the remembered page is put back to the first
    // one.
    vxh::general_sheet().last_page = 0;
    owner_ = CreateWindowExA(0, "STATIC", "Owner", WS_POPUP | WS_VISIBLE, 50, 50, 900, 700, nullptr, nullptr,
                             nullptr, nullptr);
  }
  void TearDown() override {
    // Comes first because the modules' libraries lie in folder_ and must be unloaded before that
    // folder is destroyed.
    vxh::ShutDownModules();
    DestroyWindow(owner_);
    vxh::SetLanguageResources(nullptr, 0);
    FreeLibrary(base_);
    vxh::host().product = vxh::ProductLibrary{};
    vxh::SetProgramFolderForTest("");
  }

  // Loads the options test module under the name (its kind is the digit
  // before ".dll").
  void load_module(const std::string& name) {
    // A failed ASSERT in a helper only leaves the helper; the test body goes on and fails at its
    // own checks.
    ASSERT_TRUE(CopyFileA(vxtest::test_bin_file("vxm_testopt.dll").c_str(), folder_.file(name).c_str(), FALSE));
    WIN32_FIND_DATAA found{};
    // Only the file name of the search result is filled in. Loading one file directly, without a
    // folder search, lets a test decide which modules come and in what order.
    lstrcpyA(found.cFileName, name.c_str());
    ASSERT_TRUE(vxh::LoadModule(folder_.path(), found));
  }
  std::vector<std::string> module_log(const std::string& name) const {
    std::vector<std::string> lines;
    // No log file means that the module has recorded nothing yet, which gives an empty list rather
    // than an error.
    if (!folder_.exists(name + ".log")) return lines;
    std::istringstream in(folder_.read(name + ".log"));
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }

  // Returns null when the frame could not be made. The frame is shown but its loop is not running
  // yet: messages sent to it are handled directly, and RunOptionFrame follows later.
  std::unique_ptr<OptionFrame> open() {
    auto frame = vxh::CreateOptionFrame(owner_);
    if (frame) ShowWindow(frame->GetHwnd(), SW_SHOW);
    return frame;
  }
  // Button 0 is always General in these tests, and its page is the property sheet window itself.
  static HWND sheet(OptionFrame* f) { return f->button(0)->page; }
  // A property sheet creates a page when it is first selected, so the selection must come before
  // the handle is asked for. The index counts the pages present and matches the Page values only
  // while no earlier page is masked out.
  static HWND show_page(OptionFrame* f, int index) {
    PropSheet_SetCurSel(sheet(f), nullptr, index);
    return PropSheet_GetCurrentPageHwnd(sheet(f));
  }
  // Presses the General sheet's own OK or Cancel button and lets the frame
  // end; the frame's result.
  static int press(OptionFrame* f, int id) {
    // The button's command is sent before the loop runs, so RunOptionFrame finds the frame already
    // ended and returns its result: 1 for OK, 2 for Cancel.
    HWND s = sheet(f);
    SendMessageA(s, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(s, id)));
    return vxh::RunOptionFrame(f);
  }
  // BM_CLICK lets the button change its own check state and then notify the page, as a mouse click
  // does.
  static void click(HWND page, int id) {
    HWND button = GetDlgItem(page, id);
    SendMessageA(button, BM_CLICK, 0, 0);
  }

  std::string ini() const { return folder_.exists("VEXLANE.INI") ? folder_.read("VEXLANE.INI") : ""; }
  std::string key(const char* section, const char* name) const {
    char text[600] = "";
    GetPrivateProfileStringA(section, name, "<none>", text, sizeof text, folder_.file("VEXLANE.INI").c_str());
    return text;
  }

  vxtest::TempFolder folder_;
  HMODULE base_ = nullptr;
  HWND owner_ = nullptr;
};

// The first page follows the current tab: no tab (-1) shows General, kind 3 shows the module's
// page, and kind 5, which has no button, falls back to General.
TEST_F(Options, FrameHoldsGeneralAndModuleButtonsFirstPageFollowsTheTab) {
  load_module("vxm_testopt3.dll");
  struct Case {
    int tab_kind;
    int shown;
    const char* heading;
  } cases[] = {{-1, 0, "General Options"}, {3, 1, "Test Options 3"}, {5, 0, "General Options"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tab_kind);
    vxh::panel_state().current_tab_kind = c.tab_kind;
    auto f = open();
    ASSERT_TRUE(f);
    EXPECT_EQ(vxtest::window_class(f->GetHwnd()), "WinAWT::OptionDlg");
    EXPECT_EQ(vxtest::window_text(f->GetHwnd()), "Options");
    ASSERT_EQ(f->button_count(), 2);
    EXPECT_STREQ(f->button(0)->m_title, "General");
    EXPECT_EQ(f->button(0)->owner_kind, -1);
    EXPECT_STREQ(f->button(1)->m_title, "Test 3");
    EXPECT_EQ(f->button(1)->owner_kind, 3);
    EXPECT_EQ(f->shown, f->button(c.shown));
    EXPECT_EQ(vxtest::window_text(f->strip->GetHwnd()), c.heading);
    // Exactly one of the two pages may be visible, the one belonging to the shown button.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(IsWindowVisible(f->button(i)->page) != 0, i == c.shown);
    EXPECT_FALSE(IsWindowEnabled(owner_) == FALSE);  // disabled only while the loop runs
    press(f.get(), IDCANCEL);
  }
}

// Both widths must exceed that of the General sheet, or the sheet would set the frame's width and
// the module page would not matter.
TEST_F(Options, FrameIsAsWideAsItsWidestPage) {
  load_module("vxm_testopt3.dll");
  int widths[2] = {};
  const int page_widths[2] = {600, 650};
  for (int i = 0; i < 2; ++i) {
    // The module reads this file each time it creates its page, so a new width needs a new frame
    // but no reloading.
    folder_.write("vxm_testopt3.dll.width", std::to_string(page_widths[i]));
    auto f = open();
    ASSERT_TRUE(f);
    RECT outer, client;
    GetWindowRect(f->GetHwnd(), &outer);
    GetClientRect(f->GetHwnd(), &client);
    widths[i] = outer.right - outer.left;
    EXPECT_EQ(client.right, page_widths[i] + vxh::kButtonColumnWidth);
    press(f.get(), IDCANCEL);
  }
  // Borders are the same in both frames, so the outer widths differ by just the pages' 650 - 600 =
  // 50.
  EXPECT_EQ(widths[1] - widths[0], 50);
}

// Four ways to end the frame, each with the result it must give. The close box counts as OK, not
// as Cancel: result 1, and the modules hear "close 1".
TEST_F(Options, OkCancelAndTheCloseBoxTellEveryModule) {
  load_module("vxm_testopt3.dll");
  load_module("vxm_testopt5.dll");
  struct Case {
    const char* name;
    std::function<void(OptionFrame*)> end;
    int result;
    const char* told;
  } cases[] = {
      {"OK of the sheet", [](OptionFrame* f) { press(f, IDOK); }, 1, "close 1"},
      {"Cancel of the sheet", [](OptionFrame* f) { press(f, IDCANCEL); }, 2, "close 0"},
      {"close box",
       [](OptionFrame* f) {
         // Goes to the frame itself rather than the sheet, so press() cannot be used and the loop
         // is run by hand.
         SendMessageA(f->GetHwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
         vxh::RunOptionFrame(f);
       },
       1, "close 1"},
      {"Enter on the frame",
       [](OptionFrame* f) {
         SendMessageA(f->GetHwnd(), WM_COMMAND, IDOK, 0);
         vxh::RunOptionFrame(f);
       },
       1, "close 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto f = open();
    ASSERT_TRUE(f);
    c.end(f.get());
    EXPECT_EQ(f->result, c.result);
    // Running the loop destroys the window but not the OptionFrame object, which is why the result
    // can still be read.
    EXPECT_FALSE(IsWindow(f->GetHwnd()));
    EXPECT_TRUE(IsWindowEnabled(owner_));
    for (const char* m : {"vxm_testopt3.dll", "vxm_testopt5.dll"}) {
      auto lines = module_log(m);
      ASSERT_FALSE(lines.empty()) << m;
      // The log grows from case to case. Opening the frame added a "create" line, so a "close"
      // line at the end must come from this round.
      EXPECT_EQ(lines.back(), c.told) << m;
    }
    EXPECT_EQ(vxh::general_sheet().accepted, c.result == 1);
  }
}

TEST_F(Options, APageThatClaimsOkKeepsTheFrameOpen) {
  load_module("vxm_testopt3.dll");
  // While this file exists the module's page answers OK and Cancel with a message result of 1,
  // which claims the command and stops the frame from ending.
  folder_.write("vxm_testopt3.dll.refuse", "");
  auto f = open();
  ASSERT_TRUE(f);
  HWND s = sheet(f.get());
  SendMessageA(s, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(s, IDOK)));
  // 0 means that the frame has not ended: the module page could veto an OK pressed on another
  // page.
  EXPECT_EQ(f->result, 0);
  // The page would claim Cancel as well, so the file has to go before the frame can be closed.
  DeleteFileA(folder_.file("vxm_testopt3.dll.refuse").c_str());
  SendMessageA(f->GetHwnd(), WM_COMMAND, IDCANCEL, 0);
  // The Cancel was sent before the loop started, and the loop must still return its result.
  EXPECT_EQ(vxh::RunOptionFrame(f.get()), 2);
  EXPECT_EQ(module_log("vxm_testopt3.dll").back(), "close 0");
}

// The loop waits for messages and still hands the owner's timers on.
TEST_F(Options, TheOwnersTimersTickWhileTheFrameIsOpen) {
  load_module("vxm_testopt3.dll");
  // Static because a lambda used as a timer procedure cannot capture; it is set to 0 separately so
  // that a repeated run starts afresh.
  static int ticks;
  ticks = 0;
  SetTimer(owner_, 77, 50, [](HWND, UINT, UINT_PTR, DWORD) {
    // The third tick, about 150 ms in, closes the frame. Comparing with == posts Cancel once even
    // if more ticks follow.
    if (++ticks == 3)
      if (HWND frame = FindWindowA(vxh::kOptionFrameClass, "Options")) PostMessageA(frame, WM_COMMAND, IDCANCEL, 0);
  });
  // Returns only after that Cancel, so a loop that held back the owner's timer messages would hang
  // here.
  vxh::ShowOptionsDialog(GetModuleHandleA(nullptr), owner_);
  KillTimer(owner_, 77);
  EXPECT_GE(ticks, 3);
  EXPECT_EQ(module_log("vxm_testopt3.dll").back(), "close 0");
  EXPECT_TRUE(IsWindowEnabled(owner_));
}

TEST_F(Options, CancelLeavesTheSettingsFileByteForByte) {
  // HTTPProxy has no port and several keys are missing on purpose: an OK would fill these in, so a
  // stray write would show in the comparison.
  const std::string before =
      "[Defaults]\r\nProxyEnable=TRUE\r\nHTTPProxy=proxy.example.com\r\nWebAddress=10.1.1.1:8080\r\n"
      "WebNoReports=5\r\n\r\n[eMail]\r\neMailType=MAPI\r\n";
  folder_.write("VEXLANE.INI", before);
  auto f = open();
  ASSERT_TRUE(f);
  // Each page is really created and reads its settings; the report-language page is not in the
  // default set.
  for (int page = kLanguages; page <= kSnmp; ++page) ASSERT_NE(show_page(f.get(), page), nullptr) << page;
  EXPECT_EQ(press(f.get(), IDCANCEL), 2);
  EXPECT_EQ(ini(), before);
}

// Each case writes a settings file, opens one page, changes it and presses OK, then checks the
// stored keys and, where given, what the page shows when opened again.
TEST_F(Options, PagesWriteTheirKeysAndReadThemBack) {
  // Answers message boxes and records them, so that a box raised on OK does not block the test.
  vxtest::MessageBoxCatcher boxes;
  // Loaded from the resources, so the boxes can be compared by text; an empty string would make
  // the count below meaningless.
  const std::string language_changed = vxh::LoadTextString(9179, 0);
  ASSERT_FALSE(language_changed.empty());
  struct Stored {
    const char* section;
    const char* key;
    std::string value;
  };
  struct Case {
    const char* name;
    std::string ini;
    int page;
    std::function<void(HWND)> act;  // on the opened page, before OK
    std::vector<Stored> stored;
    std::function<void(HWND)> reopened;  // on the page opened again
    int language_boxes;
  } cases[] = {
      {"web address and port",
       "[Defaults]\r\nWebEnable=TRUE\r\nWebAddress=10.1.1.1:8080\r\n", kWebServer,
       [](HWND p) {
         EXPECT_EQ(vxtest::window_text(GetDlgItem(p, IDC_WEB_ADDRESS)), "10.1.1.1");
         EXPECT_EQ(vxtest::window_text(GetDlgItem(p, IDC_WEB_PORT)), "8080");
         EXPECT_FALSE(IsDlgButtonChecked(p, IDC_WEB_ALL_ADDRESSES));
         // Choosing all addresses drops the address but keeps the port, so the stored value
         // becomes ":8080", and an empty address part checks the box again on reading.
         click(p, IDC_WEB_ALL_ADDRESSES);
         EXPECT_EQ(vxtest::window_text(GetDlgItem(p, IDC_WEB_ADDRESS)), "<All Addresses>");
         EXPECT_FALSE(IsWindowEnabled(GetDlgItem(p, IDC_WEB_ADDRESS)));
       },
       {{"Defaults", "WebAddress", ":8080"}, {"Defaults", "WebEnable", "TRUE"}},
       [](HWND p) {
         EXPECT_TRUE(IsDlgButtonChecked(p, IDC_WEB_ALL_ADDRESSES));
         EXPECT_EQ(vxtest::window_text(GetDlgItem(p, IDC_WEB_PORT)), "8080");
       },
       0},
      {"no port stored means 99", "[Defaults]\r\nWebAddress=192.0.2.7\r\n", kWebServer,
       [](HWND p) { EXPECT_EQ(vxtest::window_text(GetDlgItem(p, IDC_WEB_PORT)), "99"); },
       {{"Defaults", "WebAddress", "192.0.2.7:99"}, {"Defaults", "WebEnable", "FALSE"}}, nullptr, 0},
      {"limit cleared keeps its count", "[Defaults]\r\nWebEnable=TRUE\r\nWebNoReports=5\r\nWebNoDays=-3\r\n",
       kWebServer,
       [](HWND p) {
         // The sign of the number holds the state of the box: 5 is a limit of 5 switched on, -3 is
         // 3 days switched off. Clearing the limit therefore stores -5, not 0.
         EXPECT_TRUE(IsDlgButtonChecked(p, IDC_WEB_LIMIT));
         EXPECT_FALSE(IsDlgButtonChecked(p, IDC_WEB_REMOVE_OLD));
         EXPECT_EQ(vxtest::window_text(GetDlgItem(p, IDC_WEB_DAYS)), "3");
         click(p, IDC_WEB_LIMIT);
         EXPECT_FALSE(IsWindowEnabled(GetDlgItem(p, IDC_WEB_COUNT)));
       },
       {{"Defaults", "WebNoReports", "-5"}, {"Defaults", "WebNoDays", "-3"}},
       [](HWND p) {
         EXPECT_FALSE(IsDlgButtonChecked(p, IDC_WEB_LIMIT));
         // -5 is shown as 5 beside an unchecked box, so the user's count survives being switched
         // off.
         EXPECT_EQ(vxtest::window_text(GetDlgItem(p, IDC_WEB_COUNT)), "5");
       },
       0},
      {"administrator user", "[Defaults]\r\nWebEnable=TRUE\r\nWebAdmin=u" + user_name() + "\r\n", kWebServer,
       [](HWND p) {
         char selected[256] = "";
         GetWindowTextA(GetDlgItem(p, IDC_WEB_ADMIN), selected, sizeof selected);
         // The leading u in the stored value marks a user; it is not part of the name shown in the
         // list.
         EXPECT_EQ(selected, user_name());
       },
       {{"Defaults", "WebAdmin", "u" + user_name()}}, nullptr, 0},
      {"proxy without a port shows 80", "[Defaults]\r\nProxyEnable=true\r\nHTTPProxy=proxy.example.com\r\n", kProxy,
       [](HWND p) {
         // The file says "true" in lower case: reading ignores case, and saving writes TRUE.
         EXPECT_TRUE(IsDlgButtonChecked(p, IDC_PROXY_ENABLE));
         // An address without a port gets 80, which is then stored with it as
         // proxy.example.com:80; without an address the port field stays empty, as the FTP field
         // shows.
         EXPECT_EQ(vxtest::window_text(GetDlgItem(p, IDC_PROXY_HTTP_PORT)), "80");
         EXPECT_EQ(vxtest::window_text(GetDlgItem(p, IDC_PROXY_FTP_PORT)), "");
         SetDlgItemTextA(p, IDC_PROXY_FTP_ADDRESS, "ftp.example.com");
         SetDlgItemTextA(p, IDC_PROXY_FTP_PORT, "2121");
       },
       {{"Defaults", "HTTPProxy", "proxy.example.com:80"},
        {"Defaults", "FTPProxy", "ftp.example.com:2121"},
        {"Defaults", "ProxyEnable", "TRUE"}},
       nullptr, 0},
      {"proxy switched off disables its fields", "[Defaults]\r\nProxyEnable=FALSE\r\n", kProxy,
       [](HWND p) {
         EXPECT_FALSE(IsWindowEnabled(GetDlgItem(p, IDC_PROXY_HTTP_ADDRESS)));
         EXPECT_FALSE(IsWindowEnabled(GetDlgItem(p, IDC_PROXY_AUTH)));
       },
       {{"Defaults", "ProxyEnable", "FALSE"}}, nullptr, 0},
      {"SMTP and MAPI fields switch", "[eMail]\r\nSMTPServer=mail.example.com\r\n", kMail,
       [](HWND p) {
         // No eMailType is stored, so SMTP is the default.
         EXPECT_TRUE(IsDlgButtonChecked(p, IDC_MAIL_SMTP));
         EXPECT_EQ(vxtest::window_text(GetDlgItem(p, IDC_MAIL_SUBJECT)), "Vexlanes Reports");
         EXPECT_TRUE(IsWindowEnabled(GetDlgItem(p, IDC_MAIL_SERVER)));
         EXPECT_FALSE(IsWindowEnabled(GetDlgItem(p, IDC_MAIL_MAPI_PROFILE)));
         // Switching to MAPI only disables the SMTP fields. Their content is still saved, so
         // SMTPServer must keep its value.
         click(p, IDC_MAIL_MAPI);
         EXPECT_FALSE(IsWindowEnabled(GetDlgItem(p, IDC_MAIL_SERVER)));
         EXPECT_TRUE(IsWindowEnabled(GetDlgItem(p, IDC_MAIL_MAPI_PASSWORD)));
         SetDlgItemTextA(p, IDC_MAIL_MAPI_PROFILE, "Office");
         SetDlgItemTextA(p, IDC_MAIL_MAPI_PASSWORD, "s3cret");
       },
       {{"eMail", "eMailType", "MAPI"}, {"eMail", "SMTPServer", "mail.example.com"}, {"eMail", "MAPIProfile", "Office"}},
       [](HWND p) {
         EXPECT_TRUE(IsDlgButtonChecked(p, IDC_MAIL_MAPI));
         EXPECT_FALSE(IsWindowEnabled(GetDlgItem(p, IDC_MAIL_FROM)));
         // The password passes through its scrambled form in the file and must come back as typed.
         EXPECT_EQ(vxtest::window_text(GetDlgItem(p, IDC_MAIL_MAPI_PASSWORD)), "s3cret");
       },
       0},
      {"service logon", "", kServiceLogon,
       [](HWND p) {
         // Nothing is stored, so the user field starts disabled until the service option is
         // clicked.
         EXPECT_FALSE(IsWindowEnabled(GetDlgItem(p, IDC_LOGON_USER)));
         click(p, IDC_LOGON_SERVICE);
         EXPECT_TRUE(IsWindowEnabled(GetDlgItem(p, IDC_LOGON_USER)));
         SetDlgItemTextA(p, IDC_LOGON_USER, "svc");
         SetDlgItemTextA(p, IDC_LOGON_PASSWORD, "pa55");
       },
       {{"Defaults", "Username", "svc"}},
       [](HWND p) {
         EXPECT_EQ(vxtest::window_text(GetDlgItem(p, IDC_LOGON_USER)), "svc");
         EXPECT_EQ(vxtest::window_text(GetDlgItem(p, IDC_LOGON_PASSWORD)), "pa55");
       },
       0},
      {"program language changed says so once", "[Language]\r\nProgram=ENGLISH\r\nCountry=DE\r\n", kLanguages,
       [](HWND p) {
         HWND programs = GetDlgItem(p, IDC_LANG_PROGRAM);
         char selected[64] = "";
         GetWindowTextA(programs, selected, sizeof selected);
         EXPECT_STREQ(selected, "ENGLISH");
         char country[128] = "";
         GetWindowTextA(GetDlgItem(p, IDC_LANG_COUNTRY), country, sizeof country);
         // The list shows name and code, while the file holds the code alone, so DE must survive
         // the round trip.
         EXPECT_STREQ(country, "Germany (DE)");
         // CB_ADDSTRING returns the new entry's index, which need not be the last one in a sorted
         // list.
         LRESULT at = SendMessageA(programs, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("GERMAN"));
         // CB_SETCURSEL sends no selection notice to the page, so the page has to read the choice
         // when OK is pressed.
         SendMessageA(programs, CB_SETCURSEL, at, 0);
       },
       {{"Language", "Program", "GERMAN"}, {"Language", "Country", "DE"}, {"Language", "Report", "ENGLISH"}}, nullptr,
       1},
      {"same program language says nothing", "[Language]\r\nProgram=english\r\n", kLanguages, [](HWND) {},
       {{"Language", "Program", "ENGLISH"}}, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this a case would inherit the keys saved by the one before. A case with empty ini
    // text starts with no file at all.
    DeleteFileA(folder_.file("VEXLANE.INI").c_str());
    if (!c.ini.empty()) folder_.write("VEXLANE.INI", c.ini);
    boxes.clear();
    {
      // The inner block destroys the first frame before the file is checked and a second frame is
      // opened.
      auto f = open();
      ASSERT_TRUE(f);
      HWND page = show_page(f.get(), c.page);
      ASSERT_NE(page, nullptr);
      c.act(page);
      EXPECT_EQ(press(f.get(), IDOK), 1);
    }
    for (const Stored& s : c.stored) EXPECT_EQ(key(s.section, s.key), s.value) << s.key;
    int said = 0;
    // Adds 0 or 1 for each box, so other boxes are ignored. Going from ENGLISH to GERMAN gives 1,
    // while "english" against ENGLISH gives 0.
    for (const auto& b : boxes.boxes()) said += b.text == language_changed;
    EXPECT_EQ(said, c.language_boxes);
    // Cases with nullptr here have nothing to check on reopening.
    if (c.reopened) {
      auto f = open();
      ASSERT_TRUE(f);
      HWND page = show_page(f.get(), c.page);
      ASSERT_NE(page, nullptr);
      c.reopened(page);
      press(f.get(), IDCANCEL);
    }
  }
  EXPECT_EQ(vxh::unscramble_logon_password(key("Defaults", "Password")), "");
}

// A leading g looks among the bracketed groups and u among the users. "gAdmin" picks entry 0, the
// first group starting with Admin, and "uBob" misses bob because case counts. No match, an empty
// value or a bare "g" falls back to Administrator at 3, or to 0 when that name is absent or the
// list is empty.
TEST(OptionPages, TheStoredAdministratorChoosesItsEntry) {
  const std::vector<std::string> names = {"[Administrators]", "[Admins]", "[Users]", "Administrator", "bob"};
  struct Case {
    std::vector<std::string> names;
    const char* stored;
    int entry;
  } cases[] = {
      {names, "gAdmin", 0},        {names, "gUsers", 2},   {names, "gGuests", 3}, {names, "ubob", 4},
      {names, "uBob", 3},          {names, "", 3},         {names, "g", 3},       {{"[Users]", "bob"}, "", 0},
      {{"[Users]", "bob"}, "gUsers", 0}, {{}, "ubob", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(vxh::FindAdministratorEntry(c.names, c.stored), c.entry) << c.stored;
}

// Changes three pages in one frame and presses OK once, so pages no longer in view must be saved
// too.
TEST_F(Options, SecretsAreStoredInTheirScrambledForms) {
  vxtest::MessageBoxCatcher boxes;
  auto f = open();
  ASSERT_TRUE(f);
  HWND mail = show_page(f.get(), kMail);
  click(mail, IDC_MAIL_MAPI);
  SetDlgItemTextA(mail, IDC_MAIL_MAPI_PASSWORD, "m4pi");
  HWND logon = show_page(f.get(), kServiceLogon);
  SetDlgItemTextA(logon, IDC_LOGON_PASSWORD, "pa55");
  HWND proxy = show_page(f.get(), kProxy);
  click(proxy, IDC_PROXY_ENABLE);
  // The login dialog runs modally over the page: fill it from beside.
  auto login = std::async(std::launch::async, [] {
    // #32770 is the window class of standard dialogs; the process id keeps the search to this
    // program.
    HWND dialog = vxtest::wait_for_window({"#32770", "Log On", GetCurrentProcessId(), true}, 20000);
    if (!dialog) return false;
    // Setting text from another thread works because the dialog's modal loop on the main thread is
    // handling messages meanwhile.
    SetDlgItemTextA(dialog, IDC_LOGIN_USER, "proxyuser");
    SetDlgItemTextA(dialog, IDC_LOGIN_PASSWORD, "proxypass");
    vxtest::take_screenshot("options_login_dialog");
    PostMessageA(dialog, WM_COMMAND, IDC_LOGIN_OK, 0);
    return true;
  });
  // Returns only when the login dialog has closed, so the thread that fills it in must be started
  // first.
  click(proxy, IDC_PROXY_AUTH);
  ASSERT_TRUE(login.get());
  EXPECT_EQ(press(f.get(), IDOK), 1);

  const std::string text = ini();
  // Searches the raw file, so a secret left readable under any key or section would be found.
  for (const char* secret : {"m4pi", "pa55", "proxypass"}) EXPECT_EQ(text.find(secret), std::string::npos) << secret;
  EXPECT_EQ(vxh::unscramble_mail_password(key("eMail", "MAPIPassword")), "m4pi");
  EXPECT_EQ(vxh::unscramble_logon_password(key("Defaults", "Password")), "pa55");
  // The engine reads HTTPProxyAuth through vx_ui's decryption.
  const std::string stored = key("Defaults", "HTTPProxyAuth");
  char plain[VXUI_PASSWORD_LEN] = "";
  ASSERT_TRUE(VXUI_DecryptPassword(stored.c_str(), plain, sizeof plain));
  // User and password are joined by a colon before they are scrambled as one string.
  EXPECT_STREQ(plain, "proxyuser:proxypass");
  EXPECT_EQ(vxh::ReadProxyCredentials(), "proxyuser:proxypass");
  EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(Options, ClearProxyCredentialsOfOlderFilesStillRead) {
  // The value is plain text, not scrambled; reading has to recognise that and return it unchanged.
  folder_.write("VEXLANE.INI", "[Defaults]\r\nHTTPProxyAuth=old:clear\r\n");
  EXPECT_EQ(vxh::ReadProxyCredentials(), "old:clear");
  ASSERT_TRUE(vxh::WriteProxyCredentials(""));
  EXPECT_EQ(key("Defaults", "HTTPProxyAuth"), "");
}

// Bits of the mask follow the Page values: kSnmp is 6, and 1 << 6 is 0x40.
DWORD WINAPI snmp_only() { return 0x40; }

TEST_F(Options, TheOptionsMaskChoosesThePages) {
  vxh::host().product.GetOptionsTabs = snmp_only;
  auto f = open();
  ASSERT_TRUE(f);
  // A single tab, and the control looked up on it shows that it is the SNMP page.
  EXPECT_EQ(TabCtrl_GetItemCount(PropSheet_GetTabControl(sheet(f.get()))), 1);
  HWND page = PropSheet_GetCurrentPageHwnd(sheet(f.get()));
  EXPECT_NE(GetDlgItem(page, IDC_SNMP_AGENT), nullptr);
  press(f.get(), IDCANCEL);

  // Without the function the default applies: seven pages, from languages to SNMP, with the report
  // languages left out.
  vxh::host().product.GetOptionsTabs = nullptr;
  f = open();
  ASSERT_TRUE(f);
  EXPECT_EQ(TabCtrl_GetItemCount(PropSheet_GetTabControl(sheet(f.get()))), 7);
  press(f.get(), IDCANCEL);
}

TEST_F(Options, SnmpBoxNeedsTheSnmpService) {
  // The result is ignored because the key may not exist. This is the machine's own registry, so
  // the test needs write access to HKEY_LOCAL_MACHINE.
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, kExtensionAgents);
  {
    auto f = open();
    ASSERT_TRUE(f);
    HWND page = show_page(f.get(), kSnmp);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_SNMP_AGENT)));
    press(f.get(), IDCANCEL);
  }
  HKEY list = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kExtensionAgents, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &list,
                            nullptr),
            ERROR_SUCCESS);
  // The page asks only whether the key exists, so an empty one is enough to enable the box.
  RegCloseKey(list);
  {
    auto f = open();
    ASSERT_TRUE(f);
    HWND page = show_page(f.get(), kSnmp);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, IDC_SNMP_AGENT)));
    EXPECT_FALSE(IsDlgButtonChecked(page, IDC_SNMP_AGENT));
    EXPECT_EQ(vxtest::window_text(GetDlgItem(page, IDC_SNMP_TEXT)), vxh::LoadTextString(32153, 0));
    press(f.get(), IDCANCEL);
  }
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, kExtensionAgents);
}

// The extension-agent list's values, name=data, in name order.
std::string agent_list() {
  HKEY list = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kExtensionAgents, 0, KEY_READ, &list) != ERROR_SUCCESS) return "<none>";
  std::vector<std::string> values;
  for (DWORD i = 0;; ++i) {
    char name[64], data[300];
    // RegEnumValue replaces both sizes with the lengths it found, so they must be set again in
    // each round.
    DWORD ns = sizeof name, ds = sizeof data;
    if (RegEnumValueA(list, i, name, &ns, nullptr, nullptr, reinterpret_cast<BYTE*>(data), &ds) != ERROR_SUCCESS) break;
    values.push_back(std::string(name) + "=" + data);
  }
  RegCloseKey(list);
  // The registry promises no order for values, so they are sorted to make the result comparable.
  std::sort(values.begin(), values.end());
  std::string all;
  for (const auto& v : values) all += v + ";";
  return all;
}

// Registers and unregisters the agent through the page's check box and compares the whole
// extension-agent list each time, so damage to another program's entry would show.
TEST_F(Options, SnmpAgentRegistrationAddsAndRemovesOnlyItsValue) {
  const std::string agent_key = "SOFTWARE\\Zerizizu Vuzuzevedur\\Product\\VXAgent";
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, agent_key.c_str());
  HKEY list = nullptr;
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, kExtensionAgents);
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kExtensionAgents, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &list,
                            nullptr),
            ERROR_SUCCESS);
  // Names 1 and 2 are taken by other agents, so the product's own entry is expected under the next
  // number, 3.
  for (const char* v : {"1", "2"}) {
    std::string data = std::string("SOFTWARE\\Other\\Agent") + v;
    // The size includes the terminating zero, which agent_list() relies on when it reads the data
    // as a string.
    RegSetValueExA(list, v, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()), static_cast<DWORD>(data.size() + 1));
  }
  RegCloseKey(list);
  const std::string others = "1=SOFTWARE\\Other\\Agent1;2=SOFTWARE\\Other\\Agent2;";
  // Our SNMP service, stopped, on a free port of its own: the restart
  // question comes, and the answer Yes stops and starts it for real.
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  ASSERT_NE(manager, nullptr);
  // The quotes keep a path with spaces together as one program name.
  const std::string binary = std::string("\"") + VX_PRODUCT_DIR + "\\vx_snmp_service.exe\"";
  DWORD port = 0;
  {
    WSADATA wsa;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &wsa), 0);
    // Binding a socket with port 0 lets the system pick a free UDP port. The socket is closed
    // again so that the service can bind that port itself.
    SOCKET probe = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in any = {};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof any;
    ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
    getsockname(probe, reinterpret_cast<sockaddr*>(&any), &size);
    // The port arrives in network byte order and is stored in the registry as a plain number.
    port = ntohs(any.sin_port);
    closesocket(probe);
    WSACleanup();
  }
  HKEY parameters = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\SNMP\\Parameters", 0, nullptr,
                            0, KEY_ALL_ACCESS, nullptr, &parameters, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(parameters, "Port", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&port), sizeof port);
  RegCloseKey(parameters);
  SC_HANDLE snmp = CreateServiceA(manager, "SNMP", "SNMP Service", SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                  SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, binary.c_str(), nullptr, nullptr,
                                  nullptr, nullptr, nullptr);
  // A service left over from an earlier run makes the creation fail, and is then reused.
  if (!snmp) snmp = OpenServiceA(manager, "SNMP", SERVICE_ALL_ACCESS);
  ASSERT_NE(snmp, nullptr);
  vxtest::MessageBoxCatcher boxes(IDYES);
  const std::string question = vxh::LoadTextString(32149, 0);
  auto state = [&] {
    SERVICE_STATUS status = {};
    // 0 is not a service state, so a failed query cannot pass for running or stopped.
    return QueryServiceStatus(snmp, &status) ? status.dwCurrentState : 0;
  };

  // The steps build on one another, so their order matters: each starts from the registry that the
  // last one left. The restart question is expected only where the registration changes, which is
  // why a second OK asks nothing.
  struct Step {
    const char* name;
    int click;  // -1 leaves the page alone
    std::string list_after;
    bool agent_key_after;
    size_t questions;
  } steps[] = {
      {"OK without touching the page", -1, others, false, 0},
      {"register", BST_CHECKED, others + "3=" + agent_key + ";", true, 1},
      {"OK again changes nothing", -1, others + "3=" + agent_key + ";", true, 0},
      {"unregister", BST_UNCHECKED, others, false, 1},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.name);
    boxes.clear();
    auto f = open();
    ASSERT_TRUE(f);
    if (st.click >= 0) {
      HWND page = show_page(f.get(), kSnmp);
      // Before the click the box must show the opposite of the wanted state, since a click only
      // toggles it.
      EXPECT_NE(IsDlgButtonChecked(page, IDC_SNMP_AGENT), static_cast<UINT>(st.click));
      click(page, IDC_SNMP_AGENT);
    }
    press(f.get(), IDOK);
    EXPECT_EQ(agent_list(), st.list_after);
    HKEY agent = nullptr;
    const bool has_key = RegOpenKeyExA(HKEY_LOCAL_MACHINE, agent_key.c_str(), 0, KEY_READ, &agent) == ERROR_SUCCESS;
    EXPECT_EQ(has_key, st.agent_key_after);
    if (has_key) {
      char path[MAX_PATH] = "";
      DWORD size = sizeof path;
      EXPECT_EQ(RegQueryValueExA(agent, "Pathname", nullptr, nullptr, reinterpret_cast<BYTE*>(path), &size),
                ERROR_SUCCESS);
      char exe[MAX_PATH] = "";
      GetModuleFileNameA(nullptr, exe, sizeof exe);
      std::string expected = exe;
      // Replaces the program's file name: a test program C:\bin\t.exe gives C:\bin\VXAgent.dll.
      expected = expected.substr(0, expected.rfind('\\')) + "\\VXAgent.dll";
      EXPECT_EQ(path, expected);
      RegCloseKey(agent);
    }
    ASSERT_EQ(boxes.boxes().size(), st.questions);
    for (const auto& b : boxes.boxes()) EXPECT_EQ(b.text, question);
    // Started after the registration; stopped and started again after the
    // removal.
    if (st.questions) {
      // Checked without waiting, so pressing OK may return only once the service is running again.
      EXPECT_EQ(state(), static_cast<DWORD>(SERVICE_RUNNING));
    }
  }
  SERVICE_STATUS status = {};
  ControlService(snmp, SERVICE_CONTROL_STOP, &status);
  // Stopping takes time; this waits at most 100 times 100 ms, about ten seconds.
  for (int i = 0; i < 100 && state() != SERVICE_STOPPED; ++i) Sleep(100);
  // Only marks the service for deletion. Windows removes it once it has stopped and its open
  // handles are closed.
  DeleteService(snmp);
  CloseServiceHandle(snmp);
  CloseServiceHandle(manager);
  // The list lies below Parameters and goes first, because RegDeleteKey does not delete a key that
  // has subkeys.
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, kExtensionAgents);
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\SNMP\\Parameters");
}

// SMTP settings made on the e-mail page carry a report through vx_ui's mail
// to a real server, which receives the attachment whole.
TEST_F(Options, TheEmailPagesSmtpSettingsSendAReport) {
  char port[16] = "", server_folder[MAX_PATH] = "";
  GetPrivateProfileStringA("server", "port", "", port, sizeof port, SMTP_STATE_FILE);
  GetPrivateProfileStringA("server", "folder", "", server_folder, sizeof server_folder, SMTP_STATE_FILE);
  // The port comes from the state file of a running mail server; without one the test fails here,
  // before it touches any settings.
  ASSERT_TRUE(port[0]) << "no SMTP test server";
  // vx_ui reads VEXLANE.INI beside the program: the test program's here.
  char exe[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, exe, sizeof exe);
  std::string bin = exe;
  // The + 1 keeps the final backslash, which both the path below and the program folder need.
  bin = bin.substr(0, bin.rfind('\\') + 1);
  const std::string ini_path = bin + "VEXLANE.INI";
  std::string saved;
  const bool had = GetFileAttributesA(ini_path.c_str()) != INVALID_FILE_ATTRIBUTES;
  // A settings file already beside the test program is read into memory, so it can be put back
  // after the mail is sent.
  if (had) {
    HANDLE f = CreateFileA(ini_path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    saved.resize(GetFileSize(f, nullptr));
    DWORD n = 0;
    ReadFile(f, saved.data(), static_cast<DWORD>(saved.size()), &n, nullptr);
    CloseHandle(f);
  }
  // Replaces the temporary folder set by SetUp, so that the page writes the very file that vx_ui
  // reads.
  vxh::SetProgramFolderForTest(bin);
  {
    auto f = open();
    ASSERT_TRUE(f);
    HWND page = show_page(f.get(), kMail);
    click(page, IDC_MAIL_SMTP);
    // The server field takes host and port together, since the test server does not use the
    // standard port.
    SetDlgItemTextA(page, IDC_MAIL_SERVER, (std::string("127.0.0.1:") + port).c_str());
    SetDlgItemTextA(page, IDC_MAIL_FROM, "reports@example.com");
    SetDlgItemTextA(page, IDC_MAIL_REPLY_TO, "reports@example.com");
    press(f.get(), IDOK);
  }
  std::string bytes;
  // 7 and 256 share no factor, so each run of 256 bytes holds every value once, including zero, CR
  // and LF, which a faulty mail encoding would alter. For example i = 37 gives 259 % 256 = 3.
  for (int i = 0; i < 5000; ++i) bytes += static_cast<char>(i * 7 % 256);
  const std::string report = folder_.write("options_mail_report.bin", bytes);
  const char* files[] = {report.c_str()};
  EXPECT_TRUE(VXUI_IsMailOptionsValid());
  EXPECT_EQ(VXUI_SendMail(nullptr, "someone@example.com", 1, files, 0), 0);
  if (had) {
    HANDLE f = CreateFileA(ini_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n = 0;
    WriteFile(f, saved.data(), static_cast<DWORD>(saved.size()), &n, nullptr);
    CloseHandle(f);
  } else {
    DeleteFileA(ini_path.c_str());
  }
  const std::string received = std::string(server_folder) + "\\options_mail_report.bin";
  std::string got;
  // The server stores the attachment in its own time, so this polls for up to 20 seconds. A size
  // that still differs means that the file is not complete yet.
  vxtest::pump_messages(20000, [&] {
    // Sharing for writing allows the file to be opened while the server still has it open.
    HANDLE f = CreateFileA(received.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    got.assign(GetFileSize(f, nullptr), '\0');
    DWORD n = 0;
    ReadFile(f, got.data(), static_cast<DWORD>(got.size()), &n, nullptr);
    CloseHandle(f);
    return got.size() == bytes.size();
  });
  // Compared as a bool so that a failure prints a size, not 5000 binary bytes.
  EXPECT_TRUE(got == bytes) << got.size() << " bytes received";
}

// This platform lets any user log on with any password, so the server
// refuses every logon; the web server page says so before it is enabled.
TEST_F(Options, TheWebServerPageSaysWhyLogonsAreRefused) {
  const std::string why = vxh::remote::LogonRefusalText();
  ASSERT_FALSE(why.empty());
  auto f = open();
  ASSERT_TRUE(f);
  HWND page = show_page(f.get(), kWebServer);
  ASSERT_NE(page, nullptr);
  HWND note = GetDlgItem(page, IDC_WEB_LOGON_NOTE);
  // The page must show the server's own wording, so the two texts cannot drift apart.
  EXPECT_EQ(vxtest::window_text(note), why);
  EXPECT_TRUE(IsWindowVisible(note));
  press(f.get(), IDCANCEL);
}

// Sets bits 0 to 7, which adds kReportLanguages, bit 7, to the default pages.
DWORD WINAPI every_page() { return 0xFF; }

// The report-language page in the frame of a product whose options mask
// holds it: a module that offers a cartridge brings the page; an entry
// edited there and saved is in the file.
TEST_F(Options, TheReportLanguagePageEditsAModulesLanguageFile) {
  vxh::host().product.GetOptionsTabs = every_page;
  vxtest::MessageBoxCatcher boxes(IDOK);
  const std::string product = vxtest::product_file("vxm_log\\template\\");
  ASSERT_TRUE(CreateDirectoryA(folder_.file("template").c_str(), nullptr));
  for (const char* f : {"english.rpl", "english.ORG", "LANG.TRE"})
    ASSERT_TRUE(CopyFileA((product + f).c_str(), folder_.file(std::string("template\\") + f).c_str(), FALSE)) << f;
  // Must exist before the module is loaded: the module offers its option page info only while this
  // file is there, and the host asks for functions at loading.
  folder_.write("vxm_testopt3.dll.rpl", folder_.file("template\\"));
  load_module("vxm_testopt3.dll");
  auto f = open();
  ASSERT_TRUE(f);
  HWND page = show_page(f.get(), kReportLanguages);
  ASSERT_NE(page, nullptr);
  // Lets messages posted while the page was being built run before the tree is read.
  vxtest::pump_messages(200);
  HWND tree = GetDlgItem(page, IDC_RPL_TREE);
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(vxtest::window_text(GetDlgItem(page, IDC_RPL_CARTRIDGE)), "Test Analyzer 3");

  HTREEITEM entry = TreeView_GetRoot(tree);
  // Follows first children down until an item has none, because a leaf holds an editable text
  // while the items above it group others.
  for (HTREEITEM child; entry && (child = TreeView_GetChild(tree, entry)) != nullptr;) entry = child;
  ASSERT_NE(entry, nullptr);
  TreeView_SelectItem(tree, entry);
  const std::string value = vxtest::window_text(GetDlgItem(page, IDC_RPL_TEXT));
  ASSERT_FALSE(value.empty());
  std::string expected = folder_.read("template\\english.rpl");
  // Values stand in braces in the file. The match includes them, and at + 1 skips the opening one,
  // so only the text between the braces is replaced.
  const size_t at = expected.find("{" + value + "}");
  ASSERT_NE(at, std::string::npos);
  expected.replace(at + 1, value.size(), "Edited in the frame");
  SendDlgItemMessageA(page, IDC_RPL_TEXT, EM_SETSEL, 0, -1);
  // Replacing the selection raises the same change notice as typing, so the page learns of the
  // edit.
  SendDlgItemMessageA(page, IDC_RPL_TEXT, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("Edited in the frame"));
  RedrawWindow(f->GetHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  vxtest::pump_messages(100);
  EXPECT_FALSE(vxtest::take_screenshot("options_report_languages").empty());
  click(page, IDC_RPL_SAVE);
  // Save writes at once, before the frame ends, and everything outside the edited entry must stay
  // as it was.
  EXPECT_EQ(folder_.read("template\\english.rpl"), expected);
  EXPECT_TRUE(boxes.boxes().empty());
  press(f.get(), IDCANCEL);
}

// Pictures of the frame on every page, for a person to look at.
TEST_F(Options, Screenshots) {
  load_module("vxm_testopt3.dll");
  folder_.write("VEXLANE.INI",
                "[Defaults]\r\nProxyEnable=TRUE\r\nHTTPProxy=proxy.example.com:3128\r\nWebEnable=TRUE\r\n"
                "WebAddress=192.0.2.7:8080\r\n[eMail]\r\nSMTPServer=mail.example.com\r\nFrom=reports@example.com\r\n");
  auto f = open();
  ASSERT_TRUE(f);
  const char* names[] = {"languages", "browser", "service_logon", "proxy", "mail", "web_server", "snmp"};
  // names is indexed by Page value, so its order has to follow the enum.
  for (int page = kLanguages; page <= kSnmp; ++page) {
    ASSERT_NE(show_page(f.get(), page), nullptr);
    // Forces the frame and its children to paint now; otherwise the picture could show a
    // half-drawn page.
    RedrawWindow(f->GetHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    vxtest::pump_messages(100);
    EXPECT_FALSE(vxtest::take_screenshot(std::string("options_") + names[page]).empty());
  }
  // Acts as a press of the module's button, which brings the module's page in place of the General
  // sheet.
  f->button(1)->OnCommand(0, 0);
  RedrawWindow(f->GetHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  vxtest::pump_messages(100);
  EXPECT_FALSE(vxtest::take_screenshot("options_module_page").empty());
  press(f.get(), IDCANCEL);
}

}  // namespace
