// Memorized report settings files and report output names, compiled in
// with the module's state pointed at a temporary program folder.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "log_identity.h"
#include "log_ids.h"
#include "memorized_reports.h"
#include "module_files.h"
#include "module_state.h"
#include "output_names.h"
#include "progress_dialog.h"
#include "schedule_files.h"
#include "vx_testkit.h"

namespace {

using namespace vxlog;

// Fixture that gives a test a temporary folder of its own and points the module at it. The module
// state outlives the fixture object, so SetUp has to aim it at the new folder before the test body
// runs, and TearDown empties the path again. The aliases below reuse this class under other suite
// names.
class ProgramFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterModuleIdentity(kLogModuleIdentity);
    // The path is stored with its trailing backslash. The expectations further down follow the
    // same form: they append names such as "REPORTS\\" to a root that already ends in one.
    module().program_folder = folder_.path() + "\\";
  }
  void TearDown() override { module().program_folder.clear(); }
  // Gives the expected full path inside the log module's data folder; an empty name gives the
  // folder itself with its trailing backslash. Expected strings are compared case for case,
  // although Windows treats DATFILES and datfiles as one folder.
  std::string Datfile(const std::string& name) { return folder_.file("vxm_log\\DATFILES\\" + name); }
  vxtest::TempFolder folder_;
};

using MemorizedReports = ProgramFolder;
using OutputNames = ProgramFolder;

// Builds one section the way a read leaves it: selected is 1 although no key in the file carries
// it, and fields not set here stay zero. Both matter to the byte comparison of a written record
// with the one read back.
TemplateSectionEntry Section(const char* name, uint16_t kind, uint16_t graph, uint16_t elements, uint16_t sub,
                             uint32_t three_d) {
  TemplateSectionEntry s = {};
  s.selected = 1;
  lstrcpynA(s.markerName, name, sizeof s.markerName);
  s.kind = kind;
  s.graphKind = graph;
  s.topCount = elements;
  s.repeatInner = sub;
  s.threeD = three_d;
  return s;
}

// A filled record used as the known input of several tests. make_unique value-initializes it, so
// bytes behind the short strings and the unused section slots start as zero, which the memcmp in
// the round trip needs.
std::unique_ptr<MemorizedReportSettings> Sample() {
  auto r = std::make_unique<MemorizedReportSettings>();
  lstrcpynA(r->Description, "Monthly traffic", sizeof r->Description);
  lstrcpynA(r->ReportStyle, "Blue Sky", sizeof r->ReportStyle);
  lstrcpynA(r->SaveReportAs, "ftp://ftp.example.com/reports/month.htm", sizeof r->SaveReportAs);
  lstrcpynA(r->SaveToUserName, "webmaster", sizeof r->SaveToUserName);
  // The password holds an equals sign and a space on purpose, characters that a key=value line
  // could cut or trim, and it must come back whole.
  lstrcpynA(r->SaveToPassword, "s3cret=pass word", sizeof r->SaveToPassword);
  lstrcpynA(r->ReportLanguage, "Deutsch", sizeof r->ReportLanguage);
  r->OrderBy = 2;
  r->ReportRange = 1;
  lstrcpynA(r->StartTime, "00:00:00", sizeof r->StartTime);
  lstrcpynA(r->StartDate, "03/01/2025", sizeof r->StartDate);
  lstrcpynA(r->StopTime, "23:59:59", sizeof r->StopTime);
  lstrcpynA(r->StopDate, "03/31/2025", sizeof r->StopDate);
  lstrcpynA(r->ReportTitle, "Traffic of March", sizeof r->ReportTitle);
  r->ContentCount = 3;
  r->Sections[0] = Section("GeneralStats", 0, 0, 0, 0, 0);
  r->Sections[1] = Section("TopPages", 1, 4, 24, 0, 1);
  // With a second section that sets threeD and a third that has repeatInner 7, the expected text
  // shows which fields reach the file: the SubElements line appears just for the nonzero 7.
  r->Sections[2] = Section("TopDirectories", 2, 0, 50, 7, 0);
  return r;
}

TEST_F(MemorizedReports, AWrittenReportReadsBackFieldForFieldWithItsPasswordScrambled) {
  auto written = Sample();
  // No report exists yet in the new folder, so numbering starts at 1, padded to eight digits.
  const std::string path = MakeNewMemorizedFileName(kMemorizedSummary);
  EXPECT_EQ(path, Datfile("00000001.MSS"));
  ASSERT_TRUE(WriteMemorizedReport(path.c_str(), *written));

  const std::string text = folder_.read("vxm_log\\DATFILES\\00000001.MSS");
  EXPECT_EQ(text.find("s3cret"), std::string::npos) << text;
  const size_t at = text.find("SaveToPassword=");
  ASSERT_NE(at, std::string::npos);
  // 15 is the length of "SaveToPassword=", so the value runs from at + 15 up to the line end, and
  // the count subtracts both at and 15.
  const std::string scrambled = text.substr(at + 15, text.find("\r\n", at) - at - 15);
  const std::string head = text.substr(0, at);
  // The file is compared in two pieces, before and after the password line, so the test fixes the
  // exact layout without fixing the scrambled value.
  EXPECT_EQ(head,
            "[General]\r\nDescription=Monthly traffic\r\n\r\n"
            "[Range]\r\nOrderBy=2\r\nReportRange=1\r\nStartTime=00:00:00\r\nStopTime=23:59:59\r\n"
            "StartDate=03/01/2025\r\nStopDate=03/31/2025\r\n\r\n"
            "[Style]\r\nReportLanguage=Deutsch\r\nReportStyle=Blue Sky\r\n\r\n"
            "[SaveAs]\r\nSaveReportAs=ftp://ftp.example.com/reports/month.htm\r\nSaveToUserName=webmaster\r\n");
  // The + 2 steps over the password line's own CR LF, so the rest begins with the blank line that
  // closes [SaveAs].
  EXPECT_EQ(text.substr(text.find("\r\n", at) + 2),
            "\r\n[Content]\r\nContentCount=3\r\nReportTitle=Traffic of March\r\n"
            "Section0_Name=GeneralStats\r\nSection0_ItemType=0\r\nSection0_GraphType=0\r\nSection0_3D=0\r\n"
            "Section0_Elements=0\r\n\r\n\r\n"
            "Section1_Name=TopPages\r\nSection1_ItemType=1\r\nSection1_GraphType=4\r\nSection1_3D=1\r\n"
            "Section1_Elements=24\r\n\r\n\r\n"
            "Section2_Name=TopDirectories\r\nSection2_ItemType=2\r\nSection2_GraphType=0\r\nSection2_3D=0\r\n"
            "Section2_Elements=50\r\n\r\nSection2_SubElements=7\r\n\r\n");

  auto read = std::make_unique<MemorizedReportSettings>();
  ASSERT_TRUE(ReadMemorizedReport(path.c_str(), nullptr, nullptr, nullptr, nullptr, read.get()));
  // A read sets the flags to 1 while the written record has them at zero, so they are checked
  // first and then cleared; otherwise the memcmp below would differ.
  for (uint8_t flag : read->Flags) EXPECT_EQ(flag, 1);
  memset(read->Flags, 0, sizeof read->Flags);
  // Compares the whole record, including bytes behind the string terminators. It holds only
  // because both records began zeroed and the reader leaves no leftovers in them.
  EXPECT_EQ(memcmp(read.get(), written.get(), sizeof *read), 0);
  EXPECT_STREQ(read->SaveToPassword, "s3cret=pass word");

  // A later write of the same report replaces it whole.
  written->ContentCount = 0;
  // The three section entries are still in the record; the count alone decides that none of them
  // is written.
  ASSERT_TRUE(WriteMemorizedReport(path.c_str(), *written));
  EXPECT_NE(folder_.read("vxm_log\\DATFILES\\00000001.MSS").find("[Content]\r\n"), std::string::npos);
  EXPECT_EQ(folder_.read("vxm_log\\DATFILES\\00000001.MSS").find("Section"), std::string::npos);
  read = std::make_unique<MemorizedReportSettings>();
  EXPECT_TRUE(ReadMemorizedReport(path.c_str(), nullptr, nullptr, nullptr, nullptr, read.get()));
  EXPECT_EQ(read->ContentCount, 0);
  EXPECT_STREQ(read->ReportTitle, "Traffic of March");  // a report without sections keeps its title
  // The attribute call fails for a path that does not exist, so this shows that no .tmp file is
  // left beside the report after the write.
  EXPECT_EQ(GetFileAttributesA((path + ".tmp").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(scrambled.empty());
}

TEST_F(MemorizedReports, AnOlderFileWithAClearPasswordAndMissingKeysStillReads) {
  // OrderBy stands under [Style] instead of [Range], SaveReportAs is absent, and the second
  // section has no Elements; each of these has its own expectation below.
  const std::string path = folder_.write("vxm_log\\DATFILES\\00000003.MSS",
                                         "[General]\r\nDescription=Old one\r\n\r\n"
                                         "[Range]\r\nReportRange=4\r\n\r\n"
                                         "[Style]\r\nOrderBy=9\r\nReportStyle=Plain\r\n\r\n"
                                         "[SaveAs]\r\nSaveToUserName=anna\r\nSaveToPassword=clear text\r\n\r\n"
                                         "[Content]\r\nContentCount=2\r\nReportTitle=Old title\r\n"
                                         "Section0_Name=TopPages\r\nSection0_ItemType=2\r\nSection0_Elements=10\r\n"
                                         "Section1_Name=TopFiles\r\nSection1_ItemType=2\r\n");
  auto r = std::make_unique<MemorizedReportSettings>();
  r->Sections[1].topCount = 33;  // a missing Elements keeps what the record held
  ASSERT_TRUE(ReadMemorizedReport(path.c_str(), nullptr, nullptr, nullptr, nullptr, r.get()));
  EXPECT_STREQ(r->SaveToPassword, "clear text");
  EXPECT_STREQ(r->SaveToUserName, "anna");
  // A missing SaveReportAs does not stay empty but reads as this default, unlike a missing
  // Elements, which leaves the record's value alone.
  EXPECT_STREQ(r->SaveReportAs, ".\\REPORT.HTM");
  EXPECT_EQ(r->ReportRange, 4);
  EXPECT_EQ(r->OrderBy, 0) << "a key is read only in its own section";
  EXPECT_STREQ(r->ReportStyle, "Plain");
  EXPECT_EQ(r->ContentCount, 2);
  EXPECT_STREQ(r->Sections[0].markerName, "TopPages");
  EXPECT_EQ(r->Sections[0].topCount, 10);
  // A missing SubElements reads as 0 here, the value a zero repeatInner gets by being left out
  // when written.
  EXPECT_EQ(r->Sections[0].repeatInner, 0);
  EXPECT_EQ(r->Sections[1].topCount, 33);
  EXPECT_EQ(r->Sections[1].selected, 1u);

  // A count the file cannot hold lists nothing.
  folder_.write("vxm_log\\DATFILES\\00000004.MSS", "[Content]\r\nContentCount=100\r\nSection0_Name=TopPages\r\n");
  // The record is reused and still holds a count of 2 from the first file, so the 0 below comes
  // from this read. The read itself still succeeds.
  ASSERT_TRUE(ReadMemorizedReport(Datfile("00000004.MSS").c_str(), nullptr, nullptr, nullptr, nullptr, r.get()));
  EXPECT_EQ(r->ContentCount, 0);

  // Sections and keys are found whatever their case, a repeated key reads
  // its first value, and a last line without its end is not read.
  folder_.write("vxm_log\\DATFILES\\00000005.MSS",
                "[range]\r\nreportrange=3\r\nReportRange=7\r\n[STYLE]\r\nreportstyle=Dark\r\n"
                "[Content]\r\nReportTitle=cut off");
  // A new record is needed here: its title starts empty, so an empty title afterwards means the
  // unfinished last line was skipped.
  auto cased = std::make_unique<MemorizedReportSettings>();
  ASSERT_TRUE(ReadMemorizedReport(Datfile("00000005.MSS").c_str(), nullptr, nullptr, nullptr, nullptr, cased.get()));
  EXPECT_EQ(cased->ReportRange, 3);
  EXPECT_STREQ(cased->ReportStyle, "Dark");
  EXPECT_STREQ(cased->ReportTitle, "");
}

TEST_F(MemorizedReports, ReportsAreFoundByDescriptionOrFileAndNewNamesCountOnInHex) {
  std::string pattern;
  // The folder is returned, and the search pattern comes back through the second argument.
  EXPECT_EQ(GetMemorizedFilesPattern(kMemorizedSummary, &pattern), Datfile(""));
  EXPECT_EQ(pattern, Datfile("*.mss"));
  auto sample = Sample();
  ASSERT_TRUE(WriteMemorizedReport(Datfile("0000000A.MSS").c_str(), *sample));
  lstrcpynA(sample->Description, "Weekly", sizeof sample->Description);
  ASSERT_TRUE(WriteMemorizedReport(Datfile("00000002.MSS").c_str(), *sample));
  folder_.write("vxm_log\\DATFILES\\00000005.MR", "[General]\r\nDescription=Weekly view\r\n");
  // The next number is the highest one in use plus one, counted in hex: with 2 and A present it is
  // B, and the free 1 and 3 are not filled. Each kind counts for itself, so the .MR file with 5
  // leads to 6 and the kind without files starts at 1.
  EXPECT_EQ(MakeNewMemorizedFileName(kMemorizedSummary), Datfile("0000000B.MSS"));
  EXPECT_EQ(MakeNewMemorizedFileName(kMemorizedLogView), Datfile("00000006.MR"));
  EXPECT_EQ(MakeNewMemorizedFileName(kMemorizedGroup), Datfile("00000001.MG"));

  const struct {
    const char* name;
    const char* server;
    bool by_file;
    const char* file;  // null: not found
    const char* description;
  } cases[] = {
      {"monthly TRAFFIC", "", false, "0000000A.MSS", "Monthly traffic"},
      {"Weekly", nullptr, false, "00000002.MSS", "Weekly"},
      {"0000000a.mss", "", true, "0000000A.MSS", "Monthly traffic"},
      {"Weekly view", "", false, nullptr, nullptr},   // another kind
      {"0000000A.MSS", "", false, nullptr, nullptr},  // a file name is no description
      {"Weekly", "www2", false, nullptr, nullptr},    // memorized for no server
  };
  for (const auto& c : cases) {
    // The name goes in through a writable buffer because a successful search puts the stored
    // description into it: searching by file for "0000000a.mss" leaves "Monthly traffic" there.
    char name[41];
    lstrcpynA(name, c.name, sizeof name);
    auto r = std::make_unique<MemorizedReportSettings>();
    std::string path;
    EXPECT_EQ(FindMemorizedReport(kMemorizedSummary, c.server, name, r.get(), &path, c.by_file), c.file != nullptr)
        << c.name;
    // For a report that is not found, only the return value is checked, not what the outputs hold.
    if (!c.file) continue;
    EXPECT_EQ(path, Datfile(c.file)) << c.name;
    EXPECT_STREQ(name, c.description) << c.name;
    EXPECT_STREQ(r->Description, c.description) << c.name;
    EXPECT_STREQ(r->SaveToPassword, "s3cret=pass word") << c.name;
  }
  EXPECT_EQ(ReadMemorizedDescription(Datfile("00000002.MSS").c_str()), "Weekly");
  EXPECT_EQ(ReadMemorizedSaveAs(Datfile("00000002.MSS").c_str()), "ftp://ftp.example.com/reports/month.htm");
}

using ScheduleFiles = ProgramFolder;

// The upload password of a scheduled event is stored scrambled; an older
// event file with a clear one still reads.
TEST_F(ScheduleFiles, EventPasswordIsStoredScrambledAndOldClearOnesRead) {
  LogScheduleEvent e = {};
  e.Version = kEventVersion;
  lstrcpynA(e.SaveAsUsername, "webmaster", sizeof e.SaveAsUsername);
  lstrcpynA(e.SaveAsPassword, "s3cret=pass word", sizeof e.SaveAsPassword);
  lstrcpynA(e.SaveAsFilename, "ftp://ftp.example.com/daily.htm", sizeof e.SaveAsFilename);
  const std::string file = folder_.file("log0000.las");
  ASSERT_TRUE(WriteLogScheduleEvent(file.c_str(), e, "Event"));
  EXPECT_EQ(folder_.read("log0000.las").find("s3cret"), std::string::npos);
  LogScheduleEvent back = {};
  ASSERT_TRUE(ReadLogScheduleEvent(file.c_str(), &back, "Event"));
  EXPECT_STREQ(back.SaveAsPassword, "s3cret=pass word");
  EXPECT_STREQ(back.SaveAsUsername, "webmaster");

  // The section name must match the last argument of the read. back still holds the password of
  // the first event, so "plain old" can come only from this file.
  folder_.write("old.las", "[Event]\r\nVersion=256\r\nSaveAsPassword=plain old\r\n");
  ASSERT_TRUE(ReadLogScheduleEvent(folder_.file("old.las").c_str(), &back, "Event"));
  EXPECT_STREQ(back.SaveAsPassword, "plain old");
}

TEST_F(OutputNames, DateMacrosExpandOnTheLocalDateWithDaysBack) {
  tm local = {};
  local.tm_year = 2025 - 1900;
  local.tm_mon = 2;  // 1 March 2025, 10:20:30
  local.tm_mday = 1;
  local.tm_hour = 10;
  local.tm_min = 20;
  local.tm_sec = 30;
  // -1 lets mktime work out daylight saving itself, so the broken-down local time converts back to
  // 10:20:30 in whichever time zone the test runs.
  local.tm_isdst = -1;
  const time_t now = mktime(&local);
  // A %date-N% prints nothing and moves the date for the macros after it, and the moves add up:
  // from 1 March, two days back gives 27, and one more gives 26, not 28. The y names mean the day
  // before, here 28 February. Text that forms no complete macro stays, so in "50%%dd%" the first
  // percent sign is kept and %dd% becomes 01.
  const struct {
    const char* name;
    const char* expanded;
  } cases[] = {
      {"c:\\r\\%yyyy%%mm%%dd%.htm", "c:\\r\\20250301.htm"},
      {"%date-1%%month%-%dd%", "02-28"},
      {"%DAY% %Mon% %year% %yy%", "01 Mar 25 25"},
      {"%hour%%minute%%second%", "102030"},
      {"%ymonth%/%yday%/%yyear%", "02/28/25"},
      {"%date-2%%day% then %date-1%%day%", "27 then 26"},
      {"100%.htm %mm", "100%.htm %mm"},
      {"50%%dd%", "50%01"},
      {"%date-3", "%date-3"},
  };
  for (const auto& c : cases) EXPECT_EQ(ExpandDateMacros(c.name, now), c.expanded) << c.name;
}

TEST_F(OutputNames, ReportNamesResolveIntoTheReportsFolderWithTheDefaultExtension) {
  const std::string reports = folder_.file("Reports\\Web Analysis\\");
  // Names without a drive land in the reports folder, and those with one stay where they are, also
  // with forward slashes. Only a dot in the last path part counts as an extension, so
  // "c:\\out.d\\site" still gets .HTM.
  const struct {
    const char* name;
    std::string local;
  } cases[] = {
      {"site", reports + "site.HTM"},
      {"site.doc", reports + "site.doc"},
      {".\\REPORT.HTM", reports + "REPORT.HTM"},
      {".\\monthly\\site", reports + "monthly\\site.HTM"},
      {"c:\\out\\site", "c:\\out\\site.HTM"},
      {"c:\\out.d\\site", "c:\\out.d\\site.HTM"},
      {"c:\\out\\site.xls", "c:\\out\\site.xls"},
      {"d:/web/site", "d:/web/site.HTM"},
  };
  for (const auto& c : cases) EXPECT_EQ(LocalReportFile(c.name), c.local) << c.name;
  // The test never creates this folder itself; it exists because the name lookups above made it.
  EXPECT_TRUE(folder_.exists("Reports\\Web Analysis"));
  // This function leaves a bare name as it is, while LocalReportFile above places the same "site"
  // in the reports folder.
  EXPECT_EQ(ResolveRelativeReportPath("site", identity().reports_folder), "site");
  EXPECT_EQ(MakeReportsFolder(), folder_.file("REPORTS\\Web Analysis"));
}

TEST_F(OutputNames, DestinationsTakeTheirFtpAndMailForms) {
  const struct {
    WORD kind;
    const char* save_as;
    const char* address;
    UINT error;
    const char* destination;
  } cases[] = {
      {0, "c:\\out\\site.htm", "", 0, "c:\\out\\site.htm"},
      {1, "ftp.example.com/pub/site.htm", "", 0, "ftp://ftp.example.com/pub/site.htm"},
      {3, ".\\REPORT.HTM", "webmaster@example.com", 0, "mailto:webmaster@example.com/REPORT.HTM"},
      {3, "site.htm", "webmaster@example.com/", 0, "mailto:webmaster@example.com/site.htm"},
      {3, "/site.htm", "webmaster@example.com", 0, "mailto:webmaster@example.com/site.htm"},
      {3, ".site.htm", "webmaster@example.com", 0, "mailto:webmaster@example.com/site.htm"},
      {3, "site.htm", "", IDS_MAIL_ADDRESS_MISSING, nullptr},
      {1, "", "", IDS_SAVE_AS_MISSING, nullptr},
  };
  for (const auto& c : cases) {
    // The preset text shows that a call returning an error leaves the output string untouched.
    std::string out = "unchanged";
    EXPECT_EQ(MakeReportDestination(c.kind, c.save_as, c.address, &out), c.error) << c.save_as;
    EXPECT_EQ(out, c.destination ? c.destination : "unchanged") << c.save_as;
  }
}

// The shared code takes every name a module differs by from the identity
// the module registered: folders, reports folder, event and memorized file
// names, and the progress bar's class.
TEST_F(ProgramFolder, SharedNamesFollowTheRegisteredIdentity) {
  // Static storage is needed because the constexpr identity below holds the address of this array,
  // and it also keeps both alive for as long as the module may refer to them.
  static constexpr MemorizedKindNames kinds[] = {{".PMR", "*.pmr"}, {".PMS", "*.pms"}};
  static constexpr ModuleIdentity other = {"vxm_other", "vxm_other.ini", "Other Analysis", "VXM_Other Progress Bar",
                                           ".OLN", "oth", ".oas", "*.oas", kinds, 2, nullptr, nullptr, nullptr,
                                           nullptr};
  const std::string root = folder_.path() + "\\";
  struct Case {
    const ModuleIdentity* id;
    const char* folder;
    const char* reports;
    const char* event;
    const char* memorized;  // the second kind's first file
  } cases[] = {
      {&kLogModuleIdentity, "vxm_log", "Web Analysis", "log0000.las", "00000001.MG"},
      {&other, "vxm_other", "Other Analysis", "oth0000.oas", "00000001.PMS"},
  };
  // Both identities run in the same program folder. Their data folders differ, so file numbering
  // starts afresh for the second one.
  for (const Case& c : cases) {
    RegisterModuleIdentity(*c.id);
    EXPECT_EQ(MakeReportsFolder(), root + "REPORTS\\" + c.reports) << c.folder;
    EXPECT_NE(GetFileAttributesA((root + "REPORTS\\" + c.reports).c_str()), INVALID_FILE_ATTRIBUTES) << c.folder;
    const std::string data = root + c.folder + "\\datfiles\\";
    EXPECT_EQ(GetScheduleDataFolder(), data) << c.folder;
    EXPECT_EQ(GetLocalSubPath(), root + c.folder + "\\") << c.folder;
    EXPECT_EQ(MakeNewMemorizedFileName(1), root + c.folder + "\\DATFILES\\" + c.memorized) << c.folder;
    // Asked before any event file exists, so the number is 0000 between prefix and extension, as
    // in log0000.las. The file is written under that very name next.
    EXPECT_EQ(MakeNewModuleFileName(data, identity().event_prefix, identity().event_extension), data + c.event)
        << c.folder;
    // Only the module's own event files are its events.
    folder_.write(std::string(c.folder) + "\\datfiles\\" + c.event, "[Main]\r\nVersion=256\r\n");
    folder_.write(std::string(c.folder) + "\\datfiles\\x0000.pas", "[Main]\r\nVersion=256\r\n");
    const std::vector<std::string> events = ListScheduleFiles(data, identity().event_pattern);
    // An assertion that stops the test, since the next line reads the first element. The x0000.pas
    // file must not be counted, as it does not match the module's event pattern.
    ASSERT_EQ(events.size(), 1u) << c.folder;
    EXPECT_EQ(events[0], data + c.event) << c.folder;

    HINSTANCE instance = GetModuleHandleA(nullptr);
    ASSERT_TRUE(RegisterProgressBarClass(instance)) << c.folder;
    WNDCLASSA registered = {};
    EXPECT_TRUE(GetClassInfoA(instance, c.id->progress_bar_class, &registered)) << c.folder;
    // Done while this identity is still registered, because the next round brings a different
    // class name.
    UnregisterProgressBarClass(instance);
    EXPECT_FALSE(GetClassInfoA(instance, c.id->progress_bar_class, &registered)) << c.folder;
  }
  // TearDown clears the program folder but not the identity, so the test puts the log module's own
  // one back itself.
  RegisterModuleIdentity(kLogModuleIdentity);
}

}  // namespace
