// The "Schedule Report" dialog driven through its controls, as a user
// would: module function 7 runs it on a thread of its own while the test
// types into its fields and presses its buttons.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>

#include "log_identity.h"
#include "create_report.h"
#include "log_ids.h"
#include "memorized_reports.h"
#include "module_state.h"
#include "profile_list.h"
#include "schedule_dialog.h"
#include "schedule_edit.h"
#include "schedule_events.h"
#include "schedule_files.h"
#include "vx_dates.h"
#include "vx_language_resources.h"
#include "schedule_dialog_run.h"
#include "vx_testkit.h"

// The New button opens Create Report, which is not compiled into this
// test; the button is driven with the whole module in create_report_tests.
namespace vxlog {
// Matches the real function's signature so the dialog's call links; it returns 0 and leaves both
// out parameters untouched.
INT_PTR RunCreateReportDialog(HWND, CreateReportParam*, bool*, std::string*) { return 0; }
}  // namespace vxlog

namespace {

using namespace vxlog;

// Function 7 on a thread of its own; the test answers the boxes it shows.
struct DialogRun : vxtest::ScheduleDialogRun {
  // A null `event` asks function 7 for a new event, as NewEventOnceInThePast does; otherwise the
  // given one is edited in place.
  explicit DialogRun(SCHEDULE_EVENT* event) : ScheduleDialogRun(PSL_EditScheduledEvent, event) {}
};

// Each test starts with two profiles and two memorized reports in a temporary program folder, so
// saved events land in files the test can read back. Module state is global, so what SetUp
// installs TearDown must take out again, or it would leak into the next test.
class ScheduleDialog : public ::testing::Test {
 protected:
  // The language library and program folder must be set before any report is memorized or dialog
  // opened. If the library fails to load, the assertion ends SetUp and the test body is skipped,
  // but TearDown still runs.
  void SetUp() override {
    language_ = LoadLibraryA(vxtest::product_file("ENGLISH.LNG").c_str());
    ASSERT_NE(language_, nullptr);
    RegisterModuleIdentity(kLogModuleIdentity);
    module().language = language_;
    vxh::SetLanguageResources(language_, 0);
    module().program_folder = folder_.path() + "\\";
    // CreateDirectoryA makes one level at a time, so the parent has to come before datfiles.
    CreateDirectoryA(folder_.file("vxm_log").c_str(), nullptr);
    CreateDirectoryA(folder_.file("vxm_log\\datfiles").c_str(), nullptr);
    for (const char* d : {"www.example.com", "intranet"}) {
      // Value-initialised, so unset fields are zero. The global list holds the raw pointer until
      // TearDown deletes it.
      auto* p = new AnalysisProfile{};
      lstrcpynA(p->Description, d, sizeof p->Description);
      lstrcpynA(p->szFileName, d[0] == 'w' ? "SITE0001" : "SITE0002", sizeof p->szFileName);
      lstrcpynA(p->szFileExt, "PRF", sizeof p->szFileExt);
      profiles().push_back(p);
    }
    // Written in the opposite order to the one the tests expect in the box, where "Daily traffic"
    // is item 0 and "Weekly errors" item 1.
    Memorize("Weekly errors", "ftp://ftp.example.com/reports/weekly.htm");
    Memorize("Daily traffic", ".\\daily.htm");
  }
  // The language pointers are cleared before FreeLibrary, so nothing global still refers to an
  // unloaded module.
  void TearDown() override {
    ScheduleList_FreeAll();
    for (AnalysisProfile* p : profiles()) delete p;
    profiles().clear();
    module().program_folder.clear();
    module().language = nullptr;
    vxh::SetLanguageResources(nullptr, 0);
    FreeLibrary(language_);
  }
  // A failed assertion here returns from this helper alone; the calling test is marked failed but
  // carries on.
  void Memorize(const char* description, const char* save_as) {
    MemorizedReportSettings s = {};
    lstrcpynA(s.Description, description, sizeof s.Description);
    lstrcpynA(s.SaveReportAs, save_as, sizeof s.SaveReportAs);
    ASSERT_TRUE(WriteMemorizedReport(MakeNewMemorizedFileName(kMemorizedSummary).c_str(), s));
  }
  // Turns the two field texts back into a time_t so they can be compared with the clock. The
  // fields hold local time, and tm_isdst = -1 lets mktime work out whether daylight saving applies
  // on that date.
  static time_t FieldsTime(const std::string& time_text, const std::string& date_text) {
    struct tm t = {};
    vxh::ParseDateTimeText(time_text.c_str(), date_text.c_str(), &t.tm_hour, &t.tm_min, &t.tm_sec, &t.tm_mon,
                           &t.tm_mday, &t.tm_year);
    t.tm_isdst = -1;
    return mktime(&t);
  }
  // Reads one key of the [Main] section in an event file; a missing key gives an empty string.
  static std::string Key(const std::string& file, const char* key) {
    char value[300] = "";
    GetPrivateProfileStringA("Main", key, "", value, sizeof value, file.c_str());
    return value;
  }
  // A new event, saved to run once at a time already past.
  SCHEDULE_EVENT* NewEventOnceInThePast() {
    DialogRun run(nullptr);
    // ASSERT macros need a void function, so this one uses EXPECT and returns null by hand. The
    // caller checks for null, and releases a returned event with free().
    EXPECT_NE(run.dialog(), nullptr);
    if (!run.dialog()) return nullptr;
    vxtest::pump_messages(200);
    char time_text[vxh::kDateTimeTextLen], date_text[vxh::kDateTimeTextLen];
    // 3600 seconds back is one hour ago, so the run time has already gone by when OK is pressed.
    vxh::FormatDateTimeLocal(time_text, date_text, time(nullptr) - 3600);
    run.type(IDE_SCHEDULE_TIME, time_text);
    run.type(IDE_SCHEDULE_DATE, date_text);
    // A count of 0 means no repeat: the event comes back with Unit SU_Once.
    run.type(IDE_SCHEDULE_COUNT, "0");
    EXPECT_TRUE(run.press_and_end(IDOK));
    EXPECT_EQ(run.result(), MR_Done) << run.boxes();
    return run.out();
  }
  vxtest::TempFolder folder_;
  HMODULE language_ = nullptr;
};

TEST_F(ScheduleDialog, ANewEventStartsInFiveMinutesAndSavedOnceInThePastIsOff) {
  {
    // Taken before the dialog opens, so the default time can't be measured against a later clock.
    const time_t opened = time(nullptr);
    DialogRun run(nullptr);
    ASSERT_NE(run.dialog(), nullptr);
    vxtest::pump_messages(300);
    const time_t shown = FieldsTime(run.text(IDE_SCHEDULE_TIME), run.text(IDE_SCHEDULE_DATE));
    // Five minutes is 300 seconds. If `opened` were 1000, 1299 to 1305 would pass: one second
    // early, or up to five late for a slow start.
    EXPECT_GE(shown, opened + 299);
    EXPECT_LE(shown, opened + 305);
    // The first memorized report, its destination, the first profile.
    EXPECT_EQ(run.chosen(IDC_SCHEDULE_MEMORIZED), "Daily traffic");
    EXPECT_EQ(run.text(IDE_SCHEDULE_NAME), ".\\daily.htm");
    EXPECT_EQ(run.chosen(IDC_SCHEDULE_KIND), "file:///");
    EXPECT_EQ(run.chosen(IDC_SCHEDULE_PROFILE), "www.example.com");
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(run.dialog(), IDE_SCHEDULE_MAIL)));
    EXPECT_FALSE(vxtest::take_screenshot("log_schedule_dialog_new").empty());
    ASSERT_TRUE(run.press_and_end(IDCANCEL));
    EXPECT_EQ(run.result(), MR_Cancelled);
    EXPECT_EQ(ScheduleList_Count(), 0u);
    EXPECT_FALSE(folder_.exists("vxm_log\\datfiles\\log0000.las"));  // Cancel leaves no file
  }
  SCHEDULE_EVENT* saved = NewEventOnceInThePast();
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->Unit, SU_Once);
  EXPECT_EQ(saved->Active, 0);
  const std::string las = folder_.file("vxm_log\\datfiles\\log0000.las");
  EXPECT_EQ(Key(las, "Active"), "0");
  EXPECT_EQ(Key(las, "Memorized"), "Daily traffic");
  EXPECT_EQ(Key(las, "SetName"), "SITE0001");
  EXPECT_EQ(Key(las, "SaveAsFilename"), "file:///.\\daily.htm");
  EXPECT_EQ(ScheduleList_Count(), 1u);
  free(saved);
}

// A memorized report's whole name (39 characters) shows in the closed box,
// beside its picture and the drop-down button.
TEST_F(ScheduleDialog, TheMemorizedBoxShowsAWholeName) {
  const char* name = "Monthly traffic for the marketing group";
  ASSERT_EQ(strlen(name), 39u);
  Memorize(name, ".\\monthly.htm");
  DialogRun run(nullptr);
  ASSERT_NE(run.dialog(), nullptr);
  vxtest::pump_messages(300);
  HWND combo = GetDlgItem(run.dialog(), IDC_SCHEDULE_MEMORIZED);
  // A start index of -1 searches from the top of the list. CB_ERR is -1, so a result of 0 or more
  // means the name was found.
  ASSERT_GE(SendMessageA(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name)), 0);
  HDC dc = GetDC(combo);
  // A fresh DC carries the system font, so the box's own font must be selected or the measured
  // width would be wrong.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(combo, WM_GETFONT, 0, 0)));
  SIZE text = {};
  GetTextExtentPoint32A(dc, name, static_cast<int>(strlen(name)), &text);
  SelectObject(dc, old);
  ReleaseDC(combo, dc);
  // With a 300 pixel client width and a 17 pixel scroll bar, the room left is 300 - 17 - 28 = 255
  // pixels.
  RECT box = {};
  GetClientRect(combo, &box);
  // The picture's 16 pixels and the gaps around it and the text.
  const int room = box.right - GetSystemMetrics(SM_CXVSCROLL) - 2 - 16 - 4 - 2 - 4;
  EXPECT_LE(text.cx, room);
  vxtest::take_screenshot("log_schedule_dialog_long_name");
  ASSERT_TRUE(run.press_and_end(IDCANCEL));
}

TEST_F(ScheduleDialog, CancelKeepsTheEditedEventAsItWas) {
  SCHEDULE_EVENT* event = NewEventOnceInThePast();
  ASSERT_NE(event, nullptr);
  // A copy by value, since the dialog is handed the live event and could change it.
  const LogScheduleEvent before = *EventOf(event);
  const std::string las = EventOf(event)->EventFile;
  const std::string file_before = folder_.read("vxm_log\\datfiles\\log0000.las");
  {
    DialogRun run(event);
    ASSERT_NE(run.dialog(), nullptr);
    vxtest::pump_messages(200);
    run.choose(IDC_SCHEDULE_MEMORIZED, 1);  // "Weekly errors", an FTP destination
    EXPECT_EQ(run.chosen(IDC_SCHEDULE_KIND), "ftp://");
    EXPECT_EQ(run.text(IDE_SCHEDULE_NAME), "ftp.example.com/reports/weekly.htm");
    run.choose(IDC_SCHEDULE_PROFILE, 1);
    run.type(IDE_SCHEDULE_COUNT, "7");
    ASSERT_TRUE(run.press_and_end(IDCANCEL));
    EXPECT_EQ(run.result(), MR_Cancelled);
  }
  // Checked after the dialog has ended, in memory and on disk, so an edit that reached just one of
  // them would still fail.
  EXPECT_EQ(memcmp(&before, EventOf(event), sizeof before), 0);
  EXPECT_EQ(folder_.read("vxm_log\\datfiles\\log0000.las"), file_before);
  free(event);
}

TEST_F(ScheduleDialog, AWrongDateKeepsTheDialogOpenUntilItIsMended) {
  SCHEDULE_EVENT* event = NewEventOnceInThePast();
  ASSERT_NE(event, nullptr);
  {
    DialogRun run(event);
    ASSERT_NE(run.dialog(), nullptr);
    vxtest::pump_messages(200);
    const std::string good_date = run.text(IDE_SCHEDULE_DATE);
    const struct {
      int field;
      const char* text;
      const char* message;
    } wrong[] = {
        {IDE_SCHEDULE_DATE, "13/01/30", "The date field does not contain a valid date."},
        {IDE_SCHEDULE_DATE, "", "The time and date fields must contain valid entries to create a scheduled event."},
        {IDE_SCHEDULE_TIME, "25:00:00", "The time field does not contain a valid time."},
    };
    // Each row spoils one field, then puts the old text back, so the next row's message can come
    // from its own field alone.
    for (const auto& w : wrong) {
      const std::string kept = run.text(w.field);
      run.type(w.field, w.text);
      EXPECT_EQ(run.press_for_box(IDOK), w.message);
      EXPECT_TRUE(IsWindow(run.dialog())) << w.text;
      run.type(w.field, kept);
    }
    // The e-mail kind needs an address; then it saves.
    run.choose(IDC_SCHEDULE_KIND, 2);
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(run.dialog(), IDE_SCHEDULE_MAIL)));
    run.type(IDE_SCHEDULE_NAME, "daily.htm");
    EXPECT_EQ(run.press_for_box(IDOK), "Please enter an E-Mail address.");
    EXPECT_TRUE(IsWindow(run.dialog()));
    run.type(IDE_SCHEDULE_MAIL, "webmaster@example.com");
    char time_text[vxh::kDateTimeTextLen], date_text[vxh::kDateTimeTextLen];
    // A day ahead, so unlike the event's first saving this time is still to come and the event
    // ends up active.
    vxh::FormatDateTimeLocal(time_text, date_text, time(nullptr) + 86400);
    run.type(IDE_SCHEDULE_TIME, time_text);
    run.type(IDE_SCHEDULE_DATE, date_text);
    run.type(IDE_SCHEDULE_COUNT, "1");
    // Item 2 is days: the event gets SU_Days and its file RepeatType=2.
    run.choose(IDC_SCHEDULE_UNIT, 2);
    EXPECT_FALSE(vxtest::take_screenshot("log_schedule_dialog_mail").empty());
    ASSERT_TRUE(run.press_and_end(IDOK));
    EXPECT_EQ(run.result(), MR_Done);
    // The whole record of boxes, in order, proves that the final save showed no further one.
    EXPECT_EQ(run.boxes(),
              "The date field does not contain a valid date.\n"
              "The time and date fields must contain valid entries to create a scheduled event.\n"
              "The time field does not contain a valid time.\n"
              "Please enter an E-Mail address.\n");
  }
  const LogScheduleEvent* e = EventOf(event);
  EXPECT_EQ(e->Active, 1);
  EXPECT_EQ(event->Active, 1);
  EXPECT_EQ(event->Unit, SU_Days);
  EXPECT_STREQ(e->SaveAsFilename, "mailto:webmaster@example.com/daily.htm");
  EXPECT_EQ(Key(e->EventFile, "RepeatType"), "2");
  EXPECT_EQ(Key(e->EventFile, "SaveAsFilename"), "mailto:webmaster@example.com/daily.htm");
  free(event);
}

TEST_F(ScheduleDialog, WithoutProfilesNothingOpens) {
  // Deleted and cleared together, so TearDown finds an empty list and doesn't delete them twice.
  for (AnalysisProfile* p : profiles()) delete p;
  profiles().clear();
  // A non-null marker that is never dereferenced; it shows that the call itself sets the result to
  // null on failure.
  SCHEDULE_EVENT* out = reinterpret_cast<SCHEDULE_EVENT*>(1);
  EXPECT_EQ(PSL_EditScheduledEvent(nullptr, nullptr, &out), MR_Failed);
  EXPECT_EQ(out, nullptr);
}

}  // namespace
