// Memorized link reports and the schedule texts, as the dialogs and the run
// use them.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <ctime>
#include <string>

#include "link_memorized.h"
#include "link_profile.h"
#include "link_profiles.h"
#include "link_schedules.h"
#include "link_sched.h"
#include "schedule_test_support.h"
#include "vx_testkit.h"

namespace {

using vxtest::IntlScope;
using vxtest::read_whole_file;

TEST(LinkMemorized, WriteAndReadBackEverySetting) {
  vxtest::TempFolder temp;
  LinkMemorizedReport r{};
  std::strcpy(r.description, "Weekly site check");
  std::strcpy(r.destination, "ftp://192.0.2.5/site/report.htm");
  r.destinationKind = 1;
  std::strcpy(r.username, "uploader");
  std::strcpy(r.password, "pass word!");
  std::strcpy(r.language, "GERMAN");
  std::strcpy(r.style, "Ocean");
  std::strcpy(r.title, "Our site");
  for (int i = 0; i < 10; ++i) r.limits[i] = 100 + i;
  std::string path = temp.file("LINK0.LAR");
  ASSERT_TRUE(LinkMemorizedReport_Write(&r, path.c_str()));

  std::string text = read_whole_file(path);
  EXPECT_EQ(text.find("pass word"), std::string::npos);
  const char* order[] = {"SaveAsFilename=", "Username=", "Password=", "MemorizedReportDescription=",
                         "BrokenLinks=100", "BrokenPages=101", "OtherErrors=102", "Thumbnails=107",
                         "Suggestions=108", "NewPages=103", "OldPages=104", "LargestPages=105",
                         "GraphicsImages=106", "Syntax=109", "URLType=1", "MemorizedReportStyle=",
                         "MemorizedReportLanguage=", "MemorizedReportTitle="};
  size_t at = 0;
  for (const char* key : order) {
    size_t found = text.find(key, at);
    ASSERT_NE(found, std::string::npos) << key;
    at = found;
  }

  LinkMemorizedReport back;
  std::memset(&back, 0x5A, sizeof back);
  ASSERT_TRUE(LinkMemorizedReport_Read(&back, path.c_str()));
  EXPECT_STREQ(back.path, path.c_str());
  EXPECT_STREQ(back.description, r.description);
  EXPECT_STREQ(back.destination, r.destination);
  EXPECT_EQ(back.destinationKind, 1u);
  EXPECT_STREQ(back.username, "uploader");
  EXPECT_STREQ(back.password, "pass word!");
  EXPECT_STREQ(back.language, "GERMAN");
  EXPECT_STREQ(back.style, "Ocean");
  EXPECT_STREQ(back.title, "Our site");
  for (int i = 0; i < 10; ++i) EXPECT_EQ(back.limits[i], 100 + i);

  LinkAnalysisDataStruct data{};
  LinkMemorizedReport_Apply(&data, &back);
  EXPECT_STREQ(data.destination, r.destination);
  EXPECT_EQ(data.destinationKind, 1);
  EXPECT_STREQ(data.uploadUsername, "uploader");
  EXPECT_STREQ(data.uploadPassword, "pass word!");
  EXPECT_EQ(data.limits[5], 105);
  EXPECT_STREQ(data.reportTitle, "Our site");
}

TEST(LinkMemorized, OutOfRangeValuesAndMissingFilesReadAsDefaults) {
  vxtest::TempFolder temp;
  struct Case {
    const char* keys;
    int limit_index;
    int limit;
    uint32_t kind;
  } cases[] = {
      {"BrokenLinks=0\r\n", 0, 50, 0},
      {"BrokenLinks=5000\r\n", 0, 50, 0},
      {"BrokenLinks=2000\r\n", 0, 2000, 0},
      {"LargestPages=0\r\n", 5, 10, 0},
      {"URLType=2\r\n", 0, 50, 0},
      {"URLType=3\r\n", 0, 50, 3},
      {"URLType=-1\r\n", 0, 50, 0},
      {"URLType=9\r\n", 0, 50, 0},
  };
  for (const Case& c : cases) {
    std::string path = temp.write("CASE.LAR", std::string("[Main]\r\n") + c.keys);
    LinkMemorizedReport r;
    ASSERT_TRUE(LinkMemorizedReport_Read(&r, path.c_str()));
    EXPECT_EQ(r.limits[c.limit_index], c.limit) << c.keys;
    EXPECT_EQ(r.destinationKind, c.kind) << c.keys;
    EXPECT_STREQ(r.language, "ENGLISH") << c.keys;
  }
  // A password stored in the clear by an older version still reads.
  std::string old = temp.write("OLD.LAR", "[Main]\r\nPassword=clearword\r\n");
  LinkMemorizedReport r;
  LinkMemorizedReport_Read(&r, old.c_str());
  EXPECT_STREQ(r.password, "clearword");

  EXPECT_FALSE(LinkMemorizedReport_Read(&r, temp.file("NONE.LAR").c_str()));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(r.limits[i], LinkReportTable_Default(i));
  EXPECT_EQ(r.destinationKind, 0u);
  EXPECT_EQ(LinkReportTable_Default(5), 10);
  EXPECT_EQ(LinkReportTable_Max(0), 2000);
  EXPECT_EQ(LinkReportTable_Default(10), 1);
  EXPECT_EQ(LinkReportTable_Max(-1), 1);
}

TEST(LinkSchedule, DatesTimesAndDestinations) {
  struct DateCase {
    const char* order;
    const char* sep;
    const char* text;
    int ok, day, month, year;
  } dates[] = {
      {"1", ".", "24.12.99", 1, 24, 11, 99}, {"1", ".", "31.12.35", 1, 31, 11, 135}, {"1", ".", "01.01.50", 0},
      {"0", "/", "12/25/98", 1, 25, 11, 98}, {"0", "/", "13/01/98", 0},            {"0", "/", "02/30/98", 0},
      {"0", "/", "02/29/98", 0},             {"0", "/", "04/31/98", 0},            {"0", "/", "02/29/96", 1, 29, 1, 96},
  };
  for (const DateCase& c : dates) {
    IntlScope intl(c.order, c.sep);
    int day = -1, month = -1, year = -1;
    EXPECT_EQ(LinkSched_ParseDate(c.text, &day, &month, &year), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(day * 10000 + month * 1000 + year, c.day * 10000 + c.month * 1000 + c.year) << c.text;
    }
  }
  EXPECT_EQ(LinkSched_CheckTime("25:00:00"), 0);
  EXPECT_EQ(LinkSched_CheckTime("10:30"), 0);
  EXPECT_EQ(LinkSched_CheckTime("10:30:00"), 1);

  char time_text[16], date_text[16];
  {
    IntlScope intl("0", "/");
    LinkSched_FormatDateTime(FALSE, time_text, date_text, 1898654706);  // 2 March 2030 04:05:06 UTC
    EXPECT_STREQ(date_text, "03/02/30");
    EXPECT_STREQ(time_text, "04:05:06");
  }

  char url[260];
  EXPECT_EQ(MakeDestinationURL(1, "host/dir/report.htm", url), 1);
  EXPECT_STREQ(url, "ftp://host/dir/report.htm");
  EXPECT_EQ(MakeDestinationURL(1, "\\dir\\report.htm", url), 0);
  EXPECT_EQ(MakeDestinationURL(3, "me@example.com/REPORT.HTM", url), 1);
  EXPECT_STREQ(url, "mailto:me@example.com/REPORT.HTM");
  EXPECT_EQ(MakeDestinationURL(3, "nobody/REPORT.HTM", url), 0);
}

}  // namespace

// ---- The dialogs, driven as a user drives them ------------------------------

#include <atomic>
#include <functional>
#include <thread>

#include "link_report_dialog.h"
#include "link_report_module.h"
#include "link_schedule_res.h"
#include "report_dialogs_res.h"
#include "report_folders.h"
#include "schedule_file.h"

namespace {

HWND Control(HWND dialog, int id) {
  struct Search {
    int id;
    HWND found;
  } search = {id, nullptr};
  EnumChildWindows(
      dialog,
      [](HWND child, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        if (GetDlgCtrlID(child) != s->id) return TRUE;
        s->found = child;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::string Text(HWND dialog, int id) {
  char text[1024] = "";
  SendMessageA(Control(dialog, id), WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
  return text;
}

void SetText(HWND dialog, int id, const std::string& text) {
  SendMessageA(Control(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// Sends the command to the control's own dialog (a page or the dialog) and
// returns once it was handled.
void Command(HWND dialog, int id, WORD code = BN_CLICKED) {
  HWND control = Control(dialog, id);
  SendMessageA(GetParent(control), WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
}

void Choose(HWND dialog, int id, int entry) {
  SendMessageA(Control(dialog, id), CB_SETCURSEL, entry, 0);
  Command(dialog, id, CBN_SELCHANGE);
}

// Turns the report dialog's tab control to a page as a click on its tab
// does.
void SelectTab(HWND dialog, int index) {
  HWND tab = Control(dialog, IDC_REPORT_TABS);
  SendMessageA(tab, TCM_SETCURSEL, index, 0);
  NMHDR change{tab, static_cast<UINT_PTR>(IDC_REPORT_TABS), static_cast<UINT>(TCN_SELCHANGE)};
  SendMessageA(dialog, WM_NOTIFY, IDC_REPORT_TABS, reinterpret_cast<LPARAM>(&change));
}

HWND WaitFor(const char* title) {
  vxtest::WindowQuery query;
  query.title = title;
  query.process_id = GetCurrentProcessId();
  query.visible_only = true;
  return vxtest::wait_for_window(query, 30000);
}

// Runs `open` (which shows a modal dialog titled `title`) while `user`
// works the dialog from another thread; the function's answer.
INT_PTR Drive(const char* title, const std::function<INT_PTR()>& open, const std::function<void(HWND)>& user) {
  std::atomic<bool> seen{false};
  std::thread person([&] {
    if (HWND dialog = WaitFor(title)) {
      seen = true;
      user(dialog);
      // A dialog that the steps left open would hold the test for ever.
      if (!vxtest::wait_window_gone(dialog, 5000)) vxtest::post_command(dialog, IDCANCEL);
    }
  });
  INT_PTR result = open();
  person.join();
  EXPECT_TRUE(seen.load()) << title;
  return result;
}

// A clean module folder beside the test program for each test.
class LinkDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = vxrep::ModuleFolder(vxlink::LinkReportModule());
    Clean();
    CreateDirectoryA(folder_.c_str(), nullptr);
  }
  void TearDown() override { Clean(); }
  void Clean() {
    for (const char* pattern : {"*.LAR", "*.LAS", "*.LAP", "DOZAZADO.INI"}) {
      WIN32_FIND_DATAA found;
      HANDLE h = FindFirstFileA((folder_ + pattern).c_str(), &found);
      if (h == INVALID_HANDLE_VALUE) continue;
      do DeleteFileA((folder_ + found.cFileName).c_str());
      while (FindNextFileA(h, &found));
      FindClose(h);
    }
  }
  std::string folder_;
};

// The pages are child dialogs: Tab goes from the Content page's list to
// its limit field and on to the dialog's buttons (Delete is disabled with
// no memorized report), and Shift+Tab comes back.
TEST_F(LinkDialogs, TabMovesThroughThePageControlsAndTheButtons) {
  LinkMemorizedReport record;
  LinkReportDialogParams params{nullptr, &record, FALSE, FALSE};
  std::vector<int> visited;
  auto focus = [](HWND dialog) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info);
    return GetDlgCtrlID(info.hwndFocus);
  };
  Drive("Create Link Analysis Report", [&] { return LinkReportDialog_Run(nullptr, &params); }, [&](HWND dialog) {
    SelectTab(dialog, 0);
    if (!vxtest::bring_to_front(dialog)) return;
    SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Control(dialog, IDL_TABLES)), TRUE);
    visited.push_back(focus(dialog));
    for (vxtest::Key key : {vxtest::Key{VK_TAB}, vxtest::Key{VK_TAB}, vxtest::Key{VK_TAB, false, false, true}}) {
      vxtest::press_keys({key});
      vxtest::pump_messages(300);
      visited.push_back(focus(dialog));
    }
    vxtest::post_command(dialog, IDCANCEL);
  });
  const std::vector<int> expected = {IDL_TABLES, IDE_TABLE_LIMIT, IDB_REPORT_MEMORIZE, IDE_TABLE_LIMIT};
  EXPECT_EQ(visited, expected);
}

TEST_F(LinkDialogs, ReportDialogMemorizesStartsAndDeletes) {
  vxtest::MessageBoxCatcher boxes(IDYES);
  std::string report_folder = vxrep::ReportFolder(vxlink::LinkReportModule());
  LinkMemorizedReport record;
  LinkReportDialogParams params{nullptr, &record, FALSE, FALSE};
  bool empty_listed = false, delete_disabled = false, stayed_on_empty_title = false;
  int tab_after_empty_title = -1;
  INT_PTR result = Drive("Create Link Analysis Report", [&] { return LinkReportDialog_Run(nullptr, &params); },
                         [&](HWND dialog) {
    empty_listed = Text(dialog, IDC_REPORT_MEMORIZED) == "No memorized reports found";
    delete_disabled = !IsWindowEnabled(Control(dialog, IDB_REPORT_DELETE));
    vxtest::take_screenshot("link_report_dialog");
    // Start without a title: the Style page comes forward, no box.
    Command(dialog, IDB_REPORT_START);
    stayed_on_empty_title = IsWindow(dialog) != FALSE;
    tab_after_empty_title = static_cast<int>(SendMessageA(Control(dialog, IDC_REPORT_TABS), TCM_GETCURSEL, 0, 0));
    vxtest::take_screenshot("link_report_style_page");

    SetText(dialog, IDE_STYLE_TITLE, "Our <site> check");
    SetText(dialog, IDE_TABLE_LIMIT, "120");
    Choose(dialog, IDC_SAVE_AS_TYPE, 0);
    SetText(dialog, IDE_SAVE_AS_DESTINATION, "weekly.htm");
    SelectTab(dialog, 2);
    vxtest::take_screenshot("link_report_save_as_page");
    std::thread namer([] {
      if (HWND name = WaitFor("Memorized Report Description")) {
        vxtest::take_screenshot("link_memorized_name");
        SetText(name, IDE_MEMORIZED_NAME, "Weekly");
        vxtest::post_command(name, IDOK);
      }
    });
    Command(dialog, IDB_REPORT_MEMORIZE);
    namer.join();
    Command(dialog, IDB_REPORT_START);
  });
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(empty_listed);
  EXPECT_TRUE(delete_disabled);
  EXPECT_TRUE(stayed_on_empty_title);
  EXPECT_EQ(tab_after_empty_title, 1);
  EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes()[0].text;

  EXPECT_STREQ(record.description, "Weekly");
  EXPECT_STREQ(record.title, "Our <site> check");
  EXPECT_EQ(record.limits[0], 120);
  EXPECT_EQ(record.destinationKind, 0u);
  EXPECT_EQ(std::string(record.destination), "file:///" + report_folder + "weekly.htm");
  EXPECT_STREQ(record.language, "ENGLISH");
  std::string lar = folder_ + "LINK0.LAR";
  EXPECT_STREQ(record.path, lar.c_str());
  LinkMemorizedReport stored;
  ASSERT_TRUE(LinkMemorizedReport_Read(&stored, lar.c_str()));
  EXPECT_EQ(stored.limits[0], 120);
  EXPECT_STREQ(stored.title, "Our <site> check");
  char last[80];
  GetPrivateProfileStringA("Main", "LastReport", "", last, sizeof last, (folder_ + "DOZAZADO.INI").c_str());
  EXPECT_STREQ(last, "Weekly");

  // Opened again: the last report is chosen and shown; an out-of-range
  // limit is put back within limits with a message; Delete removes it.
  std::string shown_limit, shown_name;
  bool delete_enabled = false;
  std::string after_delete;
  result = Drive("Create Link Analysis Report", [&] { return LinkReportDialog_Run(nullptr, &params); },
                 [&](HWND dialog) {
    shown_name = Text(dialog, IDC_REPORT_MEMORIZED);
    shown_limit = Text(dialog, IDE_TABLE_LIMIT);
    delete_enabled = IsWindowEnabled(Control(dialog, IDB_REPORT_DELETE)) != FALSE;
    SetText(dialog, IDE_TABLE_LIMIT, "0");
    Command(dialog, IDB_REPORT_START);
    Command(dialog, IDB_REPORT_DELETE);
    after_delete = Text(dialog, IDC_REPORT_MEMORIZED);
    Command(dialog, IDCANCEL);
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(shown_name, "Weekly");
  EXPECT_EQ(shown_limit, "120");
  EXPECT_TRUE(delete_enabled);
  EXPECT_EQ(after_delete, "No memorized reports found");
  EXPECT_EQ(GetFileAttributesA(lar.c_str()), INVALID_FILE_ATTRIBUTES);
  ASSERT_EQ(boxes.boxes().size(), 2u);
  EXPECT_NE(boxes.boxes()[0].text.find("The default value is 50."), std::string::npos);
  EXPECT_EQ(boxes.boxes()[1].text, "Are you sure you want to remove this memorized report?");
  EXPECT_EQ(boxes.boxes()[1].caption, "Devu Veredari");
  RemoveDirectoryA(report_folder.c_str());
}

TEST_F(LinkDialogs, ScheduleDialogChecksItsEntriesAndWritesTheEvent) {
  IntlScope intl("0", "/");
  vxtest::MessageBoxCatcher boxes;
  SCHEDULE_EVENT event{};
  std::string event_file = vxrep::NewScheduleFileName(vxlink::LinkReportModule());
  strcpy(vxrep::FieldsOf(&event)->event_file, event_file.c_str());

  // Without a link profile there is nothing to schedule.
  EXPECT_EQ(LinkScheduleDialog_Run(nullptr, &event), 0);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text, "No link analysis profile files found.");
  boxes.clear();

  std::string lap = folder_ + "LINK0.LAP";
  WritePrivateProfileStringA("Main", "Description", "Our site", lap.c_str());
  LinkMemorizedReport memorized{};
  strcpy(memorized.description, "Upload");
  strcpy(memorized.destination, "ftp://192.0.2.5/site/report.htm");
  memorized.destinationKind = 1;
  strcpy(memorized.username, "uploader");
  strcpy(memorized.password, "up pass");
  strcpy(memorized.title, "t");
  for (int i = 0; i < 10; ++i) memorized.limits[i] = 50;
  std::string lar = folder_ + "LINK0.LAR";
  ASSERT_TRUE(LinkMemorizedReport_Write(&memorized, lar.c_str()));

  // Cancel leaves no file behind.
  EXPECT_EQ(Drive("Schedule Link Analysis", [&] { return LinkScheduleDialog_Run(nullptr, &event); },
                  [](HWND dialog) { vxtest::post_command(dialog, IDCANCEL); }),
            0);
  EXPECT_EQ(GetFileAttributesA(event_file.c_str()), INVALID_FILE_ATTRIBUTES);

  std::string shown_type, shown_destination, profile_shown;
  INT_PTR result = Drive("Schedule Link Analysis", [&] { return LinkScheduleDialog_Run(nullptr, &event); },
                         [&](HWND dialog) {
    profile_shown = Text(dialog, IDC_SCHED_PROFILE);
    vxtest::take_screenshot("link_schedule_dialog");
    SetText(dialog, IDE_SCHED_DATE, "");
    Command(dialog, IDOK);
    SetText(dialog, IDE_SCHED_DATE, "02/30/30");
    Command(dialog, IDOK);
    SetText(dialog, IDE_SCHED_DATE, "02/29/30");
    Command(dialog, IDOK);
    SetText(dialog, IDE_SCHED_DATE, "12/24/30");
    SetText(dialog, IDE_SCHED_TIME, "25:00:00");
    Command(dialog, IDOK);
    SetText(dialog, IDE_SCHED_TIME, "10:30:00");
    // The memorized report brings its destination and login.
    Choose(dialog, IDC_SCHED_MEMORIZED, 0);
    shown_type = Text(dialog, IDC_SCHED_TYPE);
    shown_destination = Text(dialog, IDE_SCHED_DESTINATION);
    SetText(dialog, IDE_SCHED_COUNT, "2");
    Choose(dialog, IDC_SCHED_UNIT, 3);
    Command(dialog, IDOK);
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(profile_shown, "Our site");
  EXPECT_EQ(shown_type, "ftp://");
  EXPECT_EQ(shown_destination, "192.0.2.5/site/report.htm");
  std::vector<std::string> texts;
  for (const auto& b : boxes.boxes()) texts.push_back(b.text);
  const std::vector<std::string> expected = {"Blank date or time entered.", "Invalid date.", "Invalid date.",
                                             "Invalid time."};
  EXPECT_EQ(texts, expected);

  SCHEDULE_EVENT stored;
  vxrep::ReadScheduleEvent(&stored, event_file.c_str());
  const vxrep::ScheduleFields* f = vxrep::FieldsOf(&stored);
  EXPECT_STREQ(f->save_as, "ftp://192.0.2.5/site/report.htm");
  EXPECT_STREQ(f->username, "uploader");
  EXPECT_STREQ(f->password, "up pass");
  EXPECT_STREQ(f->memorized_file, lar.c_str());
  EXPECT_STREQ(f->profile_file, lap.c_str());
  EXPECT_EQ(stored.Count, 2);
  EXPECT_EQ(stored.Unit, SU_Weeks);
  std::tm when{};
  when.tm_year = 130;
  when.tm_mon = 11;
  when.tm_mday = 24;
  when.tm_hour = 10;
  when.tm_min = 30;
  when.tm_isdst = -1;
  EXPECT_EQ(stored.NextRun, std::mktime(&when));
  EXPECT_EQ(read_whole_file(event_file).find("up pass"), std::string::npos);

  // A mail destination is stored as "mailto:" address "/" file.
  result = Drive("Schedule Link Analysis", [&] { return LinkScheduleDialog_Run(nullptr, &stored); },
                 [&](HWND dialog) {
    Choose(dialog, IDC_SCHED_TYPE, 2);
    SetText(dialog, IDE_SCHED_MAIL, "me@example.com");
    SetText(dialog, IDE_SCHED_DESTINATION, "REPORT.HTM");
    Command(dialog, IDOK);
  });
  EXPECT_EQ(result, 1);
  vxrep::ReadScheduleEvent(&stored, event_file.c_str());
  EXPECT_STREQ(vxrep::FieldsOf(&stored)->save_as, "mailto:me@example.com/REPORT.HTM");
}

// The host's functions 7 and 9 on the dialog: a new event is saved into
// its own file and handed out with its profile; Cancel on an existing one
// answers "cancelled" and leaves it as it was.
TEST_F(LinkDialogs, NewAndEditedEventsThroughTheModuleFunctions) {
  vxtest::MessageBoxCatcher boxes;
  std::string lap = folder_ + "LINK0.LAP";
  WritePrivateProfileStringA("Main", "Description", "Our site", lap.c_str());
  WritePrivateProfileStringA("Main", "WebServerName", "www.example.com", lap.c_str());
  PROFILE* profile = nullptr;
  ASSERT_EQ(PSL_FindProfile(nullptr, nullptr, nullptr, &profile), MR_Done);

  SCHEDULE_EVENT* made = nullptr;
  INT_PTR result = Drive("Schedule Link Analysis", [&] { return PSL_EditScheduledEvent(nullptr, nullptr, &made); },
                         [&](HWND dialog) { Command(dialog, IDOK); });
  ASSERT_EQ(result, MR_Done) << (boxes.boxes().empty() ? "" : boxes.boxes()[0].text);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Profile, profile);
  EXPECT_EQ(made->Active, 1);
  EXPECT_STREQ(vxrep::FieldsOf(made)->event_file, (folder_ + "LINK0.LAS").c_str());
  EXPECT_STREQ(vxrep::FieldsOf(made)->profile_file, lap.c_str());

  const SCHEDULE_EVENT before = *made;
  SCHEDULE_EVENT* out = nullptr;
  result = Drive("Schedule Link Analysis", [&] { return PSL_EditScheduledEvent(nullptr, made, &out); },
                 [&](HWND dialog) {
    SetText(dialog, IDE_SCHED_COUNT, "9");
    vxtest::post_command(dialog, IDCANCEL);
  });
  EXPECT_EQ(result, MR_Cancelled);
  EXPECT_EQ(made->Count, before.Count);
  EXPECT_EQ(memcmp(made->ModulePart, before.ModulePart, sizeof before.ModulePart), 0);
  EXPECT_TRUE(boxes.boxes().empty());
  EXPECT_EQ(PSL_DeleteScheduledEvent(nullptr, made), MR_Done);
  LinkModule_FreeProfiles();
}

}  // namespace
