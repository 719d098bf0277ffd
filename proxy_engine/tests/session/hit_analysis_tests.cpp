// The per-hit analysis through a report session: small proxy logs written
// here, pumped as the module pumps them, and every family of sections
// checked against figures worked out by hand from the lines. Look-ups are
// off, so nothing leaves the process.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "brokkan_profile.h"
#include "brokkan_register.h"
#include "brokkan_session.h"
#include "company_names.h"
#include "engine_settings.h"
#include "proxy_date_order.h"
#include "proxy_session.h"
#include "proxy_tables.h"
#include "vx_testkit.h"

namespace {

// The end of the report range, used with a start of 0, so no record is left out by its date.
constexpr DWORD kAllTime = 0xFFFFFFFF;
// The instant that the log lines count from: 14 November 2023, 22:13:20 UTC, a Tuesday. Near
// midnight, its local weekday depends on the time zone, so tests that check weekdays or hours work
// them out with localtime.
constexpr long kT0 = 1700000000;
// Bounds the pump in Run, so a session that never finishes fails the test instead of hanging it.
constexpr int kPeekLimit = 1000000;

// Takes the place of the message window given to RIR_Register, so a message can't stop the run and
// wait for a click.
void WINAPI Show(HWND, const char*, const char*, UINT, UINT, BOOL) {}

// A squid native line: seconds after kT0, client, result word/status,
// bytes, method, URL.
struct Squid {
  long at;
  const char* client;
  const char* result;
  unsigned bytes;
  const char* method;
  const char* url;
};

// Fields without a member in Squid are the same on each line: 120 ms elapsed, no user name, a
// direct fetch and text/html. The lines are written in the order given, so a test must list them
// by time. A line over 599 characters would be cut and lose its line end.
std::string SquidLog(const std::vector<Squid>& lines) {
  std::string log;
  for (const Squid& l : lines) {
    char text[600];
    snprintf(text, sizeof text, "%ld.000 120 %s %s %u %s %s - DIRECT/- text/html\r\n", kT0 + l.at, l.client, l.result,
             l.bytes, l.method, l.url);
    log += text;
  }
  return log;
}

// A common-format line with an authenticated user.
std::string CommonLine(long at, const char* client, const char* user, const char* url, int status, unsigned bytes) {
  const time_t when = kT0 + at;
  char date[40], text[600];
  // The date is formatted from gmtime and marked +0000, so the line names the same instant
  // whatever zone the test machine is in.
  strftime(date, sizeof date, "%d/%b/%Y:%H:%M:%S +0000", gmtime(&when));
  snprintf(text, sizeof text, "%s - %s [%s] \"GET %s HTTP/1.0\" %d %u\r\n", client, user, date, url, status, bytes);
  return text;
}

// The members are filled by position in the expectation tables, so {4, 3, 3, 300} reads as 4 hits,
// 3 users, 3 non-cached hits and 300 bytes.
struct Figures {
  uint32_t hits, users, nonCached;
  double bytes;
};

// Each test gets its own temporary program folder, registered slot, profile and session. A test
// writes its extra files into program first, then calls Run once, then reads the tables. A second
// Run in the same test would overwrite profile_ and session_, and TearDown would release only the
// later pair.
class HitAnalysis : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string anchor = program.file("anchor.dll");
    // Both copies go into the temporary folder, where the tests also put keywords.ini and the
    // company files. The one named anchor.dll is loaded to supply the module handle that
    // RIR_Register takes, so it must exist before the registration.
    CopyFileA(vxtest::test_bin_file("fake_ftp\\FTP4W32.DLL").c_str(), anchor.c_str(), FALSE);
    CopyFileA(vxtest::test_bin_file("fake_ftp\\FTP4W32.DLL").c_str(), program.file("FTP4W32.DLL").c_str(), FALSE);
    anchor_ = LoadLibraryA(anchor.c_str());
    ASSERT_NE(anchor_, nullptr);
    DWORD network = 0;
    slot_ = RIR_Register(60, 17742, nullptr, &network, anchor_, GetModuleHandleA(nullptr), 0, nullptr, Show);
    ASSERT_GE(slot_, 0);
  }
  // Releases in the reverse of the order things were set up: the session was created over the
  // profile, and the profile was made while the slot was registered. Each step is guarded because
  // SetUp or Run may have stopped half way.
  void TearDown() override {
    if (session_) RIR_CloseReport(session_, nullptr);
    if (profile_) {
      // The log sources are a member of the profile, so they are closed while it still exists.
      FileInfo_CloseAll(&profile_->logSources);
      ProxyProfile_Free(profile_);
    }
    if (slot_ >= 0) RIR_DeRegister(slot_);
    if (anchor_) FreeLibrary(anchor_);
  }

  // Runs the log through a session with every section selected except
  // those named, and answers the run's tables. prepare sees the tables
  // before the first record.
  ProxAnalysisTables* Run(const std::string& log, std::vector<ProxSection> unselected = {},
                          const std::function<void(ProxAnalysisTables*)>& prepare = nullptr) {
    const std::string path = program.write("vxm_prox\\datfiles\\hits.log", log);
    profile_ = ProxyProfile_New();
    snprintf(profile_->LogFilePath, sizeof profile_->LogFilePath, "%s", path.c_str());
    profile_->DNSLookup = 0;
    // EXPECT rather than ASSERT here and below, because ASSERT needs a function that returns void.
    // A failed start therefore ends in the null return further down, which callers check before
    // using the tables.
    EXPECT_EQ(CreateProxyProfile(profile_), 0);
    EXPECT_EQ(ProxCheckLogDateOrder(nullptr, profile_, path.c_str()), 1);
    char report[MAX_PATH] = "report.htm";
    WORD status = 0;
    const std::string file = std::string(profile_->name) + "." + profile_->extension;
    session_ = RIR_Cre8Report(nullptr, profile_, file.c_str(), "", report, 76, 1, 0, kAllTime,
                              PROX_REPORT_KIND_ANALYSIS, 0, nullptr, nullptr, "Proxy report", nullptr, 0, &status);
    if (!session_ || !session_->run) return nullptr;
    // A borrowed pointer: the tables belong to the session's run and go when TearDown closes the
    // session.
    ProxAnalysisTables* t = session_->run->tables.get();
    // The order matters. Everything is switched on, then the named sections are switched off, and
    // prepare comes last so that it can change any setting before the first record is read.
    for (ProxSectionEntry& e : t->Settings.sections.entries) e.selected = 1;
    for (ProxSection s : unselected) t->Settings.sections.entries[s].selected = 0;
    if (prepare) prepare(t);
    // Starting from PROX_PEEK_AGAIN makes the loop call RIR_PeekReport at least once. It repeats
    // as long as that is the answer, and any other answer than PROX_PEEK_DONE fails the check
    // below.
    WORD answer = PROX_PEEK_AGAIN;
    for (int i = 0; i < kPeekLimit && answer == PROX_PEEK_AGAIN; ++i)
      answer = RIR_PeekReport(session_, nullptr, nullptr);
    EXPECT_EQ(answer, PROX_PEEK_DONE);
    return t;
  }

  // Deleted items still have places in ItemArray, so the loop runs to vxCount + DeleteCount and
  // skips them along with the overflow item. The first match is answered. Where a label may stand
  // on more than one row, RowsOf or a sum by hand is needed instead.
  static NameTable* Find(const SummaryTable& table, const std::string& label) {
    for (uint32_t i = 0; i < table.vxCount + table.DeleteCount; ++i) {
      NameTable* item = table.ItemArray[i];
      if (!item->vxOverflow && !item->vxDeleted && label == item->vxString) return item;
    }
    return nullptr;
  }
  // Unlike Find, this leaves out only the overflow item and keeps deleted ones, so a size check on
  // the result counts those too. The order is that of the table, which the weekday and hour checks
  // rely on.
  static std::vector<std::string> Labels(const SummaryTable& table) {
    std::vector<std::string> labels;
    for (uint32_t i = 0; i < table.vxCount + table.DeleteCount; ++i)
      if (!table.ItemArray[i]->vxOverflow) labels.push_back(table.ItemArray[i]->vxString);
    return labels;
  }
  // A missing item gives all ones and -1 instead of a null access, so the comparison fails with
  // readable numbers and the test goes on to its other rows.
  static Figures Of(const NameTable* item) {
    return item ? Figures{item->vxTotalByHits, item->vxTotalByUsers, item->vxNonCachedTotalByHits, item->vxTotalBytes}
                : Figures{~0u, ~0u, ~0u, -1};
  }
  // The array is taken by reference so that its length comes from the type and all slots are
  // added, also those past the report's last interval. A double holds the sums of these counters
  // exactly, so tests compare them with EXPECT_EQ.
  template <size_t N>
  static double Sum(const uint32_t (&slots)[N]) {
    double sum = 0;
    for (uint32_t v : slots) sum += v;
    return sum;
  }
  template <size_t N>
  static double Sum(const double (&slots)[N]) {
    double sum = 0;
    for (double v : slots) sum += v;
    return sum;
  }

  struct Expect {
    ProxSection section;
    const char* label;
    uint32_t hits, users;
    double bytes;  // < 0: not checked
  };
  // The first label that isn't found ends this call, so the expectations after it go unchecked
  // while the test itself continues. The trace names the section and label of the row that failed.
  static void Check(ProxAnalysisTables* t, const std::vector<Expect>& expected) {
    for (const Expect& e : expected) {
      SCOPED_TRACE(std::string(t->Settings.sections.entries[e.section].name) + " \"" + e.label + "\"");
      const NameTable* item = Find(t->Sections[e.section], e.label);
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(item->vxTotalByHits, e.hits);
      EXPECT_EQ(item->vxTotalByUsers, e.users);
      if (e.bytes >= 0) {
        EXPECT_EQ(item->vxTotalBytes, e.bytes);
      }
      // A section that has received a row must no longer be marked empty.
      // UnselectedSectionsGetNothing checks the opposite state.
      EXPECT_EQ(t->Settings.sections.entries[e.section].empty, 0u) << "the section is marked";
    }
  }

  vxtest::TempFolder program;
  HMODULE anchor_ = nullptr;
  short slot_ = -1;
  ProxyProfile* profile_ = nullptr;
  ProxReportSession* session_ = nullptr;
};

// One client in one surf session: results from the internet, from the
// cache, server and client failures.
const std::vector<Squid> kStatusLog = {
    {0, "192.0.2.1", "TCP_MISS/200", 1000, "GET", "http://www.example.com/index.html"},
    {10, "192.0.2.1", "TCP_HIT/200", 500, "GET", "http://www.example.com/logo.gif"},
    {20, "192.0.2.1", "TCP_MISS/503", 0, "GET", "http://down.example.net/"},
    {30, "192.0.2.1", "TCP_MISS/404", 0, "GET", "http://www.example.com/missing.html"},
    {40, "192.0.2.1", "TCP_MISS/418", 0, "GET", "http://www.example.com/tea"},
};

// Five hits within 40 seconds make one session and one user. Only the first line is a successful
// fetch from the internet, so InternetBytes is 1000 and the 500 bytes from the cache stay out of
// it.
TEST_F(HitAnalysis, TemplateCountersCacheClassesAndFailures) {
  ProxAnalysisTables* t = Run(SquidLog(kStatusLog));
  ASSERT_NE(t, nullptr);
  const ProxTemplateTable& tp = t->Template;
  // Values are held as double so that summed slot arrays and single counters pass through one
  // loop. The failure arrays are indexed by the status less its hundreds: 503 is FailedServer[3],
  // 404 is FailedClient[4].
  struct Counter {
    const char* name;
    double value, expected;
  } counters[] = {
      {"Hits", Sum(tp.Hits), 5},
      {"TodaysHits", static_cast<double>(tp.TodaysHits), 5},
      {"CachedHits", Sum(tp.CachedHits), 1},
      {"InternetBytes", Sum(tp.InternetBytes), 1000},
      {"OtherSourceHits", Sum(tp.OtherSourceHits), 0},
      {"OtherMethodHits", Sum(tp.OtherMethodHits), 0},
      {"NewSessions", Sum(tp.NewSessions), 1},
      {"TodaysUsers", static_cast<double>(tp.TodaysUsers), 1},
      {"Failed503", static_cast<double>(tp.FailedServer[3]), 1},
      {"Failed404", static_cast<double>(tp.FailedClient[4]), 1},
      {"Failed500", static_cast<double>(tp.FailedServer[0]), 0},
  };
  for (const Counter& c : counters) EXPECT_EQ(c.value, c.expected) << c.name;

  // Four of the five lines are misses, with the statuses 200, 503, 404 and 418, and all four count
  // as coming from the internet although only the first carries bytes.
  Check(t, {
               // Every hit has a source class and a cache category, failed or not.
               {PROX_SummaryProxyStatus, "From the Internet", 4, 0, 1000},
               {PROX_SummaryProxyStatus, "From the Cache", 1, 0, 500},
               {PROX_DetailedProxyStatus, "From the Internet, then cached (new)", 4, 0, 1000},
               {PROX_DetailedProxyStatus, "From the Cache, no details", 1, 0, 500},
               // Failures after the session's first hit count no user.
               {PROX_TopServerErrors, "503 Service Unavailable", 1, 0, -1},
               {PROX_TopClientErrors, "404 Not Found", 1, 0, -1},
               {PROX_TopClientErrors, "418 Incomplete / Undefined", 1, 0, -1},
           });
}

// The statuses 500 and 403 would move FailedServer[0] and FailedClient[3] if their sections were
// selected. Neither the counters nor the tables may change here.
TEST_F(HitAnalysis, FailureCountersMoveOnlyWhileTheirSectionIsSelected) {
  ProxAnalysisTables* t = Run(SquidLog({
                                  {0, "192.0.2.1", "TCP_MISS/500", 0, "GET", "http://www.example.com/a"},
                                  {10, "192.0.2.1", "TCP_MISS/403", 0, "GET", "http://www.example.com/b"},
                              }),
                              {PROX_TopServerErrors, PROX_TopClientErrors});
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Template.FailedServer[0], 0u);
  EXPECT_EQ(t->Template.FailedClient[3], 0u);
  EXPECT_EQ(t->Sections[PROX_TopServerErrors].vxCount, 0u);
  EXPECT_EQ(t->Sections[PROX_TopClientErrors].vxCount, 0u);
}

// Only the server section is off. A 502 must not fall through to the client errors that are still
// shown, and its own counter, FailedServer[2], stays at 0 as well.
TEST_F(HitAnalysis, AServerFailureNeverCountsAsAClientsWhenOnlyClientErrorsAreShown) {
  ProxAnalysisTables* t =
      Run(SquidLog({{0, "192.0.2.1", "TCP_MISS/502", 0, "GET", "http://www.example.com/a"}}), {PROX_TopServerErrors});
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Sections[PROX_TopClientErrors].vxCount, 0u) << Labels(t->Sections[PROX_TopClientErrors]).size();
  EXPECT_EQ(t->Template.FailedServer[2], 0u);
}

// Client 1 on site a and b, quiet 1800 s (the session holds), then 1801 s
// (a new one); client 3 once on a with a 304.
const std::vector<Squid> kSessionLog = {
    {0, "192.0.2.1", "TCP_MISS/200", 100, "GET", "http://a.example.com/"},
    {50, "192.0.2.3", "TCP_IMS_HIT/304", 10, "GET", "http://a.example.com/"},
    {100, "192.0.2.1", "TCP_MISS/200", 100, "GET", "http://a.example.com/x.html"},
    {130, "192.0.2.1", "TCP_MISS/200", 200, "GET", "http://b.example.com/"},
    {200, "192.0.2.1", "TCP_MISS/200", 200, "GET", "http://b.example.com/y.html"},
    {2000, "192.0.2.1", "TCP_MISS/200", 200, "GET", "http://b.example.com/y.html"},
    {3801, "192.0.2.1", "TCP_MISS/200", 100, "GET", "http://a.example.com/"},
};

// Client 1 is quiet from 200 to 2000, which is 1800 seconds, and from 2000 to 3801, which is 1801.
// Only the second gap ends its session, so it has two, and client 3 adds the third.
TEST_F(HitAnalysis, SurfSessionsUsersSitesAndTheirLinks) {
  ProxAnalysisTables* t = Run(SquidLog(kSessionLog));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(Sum(t->Template.NewSessions), 3) << "1800 s keeps a session, 1801 s starts one";
  // Users are counted by session here, not by address: client 1 counts twice and client 3 once.
  EXPECT_EQ(t->Template.TodaysUsers, 3u);

  // Sites: a user each time a surf session first comes; a 304 is a hit but
  // not a non-cached one.
  struct Row {
    ProxSection section;
    const char* label;
    Figures figures;
  } rows[] = {
      {PROX_TopVisitedSites, "a.example.com", {4, 3, 3, 300}},
      {PROX_TopVisitedSites, "b.example.com", {3, 1, 3, 600}},
      {PROX_TopUsers, "192.0.2.1", {6, 2, 6, 900}},
      {PROX_TopUsers, "192.0.2.3", {1, 1, 0, 0}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    const Figures f = Of(Find(t->Sections[r.section], r.label));
    EXPECT_EQ(f.hits, r.figures.hits);
    EXPECT_EQ(f.users, r.figures.users);
    EXPECT_EQ(f.nonCached, r.figures.nonCached);
    EXPECT_EQ(f.bytes, r.figures.bytes);
  }

  // The cast reaches the users and sites lists that the base type lacks. A null from Find stays
  // null through the cast, so the ASSERT below still catches a missing row.
  auto* one = static_cast<ProxNameTable*>(Find(t->Sections[PROX_TopUsers], "192.0.2.1"));
  auto* three = static_cast<ProxNameTable*>(Find(t->Sections[PROX_TopUsers], "192.0.2.3"));
  auto* a = static_cast<ProxNameTable*>(Find(t->Sections[PROX_TopVisitedSites], "a.example.com"));
  auto* b = static_cast<ProxNameTable*>(Find(t->Sections[PROX_TopVisitedSites], "b.example.com"));
  ASSERT_TRUE(one && three && a && b);
  // A link keeps its own figures. Client 3's link to site a holds the 10 bytes of the 304,
  // although its row in the users section has 0. Client 1 has a single visit to b, because the
  // 1800 seconds before its third hit there do not end the session.
  struct Link {
    ProxNameTable* user;
    ProxNameTable* site;
    uint32_t hits, visits;
    double bytes;
  } links[] = {
      {one, a, 3, 2, 300},  // the 1801 s of silence closed the first visit
      {one, b, 3, 1, 600},
      {three, a, 1, 1, 10},
  };
  for (const Link& l : links) {
    SCOPED_TRACE(std::string(l.user->vxString) + " on " + l.site->vxString);
    const UserOnSite* link = ProxFindUserOnSite(t, l.user, l.site);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->vxHits, l.hits);
    EXPECT_EQ(link->vxSessions, l.visits);
    EXPECT_EQ(link->vxBytes, l.bytes);
  }
  // Client 3 never went to site b, so no link may exist. The two list counts below check the same
  // relation from both ends.
  EXPECT_EQ(ProxFindUserOnSite(t, three, b), nullptr);
  EXPECT_EQ(a->users.count, 2u);
  EXPECT_EQ(one->sites.count, 2u);
}

TEST_F(HitAnalysis, DocumentsDownloadsUploadsAndExtensions) {
  ProxAnalysisTables* t = Run(SquidLog({
      {0, "192.0.2.1", "TCP_MISS/200", 100, "GET", "http://www.example.com/docs/"},
      {10, "192.0.2.1", "TCP_MISS/200", 200, "GET", "http://www.example.com/page.htm?q=1"},
      {20, "192.0.2.1", "TCP_MISS/200", 300, "GET", "http://www.example.com/page.htm?q=2"},
      {30, "192.0.2.1", "TCP_MISS/200", 4000, "GET", "http://www.example.com/setup.exe"},
      {40, "192.0.2.1", "TCP_IMS_HIT/304", 5, "GET", "http://www.example.com/setup.exe"},
      {50, "192.0.2.1", "TCP_MISS/200", 700, "PUT", "http://www.example.com/up.zip"},
      {60, "192.0.2.1", "TCP_MISS/200", 50, "GET", "http://www.example.com/logo.gif"},
  }));
  ASSERT_NE(t, nullptr);
  Check(t, {
               {PROX_TopDocuments, "http://www.example.com/docs/", 1, 1, -1},
               {PROX_TopDocuments, "http://www.example.com/page.htm", 2, 1, -1},  // the query cut off
               {PROX_TopDownloads, "http://www.example.com/setup.exe", 2, 1, -1},
               {PROX_TopUploads, "http://www.example.com/up.zip", 1, 1, -1},
               {PROX_TopExtensions, "*.htm", 2, 0, 500},
               {PROX_TopExtensions, "*.exe", 1, 0, 4000},  // the 304 left out
               {PROX_TopExtensions, "*.gif", 1, 0, 50},
           });
  // The three document hits are docs/ once and page.htm twice. The two queries fall together into
  // one row, which is why the table has only 2 labels.
  EXPECT_EQ(t->Template.DocumentHits, 3u);
  EXPECT_EQ(Labels(t->Sections[PROX_TopDocuments]).size(), 2u) << "gif and exe are no documents";
  EXPECT_EQ(Find(t->Sections[PROX_TopExtensions], "*.zip"), nullptr) << "an upload has no extension row";
  // Time on pages: docs/ at 0, page.htm at 10 and 20.
  const NameTable* docs = Find(t->Sections[PROX_TopDocuments], "http://www.example.com/docs/");
  const NameTable* page = Find(t->Sections[PROX_TopDocuments], "http://www.example.com/page.htm");
  // A page is timed up to the next document: docs/ from 0 to 10 and page.htm from 10 to 20. The
  // second view of page.htm is followed by downloads and an image but no further document, and it
  // adds no time.
  EXPECT_EQ(docs->vxTimeOnPages, 10u);
  EXPECT_EQ(page->vxTimeOnPages, 10u);
}

// The gaps of 1500 seconds keep the first client in one session, so only the hits at 0 and 86400
// bring a user. All seven days and 24 hours must have a row, in calendar order, although the four
// hits reach only a few of them.
TEST_F(HitAnalysis, WeekdaysAndHoursStandInOrderFromTheFirstHitAndBandwidthCountsHitsWithBytes) {
  // One surf session over two hours of the clock, and a second client a day
  // after the first hit.
  struct At {
    long at;
    bool newSession;
  } const hits[] = {{0, true}, {1500, false}, {3000, false}, {86400, true}};
  ProxAnalysisTables* t = Run(SquidLog({
      {hits[0].at, "192.0.2.1", "TCP_MISS/200", 100, "GET", "http://www.example.com/"},
      {hits[1].at, "192.0.2.1", "TCP_MISS/200", 0, "GET", "http://www.example.com/"},
      {hits[2].at, "192.0.2.1", "TCP_MISS/200", 100, "GET", "http://www.example.com/"},
      {hits[3].at, "192.0.2.2", "TCP_MISS/200", 100, "GET", "http://www.example.com/"},
  }));
  ASSERT_NE(t, nullptr);
  static const char* const kDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  // Compares the whole list, so a missing, extra or misplaced day fails, not only a wrong count.
  EXPECT_EQ(Labels(t->Sections[PROX_TopWeekdays]), std::vector<std::string>(kDays, kDays + 7));
  std::vector<std::string> hourLabels;
  for (int h = 0; h < 24; ++h) {
    char label[16];
    snprintf(label, sizeof label, "%02d:00-%02d:59", h, h);
    hourLabels.push_back(label);
  }
  EXPECT_EQ(Labels(t->Sections[PROX_TopHours]), hourLabels);

  // Hits and users by the record's local clock, worked out from the lines.
  uint32_t dayHits[7] = {}, dayUsers[7] = {}, hourHits[24] = {}, hourUsers[24] = {};
  for (const At& h : hits) {
    const time_t when = kT0 + h.at;
    // The result is copied because localtime answers a pointer to a buffer that the next call may
    // reuse. The local clock is used because the report files its hits by it, which keeps the
    // expectation right in any time zone.
    const tm local = *localtime(&when);
    ++dayHits[local.tm_wday];
    ++hourHits[local.tm_hour];
    // The flag adds 1 for a hit that opens a session and 0 otherwise, so this gives the users
    // expected for that day.
    dayUsers[local.tm_wday] += h.newSession;
    hourUsers[local.tm_hour] += h.newSession;
  }
  for (int d = 0; d < 7; ++d) {
    SCOPED_TRACE(kDays[d]);
    EXPECT_EQ(Of(Find(t->Sections[PROX_TopWeekdays], kDays[d])).hits, dayHits[d]);
    EXPECT_EQ(Of(Find(t->Sections[PROX_TopWeekdays], kDays[d])).users, dayUsers[d]);
  }
  for (int h = 0; h < 24; ++h) {
    SCOPED_TRACE(hourLabels[h]);
    EXPECT_EQ(Of(Find(t->Sections[PROX_TopHours], hourLabels[h])).hits, hourHits[h]);
    EXPECT_EQ(Of(Find(t->Sections[PROX_TopHours], hourLabels[h])).users, hourUsers[h]);
  }

  // The section keeps a single row, labelled with a space. It counts 3 of the 4 hits, because the
  // one at 1500 carries no bytes.
  Check(t, {{PROX_TopBandwidth, " ", 3, 0, -1}});
}

TEST_F(HitAnalysis, AMonthCutRangePutsEachHitInItsMonthsSlot) {
  // Noon on the 15th, local: a few hours of zone never move a hit out of
  // its month.
  auto noon = [](int year, int month, int day) {
    // Months count from 0 as in tm, so noon(2023, 11, 15) is 15 December. With tm_isdst at -1
    // mktime works out summer time itself. The answer is relative to kT0 to fit Squid's at, and is
    // negative for dates before it.
    tm when{};
    when.tm_year = year - 1900, when.tm_mon = month, when.tm_mday = day, when.tm_hour = 12, when.tm_isdst = -1;
    return static_cast<long>(mktime(&when)) - kT0;
  };
  // "First year of log (by months)" from a log that starts in January 2023.
  DWORD start = static_cast<DWORD>(kT0 + noon(2023, 0, 15)), end = static_cast<DWORD>(kT0 + noon(2023, 11, 15));
  // Start and end go in as the dates of the log and come back as the range. The month cuts stay in
  // force after the call: Run is given no range, yet its tables must have 12 intervals.
  RIR_CalculateRealtimeReportRange(48, &start, &end);
  // Asks for range 0 when the test ends to take the month cuts back. Doing it in a destructor
  // covers an early return from an ASSERT too, so the next test does not inherit them.
  struct ClearMonths {
    ~ClearMonths() {
      DWORD s = 0, e = 0;
      RIR_CalculateRealtimeReportRange(0, &s, &e);
    }
  } clear;
  // The range must begin at local midnight on 1 January, 12 hours before noon that day, although
  // the log starts on the 15th.
  EXPECT_EQ(static_cast<long>(start), kT0 + noon(2023, 0, 1) - 12 * 3600);

  struct Hit {
    long at;
    uint16_t slot;
  } const hits[] = {
      {noon(2022, 11, 15), 0},  // before the first month: the first slot
      {noon(2023, 0, 15), 0},  {noon(2023, 2, 15), 2},  {noon(2023, 2, 16), 2},
      {noon(2023, 11, 15), 11},
      {noon(2024, 1, 15), 11},  // after the last month: the last slot
  };
  std::vector<Squid> lines;
  for (const Hit& h : hits) lines.push_back({h.at, "192.0.2.1", "TCP_MISS/200", 100, "GET", "http://a.example.com/"});
  ProxAnalysisTables* t = Run(SquidLog(lines));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->IntervalCount, 12u);
  // Slots 0, 2 and 11 each expect two hits and the others none. The comparison covers all
  // INTERVAL_SLOTS rather than the 12 in use, so a hit filed past the last month is noticed.
  uint32_t expected[INTERVAL_SLOTS] = {};
  for (const Hit& h : hits) ++expected[h.slot];
  for (int k = 0; k < INTERVAL_SLOTS; ++k) EXPECT_EQ(t->Template.Hits[k], expected[k]) << "slot " << k;
}

// Our own count of a generated log (count_proxy_log.py, from the lines
// alone): every line and byte, the ten busiest clients with their bytes and
// the ten busiest hosts.
struct LogCounts {
  // In spite of its name bytes304 also holds the bytes of uploads, since it is read from the
  // "bytes-304-put" line. These are the bytes that the users section leaves out.
  double lines = 0, bytes = 0, bytes304 = 0, otherMethods = 0;
  struct Client {
    double hits, bytes, bytes304;
  };
  std::map<std::string, Client> clients;
  std::map<std::string, double> sites;
  // Calamaris' report of the same file: requests and kilobytes.
  std::pair<double, double> calamarisTotal{-1, -1};
  std::map<std::string, std::pair<double, double>> calamarisClients;
};

// Each line is a kind word followed by its values, and unknown kinds are passed over. A file that
// can't be opened gives no error, only zeros, so the caller has to check that lines is above 0.
// Without a total from Calamaris its pair stays at -1 and fails the later comparison.
LogCounts ReadCounts(const std::string& path) {
  LogCounts counts;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind, key;
    double a = 0, b = 0, c = 0;
    words >> kind;
    if (kind == "lines") words >> counts.lines;
    if (kind == "bytes") words >> counts.bytes;
    if (kind == "bytes-304-put") words >> counts.bytes304;
    if (kind == "other-methods") words >> counts.otherMethods;
    // The chained reads store an entry only when the name and all its numbers were there, so a
    // cut-off line adds no client with zeros.
    if (kind == "client" && words >> key >> a >> b >> c) counts.clients[key] = {a, b, c};
    if (kind == "site" && words >> key >> a) counts.sites[key] = a;
    if (kind == "calamaris" && words >> key) {
      if (key == "total" && words >> a >> b) counts.calamarisTotal = {a, b};
      std::string client;
      if (key == "client" && words >> client >> a >> b) counts.calamarisClients[client] = {a, b};
    }
  }
  return counts;
}

// Opened as binary so that line ends and byte counts reach the session exactly as they are on
// disk.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The rows of a label (an item that aged into the top list and came back
// stands as two), summed.
Figures RowsOf(const SummaryTable& table, const std::string& label, int* rows) {
  // Only hits and bytes are added up. The users and nonCached members stay 0 and say nothing about
  // the rows.
  Figures sum{0, 0, 0, 0};
  *rows = 0;
  for (uint32_t i = 0; i < table.vxCount + table.DeleteCount; ++i) {
    const NameTable* item = table.ItemArray[i];
    if (item->vxOverflow || item->vxDeleted || label != item->vxString) continue;
    ++*rows;
    sum.hits += item->vxTotalByHits;
    sum.bytes += item->vxTotalBytes;
  }
  return sum;
}

// Checks the report against two outside counts: the project's own script and Calamaris. All three
// treat 304s and uploads differently, so the byte figures are brought to the same basis before
// each comparison.
TEST_F(HitAnalysis, TotalsAndTheBusiestClientsAndSitesEqualAnIndependentCountOfTheLog) {
  const LogCounts counts = ReadCounts(COUNTED_LOG_DIR "\\counts.txt");
  ASSERT_GT(counts.lines, 0) << "the counted log's fixture did not run";
  ASSERT_EQ(counts.clients.size(), 10u);
  ProxAnalysisTables* t = Run(ReadWhole(COUNTED_LOG_DIR "\\access.log"));
  ASSERT_NE(t, nullptr);
  // Every line is a hit; methods other than GET, HEAD, POST and PUT (an
  // upload) are also counted apart.
  EXPECT_EQ(Sum(t->Template.Hits), counts.lines);
  EXPECT_EQ(Sum(t->Template.OtherMethodHits), counts.otherMethods);
  // A user's bytes leave out those of a 304 (the proxy only confirmed the
  // copy the client held) and of an upload (PUT: what the client sent);
  // every other byte of the log is some user's.
  double userBytes = 0;
  // Unlike RowsOf, this picks out no label and skips no row, because the total must cover the
  // bytes of all users, not only the ten checked by name below.
  for (uint32_t i = 0; i < t->Sections[PROX_TopUsers].vxCount; ++i)
    userBytes += t->Sections[PROX_TopUsers].ItemArray[i]->vxTotalBytes;
  EXPECT_EQ(userBytes, counts.bytes - counts.bytes304);
  for (const auto& [client, figures] : counts.clients) {
    int rows = 0;
    const Figures users = RowsOf(t->Sections[PROX_TopUsers], client, &rows);
    EXPECT_EQ(users.hits, figures.hits) << client;
    // The counted bytes include 304s and uploads, so the client's own share of those is taken off
    // before comparing.
    EXPECT_EQ(users.bytes, figures.bytes - figures.bytes304) << client;
    EXPECT_EQ(rows, 1) << client;
  }
  // Calamaris counts the same requests and every byte, 304s and uploads
  // included, in whole kilobytes, rounded.
  EXPECT_EQ(counts.calamarisTotal.first, Sum(t->Template.Hits)) << "Calamaris' total (is calamaris installed?)";
  // Here the left-out bytes are added back instead, since Calamaris includes them. The rounding
  // comes after the division, so 1536 bytes would be 1.5 and count as 2 kilobytes.
  EXPECT_EQ(counts.calamarisTotal.second, std::round((userBytes + counts.bytes304) / 1024));
  EXPECT_EQ(counts.calamarisClients.size(), counts.clients.size());
  for (const auto& [client, figures] : counts.calamarisClients) {
    int rows = 0;
    const Figures users = RowsOf(t->Sections[PROX_TopUsers], client, &rows);
    EXPECT_EQ(users.hits, figures.first) << client;
    // at() throws for a client that the own count does not list, which fails the test rather than
    // comparing against made-up zeros.
    EXPECT_EQ(std::round((users.bytes + counts.clients.at(client).bytes304) / 1024), figures.second) << client;
  }
  // A site is the host the address names, in lower case, without its port.
  for (const auto& [site, hits] : counts.sites) {
    int rows = 0;
    EXPECT_EQ(RowsOf(t->Sections[PROX_TopVisitedSites], site, &rows).hits, hits) << site;
    EXPECT_EQ(rows, 1) << site;
  }
}

TEST_F(HitAnalysis, AuthenticatedUsersCountAUserAgainAfterTheSilenceOfASession) {
  // The client stays in one surf session (gaps of 1000 and 900 s); alice is
  // silent for 1900 s in it, and comes back as a new user.
  std::string log = CommonLine(0, "192.0.2.1", "alice", "http://a.example.com/", 200, 100);
  log += CommonLine(1000, "192.0.2.1", "<bob>", "http://b.example.com/", 200, 200);
  // Alice was last seen at 0, so this hit ends 1900 seconds of silence and makes her a user for
  // the second time. It is a 304: her hits rise to 2, but her non-cached hits stay at 1 and her
  // bytes at 100.
  log += CommonLine(1900, "192.0.2.1", "alice", "http://b.example.com/", 304, 50);
  // A line with "-" for the user counts for the address but must not create a row among the
  // authenticated users.
  log += CommonLine(1950, "192.0.2.1", "-", "http://b.example.com/", 200, 10);
  ProxAnalysisTables* t = Run(log);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(Sum(t->Template.NewSessions), 1);
  struct Row {
    const char* label;
    Figures figures;
  } rows[] = {
      {"alice", {2, 2, 1, 100}},  // the 304 is no non-cached hit
      {"bob", {1, 1, 1, 200}},    // without its angle brackets
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    const Figures f = Of(Find(t->Sections[PROX_TopAuthUsers], r.label));
    EXPECT_EQ(f.hits, r.figures.hits);
    EXPECT_EQ(f.users, r.figures.users);
    EXPECT_EQ(f.nonCached, r.figures.nonCached);
    EXPECT_EQ(f.bytes, r.figures.bytes);
  }
  EXPECT_EQ(Labels(t->Sections[PROX_TopAuthUsers]).size(), 2u) << "a line without a user adds none";
  // The address was never quiet for more than 1000 seconds, so it is one user, while alice counts
  // as two in the same span.
  EXPECT_EQ(Of(Find(t->Sections[PROX_TopUsers], "192.0.2.1")).users, 1u);

  auto* alice = static_cast<ProxNameTable*>(Find(t->Sections[PROX_TopAuthUsers], "alice"));
  auto* b = static_cast<ProxNameTable*>(Find(t->Sections[PROX_TopVisitedSites], "b.example.com"));
  ASSERT_TRUE(alice && b);
  const UserOnSite* link = ProxFindUserOnSite(t, alice, b);
  ASSERT_NE(link, nullptr);
  // Alice's only hit on site b is the 304, so a link is made and counted for such a hit too.
  EXPECT_EQ(link->vxHits, 1u);
  // Named users and addresses are linked to a site in separate lists: alice and bob in one, their
  // shared address in the other.
  EXPECT_EQ(b->authUsers.count, 2u);
  EXPECT_EQ(b->users.count, 1u);
}

TEST_F(HitAnalysis, SearchEnginesAndTheirKeywords) {
  // Written before Run so that the session finds it. The section sets the host that marks the
  // engine and the parameter that holds the keywords, "q=" here. The third address has the same
  // parameter on another host, so "birds" must not be counted.
  program.write("keywords.ini",
                "[SearchEngines]\r\nEngine1=Finder\r\n[Finder]\r\nID1=search.example.com\r\nKeywordIndicator1=q=\r\n");
  ProxAnalysisTables* t = Run(SquidLog({
      {0, "192.0.2.1", "TCP_MISS/200", 100, "GET", "http://search.example.com/find?q=a+b+cd&x=1"},
      {10, "192.0.2.1", "TCP_MISS/200", 100, "GET", "http://search.example.com/find?q=Cats+and+Dogs+Or+cd"},
      {20, "192.0.2.1", "TCP_MISS/200", 100, "GET", "http://www.example.com/find?q=birds"},
  }));
  ASSERT_NE(t, nullptr);
  // Engine names count in section 31, keywords in section 30.
  Check(t, {
               {PROX_TopSearchKeywords, "Finder", 2, 1, -1},
               {PROX_TopSearchEngines, "cd", 2, 1, -1},
               {PROX_TopSearchEngines, "cats", 1, 0, -1},
               {PROX_TopSearchEngines, "dogs", 1, 0, -1},
           });
  // From "a+b+cd" only cd remains, and from "Cats+and+Dogs+Or+cd" cats, dogs and cd, in lower
  // case. That makes cd 2 hits on one row and three rows in all. Cats and dogs have no user
  // because the session was counted on its first hit.
  EXPECT_EQ(Labels(t->Sections[PROX_TopSearchEngines]).size(), 3u) << "no a, b, and, or, x, birds";
}

TEST_F(HitAnalysis, CountriesVisitorsStatesCitiesSuffixesAndCompanies) {
  std::string companies = "acme.com,Acme Tools, Inc.,Springfield,IL,US\r\n";
  // Changes the text in place into the form the company file is kept in, so it has to run before
  // the file is written.
  ASSERT_TRUE(RaiseCompanyBytes(&companies));
  program.write("COMPANY.SML", companies);
  // Each client a surf session of its own; the home country is US.
  ProxAnalysisTables* t = Run(SquidLog({
      {0, "pc1.acme.com", "TCP_MISS/200", 100, "GET", "http://www.example.com/"},      // US domain
      {10, "192.0.2.9", "TCP_MISS/200", 100, "GET", "http://www.example.de/"},         // foreign
      {20, "192.0.2.8", "TCP_MISS/200", 100, "GET", "http://198.51.100.4/"},           // unknown
      {30, "pc2.acme.com", "TCP_MISS/200", 100, "GET", "http://shop.example.info/"},   // the company's
      {40, "pc2.acme.com", "TCP_MISS/200", 100, "GET", "http://shop.example.info/x"},  // same session
  }));
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->Settings.country, "US");
  // The four sessions are split by the country of the site visited. The .com address and the .info
  // one resolved through acme.com give two at home, .de is foreign and the bare address is
  // unknown. The fifth line belongs to a session already counted.
  EXPECT_EQ(Sum(t->Template.HomeSessions), 2);
  EXPECT_EQ(Sum(t->Template.ForeignSessions), 1);
  EXPECT_EQ(Sum(t->Template.UnknownSessions), 1);
  const ReportLanguage* lang = t->Settings.language.get();
  // The row's label is the city, the state's name and the country's name in the report's language,
  // so it is put together with the same look-ups instead of being spelled out.
  const std::string city =
      std::string("Springfield, ") + LookupUSStateName(lang, "IL") + ", " + LookupCountryName(lang, "US");
  Check(t, {
               {PROX_TopCountries, "US", 2, 2, -1},
               {PROX_TopCountries, "DE", 1, 1, -1},
               {PROX_TopVisitors, "US", 2, 2, -1},
               {PROX_TopVisitors, "International", 1, 1, -1},
               {PROX_TopVisitors, "Unknown", 1, 1, -1},
               {PROX_TopStates, "IL", 2, 2, -1},
               {PROX_TopCities, city.c_str(), 2, 2, -1},
               {PROX_TopSuffixes, "Company (.com)", 1, 1, -1},
               // By the client's domain, numeric clients by their address; a
               // user when the company's item is new, not per surf session.
               {PROX_TopCompanies, "acme.com", 3, 1, -1},
               {PROX_TopCompanies, "192.0.2.9", 1, 1, -1},
               {PROX_TopCompanies, "192.0.2.8", 1, 1, -1},
           });
  EXPECT_EQ(Labels(t->Sections[PROX_TopCompanies]).size(), 3u);
}

TEST_F(HitAnalysis, BrowsersVersionsPlatformsAndRobotsOfRealAgents) {
  struct Agent {
    const char* client;
    const char* agent;
  } const agents[] = {
      {"192.0.2.1", "Mozilla/4.0+(compatible;+MSIE+5.01;+Windows+NT)"},
      {"192.0.2.2", "Mozilla/4.7+[en]+(Win95;+I)"},
      {"192.0.2.3", "Mozilla/4.7+[en]+(Win95;+I)"},
      {"192.0.2.4", "Googlebot-Crawler/2.1"},
  };
  // The #Fields line tells the reader which column is which, so the snprintf below must write its
  // values in the same order. The date and time columns both come from one stamp with a space in
  // it.
  std::string log =
      "#Version: 1.0\r\n#Fields: date time c-ip cs-method cs-uri-stem sc-status sc-bytes cs(User-Agent)\r\n";
  long at = 0;
  for (const Agent& a : agents) {
    const time_t when = kT0 + at;
    // The clients differ, so these 10 seconds are enough to have four separate sessions with one
    // user each.
    at += 10;
    char stamp[40], line[400];
    strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", gmtime(&when));
    snprintf(line, sizeof line, "%s %s GET http://www.example.com/ 200 100 %s\r\n", stamp, a.client, a.agent);
    log += line;
  }
  ProxAnalysisTables* t = Run(log);
  ASSERT_NE(t, nullptr);
  // Each client a surf session of its own: a user on every row it reaches.
  Check(t, {
               {PROX_TopBrowsers, "Microsoft Internet Explorer", 1, 1, -1},
               {PROX_TopBrowsers, "Netscape", 2, 2, -1},
               {PROX_TopBrowsers, "Googlebot-Crawler/2.1", 1, 1, -1},
               {PROX_TopExplorer, "Explorer 5.x", 1, 1, -1},
               {PROX_TopNetscape, "Netscape 4.x", 2, 2, -1},
               {PROX_TopPlatforms, "Windows NT", 1, 1, -1},
               {PROX_TopPlatforms, "Windows 95", 2, 2, -1},
               {PROX_TopPlatforms, "Others", 1, 1, -1},
               {PROX_TopSpiders, "Googlebot-Crawler", 1, 1, -1},
           });
  // Only the robot may appear here, under its name without the version, while the browsers section
  // shows the whole "Googlebot-Crawler/2.1".
  EXPECT_EQ(Labels(t->Sections[PROX_TopSpiders]).size(), 1u);
}

TEST_F(HitAnalysis, TheIntranetListAnswersBeforeTheCompanyFile) {
  // Both files describe acme.org but with different places, Springfield, IL here and Boston, MA in
  // the intranet list. The state and city rows therefore show which of the two answered.
  std::string companies = "acme.org,Acme Outside,Springfield,IL,US\r\n";
  ASSERT_TRUE(RaiseCompanyBytes(&companies));
  program.write("COMPANY.SML", companies);
  // This list is written as plain text, without the conversion that the company file goes through.
  program.write("VXINTRA.TXT", "acme.org,Acme Labs,Boston,MA,US,10.0.0.*\r\n");
  ProxAnalysisTables* t =
      Run(SquidLog({{0, "pc3.acme.org", "TCP_MISS/200", 100, "GET", "http://shop.example.info/"}}));
  ASSERT_NE(t, nullptr);
  const ReportLanguage* lang = t->Settings.language.get();
  const std::string city =
      std::string("Boston, ") + LookupUSStateName(lang, "MA") + ", " + LookupCountryName(lang, "US");
  Check(t, {
               {PROX_TopCountries, "US", 1, 1, -1},
               {PROX_TopStates, "MA", 1, 1, -1},
               {PROX_TopCities, city.c_str(), 1, 1, -1},
           });
}

TEST_F(HitAnalysis, TheCookieRelabelsASurfSession) {
  // The settings are shared by the whole process and not part of the fixture, so the old value is
  // kept to be put back.
  EngineSettings& engine = Engine_Settings();
  const int validate = engine.cookieValidate;
  engine.cookieValidate = 0;
  std::string log = "#Version: 1.0\r\n#Fields: date time c-ip cs-method cs-uri-stem sc-status sc-bytes cs(Cookie)\r\n";
  struct Line {
    long at;
    const char* client;
    const char* cookie;
  } const lines[] = {
      {0, "192.0.2.1", "-"},        // by the address
      {10, "192.0.2.1", "id=abc"},  // the session takes the cookie's name
      {20, "192.0.2.7", "id=abc"},  // another address, the same session
      {30, "192.0.2.1", "-"},       // the address alone starts another
  };
  for (const Line& l : lines) {
    const time_t when = kT0 + l.at;
    char stamp[40], line[400];
    strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", gmtime(&when));
    snprintf(line, sizeof line, "%s %s GET http://www.example.com/ 200 100 %s\r\n", stamp, l.client, l.cookie);
    log += line;
  }
  ProxAnalysisTables* t = Run(log);
  // Restored before the ASSERT, since a return there would leave the changed setting to the tests
  // that follow.
  engine.cookieValidate = validate;
  ASSERT_NE(t, nullptr);
  // The first session began under the address and was renamed where it stood, so "id=abc" comes
  // first. The address appears again only because the line at 30 opens a session of its own.
  EXPECT_EQ(Labels(t->SurfSessions), (std::vector<std::string>{"id=abc", "192.0.2.1"}));
  // The three hits are those at 0, 10 and 20. The one at 0 came before the cookie and moved along
  // with the renamed session.
  EXPECT_EQ(Of(Find(t->SurfSessions, "id=abc")).hits, 3u);
  EXPECT_EQ(Sum(t->Template.NewSessions), 2);
  // The other address in the cookie's session is a user and a company of
  // its own, not the one the session was counted under first.
  for (ProxSection section : {PROX_TopUsers, PROX_TopCompanies}) {
    SCOPED_TRACE(t->Settings.sections.entries[section].name);
    // The address has hits at 0, 10 and 30, from two sessions. The other address keeps its single
    // hit at 20, although it arrived in a session that the first one had opened.
    EXPECT_EQ(Of(Find(t->Sections[section], "192.0.2.1")).hits, 3u);
    EXPECT_EQ(Of(Find(t->Sections[section], "192.0.2.7")).hits, 1u);
  }
}

TEST_F(HitAnalysis, ASessionRowAgedOutAndTakenByAnotherClientCountsThatClient) {
  // The first client's session ages out and its row serves the second's.
  ProxAnalysisTables* t = Run(SquidLog({
      {0, "192.0.2.1", "TCP_MISS/200", 100, "GET", "http://a.example.com/"},
      {4000, "192.0.2.2", "TCP_MISS/200", 100, "GET", "http://b.example.org/"},
      {4010, "192.0.2.2", "TCP_MISS/200", 100, "GET", "http://b.example.org/x"},
      {8000, "192.0.2.1", "TCP_MISS/200", 100, "GET", "http://b.example.org/y"},
      {8010, "192.0.2.1", "TCP_MISS/200", 100, "GET", "http://a.example.com/z"},
  }));
  ASSERT_NE(t, nullptr);
  // Client 1 at 0, client 2 at 4000 and client 1 again at 8000 each open a session. The hits 10
  // seconds after the last two stay in theirs.
  EXPECT_EQ(Sum(t->Template.NewSessions), 3);
  // Sites and suffixes count users differently. The second session of client 1 opens on
  // b.example.org, and its later visit to a.example.com still adds a user to that site but not to
  // the .com suffix, which stays at 1.
  Check(t, {
               {PROX_TopUsers, "192.0.2.1", 3, 2, 300},
               {PROX_TopUsers, "192.0.2.2", 2, 1, 200},
               {PROX_TopVisitedSites, "a.example.com", 2, 2, 200},
               {PROX_TopVisitedSites, "b.example.org", 3, 2, 300},
               {PROX_TopSuffixes, "Company (.com)", 2, 1, -1},
               {PROX_TopSuffixes, "Organization (.org)", 3, 2, -1},
           });
  // Companies age with the sessions: a label's hits may lie in a top row
  // and the row that came after it.
  const SummaryTable& companies = t->Sections[PROX_TopCompanies];
  // Find would stop at the first row with the label and could miss the hits on the other, so they
  // are added up here by hand. The first pair is written out so that the list has a type to
  // deduce.
  for (const auto& [label, hits] : {std::pair<const char*, uint32_t>{"192.0.2.1", 3}, {"192.0.2.2", 2}}) {
    uint32_t sum = 0;
    for (uint32_t i = 0; i < companies.vxCount + companies.DeleteCount; ++i) {
      const NameTable* item = companies.ItemArray[i];
      if (!item->vxOverflow && !item->vxDeleted && strcmp(item->vxString, label) == 0) sum += item->vxTotalByHits;
    }
    EXPECT_EQ(sum, hits) << label;
  }
}

// Runs the same log as the surf session test with all sections switched off. The tables must stay
// without rows and marked empty.
TEST_F(HitAnalysis, UnselectedSectionsGetNothing) {
  std::vector<ProxSection> all;
  for (uint16_t s = 0; s < PROX_SectionCount; ++s) all.push_back(static_cast<ProxSection>(s));
  ProxAnalysisTables* t = Run(SquidLog(kSessionLog), all);
  ASSERT_NE(t, nullptr);
  for (uint16_t s = 0; s < PROX_SectionCount; ++s) {
    SCOPED_TRACE(t->Settings.sections.entries[s].name);
    EXPECT_EQ(t->Sections[s].vxCount, 0u);
    EXPECT_EQ(t->Settings.sections.entries[s].empty, 1u);
  }
  // The template counters and the surf sessions go on.
  EXPECT_EQ(Sum(t->Template.Hits), 7);
  // The same three sessions as with all sections on, so counting sessions can't depend on a
  // section being shown.
  EXPECT_EQ(Sum(t->Template.NewSessions), 3);
}

// With a cutoff of 2 the third address is the first past the limit. It is still counted, then the
// section is switched off, so the fourth adds neither a row nor a document hit.
TEST_F(HitAnalysis, DocumentsSwitchOffPastTheirCutoff) {
  ProxAnalysisTables* t = Run(SquidLog({
                                  {0, "192.0.2.1", "TCP_MISS/200", 1, "GET", "http://www.example.com/1.html"},
                                  {1, "192.0.2.1", "TCP_MISS/200", 1, "GET", "http://www.example.com/2.html"},
                                  {2, "192.0.2.1", "TCP_MISS/200", 1, "GET", "http://www.example.com/3.html"},
                                  {3, "192.0.2.1", "TCP_MISS/200", 1, "GET", "http://www.example.com/4.html"},
                              }),
                              {}, [](ProxAnalysisTables* t) { t->Settings.topDocsCutoff = 2; });
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Sections[PROX_TopDocuments].vxCount, 3u) << "the third is counted, then the section goes";
  EXPECT_EQ(t->Settings.sections.entries[PROX_TopDocuments].selected, 0u);
  // The section is marked empty although its three rows are still in the table, so vxCount alone
  // does not tell whether it is shown.
  EXPECT_EQ(t->Settings.sections.entries[PROX_TopDocuments].empty, 1u);
  EXPECT_EQ(t->Template.DocumentHits, 3u);
}

// Texts of the language file are texts, never formats of their own; the
// hit's weekday is named as the section's rows are.
TEST_F(HitAnalysis, LanguageTextsNameTheRowsWithoutBeingFormats) {
  static const char* const kDays[7] = {"Dom", "Lun", "Mar", "Mie", "Jue", "Vie", "Sab"};
  ProxAnalysisTables* t = Run(SquidLog({{0, "192.0.2.1", "TCP_MISS/418", 0, "GET", "http://www.example.com/"}}), {},
                              [](ProxAnalysisTables* t) {
                                ReportLanguage* lang = t->Settings.language.get();
                                // The language owns these strings on the heap, so the old one is
                                // freed and the new one made with _strdup, which lets it be
                                // released the same way. This happens before the first record, so
                                // the rows are named from the new texts.
                                free(lang->returnCodeTexts[29]);
                                // The expected row is "%s%n 418 odd %d %x": only %03d is filled,
                                // with the status, and the rest stays as written. Handed to printf
                                // as a format, %s and %n would follow pointers that were never
                                // passed.
                                lang->returnCodeTexts[29] = _strdup("%s%n %03d odd %d %x");
                                for (int d = 0; d < 7; ++d) {
                                  free(lang->shortWeekdays[d]);
                                  lang->shortWeekdays[d] = _strdup(kDays[d]);
                                }
                              });
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(Labels(t->Sections[PROX_TopClientErrors]), (std::vector<std::string>{"%s%n 418 odd %d %x"}));
  EXPECT_EQ(Labels(t->Sections[PROX_TopWeekdays]), std::vector<std::string>(kDays, kDays + 7));
  const time_t when = kT0;
  // The hit must land on the row with the replaced name. If the row and the hit took their weekday
  // names from different texts, the hit would be missing here.
  EXPECT_EQ(Of(Find(t->Sections[PROX_TopWeekdays], kDays[localtime(&when)->tm_wday])).hits, 1u);
}

}  // namespace
