// The real-time update over a log that grows between passes: the day it
// stores ends with the same counts as one analysis of the whole log, a
// cancelled pass and a failed day save leave what is stored as it was, and
// a profile without real-time work answers "up to date" at once; a day's
// host names and page names are worked out with the texts and settings of
// its own time.
#include <gtest/gtest.h>

#include <set>

#include "engine_text_cache.h"
#include "progress_hub.h"
#include "quillan_profile_file.h"
#include "report_language_paths.h"
#include "realtime_fixture.h"

namespace {

TEST_F(Realtime, PassesOverAGrowingLogReachTheTotalsOfOneAnalysis) {
  // A hit at the day's first second, and a last line still being written.
  std::string partial = ClfLine("192.0.2.3", kDay + 7200, "/late.html", 30);
  Append(ClfLine("192.0.2.1", kDay, "/index.html", 100) + ClfLine("192.0.2.2", kDay + 600, "/a.html", 200) +
         ClfLine("192.0.2.1", kDay + 3600, "/index.html", 300) + ClfLine("192.0.2.2", kDay + 3600, "/b.html", 5) +
         partial.substr(0, 50));
  EXPECT_EQ(Catch(), "6");
  // The newest second (01:00:00) is left for later: more of it may come.
  EXPECT_EQ(Record(kDay).CurrentTime, kDay + 3599);
  EXPECT_EQ(Stored(kDay).hits, 2u);

  Append(partial.substr(50) + ClfLine("192.0.2.4", kDay + 7200, "/a.html", 1));
  std::string dayFile = Read(DayFile(kDay));
  std::string master = Read(program.file("db\\daily\\master.dat"));
  g_cancelAtRecord = true;
  EXPECT_EQ(RIR_UpdateRealtime(&host, profile, Progress), static_cast<DWORD>(REALTIME_CANCELLED));
  g_cancelAtRecord = false;
  EXPECT_TRUE(Read(DayFile(kDay)) == dayFile);
  EXPECT_TRUE(Read(program.file("db\\daily\\master.dat")) == master);

  EXPECT_EQ(Catch(), "6");
  EXPECT_EQ(Record(kDay).CurrentTime, kDay + 7199);

  // The log passes midnight: the day completes, and the next one starts.
  Append(ClfLine("192.0.2.5", kDay + 86399, "/last.html", 7) + ClfLine("192.0.2.5", kNextDay, "/next.html", 9) +
         ClfLine("192.0.2.6", kNextDay + 60, "/index.html", 9));
  EXPECT_EQ(Catch(), "16");
  EXPECT_EQ(Record(kDay).CurrentTime, kDay + 86400);
  EXPECT_EQ(Record(kNextDay).CurrentTime, kNextDay + 59);

  Counts whole = Whole(kDay);
  EXPECT_EQ(whole.hits, 7u);
  EXPECT_EQ(Stored(kDay), whole);
  EXPECT_EQ(g_errors, 0);
}

// What a stored day keeps of a visitor's open visit: the pages it counted a
// user on and its path, by label.
std::string VisitEntries(const AnalysisTables& t, const char* host) {
  const SummaryTable* users = t.Template.TopUsersPtr;
  const SummaryTable& docs = t.Template.TopTablesPtr[SECTION_TopDocuments];
  for (uint32_t n = 0; users && n < users->vxCount + users->DeleteCount; ++n) {
    const NameTable* row = users->ItemArray[n];
    if (!row || row->vxDeleted || !row->vxString || strcmp(row->vxString, host) != 0) continue;
    if (!row->vxTopNames) return "none";
    const auto* entries = static_cast<const TopNameTable*>(row->vxTopNames);
    auto label = [&](uint32_t number) {
      return number < docs.vxCount ? std::string(" ") + docs.ItemArray[number]->vxString : std::string(" ?");
    };
    std::string text = "documents";
    for (uint16_t i = 0; i < entries[TOPNAME_DOCUMENTS].count; ++i) text += label(entries[TOPNAME_DOCUMENTS].itemNumbers[i]);
    text += " path";
    for (uint16_t i = 0; i < entries[VISITOR_PATH_ENTRY].count; ++i) text += label(entries[VISITOR_PATH_ENTRY].pathSteps[i] & 0xFFFF);
    return text;
  }
  return "no row";
}

// A visit still open when a pass stores its day is stored with its entries,
// and the next pass goes on counting in them.
TEST_F(Realtime, AVisitOpenAcrossPassesKeepsItsEntries) {
  Append(ClfLine("192.0.2.1", kDay + 60, "/index.html", 100) + ClfLine("192.0.2.1", kDay + 120, "/a.html", 1) +
         ClfLine("192.0.2.1", kDay + 180, "/a.html", 1) + ClfLine("192.0.2.9", kDay + 240, "/x.html", 1));
  EXPECT_EQ(Catch(), "6");
  auto stored = [&] {
    AnalysisTables tables{};
    MasterDB* db = MasterDB_Open(profile, "prof", kDay, kDay, 1);
    MasterRecord record = Record(kDay);
    EXPECT_EQ(LoadIntervalFile(&record, db, &tables), kIntervalLoaded);
    MasterDB_Close(db);
    std::string text = VisitEntries(tables, "192.0.2.1");
    FreeTemplateTables(&tables.Template);
    return text;
  };
  EXPECT_EQ(stored(), "documents /index.html /a.html path /index.html /a.html");

  Append(ClfLine("192.0.2.1", kDay + 300, "/b.html", 1) + ClfLine("192.0.2.1", kDay + 360, "/index.html", 1) +
         ClfLine("192.0.2.9", kDay + 420, "/y.html", 1));
  EXPECT_EQ(Catch(), "6");
  EXPECT_EQ(stored(), "documents /index.html /a.html /b.html path /index.html /a.html /b.html /index.html");
}

// The host may stop a day anywhere in it, not only at its first record:
// the day ends before its last record, with nothing stored. A day that
// runs to its end tells the host its last count.
TEST_F(Realtime, ACancelLateInADayStopsItWithNothingStored) {
  constexpr int kLines = 2000;
  std::string lines;
  for (int i = 0; i < kLines; ++i) lines += ClfLine("192.0.2.1", kDay + 60 + i, "/a.html", 1);
  Append(lines);
  g_cancelAtRecord = true;
  g_cancelFrom = 700;
  g_highestCount = 0;
  // The host is asked again once the hub's interval has passed; a host
  // slower than that interval is asked at every 500th record.
  g_progressSleepMs = static_cast<DWORD>(kHubIdleEveryMs) + 10;
  EXPECT_EQ(RIR_UpdateRealtime(&host, profile, Progress), static_cast<DWORD>(REALTIME_CANCELLED));
  g_progressSleepMs = 0;
  EXPECT_GE(g_highestCount, 700);
  EXPECT_LT(g_highestCount, kLines - 1);
  EXPECT_TRUE(Read(DayFile(kDay)).empty());

  // Done, the host has heard the day's whole count; the newest second waits.
  g_cancelAtRecord = false;
  g_highestCount = 0;
  EXPECT_EQ(Catch(), "6");
  EXPECT_EQ(g_highestCount, kLines - 1);
  EXPECT_EQ(Stored(kDay).hits, static_cast<uint32_t>(kLines - 1));
}

// Each call reaches the program's panel, which redraws and pumps: a day
// asks at most once per interval between its first and last records.
TEST_F(Realtime, AQuickHostIsAskedOnTheHubsClockNotPer500Records) {
  constexpr int kLines = 20000;
  std::string lines;
  for (int i = 0; i < kLines; ++i) lines += ClfLine("192.0.2.1", kDay + 60 + i / 8, "/a.html", 1);
  // The log's newest second waits for a later pass.
  Append(lines + ClfLine("192.0.2.1", kDay + 7200, "/a.html", 1));
  g_progressCalls = 0;
  const ULONGLONG begun = GetTickCount64();
  EXPECT_EQ(Catch(), "6");
  const ULONGLONG elapsed = GetTickCount64() - begun;
  // The day's opening and first-record calls, the last count, the end of
  // the day, and one per interval that passed.
  EXPECT_LE(g_progressCalls, static_cast<int>(6 + elapsed / kHubIdleEveryMs));
  EXPECT_EQ(Stored(kDay).hits, static_cast<uint32_t>(kLines));
}

TEST_F(Realtime, AFailedDaySaveKeepsTheDayAndItsMasterRecord) {
  Append(ClfLine("192.0.2.1", kDay + 60, "/index.html", 100) + ClfLine("192.0.2.2", kDay + 120, "/a.html", 1) +
         ClfLine("192.0.2.2", kDay + 180, "/a.html", 1));
  EXPECT_EQ(Catch(), "6");
  std::string dayFile = Read(DayFile(kDay));
  ASSERT_FALSE(dayFile.empty());
  MasterRecord before = Record(kDay);

  Append(ClfLine("192.0.2.3", kDay + 240, "/b.html", 1) + ClfLine("192.0.2.3", kDay + 300, "/b.html", 1));
  // A day file held open by someone else cannot be replaced.
  HANDLE held = CreateFileA(DayFile(kDay).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(RIR_UpdateRealtime(&host, profile, Progress), static_cast<DWORD>(REALTIME_UP_TO_DATE));
  CloseHandle(held);
  EXPECT_EQ(g_errors, 1);
  EXPECT_TRUE(Read(DayFile(kDay)) == dayFile);
  EXPECT_EQ(Record(kDay).CurrentTime, before.CurrentTime);

  // Once the file can be written, the same records are taken, once.
  EXPECT_EQ(Catch(), "6");
  EXPECT_EQ(Record(kDay).CurrentTime, kDay + 299);
  Append(ClfLine("192.0.2.9", kNextDay, "/n.html", 1));
  EXPECT_EQ(Catch(), "16");
  EXPECT_EQ(Stored(kDay), Whole(kDay));
  EXPECT_EQ(Stored(kDay).hits, 5u);
}

// The labels of a stored day's table, but for its overflow item 0.
std::set<std::string> StoredLabels(const AnalysisTables& t, int section) {
  std::set<std::string> labels;
  const SummaryTable& table = t.Template.TopTablesPtr[section];
  for (uint32_t i = 1; i < table.vxCount; ++i)
    if (table.ItemArray[i] && table.ItemArray[i]->vxString) labels.insert(table.ItemArray[i]->vxString);
  return labels;
}

// A host name's domain depends on the client's country list: a known
// country code keeps one more label. The next day of an update classifies
// its hosts with the texts of its own time, even when another client's
// language library came between the days.
TEST_F(Realtime, TheNextDayClassifiesHostsWithTheTextsOfItsTime) {
  // This program's resources hold no country list; the product's do.
  HMODULE base = LoadLibraryA(vxtest::product_file("BASE.RSL").c_str());
  ASSERT_NE(base, nullptr);
  Append(ClfLine("www.example.de", kDay + 60, "/a.html") + ClfLine("www.example.de", kNextDay + 60, "/b.html") +
         ClfLine("192.0.2.1", kNextDay + 120, "/c.html"));  // the newest second waits
  EXPECT_EQ(RIR_UpdateRealtime(&host, profile, Progress), static_cast<DWORD>(REALTIME_CALL_AGAIN));
  DWORD network = 0;
  short other = RIR_Register(program.DataFolder().c_str(), 60, 2, enginetest::Pump, &network, base, nullptr,
                             CountError);
  ASSERT_GE(other, 0);
  EXPECT_EQ(Catch(), "6");

  auto companies = [&](uint32_t start) {
    return OfStored(start, [](const AnalysisTables& t) { return StoredLabels(t, SECTION_TopCompanies); });
  };
  EXPECT_EQ(companies(kDay), std::set<std::string>{"example.de"});
  EXPECT_EQ(companies(kNextDay), std::set<std::string>{"www.example.de"});

  RIR_DeRegister(other);
  Engine_SetResourceInstance(GetModuleHandleA(nullptr));
  FreeLibrary(base);
  EXPECT_EQ(g_errors, 0);
}

// A day's page facts go on to the next day of an update only while they
// would come out the same: a page-name setting edited between the days
// (the profile's default pages or site URL, the module's document types)
// names the next day's pages anew.
TEST_F(Realtime, TheNextDayNamesPagesWithTheSettingsOfItsTime) {
  Append(ClfLine("192.0.2.1", kDay + 60, "/docs/index.html") + ClfLine("192.0.2.2", kNextDay + 60, "/docs/index.html") +
         ClfLine("192.0.2.3", kNextDay + 120, "/c.html"));  // the newest second waits
  strcpy(profile->szFileExt, "wlp");
  const std::string moduleIni = ReportFiles_ModuleIniPath();
  struct Case {
    const char* name;
    void (*edit)(AnalysisProfile*, const std::string& moduleIni);
    std::map<std::string, uint32_t> nextDay;
  } cases[] = {
      {"default pages", [](AnalysisProfile* p, const std::string&) { strcpy(p->HomePageDefaults, "index.html"); },
       {{"/docs/", 1}}},
      {"site URL",
       [](AnalysisProfile* p, const std::string&) { strcpy(p->HomePageBaseDir, "http://www.example.com/"); },
       {{"http://www.example.com/docs/index.html", 1}}},
      {"document types",
       [](AnalysisProfile*, const std::string& ini) {
         WritePrivateProfileStringA("Defaults", "DocumentTypes", "txt", ini.c_str());
       },
       {}},
  };
  auto documents = [&](uint32_t start) {
    return OfStored(start, [](const AnalysisTables& t) { return CountsOf(t).documents; });
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteRealtimeDatabaseFiles(profile);
    profile->HomePageDefaults[0] = '\0';
    profile->HomePageBaseDir[0] = '\0';
    ASSERT_EQ(RIR_UpdateCyberEntry(profile), 0);
    WritePrivateProfileStringA("Defaults", "DocumentTypes", "html", moduleIni.c_str());
    Append("");  // the log span the module keeps
    EXPECT_EQ(RIR_UpdateRealtime(&host, profile, Progress), static_cast<DWORD>(REALTIME_CALL_AGAIN));
    c.edit(profile, moduleIni);
    ASSERT_EQ(RIR_UpdateCyberEntry(profile), 0);
    EXPECT_EQ(Catch(), "6");
    EXPECT_EQ(documents(kDay), (std::map<std::string, uint32_t>{{"/docs/index.html", 1}}));
    EXPECT_EQ(documents(kNextDay), c.nextDay);
  }
  WritePrivateProfileStringA("Defaults", "DocumentTypes", nullptr, moduleIni.c_str());
  EXPECT_EQ(g_errors, 0);
}

TEST_F(Realtime, NothingToDoAnswersUpToDateWithoutWork) {
  Append(ClfLine("192.0.2.1", kDay + 60, "/index.html", 100) + ClfLine("192.0.2.1", kDay + 120, "/a.html", 1));
  struct Case {
    const char* name;
    INT32 hostFlag;
    INT32 realtime;
    WORD kind;
  } cases[] = {{"host flag off", 0, 1, BRISKLANE_FILES},
               {"real-time off", 1, 0, BRISKLANE_FILES},
               {"no database", 1, 1, BRISKLANE_NONE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.Realtime = c.hostFlag;
    profile->RealtimeAnalysis = c.realtime;
    profile->BrisklaneFlag = c.kind;
    g_progressCalls = 0;
    EXPECT_EQ(RIR_UpdateRealtime(&host, profile, Progress), static_cast<DWORD>(REALTIME_UP_TO_DATE));
    EXPECT_EQ(profile->dwRealtimeUpdate, 1);
    EXPECT_EQ(g_progressCalls, 0);
    EXPECT_EQ(GetFileAttributesA(program.file("db").c_str()), INVALID_FILE_ATTRIBUTES);
  }
}

// The host's timer calls while the log does not grow, or while only its
// newest second grows: such a pass has nothing to add, leaves the stored
// day as it was, and what it held back is stored once, when the log moves
// on.
TEST_F(Realtime, PassesWithNothingToTakeLeaveTheStoredDayAsItWas) {
  Append(ClfLine("192.0.2.1", kDay + 60, "/index.html", 100) + ClfLine("192.0.2.2", kDay + 120, "/a.html", 1));
  EXPECT_EQ(Catch(), "6");
  EXPECT_EQ(Stored(kDay).hits, 1u);
  const std::string day = Read(DayFile(kDay));
  ASSERT_FALSE(day.empty());
  for (const std::string& more : {std::string(), ClfLine("192.0.2.3", kDay + 120, "/b.html", 2)}) {
    Append(more);
    EXPECT_EQ(Catch(), "6");
    EXPECT_EQ(Record(kDay).CurrentTime, kDay + 119);
    EXPECT_TRUE(Read(DayFile(kDay)) == day);
  }
  Append(ClfLine("192.0.2.1", kDay + 180, "/c.html", 4));
  EXPECT_EQ(Catch(), "6");
  EXPECT_EQ(Record(kDay).CurrentTime, kDay + 179);
  EXPECT_EQ(Stored(kDay).hits, 3u);
  EXPECT_EQ(g_errors, 0);
}

// A stored day another program holds open (a backup, say) cannot be read:
// the pass must not take it for an empty day, count the new records alone
// and save them over it once the file is let go. The records wait for a
// pass that can read the day.
TEST_F(Realtime, ADayFileHeldOpenElsewhereIsNotReplacedByTheNewRecordsAlone) {
  Append(ClfLine("192.0.2.1", kDay + 60, "/index.html", 100) + ClfLine("192.0.2.2", kDay + 120, "/a.html", 1));
  EXPECT_EQ(Catch(), "6");
  Append(ClfLine("192.0.2.3", kDay + 180, "/b.html", 2));
  g_closeOnRecord = CreateFileA(DayFile(kDay).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(g_closeOnRecord, INVALID_HANDLE_VALUE);
  Catch();
  if (g_closeOnRecord) CloseHandle(g_closeOnRecord);
  g_closeOnRecord = nullptr;
  EXPECT_EQ(Record(kDay).CurrentTime, kDay + 119);
  EXPECT_EQ(Stored(kDay).hits, 1u);

  EXPECT_EQ(Catch(), "6");
  EXPECT_EQ(Record(kDay).CurrentTime, kDay + 179);
  EXPECT_EQ(Stored(kDay).hits, 2u);
}

TEST(RealtimeDay, DayLabelIsTheUtcDay) {
  Engine_Settings().systemDateOrder = 0;  // month/day/year, whatever WIN.INI says now
  EXPECT_EQ(FormatDayLabel(0, kDay + 86399), "Jan/1/2024");
}

TEST(RealtimeExports, TheDllExportsBothCalls) {
  HMODULE dll = LoadLibraryExA(vxtest::product_file("Quillan.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  ASSERT_NE(dll, nullptr);
  EXPECT_NE(GetProcAddress(dll, "RIR_UpdateRealtime"), nullptr);
  EXPECT_NE(GetProcAddress(dll, "OLD_UpdateRealtime"), nullptr);
  FreeLibrary(dll);
}

}  // namespace
