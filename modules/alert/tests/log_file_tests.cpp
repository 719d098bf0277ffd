// The Log File monitor: its filters, polls of a local file that the test
// appends to, truncates, replaces and removes, the same file on the FTP and
// web servers of the fixture, and the alerts of a running engine in the
// SMTP sink.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "content_test_support.h"
#include "log_file_monitor.h"
#include "vx_ui.h"

namespace {

using namespace vxalrt;
using contenttest::Field;
using contenttest::LogEntry;
using contenttest::WriteAll;

// An empty comparison text is contained in, begins and ends every text in the table, but equals
// only an empty one. Line ends count as characters, so "line\n" does not end with "line". The
// codes 3, 0 and 64 are no comparison and match nothing, even when both texts are the same.
TEST(LogFilter, ComparisonsIgnoreCaseAndTreatEmptyTextsAsTheTableSays) {
  struct Case {
    uint32_t code;
    const char *text, *comparison;
    bool match;
  } cases[] = {
      {kLogContains, "GET /Index.html", "index", true},   {kLogContains, "GET /", "post", false},
      {kLogContains, "", "x", false},                     {kLogContains, "abc", "", true},
      {kLogContains, "", "", true},                       {kLogNotContains, "GET /", "post", true},
      {kLogNotContains, "GET /", "get", false},           {kLogNotContains, "", "x", true},
      {kLogNotContains, "abc", "", false},                {kLogEquals, "Error", "ERROR", true},
      {kLogEquals, "Error ", "error", false},             {kLogEquals, "", "", true},
      {kLogEquals, "x", "", false},                       {kLogEquals, "", "x", false},
      {kLogNotEquals, "a", "b", true},                    {kLogNotEquals, "a", "A", false},
      {kLogNotEquals, "", "x", true},                     {kLogNotEquals, "x", "", true},
      {kLogNotEquals, "", "", false},                     {kLogStartsWith, "404 page", "404", true},
      {kLogStartsWith, "40", "404", false},               {kLogStartsWith, "", "4", false},
      {kLogStartsWith, "x", "", true},                    {kLogEndsWith, "line\r\n", "LINE\r\n", true},
      {kLogEndsWith, "line\n", "line", false},            {kLogEndsWith, "", "x", false},
      {kLogEndsWith, "x", "", true},                      {kLogEndsWith, "ab", "ab", true},
      {3, "abc", "abc", false},                           {0, "", "", false},
      {64, "abc", "", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CompareLogText(c.code, c.text, c.comparison), c.match)
        << c.code << " '" << c.text << "' '" << c.comparison << "'";
}

// The delimiter is a character code, and 0 keeps the line whole. Code 32 is special: a run of
// blanks splits once, a tab splits too, and the line end is dropped from the last field. With the
// other codes each delimiter counts, so "a;;b" has an empty middle field, and the line feed stays
// in the last field. A delimiter at the very end adds no empty field, and quotes remain part of
// their field.
TEST(LogFilter, FieldsSplitAtTheDelimiterOutsideQuotes) {
  struct Case {
    const char* text;
    uint32_t delimiter;
    std::vector<std::string> fields;
  } cases[] = {
      {"a   b", 32, {"a", "b"}},
      {"  a b", 32, {"", "a", "b"}},
      {"a\tb \"c d\" e\r\n", 32, {"a", "b", "\"c d\"", "e"}},
      {"a;;b", 59, {"a", "", "b"}},
      {"a;", 59, {"a"}},
      {"x;\"p;q\";y", 59, {"x", "\"p;q\"", "y"}},
      {"x;y\n", 59, {"x", "y\n"}},
      {"1,2,\"3,4\"", 44, {"1", "2", "\"3,4\""}},
      {"10.0.0.1", 46, {"10", "0", "0", "1"}},
      {"a:b", 58, {"a", "b"}},
      {"a|b|", 124, {"a", "b"}},
      {"a\tb\t\tc", 9, {"a", "b", "", "c"}},
      {"whole; line", 0, {"whole; line"}},
      {"", 59, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitLogFields(c.text, c.delimiter), c.fields) << c.text;
}

// Field numbers start at 1. Split at blanks, the web server line gives h, -, -, [d, +0], the
// quoted request, 404 and 12, so 404 is field 7 and field 9 does not exist. A missing field fails
// the filter even when the comparator is empty, which keeps it apart from a field that is there
// but empty.
TEST(LogFilter, TheProfileFilterLooksAtTheLineOrOneField) {
  struct Case {
    uint32_t filter, delimiter, field, comparison;
    const char *comparator, *line;
    bool match;
  } cases[] = {
      {0, 0, 0, kLogEquals, "nothing", "any line\n", true},
      {1, 0, 0, kLogEndsWith, "done\n", "job done\n", true},
      {1, 0, 0, kLogEndsWith, "done", "job done\n", false},
      {1, 32, 9, kLogEquals, "", "h - - [d +0] \"GET / HTTP/1.0\" 404 12\n", false},  // fewer fields
      {1, 32, 7, kLogEquals, "404", "h - - [d +0] \"GET / HTTP/1.0\" 404 12\n", true},
      {1, 32, 6, kLogStartsWith, "\"get /", "h - - [d +0] \"GET / HTTP/1.0\" 404 12\n", true},
      {1, 59, 2, kLogContains, "fail", "a;\"x;FAILED\";b\n", true},
      {1, 44, 3, kLogStartsWith, "err", "1,2,Error here\n", true},
      {1, 46, 4, kLogEquals, "7", "10.0.0.7\n", false},  // the last field keeps its line feed
      {1, 46, 4, kLogEquals, "7\n", "10.0.0.7\n", true},
      {1, 58, 2, kLogNotEquals, "x", "a:b\n", true},
      {1, 124, 3, kLogContains, "", "a|b\n", false},      // fewer fields
      {1, 9, 2, kLogNotContains, "ok", "a\tfine\n", true},
      {1, 59, 0, kLogContains, "", "a;b\n", false},       // field 0 never matches
      {1, 59, 2, kLogEquals, "", "a;;b\n", true},         // only the empty field equals ""
      {1, 59, 1, kLogEquals, "", "a;;b\n", false},
  };
  for (const Case& c : cases) {
    MonitorConfig config;
    config.LogFileFilter = c.filter;
    config.LogFileFieldDelim = c.delimiter;
    config.LogFileField = c.field;
    config.LogFileComparison = c.comparison;
    // lstrcpynA cuts the text to the buffer and ends it with a null in any case, so a long
    // comparator cannot run over the field.
    lstrcpynA(config.FileComparator, c.comparator, sizeof config.FileComparator);
    EXPECT_EQ(LogLineMatches(config, c.line), c.match) << c.line << " field " << c.field;
  }
}

// A field far longer than any fixed buffer is compared whole.
TEST(LogFilter, LongFieldsAreComparedWhole) {
  MonitorConfig config;
  config.LogFileFilter = 1;
  config.LogFileFieldDelim = 59;
  config.LogFileField = 2;
  config.LogFileComparison = kLogEndsWith;
  lstrcpynA(config.FileComparator, "TAIL", sizeof config.FileComparator);
  // Field 2 is 20004 characters long: 20000 times x and then "tail". The ends-with check needs its
  // last characters and the starts-with check its first, so a copy cut at either end would fail
  // one of them.
  const std::string line = "head;" + std::string(20000, 'x') + "tail;end\n";
  EXPECT_TRUE(LogLineMatches(config, line));
  config.LogFileComparison = kLogStartsWith;
  lstrcpynA(config.FileComparator, "xxxx", sizeof config.FileComparator);
  EXPECT_TRUE(LogLineMatches(config, line));
}

// A million mutated lines through the filters: no crash, no hang, and the
// answers agree with each other (a field found is one SplitLogFields gives;
// "does not contain" is the opposite of "contains" for non-empty texts).
TEST(LogFilter, AMillionMutatedLinesPassTheFilters) {
  // The fixed seed makes each run produce the same lines, so the index printed by a failed check
  // leads back to the same input.
  std::mt19937 random(20261214);
  const std::string seeds[] = {
      "10.0.0.1 - - [14/Dec/2026:10:00:00 +0000] \"GET /a b HTTP/1.0\" 404 999 \"-\" \"agent\"\n",
      "x;\"p;q\";y\r\n", "a,,b,\"c,d\"", "\t\t  \"\"\"", "key:value|other.part\n", "",
  };
  // The null character and \xff are here on purpose: a line may hold a null in its middle, and
  // \xff is negative where char is signed.
  const char specials[] = {' ', '\t', '\r', '\n', '"', ';', ',', '.', ':', '|', '\0', 'A', 'z', '\xff'};
  const uint32_t delimiters[] = {0, 59, 44, 46, 58, 124, 9, 32};
  const uint32_t codes[] = {1, 2, 4, 8, 16, 32, 0, 3};
  MonitorConfig config;
  config.LogFileFilter = 1;
  std::string line;
  std::vector<std::string> split;
  for (int i = 0; i < 1000000; ++i) {
    line = seeds[random() % std::size(seeds)];
    const int edits = static_cast<int>(random() % 8);
    for (int k = 0; k < edits; ++k) {
      // The position may equal the length, which lets an insertion append. The replacement below
      // must exclude that value, because it writes to an existing character.
      const size_t at = line.empty() ? 0 : random() % (line.size() + 1);
      switch (random() % 4) {
        case 0:
          line.insert(at, 1, specials[random() % sizeof specials]);
          break;
        case 1:
          if (!line.empty() && at < line.size()) line.erase(at, 1 + random() % 5);
          break;
        case 2:
          if (at < line.size()) line[at] = static_cast<char>(random());
          break;
        default:
          // About one in a thousand of these picks adds 20000 to 20999 copies of a quote, a
          // semicolon or a blank, so that very long runs of them are split as well.
          if (random() % 1000 == 0) line.insert(at, 20000 + random() % 1000, "\"; "[random() % 3]);
          break;
      }
    }
    config.LogFileFieldDelim = delimiters[random() % std::size(delimiters)];
    // The range 0 to 11 takes in field 0, which never exists, and numbers beyond the last field of
    // many lines.
    config.LogFileField = random() % 12;
    config.LogFileComparison = codes[random() % std::size(codes)];
    const size_t cut = random() % 6;
    // Taking the comparator from the middle of the line gives the comparisons a real chance to
    // match. The start is at most half the length, so substr stays within the line, and a line no
    // longer than the cut is used from its beginning.
    const std::string comparator = line.substr(line.size() > cut ? line.size() / 2 : 0, cut);
    lstrcpynA(config.FileComparator, comparator.c_str(), sizeof config.FileComparator);
    // The answer is not looked at here; this call only has to return for each of the million
    // lines. The checks on the answers run for one line in a hundred.
    LogLineMatches(config, line);
    if (i % 100 == 0) {
      split = SplitLogFields(line, config.LogFileFieldDelim);
      std::string_view field;
      const bool found = FindLogField(line, config.LogFileFieldDelim, config.LogFileField, field);
      // Field n must be found exactly when n lies between 1 and the number of split fields, and it
      // must then equal element n - 1. This ties the search for one field to the full split.
      ASSERT_EQ(found, config.LogFileField >= 1 && config.LogFileField <= split.size()) << i;
      if (found) {
        ASSERT_EQ(std::string(field), split[config.LogFileField - 1]) << i;
      }
      // Read back from the configuration rather than from comparator, because the copy ends at the
      // first null character and may be shorter.
      const std::string_view part(config.FileComparator);
      if (!line.empty() && !part.empty()) {
        ASSERT_NE(CompareLogText(kLogContains, line, part), CompareLogText(kLogNotContains, line, part)) << i;
      }
    }
  }
}

class LogFilePoll : public contenttest::IncidentFixture {
 protected:
  // Flag 2 asks for an event when the file cannot be reached and another when it is back. With the
  // flag cleared, the outage test expects the state to change without an event.
  MonitorEntry& Watch(const std::string& path, uint32_t id) {
    MonitorEntry& e = Add(MT_LOG_FILE, path, id);
    Config(e).FileMonitorFlags = 2;
    return e;
  }
};

TEST_F(LogFilePoll, NewCompleteLinesAreEventsOnce) {
  const std::string path = folder_.file("app.log");
  WriteAll(path, "old line 1\nold line 2\npartial");
  MonitorEntry& e = Watch(path, 901);
  // The first poll after a start takes its starting point and reports nothing.
  EXPECT_EQ(Poll(e), kProbeUp);
  EXPECT_TRUE(TakeEvents().empty());
  // The starting point is the end of the last complete line, not the end of the file: two lines of
  // 11 bytes make 22, and the 7 bytes of "partial" lie beyond it.
  EXPECT_EQ(Config(e).FileEoln, 22u);
  // Three characters without a line feed: nothing yet.
  WriteAll(path, " abc", true);
  EXPECT_EQ(Poll(e), kProbeUp);
  EXPECT_TRUE(TakeEvents().empty());
  // The line feed completes the line: one event with the whole line.
  WriteAll(path, "\r\nnext\n", true);
  EXPECT_EQ(Poll(e), kProbeUp);
  // Reading goes on from byte 22, so the first event holds "partial", which was already there at
  // the first poll, together with the text appended in two steps. The line ends stay in the events
  // as written.
  EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"partial abc\r\n", "next\n"}));
  EXPECT_EQ(Poll(e), kProbeUp);
  EXPECT_TRUE(TakeEvents().empty());
  // Each event has its ACTION entry.
  const std::vector<LogEntry> actions = Entries("STATUS", 901);
  // One entry for each event; the polls that found no complete line have added none.
  ASSERT_EQ(actions.size(), 2u);
  EXPECT_EQ(Field(actions[0], kLogState), "ACTION");
  EXPECT_EQ(Field(actions[0], kLogDevice), path);
  EXPECT_EQ(Field(actions[0], kLogType), "Log File");
  EXPECT_EQ(Field(actions[0], kLogDetail), "email watch@example.com");
  EXPECT_EQ(Field(actions[0], kLogMonitorState), "4 up");
  EXPECT_NE(Field(actions[0], kLogTime).find(' '), std::string::npos);
}

TEST_F(LogFilePoll, OnlyLinesPassingTheFilterAreEvents) {
  const std::string path = folder_.file("access.log");
  WriteAll(path, "");
  MonitorEntry& e = Watch(path, 902);
  MonitorConfig& c = Config(e);
  c.LogFileFilter = 1;
  c.LogFileFieldDelim = 32;
  c.LogFileField = 2;
  c.LogFileComparison = kLogEquals;
  lstrcpynA(c.FileComparator, "500", sizeof c.FileComparator);
  // This poll takes the starting point in the empty file. It has to come before the lines are
  // written, or they would count as old and give no events.
  Poll(e);
  WriteAll(path, "a 200 x\nb 500 y\nc 404 z\nd 500\n", true);
  Poll(e);
  // In "d 500\n" the 500 is the last field, and it still equals the comparator because splitting
  // at blanks drops the line feed. With another delimiter the field would be "500\n" and the line
  // would be passed over.
  EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"b 500 y\n", "d 500\n"}));
}

// A file that shrank was truncated or replaced: below ResetCutoff it is
// read from the start, above it reading starts at its end.
TEST_F(LogFilePoll, TruncatedFilesAreReadAgainOnlyBelowTheCutoff) {
  const std::string path = folder_.file("rotating.log");
  std::string big;
  while (big.size() < 20000) big += "line of the first file\n";
  WriteAll(path, big);
  MonitorEntry& e = Watch(path, 903);
  Poll(e);
  std::string replaced;
  while (replaced.size() < 10000) replaced += "replacement file line\n";
  // Cut to 9999 bytes and closed with a line feed, the file is exactly 10000 bytes long and ends
  // with a complete line. The starting point after the poll must therefore be 10000. That is less
  // than the 20010 bytes of the first file, so the poll sees a shrunken file, but it is still too
  // large to be read again.
  replaced.resize(10000 - 1);
  replaced += "\n";
  WriteAll(path, replaced);
  Poll(e);
  EXPECT_TRUE(TakeEvents().empty());
  EXPECT_EQ(Config(e).FileEoln, 10000u);
  std::string small;
  // Ten lines of 8 bytes and two of 9 make 98 bytes, where the loop stops. The padding adds one
  // dot and the line feed, so the file has 100 bytes and 13 lines, the last of them just a dot.
  for (int i = 0; small.size() + 10 <= 100; ++i) small += "short " + std::to_string(i) + "\n";
  small.resize(99, '.');
  small += "\n";
  WriteAll(path, small);
  Poll(e);
  const std::vector<std::string> again = TakeEvents();
  // All lines of the small file are events although none was appended, because reading started
  // again at its beginning.
  ASSERT_EQ(again.size(), static_cast<size_t>(std::count(small.begin(), small.end(), '\n')));
  EXPECT_EQ(again[0], "short 0\n");
  EXPECT_EQ(Config(e).FileEoln, 100u);
  WriteAll(path, "after the replacement\n", true);
  Poll(e);
  EXPECT_EQ(TakeEvents(), std::vector<std::string>{"after the replacement\n"});
}

// The outage is told once when it begins and once when it ends; the state
// follows it; without the flag the state alone changes.
TEST_F(LogFilePoll, AnOutageIsToldOnceEachWay) {
  const std::string path = folder_.file("flaky.log");
  WriteAll(path, "x\n");
  MonitorEntry& e = Watch(path, 904);
  Poll(e);
  ASSERT_TRUE(DeleteFileA(path.c_str()));
  EXPECT_EQ(Poll(e), kProbeDown);
  // A second failed poll comes before the events are taken, so the single event below shows that a
  // lasting outage is not told again.
  EXPECT_EQ(Poll(e), kProbeDown);
  EXPECT_STREQ(ViewMonitorEntry(e).status_text, "Down");
  EXPECT_EQ(TakeEvents(), std::vector<std::string>{"Failed to access specified logfile."});
  WriteAll(path, "back 1\nback 2\n");
  EXPECT_EQ(Poll(e), kProbeUp);
  EXPECT_STREQ(ViewMonitorEntry(e).status_text, "Up");
  // Small enough to be read whole after the outage.
  EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"Specified logfile is now accessible.", "back 1\n", "back 2\n"}));
  EXPECT_EQ(Poll(e), kProbeUp);
  EXPECT_TRUE(TakeEvents().empty());

  Config(e).FileMonitorFlags = 0;
  ASSERT_TRUE(DeleteFileA(path.c_str()));
  EXPECT_EQ(Poll(e), kProbeDown);
  EXPECT_STREQ(ViewMonitorEntry(e).status_text, "Down");
  EXPECT_TRUE(TakeEvents().empty());
}

// Every incident runs the first recovery step.
TEST_F(LogFilePoll, EachEventRunsTheRecoveryStep) {
  const std::string path = folder_.file("svc.log");
  WriteAll(path, "");
  MonitorEntry& e = Watch(path, 905);
  auto* step = static_cast<ExecRecoveryAction*>(Config(e).Recovery->SetSlot(0, RECOVER_EXEC_APPLICATION));
  lstrcpynA(step->RecoverExecCmd, (folder_.path() + "\\missing.exe").c_str(), sizeof step->RecoverExecCmd);
  // Two events must stay within the attempts of this step. With a count of 1 the first event would
  // already move the stage on, as the program step cases in the recovery tests show.
  step->RecoverAttemptCount = 5;
  Poll(e);
  WriteAll(path, "one\ntwo\n", true);
  Poll(e);
  const std::vector<LogEntry> recoveries = Entries("RECOVERY", 905);
  ASSERT_EQ(recoveries.size(), 2u);
  EXPECT_EQ(Field(recoveries[1], kLogStepResult), "2 Executable Not Found");
  // A launch that fails is logged and counted like any other, so two lines give two attempts.
  EXPECT_EQ(e.recovery_attempt, 2u);
}

// Remote log files: fetched only when the server tells of a change, read
// like local ones, and no copy is left behind.
TEST_F(LogFilePoll, RemoteFilesAreFetchedOnlyWhenTheyChange) {
  ASSERT_NE(contenttest::ServerPort("web_port"), 0) << "the content servers are not running";
  struct Case {
    const char* scheme;
    std::string url;
    const char* fetch;  // how the server notes a download
  } cases[] = {
      {"ftp", "ftp://127.0.0.1:" + std::to_string(contenttest::ServerPort("ftp_port")) + "/remote_ftp.log",
       "RETR remote_ftp.log"},
      {"http", "http://127.0.0.1:" + std::to_string(contenttest::ServerPort("web_port")) + "/remote_http.log",
       "GET /remote_http.log"},
  };
  uint32_t id = 910;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scheme);
    const std::string file = contenttest::ServerRoot() + "\\remote_" + c.scheme + ".log";
    // The file is written straight into the folder that the servers publish, so the test can
    // change the remote file without an upload.
    WriteAll(file, "before the watch\n");
    MonitorEntry& e = Watch(c.url, ++id);
    if (std::string(c.scheme) == "ftp") {
      Config(e).SetUserName("watcher");
      Config(e).SetPassword("secret");
    }
    // Counts the downloads noted in the server's event log. That log may hold notes from before,
    // so the checks below compare with the count after the first poll and not with fixed numbers.
    auto fetches = [&] {
      const std::string events = contenttest::ServerEvents();
      size_t n = 0;
      for (size_t at = events.find(c.fetch); at != std::string::npos; at = events.find(c.fetch, at + 1)) ++n;
      return n;
    };
    ASSERT_EQ(Poll(e), kProbeUp);
    const size_t first = fetches();
    EXPECT_GE(first, 1u);
    EXPECT_TRUE(TakeEvents().empty());
    // No change: nothing fetched.
    ASSERT_EQ(Poll(e), kProbeUp);
    EXPECT_EQ(fetches(), first);
    WriteAll(file, "a remote line\n", true);
    ASSERT_EQ(Poll(e), kProbeUp);
    EXPECT_EQ(fetches(), first + 1);
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"a remote line\n"});
  }
  WIN32_FIND_DATAA f;
  // The copies of fetched files would lie in the base folder under names that begin with dlt, so
  // the search must find nothing once the polls are done.
  HANDLE copies = FindFirstFileA((base_ + "dlt*").c_str(), &f);
  EXPECT_EQ(copies, INVALID_HANDLE_VALUE) << "a copy was left: " << f.cFileName;
  if (copies != INVALID_HANDLE_VALUE) FindClose(copies);
}

// An error status, a redirect and a server that says nothing are outages;
// the profile's credentials never go to another host.
TEST_F(LogFilePoll, ErrorAnswersAreOutages) {
  ASSERT_NE(contenttest::ServerPort("web_port"), 0) << "the content servers are not running";
  const std::string web = "http://127.0.0.1:" + std::to_string(contenttest::ServerPort("web_port"));
  uint32_t id = 920;
  for (const char* name : {"/no_such.log", "/moved.log", "/stall.log"}) {
    SCOPED_TRACE(name);
    MonitorEntry& e = Watch(web + name, ++id);
    Config(e).SetUserName("watcher");
    Config(e).SetPassword("secret");
    EXPECT_EQ(Poll(e, nullptr, 2), kProbeDown);
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"Failed to access specified logfile."});
  }
  // The /moved.log case answers with a redirect. Nothing may be noted in stranger.log, or the poll
  // has followed it to the other host.
  EXPECT_EQ(contenttest::ServerEvents("stranger.log"), "");
}

// A running engine: the lines become e-mail alerts in the SMTP sink.
class LogFileEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    VXUI_GetConfigFilePath(mail_ini_);
    // The sink writes its port to a state file, so the address has to be read for each run and
    // cannot be fixed here.
    std::string server = "127.0.0.1:" + std::to_string(GetPrivateProfileIntA("server", "port", 0, SMTP_STATE_FILE));
    WritePrivateProfileStringA("eMail", "SMTPServer", server.c_str(), mail_ini_);
    WritePrivateProfileStringA("eMail", "From", "vexlane@example.com", mail_ini_);
    WritePrivateProfileStringA("eMail", "ReplyTo", "vexlane@example.com", mail_ini_);
    // A call with null for section, key and value writes nothing; it flushes the cached file, so
    // that the settings are on disk before the mail code reads them.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, mail_ini_);
  }
  void TearDown() override { DeleteFileA(mail_ini_); }
  char mail_ini_[MAX_PATH] = "";
};

// Returns the full text of the messages in the sink's folder whose To header names this address.
// The messages are numbered from 1, and the search ends at the first number whose file is missing
// or empty, so it relies on numbers without gaps.
std::vector<std::string> MailsTo(const std::string& address) {
  char folder[MAX_PATH] = "";
  GetPrivateProfileStringA("server", "folder", "", folder, sizeof folder, SMTP_STATE_FILE);
  std::vector<std::string> out;
  for (int i = 1; i < 10000; ++i) {
    std::string text = contenttest::ReadAll(std::string(folder) + "\\message_" + std::to_string(i) + ".eml");
    if (text.empty()) break;
    if (text.find("To: <" + address + ">") != std::string::npos) out.push_back(text);
  }
  return out;
}

TEST_F(LogFileEngine, MatchingLinesArriveAsMail) {
  vxtest::TempFolder folder;
  const std::string base = folder.path() + "\\";
  CreateDirectoryA((base + "vxm_alrt").c_str(), nullptr);
  const std::string ini = base + "vxm_alrt\\vxm_alrt.ini";
  WritePrivateProfileStringA("General", "Thread", "1", ini.c_str());
  WritePrivateProfileStringA("General", "StartupDelay", "0", ini.c_str());
  StatusLog log;
  ASSERT_TRUE(log.Bind(vxtest::product_file("vx_logstat.dll").c_str()));
  // The engine gets pointers to the queues and the log. Both are declared before it and so are
  // destroyed after it; keep this order.
  AlertQueues queues(base.c_str(), &SendPagerAlert);
  queues.SetPauses({20, 10, 50});
  MonitorEngine engine(base, &queues, &log);

  const std::string path = folder.file("watched.log");
  // This line would pass the filter. Its absence from the mail at the end proves that text from
  // before the start is skipped.
  WriteAll(path, "written before the start ERROR\n");
  auto p = std::make_shared<AlertProfile>();
  p->ProfileID = 950;
  p->SetDescription("Watched log");
  MonitorConfig* c = p->GetMonitorConfig();
  c->MonitorType = MT_LOG_FILE;
  c->SetHostName(path.c_str());
  c->PollTime = 1;
  c->PollTimeUnit = 0;
  c->LogFileFilter = 1;
  c->LogFileComparison = kLogContains;
  lstrcpynA(c->FileComparator, "ERROR", sizeof c->FileComparator);
  // The process number makes the address differ between runs, so mails that an earlier run left in
  // the sink are not counted.
  const std::string address = "logfile" + std::to_string(GetCurrentProcessId()) + "@example.com";
  p->GetAlertConfig()->SetEmailEnabled(true);
  p->GetAlertConfig()->GetEmailAlert()->SetAddress(address.c_str());
  ASSERT_TRUE(engine.Start({p}));
  auto wait_for = [](const std::function<bool()>& done) {
    // The unsigned difference stays right when the tick count wraps around. After 30 seconds the
    // condition gets one last try.
    for (DWORD start = GetTickCount(); GetTickCount() - start < 30000; Sleep(100))
      if (done()) return true;
    return done();
  };
  // The first poll takes the starting point.
  ASSERT_TRUE(wait_for([&] { return c->ResetBaseline == false && c->FileEoln != 0; }));
  WriteAll(path, "fine\ndisk ERROR on C:\n", true);
  ASSERT_TRUE(wait_for([&] { return !MailsTo(address).empty(); }));
  // Longer than the poll interval of one second, so a line that was reported twice would have time
  // to produce a second mail.
  Sleep(1500);
  EXPECT_TRUE(engine.Stop(130000));
  const std::vector<std::string> mails = MailsTo(address);
  // Only the ERROR line may arrive; "fine" was appended with it and has to be held back by the
  // filter.
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_NE(mails[0].find("Log File:\t" + path + "\r\ndisk ERROR on C:"), std::string::npos) << mails[0];
  EXPECT_NE(mails[0].find("This alert was generated by Vexlanes."), std::string::npos);
  EXPECT_EQ(mails[0].find("written before the start"), std::string::npos);
}

}  // namespace
