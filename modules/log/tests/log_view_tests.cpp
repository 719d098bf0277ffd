// Viewing a profile's log as a user does: "View Log File..." opened by the
// module's view-log function from a copy of the installed product, driven
// through its controls from a second thread; the viewer's text read back
// from its control; and the same view run by the scheduler, unattended.
#include <gtest/gtest.h>
#include <windows.h>

#include <commdlg.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ctlkit4_text_view.h"
#include "host_state.h"
#include "log_ids.h"
#include "modules.h"
#include "profile_list.h"
#include "quillan.h"
#include "site_profiles.h"
#include "vx_testkit.h"

namespace {

using logtest::SiteLog;

// An empty string comes back both for an empty file and for one that can't be opened, so a missing
// file shows up in the callers' text checks. Sharing for writing lets a log be read while another
// handle still has it open for writing.
std::string ReadAll(const std::string& path) {
  std::string text;
  HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return text;
  char chunk[4096];
  DWORD got = 0;
  while (ReadFile(f, chunk, sizeof chunk, &got, nullptr) && got) text.append(chunk, got);
  CloseHandle(f);
  return text;
}

// Returns bare file names without their folder, so a caller that opens or deletes them has to put
// the path back, as the tests do with Datfile. The first name comes from FindFirstFileA itself,
// hence the do loop. A missing folder gives an empty list.
std::vector<std::string> Files(const std::string& pattern) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA(pattern.c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return names;
  do names.emplace_back(found.cFileName);
  while (FindNextFileA(h, &found));
  FindClose(h);
  return names;
}

// Sends WM_GETTEXT and waits for the answer, so the owner's thread must be handling messages. The
// buffer starts empty and is left so when the window is null or gone. Longer texts are cut at 511
// characters.
std::string Text(HWND control) {
  char text[512] = "";
  SendMessageA(control, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
  return text;
}

// CB_SETCURSEL doesn't notify the parent, so the CBN_SELCHANGE a user's choice would cause is sent
// by hand; without it the dialog wouldn't react. Both messages are sent, not posted, so the dialog
// has handled the change when this returns.
void Choose(HWND dialog, int id, int entry) {
  HWND combo = GetDlgItem(dialog, id);
  SendMessageA(combo, CB_SETCURSEL, entry, 0);
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

// The search starts before the first entry (-1), compares whole strings and ignores case. The
// ASSERT leaves only this helper: the caller goes on with the selection unchanged and the failure
// recorded.
void ChooseText(HWND dialog, int id, const std::string& text) {
  const LRESULT at = SendDlgItemMessageA(dialog, id, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                         reinterpret_cast<LPARAM>(text.c_str()));
  ASSERT_NE(at, CB_ERR) << text;
  Choose(dialog, id, static_cast<int>(at));
}

// Posted, not sent: a click may open a modal box or end the dialog, and a sent message would hold
// the driving thread until that was over. Callers therefore have to wait for the effect of a
// click.
void Click(HWND dialog, int id) {
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// Limited to visible windows of this process, so a window with the same title elsewhere on the
// desktop doesn't match. With ms at 0 it serves as a single look, as in the scheduler test.
HWND WaitFor(const std::string& title, int ms = 30000) {
  vxtest::WindowQuery query;
  query.title = title;
  query.process_id = GetCurrentProcessId();
  query.visible_only = true;
  return vxtest::wait_for_window(query, ms);
}

// Polls a condition a bounded number of times.
bool Eventually(const std::function<bool()>& done, int ms = 60000) {
  // Only the sleeps count towards the limit: 60000 ms means up to 1200 rounds plus a last check,
  // and the time spent inside the condition comes on top. The condition may run many times, so its
  // side effects must allow for that.
  for (int waited = 0; waited < ms; waited += 50) {
    if (done()) return true;
    Sleep(50);
  }
  return done();
}

// The product copy, the loaded module and the single profile are shared by the tests of the suite,
// because loading them is done once. Memorized views and the dialog's last selection therefore
// carry over from one test to the next, and tests that depend on them set them first.
class LogView : public ::testing::Test {
 protected:
  // A suite set-up that fails to find the module just returns; module_ stays null and the ASSERT
  // in SetUp then fails each test. The profile is added only after the module is found, and the
  // list is rebuilt last so that it holds the new profile.
  static void SetUpTestSuite() {
    boxes_ = new vxtest::MessageBoxCatcher;
    folder_ = new vxtest::TempFolder;
    folder_->copy_product();
    vxh::host().profiles.clear();
    if (vxh::LoadModules(folder_->path())) module_ = vxh::FindModuleByKind(MK_WebLog);
    if (!module_) return;
    const std::string log = folder_->write("logs\\site.log", SiteLog(120, 1200));
    profile_file_ = logtest::AddSiteProfile("www.example.com", log);
    vxh::RebuildProfileList(nullptr);
  }
  // The reverse of the set-up: the profiles go first, then the modules, and the folder they were
  // loaded from only after that. Deleting boxes_ is harmless when a test has left it null.
  static void TearDownTestSuite() {
    vxh::host().profiles.clear();
    vxh::ShutDownModules();
    delete folder_;
    delete boxes_;
    module_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(module_, nullptr);
    ASSERT_EQ(vxh::host().profiles.size(), 1u);
    boxes_->clear();
  }

  // Opens "View Log File..." through the view-log function and hands it to
  // `user` on another thread; the function's answer.
  INT_PTR Run(const std::function<void(HWND)>& user) {
    // The view function blocks the test's thread while the dialog is open, so the user's part runs
    // on a second thread started beforehand. The join comes before the captured locals go out of
    // scope and before the caller reads what `user` stored, so those variables need no lock. An
    // ASSERT inside `user` leaves only that lambda, not the test.
    std::atomic<bool> seen{false};
    std::thread person([&] {
      if (HWND dialog = WaitFor("View Log File...")) {
        seen = true;
        user(dialog);
      }
    });
    auto view = module_->function<FN_VXM_ViewProfileLog>();
    EXPECT_NE(view, nullptr);
    const INT_PTR result = view ? view(nullptr, vxh::host().profiles[0]) : static_cast<INT_PTR>(MR_Failed);
    person.join();
    EXPECT_TRUE(seen.load());
    return result;
  }

  // Memorize pressed, the proposed name replaced by `name` (unless empty)
  // and Save pressed; the name box when it stays open, else null.
  static HWND MemorizeAs(HWND dialog, const std::string& name) {
    // Null has two meanings here: the box closed after Save, or it never opened. The second case
    // is told apart only by the failure recorded by EXPECT_NE. A name that is refused costs the
    // full 5 seconds before the box is returned.
    Click(dialog, IDB_SET_REPORT_MEMORIZE);
    HWND box = WaitFor("Memorize Report...", 20000);
    EXPECT_NE(box, nullptr);
    if (!box) return nullptr;
    if (!name.empty()) SendDlgItemMessageA(box, IDE_MEMORIZE_NAME, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
    Click(box, IDB_MEMORIZE_SAVE);
    return vxtest::wait_window_gone(box, 5000) ? nullptr : box;
  }

  static std::string Datfile(const std::string& name) { return folder_->file("vxm_log\\datfiles\\" + name); }
  static std::vector<std::string> MemorizedViews() { return Files(Datfile("*.MR")); }

  static vxtest::MessageBoxCatcher* boxes_;
  static vxtest::TempFolder* folder_;
  static const vxh::ModuleEntry* module_;
  static std::string profile_file_;
};
vxtest::MessageBoxCatcher* LogView::boxes_ = nullptr;
vxtest::TempFolder* LogView::folder_ = nullptr;
const vxh::ModuleEntry* LogView::module_ = nullptr;
std::string LogView::profile_file_;

TEST_F(LogView, MemorizingUnderTheChosenNameReplacesItAndAnotherViewsNameIsRefused) {
  // Views left by earlier tests are removed first, as the count of two files at the end depends on
  // a clean start.
  for (const std::string& f : MemorizedViews()) DeleteFileA(Datfile(f).c_str());
  HWND refused = nullptr;
  std::string custom_states;
  const INT_PTR result = Run([&](HWND dialog) {
    // The custom start and end are typed only for "Specify Date/Time".
    for (int range : {0, 1, 5, 1, 26}) {
      // Each range adds two digits, one for the start date and one for the end time. Only entry 1
      // enables them, so 0, 1, 5, 1, 26 gives 00 11 00 11 00. Going back to 1 and away again shows
      // that the boxes are switched both ways.
      Choose(dialog, IDC_RANGE_COMBO, range);
      custom_states += IsWindowEnabled(GetDlgItem(dialog, IDE_RANGE_START_DATE)) ? '1' : '0';
      custom_states += IsWindowEnabled(GetDlgItem(dialog, IDE_RANGE_END_TIME)) ? '1' : '0';
    }
    Choose(dialog, IDC_RANGE_COMBO, 0);

    Choose(dialog, IDC_SET_REPORT_ORDER, 2);
    EXPECT_EQ(MemorizeAs(dialog, "By country"), nullptr);
    Choose(dialog, IDC_SET_REPORT_ORDER, 6);
    EXPECT_EQ(MemorizeAs(dialog, "By result"), nullptr);
    // Kept under the selected name: that view's file is rewritten.
    EXPECT_EQ(Text(GetDlgItem(dialog, IDC_SET_REPORT_MEMORIZED)), "By result");
    // The order changes from 6 to 4 while "By result" is selected, and the empty argument leaves
    // the proposed name alone. The save must overwrite that view's file, which the OrderBy checks
    // at the end confirm.
    Choose(dialog, IDC_SET_REPORT_ORDER, 4);
    EXPECT_EQ(MemorizeAs(dialog, ""), nullptr);
    // Another view's name is refused and the name box stays.
    refused = MemorizeAs(dialog, "BY COUNTRY");
    // The refused box is still open over the dialog, so it is cancelled and waited for before the
    // dialog is driven further.
    if (refused) Click(refused, IDB_MEMORIZE_CANCEL);
    vxtest::wait_window_gone(refused, 5000);

    // Recalling a view shows its order with the standard type.
    Choose(dialog, IDC_SET_REPORT_VIEW_TYPE, 1);
    // The order stands at 4 and the type was just set to 1, so reading 2 and 0 afterwards proves
    // that the recall changed both.
    ChooseText(dialog, IDC_SET_REPORT_MEMORIZED, "By country");
    EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_SET_REPORT_ORDER, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_SET_REPORT_VIEW_TYPE, CB_GETCURSEL, 0, 0), 0);
    // "<< None Selected >>" loads nothing.
    Choose(dialog, IDC_SET_REPORT_MEMORIZED, 0);
    // Still 2, the order of "By country": dropping the selection leaves the controls as the
    // recalled view set them.
    EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_SET_REPORT_ORDER, CB_GETCURSEL, 0, 0), 2);
    vxtest::take_screenshot("set_report_dialog");
    Click(dialog, IDCANCEL);
  });
  // Leaving the dialog with Cancel also counts as done, not as a failure.
  EXPECT_EQ(result, MR_Done);
  EXPECT_EQ(custom_states, "0011001100");
  EXPECT_NE(refused, nullptr);
  ASSERT_FALSE(boxes_->boxes().empty());
  // The box catcher answered the refusal and kept its text; the last box is the one that matters.
  EXPECT_NE(boxes_->boxes().back().text.find("already in use"), std::string::npos) << boxes_->boxes().back().text;

  const std::vector<std::string> views = MemorizedViews();
  // Three saves but two files, since the third rewrote "By result".
  ASSERT_EQ(views.size(), 2u);
  std::string texts;
  for (const std::string& v : views) texts += ReadAll(Datfile(v));
  EXPECT_NE(texts.find("Description=By country"), std::string::npos) << texts;
  EXPECT_NE(texts.find("Description=By result"), std::string::npos) << texts;
  EXPECT_NE(texts.find("OrderBy=4"), std::string::npos) << texts;  // the replaced "By result"
  EXPECT_EQ(texts.find("OrderBy=6"), std::string::npos) << texts;
}

TEST_F(LogView, StartShowsTheLogInTheViewerAndReopeningSelectsTheViewStartedLast) {
  for (const std::string& f : MemorizedViews()) DeleteFileA(Datfile(f).c_str());
  // The view is written straight to disk before the dialog opens, so this test doesn't depend on
  // the Memorize button working.
  folder_->write("vxm_log\\datfiles\\00000007.MR",
                 "[General]\r\nDescription=Every hit\r\n[Range]\r\nOrderBy=0\r\nReportRange=0\r\n");
  std::vector<std::string> lines;
  std::string title, close_text;
  LRESULT line_count = 0;
  bool views_shown = true;
  const INT_PTR result = Run([&](HWND dialog) {
    ChooseText(dialog, IDC_SET_REPORT_MEMORIZED, "Every hit");
    Click(dialog, IDOK);
    HWND viewer = WaitFor("Report on: www.example.com");
    ASSERT_NE(viewer, nullptr);
    HWND close = GetDlgItem(viewer, IDOK);
    // The button's caption turns to "&Close" when the report is finished. Reading the text or the
    // line count before that could catch a partly built report.
    EXPECT_TRUE(Eventually([&] { return Text(close) == "&Close"; }));
    close_text = Text(close);
    title = Text(viewer);
    views_shown = IsWindowVisible(GetDlgItem(viewer, IDC_VIEWER_VIEWS)) != FALSE;
    HWND view = GetDlgItem(viewer, IDC_VIEWER_TEXT);
    line_count = SendMessageA(view, TVM_LINECOUNT, 0, 0);
    // The header and the first hits: each line read is a round trip to the
    // viewer's thread.
    for (LRESULT k = 1; k <= line_count && k <= 80; ++k) {
      // Lines are numbered from 1. The current line is moved first and then copied; the empty
      // buffer makes a copy that yields nothing count as a blank line.
      char line[TEXTVIEW_LINE_MAX] = "";
      SendMessageA(view, TVM_SETCURRENT, k, 0);
      SendMessageA(view, TVM_COPYLINE, 0xFFFF, reinterpret_cast<LPARAM>(line));
      lines.emplace_back(line);
    }
    SendMessageA(view, TVM_SETCURRENT, 1, 0);
    vxtest::take_screenshot("log_viewer");
    Click(viewer, IDOK);
  });
  EXPECT_EQ(result, MR_Done);
  EXPECT_EQ(close_text, "&Close");
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  EXPECT_GT(line_count, 120) << all;  // a block for each of the 120 hits
  EXPECT_FALSE(views_shown);  // one view only
  EXPECT_NE(all.find("Standard"), std::string::npos) << all;  // the view type chosen
  EXPECT_EQ(title, "Report on: www.example.com");
  EXPECT_NE(all.find("page01.html"), std::string::npos) << all;
  EXPECT_EQ(all.find('\x01'), std::string::npos);  // plain text, codes taken out
  // The streamed message is evaluated only when the check fails, that is when there is at least
  // one box, so the index 0 is valid then.
  EXPECT_TRUE(boxes_->boxes().empty()) << boxes_->boxes()[0].text;

  std::string reopened;
  // The dialog is opened a second time only to read the selection it starts with, then cancelled.
  Run([&](HWND dialog) {
    reopened = Text(GetDlgItem(dialog, IDC_SET_REPORT_MEMORIZED));
    Click(dialog, IDCANCEL);
  });
  EXPECT_EQ(reopened, "Every hit");
}

TEST_F(LogView, AViewByDateListsEachDayAndTheArrowsSwitchBetweenThem) {
  std::vector<std::string> listed, titles, pages;
  bool arrows = false;
  const INT_PTR result = Run([&](HWND dialog) {
    // The last view started may be preselected, so the selection is cleared before the order is
    // set; the other way round, the order would be chosen first and the selection changed after
    // it.
    Choose(dialog, IDC_SET_REPORT_MEMORIZED, 0);
    Choose(dialog, IDC_SET_REPORT_ORDER, 5);
    Click(dialog, IDOK);
    HWND viewer = nullptr;
    // The title ends in a date that isn't known beforehand, so WaitFor can't be used: the
    // top-level windows are searched for one whose title starts with the prefix. The same
    // condition waits for "&Close", so one call covers both opening and finishing.
    EXPECT_TRUE(Eventually([&] {
      for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT))
        if (Text(w).rfind("Report for Date: ", 0) == 0 && IsWindowVisible(w)) viewer = w;
      return viewer && Text(GetDlgItem(viewer, IDOK)) == "&Close";
    }));
    if (!viewer) return;
    HWND list = GetDlgItem(viewer, IDC_VIEWER_VIEWS);
    arrows = IsWindowVisible(list) && IsWindowVisible(GetDlgItem(viewer, IDC_VIEWER_NEXT));
    const LRESULT count = SendMessageA(list, CB_GETCOUNT, 0, 0);
    for (LRESULT k = 0; k < count; ++k) {
      char text[100] = "";
      SendMessageA(list, CB_GETLBTEXT, k, reinterpret_cast<LPARAM>(text));
      listed.emplace_back(text);
    }
    titles.push_back(Text(viewer));
    vxtest::take_screenshot("log_viewer_by_date");
    // Sent directly instead of through Click, so the viewer has switched when its title is read on
    // the next line. The titles then run first day, second day, first day.
    SendMessageA(viewer, WM_COMMAND, MAKEWPARAM(IDC_VIEWER_NEXT, BN_CLICKED), 0);
    titles.push_back(Text(viewer));
    SendMessageA(viewer, WM_COMMAND, MAKEWPARAM(IDC_VIEWER_PREVIOUS, BN_CLICKED), 0);
    titles.push_back(Text(viewer));
    // The page counter follows the text as it scrolls.
    pages = {Text(GetDlgItem(viewer, IDC_VIEWER_PAGE)), Text(GetDlgItem(viewer, IDC_VIEWER_PAGES))};
    SendMessageA(GetDlgItem(viewer, IDC_VIEWER_TEXT), WM_VSCROLL, SB_BOTTOM, 0);
    pages.push_back(Text(GetDlgItem(viewer, IDC_VIEWER_PAGE)));
    Click(viewer, IDOK);
  });
  EXPECT_EQ(result, MR_Done);
  EXPECT_TRUE(arrows);
  // These sizes are asserted because the checks below index into the vectors, which stay empty
  // when the viewer never appeared.
  ASSERT_EQ(listed.size(), 2u);
  ASSERT_EQ(titles.size(), 3u);
  EXPECT_EQ(titles[0], "Report for Date: " + listed[0]);
  EXPECT_EQ(titles[1], "Report for Date: " + listed[1]);
  EXPECT_EQ(titles[2], titles[0]);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0], "1");
  // With 10 pages, for example, the counter must end at 9 or 10, and a single page would fail here
  // because scrolling could then prove nothing.
  EXPECT_GT(std::stoi(pages[1]), 1) << pages[1];
  // Scrolled to the end, the first visible line lies on one of the last pages.
  EXPECT_GE(std::stoi(pages[2]), std::stoi(pages[1]) - 1) << pages[2];
  EXPECT_LE(std::stoi(pages[2]), std::stoi(pages[1])) << pages[2];
  EXPECT_TRUE(boxes_->boxes().empty()) << boxes_->boxes()[0].text;
}

// The PDF printer's output files, as Wine sees the folders CUPS writes to.
size_t PrintedFiles() {
  // Files returns nothing for a folder that doesn't exist, so only the folder in use adds to the
  // sum.
  return Files("Z:\\root\\PDF\\*.pdf").size() + Files("Z:\\var\\spool\\cups-pdf\\ANONYMOUS\\*.pdf").size();
}

// Two views printed at once: one choice of views, one print dialog, and the
// second view goes to the printer the first chose.
TEST_F(LogView, TwoViewsPrintOnOnePrinterWithOnePrintDialog) {
  PRINTDLGA pd = {sizeof pd};
  // Asks for the default printer without showing a dialog, and fails when there is none. On
  // success Windows hands over two memory blocks that the caller has to free. The skip comes
  // before the box catcher is deleted, so the following test still has it.
  pd.Flags = PD_RETURNDEFAULT;
  if (!PrintDlgA(&pd)) GTEST_SKIP() << "no printer: the test set-up starts its PDF printer";
  GlobalFree(pd.hDevMode);
  GlobalFree(pd.hDevNames);
  // PDFs from earlier runs may still lie in the folders, so the test counts the increase.
  const size_t before = PrintedFiles();
  // The box catcher would answer the choice of views and the print dialog
  // itself: this test answers them.
  delete boxes_;
  boxes_ = nullptr;
  int print_dialogs = 0;
  std::string chooser;
  bool print_shown = false;
  const INT_PTR result = Run([&](HWND dialog) {
    Choose(dialog, IDC_SET_REPORT_MEMORIZED, 0);
    Choose(dialog, IDC_SET_REPORT_ORDER, 5);
    Click(dialog, IDOK);
    HWND viewer = nullptr;
    EXPECT_TRUE(Eventually([&] {
      for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT))
        if (Text(w).rfind("Report for Date: ", 0) == 0 && IsWindowVisible(w)) viewer = w;
      return viewer && Text(GetDlgItem(viewer, IDOK)) == "&Close";
    }));
    if (!viewer) return;
    HWND print = GetDlgItem(viewer, IDC_VIEWER_PRINT);
    print_shown = IsWindowVisible(print) && IsWindowEnabled(print);
    vxtest::take_screenshot("log_viewer_with_print");
    Click(viewer, IDC_VIEWER_PRINT);
    HWND choice = WaitFor("Select Items to Print...", 20000);
    EXPECT_NE(choice, nullptr);
    if (!choice) {
      vxtest::take_screenshot("log_viewer_print_no_choice");
      for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT))
        if (vxtest::window_of_this_process(w) && IsWindowVisible(w)) ADD_FAILURE() << "open: " << Text(w);
      return;
    }
    chooser = Text(choice);
    // Index -1 with LB_SETSEL selects every entry of a multiple-selection list, here both days.
    SendDlgItemMessageA(choice, IDC_SELECT_VIEWS_LIST, LB_SETSEL, TRUE, -1);
    Click(choice, IDOK);
    // Print dialogs until the viewer's buttons come back.
    EXPECT_TRUE(Eventually([&] {
      // Each poll answers at most one open print dialog and counts it. Waiting for it to close
      // keeps the next poll from counting the same one twice, so a second dialog for the second
      // view would give 2. Polling ends when the Print button is enabled again.
      HWND box = nullptr;
      for (HWND w = GetTopWindow(nullptr); w && !box; w = GetWindow(w, GW_HWNDNEXT))
        if (vxtest::window_of_this_process(w) && IsWindowVisible(w) && Text(w) == "Print") box = w;
      if (box) {
        ++print_dialogs;
        vxtest::take_screenshot("log_viewer_print_dialog");
        Click(box, IDOK);
        vxtest::wait_window_gone(box, 10000);
      }
      return IsWindowEnabled(print) != FALSE;
    }, 30000)) << print_dialogs;
    // Reports something only when the Print button is still disabled: it then lists the open
    // windows to show what printing is stuck on.
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT))
      if (vxtest::window_of_this_process(w) && IsWindowVisible(w) && !IsWindowEnabled(print))
        ADD_FAILURE() << "open: " << Text(w);
    Click(viewer, IDOK);
  });
  EXPECT_EQ(result, MR_Done);
  EXPECT_TRUE(print_shown);
  EXPECT_EQ(chooser, "Select Items to Print...");
  EXPECT_EQ(print_dialogs, 1);
  // The printer writes its files after the viewer has finished, so the count is polled until two
  // more have arrived.
  EXPECT_TRUE(Eventually([&] { return PrintedFiles() >= before + 2; }, 30000)) << PrintedFiles() - before;
  // SetUp calls clear() on the catcher, so the tests that follow need a new one.
  boxes_ = new vxtest::MessageBoxCatcher;
}

TEST_F(LogView, AScheduledLogViewSavesItsTextAndShowsNoWindow) {
  folder_->write("vxm_log\\datfiles\\00000008.MR",
                 "[General]\r\nDescription=Nightly hits\r\n[Range]\r\nOrderBy=0\r\nReportRange=0\r\n");
  // The event file stores the profile's file name in two parts, SetName and SetExtension, split
  // here at the first dot.
  const std::string base = profile_file_.substr(0, profile_file_.find('.'));
  const std::string ext = profile_file_.substr(profile_file_.find('.') + 1);
  // The same event runs twice: once to a path that can be written and once into a folder that
  // doesn't exist, so the save must fail and be reported without a message box.
  const struct {
    const char* out;
    const char* ending;  // what the scheduler log says of the run
    INT_PTR answer;      // what function 11 tells the host (a batch run's exit code)
  } cases[] = {{"nightly.rpt", "\tSuccess", MR_Done},
               {"no such folder\\nightly.rpt", "Could NOT save the report.", MR_Failed}};
  for (const auto& c : cases) {
    const std::string out = folder_->file(c.out);
    // The old log goes first, so each case finds only its own run in it.
    DeleteFileA(folder_->file("SCHEDULE.LOG").c_str());
    folder_->write("vxm_log\\datfiles\\log0000.las",
                   "[Main]\r\nVersion=256\r\nImmediate=0\r\nActive=1\r\nTime=1735725600\r\nRepeatIncrement=1\r\n"
                   "RepeatType=2\r\nRemote=0\r\nActivityType=0\r\nSaveAsFileType=1\r\nMemorized=Nightly hits\r\nSetName=" +
                       base + "\r\nSetExtension=" + ext + "\r\nSetDescription=www.example.com\r\nSaveAsFilename=file:///" +
                       out + "\r\n");
    // The event list is read as the module loads.
    vxh::host().profiles.clear();
    vxh::ShutDownModules();
    ASSERT_TRUE(vxh::LoadModules(folder_->path()));
    module_ = vxh::FindModuleByKind(MK_WebLog);
    ASSERT_NE(module_, nullptr);
    vxh::RebuildProfileList(nullptr);

    auto find = module_->function<FN_PSL_FindScheduledEvent>();
    SCHEDULE_EVENT* event = nullptr;
    ASSERT_EQ(find(nullptr, nullptr, &event), MR_Done) << c.out;
    ASSERT_NE(event, nullptr);
    std::atomic<bool> running{true}, shown{false};
    // Looks for the three windows about every 20 ms while the event runs on the test's thread. It
    // is joined before shown is read and before either flag goes out of scope.
    std::thread watcher([&] {
      while (running) {
        for (const char* title : {"View Log File...", "Report on: www.example.com", "Collecting Summary Data..."})
          if (WaitFor(title, 0)) shown = true;
        Sleep(20);
      }
    });
    auto start = module_->function<FN_PSL_StartScheduledEvent>();
    const INT_PTR result = start(nullptr, event);
    running = false;
    watcher.join();
    EXPECT_EQ(result, c.answer) << c.out;
    EXPECT_FALSE(shown.load()) << c.out;
    const std::string log = ReadAll(folder_->file("SCHEDULE.LOG"));
    EXPECT_NE(log.find("Nightly hits"), std::string::npos) << log;
    EXPECT_NE(log.find(c.ending), std::string::npos) << log;
    EXPECT_TRUE(boxes_->boxes().empty()) << boxes_->boxes()[0].text;
    // Removed so that no event remains for a later load of the modules.
    DeleteFileA(folder_->file("vxm_log\\datfiles\\log0000.las").c_str());
  }
  // Written by the first case; the second one had a different path, so this file is still there
  // after the loop.
  const std::string saved = ReadAll(folder_->file("nightly.rpt"));
  EXPECT_NE(saved.find("page01.html"), std::string::npos) << saved.substr(0, 2000);
  EXPECT_EQ(saved.find('\t'), std::string::npos);  // tabs expanded
  // The log now holds only the second, failing run, which must not be logged as a success as well.
  EXPECT_EQ(ReadAll(folder_->file("SCHEDULE.LOG")).find("\tSuccess"), std::string::npos);
}

}  // namespace
