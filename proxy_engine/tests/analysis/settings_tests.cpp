// The settings a proxy report run loads before it analyses anything: the
// sections its template selects, the report language with its fall-backs,
// the module INI's lists and limits, the intervals and the intranet list.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "folders.h"
#include "language_vars.h"
#include "proxy_analysis_settings.h"
#include "proxy_sections.h"
#include "quillan_report_files.h"
#include "vx_testkit.h"

namespace {

// A program folder of the test's own with the proxy module's folders.
struct Program {
  // CreateDirectoryA makes only the last folder of a path, so each parent has to come before its
  // child. The program folder is set with a trailing backslash, which dir.path() lacks.
  Program() {
    CreateDirectoryA(dir.file("vxm_prox").c_str(), nullptr);
    CreateDirectoryA(dir.file("vxm_prox\\template").c_str(), nullptr);
    CreateDirectoryA(dir.file("Base").c_str(), nullptr);
    CreateDirectoryA(dir.file("Base\\Images").c_str(), nullptr);
    Engine_SetProgramFolder(dir.path() + "\\");
    // The language variables are state outside this struct, so they are reset here and again in
    // the destructor to keep one test's texts from reaching the next.
    LanguageVars_Reset();
  }
  // The handle that choose() got is freed here. source() only lends it, so a Program must outlive
  // every load that uses its source.
  ~Program() {
    if (content) GlobalFree(content);
    LanguageVars_Reset();
  }
  void ini(const std::string& text) { dir.write("vxm_prox\\vxm_prox.ini", text); }
  void report_ini(const std::string& text) { dir.write("vxm_prox\\REPORT.INI", text); }

  // The template's content list as the module makes it, with the sections
  // whose titles name one of `chosen` marked for the report.
  void choose(const std::vector<std::string>& chosen) {
    // The template must already be written when this runs. Call it once per Program, since the
    // destructor frees only the handle held last. A failed ASSERT leaves just this function, not
    // the calling test.
    const std::string path = dir.file("vxm_prox\\template\\template.var");
    char header[1024] = "";
    ASSERT_EQ(RIR_ReadTemplateSectionList(path.c_str(), &count, &content, header), 1);
    // The entries may be touched only between GlobalLock and GlobalUnlock; after that only the
    // handle is passed on.
    auto* entries = static_cast<TemplateSectionEntry*>(GlobalLock(content));
    for (uint16_t i = 0; i < count; ++i) {
      // Each mark is cleared first, so only the chosen names end up selected. The match is exact,
      // and a name that fits no entry is passed over silently.
      entries[i].selected = 0;
      for (const std::string& name : chosen)
        if (name == entries[i].titleKey) entries[i].selected = 1;
    }
    GlobalUnlock(content);
  }

  // The default range is one hour (3600 s). Without an earlier choose() the section handle is null
  // and the count 0, which stands for a run without a section list.
  ProxSettingsSource source(time_t start = 1700000000, time_t end = 1700003600) const {
    ProxSettingsSource s;
    s.start = start;
    s.end = end;
    s.templates.sections = content;
    s.templates.sectionCount = count;
    return s;
  }

  vxtest::TempFolder dir;
  HGLOBAL content = nullptr;
  uint16_t count = 0;
};

// Writes each selected section as name[topRow], in the order of the list and not of the template,
// so one comparison checks selection, row number and order.
std::vector<std::string> Selected(const ProxReportSectionList& list) {
  std::vector<std::string> names;
  for (const ProxSectionEntry& e : list.entries)
    if (e.selected) names.push_back(std::string(e.name) + "[" + std::to_string(e.topRow) + "]");
  return names;
}

using Names = std::vector<std::string>;

// One section of a template: its markers, a header row and `rows` rows
// naming the section's variables.
std::string Section(const std::string& name, const std::string& title, int rows) {
  // The name in angle brackets after the title is what choose() matches: the test passes
  // "TopUsers", not the visible title "Users".
  std::string s = "%%" + name + "BeginChapter%%\r\n%%" + name + "BeginSection[TABLE, {" + title + " <" + name +
                  ">}]%%\r\n<TABLE>\r\n";
  // Rows count from 0, so a section of 3 rows ends in index 2 and is expected as "TopUsers[2]".
  for (int i = 0; i < rows; ++i)
    s += "<TR><TD>%%" + name + "Label[" + std::to_string(i) + "]%%</TD><TD>%%" + name + "Hits[" + std::to_string(i) +
         "]%%</TD></TR>\r\n";
  return s + "</TABLE>\r\n%%" + name + "EndSection%%\r\n%%" + name + "EndChapter%%\r\n";
}

}  // namespace

// The initial list comes with three statistics sections selected, so each expected list also
// proves that the load drops those the text does not name.
TEST(ProxSectionSelection, VariablesSelectTheirSections) {
  // Names are compared without regard to case, as a prefix, and the first index is the row.
  // "TopVisitedSitesUserDetailSiteName[3,0]" begins with TopVisitedSites and gives row 3.
  // "TopUserSessionsHits[2]" goes to TopUsers, because its first eight letters, "TopUserS", equal
  // that name apart from case.
  struct Case {
    const char* name;
    std::string text;
    Names selected;
  } cases[] = {
      {"rows 0 to 24", [] {
         std::string t;
         for (int i = 0; i <= 24; ++i) t += "%%TopUsersHits[" + std::to_string(i) + "]%%\n";
         return t;
       }(), {"TopUsers[24]"}},
      {"the first name in list order that begins the variable",
       "%%TopVisitedSitesUserDetailSiteName[3,0]%% %%topvisitorsLabel[1]%%", {"TopVisitedSites[3]", "TopVisitors[1]"}},
      {"a longer name with a section's name before it", "%%TopUserSessionsHits[2]%%", {"TopUsers[2]"}},
      {"statistics only when named", "%%GeneralStatsTotal%% %%DetailedProxyStatusLabel[14]%%",
       {"GeneralStats[0]", "DetailedProxyStatus[14]"}},
      {"unknown names and single percents", "90% %%Style_Color%% 5%%TopHours", {}},
      {"a name too long for any buffer", "%%TopCountries" + std::string(300, 'x') + "%%", {}},
  };
  for (const Case& c : cases) {
    vxtest::TempFolder dir;
    ProxReportSectionList list = ProxInitialSectionList();
    ProxLoadSectionSelection(list, dir.write("t.var", c.text).c_str());
    EXPECT_EQ(Selected(list), c.selected) << c.name;
    // Selecting a section does not mark it as filled: the empty flag is 1 for each entry after the
    // load, selected or not.
    for (const ProxSectionEntry& e : list.entries) EXPECT_EQ(e.empty, 1u) << c.name << " " << e.name;
  }
}

TEST(ProxSectionSelection, VariablesAcrossTheReadingChunks) {
  // The second variable straddles the 10240-byte chunk that holds the first.
  const std::string head = "%%TopHoursHits[1]%%";
  // The head is 19 bytes, so 10240 - 19 - 8 = 10213 spaces put the second variable at offset
  // 10232. Its first 8 bytes, "%%TopBan", end one chunk and the rest opens the next.
  std::string text = head + std::string(10240 - head.size() - 8, ' ') + "%%TopBandwidthHits[7]%%";
  vxtest::TempFolder dir;
  ProxReportSectionList list = ProxInitialSectionList();
  ProxLoadSectionSelection(list, dir.write("t.var", text).c_str());
  EXPECT_EQ(Selected(list), (Names{"TopHours[1]", "TopBandwidth[7]"}));

  // A chunk without any variable passes a lone '%' at its end on to the next.
  text = std::string(10239, ' ') + "%%TopCities[4]%%";
  // With 10239 spaces the first '%' is the last byte of the chunk and the second '%' starts the
  // next. The list is the one used above, so the result also shows that a new load forgets
  // TopHours and TopBandwidth.
  ProxLoadSectionSelection(list, dir.write("u.var", text).c_str());
  EXPECT_EQ(Selected(list), (Names{"TopCities[4]"}));
}

TEST(ProxSectionSelection, UnreadableTemplateLeavesEverySectionUnselected) {
  ProxReportSectionList list = ProxInitialSectionList();
  EXPECT_EQ(Selected(list), (Names{"GeneralStats[0]", "TechnicalStats[0]", "ActivityStats[0]"}));
  // Both fields are set to the opposite of what is expected, so the checks below can pass only if
  // the load resets the entries even when the file can't be opened.
  list.entries[PROX_TopUsers].selected = 1;
  list.entries[PROX_TopUsers].empty = 0;
  ProxLoadSectionSelection(list, "C:\\no\\such\\template.var");
  EXPECT_TRUE(Selected(list).empty());
  EXPECT_EQ(list.entries[PROX_TopUsers].empty, 1u);
  EXPECT_EQ(list.count, PROX_SectionCount);
}

// The template needs only a vxTime member. It sorts pointers, not the links themselves, into a new
// array that the caller releases with delete[]; for a count of 0 it returns null and there is
// nothing to release.
TEST(ProxLinkOrder, LatestFirstAndTiesInListOrder) {
  struct Link {
    uint32_t vxTime;
    int id;
  };
  // The links a and c share time 100 and keep their input order, so the ids come out as 2 (300), 4
  // (200), 1 and 3.
  Link a{100, 1}, b{300, 2}, c{100, 3}, d{200, 4};
  Link* links[] = {&a, &b, &c, &d};
  Link** sorted = ProxSortedLinks(links, 4);
  ASSERT_NE(sorted, nullptr);
  std::vector<int> ids;
  for (int i = 0; i < 4; ++i) ids.push_back(sorted[i]->id);
  EXPECT_EQ(ids, (std::vector<int>{2, 4, 1, 3}));
  delete[] sorted;
  EXPECT_EQ(ProxSortedLinks<Link>(links, 0), nullptr);
}

TEST(ProxAnalysisSettings, TemplateOfTheRunSelectsTheChosenSections) {
  Program p;
  p.dir.write("vxm_prox\\template\\template.var",
              "<HTML>%%GeneralStatsTotal%%\r\n" + Section("TopUsers", "Users", 3) + Section("TopVisitedSites", "Sites", 5) +
                  Section("TopHours", "Hours", 24) + "</HTML>\r\n");
  // The order matters: the template is written first, choose() reads its sections, and source()
  // then hands the marked list to the load.
  p.choose({"TopUsers", "TopHours"});
  ProxAnalysisSettings s;
  ASSERT_EQ(ProxLoadAnalysisSettings(p.source(), s), 1);
  // GeneralStats stands outside any section block, so it is selected without being chosen.
  // TopHours comes first because the result follows the list; its 24 rows give index 23.
  EXPECT_EQ(Selected(s.sections), (Names{"TopHours[23]", "GeneralStats[0]", "TopUsers[2]"}));
  // The working template is a fresh file beside the template.
  EXPECT_EQ(s.templateWorkPath, p.dir.file("vxm_prox\\template\\TEMP0.HTM"));
  EXPECT_EQ(s.imagePagePath, p.dir.file("Base\\Images\\TEMP0.HTM"));
  const std::string work = p.dir.read("vxm_prox\\template\\TEMP0.HTM");
  // TopVisitedSites is in the template but was not chosen, so its whole block must be gone from
  // the working copy, not merely unselected.
  EXPECT_EQ(work.find("TopVisitedSites"), std::string::npos);

  // Without the template nothing is selected, the statistics neither, and
  // the load still succeeds.
  DeleteFileA(p.dir.file("vxm_prox\\template\\template.var").c_str());
  // The source still carries the list with its chosen marks, so it is the absent template alone
  // that empties the selection.
  ProxAnalysisSettings missing;
  ASSERT_EQ(ProxLoadAnalysisSettings(p.source(), missing), 1);
  EXPECT_TRUE(Selected(missing.sections).empty());
  EXPECT_TRUE(missing.templateWorkPath.empty());
}

TEST(ProxAnalysisSettings, WithoutAnyFileTheBuiltInValues) {
  Program p;
  ProxAnalysisSettings s;
  ASSERT_EQ(ProxLoadAnalysisSettings(p.source(), s), 1);
  // The settings own the language, so this reference is good only as long as s lives.
  const ReportLanguage& lang = *s.language;
  EXPECT_STREQ(lang.shortWeekdays[0], "Sun");
  EXPECT_STREQ(lang.longMonths[11], "December");
  EXPECT_STREQ(lang.returnCodeTexts[16], "405 Method Not Allowed");
  EXPECT_STREQ(lang.returnCodeTexts[25], "1000 Connection Timed Out");
  EXPECT_STREQ(lang.returnCodeTexts[28], "11001 Host Not Found");
  EXPECT_STREQ(lang.returnCodeTexts[29], "%03d Incomplete / Undefined");
  EXPECT_STREQ(lang.genericTexts[4], "Successful Forms Submitted");
  EXPECT_EQ(lang.genericTexts[5], nullptr);  // the web engine's NoExtension is not the proxy's
  EXPECT_STREQ(lang.proxyDetailedTexts[0], "Detailed status not available");
  EXPECT_STREQ(lang.proxyDetailedTexts[14], "From the Internet, no details");
  EXPECT_STREQ(lang.proxySummaryTexts[3], "Cache Error");
  EXPECT_EQ(lang.workHourCount, 9);
  EXPECT_EQ(lang.afterHourCount, 15);
  // The interval kinds taken by number exist.
  ASSERT_EQ(lang.intervalCount, 19);
  EXPECT_STREQ(lang.intervals[9].name, "Week by Days");
  EXPECT_EQ(lang.intervals[17].stepCount, 12);
  EXPECT_EQ(lang.intervals[18].stepCount, 24);

  EXPECT_EQ(s.documentTypes.size(), 6u);
  EXPECT_EQ(s.downloadTypes.size(), 11u);
  EXPECT_EQ(s.usDomains.size(), 8u);
  EXPECT_EQ(s.fetchTitleTypes.size(), 5u);
  EXPECT_EQ(s.orgTypes.size(), 8u);
  EXPECT_EQ(s.maxTopCount, 500u);
  EXPECT_EQ(s.maxCachedCount, 4000u);
  EXPECT_EQ(s.cachedTime, 1800u);
  EXPECT_EQ(s.topDocsCutoff, 1000u);
  EXPECT_EQ(s.country, "US");
  EXPECT_EQ(s.logFormat, 1u);
  // An absent company file is shown by INVALID_HANDLE_VALUE, not by null, so a test against null
  // would take it for an open file.
  EXPECT_EQ(s.companyFile, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(s.intranet.empty());
}

TEST(ProxAnalysisSettings, ReportLanguageFallBacksAndClamps) {
  Program p;
  // References to a language file that is not there take the built-in
  // texts; kinds past the file's two come built in; slots stop at 32.
  p.report_ini(
      "[ReturnCodes]\r\n200=<Code_200>\r\n10061=Refused\r\n"
      "[proxysummary]\r\nFromCache=Cache hit\r\n"
      "[Weekdays]\r\nShort=<Day_Short_0>\r\n"
      "[intl]\r\nAfterHours=20;21, 22\r\n"
      "WorkHours=0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,1,2,3\r\n"
      "[Interval]\r\nCount=2\r\nScale1=Tiny, 40, 60, %H:%M, %D\r\nScale2=Small, 10, 3600, %H, %D\r\n");
  ProxAnalysisSettings s;
  // A midnight in UTC, so the one-hour range starts on a day boundary.
  const time_t midnight = 1699833600;
  ASSERT_EQ(ProxLoadAnalysisSettings(p.source(midnight, midnight + 3600), s), 1);
  const ReportLanguage& lang = *s.language;
  EXPECT_STREQ(lang.returnCodeTexts[0], "200 OK");
  EXPECT_STREQ(lang.returnCodeTexts[26], "Refused");
  EXPECT_STREQ(lang.proxySummaryTexts[2], "Cache hit");
  EXPECT_STREQ(lang.shortWeekdays[0], "Sun");
  // The value "20;21, 22" mixes semicolon, comma and space, and the doubled separator makes no
  // empty entry: three hours come out.
  ASSERT_EQ(lang.afterHourCount, 3);
  EXPECT_EQ(lang.afterHours[2], 22);
  // The INI lists 27 hours; those past the 24th are dropped.
  EXPECT_EQ(lang.workHourCount, 24);
  ASSERT_EQ(lang.intervalCount, 19);
  EXPECT_STREQ(lang.intervals[0].name, "Tiny");
  // The INI asks for 40 steps. At the limit of 32, Tiny covers 32 * 60 = 1920 s, less than the
  // 3600 s of the run, while Small covers 10 * 3600 s and is taken.
  EXPECT_EQ(lang.intervals[0].stepCount, 32);
  EXPECT_STREQ(lang.intervals[1].name, "Small");
  EXPECT_STREQ(lang.intervals[12].name, "Month by Days");
  EXPECT_STREQ(lang.intervals[18].name, "Twenty-four Months");
  // One hour: the first kind that covers it, at most 32 slots of 60 s do not.
  EXPECT_EQ(s.intervalKind, 1);
  // The count is the full 10 steps of Small, although the range is only one hour long.
  EXPECT_EQ(s.intervalCount, 10);
}

// Words may be separated by semicolons, commas or runs of spaces, so "htm;asp,php  x" gives 4.
// Numbers are read up to the first non-digit: "12x" is 12 and "x12" is 0, whereas an empty value
// leaves the built-in limit.
TEST(ProxAnalysisSettings, ModuleIniListsAndLimits) {
  struct Case {
    const char* name;
    std::string ini;
    size_t documentTypes;
    // Pairs of word and type number. In "gov;state" both words get type 0, which moves mil to the
    // third place while its type stays 1.
    std::vector<std::pair<std::string, int>> orgTypes;  // the first ones
    uint32_t maxTopCount, maxCachedCount, cachedTime, topDocsCutoff;
  } cases[] = {
      {"empty values keep the limits", "[Defaults]\nMaxTopCount=\nDocumentTypes=htm;asp,php  x\n", 4,
       {{"gov", 0}, {"mil", 1}}, 500, 4000, 1800, 1000},
      {"a value not starting with a digit is 0",
       "[defaults]\nMaxTopCount=x12\nMaxCachedCount=12x\nCachedTime=60\nTopDocsCutoff=7\n", 6,
       {{"gov", 0}}, 0, 12, 60, 7},
      {"two words of one type", "[Defaults]\ngov_OrgType=gov;state\n", 6, {{"gov", 0}, {"state", 0}, {"mil", 1}},
       500, 4000, 1800, 1000},
      {"a list keeps its first hundred words", [] {
         std::string words;
         for (int i = 0; i < 150; ++i) words += "e" + std::to_string(i) + " ";
         return "[Defaults]\nDocumentTypes=" + words.substr(0, 299) + "\n";
       }(), 0, {}, 500, 4000, 1800, 1000},
  };
  for (const Case& c : cases) {
    // A new program folder for each case, so no INI of an earlier case is read. The INI must be
    // written before the load.
    Program p;
    p.ini(c.ini);
    ProxAnalysisSettings s;
    ASSERT_EQ(ProxLoadAnalysisSettings(p.source(), s), 1) << c.name;
    // A 0 in the table means that the number of document types is not checked for that case.
    if (c.documentTypes) {
      EXPECT_EQ(s.documentTypes.size(), c.documentTypes) << c.name;
    }
    for (size_t i = 0; i < c.orgTypes.size(); ++i) {
      ASSERT_LT(i, s.orgTypes.size()) << c.name;
      EXPECT_EQ(s.orgTypes[i].word, c.orgTypes[i].first) << c.name;
      EXPECT_EQ(s.orgTypes[i].type, c.orgTypes[i].second) << c.name;
    }
    EXPECT_EQ(s.maxTopCount, c.maxTopCount) << c.name;
    EXPECT_EQ(s.maxCachedCount, c.maxCachedCount) << c.name;
    EXPECT_EQ(s.cachedTime, c.cachedTime) << c.name;
    EXPECT_EQ(s.topDocsCutoff, c.topDocsCutoff) << c.name;
  }
  // More words than a list holds: the first hundred stay, in order.
  Program p;
  std::string words;
  // The words repeat from w0 to w9, so the entry at index 99 must be "w9" (99 % 10 = 9) if the
  // order is kept.
  for (int i = 0; i < 120; ++i) words += "w" + std::to_string(i % 10) + ",";
  p.ini("[Defaults]\nDownloadTypes=" + words + "\n");
  ProxAnalysisSettings s;
  ASSERT_EQ(ProxLoadAnalysisSettings(p.source(), s), 1);
  ASSERT_EQ(s.downloadTypes.size(), 100u);
  EXPECT_EQ(s.downloadTypes[99], "w9");
}

// One loaded settings object serves all cases, since each call sets kind, count and length anew.
TEST(ProxAnalysisSettings, IntervalsOfTheReportRange) {
  Program p;
  ProxAnalysisSettings s;
  ASSERT_EQ(ProxLoadAnalysisSettings(p.source(), s), 1);
  const time_t day = 86400, monday = 1699833600;  // a midnight, UTC
  struct Case {
    const char* name;
    time_t start, end;
    // With 0 the range decides the kind. With 12 or 24 the range plays no part: the kind is 17 or
    // 18, with that many periods of 2592000 s (30 days).
    int realtime;
    uint16_t kind, count;
    // Seconds per interval. The 61-day case shows how it is derived: 31 intervals of 172800 s (two
    // days) cover 62 days, while 31 single days would fall short. The first case lasts only 3 days
    // 23 hours but touches five calendar days, so its count is 5.
    uint32_t length;
  } cases[] = {
      {"10:00 to 09:00 four days later", monday + 10 * 3600, monday + 4 * day + 9 * 3600, 0, 9, 5, 86400},
      {"two weeks by days", monday, monday + 14 * day, 0, 10, 14, 86400},
      {"four weeks by days", monday, monday + 20 * day, 0, 11, 20, 86400},
      {"month by days", monday, monday + 30 * day, 0, 12, 30, 86400},
      {"exactly one day takes a kind that covers it", monday, monday + day, 0, 0, 24, 3600},
      {"31 days or more", monday, monday + 31 * day, 0, 6, 31, 86400},
      {"two months", monday, monday + 61 * day, 0, 7, 31, 172800},
      {"real time, 12 periods", monday, monday + day, 12, 17, 12, 2592000},
      {"real time, 24 periods", monday, monday + 400 * day, 24, 18, 24, 2592000},
  };
  for (const Case& c : cases) {
    ProxChooseReportIntervals(s, c.start, c.end, c.realtime);
    EXPECT_EQ(s.intervalKind, c.kind) << c.name;
    EXPECT_EQ(s.intervalCount, c.count) << c.name;
    EXPECT_EQ(s.intervalLength, c.length) << c.name;
  }
}

// An entry needs six fields, so at least five commas; the fields may be empty, as in "next,,,,,q".
// The sixth field is the pattern, split at its dots: "pc.sales.local" has three parts and "a.b,c"
// has two, "a" and "b,c".
TEST(ProxAnalysisSettings, IntranetList) {
  struct Case {
    const char* name;
    std::string file;
    size_t entries;
    size_t parts;  // of the first entry's pattern
  } cases[] = {
      {"four commas are no entry", "a,b,c,d,host.example.com\r\n", 0, 0},
      {"five commas, three parts", "Sales,Sales floor,Boston,MA,US,pc.sales.local\r\nx,y,z,w,v,one\n", 2, 3},
      {"commas in the last field stay in it", "d,e,c,s,n,a.b,c\n\rnext,,,,,q\r\n", 2, 2},
      {"a file under 11 bytes", "a,b,c,d,e,", 0, 0},
  };
  for (const Case& c : cases) {
    Program p;
    // The list lies in the program folder itself, not in vxm_prox. The last case has its five
    // commas but is only 10 bytes long, so it gives no entry.
    p.dir.write("VXINTRA.TXT", c.file);
    ProxAnalysisSettings s;
    ASSERT_EQ(ProxLoadAnalysisSettings(p.source(), s), 1) << c.name;
    ASSERT_EQ(s.intranet.size(), c.entries) << c.name;
    if (c.entries) {
      EXPECT_EQ(s.intranet[0].patternParts.size(), c.parts) << c.name;
    }
  }
}

TEST(ProxShippedLanguage, ReportIniFillsEveryGroup) {
  LanguageVars_Reset();
  ReportLanguage* loaded = nullptr;
  ASSERT_EQ(LoadReportLanguage(vxtest::product_file("vxm_prox\\"), "english", &loaded), 1);
  // The load hands out a raw pointer; the smart pointer takes it over at once so that the later
  // ASSERTs can return without leaking it.
  ReportLanguagePtr lang(loaded);
  // A slot fails when it is null, empty or still holds a '<', the sign of a reference such as
  // <Code_200> that was not replaced by its text.
  auto filled = [](char* const* slots, int n) {
    for (int i = 0; i < n; ++i)
      if (!slots[i] || !*slots[i] || strchr(slots[i], '<')) return false;
    return true;
  };
  EXPECT_TRUE(filled(lang->shortWeekdays, 7));
  EXPECT_TRUE(filled(lang->longMonths, 12));
  EXPECT_TRUE(filled(lang->returnCodeTexts, 30));
  EXPECT_TRUE(filled(lang->genericTexts, 5));
  EXPECT_TRUE(filled(lang->ipTypeTexts, 4));
  EXPECT_TRUE(filled(lang->suffixTexts, 9));
  EXPECT_TRUE(filled(lang->legendTexts, 9));
  EXPECT_TRUE(filled(lang->proxyDetailedTexts, 15));
  EXPECT_TRUE(filled(lang->proxySummaryTexts, 4));
  EXPECT_TRUE(filled(lang->intlTexts, 4));
  EXPECT_STREQ(lang->returnCodeTexts[27], "10065 Host Unreachable");
  EXPECT_STREQ(lang->proxyDetailedTexts[10], "Successful Connection");
  EXPECT_STREQ(lang->intlTexts[2], "%A %B %d, %Y - %T");
  EXPECT_EQ(lang->afterHourCount, 15);
  // The shipped file has 21 kinds against 19 built in, so the numbers below must still name kinds
  // with the expected step counts.
  ASSERT_EQ(lang->intervalCount, 21);
  // The kinds the engine takes by number.
  EXPECT_EQ(lang->intervals[9].stepCount, 7);
  EXPECT_EQ(lang->intervals[12].stepCount, 31);
  EXPECT_EQ(lang->intervals[17].stepCount, 12);
  EXPECT_EQ(lang->intervals[18].stepCount, 24);
  // A kind with more steps than kProxMaxSlots would not fit the slots, so every kind of the
  // shipped file is checked, not just those taken by number.
  for (uint16_t k = 0; k < lang->intervalCount; ++k) EXPECT_LE(lang->intervals[k].stepCount, kProxMaxSlots) << k;
  EXPECT_EQ(lang->countryCount, 118);
  EXPECT_EQ(lang->usStateCount, 51);
  LanguageVars_Reset();
}

// Values that differ from the built-in ones (77 instead of 500, one intranet entry instead of
// none) show that the clone took them from the loaded settings and not from defaults.
TEST(ProxAnalysisSettings, CloneKeepsWhatTheReportWriterSumsOver) {
  Program p;
  p.dir.write("vxm_prox\\template\\template.var", Section("TopUsers", "Users", 4));
  p.choose({"TopUsers"});
  p.ini("[Defaults]\nMaxTopCount=77\n");
  p.dir.write("VXINTRA.TXT", "a,b,c,d,e,x.y\r\n");
  const time_t midnight = 1699833600;
  ProxAnalysisSettings loaded;
  ASSERT_EQ(ProxLoadAnalysisSettings(p.source(midnight, midnight + 3 * 86400), loaded), 1);
  ProxAnalysisSettings clone;
  ASSERT_EQ(ProxCloneAnalysisSettings(loaded, clone), 1);
  EXPECT_EQ(clone.intervalKind, loaded.intervalKind);
  // Three days from midnight to midnight give three intervals of one day.
  EXPECT_EQ(clone.intervalCount, 3);
  EXPECT_EQ(clone.maxTopCount, 77u);
  EXPECT_EQ(clone.runStart, 0);
  EXPECT_EQ(Selected(clone.sections), (Names{"TopUsers[3]"}));
  ASSERT_EQ(clone.intranet.size(), 1u);
  ASSERT_NE(clone.language, nullptr);
  // The clone must have a language object of its own, because each settings object owns the one it
  // holds; the text below shows that the contents came along.
  EXPECT_NE(clone.language.get(), loaded.language.get());
  EXPECT_STREQ(clone.language->proxySummaryTexts[1], "From the Internet");
}
