// Report-language files: the variable list, REPORT.INI loading with
// references, and LANG.TRE.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "language_vars.h"
#include "quillan_report_files.h"
#include "checked_format.h"
#include "report_language.h"
#include "report_language_cache.h"
#include "report_language_paths.h"
#include "report_language_tree.h"
#include "vx_testkit.h"

namespace {

// The result of the lookup is ignored on purpose: an unknown name yields an empty string, so a
// caller can't tell it from a variable whose text is empty.
std::string value_of(const std::string& name) {
  std::string v;
  LanguageVars_Get(name, v);
  return v;
}

// LanguageVars_Load writes the path of the file it really read back into its argument, so it gets
// a writable buffer of MAX_PATH instead of the string itself. read_path hands that answer on and
// is filled even when loading fails.
bool load(const std::string& path, std::string* read_path = nullptr) {
  char buffer[MAX_PATH];
  strcpy(buffer, path.c_str());
  bool ok = LanguageVars_Load(buffer);
  if (read_path) *read_path = buffer;
  return ok;
}

// The variable list is shared by the whole process and remembers which file it came from. It is
// therefore reset before and after each test, otherwise a load could be answered from the previous
// test's list.
class LanguageFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    LanguageVars_Reset();
    ReportFiles_SetProgramFolder(dir.path());
  }
  void TearDown() override { LanguageVars_Reset(); }
  vxtest::TempFolder dir;
};

// A name counts only when a braced value follows it before the next name. Whatever stands between
// the two, such as " = ", is passed over, and inside the braces tags and line breaks belong to the
// value. "Skipped" has no value and "Last" has no closing brace, so three of the five names
// remain.
TEST(ReportLanguageText, EntriesFollowTheGrammar) {
  auto vars = ParseReportLanguageText(
      "header text\r\n<First Name> = {one}\r\n<Skipped>\r\n<Multi>={line 1\r\n<b>line 2</b>}\r\n"
      "<Empty>{}<Last>{x");
  ASSERT_EQ(vars.size(), 3u);
  EXPECT_EQ(vars[0].first, "First Name");
  EXPECT_EQ(vars[0].second, "one");
  EXPECT_EQ(vars[1].first, "Multi");
  EXPECT_EQ(vars[1].second, "line 1\r\n<b>line 2</b>");
  EXPECT_EQ(vars[2].first, "Empty");
  EXPECT_EQ(vars[2].second, "");
}

TEST_F(LanguageFiles, LookupsAreCaseSensitiveAndReadingTheSameFileTwiceReadsOnce) {
  // Hits and hits are two separate variables. Dup appears twice with the same value, so this
  // doesn't settle which of two differing entries would win.
  std::string path = dir.write("vxm_log\\template\\demo.rpl", "<Hits>{Hits}<hits>{lower}<Dup>{a}<Dup>{a}");
  ASSERT_TRUE(load(path));
  EXPECT_EQ(value_of("Hits"), "Hits");
  EXPECT_EQ(value_of("hits"), "lower");
  EXPECT_EQ(value_of("Dup"), "a");
  // Filled beforehand to show that a failed lookup empties the output and doesn't leave the old
  // text in it.
  std::string missing = "x";
  EXPECT_FALSE(LanguageVars_Get("HITS", missing));
  EXPECT_EQ(missing, "");

  // The file now holds another text, yet asking for it in capitals must be recognised as the same
  // path and answered from the list already in memory.
  dir.write("vxm_log\\template\\demo.rpl", "<Hits>{changed}");
  std::string upper = path;
  for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  ASSERT_TRUE(load(upper));
  EXPECT_EQ(value_of("Hits"), "Hits");  // not read again

  // The export follows the same rule as the internal lookup: 1 when found, 0 with an emptied
  // buffer when not.
  char out[kFetchVarOutSize];
  EXPECT_EQ(fetchvar_GetVarData("Hits", out), 1);
  EXPECT_STREQ(out, "Hits");
  EXPECT_EQ(fetchvar_GetVarData("Nope", out), 0);
  EXPECT_STREQ(out, "");
}

TEST_F(LanguageFiles, ExportCutsLongValuesToItsBuffer) {
  std::string path = dir.write("vxm_log\\template\\long.rpl", "<Long>{" + std::string(1000, 'x') + "}");
  ASSERT_TRUE(load(path));
  // The 16 extra bytes are a guard. Of the 1000 characters, kFetchVarOutSize - 1 and the
  // terminator fit, and the first byte past the official size must still be the 'Z' written here.
  char out[kFetchVarOutSize + 16];
  memset(out, 'Z', sizeof out);
  EXPECT_EQ(fetchvar_GetVarData("Long", out), 1);
  EXPECT_EQ(strlen(out), kFetchVarOutSize - 1u);
  EXPECT_EQ(out[kFetchVarOutSize], 'Z');
}

TEST_F(LanguageFiles, MissingFileFallsBackToTheModuleLanguageThenEnglish) {
  dir.write("vxm_log\\vxm_log.ini", "[Language]\r\nReport=german\r\n");
  dir.write("vxm_log\\template\\german.rpl", "<Hits>{Zugriffe}");
  dir.write("vxm_log\\template\\english.rpl", "<Hits>{Hits}");
  std::string read;
  // french.rpl does not exist, so the language named in the module's vxm_log.ini is tried in its
  // place, and the buffer must then name german.rpl.
  ASSERT_TRUE(load(dir.file("vxm_log\\template\\french.rpl"), &read));
  EXPECT_EQ(read, dir.file("vxm_log\\template\\german.rpl"));
  EXPECT_EQ(value_of("Hits"), "Zugriffe");

  // Now the language named in the ini has no file either, which leaves english.rpl as the last
  // choice. The ini has to be read afresh on this load for the change to show.
  dir.write("vxm_log\\vxm_log.ini", "[Language]\r\nReport=dutch\r\n");
  ASSERT_TRUE(load(dir.file("vxm_log\\template\\french.rpl"), &read));
  EXPECT_EQ(read, dir.file("vxm_log\\template\\english.rpl"));
  EXPECT_EQ(value_of("Hits"), "Hits");
}

TEST_F(LanguageFiles, NoFileAtAllShowsTheMessageAndAnEarlierFileIsReadAgain) {
  std::string good = dir.write("vxm_log\\template\\english.rpl", "<Hits>{Hits}");
  ASSERT_TRUE(load(good));
  // The file must be gone from disk before the next load, while its path is still the one
  // remembered as loaded.
  DeleteFileA(good.c_str());
  // The catcher has to exist before the failing load, because it takes the message box that would
  // otherwise wait for a user.
  vxtest::MessageBoxCatcher boxes;
  std::string read;
  EXPECT_FALSE(load(dir.file("other\\none.rpl"), &read));
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].caption, "Load");
  // The message names english.rpl in the requested folder, the last file tried, and not the
  // none.rpl that was asked for. The error number after "err = " is left open.
  EXPECT_NE(boxes.boxes()[0].text.find("Can't load file " + dir.file("other\\english.rpl") + "  (err = "),
            std::string::npos);
  // A failed load leaves an empty list, not the texts of the file read before.
  EXPECT_EQ(value_of("Hits"), "");

  // The list is empty now; asking for the first file again must read it.
  dir.write("vxm_log\\template\\english.rpl", "<Hits>{Hits again}");
  // Were the earlier path still remembered after the failure, this load would report success over
  // an empty list.
  ASSERT_TRUE(load(good));
  EXPECT_EQ(value_of("Hits"), "Hits again");
}

// An existing file without any text counts as loaded, so no fallback to another language and no
// message follows.
TEST_F(LanguageFiles, EmptyFileGivesAnEmptyList) {
  ASSERT_TRUE(load(dir.write("vxm_log\\template\\empty.rpl", "")));
  EXPECT_EQ(value_of("Hits"), "");
}

TEST_F(LanguageFiles, ExpandReplacesReferences) {
  ASSERT_TRUE(load(dir.write("vxm_log\\template\\english.rpl", "<A>{alpha}<B>{beta}")));
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"<A>, <B>", "alpha, beta"},
      {"x<Missing>y", "xy"},
      {"a>b", "ab"},        // a ">" without a name is dropped
      {"<Z<A>!", "alpha!"}, // a later "<" starts the name again
      {"keep <A", "keep "}, // an open name at the end is dropped
  };
  for (const Case& c : cases) {
    // Expansion happens in place and may lengthen the text, so each case works on a writable copy
    // with room to grow.
    char text[300];
    strcpy(text, c.in);
    EXPECT_EQ(ExpandLanguageVars(text), 1);
    EXPECT_STREQ(text, c.out) << c.in;
  }
  // The six characters expand to "alphabeta", nine characters. With a size of 8 the result is cut
  // after seven to leave room for the terminator, which gives "alphabe".
  char small[8] = "<A><B>";
  ExpandLanguageVars(small, sizeof small);
  EXPECT_STREQ(small, "alphabe");
}

TEST_F(LanguageFiles, ReportIniValuesAreExpandedAndSplit) {
  // The Work value mixes separators and empty parts: semicolons and commas both split, and the
  // empty and blank pieces drop out, so "8;;9, ,10" becomes the three hours 8, 9 and 10.
  dir.write("vxm_log\\Template\\test.RPL", "<Mon>{Mo}<Tue>{Di}<Work>{8;;9, ,10}");
  dir.write("vxm_log\\REPORT.INI",
            "[Weekdays]\r\nShort=<Mon>,<Tue>\r\n"
            "[Months]\r\nLong=<NoSuchMonths>\r\n"
            "[ReturnCodes]\r\n404=<Tue> 404\r\n"
            "[intl]\r\nWorkHours=<Work>\r\niDate=1\r\n"
            "[Interval]\r\nCount=2\r\nScale1= \"Day\" , 24,3600, \"%H:%M\"\r\nScale2=Week,7,86400,%m/%d,%m/%d/%Y\r\n"
            "[Countries]\r\nCount=3\r\nItem1=Korea, Republic of, kr\r\nItem2=Nowhere\r\nItem3=Germany,de\r\n"
            "[US States]\r\nCount=0\r\n");
  ReportLanguage* lang = nullptr;
  // The second argument selects the .RPL file in the Template folder. Its variables must be loaded
  // before the ini values are expanded, since REPORT.INI holds only references such as <Mon>.
  ASSERT_EQ(LoadReportLanguage(dir.file("vxm_log\\"), "test", &lang), 1);
  ASSERT_NE(lang, nullptr);
  EXPECT_STREQ(lang->shortWeekdays[0], "Mo");
  EXPECT_STREQ(lang->shortWeekdays[1], "Di");
  // A key that is present replaces the built-in list as a whole: two names given means five null
  // slots, not five English names.
  for (int i = 2; i < 7; ++i) EXPECT_EQ(lang->shortWeekdays[i], nullptr);
  // The unknown reference expands to nothing, but the key exists, so the months stay null and the
  // built-in names are not used.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(lang->longMonths[i], nullptr);
  EXPECT_STREQ(lang->longWeekdays[6], "Saturday");  // absent key: built-in list
  EXPECT_STREQ(lang->shortMonths[11], "Dec");
  // The slot is the position of the status code in the fixed order of codes, not the code itself;
  // 404 has slot 15. Slot 20 is the catch-all, a format that receives the code as a number.
  EXPECT_STREQ(lang->returnCodeTexts[15], "Di 404");
  EXPECT_STREQ(lang->returnCodeTexts[19], "503 Service Unavailable");  // absent key: built-in text
  EXPECT_STREQ(lang->returnCodeTexts[20], "%03d Incomplete / Undefined");
  EXPECT_STREQ(lang->genericTexts[0], "No Referrer");
  EXPECT_STREQ(lang->intlTexts[2], "%A %B %d, %Y - %T");
  EXPECT_EQ(lang->dateOrder, 1);
  ASSERT_EQ(lang->workHourCount, 3);
  EXPECT_EQ(lang->workHours[0], 8);
  EXPECT_EQ(lang->workHours[2], 10);
  // AfterHours is absent, so its 15 hours are the default and are not worked out from the 21 hours
  // that WorkHours leaves over.
  EXPECT_EQ(lang->afterHourCount, 15);

  ASSERT_EQ(lang->intervalCount, 2);
  // The fields of a scale are name, step count, step seconds, point format and range format.
  // Quotes and the blanks around a field are removed.
  EXPECT_STREQ(lang->intervals[0].name, "Day");
  EXPECT_EQ(lang->intervals[0].stepCount, 24);
  EXPECT_EQ(lang->intervals[0].stepSeconds, 3600u);
  EXPECT_STREQ(lang->intervals[0].pointFormat, "%H:%M");
  // Scale1 has only four fields; the missing fifth is a null pointer, so a reader must test
  // rangeFormat before using it.
  EXPECT_EQ(lang->intervals[0].rangeFormat, nullptr);
  EXPECT_STREQ(lang->intervals[1].rangeFormat, "%m/%d/%Y");

  ASSERT_EQ(lang->countryCount, 3);
  // The split is at the last comma, which lets a country name hold commas. The code keeps the
  // blank after that comma, hence " kr".
  EXPECT_STREQ(lang->countries[0].name, "Korea, Republic of");
  EXPECT_STREQ(lang->countries[0].code, " kr");
  EXPECT_STREQ(lang->countries[1].name, "Nowhere");
  // Without a comma the whole text is the name and the code is an empty string, not null.
  EXPECT_STREQ(lang->countries[1].code, "");
  EXPECT_EQ(lang->usStateCount, 0);
  // A count of zero gives a null array, so loops have to go by the count.
  EXPECT_EQ(lang->usStates, nullptr);
  FreeReportLanguage(lang);
  // Freeing a null record must be harmless.
  FreeReportLanguage(nullptr);
}

// The language kept between analyses: each caller gets a copy of its own,
// and a REPORT.INI that changed is read again.
TEST_F(LanguageFiles, KeptLanguageIsCopiedAndReadAgainWhenItsFileChanges) {
  dir.write("vxm_log\\Template\\test.RPL", "<Mon>{Mo}");
  dir.write("vxm_log\\REPORT.INI", "[Weekdays]\r\nShort=<Mon>,Tu\r\n[Countries]\r\nCount=1\r\nItem1=Germany,de\r\n");
  const std::string folder = dir.file("vxm_log\\");
  ReportLanguage *first = nullptr, *second = nullptr, *changed = nullptr;
  ASSERT_EQ(LoadReportLanguageCached(folder, "test", &first), 1);
  ASSERT_EQ(LoadReportLanguageCached(folder, "test", &second), 1);
  ASSERT_NE(first, second);
  EXPECT_NE(first->countries, second->countries);
  EXPECT_STREQ(first->shortWeekdays[0], "Mo");
  // The first copy is freed before the second is read, so any text or array the two still shared
  // would show up as damage here.
  FreeReportLanguage(first);
  EXPECT_STREQ(second->shortWeekdays[1], "Tu");
  EXPECT_STREQ(second->countries[0].name, "Germany");
  FreeReportLanguage(second);

  // The new file has other weekdays and no [Countries] section. The country kept from the earlier
  // read must not survive into the new record.
  dir.write("vxm_log\\REPORT.INI", "[Weekdays]\r\nShort=Lu,Ma,Me\r\n");
  ASSERT_EQ(LoadReportLanguageCached(folder, "test", &changed), 1);
  EXPECT_STREQ(changed->shortWeekdays[0], "Lu");
  EXPECT_EQ(changed->countryCount, 0);
  FreeReportLanguage(changed);
}

// With neither REPORT.INI nor any variables, the names and legends come from the built-in English
// texts. Scales and countries have no built-in list and stay at a count of zero.
TEST_F(LanguageFiles, WithoutReportIniTheBuiltInTextsHold) {
  dir.write("vxm_log\\Template\\english.RPL", "");
  ReportLanguage* lang = nullptr;
  ASSERT_EQ(LoadReportLanguage(dir.file("vxm_log\\"), "english", &lang), 1);
  EXPECT_STREQ(lang->longMonths[0], "January");
  EXPECT_STREQ(lang->legendTexts[7], "Total K Bytes");
  EXPECT_STREQ(lang->suffixTexts[8], "United States (.us)");
  EXPECT_EQ(lang->intervalCount, 0);
  EXPECT_EQ(lang->countryCount, 0);
  FreeReportLanguage(lang);
}

// The number of colons gives the depth, and parent is the index of an earlier node in the same
// list, or -1 at the top. The line without leading colons, the empty label and the unclosed brace
// make no node, which leaves six.
TEST(LangTree, DepthsNestAsTheOutlineSays) {
  auto nodes = ParseLangTree(
      ":{Root}\n::{Child}\n:::{Grandchild}<Hits>\n::{Second child}\n"
      "not a node {x}\n:{Other}\n:::{Deep}<Deep>\n::{}\n:{Unended}");
  ASSERT_EQ(nodes.size(), 6u);
  EXPECT_EQ(nodes[0].parent, -1);
  EXPECT_EQ(nodes[1].parent, 0);
  EXPECT_EQ(nodes[2].parent, 1);
  EXPECT_EQ(nodes[2].key, "<Hits>");
  EXPECT_EQ(nodes[3].parent, 0);
  EXPECT_EQ(nodes[3].label, "Second child");
  EXPECT_EQ(nodes[4].parent, -1);
  EXPECT_EQ(nodes[5].parent, 4);  // three colons after one: one level down
}

}  // namespace

// The report language the product ships.
namespace {

// A file that can't be opened gives an empty string, so callers check for that first. The bytes
// are read unconverted and keep their line ends, which lets two files be compared exactly.
std::string read_product(const std::string& rel) {
  std::string text;
  HANDLE f = CreateFileA(vxtest::product_file(rel).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  if (f == INVALID_HANDLE_VALUE) return text;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(f, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
  CloseHandle(f);
  return text;
}

TEST(ShippedLanguage, ReportIniLoadsCompletelyInEnglish) {
  LanguageVars_Reset();
  ReportLanguage* lang = nullptr;
  ASSERT_EQ(LoadReportLanguage(vxtest::product_file("vxm_log\\"), "english", &lang), 1);
  // A slot passes when it has a non-empty text without "<". A leftover "<" would mean that a
  // reference was not expanded, and an empty text that its variable is missing.
  auto filled = [](char* const* slots, int n) {
    for (int i = 0; i < n; ++i)
      if (!slots[i] || !*slots[i] || strchr(slots[i], '<')) return false;
    return true;
  };
  EXPECT_TRUE(filled(lang->shortWeekdays, 7));
  EXPECT_TRUE(filled(lang->longWeekdays, 7));
  EXPECT_TRUE(filled(lang->shortMonths, 12));
  EXPECT_TRUE(filled(lang->longMonths, 12));
  EXPECT_TRUE(filled(lang->returnCodeTexts, 21));
  EXPECT_TRUE(filled(lang->genericTexts, 6));
  EXPECT_TRUE(filled(lang->ipTypeTexts, 4));
  EXPECT_TRUE(filled(lang->suffixTexts, 9));
  EXPECT_TRUE(filled(lang->legendTexts, 9));
  EXPECT_TRUE(filled(lang->intlTexts, 4));
  EXPECT_STREQ(lang->longWeekdays[1], "Monday");
  EXPECT_STREQ(lang->shortMonths[11], "Dec");
  // The status texts a site owner reads in the error tables: the real
  // reason phrases, in the [ReturnCodes] order.
  const char* const kStatusTexts[21] = {"200 OK",
                                         "201 Created",
                                         "202 Accepted",
                                         "203 Non-Authoritative Information",
                                         "204 No Content",
                                         "205 Reset Content",
                                         "300 Multiple Choices",
                                         "301 Moved Permanently",
                                         "302 Found",
                                         "303 See Other",
                                         "304 Not Modified",
                                         "400 Bad Request",
                                         "401 Unauthorized",
                                         "402 Payment Required",
                                         "403 Forbidden",
                                         "404 Not Found",
                                         "500 Internal Server Error",
                                         "501 Not Implemented",
                                         "502 Bad Gateway",
                                         "503 Service Unavailable",
                                         "%03d Other Status"};
  // The last text differs from the built-in "%03d Incomplete / Undefined", so a load that quietly
  // fell back to the built-in list would fail here.
  for (int i = 0; i < 21; ++i) EXPECT_STREQ(lang->returnCodeTexts[i], kStatusTexts[i]) << i;
  // Only the total is checked: work hours and after hours together must number 24.
  EXPECT_EQ(lang->workHourCount + lang->afterHourCount, 24);
  // The interval chooser addresses scales up to number 18.
  ASSERT_GE(lang->intervalCount, 19);
  // Unlike the hand-written scale in the test above, a shipped scale must have both formats, and
  // its step count must lie between 1 and 32.
  for (uint16_t i = 0; i < lang->intervalCount; ++i) {
    const IntervalScale& s = lang->intervals[i];
    EXPECT_TRUE(s.name && *s.name && s.pointFormat && s.rangeFormat) << i;
    EXPECT_TRUE(s.stepCount >= 1 && s.stepCount <= 32) << i;
  }
  // Scale 0 has to cover exactly one day, for example 24 steps of 3600 seconds.
  EXPECT_EQ(lang->intervals[0].stepCount * lang->intervals[0].stepSeconds, 86400u);
  // These step counts are what the interval chooser counts on: 7 days for scale 9, 31 days for
  // scale 12, and 12 and 24 months for scales 17 and 18.
  EXPECT_EQ(lang->intervals[9].stepCount, 7);
  EXPECT_EQ(lang->intervals[12].stepCount, 31);
  EXPECT_EQ(lang->intervals[17].stepCount, 12);
  EXPECT_EQ(lang->intervals[18].stepCount, 24);
  ASSERT_GE(lang->countryCount, 100);
  EXPECT_EQ(lang->usStateCount, 51);
  bool us = false;
  // The code is compared whole, so a blank after the last comma in the shipped list, kept as in "
  // kr", would fail this.
  for (uint16_t i = 0; i < lang->countryCount; ++i)
    us = us || (strcmp(lang->countries[i].code, "us") == 0 && strcmp(lang->countries[i].name, "United States") == 0);
  EXPECT_TRUE(us);
  FreeReportLanguage(lang);
  LanguageVars_Reset();
}

TEST(ShippedLanguage, OutlineAndPristineCopyCoverTheLanguageFile) {
  const std::string rpl = read_product("vxm_log\\template\\english.rpl");
  ASSERT_FALSE(rpl.empty());
  // The .ORG copy must match byte for byte, so a change to english.rpl has to be made in both
  // files.
  EXPECT_EQ(read_product("vxm_log\\template\\english.ORG"), rpl);
  auto vars = ParseReportLanguageText(rpl);
  std::set<std::string> names;
  // insert reports false for a name already in the set, which catches a variable defined twice in
  // the language file.
  for (const auto& v : vars) EXPECT_TRUE(names.insert(v.first).second) << "twice: " << v.first;

  auto nodes = ParseLangTree(read_product("vxm_log\\template\\LANG.TRE"));
  ASSERT_FALSE(nodes.empty());
  std::set<std::string> keyed;
  for (const auto& n : nodes) {
    // Nodes without a key are mere headings of the outline and name no text.
    if (n.key.empty()) continue;
    // Cuts the angle brackets off the key: "<Hits>" becomes "Hits", the form in which the parser
    // gives variable names.
    std::string name = n.key.substr(1, n.key.size() - 2);
    EXPECT_TRUE(names.count(name)) << "outline names a missing text: " << name;
    keyed.insert(name);
  }
  // The other direction: adding a variable to english.rpl without a line in LANG.TRE fails here.
  for (const auto& name : names) EXPECT_TRUE(keyed.count(name)) << "not in the outline: " << name;
}

// Where a table's cells count something other than what a column's usual
// heading says, its text says what they count.
TEST(ShippedLanguage, TablesSayWhatTheyCount) {
  std::map<std::string, std::string> texts;
  for (const auto& v : ParseReportLanguageText(read_product("vxm_log\\template\\english.rpl"))) texts[v.first] = v.second;
  // The origin, state and city tables count every hit of a visit in their
  // hits column, and their shares are shares of those hits.
  auto column = [](const std::string& text, const char* first, const char* last) {
    // When a marker is missing or the two stand in the wrong order the result is empty, so the
    // searches for a heading below fail instead of hitting text from elsewhere in the table.
    const size_t begin = text.find(first), end = text.find(last);
    return begin == std::string::npos || end == std::string::npos || end < begin ? std::string()
                                                                                 : text.substr(begin, end - begin);
  };
  for (const char* table : {"TopVisitorsTC", "TopStatesTC", "TopCitiesTC"}) {
    const std::string& text = texts[table];
    const std::string hits = column(text, "%%BeginColumn_Hits%%", "%%EndColumn_Hits%%");
    EXPECT_NE(hits.find(">Hits<"), std::string::npos) << table << ": " << hits;
    // This range runs from the start of the Percent column to the end of the PercentOfTotal
    // column, so the ban on "Sessions" covers both and anything between them.
    const std::string share = column(text, "%%BeginColumn_Percent%%", "%%EndColumn_PercentOfTotal%%");
    EXPECT_NE(share.find("% of Hits"), std::string::npos) << table << ": " << share;
    EXPECT_EQ(share.find("Sessions"), std::string::npos) << table << ": " << share;
  }
  // File types leave out the answers that sent nothing.
  EXPECT_NE(texts["About_TopExtensions"].find("304"), std::string::npos) << texts["About_TopExtensions"];
}

}  // namespace

// Language texts used as formats: only one with the English text's
// conversions is trusted with the arguments.
TEST(CheckedFormats, ALanguageTextIsUsedOnlyWithTheEnglishConversions) {
  // The conversions of the candidate must equal those of the English text in kind, number and
  // order; only the words around them may differ. "%%" takes no argument and is not counted, while
  // a lone "%" at the end disqualifies the text.
  const char* english = "Collecting data for %s, %d lines processed.";
  struct Case {
    const char* text;
    bool kept;
  } cases[] = {
      {"Daten von %s, %d Zeilen gelesen.", true},
      {"%d%% of %s", false},  // order changed
      {"Collecting %s", false},  // one argument fewer
      {"%s %d %s", false},  // reads an argument never passed
      {"%s %n", false},
      {"%s, %d lines, 100%% done", true},
      {"%s %d %", false},
      {nullptr, false},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(CheckedFormat(c.text, english), c.kept ? c.text : english) << (c.text ? c.text : "(null)");
  EXPECT_STREQ(CheckedFormat("Failed to write", "Failed to write"), "Failed to write");
  // An English text without conversions is printed without arguments, so a translation that adds
  // %s must be refused.
  EXPECT_STREQ(CheckedFormat("Schreiben %s fehlgeschlagen", "Failed to write"), "Failed to write");
}
