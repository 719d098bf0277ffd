// The shared report code through its interfaces, as the modules call it:
// files in temporary folders, controls in a plain window, boxes caught.
#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include <cstring>
#include <string>

#include "described_files.h"
#include "dialog_helpers.h"
#include "report_destination.h"
#include "report_folders.h"
#include "schedule_dates.h"
#include "schedule_file.h"
#include "schedule_test_support.h"
#include "vx_testkit.h"
#include "vx_ui.h"

namespace {

using vxtest::IntlScope;
using vxtest::read_whole_file;

HINSTANCE Self() { return GetModuleHandleA(nullptr); }

// A module whose folders lie under the test program's folder.
vxrep::ReportModule TestModule(const char* folder) {
  // The values are matched to the members of ReportModule by position, so a member added or moved
  // there has to be followed here.
  return {Self(), "Test Caption", folder, "TEST.INI", "DATFILES\\", "Shared Tests\\", "TEST", "*.TMR", "*.TMS",
          "General", "Description", "REPORT.HTM", "AutoSummary.HTM", "www.example.com/reports/report.htm",
          vxrep::YearRule::kPivotAt70, false};
}

// A module folder of its own beside the test program, removed afterwards.
class ModuleFolderScope {
 public:
  // The module folder is made before its data folder because CreateDirectoryA does not create
  // missing parents. Folders left behind by an interrupted run are accepted, since the results are
  // not checked.
  explicit ModuleFolderScope(const char* name) : module_(TestModule(name)) {
    folder_ = vxrep::ModuleFolder(module_);
    CreateDirectoryA(folder_.c_str(), nullptr);
    CreateDirectoryA(vxrep::DataFolder(module_).c_str(), nullptr);
  }
  ~ModuleFolderScope() {
    // The shell wants a list of paths closed by two zero characters, and the path without its
    // final backslash. One zero is pushed here and c_str() supplies the other.
    std::string from = folder_;
    from.pop_back();
    from.push_back('\0');
    SHFILEOPSTRUCTA op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    // These flags suppress questions, progress and error boxes, so an unattended run does not stop
    // at cleanup.
    op.fFlags = FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
    SHFileOperationA(&op);
  }
  const vxrep::ReportModule& module() const { return module_; }
  std::string data(const std::string& name) const { return vxrep::DataFolder(module_) + name; }

 private:
  vxrep::ReportModule module_;
  std::string folder_;
};

// Replaces a file that exists already. The handle shares nothing, so it must be closed before the
// code under test can open the file.
void Touch(const std::string& path, const std::string& text = "") {
  HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD put = 0;
  WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &put, nullptr);
  CloseHandle(f);
}

// With 0, 1 and 3 taken, the gap at 2 is filled rather than 4 being used. Files of another
// extension do not count, so AMR starts at 0 again.
TEST(ReportFiles, UniqueNamesTakeTheFirstFreeNumber) {
  vxtest::TempFolder temp;
  EXPECT_EQ(vxrep::MakeUniqueFileName(temp.path(), "ALERT", "*.AMS"), temp.path() + "\\ALERT0.AMS");
  temp.write("ALERT0.AMS", "");
  temp.write("ALERT1.AMS", "");
  temp.write("ALERT3.AMS", "");
  EXPECT_EQ(vxrep::MakeUniqueFileName(temp.path(), "ALERT", "*.AMS"), temp.path() + "\\ALERT2.AMS");
  EXPECT_EQ(vxrep::MakeUniqueFileName(temp.path(), "ALERT", "*.AMR"), temp.path() + "\\ALERT0.AMR");
}

// Starts from zeros, so the members not set here have known values. The strings are copied without
// a length check and must fit their fields when they are changed.
SCHEDULE_EVENT SampleEvent() {
  SCHEDULE_EVENT event{};
  vxrep::ScheduleFields* f = vxrep::FieldsOf(&event);
  // This time lies in 2030 and below 2147483647, so it also fits a signed 32 bit value.
  event.NextRun = 1900000000;
  event.Unit = SU_Days;
  event.Count = 3;
  std::strcpy(f->save_as, "ftp://192.0.2.5/reports/report.htm");
  std::strcpy(f->profile_file, "C:\\VEXLANE\\VXM_LINK\\LINK0.LAP");
  std::strcpy(f->username, "uploader");
  std::strcpy(f->password, "s3cret pass");
  std::strcpy(f->memorized_file, "C:\\VEXLANE\\VXM_LINK\\LINK2.LAR");
  return event;
}

TEST(ScheduleFile, RoundTripKeepsEveryFieldAndNeverStoresThePasswordInClear) {
  vxtest::TempFolder temp;
  std::string path = temp.file("LINK0.LAS");
  SCHEDULE_EVENT written = SampleEvent();
  ASSERT_TRUE(vxrep::WriteScheduleEvent(written, path.c_str()));

  std::string text = read_whole_file(path);
  // Looks for the first word alone, so a password stored partly in the clear would be noticed too.
  EXPECT_EQ(text.find("s3cret"), std::string::npos);
  const char* order[] = {"StartTime=", "RepeatType=", "RepeatFrequency=", "SaveAsFilename=",
                         "AssociatedProfileFilename=", "Username=", "Password=", "MemorizedReportFilename="};
  // Each search starts where the previous key was found, which checks the order of the keys as
  // well as their presence.
  size_t at = 0;
  for (const char* key : order) {
    size_t found = text.find(key, at);
    ASSERT_NE(found, std::string::npos) << key;
    at = found;
  }

  SCHEDULE_EVENT read;
  // Filling the event with a nonzero pattern exposes a field that the reader leaves alone; with
  // zeros in place, a forgotten one would pass the checks below.
  std::memset(&read, 0x5A, sizeof read);
  vxrep::ReadScheduleEvent(&read, path.c_str());
  const vxrep::ScheduleFields* f = vxrep::FieldsOf(&read);
  const vxrep::ScheduleFields* w = vxrep::FieldsOf(&written);
  EXPECT_EQ(read.NextRun, written.NextRun);
  EXPECT_EQ(read.Unit, SU_Days);
  EXPECT_EQ(read.Count, 3);
  EXPECT_STREQ(f->event_file, path.c_str());
  EXPECT_STREQ(f->save_as, w->save_as);
  EXPECT_STREQ(f->profile_file, w->profile_file);
  EXPECT_STREQ(f->username, "uploader");
  EXPECT_STREQ(f->password, "s3cret pass");
  EXPECT_STREQ(f->memorized_file, w->memorized_file);
  // The host's own fields start from zero.
  EXPECT_EQ(read.Profile, nullptr);
  EXPECT_EQ(read.Active, 0);
  EXPECT_EQ(read.ModuleKey, 0);
}

TEST(ScheduleFile, OlderAndForeignFilesReadSafely) {
  vxtest::TempFolder temp;
  // A password written in the clear by an older version still reads.
  std::string clear = temp.write("OLD.LAS", "[Main]\r\nPassword=plainword\r\nUsername=u\r\n");
  SCHEDULE_EVENT event;
  // This event is not initialised and is used for each read in this test, which relies on the
  // reader clearing it first.
  vxrep::ReadScheduleEvent(&event, clear.c_str());
  EXPECT_STREQ(vxrep::FieldsOf(&event)->password, "plainword");

  // Values longer than their fields are cut, not overrun.
  std::string long_user(300, 'u');
  std::string big = temp.write("BIG.LAS", "[Main]\r\nUsername=" + long_user + "\r\nSaveAsFilename=" +
                                              std::string(900, 'x') + "\r\nPassword=" + std::string(500, 'p') +
                                              "\r\n");
  vxrep::ReadScheduleEvent(&event, big.c_str());
  // The expected lengths leave a place for the terminator: 300 letters come back as 40, and 900
  // come back as 259. The password is held to an upper bound instead of an exact length.
  EXPECT_EQ(std::strlen(vxrep::FieldsOf(&event)->username), 40u);
  EXPECT_EQ(std::strlen(vxrep::FieldsOf(&event)->save_as), 259u);
  EXPECT_LT(std::strlen(vxrep::FieldsOf(&event)->password), 105u);

  // A missing file is an empty event that keeps its path.
  vxrep::ReadScheduleEvent(&event, temp.file("NONE.LAS").c_str());
  EXPECT_EQ(event.NextRun, 0);
  EXPECT_STREQ(vxrep::FieldsOf(&event)->save_as, "");
  EXPECT_STREQ(vxrep::FieldsOf(&event)->event_file, temp.file("NONE.LAS").c_str());

  // A line break typed into a value cannot add a key of its own.
  SCHEDULE_EVENT sneaky = SampleEvent();
  // The text has 39 characters and so fits the 40 that a username can hold. Username is written
  // ahead of MemorizedReportFilename, and the profile functions take the first matching key, so a
  // line break that got through would make the forged path win over the real one.
  std::strcpy(vxrep::FieldsOf(&sneaky)->username, "me\r\nMemorizedReportFilename=C:\\evil.LAR");
  std::string path = temp.file("SNEAKY.LAS");
  ASSERT_TRUE(vxrep::WriteScheduleEvent(sneaky, path.c_str()));
  vxrep::ReadScheduleEvent(&event, path.c_str());
  EXPECT_STREQ(vxrep::FieldsOf(&event)->memorized_file, "C:\\VEXLANE\\VXM_LINK\\LINK2.LAR");
}

// Removes the first of two events and adds a third, which takes the emptied slot. The pointer to
// the second must keep working throughout, because callers hold on to such pointers.
TEST(ScheduleFile, TableReusesEmptiedSlots) {
  vxrep::ScheduleEventTable table;
  SCHEDULE_EVENT event = SampleEvent();
  SCHEDULE_EVENT* a = table.Add(event);
  SCHEDULE_EVENT* b = table.Add(event);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // The table has to hand back its own copy, not the caller's event.
  EXPECT_NE(a, &event);
  EXPECT_EQ(a->Count, 3);
  table.Remove(a);
  EXPECT_EQ(table.Count(), 1u);
  SCHEDULE_EVENT* c = table.Add(event);
  EXPECT_EQ(table.Count(), 2u);
  EXPECT_EQ(b->Count, 3);  // untouched by the others
  table.Remove(c);
  table.Remove(b);
  EXPECT_EQ(table.Count(), 0u);
  // Every slot is empty by now, so this checks that clearing such a table does no harm.
  table.FreeAll();
}

// Writes three event files, one with a profile that the lookup does not know, and walks them as a
// host would. The order in which the file system lists them is left open, so the test looks at the
// number and the names of the events returned.
TEST(ScheduleFile, EnumerationSkipsEventsWhoseProfileIsGone) {
  ModuleFolderScope scope("SharedTestsEnum\\");
  const vxrep::ReportModule& module = scope.module();
  vxrep::ScheduleEventTable table;
  vxrep::ScheduleEnumeration walk;
  SCHEDULE_EVENT* out = nullptr;
  // Stands in for the host's profile lookup. The profile is static so that the pointers stored in
  // the events remain valid after the call.
  auto owner = [](const char* file) -> PROFILE* {
    static PROFILE profile;
    return std::strstr(file, "GONE") ? nullptr : &profile;
  };
  // No event files exist yet, and a walk that finds none at its start reports failure rather than
  // the end of the list.
  EXPECT_EQ(walk.Next(module, false, table, owner, &out), MR_Failed);

  const char* profiles[] = {"A.LAP", "GONE.LAP", "C.LAP"};
  for (const char* p : profiles) {
    SCHEDULE_EVENT event = SampleEvent();
    std::strcpy(vxrep::FieldsOf(&event)->profile_file, p);
    ASSERT_TRUE(vxrep::WriteScheduleEvent(event, vxrep::NewScheduleFileName(module).c_str()));
  }
  std::vector<std::string> seen;
  // The first call passes false and takes a new listing; the calls in the loop pass true and go on
  // through that same listing.
  int result = walk.Next(module, false, table, owner, &out);
  while (result == MR_Done) {
    EXPECT_EQ(out->Active, 1);
    EXPECT_NE(out->Profile, nullptr);
    seen.push_back(vxrep::FieldsOf(out)->profile_file);
    result = walk.Next(module, true, table, owner, &out);
  }
  EXPECT_EQ(result, MR_EndOfList);
  ASSERT_EQ(seen.size(), 2u);
  // Only the events handed out were copied into the table, so the three files leave two entries.
  EXPECT_EQ(table.Count(), 2u);
  for (const std::string& s : seen) EXPECT_EQ(s.find("GONE"), std::string::npos);
}

// Covers the whole path from report files to the combo box: listing, finding by description, and
// choosing the entry to select.
TEST(DescribedFiles, ListsFindAndFillTheCombo) {
  ModuleFolderScope scope("SharedTestsList\\");
  const vxrep::ReportModule& module = scope.module();
  // 79 characters is also the longest description the name dialog accepts.
  std::string long_name(79, 'L');
  Touch(scope.data("TEST0.TMR"), "[General]\r\nDescription=Weekly\r\n");
  Touch(scope.data("TEST1.TMR"), "[General]\r\nDescription=\r\n");
  Touch(scope.data("TEST2.TMR"), "[General]\r\nDescription=" + long_name + "\r\n");
  // The folder fits the pattern too, so the count of three below shows that folders are left out.
  CreateDirectoryA(scope.data("FOLDER.TMR").c_str(), nullptr);

  auto files = vxrep::ListMemorizedReports(module);
  ASSERT_EQ(files.size(), 3u);
  // Descriptions are compared without regard to case.
  EXPECT_EQ(vxrep::FindFileByDescription(files, "weekly"), scope.data("TEST0.TMR"));
  // TEST1.TMR has an empty description and is listed under this general text instead.
  EXPECT_EQ(vxrep::FindFileByDescription(files, "Report description"), scope.data("TEST1.TMR"));
  // A long description is found again whole.
  EXPECT_EQ(vxrep::FindFileByDescription(files, long_name.c_str()), scope.data("TEST2.TMR"));
  // The first 39 letters of the long description must not count as a match, and no match gives an
  // empty path.
  EXPECT_EQ(vxrep::FindFileByDescription(files, std::string(39, 'L').c_str()), "");

  // A plain window is enough as parent, since the code under test reaches the combo box by its
  // number, 500. Nothing appears on screen because the parent is not shown.
  HWND dialog = CreateWindowA("STATIC", "", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr, Self(), nullptr);
  CreateWindowA("COMBOBOX", "", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 90, 90, dialog, reinterpret_cast<HMENU>(500),
                Self(), nullptr);
  // The remembered name differs in case from the stored description, and the entry still has to be
  // selected.
  WritePrivateProfileStringA("Main", "LastReport", "WEEKLY", vxrep::ModuleIniFile(module).c_str());
  vxrep::FillMemorizedReportChoices(module, dialog, 500, nullptr, &files);
  EXPECT_EQ(vxrep::SelectedComboText(dialog, 500), "Weekly");
  // A path passed in goes before the remembered LastReport, which still says WEEKLY here.
  vxrep::FillMemorizedReportChoices(module, dialog, 500, scope.data("TEST2.TMR").c_str(), &files);
  EXPECT_EQ(vxrep::SelectedComboText(dialog, 500), long_name);

  for (const char* f : {"TEST0.TMR", "TEST1.TMR", "TEST2.TMR"}) DeleteFileA(scope.data(f).c_str());
  // The list still holds three files from the call before; it has to be emptied, and the combo box
  // shows a notice in place of a report.
  vxrep::FillMemorizedReportChoices(module, dialog, 500, nullptr, &files);
  EXPECT_TRUE(files.empty());
  EXPECT_EQ(vxrep::SelectedComboText(dialog, 500), "No memorized reports found");
  DestroyWindow(dialog);
}

// Day counts from 1, month from 0 and year from 1900, so 24.12.99 is 24, 11, 99. Rows for refused
// dates stop after ok, and the language sets the rest to zero.
struct DateCase {
  vxrep::YearRule rule;
  const char* order;
  const char* sep;
  const char* text;
  int ok, day, month, year;
};

TEST(ScheduleDates, TypedDatesAreRealCalendarDates) {
  using R = vxrep::YearRule;
  // The order is the Windows setting: 0 for month first, 1 for day first and 2 for year first.
  // Under kCutAt36 the year 35 means 2035, 98 means 1998 and 50 is refused. Under kPivotAt70 the
  // year 69 means 2069 and 70 means 1970, while 1969 written in full is refused.
  const DateCase cases[] = {
      {R::kCutAt36, "1", ".", "24.12.99", 1, 24, 11, 99},
      {R::kCutAt36, "1", ".", "31.12.35", 1, 31, 11, 135},
      {R::kCutAt36, "1", ".", "01.01.50", 0},
      {R::kCutAt36, "0", "/", "12/25/98", 1, 25, 11, 98},
      {R::kCutAt36, "0", "/", "13/01/98", 0},
      {R::kCutAt36, "0", "/", "02/30/98", 0},
      // Neither rolls over into the next month any more.
      {R::kCutAt36, "0", "/", "02/29/98", 0},
      {R::kCutAt36, "0", "/", "04/31/98", 0},
      {R::kCutAt36, "0", "/", "02/29/00", 1, 29, 1, 100},
      {R::kPivotAt70, "1", "/", "31/12/99", 1, 31, 11, 99},
      {R::kPivotAt70, "1", "/", "31/02/99", 0},
      {R::kPivotAt70, "1", "/", "01/13/99", 0},
      {R::kPivotAt70, "1", "/", "29/02/2024", 1, 29, 1, 124},
      {R::kPivotAt70, "1", "/", "29/02/2023", 0},
      {R::kPivotAt70, "1", "/", "01/01/69", 1, 1, 0, 169},
      {R::kPivotAt70, "1", "/", "01/01/70", 1, 1, 0, 70},
      {R::kPivotAt70, "1", "/", "01/01/1969", 0},
      {R::kPivotAt70, "2", "/", "1999/12/31", 1, 31, 11, 99},
      {R::kPivotAt70, "1", "/", "31/12", 0},
      {R::kPivotAt70, "1", "/", "", 0},
      {R::kPivotAt70, "1", "/", "aa/12/99", 0},
  };
  for (const DateCase& c : cases) {
    // The parser depends on the regional date order and separator, so they are set anew for each
    // row before it is called.
    IntlScope intl(c.order, c.sep);
    // None of the expected values is -1, so an accepted date that leaves one of them unset is
    // noticed.
    int day = -1, month = -1, year = -1;
    EXPECT_EQ(vxrep::ParseScheduleDate(c.rule, c.text, &day, &month, &year), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(day, c.day) << c.text;
      EXPECT_EQ(month, c.month) << c.text;
      EXPECT_EQ(year, c.year) << c.text;
    }
  }
}

TEST(ScheduleDates, TimesAndFormattedTextsReadBack) {
  EXPECT_EQ(vxrep::CheckScheduleTime("23:59:59"), 1);
  // An hour past the end of the day is refused, and so is a time without seconds.
  EXPECT_EQ(vxrep::CheckScheduleTime("25:00:00"), 0);
  EXPECT_EQ(vxrep::CheckScheduleTime("10:30"), 0);

  IntlScope intl("1", ".");
  char time_text[16], date_text[16];
  // 2 March 2030 04:05:06 UTC.
  vxrep::FormatScheduleDateTime(vxrep::YearRule::kPivotAt70, false, time_text, date_text, 1898654706);
  // The same moment is written with four year digits under kPivotAt70 and with two under kCutAt36.
  EXPECT_STREQ(date_text, "02.03.2030");
  EXPECT_STREQ(time_text, "04:05:06");
  vxrep::FormatScheduleDateTime(vxrep::YearRule::kCutAt36, false, time_text, date_text, 1898654706);
  EXPECT_STREQ(date_text, "02.03.30");
  int day, month, year, h, m, s;
  // Reads back the two digit form: 30 lies below the cut and becomes 2030, which is 130 years
  // after 1900.
  ASSERT_EQ(vxrep::ParseScheduleDate(vxrep::YearRule::kCutAt36, date_text, &day, &month, &year), 1);
  vxrep::ParseScheduleTime(time_text, &h, &m, &s);
  EXPECT_EQ(year, 130);
  EXPECT_EQ(h * 3600 + m * 60 + s, 4 * 3600 + 5 * 60 + 6);
}

// An FTP address needs a host followed by a path, so a leading slash or a bare host is refused. A
// mail address that carries its mailto: already does not get a second one.
TEST(Destinations, UrlsByType) {
  struct Case {
    int type;
    const char* text;
    bool ok;
    const char* url;
  } cases[] = {
      {vxrep::kUrlFtp, "host/dir/report.htm", true, "ftp://host/dir/report.htm"},
      {vxrep::kUrlFtp, "\\dir\\report.htm", false, ""},
      {vxrep::kUrlFtp, "hostonly", false, ""},
      {vxrep::kUrlFtp, "/dir/report.htm", false, ""},
      {vxrep::kUrlMail, "me@example.com/REPORT.HTM", true, "mailto:me@example.com/REPORT.HTM"},
      {vxrep::kUrlMail, "nobody", false, ""},
      {vxrep::kUrlMail, "mailto:me@example.com/X.HTM", true, "mailto:me@example.com/X.HTM"},
      {vxrep::kUrlFile, "C:\\R\\report.htm", true, "file:///C:\\R\\report.htm"},
  };
  for (const Case& c : cases) {
    std::string url;
    EXPECT_EQ(vxrep::MakeDestinationUrl(c.type, c.text, &url), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(url, c.url);
    }
  }
  // The scheme is recognised in upper and lower case. A text without one of the known schemes,
  // even a drive path, counts as kUrlHttp.
  EXPECT_EQ(vxrep::GetUrlType("FTP://x/y"), vxrep::kUrlFtp);
  EXPECT_EQ(vxrep::GetUrlType("MailTo:a@b"), vxrep::kUrlMail);
  EXPECT_EQ(vxrep::GetUrlType("file:///c:\\a"), vxrep::kUrlFile);
  EXPECT_EQ(vxrep::GetUrlType("c:\\a"), vxrep::kUrlHttp);

  // A plain name may hold spaces and several dots. Refused are anything that leads to another
  // folder, drive or stream, wildcards, and the device names of Windows, which stay reserved with
  // an extension, as in nul.htm.
  for (const char* good : {"REPORT.HTM", "summary report.htm", "a.b.c"}) EXPECT_TRUE(vxrep::IsPlainBaseName(good));
  for (const char* bad : {"", ".", "..", "..\\x.htm", "dir/x.htm", "C:x.htm", "x.htm:stream", "CON", "nul.htm",
                          "com1.txt", "a*b"})
    EXPECT_FALSE(vxrep::IsPlainBaseName(bad)) << bad;
}

// The destination controls in a plain window, as a page lays them out.
class DestinationWindow {
 public:
  // Each control number is stored in c while its control is created, so the two cannot drift
  // apart. c has been zeroed before this body runs, although it is declared further down.
  DestinationWindow() {
    window_ = CreateWindowA("STATIC", "", WS_OVERLAPPED, 0, 0, 300, 200, nullptr, nullptr, Self(), nullptr);
    Child("COMBOBOX", c.type_combo = 10, CBS_DROPDOWNLIST);
    Child("EDIT", c.destination = 11, 0);
    Child("EDIT", c.mail = 12, 0);
    Child("STATIC", c.example = 13, 0);
    Child("BUTTON", c.browse = 14, 0);
    Child("STATIC", c.mail_label1 = 15, 0);
    Child("STATIC", c.mail_label2 = 16, 0);
  }
  // Destroying the parent takes the child controls with it.
  ~DestinationWindow() { DestroyWindow(window_); }
  HWND window() const { return window_; }
  std::string Text(int id) const {
    char text[1024];
    GetDlgItemTextA(window_, id, text, sizeof text);
    return text;
  }
  vxrep::DestinationControls c{};

 private:
  // For a child window the menu argument carries the control number; the cast through INT_PTR
  // widens it to pointer size first.
  void Child(const char* cls, int id, DWORD style) {
    CreateWindowA(cls, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 200, 100, window_,
                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Self(), nullptr);
  }
  HWND window_;
};

// Drives one set of controls through mail, file and FTP in turn. Each step starts from the type
// and texts the previous one left, so the order of the blocks matters. The refusals are checked
// together at the end through the message boxes they raised.
TEST(Destinations, ControlsShowAndCheckWhatIsStored) {
  vxrep::ReportModule module = TestModule("SharedTestsDest\\");
  std::string folder = vxrep::ReportFolder(module);
  DestinationWindow w;
  // Refusals show a message box, which would block the test if it were not caught.
  vxtest::MessageBoxCatcher boxes;
  int type = -1;

  // A mail destination shows split into address and file, and is stored
  // back as it was.
  vxrep::InitReportDestination(module, w.window(), w.c, "mailto:me@example.com/SUMMARY.HTM", &type);
  EXPECT_EQ(type, vxrep::kUrlMail);
  EXPECT_EQ(w.Text(w.c.mail), "me@example.com");
  EXPECT_EQ(w.Text(w.c.destination), "SUMMARY.HTM");
  std::string url;
  ASSERT_TRUE(vxrep::ValidateReportDestination(module, w.window(), nullptr, 0, w.c, type, &url));
  EXPECT_EQ(url, "mailto:me@example.com/SUMMARY.HTM");

  // The file that goes with the mail may not name another folder.
  SetDlgItemTextA(w.window(), w.c.destination, "..\\..\\secret.htm");
  EXPECT_FALSE(vxrep::ValidateReportDestination(module, w.window(), nullptr, 0, w.c, type, &url));
  // The file name is made valid again in the next line, so the missing address is the one reason
  // left for refusing.
  SetDlgItemTextA(w.window(), w.c.mail, "");
  SetDlgItemTextA(w.window(), w.c.destination, "R.HTM");
  EXPECT_FALSE(vxrep::ValidateReportDestination(module, w.window(), nullptr, 0, w.c, type, &url));

  // An empty destination opens as a file in the report folder.
  vxrep::InitReportDestination(module, w.window(), w.c, "", &type);
  EXPECT_EQ(type, vxrep::kUrlFile);
  EXPECT_EQ(w.Text(w.c.destination), folder + "AutoSummary.HTM");

  // A bare or relative file name is placed in the report folder.
  for (const char* typed : {"report.htm", ".\\report.htm", "\\report.htm"}) {
    // All three ways of typing the name have to end as the same full path below the report folder.
    SetDlgItemTextA(w.window(), w.c.destination, typed);
    ASSERT_TRUE(vxrep::ValidateReportDestination(module, w.window(), nullptr, 0, w.c, vxrep::kUrlFile, &url));
    EXPECT_EQ(url, "file:///" + folder + "report.htm") << typed;
  }

  // FTP: a host and folder are needed, and the file part must be plain.
  SendDlgItemMessageA(w.window(), w.c.type_combo, CB_SETCURSEL, 1, 0);
  vxrep::OnReportDestinationType(module, w.window(), w.c, &type);
  EXPECT_EQ(type, vxrep::kUrlFtp);
  EXPECT_EQ(w.Text(w.c.browse), "&Login");
  SetDlgItemTextA(w.window(), w.c.destination, "hostonly");
  EXPECT_FALSE(vxrep::ValidateReportDestination(module, w.window(), nullptr, 0, w.c, type, &url));
  SetDlgItemTextA(w.window(), w.c.destination, "192.0.2.5/reports/report.htm");
  ASSERT_TRUE(vxrep::ValidateReportDestination(module, w.window(), nullptr, 0, w.c, type, &url));
  EXPECT_EQ(url, "ftp://192.0.2.5/reports/report.htm");

  SetDlgItemTextA(w.window(), w.c.destination, "");
  EXPECT_FALSE(vxrep::ValidateReportDestination(module, w.window(), nullptr, 0, w.c, type, &url));

  std::vector<std::string> texts;
  // The four refusals above gave one box each, and the list below holds their texts in the order
  // they came.
  for (const auto& b : boxes.boxes()) {
    EXPECT_EQ(b.caption, "Test Caption");
    texts.push_back(b.text);
  }
  const std::vector<std::string> expected = {
      "The report file name must be a plain file name, without a folder.",
      "Please enter an e-Mail address.",
      "Invalid URL specified for the \"save as\" path.",
      "Please enter a \"save to\" address.",
  };
  EXPECT_EQ(texts, expected);
  // Removes the folder just when it is empty, so files that something else put there are kept.
  RemoveDirectoryA(folder.c_str());
}

// A value outside 1 to 60 is reported and replaced by the default, and the default is itself
// brought into the range first: a default of 90 becomes 60. The limits 1 and 60 are accepted.
TEST(NumericFields, OutOfRangeValuesBecomeTheDefaultWithinLimits) {
  vxrep::ReportModule module = TestModule("SharedTestsNum\\");
  // A dialog of its own, which has the message-result word.
  struct {
    DLGTEMPLATE t;
    WORD menu, cls, title;
  } tpl{};
  // The three zero words behind the template mean no menu, the standard dialog class and no title.
  // Without a font style, no font data has to follow them. The dialog is not visible.
  tpl.t.style = WS_POPUP;
  tpl.t.cx = 100;
  tpl.t.cy = 50;
  // The procedure handles nothing; the dialog exists for its result word, which a plain window
  // does not have.
  HWND page = CreateDialogIndirectParamA(Self(), &tpl.t, nullptr, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR {
    return FALSE;
  }, 0);
  ASSERT_NE(page, nullptr);
  CreateWindowA("EDIT", "", WS_CHILD, 0, 0, 90, 20, page, reinterpret_cast<HMENU>(20), Self(), nullptr);
  vxtest::MessageBoxCatcher boxes;
  struct Case {
    const char* typed;
    int fallback, ok, value;
  } cases[] = {{"0", 20, 0, 20}, {"0", 90, 0, 60}, {"61", 20, 0, 20}, {"x", 20, 0, 20}, {"60", 20, 1, 60},
               {"1", 20, 1, 1}};
  for (const Case& c : cases) {
    // Cleared for each row, so the count below belongs to this value alone.
    boxes.clear();
    SetDlgItemTextA(page, 20, c.typed);
    int value = -1;
    EXPECT_EQ(vxrep::ValidateNumericRangeField(module, page, 20, 1, 60, c.fallback, &value), c.ok) << c.typed;
    EXPECT_EQ(value, c.value) << c.typed;
    EXPECT_EQ(static_cast<int>(GetDlgItemInt(page, 20, nullptr, FALSE)), c.ok ? c.value : c.value);
    EXPECT_EQ(boxes.boxes().size(), c.ok ? 0u : 1u);
    if (!c.ok) {
      // A property page refuses to be left through this word, so the check has to set it as well
      // as show the message.
      EXPECT_EQ(GetWindowLongPtrA(page, DWLP_MSGRESULT), vxrep::kPageInvalid);
      EXPECT_NE(boxes.boxes()[0].text.find("The default value is " + std::to_string(c.value) + "."),
                std::string::npos);
    }
  }
  DestroyWindow(page);
}

}  // namespace

#include "report_text.h"

namespace {

// Report dialogs step by the delta; the profile editor's up-downs, left at
// their default range, step one against it.
TEST(NumericFields, SpinStepsFollowTheirDirectionAndStayInRange) {
  // With kWithDelta the delta is added in full, so 10 and -5 give 5. With kAgainstDelta just its
  // sign counts, turned round: 10 and -7 give 11, and a delta of 0 steps down to 9. Results stay
  // within 1 and 60, even for a number too large for an int.
  HWND dialog = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 100, 50, nullptr, nullptr, Self(), nullptr);
  ASSERT_NE(dialog, nullptr);
  CreateWindowA("EDIT", "", WS_CHILD, 0, 0, 90, 20, dialog, reinterpret_cast<HMENU>(20), Self(), nullptr);
  using vxrep::SpinDirection;
  struct Case {
    SpinDirection direction;
    const char* typed;
    int delta, result;
  } cases[] = {
      {SpinDirection::kWithDelta, "10", 1, 11},    {SpinDirection::kWithDelta, "10", -5, 5},
      {SpinDirection::kWithDelta, "60", 1, 60},    {SpinDirection::kWithDelta, "1", -1, 1},
      {SpinDirection::kWithDelta, "", 1, 2},       {SpinDirection::kAgainstDelta, "10", -1, 11},
      {SpinDirection::kAgainstDelta, "10", 1, 9},  {SpinDirection::kAgainstDelta, "10", 0, 9},
      {SpinDirection::kAgainstDelta, "10", -7, 11}, {SpinDirection::kAgainstDelta, "60", -1, 60},
      {SpinDirection::kAgainstDelta, "1", 1, 1},   {SpinDirection::kAgainstDelta, "", -1, 1},
      {SpinDirection::kAgainstDelta, "99999999999", -1, 60},
  };
  for (const Case& c : cases) {
    // Names the row in a failure message, since several rows share the same typed text.
    SCOPED_TRACE(std::string(c.typed) + (c.direction == SpinDirection::kWithDelta ? " with " : " against ") +
                 std::to_string(c.delta));
    SetDlgItemTextA(dialog, 20, c.typed);
    // The result has to be returned and also be written into the field, so both are compared.
    EXPECT_EQ(c.result, vxrep::StepNumericRangeField(dialog, 20, 1, 60, c.delta, c.direction));
    EXPECT_EQ(c.result, static_cast<int>(GetDlgItemInt(dialog, 20, nullptr, FALSE)));
  }
  DestroyWindow(dialog);
}

TEST(ReportText, SmallHelpers) {
  // The prefix goes in either case, and so does a bare double slash; an ftp address is left whole.
  EXPECT_EQ(vxrep::StripHttpPrefix("HTTP://www.example.com/a"), "www.example.com/a");
  EXPECT_EQ(vxrep::StripHttpPrefix("//host/a"), "host/a");
  EXPECT_EQ(vxrep::StripHttpPrefix("https://host/a"), "host/a");
  EXPECT_EQ(vxrep::StripHttpPrefix("ftp://host/a"), "ftp://host/a");
  EXPECT_EQ(vxrep::ChangeFileExtension("C:\\R\\report.htm", "gif"), "C:\\R\\report.gif");
  // The dot belongs to the folder here, so the extension is appended and R.D stays as it is. An
  // empty extension, as in the next check, leaves the name alone.
  EXPECT_EQ(vxrep::ChangeFileExtension("C:\\R.D\\report", "gif"), "C:\\R.D\\report.gif");
  EXPECT_EQ(vxrep::ChangeFileExtension("report.htm", ""), "report.htm");

  struct Case {
    const char* text;
    bool found;
    int value;
  } numbers[] = {{"x [ 12]", true, 12}, {", 7*", true, 0}, {"[12345]", false, 0}, {"[ ]", false, 0},
                 {"no bracket", false, 0}, {"[9999", true, 9999}};
  // Four digits are accepted, even without a closing bracket, and five are refused. An accepted
  // text can give 0, as the second row shows, so the returned pointer tells success and not the
  // value.
  for (const Case& c : numbers) {
    int remaining = static_cast<int>(std::strlen(c.text));
    int value = -1;
    const char* after = vxrep::ReadBracketNumber(c.text, &value, &remaining);
    EXPECT_EQ(after != nullptr, c.found) << c.text;
    if (c.found) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
  // All four characters are skipped as filler, and nothing is left to point at, hence null.
  int remaining = 4;
  EXPECT_EQ(vxrep::SkipWhitespace(" ;=[", &remaining), nullptr);
  // Space, comma and tab are passed over, so the pointer moves by three and the five characters
  // left become two.
  remaining = 5;
  const char* text = " ,\tab";
  EXPECT_EQ(vxrep::SkipWhitespace(text, &remaining), text + 3);
  EXPECT_EQ(remaining, 2);

  // Rows are found by their second column, and the row of zeros ends the table, since no length is
  // passed.
  const int table[][3] = {{1, 1052, 10}, {2, 1060, 20}, {0, 0, 0}};
  ASSERT_NE(vxrep::FindRangeTableEntry(1060, table), nullptr);
  EXPECT_EQ(vxrep::FindRangeTableEntry(1060, table)[2], 20);
  EXPECT_EQ(vxrep::FindRangeTableEntry(9999, table), nullptr);
}

// The markers go together with the text between them. An opening marker without its end leaves the
// file as it was, and that still counts as success, as does a file with no markers. An empty or
// missing file gives false.
TEST(ReportText, MarkedSectionsAreStrippedInPlace) {
  vxtest::TempFolder temp;
  struct Case {
    const char* before;
    const char* after;
  } cases[] = {
      {"a<!-- STRIP -->b<!-- END STRIP -->c<!-- STRIP -->d<!-- END STRIP -->e", "ace"},
      {"a<!-- STRIP -->b", "a<!-- STRIP -->b"},
      {"plain", "plain"},
  };
  for (const Case& c : cases) {
    std::string path = temp.write("page.htm", c.before);
    EXPECT_TRUE(vxrep::StripMarkedSections(path.c_str()));
    EXPECT_EQ(temp.read("page.htm"), c.after);
  }
  std::string empty = temp.write("empty.htm", "");
  EXPECT_FALSE(vxrep::StripMarkedSections(empty.c_str()));
  EXPECT_FALSE(vxrep::StripMarkedSections(temp.file("none.htm").c_str()));
}

}  // namespace

// ---- Delivery to the loopback FTP and SMTP peers -----------------------------

namespace {

// Reads one value that a test server left in its state file; a missing file or key gives an empty
// string.
std::string StateValue(const char* file, const char* section, const char* key) {
  char text[512];
  GetPrivateProfileStringA(section, key, "", text, sizeof text, file);
  return text;
}

// Sends the same two files by FTP and then by mail and compares what arrived byte for byte. It
// needs both test servers running and gives up early when a port is missing.
TEST(Delivery, FilesGoWholeToTheFtpServerAndTheMailbox) {
  vxtest::TempFolder temp;
  std::string big(300000, '\0');
  // The repeating alphabet makes a lost or swapped block show up in the comparison, which 300000
  // equal characters would not.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
  // The picture is built with its length of 9, because its zero byte would otherwise end the
  // string after GIF89a.
  std::vector<std::string> files = {temp.write("report.htm", "<html>" + big + "</html>"),
                                    temp.write("LOGO.GIF", std::string("GIF89a\0\1\2", 9))};

  std::string port = StateValue(FTP_STATE_FILE, "servers", "ftp_port");
  std::string root = StateValue(FTP_STATE_FILE, "servers", "root");
  ASSERT_FALSE(port.empty());
  std::string error;
  std::string url = "ftp://127.0.0.1:" + port + "/up/site.htm";
  ASSERT_TRUE(vxrep::DeliverReportFiles(nullptr, url, "reports", "up load!", files, &error)) << error;
  // The first file takes its name from the URL, so report.htm arrives as site.htm, while the
  // picture keeps its own name.
  EXPECT_EQ(read_whole_file(root + "\\up\\site.htm"), "<html>" + big + "</html>");
  EXPECT_EQ(read_whole_file(root + "\\up\\LOGO.GIF"), std::string("GIF89a\0\1\2", 9));

  // A destination's file name that leads elsewhere is refused before
  // anything is sent, and so is a wrong login.
  EXPECT_FALSE(vxrep::DeliverReportFiles(nullptr, "ftp://127.0.0.1:" + port + "/up/..", "reports", "up load!",
                                         files, &error));
  EXPECT_FALSE(vxrep::DeliverReportFiles(nullptr, url, "reports", "wrong", files, &error));
  EXPECT_FALSE(error.empty());

  // A file destination has nothing to send.
  EXPECT_TRUE(vxrep::DeliverReportFiles(nullptr, "file:///C:\\x\\r.htm", "", "", files, &error));

  // Mail: one message with the files attached, through the program's
  // [eMail] settings beside this test program.
  std::string smtp_port = StateValue(SMTP_STATE_FILE, "server", "port");
  std::string mailbox = StateValue(SMTP_STATE_FILE, "server", "folder");
  ASSERT_FALSE(smtp_port.empty());
  char ini[MAX_PATH];
  // These settings stay in the configuration file after the test; the mail settings test further
  // down deletes the section before it starts.
  VXUI_GetConfigFilePath(ini);
  WritePrivateProfileStringA("eMail", "eMailType", "SMTP", ini);
  WritePrivateProfileStringA("eMail", "SMTPServer", ("127.0.0.1:" + smtp_port).c_str(), ini);
  WritePrivateProfileStringA("eMail", "From", "vexlane@example.com", ini);
  WritePrivateProfileStringA("eMail", "ReplyTo", "vexlane@example.com", ini);
  ASSERT_TRUE(vxrep::DeliverReportFiles(nullptr, "mailto:someone@example.com/site.htm", "", "", files, &error))
      << error;
  EXPECT_EQ(read_whole_file(mailbox + "\\LOGO.GIF"), std::string("GIF89a\0\1\2", 9));
  // By mail the report keeps its own name, unlike the FTP upload, where the name in the URL
  // replaced it.
  EXPECT_EQ(read_whole_file(mailbox + "\\report.htm"), "<html>" + big + "</html>");
  EXPECT_NE(read_whole_file(mailbox + "\\rcpt.log").find("someone@example.com\taccepted"), std::string::npos);
}

}  // namespace

// ---- The mail settings a mail destination asks for ---------------------------

#include <thread>

#include "report_dialogs.h"
#include "report_dialogs_res.h"

namespace {

// Limited to visible windows of this process, so a dialog of another running program is not picked
// up. Callers check for null in case none appears within 30 seconds.
HWND WaitForDialog(const char* title) {
  vxtest::WindowQuery query;
  query.title = title;
  query.process_id = GetCurrentProcessId();
  query.visible_only = true;
  return vxtest::wait_for_window(query, 30000);
}

TEST(MailSettings, AMailDestinationAsksForMissingSettings) {
  char ini[MAX_PATH];
  VXUI_GetConfigFilePath(ini);
  // A null key deletes the whole section, including what the delivery test wrote, so the program
  // starts without mail settings.
  WritePrivateProfileStringA("eMail", nullptr, nullptr, ini);
  EXPECT_FALSE(vxrep::MailSettingsConfigured());

  vxrep::ReportModule module = TestModule("SharedTestsMail\\");
  // TestModule's settings are shared with other tests; the request for missing mail settings is
  // switched on for this copy alone.
  module.ask_mail_settings = true;
  DestinationWindow w;
  vxtest::MessageBoxCatcher boxes;
  int type = 0;
  vxrep::InitReportDestination(module, w.window(), w.c, "mailto:me@example.com/R.HTM", &type);
  std::string url;

  // Cancelled: the destination is refused.
  std::thread cancel([] {
    if (HWND d = WaitForDialog("Email Delivery Settings")) vxtest::post_command(d, IDCANCEL);
  });
  EXPECT_FALSE(vxrep::ValidateReportDestination(module, w.window(), nullptr, 0, w.c, type, &url));
  // The thread must be finished before its object goes out of scope, otherwise the program is
  // terminated.
  cancel.join();
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text, "Invalid E-mail configuration. You must configure your email settings.");

  // MAPI chosen: a missing password is refused in the dialog, then the
  // settings are written, the password in the program's logon form.
  boxes.clear();
  std::thread fill([] {
    HWND d = WaitForDialog("Email Delivery Settings");
    if (!d) return;
    vxtest::take_screenshot("email_delivery_settings");
    // The click is sent for the dialog to react to the choice; CheckRadioButton then sets the
    // button state, which the message alone does not do.
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDR_EMAIL_MAPI, BN_CLICKED), 0);
    CheckRadioButton(d, IDR_EMAIL_SMTP, IDR_EMAIL_MAPI, IDR_EMAIL_MAPI);
    SetDlgItemTextA(d, IDE_EMAIL_PROFILE, "Reports");
    // Sent rather than posted, so the refusal for the missing password is over before the password
    // is filled in. The final OK is posted, and the thread need not wait for the dialog to close.
    SendMessageA(d, WM_COMMAND, IDOK, 0);
    SetDlgItemTextA(d, IDE_EMAIL_PASSWORD, "mapi secret");
    vxtest::post_command(d, IDOK);
  });
  EXPECT_TRUE(vxrep::ValidateReportDestination(module, w.window(), nullptr, 0, w.c, type, &url));
  fill.join();
  EXPECT_EQ(url, "mailto:me@example.com/R.HTM");
  // One box shows that the first OK was refused and the second one went through.
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text, "Invalid MAPI Password");
  EXPECT_EQ(boxes.boxes()[0].caption, "Invalid Email Configuration");
  char stored[256];
  GetPrivateProfileStringA("eMail", "MAPIPassword", "", stored, sizeof stored, ini);
  // The 11 characters typed are stored as 80, and the next check makes sure that the typed text is
  // not among them.
  EXPECT_EQ(std::strlen(stored), 80u);
  EXPECT_EQ(std::string(stored).find("mapi"), std::string::npos);
  GetPrivateProfileStringA("eMail", "eMailType", "", stored, sizeof stored, ini);
  EXPECT_STREQ(stored, "MAPI");
  EXPECT_TRUE(vxrep::MailSettingsConfigured());
  RemoveDirectoryA(vxrep::ReportFolder(module).c_str());
}

}  // namespace
