// The ODBC mirror of the day database, against a SQLite file and a
// PostgreSQL cluster: the same days and reports as the file database, the
// tables' administration, the day list, and a broken write that leaves the
// previous day whole.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "analysis_settings.h"
#include "analysis_tables.h"
#include "brisklane_db.h"
#include "engine_fixture.h"
#include "engine_register.h"
#include "folders.h"
#include "log_timespan.h"
#include "odbc_api.h"
#include "odbc_mirror.h"
#include "odbc_test_util.h"
#include "quillan_db.h"
#include "quillan_fileinfo.h"
#include "quillan_realtime.h"
#include "quillan_report.h"
#include "quillan_serverlist.h"
#include "realtime_report.h"
#include "report_sections.h"
#include "report_session.h"
#include "search_engines.h"
#include "table_memory.h"
#include "top_lists.h"
#include "vx_protocol.h"
#include "vx_testkit.h"

namespace {

// Midnight of the first logged day; day d starts at kDay + d * 86400, and the queries below find a
// stored day by this StartTime. Day lists are opened up to kDay + kDays * 86400 - 1, which is
// 1704326399, the last second of the third day.
constexpr uint32_t kDay = 1704067200;  // 2024-01-01 00:00:00 UTC
constexpr uint32_t kDays = 3;

// The engine's error display: every message counted, the last one kept.
int g_errors = 0;
std::string g_lastError;
void WINAPI CountError(HWND, const char*, const char* message, UINT, UINT, BOOL) {
  ++g_errors;
  g_lastError = message ? message : "";
}

// The host's real-time progress callback: 7 (stop) once a test says so.
bool g_hostSaysStop = false;
// BreakAt raises the flag while a write is running, so a stop reaches the engine at its next
// progress call. The test must lower it again, or later passes that use this callback would be
// told to stop too.
INT_PTR WINAPI HostProgress(PROFILE*, const char*, INT32, INT32, INT32) { return g_hostSaysStop ? 7 : 1; }

// Builds one line in the combined log format. gmtime_s matches the fixed +0000 offset, so kDay +
// 600 comes out as 01/Jan/2024:00:10:00. Nothing is escaped, so url, referrer and agent must not
// hold a bare double quote.
std::string CombinedLine(const std::string& host, time_t t, const std::string& url, int status, int bytes,
                         const std::string& referrer, const std::string& agent) {
  struct tm tm;
  gmtime_s(&tm, &t);
  char when[64];
  strftime(when, sizeof when, "%d/%b/%Y:%H:%M:%S +0000", &tm);
  return host + " - - [" + when + "] \"GET " + url + " HTTP/1.0\" " + std::to_string(status) + " " +
         std::to_string(bytes) + " \"" + referrer + "\" \"" + agent + "\"\n";
}

// Three days of visits with pages, images, forms, failures, search
// referrers and several browsers: every kind of row the mirror holds.
std::string VariedLog() {
  const char* hosts[] = {"192.0.2.1", "192.0.2.7", "192.0.2.19", "192.0.2.33", "192.0.2.54"};
  // Paired by index with statuses below: /missing.html always answers 404 and the last address
  // always 500. An entry added to one array needs its partner in the other, and the modulus 7
  // changed.
  const char* urls[] = {"/index.html", "/products/a.html", "/img/logo.gif", "/cgi-bin/order.cgi?item=3",
                        "/missing.html", "/docs/manual.pdf", "/products/b\\{NULL},c.html"};
  const int statuses[] = {200, 200, 200, 200, 404, 200, 500};
  // Texts that an array literal or a statement would have to quote: quotes,
  // backslashes, commas, braces, an empty-looking NULL.
  const char* referrers[] = {"-", "http://www.google.com/search?q=%22blue%22+wid%5Cgets%2C+%7BNULL%7D",
                             "http://search.yahoo.com/search?p=widgets", "http://www.example.com/links.html"};
  const char* agents[] = {"Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)", "Mozilla/5.0 (X11; Linux x86_64)",
                          "Googlebot/2.1 (+http://www.google.com/bot.html)"};
  std::string log;
  int n = 0;
  // The days get 40, 50 and 60 lines, 150 in all. i restarts each day while n runs on, so the mix
  // of hosts, referrers and agents differs from day to day.
  for (uint32_t day = 0; day < kDays; ++day)
    for (int i = 0; i < 40 + 10 * static_cast<int>(day); ++i, ++n) {
      // Lines start at 00:10 and come 25 minutes apart. On the third day i = 58 and i = 59 give
      // 87600 and 89100 seconds, past 86400, so the last two lines fall at 00:20 and 00:45 of a
      // fourth day.
      time_t t = kDay + day * 86400 + 600 + i * 1500;
      // 3 and 7 share no factor, so within a day any seven lines in a row visit all seven
      // addresses. On day 0, n = 0, 1, 2, 3 give u = 0, 3, 6, 2.
      int u = (n * 3 + day) % 7;
      log += CombinedLine(hosts[(n * 7 + i / 5) % 5], t, urls[u], statuses[u], 500 + 37 * n, referrers[n % 4],
                          agents[(n / 3) % 3]);
    }
  return log;
}

int WINAPI KeepProfile(AnalysisProfile*) { return 0; }

// Compares one item by its stored form and by what its pointers lead to, since the addresses
// differ between two loaded days. An ASSERT here leaves only this helper; the caller goes on to
// its next item.
void ExpectSameItem(const NameTable* a, const NameTable* b, uint32_t section, bool visitors, bool details,
                    const std::string& at) {
  ASSERT_TRUE(a && b) << at;
  NameTableCommonRecord storedA, storedB;
  ItemToCommonRecord(*a, &storedA, details);
  ItemToCommonRecord(*b, &storedB, details);
  EXPECT_EQ(memcmp(&storedA, &storedB, sizeof storedA), 0) << at;
  // A null name and an empty one count as the same, so the two stores may differ in which of them
  // they give back.
  EXPECT_STREQ(a->vxString ? a->vxString : "", b->vxString ? b->vxString : "") << at;
  if (!details) return;
  ASSERT_EQ(a->vxTopNamesCount, b->vxTopNamesCount) << at;
  ASSERT_EQ(a->vxTopNames == nullptr, b->vxTopNames == nullptr) << at;
  if (!a->vxTopNames) return;
  // vxTopNames is an untyped array whose element type follows from the section: counts, doubles,
  // SearchDetail pointers, or TopNameTable entries for the rest. Visitors are tested first because
  // their table comes with section 0, which says nothing about its type.
  uint32_t n = a->vxTopNamesCount;
  if (!visitors && (section == SECTION_TopCountries || section == SECTION_TopServerErrors ||
                    section == SECTION_TopClientErrors || section == SECTION_Top404Errors)) {
    EXPECT_EQ(memcmp(a->vxTopNames, b->vxTopNames, n * sizeof(uint32_t)), 0) << at;
  } else if (!visitors && section == SECTION_TopBandwidth) {
    // The doubles are compared bit for bit, so a value that was rounded on its way through the
    // database fails here.
    EXPECT_EQ(memcmp(a->vxTopNames, b->vxTopNames, n * sizeof(double)), 0) << at;
  } else if (!visitors && (section == 39 || section == 40 || section == 43 || section == 44)) {
    // The mirror keeps no position for details: the same details, by text.
    auto details = [n](const NameTable* item) {
      std::vector<std::string> out;
      for (uint32_t j = 0; j < n; ++j) {
        auto* d = static_cast<SearchDetail* const*>(item->vxTopNames)[j];
        out.push_back(std::string(d->Text) + " " + std::to_string(d->Hits) + " " + std::to_string(d->Sessions));
      }
      // Each detail became one line of text, hits and sessions; sorting both lists makes the
      // comparison independent of order, while duplicates still have to match in number.
      std::sort(out.begin(), out.end());
      return out;
    };
    EXPECT_EQ(details(a), details(b)) << at;
  } else {
    auto* ea = static_cast<const TopNameTable*>(a->vxTopNames);
    auto* eb = static_cast<const TopNameTable*>(b->vxTopNames);
    for (uint32_t j = 0; j < n; ++j) {
      ASSERT_EQ(ea[j].count, eb[j].count) << at << " entry " << j;
      // The visitor path entry holds 4-byte steps, the other entries 2-byte values, and count is
      // in elements. A path of 5 steps is therefore compared over 20 bytes.
      size_t width = j == VISITOR_PATH_ENTRY ? 4 : 2;
      // An empty entry may have no array at all, and memcmp must not be given a null pointer even
      // for zero bytes.
      if (ea[j].count) {
        EXPECT_EQ(memcmp(ea[j].values, eb[j].values, ea[j].count * width), 0) << at << " entry " << j;
      }
    }
  }
}

// Compares two tables from the outside in: common fields, sort order, then each item. The section
// number is handed on because it decides how an item's details are read.
void ExpectSameTable(const SummaryTable& a, const SummaryTable& b, uint32_t section, bool visitors) {
  std::string at = visitors ? "visitors" : "section " + std::to_string(section);
  // Both sort indexes are brought up to date first, because SortIndex is compared element by
  // element further down.
  UpdateSortIndex(&a);
  UpdateSortIndex(&b);
  // This has to be fatal: the loops below index both tables with the counts of a, so differing
  // counts would read past the end of b. The long message names the fields, as memcmp alone would
  // not tell which one differs.
  ASSERT_EQ(memcmp(&a, &b, SUMMARY_TABLE_COMMON_BYTES), 0)
      << at << " top " << a.TopCount << "/" << b.TopCount << " count " << a.vxCount << "/" << b.vxCount << " del "
      << a.DeleteCount << "/" << b.DeleteCount << " links " << a.DeleteListHead << "/" << b.DeleteListHead << " "
      << a.DateListHead << "/" << b.DateListHead << " " << a.DateListTail << "/" << b.DateListTail << " "
      << a.TopTableListHead << "/" << b.TopTableListHead << " " << a.TopTableListTail << "/" << b.TopTableListTail
      << " chunk " << a.ChunkSize << "/" << b.ChunkSize << " res " << a.reserved[0] << "/" << b.reserved[0];
  // Deleted items still occupy slots of ItemArray, so the walk covers them as well; with 10 live
  // and 2 deleted items it compares 12 slots. SortIndex is compared for the live ones only.
  uint32_t used = a.vxCount + a.DeleteCount;
  if (a.vxCount) {
    // The indexes are joined into strings so that a failure prints both orders whole instead of a
    // single differing position.
    std::string sa, sb;
    for (uint32_t i = 0; i < a.vxCount; ++i) {
      sa += std::to_string(a.SortIndex[i]) + " ";
      sb += std::to_string(b.SortIndex[i]) + " ";
    }
    EXPECT_EQ(sa, sb) << at;
  }
  for (uint32_t i = 0; i < used; ++i)
    ExpectSameItem(a.ItemArray[i], b.ItemArray[i], section, visitors,
                   TableItemsHaveDetails(&a) && TableItemsHaveDetails(&b), at + " item " + std::to_string(i));
}

// The stored counters of two TemplateTables and everything hung on them.
void ExpectSameDay(const TemplateTable& a, const TemplateTable& b) {
  EXPECT_STREQ(a.Today, b.Today);
  EXPECT_EQ(a.TodaysHits, b.TodaysHits);
  EXPECT_EQ(a.TodaysUsers, b.TodaysUsers);
  EXPECT_EQ(a.DocumentHits, b.DocumentHits);
  EXPECT_EQ(a.Failed404, b.Failed404);
  EXPECT_EQ(a.Failed500, b.Failed500);
  // Compares the whole run of fields from IntervalVisits up to, but not including, DocumentHits.
  // The length comes from offsets in TemplateTableRecord but is applied to TemplateTable, so both
  // must lay out these fields alike; a field inserted in the run is compared without a change
  // here.
  EXPECT_EQ(memcmp(a.IntervalVisits, b.IntervalVisits, offsetof(TemplateTableRecord, DocumentHits) - offsetof(TemplateTableRecord, IntervalVisits)), 0);
  EXPECT_EQ(memcmp(a.IntervalHits, b.IntervalHits, offsetof(TemplateTableRecord, FormHits) - offsetof(TemplateTableRecord, IntervalHits)), 0);
  // Fatal, because the loop takes its bound from a and reads TopTablesPtr of both. The loop index
  // doubles as the section number.
  ASSERT_EQ(a.TopTablesCount, b.TopTablesCount);
  for (uint32_t i = 0; i < a.TopTablesCount; ++i) ExpectSameTable(a.TopTablesPtr[i], b.TopTablesPtr[i], i, false);
  ExpectSameTable(*a.TopUsersPtr, *b.TopUsersPtr, 0, true);
}

// Two profiles over one log: one keeps its days in files, the other in the
// data source under test.
class OdbcMirror : public ::testing::Test {
 protected:
  explicit OdbcMirror(bool postgres) : postgres_(postgres) {}
  void DaysAndReportMatchTheFileDatabase();
  void TablesAreCreatedOnceAndDroppedWhole();
  void DayListGrowsAtBothEndsAndWalksInOrder();
  void BrokenWriteLeavesThePreviousDayWhole();
  void PathStepsKeepTheirOrderWhateverOrderRowsComeBackIn();
  void AMirrorWithoutTheOrderColumnIsWrittenAndReadAsBefore();
  void ABrokenWriteEndsTheUpdatePass();

  bool postgres_;
  // The engine takes few registrations per process: one for the suite.
  static enginetest::ProgramFolder* program;
  // GoogleTest runs this once for each derived fixture, so the SQLite and the PostgreSQL suite
  // each make their own program folder and registration, one after the other.
  static void SetUpTestSuite() {
    program = new enginetest::ProgramFolder;
    enginetest::CopyReportLanguage(*program);
    CopyFileA(vxtest::product_file("keywords.ini").c_str(), program->file("keywords.ini").c_str(), FALSE);
    ASSERT_EQ(program->Register(enginetest::Pump, CountError), 0);
  }
  static void TearDownTestSuite() {
    delete program;
    program = nullptr;
  }

  // Each test has a folder of its own, and with it a new SQLite file. The PostgreSQL cluster is
  // shared by the tests, which is why SetUp drops the tables before creating them.
  vxtest::TempFolder folder;
  AnalysisProfile* files = nullptr;
  AnalysisProfile* mirror = nullptr;
  PROFILE host{};
  std::string connect;

  void SetUp() override {
    connect = postgres_ ? odbctest::PostgresConnect(VX_PG_STATE_DIR) : odbctest::SqliteConnect(folder.file("mirror.db"));
    // A fatal failure in SetUp skips the test body, but TearDown still runs. At this point both
    // profiles are null, and TearDown checks for that.
    ASSERT_FALSE(connect.empty()) << "no PostgreSQL cluster";
    // The hooks are static because only their address is handed over, and they are used after
    // SetUp has returned. TearDown takes them out again.
    static const TimeSpanHooks hooks{KeepProfile, GetDatabaseTimeSpan};
    TimeSpan_SetHooks(&hooks);
    std::string log = folder.write("access.log", VariedLog());
    files = NewProfile(log, BRISKLANE_FILES);
    mirror = NewProfile(log, BRISKLANE_ODBC);
    // Tables left by an interrupted earlier run would make the create call answer 0 for already
    // there instead of 1, so they are dropped first.
    RIR_DeleteODBCDatabase(mirror);
    ASSERT_EQ(RIR_CreateODBCTables(mirror), 1);
    host.Realtime = 1;
  }

  void TearDown() override {
    // The hook's context is a Breaker on the test's stack. Clearing the hook before anything else
    // keeps the engine from calling into a dead object when a test ended early.
    OdbcMirror_SetRowHook(nullptr, nullptr);
    // The tables must go while the profile still exists, since it holds the connection string
    // needed to reach them.
    if (mirror) RIR_DeleteODBCDatabase(mirror);
    for (AnalysisProfile* p : {files, mirror}) {
      if (!p) continue;
      FileInfo_CloseAll(&p->LogSources);
      AnalysisProfile_Free(p);
    }
    TimeSpan_SetHooks(nullptr);
  }

  AnalysisProfile* NewProfile(const std::string& log, WORD kind) {
    AnalysisProfile* p = AnalysisProfile_New();
    strcpy(p->szFileName, kind == BRISKLANE_ODBC ? "mirror" : "files");
    p->BrisklaneFlag = kind;
    p->RealtimeAnalysis = 1;
    strcpy(p->BrisklaneRepository, folder.file(kind == BRISKLANE_ODBC ? "db_mirror" : "db_files").c_str());
    // Both profiles get the connection string, the file one too. That lets the administration test
    // show that BrisklaneFlag, not the string, decides whether tables are dropped.
    snprintf(p->ODBCBrisklane, sizeof p->ODBCBrisklane, "%s", connect.c_str());
    ServerList_AddServer(&p->Servers, "", log.c_str(), "", "");
    p->tLogStart = kDay;
    p->tLogEnd = kDay + 1;
    return p;
  }

  void Update(AnalysisProfile* p) {
    // The call sits in the condition and the body is empty: it repeats as long as the engine asks
    // to be called again. The limit of 20 keeps a pass that never finishes from hanging the test;
    // the comparisons afterwards then fail instead.
    for (int i = 0; i < 20 && RIR_UpdateRealtime(&host, p, nullptr) == REALTIME_CALL_AGAIN; ++i) {
    }
  }

  using Tables = std::unique_ptr<AnalysisTables, void (*)(AnalysisTables*)>;
  static Tables NewTables() {
    // The braces zero the structure, so a day that was never or only partly loaded can still be
    // freed. The deleter releases the tables hung on Template before the structure that points to
    // them.
    return Tables(new AnalysisTables{}, [](AnalysisTables* t) {
      FreeTemplateTables(&t->Template);
      delete t;
    });
  }

  // Every stored day of a profile, as LoadIntervalFile gives it.
  std::vector<Tables> LoadDays(AnalysisProfile* p) {
    std::vector<Tables> days;
    MasterDB* db = MasterDB_Open(p, p->szFileName, kDay, kDay + kDays * 86400 - 1, 1);
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
    // returning void; hence the explicit return that follows.
    EXPECT_NE(db, nullptr);
    if (!db) return days;
    MasterRecord record{};
    MasterDB_SeekRecord(db, 0);
    while (MasterDB_ReadRecord(db, &record)) {
      // The entry is added before loading, so a day that fails to load still takes its place and
      // later days keep the same index in both lists.
      days.push_back(NewTables());
      EXPECT_EQ(LoadIntervalFile(&record, db, days.back().get()), kIntervalLoaded) << record.StartTime;
    }
    MasterDB_Close(db);
    return days;
  }

  // The session only points at the profile, so the profile must outlive it. Callers give back the
  // tables a report leaves in it with ReleaseSessionTables.
  std::unique_ptr<ReportSession> NewSession(AnalysisProfile* p) {
    auto session = std::make_unique<ReportSession>();
    session->profile = p;
    SessionFolders folders = Engine_SessionFolders(Engine_DataFolder());
    snprintf(session->upperFolder, sizeof session->upperFolder, "%s", folders.parent.c_str());
    snprintf(session->topFolder, sizeof session->topFolder, "%s", folders.grandparent.c_str());
    snprintf(session->reportPath, sizeof session->reportPath, "%s", folders.data.c_str());
    return session;
  }
};

void OdbcMirror::DaysAndReportMatchTheFileDatabase() {
  Update(mirror);
  Update(files);
  std::vector<Tables> fromFiles = LoadDays(files), fromMirror = LoadDays(mirror);
  // At least three rather than exactly three, because the last two log lines fall on a fourth day.
  // The day count only has to agree between the two stores.
  ASSERT_GE(fromFiles.size(), kDays);
  ASSERT_EQ(fromFiles.size(), fromMirror.size());
  for (size_t d = 0; d < fromFiles.size(); ++d) {
    SCOPED_TRACE("day " + std::to_string(d));
    ExpectSameDay(fromFiles[d]->Template, fromMirror[d]->Template);
  }
  // Two empty days would also compare equal; this makes sure the first one really holds hits.
  EXPECT_GT(fromMirror[0]->Template.TodaysHits, 0u);
  // The log reaches every kind of row.
  odbctest::Connection check(connect);
  // A table without rows would mean the comparison above never tested it. Scalar gives -1 for a
  // table that does not exist, so that fails here as well.
  for (const char* table : {"VXLogSearchEngine", "VXLogSearchKeyword", "VXServerCounts", "VXLogTopNameTable",
                            "VXLogDoubleIntervalTable", "VXLogSortIndexTable"})
    EXPECT_GT(check.Scalar(std::string("SELECT COUNT(*) FROM ") + table), 0) << table;

  // The report over all days: the same merged tables, field for field.
  auto a = NewSession(files), b = NewSession(mirror);
  ASSERT_EQ(BuildRealtimeReport(files, "files", kDay, kDay + kDays * 86400, "a.htm", "", a.get(), &files->Servers,
                                nullptr, 0),
            kBuildDone);
  ASSERT_EQ(BuildRealtimeReport(mirror, "mirror", kDay, kDay + kDays * 86400, "b.htm", "", b.get(),
                                &mirror->Servers, nullptr, 0),
            kBuildDone);
  auto* ta = static_cast<AnalysisTables*>(a->tables);
  auto* tb = static_cast<AnalysisTables*>(b->tables);
  // The merged totals are compared byte for byte first; ExpectSameDay then follows the pointers,
  // which such a comparison cannot do.
  EXPECT_EQ(memcmp(&ta->Template, &tb->Template, TEMPLATE_TABLE_COMMON_BYTES), 0);
  ExpectSameDay(ta->Template, tb->Template);
  for (auto* t : {ta, tb}) FreeTemplateTables(&t->Template);
  ReleaseSessionTables(a.get());
  ReleaseSessionTables(b.get());
}

void OdbcMirror::TablesAreCreatedOnceAndDroppedWhole() {
  // SetUp created them: they exist now, and creating again reports that.
  EXPECT_EQ(RIR_DoODBCTablesExist(mirror), 1);
  EXPECT_EQ(RIR_CreateODBCTables(mirror), 0);
  odbctest::Connection check(connect);
  // The answer 0 means the table is there and empty; after the drop below the same query gives -1.
  // The two values tell a kept table from a dropped one.
  EXPECT_EQ(check.Scalar("SELECT COUNT(*) FROM VXServerCounts"), 0);
  // Only a profile that mirrors to ODBC owns the tables its ODBCBrisklane
  // names: a file database or none leaves them.
  RIR_DeleteODBCDatabase(files);
  files->BrisklaneFlag = BRISKLANE_NONE;
  RIR_DeleteODBCDatabase(files);
  EXPECT_EQ(check.Scalar("SELECT COUNT(*) FROM VXServerCounts"), 0);
  RIR_DeleteODBCDatabase(mirror);
  EXPECT_EQ(check.Scalar("SELECT COUNT(*) FROM VXServerCounts"), -1);
  // On an empty data source the test creates them and says they were not there.
  EXPECT_EQ(RIR_DoODBCTablesExist(mirror), 0);
  EXPECT_EQ(RIR_DoODBCTablesExist(mirror), 1);
}

void OdbcMirror::DayListGrowsAtBothEndsAndWalksInOrder() {
  const uint32_t mar10 = 1710028800;  // 2024-03-10 00:00:00 UTC
  MasterDB* db = MasterDB_Open(mirror, "mirror", mar10, mar10 + 3 * 86400 - 1, 1);
  ASSERT_NE(db, nullptr);
  MasterDB_Close(db);
  // The list already holds 3 days. This range begins 2 days earlier and ends 2 days later, which
  // makes 7. The 5 extra seconds show that a start within a day still yields a record beginning at
  // midnight.
  db = MasterDB_Open(mirror, "mirror", mar10 - 2 * 86400 + 5, mar10 + 5 * 86400 - 1, 1);
  ASSERT_NE(db, nullptr);
  std::vector<uint32_t> starts;
  MasterRecord record{};
  while (MasterDB_ReadRecord(db, &record)) {
    starts.push_back(record.StartTime);
    // The end of a day is inclusive: 86399 seconds after its start, one before the next midnight.
    // A CurrentTime of 0 marks a day that nothing has been written to yet.
    EXPECT_EQ(record.EndTime, record.StartTime + 86399);
    EXPECT_EQ(record.CurrentTime, 0u);
  }
  ASSERT_EQ(starts.size(), 7u);
  for (size_t i = 0; i < starts.size(); ++i) EXPECT_EQ(starts[i], mar10 - 2 * 86400 + i * 86400);
  // Reading past the last day keeps answering 0; it does not start over.
  EXPECT_EQ(MasterDB_ReadRecord(db, &record), 0);

  // A rewritten day is updated in place; the walk goes on after it.
  MasterDB_SeekRecord(db, 3);
  ASSERT_EQ(MasterDB_ReadRecord(db, &record), 1);
  // Record 3, counted from 0, starts at mar10 - 2 days + 3 days = mar10 + 1 day. The rewrite
  // applies to the record just read, and the read after it must give mar10 + 2 days.
  record.CurrentTime = record.StartTime + 100;
  ASSERT_EQ(MasterDB_RewriteRecord(db, &record), 1);
  ASSERT_EQ(MasterDB_ReadRecord(db, &record), 1);
  EXPECT_EQ(record.StartTime, mar10 + 2 * 86400);
  // The open list reads the rewritten day back as written.
  MasterDB_SeekRecord(db, 3);
  ASSERT_EQ(MasterDB_ReadRecord(db, &record), 1);
  EXPECT_EQ(record.CurrentTime, mar10 + 86400 + 100);
  MasterDB_SeekRecord(db, 0);
  // Stepping back from the first record stays there, so the next read gives the first day again.
  MasterDB_StepBack(db);
  ASSERT_EQ(MasterDB_ReadRecord(db, &record), 1);
  EXPECT_EQ(record.StartTime, starts[0]);
  MasterDB_Close(db);

  odbctest::Connection check(connect);
  // Still 7 rows: the rewrite changed its row and added none. This is read over a separate
  // connection, so it shows what really reached the database.
  EXPECT_EQ(check.Scalar("SELECT COUNT(*) FROM VXLogMasterTable"), 7);
  EXPECT_EQ(check.Scalar("SELECT CurrentTime FROM VXLogMasterTable WHERE StartTime = " + std::to_string(mar10 + 86400)),
            static_cast<long>(mar10 + 86400 + 100));
}

// The context handed to the row hook. The hook gets only an untyped pointer and a row count, so
// everything it needs to break a write travels in here.
struct Breaker {
  uint32_t atRow;
  bool postgres;
  std::string connect;
  long backend = 0;   // 0: every client backend but the killer's own
  bool stop = false;  // the host asks to stop instead
  // Set once the break has happened. It stops PostgreSQL backends from being ended a second time,
  // and lets a test prove that the write got as far as atRow.
  bool fired = false;
};

// Breaks the write at a row: PostgreSQL loses its server process for real,
// SQLite fails the row; or the host starts answering stop.
bool BreakAt(void* context, uint32_t rows) {
  auto* b = static_cast<Breaker*>(context);
  // True lets the write go on, false fails the row. With atRow 40 every call reporting fewer than
  // 40 rows passes, so the break comes after rows of the day have already been written.
  if (rows < b->atRow) return true;
  if (b->stop) {
    // The row itself succeeds; the write ends only because HostProgress answers 7 from now on.
    b->fired = g_hostSaysStop = true;
    return true;
  }
  if (!b->postgres) {
    b->fired = true;
    return false;
  }
  // One round of ending backends is enough. With backend 0 a further round would also cut
  // connections opened since then.
  if (b->fired) return true;
  b->fired = true;
  odbctest::Connection killer(b->connect);
  killer.Execute(b->backend ? "SELECT pg_terminate_backend(" + std::to_string(b->backend) + ")"
                            : std::string("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE pid <> "
                                          "pg_backend_pid() AND backend_type = 'client backend'"));
  // The hook reports success, so the engine finds out about the lost connection from its own next
  // statement, as it would in real use.
  return true;
}

void OdbcMirror::BrokenWriteLeavesThePreviousDayWhole() {
  Update(mirror);
  std::vector<Tables> before = LoadDays(mirror);
  ASSERT_GE(before.size(), 1u);
  odbctest::Connection check(connect);
  std::string day = " WHERE StartTime = " + std::to_string(kDay);
  // The row count before any rewriting. Both the successful and the broken write below have to
  // come back to exactly this number.
  long nameRows = check.Scalar("SELECT COUNT(*) FROM VXLogNameTable" + day);
  ASSERT_GT(nameRows, 0);

  // Written again whole, the day keeps one set of rows.
  MasterDB* db = MasterDB_Open(mirror, "mirror", kDay, kDay + kDays * 86400 - 1, 1);
  ASSERT_NE(db, nullptr);
  MasterRecord record{};
  ASSERT_EQ(MasterDB_ReadRecord(db, &record), 1);
  Tables day0 = NewTables();
  ASSERT_EQ(LoadIntervalFile(&record, db, day0.get()), kIntervalLoaded);
  // Saving a day that is already stored must replace its rows; if they were merely added, the
  // count below would double.
  EXPECT_EQ(SaveIntervalData(&record, db, day0.get()), kIntervalSaved);
  EXPECT_EQ(check.Scalar("SELECT COUNT(*) FROM VXLogNameTable" + day), nameRows);

  // Broken off in the middle, the write leaves the old rows.
  ASSERT_EQ(LoadIntervalFile(&record, db, day0.get()), kIntervalLoaded);
  Breaker breaker{40, postgres_, connect};
  // The check connection has to survive the break, so only the mirror's own server process may be
  // ended. Its process id is asked for over the mirror's connection, as no other could tell it.
  if (breaker.postgres) {
    OdbcStatement stmt;
    ASSERT_TRUE(stmt.Alloc(MirrorOf(db)->dbc));
    SQLINTEGER pid = 0;
    SQLLEN ind = 0;
    // SQLFetch stores the column into pid, so the binding has to come before it. The return codes
    // are not looked at: if any step fails, pid stays 0 and the assertion below stops the test,
    // because 0 would mean every backend.
    Odbc().SQLBindCol(stmt.get(), 1, SQL_C_SLONG, &pid, 0, &ind);
    Odbc().SQLExecDirect(stmt.get(), reinterpret_cast<SQLCHAR*>(const_cast<char*>("SELECT pg_backend_pid()")), SQL_NTS);
    Odbc().SQLFetch(stmt.get());
    breaker.backend = pid;
    ASSERT_GT(pid, 0);
  }
  OdbcMirror_SetRowHook(BreakAt, &breaker);
  long current = check.Scalar("SELECT CurrentTime FROM VXLogMasterTable" + day);
  // The new time differs from the stored one, so the last check of this test can tell whether the
  // master row was changed by the write that failed.
  record.CurrentTime = record.StartTime + 12345;
  EXPECT_EQ(SaveIntervalData(&record, db, day0.get()), kIntervalOdbcError);
  OdbcMirror_SetRowHook(nullptr, nullptr);
  EXPECT_TRUE(breaker.fired);
  // The days are then read through a newly opened list, so they come from the database and not
  // from the broken connection.
  MasterDB_Close(db);

  std::vector<Tables> after = LoadDays(mirror);
  ASSERT_EQ(after.size(), before.size());
  ExpectSameDay(before[0]->Template, after[0]->Template);
  EXPECT_EQ(check.Scalar("SELECT COUNT(*) FROM VXLogNameTable" + day), nameRows);
  EXPECT_EQ(check.Scalar("SELECT CurrentTime FROM VXLogMasterTable" + day), current);
}

// A data source owes no order to rows read without ORDER BY: a visitor's
// path, stored and then put back in the table in another order, reads back
// step for step.
void OdbcMirror::PathStepsKeepTheirOrderWhateverOrderRowsComeBackIn() {
  Update(mirror);
  // Neither rising nor falling, and without repeats. The shuffle below stores the rows as 9, 7, 5,
  // 3, 1, so only a stored position can bring back 7, 3, 9, 1, 5.
  const uint32_t path[] = {7, 3, 9, 1, 5};
  MasterDB* db = MasterDB_Open(mirror, "mirror", kDay, kDay + kDays * 86400 - 1, 1);
  ASSERT_NE(db, nullptr);
  MasterRecord record{};
  ASSERT_EQ(MasterDB_ReadRecord(db, &record), 1);
  Tables day = NewTables();
  ASSERT_EQ(LoadIntervalFile(&record, db, day.get()), kIntervalLoaded);
  SummaryTable* users = day->Template.TopUsersPtr;
  ASSERT_NE(users, nullptr);
  uint32_t at = 0;
  auto hasEntries = [](const NameTable* item) {
    // The count must exceed VISITOR_PATH_ENTRY for that entry to exist; it is used as an index
    // just below.
    return item && item->vxTopNames && item->vxTopNamesCount > VISITOR_PATH_ENTRY;
  };
  while (at < users->vxCount && !hasEntries(users->ItemArray[at])) ++at;
  ASSERT_LT(at, users->vxCount) << "no visitor with detail entries";
  TopNameTable& steps = static_cast<TopNameTable*>(users->ItemArray[at]->vxTopNames)[VISITOR_PATH_ENTRY];
  // The old array is freed and the new one comes from malloc, because the day's tables own it from
  // here on and release it with the rest. count is the number of steps, not bytes.
  free(steps.values);
  steps.pathSteps = static_cast<uint32_t*>(malloc(sizeof path));
  memcpy(steps.pathSteps, path, sizeof path);
  steps.count = 5;
  ASSERT_EQ(SaveIntervalData(&record, db, day.get()), kIntervalSaved);
  MasterDB_Close(db);

  odbctest::Connection check(connect);
  ASSERT_TRUE(check.Execute("CREATE TABLE vxshuffle AS SELECT * FROM VXLogTopNameTable"));
  ASSERT_TRUE(check.Execute("DELETE FROM VXLogTopNameTable"));
  // Puts the same rows back in falling order of value. SELECT * is enough, since the copy was made
  // from this table and has its columns in the same order.
  ASSERT_TRUE(check.Execute("INSERT INTO VXLogTopNameTable SELECT * FROM vxshuffle ORDER BY TopNameValue DESC"));
  ASSERT_TRUE(check.Execute("DROP TABLE vxshuffle"));

  std::vector<Tables> days = LoadDays(mirror);
  ASSERT_FALSE(days.empty());
  const NameTable* visitor = days[0]->Template.TopUsersPtr->ItemArray[at];
  ASSERT_TRUE(visitor && visitor->vxTopNames);
  const TopNameTable& back = static_cast<const TopNameTable*>(visitor->vxTopNames)[VISITOR_PATH_ENTRY];
  // Fatal, because the next line reads five steps whatever the count says.
  ASSERT_EQ(back.count, 5);
  EXPECT_EQ(std::vector<uint32_t>(back.pathSteps, back.pathSteps + 5), std::vector<uint32_t>(path, path + 5));
}

// A mirror made before the order column: written and read as before, in
// the order the data source returns the rows.
void OdbcMirror::AMirrorWithoutTheOrderColumnIsWrittenAndReadAsBefore() {
  {
    // The block ends this connection before the updates start, so the mirror meets a table that
    // already has the old layout.
    odbctest::Connection check(connect);
    ASSERT_TRUE(check.Execute("DROP TABLE VXLogTopNameTable"));
    // Four columns and none for a position. SetUp made the current layout, so it has to be dropped
    // first.
    ASSERT_TRUE(check.Execute("CREATE TABLE VXLogTopNameTable (StartTime integer, NameTableIndex integer, "
                              "NameTableType integer, TopNameValue integer)"));
  }
  Update(mirror);
  Update(files);
  std::vector<Tables> fromFiles = LoadDays(files), fromMirror = LoadDays(mirror);
  ASSERT_GE(fromFiles.size(), kDays);
  ASSERT_EQ(fromFiles.size(), fromMirror.size());
  for (size_t d = 0; d < fromFiles.size(); ++d) {
    SCOPED_TRACE("day " + std::to_string(d));
    ExpectSameDay(fromFiles[d]->Template, fromMirror[d]->Template);
  }
  odbctest::Connection check(connect);
  // Rows in the old table prove that the entries were written to it, not left out for want of the
  // column.
  EXPECT_GT(check.Scalar("SELECT COUNT(*) FROM VXLogTopNameTable"), 0);
}

// A real-time pass whose mirror write breaks off ends there, with the day
// as it was: a lost connection is one shown error and a failed pass (not a
// pass to repeat at once), a stop is a cancel. The next pass writes the day.
void OdbcMirror::ABrokenWriteEndsTheUpdatePass() {
  // Each case gives the kind of break, the answer expected from one pass and the number of errors
  // shown. Both run against the same empty mirror, so the first must leave nothing behind for the
  // second.
  const struct {
    const char* name;
    bool stop;
    DWORD answer;
    int errors;
  } cases[] = {
      {"connection lost", false, REALTIME_UP_TO_DATE, 1},
      {"host says stop", true, REALTIME_CANCELLED, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Breaker breaker{40, postgres_, connect};
    breaker.stop = c.stop;
    OdbcMirror_SetRowHook(BreakAt, &breaker);
    g_errors = 0;
    g_lastError.clear();
    DWORD answer = RIR_UpdateRealtime(&host, mirror, HostProgress);
    OdbcMirror_SetRowHook(nullptr, nullptr);
    // Lowered before anything else runs, as the flag is global and would cancel whatever pass is
    // given HostProgress next.
    g_hostSaysStop = false;
    EXPECT_TRUE(breaker.fired);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(g_errors, c.errors) << g_lastError;
    if (postgres_ && !c.stop) {
      // SQLSTATE class 08 stands for connection errors, so the message must name the lost
      // connection and not some later failure. On SQLite the hook fails the row and there is no
      // such state.
      EXPECT_NE(g_lastError.find(": 08"), std::string::npos) << g_lastError;
    }

    // Opened only after the break: this breaker names no backend, so it ends every other client
    // connection, and one opened earlier would be lost with them.
    odbctest::Connection check(connect);
    // The broken day was the first to be written, so no name rows at all may remain, and no day
    // may claim a CurrentTime.
    EXPECT_EQ(check.Scalar("SELECT COUNT(*) FROM VXLogNameTable"), 0);
    EXPECT_EQ(check.Scalar("SELECT COUNT(*) FROM VXLogMasterTable WHERE CurrentTime <> 0"), 0);
  }

  // The report builder fills incomplete days the same way: it ends at the
  // failed day with a database error, not as cancelled nor on to more days.
  {
    Breaker breaker{40, postgres_, connect};
    OdbcMirror_SetRowHook(BreakAt, &breaker);
    g_errors = 0;
    auto session = NewSession(mirror);
    EXPECT_EQ(BuildRealtimeReport(mirror, "mirror", kDay, kDay + kDays * 86400, "b.htm", "", session.get(),
                                  &mirror->Servers, nullptr, 0),
              kBuildDatabaseError);
    OdbcMirror_SetRowHook(nullptr, nullptr);
    EXPECT_TRUE(breaker.fired);
    EXPECT_EQ(g_errors, 1) << g_lastError;
    ReleaseSessionTables(session.get());
  }

  // The same profile is used again without any repair. A full match with the file database shows
  // that the broken passes neither lost days nor left rows behind.
  Update(mirror);
  Update(files);
  std::vector<Tables> fromFiles = LoadDays(files), fromMirror = LoadDays(mirror);
  ASSERT_GE(fromFiles.size(), kDays);
  ASSERT_EQ(fromFiles.size(), fromMirror.size());
  for (size_t d = 0; d < fromFiles.size(); ++d) {
    SCOPED_TRACE("day " + std::to_string(d));
    ExpectSameDay(fromFiles[d]->Template, fromMirror[d]->Template);
  }
}

enginetest::ProgramFolder* OdbcMirror::program = nullptr;

// GoogleTest builds fixtures without arguments, so each data source needs a class of its own to
// pass its flag. The tests below call the shared bodies of the base class, and the names show
// which data source failed.
class SqliteMirror : public OdbcMirror {
 protected:
  SqliteMirror() : OdbcMirror(false) {}
};
class PostgresMirror : public OdbcMirror {
 protected:
  PostgresMirror() : OdbcMirror(true) {}
};

TEST_F(SqliteMirror, DaysAndReportMatchTheFileDatabase) { DaysAndReportMatchTheFileDatabase(); }
TEST_F(SqliteMirror, TablesAreCreatedOnceAndDroppedWhole) { TablesAreCreatedOnceAndDroppedWhole(); }
TEST_F(SqliteMirror, DayListGrowsAtBothEndsAndWalksInOrder) { DayListGrowsAtBothEndsAndWalksInOrder(); }
TEST_F(SqliteMirror, BrokenWriteLeavesThePreviousDayWhole) { BrokenWriteLeavesThePreviousDayWhole(); }
TEST_F(SqliteMirror, ABrokenWriteEndsTheUpdatePass) { ABrokenWriteEndsTheUpdatePass(); }
TEST_F(SqliteMirror, PathStepsKeepTheirOrderWhateverOrderRowsComeBackIn) {
  PathStepsKeepTheirOrderWhateverOrderRowsComeBackIn();
}
TEST_F(SqliteMirror, AMirrorWithoutTheOrderColumnIsWrittenAndReadAsBefore) {
  AMirrorWithoutTheOrderColumnIsWrittenAndReadAsBefore();
}

// A mirror that an outside tool left short of search detail rows: the days
// are unreadable, not a crash while the half-read day is freed.
TEST_F(SqliteMirror, ADayShortOfItsSearchDetailsIsUnreadable) {
  Update(mirror);
  // The temporary connection closes at the end of the statement, before the mirror is opened for
  // reading.
  odbctest::Connection(connect).Execute("DELETE FROM VXLogSearchKeyword");
  MasterDB* db = MasterDB_Open(mirror, mirror->szFileName, kDay, kDay + kDays * 86400 - 1, 1);
  ASSERT_NE(db, nullptr);
  MasterRecord record{};
  MasterDB_SeekRecord(db, 0);
  int unreadable = 0;
  while (MasterDB_ReadRecord(db, &record)) {
    Tables day = NewTables();
    if (LoadIntervalFile(&record, db, day.get()) != kIntervalLoaded) ++unreadable;
  }
  MasterDB_Close(db);
  // More than none, rather than all: a day without search details has nothing missing and may
  // still load.
  EXPECT_GT(unreadable, 0);
}

TEST_F(PostgresMirror, DaysAndReportMatchTheFileDatabase) { DaysAndReportMatchTheFileDatabase(); }
TEST_F(PostgresMirror, TablesAreCreatedOnceAndDroppedWhole) { TablesAreCreatedOnceAndDroppedWhole(); }
TEST_F(PostgresMirror, DayListGrowsAtBothEndsAndWalksInOrder) { DayListGrowsAtBothEndsAndWalksInOrder(); }
TEST_F(PostgresMirror, BrokenWriteLeavesThePreviousDayWhole) { BrokenWriteLeavesThePreviousDayWhole(); }
TEST_F(PostgresMirror, ABrokenWriteEndsTheUpdatePass) { ABrokenWriteEndsTheUpdatePass(); }
TEST_F(PostgresMirror, PathStepsKeepTheirOrderWhateverOrderRowsComeBackIn) {
  PathStepsKeepTheirOrderWhateverOrderRowsComeBackIn();
}

// The passes of one update write their days over one connection, and none
// is left open once the update ends.
TEST_F(PostgresMirror, AnUpdateKeepsOneConnectionUntilItEnds) {
  odbctest::Connection check(connect);
  // Counts client connections other than the one asking. It covers the whole cluster, so the test
  // needs to have the cluster to itself.
  const std::string others =
      " FROM pg_stat_activity WHERE backend_type = 'client backend' AND pid <> pg_backend_pid()";
  ASSERT_EQ(RIR_UpdateRealtime(&host, mirror, nullptr), DWORD(REALTIME_CALL_AGAIN));
  // Fatal, so that the query for the process id below is certain to have exactly one row to read.
  ASSERT_EQ(check.Scalar("SELECT COUNT(*)" + others), 1);
  const long kept = check.Scalar("SELECT pid" + others);
  ASSERT_EQ(RIR_UpdateRealtime(&host, mirror, nullptr), DWORD(REALTIME_CALL_AGAIN));
  EXPECT_EQ(check.Scalar("SELECT COUNT(*)" + others), 1);
  // The same process id means the same connection; a count of 1 alone would also fit one that was
  // closed and opened again.
  EXPECT_EQ(check.Scalar("SELECT pid" + others), kept);
  Update(mirror);
  // The server ends a closed connection's backend on its own time.
  long left = check.Scalar("SELECT COUNT(*)" + others);
  // Waits at most 50 times 100 ms, about 5 seconds, and stops as soon as no other backend is left.
  for (int i = 0; i < 50 && left != 0; ++i) {
    Sleep(100);
    left = check.Scalar("SELECT COUNT(*)" + others);
  }
  EXPECT_EQ(left, 0);
}

TEST(OdbcTexts, DoublesPasswordsAndIdentifiers) {
  vxtest::MessageBoxCatcher boxes;
  struct {
    double value;
    const char* text;
  } doubles[] = {{123.99, "123"}, {0.5, "0"}, {-7.9, "-7"}, {-0.4, "0"}, {4294967296.0, "4294967296"}, {1e30, ""}};
  for (const auto& c : doubles) EXPECT_EQ(FormatODBCDouble(c.value), c.text) << c.value;
  EXPECT_EQ(ParseODBCDouble("4294967296"), 4294967296.0);
  // Text that is not a number reads as 0, as does an empty one, so the empty text FormatODBCDouble
  // gives for 1e30 comes back as 0.
  EXPECT_EQ(ParseODBCDouble("none"), 0.0);
  EXPECT_EQ(ParseODBCDouble(""), 0.0);

  EXPECT_EQ(HideConnectionPasswords("DSN=web;UID=ann;PWD=s3cret;Port=5432"), "DSN=web;UID=ann;PWD=***;Port=5432");
  // A semicolon within braces belongs to the value, so the mask has to run to the closing brace;
  // stopping at the first semicolon would leave the rest of the password readable.
  EXPECT_EQ(HideConnectionPasswords("Driver={x};password={a;b};"), "Driver={x};password=***;");
  EXPECT_EQ(HideConnectionPasswords("no attributes here"), "no attributes here");

  EXPECT_EQ(QuoteIdentifier("visitors"), "\"visitors\"");
  // A dot is part of a name; a schema is a part of its own only when given as one.
  EXPECT_EQ(QuoteIdentifier("logs.2024"), "\"logs.2024\"");
  EXPECT_EQ(QuoteTableName("dbo", "visitors"), "\"dbo\".\"visitors\"");
  // Without a schema the name stands alone, with no leading dot or empty pair of quotes.
  EXPECT_EQ(QuoteTableName("", "logs.2024"), "\"logs.2024\"");
  // A quote inside the name is doubled, so the whole text remains one identifier and the statement
  // in it is never run.
  EXPECT_EQ(QuoteIdentifier("x\"; DROP TABLE t; --"), "\"x\"\"; DROP TABLE t; --\"");
}

}  // namespace
