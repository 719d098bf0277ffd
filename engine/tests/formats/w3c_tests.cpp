// W3C extended log lines: directives, field lists in any order and changed
// mid-file, quoting, and sources read from a position inside the file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "common_parsing_functions.h"
#include "line_test_util.h"
#include "format_w3c.h"
#include "quillan_logfile.h"
#include "vx_testkit.h"
#include "quillan_register.h"

namespace {

using linetest::Clock;
using linetest::Line;

struct DisplayCall {
  UINT captionId, messageId;
  BOOL quiet;
};
std::vector<DisplayCall>& DisplayCalls() {
  static std::vector<DisplayCall> calls;
  return calls;
}
void WINAPI RecordDisplay(HWND, const char*, const char*, UINT captionId, UINT messageId, BOOL quiet) {
  DisplayCalls().push_back({captionId, messageId, quiet});
}

class FixedZone : public ::testing::Environment {
 public:
  void SetUp() override {
    linetest::UseFixedZone();
    glpfnDisplayReportError = RecordDisplay;
  }
};
const auto* const kZone = ::testing::AddGlobalTestEnvironment(new FixedZone);


// Feeds lines to the W3C parser of one source, as the record reader does.
class Source {
 public:
  Source() : file_(LogFile_New()) { DisplayCalls().clear(); }
  ~Source() {
    W3C_FreeState(file_);
    LogFile_Delete(file_);
    RirRecord_Free(rec_);
  }
  // True when the line gave a record; the record stays readable until the next feed.
  bool Feed(const std::string& text, int probe = 0) {
    RirRecord_Free(rec_);
    rec_ = static_cast<RirRecord*>(calloc(1, sizeof(RirRecord)));
    RirRecord_InitFromLine(rec_, text.data(), static_cast<DWORD>(text.size()));
    bad = widen = 0;
    used = ParseW3CLine(file_, rec_, &bad, &widen, probe);
    return !bad;
  }
  RirRecord* operator->() const { return rec_; }
  W3CFieldState* state() const { return static_cast<W3CFieldState*>(LogFile_GetW3CFields(file_)); }

  int bad = 0, widen = 0;
  DWORD used = 0;

 private:
  LogFile* file_;
  RirRecord* rec_ = nullptr;
};

TEST(W3CLog, FieldsDirectiveMapsColumnsOntoTheRecord) {
  Source s;
  EXPECT_FALSE(s.Feed("#Software: Microsoft Internet Information Server 4.0\r\n"));
  EXPECT_FALSE(s.Feed("#Fields: date time c-ip cs-method cs-uri-stem cs-uri-query sc-status\r\n"));
  const std::string line = "1998-03-16 10:30:00 10.0.0.1 GET /a.htm id=5 200\r\n";
  ASSERT_TRUE(s.Feed(line));
  EXPECT_EQ(s.used, line.size());
  EXPECT_STREQ(s->lpszURL, "/a.htm?id=5");
  EXPECT_EQ(s->dwStatus, 200u);
  EXPECT_STREQ(s->lpszClientHost, "10.0.0.1");
  EXPECT_STREQ(s->lpszProtocol, "HTTP/1.0");
  EXPECT_STREQ(s->lpszServer, "");
  EXPECT_EQ(Clock(s->tHitTime), "1998-03-16 05:30:00");  // UTC on the local clock
  EXPECT_TRUE(DisplayCalls().empty());
}

TEST(W3CLog, EveryKnownFieldInAnyOrder) {
  Source s;
  s.Feed("#Fields: cs(Referer) s-computername cs(Cookie) sc-bytes cs-bytes cs(User-Agent) sc-status "
         "cs-uri-query cs-uri-stem cs-method s-sitename cs-username c-ip time date s-ip\n");
  EXPECT_FALSE(s.Feed("http://r.example.com/ WEB1 ID=10.0.0.1-1.25 2000 300 Mozilla/4.0+(compatible;+MSIE+4.01) "
                      "404 - /b%20c.htm PUT W3SVC1 bob 10.0.0.1 10:30:00 1998-03-16 10.0.0.2\n"));
  EXPECT_TRUE(s.widen);  // PUT over the web service is no hit

  ASSERT_TRUE(s.Feed("http://r.example.com/ WEB1 ID=10.0.0.1-1.25 2000 300 Mozilla/4.0+(compatible;+MSIE+4.01) "
                     "404 - /b%20c.htm POST W3SVC1 bob 10.0.0.1 10:30:00 1998-03-16 10.0.0.2\n"));
  EXPECT_STREQ(s->lpszReferrer, "http://r.example.com/");
  EXPECT_STREQ(s->lpszComputerName, "WEB1");  // s-ip does not replace it
  EXPECT_STREQ(s->lpszCookie, "10.0.0.1-1.25");
  EXPECT_EQ(s->dwBytes, 2000u);
  EXPECT_STREQ(s->lpszBytesReceived, "300");
  EXPECT_STREQ(s->lpszUserAgent, "Mozilla/4.0 (compatible; MSIE 4.01)");
  EXPECT_EQ(s->dwStatus, 404u);
  EXPECT_EQ(s->bSuccess, 0);
  EXPECT_STREQ(s->lpszURL, "/b c.htm");
  EXPECT_EQ(s->wMethod, RIR_METHOD_POST);
  EXPECT_STREQ(s->lpszUserName, "bob");
  EXPECT_EQ(Clock(s->tHitTime), "1998-03-16 05:30:00");

  s.Feed("#Fields: date time s-ip cs-uri-stem\n");
  ASSERT_TRUE(s.Feed("1998-03-16 10:30:00 10.0.0.2 /\n"));
  EXPECT_STREQ(s->lpszComputerName, "10.0.0.2");
  EXPECT_STREQ(s->lpszMethod, "GET");  // no method column
}

TEST(W3CLog, FieldsChangeAndDateDirectiveMidFile) {
  Source s;
  s.Feed("#Fields: time c-ip cs-uri-stem sc-status\n");
  EXPECT_FALSE(s.Feed("10:30:00 10.0.0.1 /a.htm 200\n"));  // no date yet
  s.Feed("#Date: 1998-03-16 00:00:00\n");
  ASSERT_TRUE(s.Feed("10:30:00 10.0.0.1 /a.htm 200\n"));
  EXPECT_EQ(Clock(s->tHitTime), "1998-03-16 05:30:00");

  s.Feed("#Date: 1998-03-17 00:00:00\n");
  s.Feed("#Fields: sc-status cs-uri-stem time\n");
  ASSERT_TRUE(s.Feed("304 /b.htm 11:00:00\n"));
  EXPECT_STREQ(s->lpszURL, "/b.htm");
  EXPECT_EQ(s->dwStatus, 304u);
  EXPECT_EQ(Clock(s->tHitTime), "1998-03-17 06:00:00");
}

TEST(W3CLog, FieldListWithoutTimeIsReportedOnceAndLinesStayBad) {
  Source s;
  s.Feed("#Fields: date c-ip cs-uri-stem\n");
  EXPECT_FALSE(s.Feed("1998-03-16 10.0.0.1 /a.htm\n"));
  s.Feed("#Fields: date c-ip cs-uri-stem\n");
  EXPECT_FALSE(s.Feed("1998-03-16 10.0.0.1 /a.htm\n"));
  ASSERT_EQ(DisplayCalls().size(), 1u);
  EXPECT_EQ(DisplayCalls()[0].captionId, 5739u);
  EXPECT_EQ(DisplayCalls()[0].messageId, 5738u);
  EXPECT_EQ(DisplayCalls()[0].quiet, 0);

  s.Feed("#Fields: date time c-ip cs-uri-stem\n");
  EXPECT_TRUE(s.Feed("1998-03-16 10:30:00 10.0.0.1 /a.htm\n"));
}

TEST(W3CLog, QuotingColumnCountAndDefaultList) {
  Source s;
  s.Feed("#Fields: date time cs(User-Agent) cs-uri-stem\n");
  ASSERT_TRUE(s.Feed("1998-03-16 10:30:00 \"Say \"\"hi\"\" now\" /a.htm\n"));
  EXPECT_STREQ(s->lpszUserAgent, "Say \"hi\" now");
  EXPECT_FALSE(s.Feed("1998-03-16 10:30:00 Mozilla\n"));                // one column short
  EXPECT_FALSE(s.Feed("1998-03-16 10:30:00 Mozilla /a.htm extra\n"));  // one too many
  EXPECT_FALSE(s.Feed("1998-03-16 25:30:00 Mozilla /a.htm\n"));        // bad time

  // Without a "#Fields: " line: time c-ip cs-method cs-uri-stem sc-status.
  Source d;
  d.Feed("#Date: 1998-03-16 00:00:00\n");
  ASSERT_TRUE(d.Feed("10:30:00 10.0.0.1 HEAD /x.htm 200\n"));
  EXPECT_EQ(d->wMethod, RIR_METHOD_HEAD);
  // A line with every column of the full list replaces the default list.
  ASSERT_TRUE(d.Feed("1998-03-16 10:30:00 10.0.0.1 bob W3SVC1 WEB1 10.0.0.2 GET /f.htm q=1 200 0 2000 300 15 80 "
                     "HTTP/1.0 Mozilla - http://r/\n"));
  EXPECT_STREQ(d->lpszURL, "/f.htm?q=1");
  EXPECT_STREQ(d->lpszReferrer, "http://r/");
  EXPECT_EQ(d.state()->aFieldMap[0], kW3CDate);
}

TEST(W3CLog, ProbeReadsTheTimeAndLeavesTheFieldListAlone) {
  Source s;
  s.Feed("#Fields: date time c-ip cs-uri-stem\n");
  s.Feed("#Fields: c-ip\n", 1);  // not applied by a probe
  ASSERT_TRUE(s.Feed("1998-03-16 10:30:00 garbage\n", 1));
  EXPECT_EQ(Clock(s->tHitTime), "1998-03-16 05:30:00");

  // Default list, but the line starts with a date: the time follows it.
  Source d;
  ASSERT_TRUE(d.Feed("1998-03-16 10:30:00 10.0.0.1 GET /a.htm 200\n", 1));
  EXPECT_EQ(Clock(d->tHitTime), "1998-03-16 05:30:00");
}

TEST(W3CLog, DirectiveTests) {
  EXPECT_EQ(IsW3CDirectiveLine("#Fields: date time\r\n"), 1);
  EXPECT_EQ(IsW3CDirectiveLine("x\n#Date: 1998-03-16\n"), 1);
  EXPECT_EQ(IsW3CDirectiveLine("x #Version: 1.0\n"), 0);
  EXPECT_EQ(IsW3CDirectiveLine("#Remark: x\n"), 0);
  time_t t = 0;
  LogDates dates{};
  EXPECT_EQ(W3C_ParseDateTime(dates, "1998-03-16", "10:30", &t), 1);
  EXPECT_EQ(Clock(t), "1998-03-16 05:30:00");
  EXPECT_EQ(W3C_ParseDateTime(dates, "1998/03/16", "10:30:00", &t), 0);
  EXPECT_EQ(W3C_ParseDateTime(dates, "1998-03-16", "1030", &t), 0);
  EXPECT_EQ(W3C_ParseDateTime(dates, "1992-03-16", "10:30:00", &t), 0);
}

TEST(W3CLog, CutAndOversizedLinesStayBounded) {
  Source s;
  s.Feed("#Fields: date time cs-uri-stem cs-uri-query cs(User-Agent) cs(Referer)\n");
  const std::string line = "1998-03-16 10:30:00 /a.htm id=5 \"Mozilla \"\"x\"\"\" http://r/\r\n";
  for (size_t len = 0; len <= line.size(); ++len) {
    s.Feed(line.substr(0, len));
    EXPECT_LE(s.used, len);
  }
  const std::string big(3000, 'u');
  ASSERT_TRUE(s.Feed("1998-03-16 10:30:00 /a " + big + " \"" + big + " " + big + "\" " + big + "\n"));
  EXPECT_EQ(strlen(s->lpszURL), 259u);  // 256 characters and "..."
  EXPECT_FALSE(s.Feed("1998-03-16 10:30:00 /a " + std::string(17000, 'q') + " x y\n"));  // over 16384 bytes
  std::string many = "#Fields:";
  for (int i = 0; i < 60; ++i) many += " time";
  s.Feed(many + "\n");
  EXPECT_EQ(s.state()->dwFieldCount, 48u);
}

// A log source on disk, read through the record reader.
class FileSource {
 public:
  explicit FileSource(const std::string& text) : file_(LogFile_New()) {
    DisplayCalls().clear();
    path_ = folder_.write("ex.log", text);
    opened = LogFile_Open(file_, path_.c_str(), 0, LOGFILE_RANDOM);
  }
  ~FileSource() { LogFile_Delete(file_); }
  // URLs of the records read from pos on, with their times.
  std::vector<std::string> ReadAll(uint64_t pos = 0) {
    std::vector<std::string> out;
    for (int guard = 0; guard < 10000; ++guard) {
      RirRecord* rec = static_cast<RirRecord*>(calloc(1, sizeof(RirRecord)));
      ULONGLONG next = pos;
      WORD st = ReadLogRecord(file_, pos, rec, &next, 100000, FALSE);
      if (st == LOGREAD_LINE) out.push_back(std::string(rec->lpszURL) + " " + rec->lpszClientHost + " " + Clock(rec->tHitTime));
      RirRecord_Free(rec);
      if (st != LOGREAD_LINE) break;
      pos = next;
    }
    return out;
  }
  LogFile* get() const { return file_; }
  int opened = 0;

 private:
  vxtest::TempFolder folder_;
  std::string path_;
  LogFile* file_;
};

TEST(W3CFile, HeaderAndDirectivesInTheMiddle) {
  FileSource f(
      "#Software: Example Server 1.0\r\n#Version: 1.0\r\n#Date: 1998-03-16 00:00:00\r\n"
      "#Fields: time c-ip cs-method cs-uri-stem sc-status\r\n"
      "10:30:00 10.0.0.1 GET /a.htm 200\r\n"
      "#Date: 1998-03-17 00:00:00\r\n"
      "#Fields: date time cs-uri-stem sc-status c-ip\r\n"
      "1998-03-17 11:00:00 /b.htm 304 10.0.0.2\r\n");
  ASSERT_TRUE(f.opened);
  EXPECT_EQ(LogFile_GetHeaderFormat(f.get()), static_cast<DWORD>(LOGFMT_W3C));
  const std::vector<std::string> want = {"/a.htm 10.0.0.1 1998-03-16 05:30:00", "/b.htm 10.0.0.2 1998-03-17 06:00:00"};
  EXPECT_EQ(f.ReadAll(), want);
}

TEST(W3CFile, InvalidHeaderIsReportedOnce) {
  FileSource f("#Fields: date c-ip cs-uri-stem\n1998-03-16 10.0.0.1 /a.htm\n1998-03-16 10.0.0.1 /b.htm\n");
  ASSERT_TRUE(f.opened);
  EXPECT_EQ(DisplayCalls().size(), 1u);  // shown when the header was read
  EXPECT_TRUE(f.ReadAll().empty());      // the reader meets the same list again
  EXPECT_EQ(DisplayCalls().size(), 1u);

  W3C_FreeState(f.get());
  EXPECT_EQ(LogFile_ScanW3CHeader(f.get()), 0);
}

// The records from `at` on, once the directives in force there are applied.
std::vector<std::string> CheckedRecordsFrom(FileSource& f, uint64_t at) {
  int cancelled = 0;
  EXPECT_EQ(W3C_CheckRecordAt(f.get(), at, &cancelled, nullptr, nullptr, nullptr), 1);
  return f.ReadAll(at);
}

TEST(W3CFile, RecordInsideABlockWhoseFieldsChangedFarBack) {
  // The second field list may sit behind a run of zero bytes on its own line,
  // as a crash leaves them; the reader skips them, and so must the search.
  for (const std::string& before : {std::string(), std::string(70000, '\0'), std::string(100, '\0') + "\r"}) {
    SCOPED_TRACE(before.size());
    std::string text = "#Date: 1998-03-16 00:00:00\n#Fields: time c-ip cs-uri-stem sc-status\n";
    for (int i = 0; i < 400; ++i) text += "10:30:00 10.0.0.1 /first/page.htm 200\n";
    text += "#Date: 1998-03-17 00:00:00\n" + before + "#Fields: date time sc-status cs-uri-stem c-ip\n";
    uint64_t middle = 0;
    for (int i = 0; i < 400; ++i) {
      if (i == 300) middle = text.size();
      char line[80];
      snprintf(line, sizeof line, "1998-03-17 11:%02d:%02d 200 /second/page.htm 10.0.0.2\n", i / 60, i % 60);
      text += line;
    }
    FileSource f(text);
    ASSERT_TRUE(f.opened);
    std::vector<std::string> rest = CheckedRecordsFrom(f, middle);
    ASSERT_EQ(rest.size(), 100u);
    EXPECT_EQ(rest[0], "/second/page.htm 10.0.0.2 1998-03-17 06:05:00");

    // A window inside the second block starts at its first record there.
    struct tm from = {0, 0, 6, 17, 2, 98, 0, 0, 0}, to = {59, 5, 6, 17, 2, 98, 0, 0, 0};
    ULONGLONG start = 0, end = 0;
    time_t first = 0, last = 0;
    ASSERT_EQ(LogFile_FindRange(f.get(), _mkgmtime(&from), _mkgmtime(&to), &start, &end, &first, &last, nullptr, nullptr), 1);
    EXPECT_EQ(Clock(first), "1998-03-17 06:00:00");
    EXPECT_EQ(f.ReadAll(start).front(), "/second/page.htm 10.0.0.2 1998-03-17 06:00:00");
  }
}

TEST(W3CFile, FieldListManyBlocksBackIsFound) {
  // The header lies far behind the record, and a data line carries the
  // directive's text where no line starts.
  std::string text = "#Date: 1998-03-16 00:00:00\n#Fields: time c-ip cs-uri-stem sc-status\n";
  for (int i = 0; i < 6000; ++i)
    text += i == 3000 ? "10:30:00 10.0.0.1 /a #Fields: date 200\n" : "10:30:00 10.0.0.1 /first/page.htm 200\n";
  const uint64_t late = text.size();
  text += "10:31:00 10.0.0.3 /last/page.htm 200\n";
  ASSERT_GT(late, 3u * 65536);
  FileSource f(text);
  ASSERT_TRUE(f.opened);
  std::vector<std::string> rest = CheckedRecordsFrom(f, late);
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_EQ(rest[0], "/last/page.htm 10.0.0.3 1998-03-16 05:31:00");
}

}  // namespace
