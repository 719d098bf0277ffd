// The proxy module's scheduled reports from its own code: "Schedule Report"
// driven through its controls by module function 7 on a thread of its own,
// the event files it writes, and the one-time split of prxsched.dat.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>

#include "memorized_reports.h"
#include "module_files.h"
#include "module_state.h"
#include "profile_list.h"
#include "prox_identity.h"
#include "prox_ids.h"
#include "schedule_edit.h"
#include "schedule_events.h"
#include "vx_dates.h"
#include "vx_language_resources.h"
#include "schedule_dialog_run.h"
#include "vx_testkit.h"

namespace {

using namespace vxprox;

// Function 7 on a thread of its own.
struct DialogRun : vxtest::ScheduleDialogRun {
  // A null event asks for a new one; otherwise the given event is edited. The short pump after the
  // start lets the dialog settle before a test reads or changes its controls.
  explicit DialogRun(SCHEDULE_EVENT* event) : ScheduleDialogRun(PSL_EditScheduledEvent, event) {
    vxtest::pump_messages(200);
  }
};

// Gives each test its own program folder, two profiles and two memorized reports. The module keeps
// its state in globals, so whatever SetUp puts there TearDown has to take out again, or the next
// test would start with it.
class ProxSchedule : public ::testing::Test {
 protected:
  void SetUp() override {
    language_ = LoadLibraryA(vxtest::product_file("ENGLISH.PLN").c_str());
    ASSERT_NE(language_, nullptr);
    vxlog::RegisterModuleIdentity(kProxModuleIdentity);
    vxlog::module().language = language_;
    vxh::SetLanguageResources(language_, 0);
    vxlog::module().program_folder = folder_.path() + "\\";
    // The data folder has to come out as vxm_prox\datfiles under the temporary folder, because
    // that is where the tests look for event files. It is asked for after the identity and program
    // folder are set.
    vxlog::module().datfiles = vxlog::GetScheduleDataFolder();
    // CreateDirectoryA makes one level at a time, so the parent comes first.
    CreateDirectoryA(folder_.file("vxm_prox").c_str(), nullptr);
    CreateDirectoryA(folder_.file("vxm_prox\\datfiles").c_str(), nullptr);
    // The order matters: the dialog offers profiles in list order, not by name. Index 0 is "Main
    // proxy" with name 0000000A, index 1 is "Branch proxy" with 0000000B.
    for (const char* d : {"Main proxy", "Branch proxy"}) {
      ProxyProfile* p = ProxyProfile_New();
      ASSERT_NE(p, nullptr);
      lstrcpynA(p->Description, d, sizeof p->Description);
      lstrcpynA(p->name, d[0] == 'M' ? "0000000A" : "0000000B", sizeof p->name);
      lstrcpynA(p->extension, "prx", sizeof p->extension);
      // The list holds plain pointers, which TearDown frees.
      profiles().push_back(p);
    }
    // Tests pick these by index too: 0 saves to a local file, 1 to an FTP address with a login.
    Memorize("Daily proxy", ".\\daily.htm", "", "");
    Memorize("Weekly upload", "ftp://ftp.example.com/reports/weekly.htm", "uploader", "s3cret");
  }
  // Events are released before the profiles, and the language library is unloaded only after the
  // module and vxh have let go of its handle.
  void TearDown() override {
    ProxEventList_FreeAll();
    for (ProxyProfile* p : profiles()) ProxyProfile_Free(p);
    profiles().clear();
    vxlog::module().program_folder.clear();
    vxlog::module().datfiles.clear();
    vxlog::module().language = nullptr;
    vxh::SetLanguageResources(nullptr, 0);
    FreeLibrary(language_);
  }
  void Memorize(const char* description, const char* save_as, const char* user, const char* password) {
    vxlog::MemorizedReportSettings s = {};
    lstrcpynA(s.Description, description, sizeof s.Description);
    lstrcpynA(s.SaveReportAs, save_as, sizeof s.SaveReportAs);
    lstrcpynA(s.SaveToUserName, user, sizeof s.SaveToUserName);
    lstrcpynA(s.SaveToPassword, password, sizeof s.SaveToPassword);
    ASSERT_TRUE(vxlog::WriteMemorizedReport(vxlog::MakeNewMemorizedFileName(vxlog::kMemorizedSummary).c_str(), s));
  }
  // Turns the dialog's two text fields back into a time. The parser writes straight into the tm
  // fields that mktime reads as local time.
  static time_t FieldsTime(const std::string& time_text, const std::string& date_text) {
    struct tm t = {};
    vxh::ParseDateTimeText(time_text.c_str(), date_text.c_str(), &t.tm_hour, &t.tm_min, &t.tm_sec, &t.tm_mon,
                           &t.tm_mday, &t.tm_year);
    // With -1 the C runtime works out whether daylight saving applies. Left at 0, a summer time
    // would come out an hour off and miss the few seconds' tolerance of the caller.
    t.tm_isdst = -1;
    return mktime(&t);
  }
  // Reads one value from an event file on disk, not from memory. A missing file or key gives an
  // empty string. The full path is needed, as a bare name would be looked up in the Windows
  // folder.
  std::string Key(const std::string& name, const char* key) {
    char value[300] = "";
    GetPrivateProfileStringA("Main", key, "", value, sizeof value, folder_.file("vxm_prox\\datfiles\\" + name).c_str());
    return value;
  }
  // A new event for the FTP memorized report, saved to run once, an hour ago.
  SCHEDULE_EVENT* NewFtpEventOnceInThePast() {
    // Returns null when no dialog appeared, which callers must check. The caller frees the
    // returned host event.
    DialogRun run(nullptr);
    if (!run.dialog()) return nullptr;
    run.choose(IDC_SCHEDULE_MEMORIZED, 1);
    char time_text[vxh::kDateTimeTextLen], date_text[vxh::kDateTimeTextLen];
    // The start lies 3600 seconds back and the repeat count is 0, so the event is saved as SU_Once
    // and, with its only run already past, as inactive.
    vxh::FormatDateTimeLocal(time_text, date_text, time(nullptr) - 3600);
    run.type(IDE_SCHEDULE_TIME, time_text);
    run.type(IDE_SCHEDULE_DATE, date_text);
    run.type(IDE_SCHEDULE_COUNT, "0");
    EXPECT_TRUE(run.press_and_end(IDOK));
    EXPECT_EQ(run.result(), MR_Done);
    return run.out();
  }
  // The host's event carries the module's own event as a pointer in ModuleKey. Freeing the host
  // event does not free what that points to.
  static ProxScheduleEvent* EventOf(SCHEDULE_EVENT* host) { return reinterpret_cast<ProxScheduleEvent*>(host->ModuleKey); }

  vxtest::TempFolder folder_;
  HMODULE language_ = nullptr;
};

// A new event proposes a start five minutes ahead, the first memorized report
// and profile; Cancel keeps nothing. Saved once in the past it is off, and its
// file holds the upload password only in the stored form.
TEST_F(ProxSchedule, ANewEventIsSavedWithItsFileAndAnEncryptedPassword) {
  {
    // Taken before the dialog opens, so the proposed time can't be measured against a later clock.
    // Five minutes is 300 seconds; the checks accept 299 to 305 to allow for a slow start.
    const time_t opened = time(nullptr);
    DialogRun run(nullptr);
    ASSERT_NE(run.dialog(), nullptr);
    const time_t shown = FieldsTime(run.text(IDE_SCHEDULE_TIME), run.text(IDE_SCHEDULE_DATE));
    EXPECT_GE(shown, opened + 299);
    EXPECT_LE(shown, opened + 305);
    EXPECT_EQ(run.chosen(IDC_SCHEDULE_MEMORIZED), "Daily proxy");
    EXPECT_EQ(run.text(IDE_SCHEDULE_NAME), ".\\daily.htm");
    EXPECT_EQ(run.chosen(IDC_SCHEDULE_PROFILE), "Main proxy");
    EXPECT_EQ(run.text(IDB_SCHEDULE_BROWSE), "&Browse...");
    run.choose(IDC_SCHEDULE_MEMORIZED, 1);
    EXPECT_EQ(run.chosen(IDC_SCHEDULE_KIND), "ftp://");
    EXPECT_EQ(run.text(IDB_SCHEDULE_BROWSE), "&Login...");
    EXPECT_FALSE(vxtest::take_screenshot("prox_schedule_dialog").empty());
    ASSERT_TRUE(run.press_and_end(IDCANCEL));
    EXPECT_EQ(run.result(), MR_Cancelled);
    // Cancel must not use up a number either; the event saved next is expected in this same file.
    EXPECT_FALSE(folder_.exists("vxm_prox\\datfiles\\prx0000.pas"));
  }
  SCHEDULE_EVENT* saved = NewFtpEventOnceInThePast();
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->Active, 0);
  EXPECT_EQ(saved->Unit, SU_Once);
  EXPECT_EQ(Key("prx0000.pas", "Version"), "256");
  EXPECT_EQ(Key("prx0000.pas", "Active"), "0");
  EXPECT_EQ(Key("prx0000.pas", "Memorized"), "Weekly upload");
  EXPECT_EQ(Key("prx0000.pas", "SetName"), "0000000A");
  EXPECT_EQ(Key("prx0000.pas", "SaveAs"), "ftp://ftp.example.com/reports/weekly.htm");
  EXPECT_EQ(Key("prx0000.pas", "SaveAsUsername"), "uploader");
  const std::string stored = Key("prx0000.pas", "SaveAsPassword");
  EXPECT_FALSE(stored.empty());
  EXPECT_EQ(stored.find("s3cret"), std::string::npos);
  // Searches the whole file, so the clear password can't slip in under some other key.
  EXPECT_EQ(folder_.read("vxm_prox\\datfiles\\prx0000.pas").find("s3cret"), std::string::npos);
  // Reading the file back must give the clear password again, which shows that the stored form can
  // be reversed by the module.
  ProxScheduleEvent read;
  ASSERT_TRUE(ProxReadScheduleEvent(folder_.file("vxm_prox\\datfiles\\prx0000.pas").c_str(), &read));
  EXPECT_STREQ(read.SaveAsPassword, "s3cret");
  free(saved);
}

// The dialog works on a copy: Cancel after changing every field leaves the
// event and its file as they were; Save then changes both.
TEST_F(ProxSchedule, CancelLeavesTheEventAndItsFileAsTheyWere) {
  SCHEDULE_EVENT* event = NewFtpEventOnceInThePast();
  ASSERT_NE(event, nullptr);
  // A copy by value, compared later with memcmp over the whole struct, so a field added to it
  // later is covered without changing this test.
  const ProxScheduleEvent before = *EventOf(event);
  const std::string file_before = folder_.read("vxm_prox\\datfiles\\prx0000.pas");
  // The dialog is about to pick the other profile, so the event's owner could change as well as
  // its fields.
  PROFILE* owner_before = event->Profile;
  {
    DialogRun run(event);
    ASSERT_NE(run.dialog(), nullptr);
    run.choose(IDC_SCHEDULE_MEMORIZED, 0);
    run.choose(IDC_SCHEDULE_PROFILE, 1);
    run.type(IDE_SCHEDULE_COUNT, "7");
    run.choose(IDC_SCHEDULE_UNIT, 2);
    ASSERT_TRUE(run.press_and_end(IDCANCEL));
    EXPECT_EQ(run.result(), MR_Cancelled);
  }
  EXPECT_EQ(memcmp(&before, EventOf(event), sizeof before), 0);
  EXPECT_EQ(event->Profile, owner_before);
  EXPECT_EQ(folder_.read("vxm_prox\\datfiles\\prx0000.pas"), file_before);
  {
    // The same event is passed in again and the checks below read it directly, because Save has to
    // update it in place.
    DialogRun run(event);
    ASSERT_NE(run.dialog(), nullptr);
    run.choose(IDC_SCHEDULE_PROFILE, 1);
    char time_text[vxh::kDateTimeTextLen], date_text[vxh::kDateTimeTextLen];
    // One day ahead (86400 seconds), so the event is still due and must become active, unlike the
    // first save. Unit index 2 is days, which with the count gives every 7 days.
    vxh::FormatDateTimeLocal(time_text, date_text, time(nullptr) + 86400);
    run.type(IDE_SCHEDULE_TIME, time_text);
    run.type(IDE_SCHEDULE_DATE, date_text);
    run.type(IDE_SCHEDULE_COUNT, "7");
    run.choose(IDC_SCHEDULE_UNIT, 2);
    ASSERT_TRUE(run.press_and_end(IDOK));
    EXPECT_EQ(run.result(), MR_Done);
  }
  EXPECT_EQ(EventOf(event)->Active, 1);
  EXPECT_STREQ(EventOf(event)->SetDescription, "Branch proxy");
  EXPECT_EQ(event->Unit, SU_Days);
  EXPECT_EQ(Key("prx0000.pas", "RepeatIncrement"), "7");
  // The file identifies the profile by its name, while SetDescription holds the readable text.
  EXPECT_EQ(Key("prx0000.pas", "SetName"), "0000000B");
  free(event);
}

// A file written before passwords were stored encrypted still reads.
TEST_F(ProxSchedule, AClearTextPasswordOfAnOlderFileStillReads) {
  const std::string file = folder_.write("vxm_prox\\datfiles\\prx0007.pas",
                                         "[Main]\r\nVersion=256\r\nSaveAsPassword=plain-old\r\n");
  ProxScheduleEvent e;
  ASSERT_TRUE(ProxReadScheduleEvent(file.c_str(), &e));
  EXPECT_STREQ(e.SaveAsPassword, "plain-old");
  // This file has no Version and is refused, while the one above reads with little more than its
  // Version and password.
  const std::string none = folder_.write("vxm_prox\\datfiles\\prx0008.pas", "[Main]\r\nActive=1\r\n");
  EXPECT_FALSE(ProxReadScheduleEvent(none.c_str(), &e));
}

// prxsched.dat splits into one event file per section, each at a free
// number: an event file already there keeps its event. The old list stays
// as prxsched.dat.bak.
TEST_F(ProxSchedule, ConvertingTheOldListTakesFreeNumbersAndKeepsACopy) {
  // All sections share the name [Main], and the Windows profile functions read only the first
  // section of a given name. Each event therefore needs a file of its own.
  const std::string old_list = "[Main]\nVersion=256\nSetDescription=First\n"
                               "[Main]\nVersion=256\nSetDescription=Second\n"
                               "[Main]\nVersion=256\nSetDescription=Third\n";
  folder_.write("vxm_prox\\prxsched.dat", old_list);
  // The taken number sits in the middle of the range. First gets 0, Second has to skip 1 and gets
  // 2, and Third gets 3; counting up blindly would overwrite the existing event.
  folder_.write("vxm_prox\\datfiles\\prx0001.pas", "[Main]\r\nVersion=256\r\nSetDescription=Existing\r\n");
  ProxConvertOldScheduleList();
  EXPECT_FALSE(folder_.exists("vxm_prox\\prxsched.dat"));
  EXPECT_EQ(folder_.read("vxm_prox\\prxsched.dat.bak"), old_list);
  EXPECT_EQ(Key("prx0000.pas", "SetDescription"), "First");
  EXPECT_EQ(Key("prx0001.pas", "SetDescription"), "Existing");
  EXPECT_EQ(Key("prx0002.pas", "SetDescription"), "Second");
  EXPECT_EQ(Key("prx0003.pas", "SetDescription"), "Third");
  // Three sections make three new files, so number 4 must stay unused.
  EXPECT_FALSE(folder_.exists("vxm_prox\\datfiles\\prx0004.pas"));
}

// SetUp's profiles are freed here, and the list is cleared too so that TearDown doesn't free them
// a second time.
TEST_F(ProxSchedule, WithoutProfilesNothingOpens) {
  for (ProxyProfile* p : profiles()) ProxyProfile_Free(p);
  profiles().clear();
  // Starts as a non-null dummy that is never dereferenced, so a null afterwards proves that the
  // function itself set it on failure.
  SCHEDULE_EVENT* out = reinterpret_cast<SCHEDULE_EVENT*>(1);
  EXPECT_EQ(PSL_EditScheduledEvent(nullptr, nullptr, &out), MR_Failed);
  EXPECT_EQ(out, nullptr);
}

}  // namespace
