// What a report run prepares and releases: temporary files, stored labels,
// the copied settings and the sections' sub-entries.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "analysis_settings.h"
#include "analysis_tables.h"
#include "label_translation.h"
#include "release_entries.h"
#include "report_language.h"
#include "report_language_paths.h"
#include "report_sections.h"
#include "report_session.h"
#include "run_context.h"
#include "report_temp_files.h"
#include "search_engines.h"
#include "settings_copy.h"
#include "vx_testkit.h"

namespace {

// Heap copies, because the release functions under test free the texts they find.
char* Dup(const char* text) { return _strdup(text); }

// A language record as the loader makes it: every text on the heap.
ReportLanguage* MakeLanguage(const char* weekdayPrefix, const char* monthPrefix) {
  // calloc leaves each slot that isn't filled below null, which is how a language record marks a
  // missing text.
  auto* lang = static_cast<ReportLanguage*>(calloc(1, sizeof(ReportLanguage)));
  const char* days[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  for (int i = 0; i < 7; ++i) lang->shortWeekdays[i] = Dup((std::string(weekdayPrefix) + days[i]).c_str());
  for (int i = 0; i < 12; ++i) lang->longMonths[i] = Dup((monthPrefix + std::to_string(i + 1)).c_str());
  lang->legendTexts[0] = Dup("Total");
  lang->intlTexts[2] = Dup("%Y");
  lang->workHourCount = 2;
  lang->workHours[0] = 8;
  lang->workHours[1] = 9;
  lang->intervalCount = 2;
  lang->intervals = static_cast<IntervalScale*>(calloc(2, sizeof(IntervalScale)));
  // Scale 0 stays zeroed, so copying and freeing also meet a scale whose three texts are null. The
  // order here is seconds, steps, point format, name, range format.
  lang->intervals[1] = {86400, 7, Dup("%d"), Dup("Days"), Dup("%D")};
  lang->countryCount = 1;
  lang->countries = static_cast<CountryEntry*>(calloc(1, sizeof(CountryEntry)));
  lang->countries[0].name = Dup("Germany");
  strcpy(lang->countries[0].code, "de");
  return lang;
}

NameTable* NewRow(const char* label) {
  auto* row = static_cast<NameTable*>(calloc(1, sizeof(NameTable)));
  row->vxString = Dup(label);
  return row;
}

// The table takes over the row; FreeSummaryTableItems releases it later. Capacity grows by four
// pointers when count and ChunkSize meet, and the first call works on a zeroed table because
// realloc accepts null.
void AddRow(SummaryTable* table, NameTable* row) {
  if (table->vxCount == table->ChunkSize) {
    table->ChunkSize += 4;
    table->ItemArray = static_cast<NameTable**>(realloc(table->ItemArray, table->ChunkSize * sizeof(NameTable*)));
  }
  table->ItemArray[table->vxCount++] = row;
}

// Tables of a finished analysis whose rows carry every kind of sub-entry.
HGLOBAL MakeFilledTables() {
  HGLOBAL handle = AllocAnalysisTables();
  auto* tables = static_cast<AnalysisTables*>(GlobalLock(handle));
  tables->Template.TopTablesCount = REPORT_SECTION_COUNT;
  tables->Template.TopTablesPtr = static_cast<SummaryTable*>(calloc(REPORT_SECTION_COUNT, sizeof(SummaryTable)));
  SummaryTable* s = tables->Template.TopTablesPtr;
  // What vxTopNames points to depends on the section: 32-bit counters here, doubles for bandwidth,
  // search details for the engine and keyword sections. The release therefore has to go by section
  // number.
  for (uint32_t section : {SECTION_TopCountries, SECTION_TopServerErrors, SECTION_TopClientErrors,
                           SECTION_Top404Errors}) {
    NameTable* row = NewRow("de");
    row->vxTopNamesCount = 3;
    row->vxTopNames = calloc(3, sizeof(uint32_t));
    AddRow(&s[section], row);
  }
  NameTable* bandwidth = NewRow("/big");
  bandwidth->vxTopNamesCount = INTERVAL_SLOTS;
  bandwidth->vxTopNames = calloc(INTERVAL_SLOTS, sizeof(double));
  AddRow(&s[SECTION_TopBandwidth], bandwidth);
  for (uint32_t section : {SECTION_TopSearchEngines, SECTION_TopSearchKeywords, SECTION_TopSearchKeyPhrases,
                           SECTION_TopSearchPhraseEngines}) {
    NameTable* row = NewRow("engine");
    uint32_t count = 0;
    void* details = nullptr;
    // CountSearchDetail creates and enlarges the array through the two pointers, so count and
    // details are stored in the row only after the last call.
    CountSearchDetail(&count, &details, "word", 1);
    CountSearchDetail(&count, &details, "other", 0);
    row->vxTopNamesCount = count;
    row->vxTopNames = details;
    AddRow(&s[section], row);
  }
  // A section whose rows have no sub-entries, so that the release also meets a null vxTopNames.
  AddRow(&s[SECTION_TopDocuments], NewRow("/index.htm"));
  tables->Language = MakeLanguage("", "Month");
  // The block is given back unlocked; whoever uses the tables locks the handle again.
  GlobalUnlock(handle);
  return handle;
}

}  // namespace

TEST(ReportTempFiles, NextFreeNameFollowsTheTakenOnes) {
  vxtest::TempFolder dir;
  dir.write("TEMP0.HTM", "");
  dir.write("TEMP1.HTM", "");
  char path[TABLES_PATH_LEN];
  // The buffer goes in holding the folder with its closing backslash and comes back holding the
  // full path, since the name is simply appended.
  snprintf(path, sizeof path, "%s\\", dir.path().c_str());
  ASSERT_EQ(MakeTempReportName(path), 1);
  EXPECT_EQ(std::string(path), dir.file("TEMP2.HTM"));
  // No name fits: the folder is given back unchanged.
  char tight[12] = "C:\\x\\";
  EXPECT_EQ(MakeTempReportName(tight, sizeof tight), 0);
  EXPECT_STREQ(tight, "C:\\x\\");
}

TEST(ReportTempFiles, WorkingTemplateFollowsTheLogFormat) {
  vxtest::TempFolder dir;
  ReportFiles_SetProgramFolder(dir.path());
  dir.write("vxm_log\\template\\template.var", "USER TEMPLATE\r\n");
  dir.write("vxm_log\\template\\referlog.var", "REFERRER TEMPLATE\r\n");
  dir.write("vxm_log\\template\\agentlog.var", "AGENT TEMPLATE\r\n");
  // A single zeroed section entry is enough: the subject is which template file is picked, not
  // what the sections add.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(TemplateSectionEntry));
  ReportTemplateSession templates;
  templates.sections = block;
  templates.sectionCount = 1;
  ReportSession session;
  // Both folders need the closing backslash, because file and folder names are appended to them
  // directly.
  snprintf(session.topFolder, sizeof session.topFolder, "%s\\", dir.path().c_str());
  snprintf(session.upperFolder, sizeof session.upperFolder, "%s\\vxm_log\\", dir.path().c_str());

  struct Case {
    uint16_t format;
    const char* text;
  } cases[] = {{1, "USER TEMPLATE"}, {7, "REFERRER TEMPLATE"}, {8, "AGENT TEMPLATE"}};
  int n = 0;
  // Format 7 takes the referrer template and 8 the agent template; format 1 takes template.var.
  for (const Case& c : cases) {
    AnalysisTables tables{};
    tables.LogFormatCode = c.format;
    ASSERT_EQ(PrepareTempReportFiles(&session, templates, &tables), 1) << c.format;
    // Each working template stays until the writer deletes it: the next
    // run takes the next name.
    std::string name = "TEMP" + std::to_string(n++) + ".HTM";
    EXPECT_EQ(std::string(tables.TemplatePath), dir.file("vxm_log\\Template\\" + name));
    // The page name stays TEMP0.HTM in all three runs while the template number climbs from 0 to
    // 2, so the call doesn't leave a page file behind that would occupy the name.
    EXPECT_EQ(std::string(tables.TempPagePath), dir.file("Base\\Images\\TEMP0.HTM"));
    EXPECT_NE(dir.read("vxm_log\\template\\" + name).find(c.text), std::string::npos) << c.format;
  }
  GlobalFree(block);
}

TEST(LabelTranslation, StoredLabelsTakeTheReportLanguage) {
  ReportLanguage* english = MakeLanguage("", "Month");
  ReportLanguage* german = MakeLanguage("De", "Monat");
  AnalysisTables tables{};
  tables.Language = german;
  std::vector<SummaryTable> sections(REPORT_SECTION_COUNT);
  tables.Template.TopTablesPtr = sections.data();
  tables.Template.TopTablesCount = REPORT_SECTION_COUNT;
  // Stored labels are matched against the old language without regard to letter case and replaced
  // by the text in the same slot of the new one: "sun" finds "Sun" in slot 0 and becomes "DeSun".
  // A label found in no slot stays as it is.
  AddRow(&sections[SECTION_TopWeekdays], NewRow("sun"));
  AddRow(&sections[SECTION_TopWeekdays], NewRow("Handmade"));
  AddRow(&sections[SECTION_TopVisitors], NewRow("TOTAL"));
  strcpy(tables.Template.BusiestHitsDay, "Month3 05, 2021");
  strcpy(tables.Template.QuietestHitsDay, "5 Month9");

  // The second argument is the language the labels were stored in; the target language is taken
  // from tables.Language.
  ASSERT_EQ(TranslateTableLabels(&tables, english), 1);
  EXPECT_STREQ(sections[SECTION_TopWeekdays].ItemArray[0]->vxString, "DeSun");
  EXPECT_STREQ(sections[SECTION_TopWeekdays].ItemArray[1]->vxString, "Handmade");
  EXPECT_STREQ(sections[SECTION_TopVisitors].ItemArray[0]->vxString, "Total");
  // The rest of the text follows from the blank after the name, if any.
  EXPECT_STREQ(tables.Template.BusiestHitsDay, "Monat3 05, 2021");
  EXPECT_STREQ(tables.Template.QuietestHitsDay, "5 Monat9");
  // Translating also renews the creation text with the new language's format, here "%Y", hence
  // four digits.
  EXPECT_EQ(strlen(tables.ReportCreatedText), 4u);

  // A much longer month name is cut to the field.
  free(german->longMonths[2]);
  german->longMonths[2] = Dup(std::string(80, 'M').c_str());
  strcpy(tables.Template.BusiestHitsDay, "Month3 05, 2021");
  TranslateMonthNames(tables.Template.BusiestHitsDay, german, english);
  // 80 letters don't fit: 59 characters remain, and the rest of the date is lost with the cut.
  EXPECT_EQ(strlen(tables.Template.BusiestHitsDay), 59u);

  // Only the rows and their arrays are on the heap; the SummaryTable records themselves belong to
  // the vector.
  for (SummaryTable& t : sections) FreeSummaryTableItems(&t);
  FreeReportLanguage(english);
  FreeReportLanguage(german);
}

TEST(SettingsCopy, LanguageRecordIsCopiedWholeAndFreedWithTheSession) {
  // The second round works on memory that the first one released, where a pointer freed twice or
  // still in use is more likely to show.
  for (int run = 0; run < 2; ++run) {
    AnalysisTables from{}, to{};
    from.Language = MakeLanguage("", "Month");
    ReportSession source, copy;
    source.tables = &from;
    copy.tables = &to;
    ASSERT_EQ(CopyAnalysisSettings(&copy, &source), 1);
    ASSERT_NE(to.Language, from.Language);
    EXPECT_STREQ(to.Language->shortWeekdays[1], "Mon");
    // The texts must be copies too. Equal pointers would have both sessions free the same string
    // below.
    EXPECT_NE(to.Language->shortWeekdays[1], from.Language->shortWeekdays[1]);
    EXPECT_STREQ(to.Language->intervals[1].name, "Days");
    EXPECT_EQ(to.Language->intervals[1].stepCount, 7);
    EXPECT_STREQ(to.Language->countries[0].name, "Germany");
    EXPECT_STREQ(to.Language->countries[0].code, "de");
    EXPECT_EQ(to.Language->workHours[1], 9);
    EXPECT_EQ(to.Language->usStates, nullptr);
    // Each session frees only its own record, so the order of these two calls must not matter. The
    // pointer in the tables is cleared, as checked afterwards.
    FreeAnalysisSettings(&copy);
    FreeAnalysisSettings(&source);
    EXPECT_EQ(to.Language, nullptr);
  }

  // Without scales, countries or states the copy still succeeds.
  AnalysisTables from{}, to{};
  // A zeroed record has null arrays with counts of zero. The copy must keep them null and not
  // treat the absent arrays as a failed allocation.
  from.Language = static_cast<ReportLanguage*>(calloc(1, sizeof(ReportLanguage)));
  ReportSession source, copy;
  source.tables = &from;
  copy.tables = &to;
  EXPECT_EQ(CopyAnalysisSettings(&copy, &source), 1);
  EXPECT_EQ(to.Language->intervals, nullptr);
  FreeAnalysisSettings(&copy);
  FreeAnalysisSettings(&source);
}

TEST(SettingsCopy, SplitNames) {
  struct Case {
    const char* text;
    uint16_t count;
  } cases[] = {{"intra.example.com", 3}, {"intranet", 1}, {"", 0}};
  for (const Case& c : cases) {
    // Splitting works on the text it is given, so the literal is first copied into a writable
    // string that outlives the split name.
    std::string text = c.text;
    SplitName name{0, text.data()};
    SplitAtDots(&name);
    EXPECT_EQ(name.count, c.count) << c.text;
    IntranetEntry entry{};
    ASSERT_EQ(StoreSplitName(&entry, name), 1);
    EXPECT_EQ(entry.labelCount, c.count);
    if (c.count == 3) {
      // The labels are stored one after another, each with its terminator: "intra" takes bytes 0
      // to 5, "example" starts at 6, and 6 + 7 + 1 puts "com" at 14.
      EXPECT_STREQ(entry.labels, "intra");
      EXPECT_STREQ(entry.labels + 6, "example");
      EXPECT_STREQ(entry.labels + 14, "com");
    }
    // The stored labels belong to the entry, and free also accepts the null pointer an entry
    // without labels may hold.
    free(entry.labels);
  }
}

TEST(SettingsCopy, CompanyNamesFromIntranetListThenFileThenOneLevelUp) {
  vxtest::TempFolder dir;
  std::string text =
      "acme.example,acme widgets,boston,ma,US\r\n"
      "firm.example,firm, and sons,springfield,il,US\r\n";
  // The company file is not plain text: its bytes are converted before they are written, and the
  // lookup expects them in that form.
  ASSERT_EQ(RaiseCompanyBytes(&text), 1);
  std::string path = dir.write("COMPANY.SML", text);
  AnalysisTables tables{};
  tables.CompanyFile = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(tables.CompanyFile, INVALID_HANDLE_VALUE);
  tables.CompanyFileSize = static_cast<uint32_t>(text.size());
  IntranetEntry own{};
  // The same domain also stands in the file with another company name, so the result shows which
  // source is asked first.
  own.name = Dup("acme.example");
  own.company = Dup("Our Own Acme");
  own.city = Dup("Here");
  own.state = Dup("");
  own.country = Dup("DE");
  IntranetEntry* list[1] = {&own};
  tables.Intranet = list;
  tables.IntranetCount = 1;

  CompanyRecord record;
  ASSERT_EQ(LookupCompanyOfDomain(&tables, "acme.example", &record), 1);
  EXPECT_STREQ(record.KeyAndName + record.NameOffset, "Our Own Acme");
  // The file has no entry for the full name, so the lookup has to drop leading labels until it
  // reaches firm.example. The company name keeps its own comma, and each word gets a capital
  // letter.
  ASSERT_EQ(LookupCompanyOfDomain(&tables, "www.sales.firm.example", &record), 1);
  EXPECT_STREQ(record.KeyAndName + record.NameOffset, "Firm, And Sons");
  EXPECT_STREQ(record.Country, "US");
  EXPECT_EQ(LookupCompanyOfDomain(&tables, "zzz.example", &record), 0);
  // The plain file lookup takes the name as it stands and doesn't shorten it, so the subdomain is
  // not found here.
  EXPECT_EQ(LookupCompanyName(&tables, tables.CompanyFileSize, "sales.firm.example", &record), 0);

  // The tables are a local record and were not handed to a release function, so the file handle
  // and the entry's texts are released by hand.
  CloseHandle(tables.CompanyFile);
  for (char* t : {own.name, own.company, own.city, own.state, own.country}) free(t);
}

TEST(ReleaseEntries, SubEntriesGoBeforeTheTables) {
  {  // the operations clear what they free
    SummaryTable table{};
    NameTable* row = NewRow("de");
    row->vxTopNames = calloc(2, sizeof(uint32_t));
    row->vxTopNamesCount = 2;
    AddRow(&table, row);
    FreeCountryServerCounts(&table);
    // Pointer and count are both cleared, so a second release finds nothing to free and no loop
    // runs over a freed array.
    EXPECT_EQ(row->vxTopNames, nullptr);
    EXPECT_EQ(row->vxTopNamesCount, 0u);
    // The function takes the address of the pointer, so that it can clear it, and must accept one
    // that is already null.
    void* none = nullptr;
    FreeServerCounts(&none);
    SummaryTable empty{};
    FreeEngineDetails(&empty);  // no item array: left alone
    FreeSummaryTableItems(&table);
  }
  // Tables of a finished session: after the release no row holds a
  // sub-entry array and the language record is gone; then the tables go.
  for (int run = 0; run < 2; ++run) {
    ReportSession session;
    session.tablesHandle = MakeFilledTables();
    FreeAnalysisSettings(&session);  // locks the handle and keeps the pointer
    auto* tables = static_cast<AnalysisTables*>(session.tables);
    ASSERT_NE(tables, nullptr);
    EXPECT_EQ(tables->Language, nullptr);
    for (uint32_t section = 0; section < REPORT_SECTION_COUNT; ++section) {
      // The session's settings are gone by now, but the section tables still stand. The
      // sub-entries have to go first, as the rows are the only way to reach them.
      SummaryTable* table = &tables->Template.TopTablesPtr[section];
      FreeSectionDetailArrays(table, section);
      for (uint32_t i = 0; i < table->vxCount; ++i) {
        EXPECT_EQ(table->ItemArray[i]->vxTopNames, nullptr) << section;
        EXPECT_EQ(table->ItemArray[i]->vxTopNamesCount, 0u) << section;
      }
    }
    // Pairs with the lock that FreeAnalysisSettings left in place. The tables pointer must not be
    // used after this.
    GlobalUnlock(session.tablesHandle);
    FreeAnalysisTables(session.tablesHandle);
  }
}

// The sections a working template names, from its text and from its file
// alike, wherever in the text the variable stands.
TEST(SectionSelection, FromTextAndFileAlike) {
  const std::string padding(12000, 'x');
  // Variables stand between pairs of "%%", taken strictly from left to right. In
  // "%%x%%TopEntryRow[9]%%y%%" the name lies between two closed pairs and doesn't count. The
  // number in brackets becomes the row count, and of several for one section the highest stays, so
  // 10 and 3 give 10.
  struct Case {
    const char* name;
    std::string text;
    int section;
    uint32_t selected;
    uint16_t rows;
  } cases[] = {
      {"highest row counts", "%%TopDocumentsRow[10]%%\r\n%%TopDocumentsRow[3]%%", SECTION_TopDocuments, 1, 10},
      {"letter case aside", "%%topdocumentsTitle[4]%%", SECTION_TopDocuments, 1, 4},
      {"unclosed pair", "%%TopDocumentsRow[2]", SECTION_TopDocuments, 0, 0},
      {"other section only", "%%TopEntryRow[1]%%", SECTION_TopDocuments, 0, 0},
      {"far past plain text", padding + "%%TopEntryRow[7]%%", SECTION_TopEntry, 1, 7},
      {"never the obsolete paths", "%%ObsoleteTopPathsRow[5]%%", SECTION_ObsoleteTopPaths, 0, 0},
      {"pairs taken in order", "%%x%%TopEntryRow[9]%%y%%%%TopEntryRow[4]%%", SECTION_TopEntry, 1, 4},
      {"a third percent sign", "%%%TopEntryRow[6]%%%%TopEntryRow[8]%%", SECTION_TopEntry, 1, 8},
      {"shorter than any name", "%%Top%%%%Tops[3]%%", SECTION_TopSuffixes, 0, 0},
      {"names that begin alike", "%%TopSearchKeyPhrasesRow[2]%%", SECTION_TopSearchKeyPhrases, 1, 2},
      {"a name of other letters", "%%activitystatsRow[5]%%", SECTION_ActivityStats, 1, 5},
  };
  vxtest::TempFolder dir;
  for (const Case& c : cases) {
    // Four separate contexts, because selections add up within one: a row count left by one way of
    // reading would hide a miss in the next.
    RunContext fromText, fromFile, fromPieces, fromBytes;
    LoadSectionSelectionText(fromText, c.text);
    EXPECT_EQ(LoadSectionSelection(fromFile, dir.write("t.htm", c.text).c_str()), 1) << c.name;
    // Handed over in pieces, wherever they are cut, the text reads as it does whole.
    SectionSelectionReader pieces(fromPieces), bytes(fromBytes);
    // Pieces of seven bytes cut through names and "%%" marks alike, and single bytes cut
    // everywhere, so the reader has to carry its state across calls. substr shortens the last
    // piece by itself.
    for (size_t at = 0; at < c.text.size(); at += 7) pieces.Feed(std::string_view(c.text).substr(at, 7));
    for (char ch : c.text) bytes.Feed(std::string_view(&ch, 1));
    // Finish tells the reader that no more text comes, and has to run before the selection is
    // looked at.
    pieces.Finish();
    bytes.Finish();
    for (const RunContext* run : {&fromText, &fromFile, &fromPieces, &fromBytes}) {
      EXPECT_EQ(run->sections[c.section].Selected, c.selected) << c.name;
      EXPECT_EQ(run->sections[c.section].RowCount, c.rows) << c.name;
    }
  }
  // A template that can't be opened returns 0 and leaves the context without any selection of its
  // own.
  RunContext missing;
  EXPECT_EQ(LoadSectionSelection(missing, dir.file("none.htm").c_str()), 0);
  EXPECT_EQ(missing.sections[SECTION_GeneralStats].Selected, 0u);
}
