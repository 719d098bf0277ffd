// Activity-detail text: the header, the Detailed and Standard layouts, the
// grouping of hits into view buffers, paging, and the limit of five open
// text files with reopening at the end.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "activity_detail.h"
#include "engine_fixture.h"
#include "engine_text_cache.h"
#include "report_session.h"
#include "vx_testkit.h"

namespace {

// Midnight of that day is 1704067200, and noon comes 43200 seconds later. The expected texts show
// the value with no shift, so they do not depend on the machine's time zone.
constexpr time_t kNoon = 1704110400;  // Mon Jan 01 2024 12:00:00 as stored

// Sharing for writing is needed because the session may still have its text files open for
// writing; without it the open would fail. A file that cannot be opened gives a visible marker
// instead of an empty string.
std::string Slurp(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return "<missing>";
  std::string text;
  char buf[4096];
  DWORD got = 0;
  while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got) text.append(buf, got);
  CloseHandle(h);
  return text;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  // Stepping by one counts overlapping matches too: two dashes are found twice in a run of three.
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// A hit with its texts kept alive beside it.
struct Hit {
  RirRecord r{};
  std::string url, method = "GET", protocol = "HTTP/1.0", agent, user, referrer;
  // The host is copied without a length check, so it must fit szHostName. The size comes to 2560
  // bytes, which the expected texts show as 2.51K.
  Hit(const char* host, time_t t, std::string u, bool ok = true, DWORD status = 200) : url(std::move(u)) {
    strcpy(r.szHostName, host);
    strcpy(r.szDomain, "example.com");
    strcpy(r.szDomainType, "Company (.com)");
    strcpy(r.szCountry, "United States");
    r.tHitTime = t;
    r.bSuccess = ok;
    r.dwStatus = status;
    r.dwBytes = 2048 + 512;
  }
  // Sets the pointers anew on each call, since tests change the strings after construction and a
  // growing vector moves the hits, and with them short texts stored inside the string objects. The
  // result holds until the hit is next changed or moved.
  const RirRecord* get() {
    r.lpszURL = url.data();
    r.lpszMethod = method.data();
    r.lpszProtocol = protocol.data();
    r.lpszUserAgent = agent.data();
    r.lpszUserName = user.data();
    r.lpszReferrer = referrer.data();
    return &r;
  }
};

class Detail : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine_SetResourceInstance(GetModuleHandleA(nullptr));
    // View files have bare names such as ~000_000.TMP, so the temporary folder has to be the
    // current one while a session lives.
    GetCurrentDirectoryA(MAX_PATH, old_dir_);
    SetCurrentDirectoryA(folder_.path().c_str());
  }
  void TearDown() override {
    // Closing comes first, while the current folder is still the one with the text files. The
    // folder is left afterwards because Windows does not remove a process's current folder. Tests
    // that close a session themselves set s_ to null.
    if (s_) RIR_CloseReport(s_, nullptr);
    SetCurrentDirectoryA(old_dir_);
  }
  // A session as creation leaves it, without log sources.
  ReportSession* Make(uint32_t kind, uint32_t view) {
    // s_ is overwritten without a look at its old value, so a test that makes a second session
    // closes the first one before.
    s_ = new ReportSession;
    s_->kind = kind;
    s_->detailView = view;
    s_->lineWidth = 76;
    s_->startTime = kNoon - 3600;
    s_->endTime = kNoon + 86400;
    strcpy(s_->firstLogPath, "C:\\logs\\access.log");
    strcpy(s_->description, "Our site");
    // The header is written into a view buffer, so the buffer has to exist first.
    EXPECT_EQ(NewViewBuffer(s_), 0);
    EXPECT_EQ(WriteViewHeader(s_), 0);
    return s_;
  }
  std::string File(uint32_t i) { return Slurp(folder_.file(s_->views[i]->fileName)); }

  vxtest::TempFolder folder_;
  char old_dir_[MAX_PATH] = {};
  ReportSession* s_ = nullptr;
};

TEST_F(Detail, TimeViewWritesOneFileWithTheHeaderThenEveryHitInOrder) {
  Make(REPORT_KIND_DETAILED, 0);
  Hit a("10.0.0.1", kNoon, "/docs/a.html");
  Hit b("10.0.0.2", kNoon + 5, "/b.gif", false, 404);
  b.user = "ann";
  ASSERT_EQ(WriteDetailRecord(s_, a.get()), 1);
  ASSERT_EQ(WriteDetailRecord(s_, b.get()), 1);
  EXPECT_EQ(ADT_ViewReportCount(s_), 1u);
  EXPECT_STREQ(s_->views[0]->fileName, "~000_000.TMP");

  std::string text = File(0);
  // The literals are split after some escapes because \x takes every hex digit that follows: \x0E
  // directly before C: would be read as \x0EC.
  std::string header =
      "\t\t\x01\x0AVexlanes Report\r\n"
      "\t\t\x01\x0AWeb Site Reporting Utility\r\n\r\n"
      "\t\x01\x02Report on Log:\t\x01\x0E" "C:\\logs\\access.log\r\n"
      "\t\x01\x02" "Description:\t\x01\x0EOur site\r\n";
  EXPECT_EQ(text.substr(0, header.size()), header);
  EXPECT_NE(text.find("\t\x01\x02Report From:\t\x01\x0EMonday January 01, 2024 - 11:00:00\r\n"), std::string::npos);
  EXPECT_NE(text.find("\t\x01\x02Report Type:\t\x01\x0E" "Detailed\r\n"), std::string::npos);
  EXPECT_NE(text.find("\t\x01\x02Sorted By:\t\x01\x0ETime\r\n" + std::string(59, '/') + "\r\n"), std::string::npos);

  size_t first = text.find("Event:\t\x01\x0EGET\r\nDate:\tMon Jan 01, 2024 - 12:00:00\r\nAddress:\t10.0.0.1\r\n");
  size_t second = text.find("Address:\t10.0.0.2");
  ASSERT_NE(first, std::string::npos);
  // Both hits share one file in the order they were written. Just the second has a user, which is
  // where the User line comes from.
  EXPECT_LT(first, second);
  EXPECT_NE(text.find("File:\t/docs/\x01\x0A" "a.html\r\nSize:\t2.51K\r\n"), std::string::npos);
  EXPECT_NE(text.find("User:\tann\r\nResult:\t\x01\x06" "Failed, 404 - Not Found\r\n\r\n"), std::string::npos);
  EXPECT_EQ(text.find("Referrer:"), std::string::npos);  // absent fields give no line
  // lineCount covers the whole file, header lines included.
  EXPECT_EQ(s_->views[0]->lineCount, static_cast<uint32_t>(Count(text, "\n")));
}

TEST_F(Detail, ClientViewGivesAFilePerClientEachWithTheHeader) {
  Make(REPORT_KIND_STANDARD, 8);
  std::vector<Hit> hits;
  for (const char* host : {"10.0.0.1", "10.0.0.2", "10.0.0.1", "10.0.0.3", "10.0.0.2"})
    hits.emplace_back(host, kNoon + static_cast<time_t>(hits.size()), "/p" + std::to_string(hits.size()));
  for (Hit& h : hits) ASSERT_EQ(WriteDetailRecord(s_, h.get()), 1);

  ASSERT_EQ(ADT_ViewReportCount(s_), 3u);
  const char* keys[] = {"10.0.0.1", "10.0.0.2", "10.0.0.3"};
  std::vector<std::vector<std::string>> urls = {{"/p0", "/p2"}, {"/p1", "/p4"}, {"/p3"}};
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_STREQ(ADT_GetViewReportDescPtr(s_, i), keys[i]);
    EXPECT_STREQ(s_->views[i]->title, keys[i]);
    std::string text = File(i);
    EXPECT_EQ(text.find("\t\t\x01\x0AVexlanes Report"), 0u) << i;
    EXPECT_NE(text.find("Sorted By:\t\x01\x0E" "Client Address"), std::string::npos);
    EXPECT_NE(text.find("Report Type:\t\x01\x0EStandard"), std::string::npos);
    // Each URL must lie beyond the one before, so this checks the order within the file as well as
    // the presence.
    size_t last = 0;
    for (const std::string& u : urls[i]) {
      size_t at = text.find("/\x01\x0A" + u.substr(1) + "\r\n");
      ASSERT_NE(at, std::string::npos) << u;
      EXPECT_GT(at, last);
      last = at;
    }
    // The tab is part of the search so that Client Address in the header is not counted.
    EXPECT_EQ(Count(text, "Address:\t"), 1u);  // one visitor block per client and day
  }
  // Standard hit line: time, event, empty column, size, URL.
  EXPECT_NE(File(0).find(" 12:00:00\t\x01\x0EGET\x01\x01\t \t    2.51K\t/\x01\x0Ap0\r\n"), std::string::npos);
}

TEST_F(Detail, StandardLayoutRepeatsTheVisitorBlockWhenTheDateChanges) {
  Make(REPORT_KIND_STANDARD, 0);
  // a and b fall on Monday, c and d one day later. The visitor block is due for a and c, which
  // makes two, and the second one shows the agent that the later hits have.
  Hit a("10.0.0.1", kNoon, "/a"), b("10.0.0.1", kNoon + 60, "/b"), c("10.0.0.1", kNoon + 86400, "/c");
  Hit d("10.0.0.1", kNoon + 86460, "/d", false, 503);
  c.agent = "Mozilla/4.0";
  d.agent = "Mozilla/4.0";
  for (Hit* h : {&a, &b, &c, &d}) ASSERT_EQ(WriteDetailRecord(s_, h->get()), 1);
  std::string text = File(0);
  EXPECT_EQ(Count(text, "Address:\t\x01\x0E" "10.0.0.1\r\n"), 2u);
  EXPECT_NE(text.find("Browser:\t\x01\x0EMozilla/4.0\r\nProtocol:\t\x01\x0EHTTP/1.0\r\nDate:\t\x01\x0ETue Jan 02, 2024\r\n"),
            std::string::npos);
  // The rule is as long as lineWidth, which Make sets to 76.
  EXPECT_NE(text.find(std::string(76, '-')), std::string::npos);
  EXPECT_NE(text.find("\r\n\t\t\x01\x06" "Failed, 503 - Gateway Timeout\r\n"), std::string::npos);
}

TEST_F(Detail, LongPathsWrapAtTheLineWidthUnderTheUrlColumn) {
  Make(REPORT_KIND_STANDARD, 0);
  std::string path;
  // Eight parts of 11 characters make 88, more than the 76 of a line even without the page name.
  for (int i = 0; i < 8; ++i) path += "/directory" + std::to_string(i);
  Hit a("10.0.0.1", kNoon, path + "/page.html");
  ASSERT_EQ(WriteDetailRecord(s_, a.get()), 1);
  std::string text = File(0);
  size_t line = text.find(" 12:00:00\t");
  ASSERT_NE(line, std::string::npos);
  std::string rest = text.substr(line);
  // Every wrapped part breaks after a '/' and the next starts five tabs in.
  EXPECT_NE(rest.find("/\r\n\t\t\t\t\t"), std::string::npos);
  // Puts the URL together again from what follows the last tab of each line, up to the line with
  // the page name, so a character lost or doubled at a break shows in the final comparison. A tab
  // or a marker byte counts as one character towards the 76.
  std::string joined;
  for (size_t p = 0; p < rest.size();) {
    size_t end = rest.find("\r\n", p);
    std::string piece = rest.substr(p, end - p);
    EXPECT_LE(piece.size(), 76u);
    joined += piece.substr(piece.find_last_of('\t') + 1);
    p = end + 2;
    if (piece.find("page.html") != std::string::npos) break;
  }
  EXPECT_EQ(joined, path + "/\x01\x0Apage.html");
}

TEST_F(Detail, TitlesAreCutAndEmptyKeysGetTheViewText) {
  // View 3 groups by protocol. The 70 characters are kept whole in the key and cut to 49 in the
  // title, and an empty protocol still makes a group of its own with a readable title.
  Make(REPORT_KIND_DETAILED, 3);
  Hit a("10.0.0.1", kNoon, "/a"), b("10.0.0.1", kNoon, "/b");
  a.protocol = std::string(70, 'P');
  b.protocol = "";
  ASSERT_EQ(WriteDetailRecord(s_, a.get()), 1);
  ASSERT_EQ(WriteDetailRecord(s_, b.get()), 1);
  ASSERT_EQ(ADT_ViewReportCount(s_), 2u);
  EXPECT_EQ(std::string(s_->views[0]->title), std::string(49, 'P'));
  EXPECT_EQ(std::string(s_->views[0]->key), std::string(70, 'P'));
  EXPECT_STREQ(s_->views[1]->title, "(Non-Protocol Events)");
}

// A language library without the engine's texts still splits the Result
// and Date views by their keys, not into one "String Not Found!" group.
TEST_F(Detail, MissingTextsKeepTheEnglishKeys) {
  // Has to stay in scope for both cases, since the engine's texts are gone just as long as this
  // object lives.
  enginetest::WithoutTexts none;
  ASSERT_TRUE(none.loaded());
  struct Case {
    uint32_t view;
    std::vector<std::string> keys;
  } cases[] = {
      {6, {"Success", "Failed"}},
      {5, {"Mon Jan 01, 2024", "Tue Jan 02, 2024"}},
  };
  for (const auto& c : cases) {
    Make(REPORT_KIND_DETAILED, c.view);
    // The two hits differ in result and in day, so the same pair makes two groups in either view.
    Hit ok("10.0.0.1", kNoon, "/a"), failed("10.0.0.1", kNoon + 86400, "/b", false, 404);
    ASSERT_EQ(WriteDetailRecord(s_, ok.get()), 1);
    ASSERT_EQ(WriteDetailRecord(s_, failed.get()), 1);
    ASSERT_EQ(ADT_ViewReportCount(s_), c.keys.size()) << c.view;
    for (size_t i = 0; i < c.keys.size(); ++i) EXPECT_EQ(s_->views[i]->key, c.keys[i]) << c.view;
    // Make would overwrite the pointer on the next turn, and TearDown would close the last session
    // a second time.
    RIR_CloseReport(s_, nullptr);
    s_ = nullptr;
  }
}

TEST_F(Detail, PagingWrapsAroundAndReturnsTheAttachedValues) {
  Make(REPORT_KIND_DETAILED, 6);
  Hit ok("10.0.0.1", kNoon, "/a"), bad("10.0.0.1", kNoon, "/b", false, 500);
  ASSERT_EQ(WriteDetailRecord(s_, ok.get()), 1);
  ASSERT_EQ(WriteDetailRecord(s_, bad.get()), 1);
  ASSERT_EQ(ADT_ViewReportCount(s_), 2u);
  EXPECT_STREQ(ADT_GetViewReportDescPtr(s_, 1), "Failed");
  EXPECT_EQ(ADT_AttachLongToReport(s_, 70), 70u);
  // Moving answers the value attached to the view arrived at: 0 for view 1, which has none yet,
  // and later 70 for view 0 and 71 for view 1.
  EXPECT_EQ(ADT_NextViewReportBuffer(s_), 0u);
  EXPECT_EQ(ADT_GetViewReportBufferNum(s_), 1u);
  ADT_AttachLongToReport(s_, 71);
  EXPECT_EQ(ADT_NextViewReportBuffer(s_), 70u);  // after the last comes the first
  EXPECT_EQ(ADT_GetViewReportBufferNum(s_), 0u);
  EXPECT_EQ(ADT_PreviousViewReportBuffer(s_), 71u);  // before the first, the last
  EXPECT_EQ(ADT_SetViewReportBuffer(s_, 0), 70u);
  EXPECT_EQ(ADT_GetViewReportDescPtr(s_, 2), nullptr);
  char name[MAX_PATH];
  EXPECT_STREQ(ADT_GetReportASCII_Filename(s_, name), "~000_000.TMP");
  EXPECT_NE(ADT_GetReportASCII_fh(s_), INVALID_HANDLE_VALUE);
}

TEST_F(Detail, AtMostFiveFilesStayOpenAndReopenedFilesGoOnAtTheirEnd) {
  Make(REPORT_KIND_DETAILED, 8);
  std::vector<std::unique_ptr<Hit>> hits;
  // Each client opens a new file, so the sixth and the seventh each force an earlier one shut. The
  // limit is checked at every step and not just at the end.
  for (int i = 0; i < 7; ++i) {
    hits.push_back(std::make_unique<Hit>(("10.0.0." + std::to_string(i)).c_str(), kNoon, "/first"));
    ASSERT_EQ(WriteDetailRecord(s_, hits.back()->get()), 1);
    Sleep(20);  // distinct use times
    EXPECT_LE(s_->openFiles, 5u);
  }
  ASSERT_EQ(ADT_ViewReportCount(s_), 7u);
  // Files 1 and 2 were closed to make room; 0 went too, being the oldest.
  ADT_SetViewReportBuffer(s_, 0);
  EXPECT_EQ(s_->openFiles, 5u);
  EXPECT_EQ(s_->views[0]->openFlag, 1u);
  EXPECT_EQ(s_->views[6]->openFlag, 1u);  // the write buffer stays
  int open = 0;
  // The flags are summed as well, so that the openFiles counter is checked against the views
  // themselves.
  for (uint32_t i = 0; i < 7; ++i) open += s_->views[i]->openFlag;
  EXPECT_EQ(open, 5);
  EXPECT_EQ(s_->views[1]->openFlag, 0u);  // least recently used of the rest

  // This client owns view 1, which is closed: writing has to open it again and close another one,
  // but neither the shown view nor the one being written.
  Hit again("10.0.0.1", kNoon, "/second");
  ASSERT_EQ(WriteDetailRecord(s_, again.get()), 1);
  EXPECT_EQ(s_->views[0]->openFlag, 1u);  // shown
  EXPECT_EQ(s_->views[1]->openFlag, 1u);  // write
  std::string text = File(1);
  size_t first = text.find("/\x01\x0A" "first"), second = text.find("/\x01\x0A" "second");
  ASSERT_NE(first, std::string::npos);
  EXPECT_GT(second, first);
  // One header means that reopening neither started the file afresh nor wrote the header again.
  EXPECT_EQ(Count(text, "Vexlanes Report"), 1u);
}

TEST_F(Detail, CloseDeletesTheFilesUnlessTheyAreKept) {
  // Both kinds use the same file name in the same folder. The deleting kind runs first, so a file
  // found after the second turn can come from the keeping kind alone.
  for (uint32_t kind : {REPORT_KIND_DETAILED, REPORT_KIND_KEEP_TEXT}) {
    Make(kind, 0);
    Hit a("10.0.0.1", kNoon, "/a");
    ASSERT_EQ(WriteDetailRecord(s_, a.get()), 1);
    RIR_CloseReport(s_, nullptr);
    s_ = nullptr;
    EXPECT_EQ(folder_.exists("~000_000.TMP"), kind == REPORT_KIND_KEEP_TEXT) << kind;
  }
}

}  // namespace
