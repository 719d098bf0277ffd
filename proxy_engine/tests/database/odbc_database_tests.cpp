// A proxy database kept in ODBC tables, against a SQLite file and a
// throw-away PostgreSQL cluster: the nine tables as other installations
// have them, the same real-time update giving the days and the report of
// the file database, a day written twice or broken off mid-write, the
// stored forms of links, labels and byte counts, and damaged rows.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "brokkan_db.h"
#include "brokkan_profile.h"
#include "brokkan_realtime.h"
#include "brokkan_register.h"
#include "odbc_api.h"
#include "odbc_test_util.h"
#include "proxy_database.h"
#include "proxy_date_order.h"
#include "proxy_odbc.h"
#include "proxy_realtime.h"
#include "proxy_tables.h"
#include "realtime_log.h"
#include "table_memory.h"
#include "vx_testkit.h"

namespace {

using realtime_log::kDay;
using realtime_log::kT0;
using realtime_log::Line;

// Bounds the update loop in GrowLog: an update that kept asking to be called again would fail the
// check after the loop instead of hanging the test.
constexpr int kPassLimit = 60;

// Texts the engine has sent to its error display, collected by Show. SetUp empties the list, and a
// test that expects an error empties it again just before the failing call, so that older texts
// cannot satisfy the check.
std::vector<std::string> g_shown;
void WINAPI Show(HWND, const char*, const char* text, UINT, UINT, BOOL) { g_shown.push_back(text ? text : ""); }
INT_PTR WINAPI Progress(DWORD_PTR, const char*, INT32, INT32, INT32) { return 0; }

bool Shown(const std::string& part) {
  return std::any_of(g_shown.begin(), g_shown.end(), [&](const std::string& s) { return s.find(part) != std::string::npos; });
}

// The nine tables as other installations' databases have them: columns in
// order, then the index's columns.
struct ExpectedTable {
  const char* name;
  const char* columns;
  const char* index;
};
// The order matters: RowCounts returns its counts in this order, and the tests use them by
// position, such as rows[2] for the summary table and rows[3] for the name table. Names are
// compared in lower case, because PostgreSQL folds unquoted names.
const ExpectedTable kExpected[] = {
    {"VXProxMasterTable", "StartTime CurrentTime EndTime Today", "StartTime"},
    {"VXProxTemplateTable",
     "StartTime TodayDateTime Today TodaysHits TodaysUsers UserSessionsTimeCount UserSessionsTime DocumentHits "
     "Failed1000 Failed10061 Failed10065 Failed11001 Failed500 Failed501 Failed502 Failed503 Failed504 Failed505 "
     "Failed400 Failed401 Failed402 Failed403 Failed404 Failed405 Failed406 Failed407 TopTablesCount TopTablesPtr "
     "TopUsersPtr",
     "StartTime"},
    {"VXProxSummaryTable",
     "StartTime SummaryTableType TopCount vxCount DeleteCount DeleteListHead DateListHead DateListTail "
     "TopTableListHead TopTableListTail ChunkSize SortIndexCount",
     "StartTime SummaryTableType"},
    {"VXProxNameTable",
     "StartTime SummaryTableType vxArrayOrder vxOverflow vxTopFlag vxDeleted vxPrevLink vxNextLink vxLastDateTime "
     "vxOriginalIndex vxTotalByHits vxTotalByUsers vxNonCachedTotalByHits vxTotalBytes vxLastPageWasForm "
     "vxLastPageTime vxLastPageEntryItem vxTimeOnPages vxTimeOnPagesCount vxTopNamesCount vxString vxBanned "
     "vxUserCount vxUserAllocCount vxAuthUserCount vxAuthUserAllocCount vxSiteCount vxSiteAllocCount",
     "StartTime SummaryTableType"},
    {"VXProxTopNameTable", "StartTime NameTableIndex NameTableType TopNameValue",
     "StartTime NameTableIndex NameTableType"},
    {"VXProxUserOnSite",
     "StartTime vxTableNumber vxUserNameTableIndex vxUserNameTableSiteArrayIndex vxSiteNameTableUsersArrayIndex "
     "vxHits vxSessions vxBytes vxTime vxLastTime vxFirstTime vxOpen vxSite vxUser",
     "StartTime vxTableNumber vxUserNameTableIndex vxUserNameTableSiteArrayIndex"},
    {"VXProxDwordIntervalTable", "StartTime SummaryTableType vxArrayOrder DataType IntervalNumber intervalValue",
     "StartTime SummaryTableType vxArrayOrder DataType"},
    {"VXProxDoubleIntervalTable", "StartTime SummaryTableType vxArrayOrder DataType IntervalNumber intervalValue",
     "StartTime SummaryTableType vxArrayOrder DataType"},
    {"VXProxSortIndexTable", "StartTime SummaryTableType vxArrayOrder SortIndex", "StartTime SummaryTableType"},
};

std::string Lower(std::string s) {
  // tolower is undefined for negative values, which a plain char can hold, hence the cast to
  // unsigned char.
  for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}

// Texts of the first column of every row of a query, lower-cased.
std::vector<std::string> Column(SQLHDBC dbc, const std::string& sql) {
  // A statement that cannot be allocated or run gives an empty list, the same answer as a query
  // without rows.
  std::vector<std::string> out;
  OdbcStatement stmt;
  if (!stmt.Alloc(dbc)) return out;
  // The bound buffer is refilled by each fetch, so the text is copied out before the next one. 300
  // bytes hold the widest label column, varchar(250), with its terminator.
  char text[300] = {};
  SQLLEN ind = 0;
  Odbc().SQLBindCol(stmt.get(), 1, SQL_C_CHAR, text, sizeof text, &ind);
  if (!OdbcOk(Odbc().SQLExecDirect(stmt.get(), reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS)))
    return out;
  while (OdbcOk(Odbc().SQLFetch(stmt.get()))) out.push_back(Lower(ind == SQL_NULL_DATA ? "" : text));
  return out;
}

// Joins with single spaces, the form in which kExpected lists its columns, so a wrong order shows
// up as a plain text difference.
std::string Words(const std::vector<std::string>& list) {
  std::string out;
  for (const std::string& s : list) out += (out.empty() ? "" : " ") + s;
  return out;
}

enum class Source { kSqlite, kPostgres };

// Each test runs once for every Source value. SetUp gives it a temporary program folder, a
// registered engine and a data source without the tables; Profile and GrowLog then build databases
// in it, and LoadDay, SaveDay and RowCounts look at single days. Any RowCounts call connects on
// its own, apart from the engine.
class ProxyOdbc : public ::testing::TestWithParam<Source> {
 protected:
  void SetUp() override {
    g_shown.clear();
    if (GetParam() == Source::kPostgres) {
      connect_ = odbctest::PostgresConnect(VX_PG_STATE_DIR);
      ASSERT_FALSE(connect_.empty()) << "the PostgreSQL cluster is not running";
    } else {
      // The SQLite file lies in the test's own temporary folder, while the PostgreSQL tests share
      // one cluster; dropping the tables at the end of SetUp gives both the same start.
      connect_ = odbctest::SqliteConnect(program.file("prox.sqlite"));
    }
    const std::string anchor = program.file("anchor.dll");
    CopyFileA(vxtest::test_bin_file("fake_ftp\\FTP4W32.DLL").c_str(), anchor.c_str(), FALSE);
    anchor_ = LoadLibraryA(anchor.c_str());
    ASSERT_NE(anchor_, nullptr);
    DWORD network = 0;
    // The anchor's module handle tells the engine where its program folder is, so the vxm_prox
    // folders are made under program. Profile puts its logs there, which is why registration comes
    // before any profile.
    slot_ = RIR_Register(60, 17742, nullptr, &network, anchor_, GetModuleHandleA(nullptr), 0, nullptr, Show);
    ASSERT_GE(slot_, 0);
    // Each test starts from a data source without the tables.
    ProxODBC_ConnectAndDrop(connect_.c_str());
  }
  // GoogleTest calls this even when an ASSERT in SetUp has failed, so slot_ and anchor_ are tested
  // before use. The row hook belongs to the whole process and has to be cleared, or it would reach
  // into the next test. Profiles go before the engine is deregistered, and the anchor module,
  // whose handle the registration was given, goes last.
  void TearDown() override {
    MasterDB_CloseCurrent();
    ProxODBC_SetRowHook(nullptr, nullptr);
    for (ProxyProfile* p : profiles_) {
      FileInfo_CloseAll(&p->logSources);
      ProxyProfile_Free(p);
    }
    if (slot_ >= 0) RIR_DeRegister(slot_);
    if (anchor_) FreeLibrary(anchor_);
  }

  ProxyProfile* Profile(const std::string& logName, WORD brisklane, const std::string& connect = "") {
    ProxyProfile* p = ProxyProfile_New();
    // The profile is recorded before anything is checked, so TearDown frees it even when
    // CreateProxyProfile fails.
    profiles_.push_back(p);
    snprintf(p->LogFilePath, sizeof p->LogFilePath, "%s", program.file("vxm_prox\\datfiles\\" + logName).c_str());
    snprintf(p->ODBCBrisklane, sizeof p->ODBCBrisklane, "%s", connect.c_str());
    p->DNSLookup = 0;
    p->RealtimeAnalysis = 1;
    p->Brisklane = brisklane;
    // EXPECT and not ASSERT, because GoogleTest's ASSERT macros can only be used in functions that
    // return void.
    EXPECT_EQ(CreateProxyProfile(p), 0);
    return p;
  }

  // The growing log of the real-time tests, a day and a half at a time,
  // into each profile; the passes run until there is nothing new.
  void GrowLog(const std::vector<ProxyProfile*>& profiles) {
    const std::vector<Line> lines = realtime_log::MakeLog();
    std::vector<size_t> cuts;
    // Each cut is the number of lines older than the step, which relies on the lines being in time
    // order. With lines at kT0, one day later and two days later, the first step at a day and a
    // half gives a cut of 2.
    for (uint32_t step = kT0 + kDay + kDay / 2; step < lines.back().at; step += kDay + kDay / 2) {
      size_t n = 0;
      while (n < lines.size() && lines[n].at < step) ++n;
      cuts.push_back(n);
    }
    cuts.push_back(lines.size() - 1);
    for (size_t cut : cuts)
      for (ProxyProfile* p : profiles) {
        // The log is rewritten from its beginning each time, with more lines than before. The
        // stream is a temporary, so it is flushed and closed at the end of this statement, before
        // the engine opens the file.
        std::ofstream(p->LogFilePath, std::ios::binary | std::ios::trunc) << realtime_log::Join(lines, 0, cut);
        // The date order is checked only while the profile has no first log time, so normally just
        // before its first update.
        if (p->firstLogTime == 0) {
          ASSERT_EQ(ProxCheckLogDateOrder(nullptr, p, p->LogFilePath), 1);
        }
        // Starting from the call-again answer makes the loop run at least once. It ends at the
        // first other answer or at the pass limit, and the check below accepts only "nothing new".
        DWORD answer = PROX_UPDATE_CALL_AGAIN;
        for (int passes = 0; answer == PROX_UPDATE_CALL_AGAIN && passes < kPassLimit; ++passes)
          answer = RIR_UpdateRealtime(7, p, Progress);
        ASSERT_EQ(answer, DWORD(PROX_UPDATE_NOTHING_NEW)) << p->name;
      }
  }

  std::vector<MasterRecord> Records(ProxyProfile* p) { return realtime_log::Records(p, 1); }

  // One stored day: its load answer, and its tables in *out.
  int LoadDay(ProxyProfile* p, const MasterRecord& record, ProxAnalysisTables** out) {
    // Opens the database anew for each load, so the day comes from what is stored and not from a
    // handle that wrote it. -1 means that the database did not open; otherwise the caller owns the
    // tables in *out and frees them.
    MasterDB* db = ProxMasterDB_Open(p, 0, 0, 1);
    if (!db) return -1;
    const int r = ProxLoadDay(db, record, out);
    MasterDB_Close(db);
    return r;
  }
  int SaveDay(ProxyProfile* p, const MasterRecord& record, const ProxAnalysisTables* tables) {
    MasterDB* db = ProxMasterDB_Open(p, 0, 0, 1);
    if (!db) return -1;
    const int r = ProxSaveDay(db, record, tables);
    MasterDB_Close(db);
    return r;
  }

  // The rows a day has in each of the nine tables.
  std::vector<long> RowCounts(uint32_t start) {
    // A connection apart from the engine's sees only committed rows, so the counts leave out
    // whatever a broken write had not committed.
    odbctest::Connection c(connect_);
    std::vector<long> counts;
    for (const ExpectedTable& t : kExpected)
      counts.push_back(c.Scalar(std::string("SELECT COUNT(*) FROM ") + t.name + " WHERE StartTime = " +
                                std::to_string(start)));
    return counts;
  }

  realtime_log::Totals DatabaseReport(ProxyProfile* p) {
    ProxRealtimeRequest request;
    request.logSource = p->LogFilePath;
    // From 0 to 0xFFFFFFFF is the whole range of a 32-bit time, so no stored day falls outside the
    // report.
    request.start = 0;
    request.end = 0xFFFFFFFF;
    request.write = false;
    ProxAnalysisTables* tables = nullptr;
    request.tables = &tables;
    EXPECT_EQ(ProxBuildRealtimeReport(p, request), kProxBuildDone);
    // Without tables the totals are all defaults, so two failed reports would compare equal; the
    // test that compares them also checks that the hits are above 0.
    if (!tables) return {};
    realtime_log::Totals totals = realtime_log::Of(tables);
    ProxFreeAnalysisTables(tables, 1);
    return totals;
  }

  vxtest::TempFolder program;
  std::string connect_;
  HMODULE anchor_ = nullptr;
  short slot_ = -1;
  // Set from the engine's own connection before each broken write on PostgreSQL, and read by the
  // row hook that ends that session.
  long enginePid_ = 0;
  std::vector<ProxyProfile*> profiles_;
};

// A missing item and an item without a label both read as an empty text, so links can be compared
// without testing for null first.
std::string Label(const NameTable* item) { return item && item->vxString ? item->vxString : ""; }

// Two loads of one day hold the same tables, items, entries and links.
void ExpectSameDay(const ProxAnalysisTables* a, const ProxAnalysisTables* b) {
  const ProxTemplateTable &ta = a->Template, &tb = b->Template;
  EXPECT_STREQ(ta.Today, tb.Today);
  EXPECT_EQ(ta.TodaysHits, tb.TodaysHits);
  EXPECT_EQ(ta.TodaysUsers, tb.TodaysUsers);
  EXPECT_EQ(ta.UserSessionsTime, tb.UserSessionsTime);
  EXPECT_EQ(ta.DocumentHits, tb.DocumentHits);
  EXPECT_EQ(memcmp(ta.NewSessions, tb.NewSessions, sizeof ta.NewSessions), 0);
  EXPECT_EQ(memcmp(ta.Hits, tb.Hits, sizeof ta.Hits), 0);
  EXPECT_EQ(memcmp(ta.CachedHits, tb.CachedHits, sizeof ta.CachedHits), 0);
  EXPECT_EQ(memcmp(ta.InternetBytes, tb.InternetBytes, sizeof ta.InternetBytes), 0);
  EXPECT_EQ(memcmp(ta.FailedServer, tb.FailedServer, sizeof ta.FailedServer), 0);
  EXPECT_EQ(memcmp(ta.FailedClient, tb.FailedClient, sizeof ta.FailedClient), 0);
  // One round more than there are sections: the last one, with s equal to PROX_SectionCount,
  // compares the surf sessions, which are kept outside the array.
  for (uint32_t s = 0; s <= PROX_SectionCount; ++s) {
    const SummaryTable& x = s < PROX_SectionCount ? a->Sections[s] : a->SurfSessions;
    const SummaryTable& y = s < PROX_SectionCount ? b->Sections[s] : b->SurfSessions;
    const std::string at = "table " + std::to_string(s);
    // The arrays behind the table are compared by content further down, because two loads hold
    // them at different addresses. This check is fatal because the loops below index both tables
    // by the counts of x.
    ASSERT_EQ(memcmp(&x, &y, 44), 0) << at << " count " << x.vxCount << "/" << y.vxCount;
    // Deleted items keep their place in the array, so 5 live and 2 deleted items take positions 0
    // to 6. The sort index is compared for the live count only.
    const uint32_t used = x.vxCount + x.DeleteCount;
    if (used) {
      EXPECT_EQ(memcmp(x.SortIndex, y.SortIndex, x.vxCount * sizeof(uint32_t)), 0) << at;
    }
    for (uint32_t i = 0; i < used; ++i) {
      const ProxNameTable* p = ProxItem(&x, i);
      const ProxNameTable* q = ProxItem(&y, i);
      const std::string item = at + " item " + std::to_string(i);
      NameTableCommonRecord storedP, storedQ;
      // Raw items hold pointers that differ between two loads, so both are turned into their
      // stored form before the bytes are compared. Labels, entries and links are reached through
      // pointers and are compared separately.
      ItemToCommonRecord(*p, &storedP, true);
      ItemToCommonRecord(*q, &storedQ, true);
      ASSERT_EQ(memcmp(&storedP, &storedQ, sizeof storedP), 0) << item;
      EXPECT_EQ(Label(p), Label(q)) << item;
      // Fatal, because the loop below uses p's count to index the entries of q as well.
      ASSERT_EQ(p->vxTopNamesCount, q->vxTopNamesCount) << item;
      for (uint32_t e = 0; e < p->vxTopNamesCount; ++e) {
        const TopNameTable& m = static_cast<const TopNameTable*>(p->vxTopNames)[e];
        const TopNameTable& n = static_cast<const TopNameTable*>(q->vxTopNames)[e];
        ASSERT_EQ(m.count, n.count) << item << " entry " << e;
        // An entry is a set.
        std::vector<uint32_t> u(static_cast<const uint32_t*>(m.values), static_cast<const uint32_t*>(m.values) + m.count);
        std::vector<uint32_t> v(static_cast<const uint32_t*>(n.values), static_cast<const uint32_t*>(n.values) + n.count);
        std::sort(u.begin(), u.end());
        std::sort(v.begin(), v.end());
        EXPECT_EQ(u, v) << item << " entry " << e;
      }
      // Only the fields that the table's items carry.
      const ProxItemLinks pl = ProxLinksOf(x, *p), ql = ProxLinksOf(y, *q);
      ASSERT_EQ(pl.sites.count, ql.sites.count) << item;
      for (uint32_t j = 0; j < pl.sites.count; ++j) {
        // Links point into their own load, so the sites are compared by label. The user pointers
        // are compared directly instead: each link must lead back to the very item whose list it
        // stands in.
        const UserOnSite *l = pl.sites.links[j], *m = ql.sites.links[j];
        EXPECT_EQ(Label(l->site), Label(m->site)) << item << " link " << j;
        EXPECT_EQ(l->user, p);
        EXPECT_EQ(m->user, q);
        EXPECT_TRUE(l->vxHits == m->vxHits && l->vxSessions == m->vxSessions && l->vxBytes == m->vxBytes &&
                    l->vxTime == m->vxTime && l->vxLastTime == m->vxLastTime && l->vxFirstTime == m->vxFirstTime &&
                    l->vxOpen == m->vxOpen)
            << item << " link " << j;
      }
      // The site a user was last on has no column: nothing reads it from a stored day.
      const std::pair<const ProxLinkArray*, const ProxLinkArray*> sides[] = {{&pl.users, &ql.users},
                                                                             {&pl.authUsers, &ql.authUsers}};
      for (const auto& side : sides) {
        const ProxLinkArray &ps = *side.first, &qs = *side.second;
        ASSERT_EQ(ps.count, qs.count) << item;
        for (uint32_t k = 0; k < ps.count; ++k) {
          // The same link is seen here from the site's side: it must name this item as its site,
          // and both loads must list the users in the same order.
          EXPECT_EQ(ps.links[k]->site, p) << item;
          EXPECT_EQ(Label(ps.links[k]->user), Label(qs.links[k]->user)) << item << " user " << k;
        }
      }
    }
  }
}

TEST_P(ProxyOdbc, TablesAreCreatedAsStoredElsewhereAndOnlyOnce) {
  ProxyProfile* p = Profile("t.log", BRISKLANE_ODBC, connect_);
  // The first call makes the tables and answers 1. The second finds them there and answers 0.
  EXPECT_EQ(RIR_CreateODBCTables(p), 1);
  EXPECT_EQ(RIR_DoODBCTablesExist(p), 1);
  EXPECT_EQ(RIR_CreateODBCTables(p), 0);

  odbctest::Connection c(connect_);
  const bool pg = GetParam() == Source::kPostgres;
  for (const ExpectedTable& t : kExpected) {
    const std::string table = Lower(t.name);
    const std::string idx = "idx" + table;
    std::vector<std::string> columns, index;
    if (pg) {
      columns = Column(c.get(), "SELECT column_name FROM information_schema.columns WHERE table_name = '" + table +
                                    "' ORDER BY ordinal_position");
      // The join alone loses the order of the key. pg_index.indkey lists column numbers in key
      // order, so sorting by the position in it restores that order: for a key of "3 1", column 3
      // comes before column 1.
      index = Column(c.get(), "SELECT a.attname FROM pg_index i JOIN pg_class x ON x.oid = i.indexrelid "
                              "JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = ANY(i.indkey) "
                              "WHERE x.relname = '" + idx + "' ORDER BY array_position(i.indkey::int2[], a.attnum)");
    } else {
      columns = Column(c.get(), std::string("SELECT name FROM pragma_table_info('") + t.name + "') ORDER BY cid");
      index = Column(c.get(), std::string("SELECT name FROM pragma_index_info('IDX") + t.name + "') ORDER BY seqno");
    }
    EXPECT_EQ(Words(columns), Lower(t.columns)) << t.name;
    EXPECT_EQ(Words(index), Lower(t.index)) << t.name;
  }
  // Texts are declared with their widths.
  if (!pg) {
    // SQLite reports a column's type as it was declared, width included, so the text can be
    // compared directly once Column has lower-cased it.
    EXPECT_EQ(Column(c.get(), "SELECT type FROM pragma_table_info('VXProxNameTable') WHERE name = 'vxString'"),
              std::vector<std::string>{"varchar(250)"});
  }

  // Deleting the profile's database drops the nine tables.
  RIR_DeleteRealtimeDatabase(p);
  EXPECT_EQ(Column(c.get(), pg ? "SELECT tablename FROM pg_tables WHERE tablename LIKE 'vxprox%'"
                               : "SELECT name FROM sqlite_master WHERE name LIKE 'VXProx%'"),
            std::vector<std::string>{});

  // A connection that fails names no password.
  ProxyProfile* bad = Profile("u.log", BRISKLANE_ODBC, "DRIVER={No Such Driver};UID=me;PWD=hunter2;");
  EXPECT_EQ(ProxMasterDB_Open(bad, 0, 0, 1), nullptr);
  // Some text must have been shown, or the check that no text contains the password would pass
  // without proving anything.
  EXPECT_FALSE(g_shown.empty());
  EXPECT_FALSE(Shown("hunter2"));
}

// The same log into a file database and into the tables: every stored day
// loads the same from both, the reports over them agree, and the same day
// saved again leaves one set of rows.
TEST_P(ProxyOdbc, RealtimeUpdateStoresWhatTheFileDatabaseStores) {
  // Each profile has its own log and its own database, and GrowLog writes the same lines to both,
  // so any difference comes from the way the days are stored.
  ProxyProfile* files = Profile("files.log", BRISKLANE_FILES);
  ProxyProfile* odbc = Profile("odbc.log", BRISKLANE_ODBC, connect_);
  ASSERT_EQ(RIR_CreateODBCTables(odbc), 1);
  GrowLog({files, odbc});
  // The streamed text is evaluated only when the check fails, and then the list has a first
  // element.
  ASSERT_TRUE(g_shown.empty()) << g_shown.front();

  const std::vector<MasterRecord> fileDays = Records(files), odbcDays = Records(odbc);
  ASSERT_EQ(fileDays.size(), 5u);
  ASSERT_EQ(odbcDays.size(), fileDays.size());
  for (size_t d = 0; d < fileDays.size(); ++d) {
    EXPECT_EQ(odbcDays[d].StartTime, fileDays[d].StartTime);
    EXPECT_EQ(odbcDays[d].EndTime, fileDays[d].EndTime);
    EXPECT_EQ(odbcDays[d].CurrentTime, fileDays[d].CurrentTime);
    ProxAnalysisTables *a = nullptr, *b = nullptr;
    ASSERT_EQ(LoadDay(files, fileDays[d], &a), kIntervalLoaded);
    ASSERT_EQ(LoadDay(odbc, odbcDays[d], &b), kIntervalLoaded) << "day " << d;
    // A failed ASSERT in there returns only from ExpectSameDay, so both loads are still freed
    // below.
    ExpectSameDay(a, b);
    ProxFreeAnalysisTables(a, 0);
    ProxFreeAnalysisTables(b, 0);
  }

  const realtime_log::Totals x = DatabaseReport(files), y = DatabaseReport(odbc);
  // Guards the comparisons that follow: two empty reports would agree on everything.
  EXPECT_GT(x.hits, 0u);
  EXPECT_EQ(y.hits, x.hits);
  EXPECT_EQ(y.cached, x.cached);
  // The byte totals are sums of doubles, so a difference of a few units in the last place is
  // accepted.
  EXPECT_DOUBLE_EQ(y.bytes, x.bytes);
  EXPECT_EQ(y.serverErrors, x.serverErrors);
  EXPECT_EQ(y.clientErrors, x.clientErrors);
  EXPECT_EQ(y.counts, x.counts);
  EXPECT_EQ(y.shown, x.shown);
  EXPECT_EQ(y.users, x.users);
  EXPECT_EQ(y.sites, x.sites);

  const MasterRecord& day = odbcDays[1];
  const std::vector<long> rows = RowCounts(day.StartTime);
  // One master row, one template row, and a summary row for each section plus one for the surf
  // sessions.
  EXPECT_EQ(rows[0], 1);
  EXPECT_EQ(rows[1], 1);
  EXPECT_EQ(rows[2], static_cast<long>(PROX_SectionCount) + 1);
  ProxAnalysisTables* t = nullptr;
  ASSERT_EQ(LoadDay(odbc, day, &t), kIntervalLoaded);
  // Saving the loaded day again must replace its rows. If the old ones stayed, the counts would
  // grow, for instance to 2 master rows.
  EXPECT_EQ(SaveDay(odbc, day, t), kIntervalSaved);
  ProxFreeAnalysisTables(t, 0);
  EXPECT_EQ(RowCounts(day.StartTime), rows);
}

// A write broken off mid-day leaves the day and its master row as they
// were: by a failing row, and on PostgreSQL by the server ending the
// connection.
TEST_P(ProxyOdbc, BrokenWriteLeavesThePreviousDayWhole) {
  ProxyProfile* odbc = Profile("odbc.log", BRISKLANE_ODBC, connect_);
  ASSERT_EQ(RIR_CreateODBCTables(odbc), 1);
  GrowLog({odbc});
  const MasterRecord day = Records(odbc)[2];
  const std::vector<long> rows = RowCounts(day.StartTime);
  ProxAnalysisTables* before = nullptr;
  // These tables serve twice: they are what each broken write tries to save, and what the stored
  // day is compared with afterwards. They are therefore freed only after the last round.
  ASSERT_EQ(LoadDay(odbc, day, &before), kIntervalLoaded);

  // A break names the row at which it strikes and what happens there. When now answers false the
  // engine is told to stop at that row; when it answers true the write goes on.
  struct Break {
    uint32_t at;
    std::function<bool()> now;
  };
  // The row number is taken from the day's count of name rows, so it falls inside the write: 40
  // name rows would give a break at row 20, and at row 13 for the PostgreSQL case.
  std::vector<Break> breaks = {{static_cast<uint32_t>(rows[3] / 2), [] { return false; }}};
  if (GetParam() == Source::kPostgres) {
    // The server ends the engine's own session, found by its pid.
    breaks.push_back({static_cast<uint32_t>(rows[3] / 3), [this] {
                        // The engine's own session is in the middle of the write, so the order to
                        // end it has to come from a second connection. The boolean answer is cast
                        // to an integer because Scalar reads numbers; 1 means the signal was sent.
                        odbctest::Connection killer(connect_);
                        EXPECT_EQ(killer.Scalar("SELECT CAST(pg_terminate_backend(" + std::to_string(enginePid_) +
                                                ") AS integer)"),
                                  1);
                        return true;  // the write goes on into the closed connection
                      }});
  }
  for (Break& b : breaks) {
    // A new database handle for each round, since the connection of an earlier round may have been
    // ended by the server.
    MasterDB* db = ProxMasterDB_Open(odbc, 0, 0, 1);
    ASSERT_NE(db, nullptr);
    if (GetParam() == Source::kPostgres) {
      // The engine's connection answers its own pid.
      OdbcMirror* mirror = MirrorOf(db);
      // The query runs on the very connection the save will use, so the pid is the one of the
      // session to be ended. The statement is released at the end of this block, before the save
      // begins.
      OdbcStatement stmt;
      ASSERT_TRUE(stmt.Alloc(mirror->dbc));
      SQLINTEGER pid = 0;
      SQLLEN ind = 0;
      Odbc().SQLBindCol(stmt.get(), 1, SQL_C_SLONG, &pid, 0, &ind);
      char sql[] = "SELECT pg_backend_pid()";
      ASSERT_TRUE(OdbcOk(Odbc().SQLExecDirect(stmt.get(), reinterpret_cast<SQLCHAR*>(sql), SQL_NTS)));
      ASSERT_TRUE(OdbcOk(Odbc().SQLFetch(stmt.get())));
      enginePid_ = pid;
    }
    // The hook is a lambda without captures, so it reaches the current break through a static
    // variable. A static is initialised only once, so it is assigned separately in every round;
    // otherwise the second round would repeat the first break.
    static Break* current;
    current = &b;
    // Rows other than the chosen one pass at once, because the left side of the condition is
    // already true; now runs only when n equals the break's row.
    ProxODBC_SetRowHook([](void*, uint32_t n) { return n != current->at || current->now(); }, nullptr);
    MasterRecord newer = day;
    // The record to be saved differs from the stored one, so a master row changed in spite of the
    // failure would show up in the CurrentTime check below.
    newer.CurrentTime = day.EndTime + 1;
    g_shown.clear();
    EXPECT_EQ(ProxSaveDay(db, newer, before), kIntervalOdbcError);
    EXPECT_FALSE(g_shown.empty());
    // The hook is cleared before the checks, so no later write in this process meets the break.
    ProxODBC_SetRowHook(nullptr, nullptr);
    MasterDB_Close(db);

    EXPECT_EQ(RowCounts(day.StartTime), rows);
    EXPECT_EQ(Records(odbc)[2].CurrentTime, day.CurrentTime);
    ProxAnalysisTables* after = nullptr;
    ASSERT_EQ(LoadDay(odbc, day, &after), kIntervalLoaded);
    ExpectSameDay(before, after);
    ProxFreeAnalysisTables(after, 0);
  }
  ProxFreeAnalysisTables(before, 0);
}

// What the rows hold for links of -1, long labels and byte counts, and
// loads of damaged rows: each fails with 24, never a write outside a list.
TEST_P(ProxyOdbc, StoredFormsAndDamagedRows) {
  ProxyProfile* odbc = Profile("odbc.log", BRISKLANE_ODBC, connect_);
  ASSERT_EQ(RIR_CreateODBCTables(odbc), 1);
  GrowLog({odbc});
  const MasterRecord day = Records(odbc)[1];
  ProxAnalysisTables* t = nullptr;
  ASSERT_EQ(LoadDay(odbc, day, &t), kIntervalLoaded);
  // An item of a table without links: -1 links, a long label, odd bytes.
  uint32_t section = 0;
  // Looks for the first table that has at least two items and is not one of the three link tables.
  // Two are needed because the item at position 1 is changed. If none qualifies, section ends
  // equal to PROX_SectionCount and the check below stops the test.
  while (section < PROX_SectionCount &&
         (t->Sections[section].vxCount < 2 || section == PROX_TopVisitedSites || section == PROX_TopUsers ||
          section == PROX_TopAuthUsers))
    ++section;
  ASSERT_LT(section, PROX_SectionCount);
  ProxNameTable* item = ProxItem(&t->Sections[section], 1);
  item->vxPrevLink = -1;
  item->vxTotalBytes = 1234567.89;
  const std::string longLabel(300, 'x');
  item->vxString = CopyTableLabel(&t->Sections[section], longLabel.c_str());
  ASSERT_EQ(SaveDay(odbc, day, t), kIntervalSaved);

  odbctest::Connection c(connect_);
  // The item's position in its table is stored as vxArrayOrder, so position 1 of the section picks
  // out exactly the row of the changed item.
  const std::string where = " FROM VXProxNameTable WHERE StartTime = " + std::to_string(day.StartTime) +
                            " AND SummaryTableType = " + std::to_string(section) + " AND vxArrayOrder = 1";
  // A link of -1 is not stored as such: the column holds 268435453, and loading turns that back
  // into -1, as the read further down shows.
  EXPECT_EQ(c.Scalar("SELECT vxPrevLink" + where), 268435453);
  // The fraction is cut off, not rounded: 1234567.89 is stored as 1234567, where rounding would
  // give 1234568. The value is fetched as text, so its exact stored form is compared.
  EXPECT_EQ(Column(c.get(), "SELECT vxTotalBytes" + where), std::vector<std::string>{"1234567"});
  // The column is declared varchar(250) and takes 249 characters of the 300, and the label comes
  // back with that shorter length.
  EXPECT_EQ(Column(c.get(), "SELECT vxString" + where), std::vector<std::string>{std::string(249, 'x')});
  ProxAnalysisTables* back = nullptr;
  ASSERT_EQ(LoadDay(odbc, day, &back), kIntervalLoaded);
  const ProxNameTable* read = ProxItem(&back->Sections[section], 1);
  EXPECT_EQ(read->vxPrevLink, -1);
  EXPECT_EQ(read->vxTotalBytes, 1234567.0);
  EXPECT_EQ(Label(read), std::string(249, 'x'));
  ProxFreeAnalysisTables(back, 0);

  // Starts the WHERE clause that limits a damage to this day; each statement adds further
  // conditions with AND where it needs them.
  const std::string at = " WHERE StartTime = " + std::to_string(day.StartTime);
  struct Damage {
    const char* what;
    std::string sql;
    // With null here, only the failed load is checked and not the text shown for it.
    const char* message;  // shown on the error display, or null
  };
  // Each statement breaks one thing the loader depends on: a position or index beyond its list, a
  // link to a site that does not exist, or a missing table row. Adding 500 to the link positions
  // keeps them distinct within each user, so that case tests the range and not duplicates.
  const Damage damages[] = {
      {"interval 32", "UPDATE VXProxDwordIntervalTable SET IntervalNumber = 32" + at + " AND DataType = 4",
       "Illegal value for interval number."},
      {"item position", "UPDATE VXProxNameTable SET vxArrayOrder = 100000" + at + " AND vxArrayOrder = 0", nullptr},
      {"sort position",
       "UPDATE VXProxSortIndexTable SET vxArrayOrder = 99999" + at + " AND vxArrayOrder = 0",
       "Actual sort index count is larger than expected count."},
      {"sort entry", "UPDATE VXProxSortIndexTable SET SortIndex = 99999" + at, nullptr},
      {"list link", "UPDATE VXProxSummaryTable SET DateListHead = 5000" + at, nullptr},
      {"link position in site",
       "UPDATE VXProxUserOnSite SET vxSiteNameTableUsersArrayIndex = 9999" + at, nullptr},
      {"link position in user",
       "UPDATE VXProxUserOnSite SET vxUserNameTableSiteArrayIndex = vxUserNameTableSiteArrayIndex + 500" + at,
       nullptr},
      {"link site", "UPDATE VXProxUserOnSite SET vxSite = 'nowhere.invalid'" + at,
       "Could not find site when reading UserOnSite records"},
      {"missing table row", "DELETE FROM VXProxSummaryTable" + at + " AND SummaryTableType = 10", nullptr},
  };
  for (const Damage& d : damages) {
    // Saving the intact tables replaces all rows of the day, so the damage of the previous round
    // is gone and each load meets one kind of damage only.
    ASSERT_EQ(SaveDay(odbc, day, t), kIntervalSaved) << d.what;
    ASSERT_TRUE(c.Execute(d.sql)) << d.what;
    g_shown.clear();
    ProxAnalysisTables* damaged = nullptr;
    EXPECT_EQ(LoadDay(odbc, day, &damaged), kIntervalReadError) << d.what;
    // A failed load must hand back no tables, so there is nothing to free in this loop.
    EXPECT_EQ(damaged, nullptr) << d.what;
    if (d.message) {
      EXPECT_TRUE(Shown(d.message)) << d.what;
    }
  }
  ProxFreeAnalysisTables(t, 0);
}

INSTANTIATE_TEST_SUITE_P(Sources, ProxyOdbc, ::testing::Values(Source::kSqlite, Source::kPostgres),
                         [](const ::testing::TestParamInfo<Source>& info) {
                           return info.param == Source::kSqlite ? "SQLite" : "PostgreSQL";
                         });

}  // namespace
