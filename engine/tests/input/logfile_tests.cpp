// The log file reader: lines by position through the buffer, over-long
// lines, reopening, sharing with a writing server, and the backward search.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <cstdlib>
#include <cstring>

#include "log_file.h"
#include "common_parsing_functions.h"
#include "record_reader.h"
#include "engine_fixture.h"
#include "engine_settings.h"
#include "error_display.h"
#include "quillan_register.h"
#include "vx_testkit.h"

namespace {

// Holds an open reader for one scope and deletes it at the end. The result of LogFile_Open is not
// kept, so a test that depends on it asks LogFile_IsOpen. Tests walk the reader with ReadAll,
// reduce the steps with Lines and compare them with Split of the text they wrote. Declare it after
// the TempFolder: objects are destroyed in reverse order, so the file is closed before the folder
// object goes.
struct Opened {
  LogFile* f = LogFile_New();
  Opened(const std::string& path, DWORD mode = LOGFILE_SEQUENTIAL) { LogFile_Open(f, path.c_str(), 0, mode); }
  ~Opened() { LogFile_Delete(f); }
};

// One answer of the reader other than the end. ReadAll fills length for a returned line too, but
// leaves line empty for a skipped one.
struct Step {
  WORD status;
  std::string line;   // for LOGREAD_LINE
  DWORD length = 0;   // for LOGREAD_SKIPPED
};

// Reads from 0 until the end, as the record reader walks a source.
std::vector<Step> ReadAll(LogFile* f) {
  std::vector<Step> steps;
  ULONGLONG pos = 0;
  // The bound keeps a reader that answers with length 0 from looping for good. It also caps a walk
  // at 100000 steps, so a test's file must have fewer lines than that.
  for (int guard = 0; guard < 100000; ++guard) {
    char* line = nullptr;
    DWORD len = 0;
    WORD st = LogFile_ReadLine(f, pos, &line, &len);
    if (st == LOGREAD_END) break;
    // The text is copied with its length: the pointer leads into the reader's buffer, which later
    // reads refill, and a line may contain zero bytes.
    steps.push_back({st, st == LOGREAD_LINE ? std::string(line, len) : std::string(), len});
    // The caller keeps the position, not the reader. The length must therefore count the line
    // feed, and for a skipped line all its bytes, or the next read would start in the middle of a
    // line.
    pos += len;
  }
  return steps;
}

// Skipped stretches leave no trace here. A test that cares about them has to look at the steps
// themselves.
std::vector<std::string> Lines(const std::vector<Step>& steps) {
  std::vector<std::string> out;
  for (auto& s : steps)
    if (s.status == LOGREAD_LINE) out.push_back(s.line);
  return out;
}

// Sets the file's last write an hour back, as a log's before its rotation:
// only the file's identity then tells it from a new one as long.
void WrittenAnHourAgo(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  // A failed ASSERT leaves only this helper, so callers wrap the call in ASSERT_NO_FATAL_FAILURE
  // to stop as well.
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  // FILETIME is two 32-bit halves; the union lets the subtraction borrow from the high half.
  ULARGE_INTEGER t{{now.dwLowDateTime, now.dwHighDateTime}};
  // FILETIME counts 100-nanosecond units, so one hour is 3600 * 10,000,000 = 36,000,000,000.
  t.QuadPart -= 36000000000ull;
  FILETIME earlier{t.LowPart, t.HighPart};
  EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &earlier));
  CloseHandle(h);
}

// The expected result, worked out without the reader. Each piece keeps its line feed and a tail
// without one is dropped, as the reader does: "a\nlast" gives just "a\n", and an empty line gives
// "\n".
std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0, lf;
  while ((lf = text.find('\n', at)) != std::string::npos) {
    out.push_back(text.substr(at, lf - at + 1));
    at = lf + 1;
  }
  return out;
}

TEST(LogFileLines, TableOfSmallFiles) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"plain", "a\nbb\n", {"a\n", "bb\n"}},
      {"last line without line feed is never returned", "a\nlast", {"a\n"}},
      {"a lone unterminated line is the end at once", "only", {}},
      {"carriage returns stay in the line", "x\r\n\r\ny\r\n", {"x\r\n", "\r\n", "y\r\n"}},
      {"empty file", "", {}},
  };
  vxtest::TempFolder dir;
  for (auto& c : cases) {
    // The reader is closed at the end of each round, before the next round writes small.log again.
    Opened o(dir.write("small.log", c.bytes));
    ASSERT_TRUE(LogFile_IsOpen(o.f)) << c.name;
    EXPECT_EQ(Lines(ReadAll(o.f)), c.lines) << c.name;
  }
}

TEST(LogFileLines, LinesAcrossManyBufferFillsMatchTheFile) {
  // The fixed seed makes the same text on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  std::string text;
  while (text.size() < 300000) {
    // Lengths run from 0 to 2999, far below the longest line the reader returns, so no line is
    // skipped and the result must equal Split exactly.
    std::string line(rng() % 3000, 'a' + rng() % 26);
    text += line + (rng() % 5 == 0 ? "\r\n" : "\n");
  }
  vxtest::TempFolder dir;
  Opened o(dir.write("big.log", text));
  EXPECT_EQ(LogFile_GetSize(o.f), text.size());
  EXPECT_EQ(Lines(ReadAll(o.f)), Split(text));
}

// The upper edge of what is returned: 16383 bytes and the line feed make 16384. One byte more is
// the first case of the next test.
TEST(LogFileLines, LineOfExactly16383BytesIsReturned) {
  std::string longest(16383, 'x');
  vxtest::TempFolder dir;
  Opened o(dir.write("edge.log", "a\n" + longest + "\nb\n"));
  EXPECT_EQ(Lines(ReadAll(o.f)), (std::vector<std::string>{"a\n", longest + "\n", "b\n"}));
}

// An over-long line used to end the whole source: every later line was lost.
TEST(LogFileLines, OverlongLineIsSkippedAndReadingResumesAfterIt) {
  vxtest::TempFolder dir;
  // 16384 is the shortest line that is skipped, 16385 the one after it, and 50000 is several times
  // the limit.
  for (size_t n : {16384u, 16385u, 50000u}) {
    std::string longLine(n, 'y');
    Opened o(dir.write("long.log", "a\n" + longLine + "\nb\nc\n"));
    auto steps = ReadAll(o.f);
    ASSERT_EQ(steps.size(), 4u) << n;
    EXPECT_EQ(steps[0].line, "a\n");
    EXPECT_EQ(steps[1].status, LOGREAD_SKIPPED);
    // The length includes the line feed. For n = 16384 the skipped line starts at 2, and 2 + 16385
    // = 16387 is exactly where "b" begins.
    EXPECT_EQ(steps[1].length, n + 1);
    EXPECT_EQ(steps[2].line, "b\n");
    EXPECT_EQ(steps[3].line, "c\n");
  }
  // Over-long and unterminated at the end: like any unterminated last line.
  Opened o(dir.write("tail.log", "a\n" + std::string(40000, 'z')));
  // Lines drops skipped steps, so this checks that no text of the tail is returned, not which
  // status ended the walk.
  EXPECT_EQ(Lines(ReadAll(o.f)), std::vector<std::string>{"a\n"});
}

TEST(LogFileLines, GetLinesCountsCompleteBufferedLines) {
  vxtest::TempFolder dir;
  Opened o(dir.write("l.log", "one\ntwo\nthree\npart"));
  char* first = nullptr;
  DWORD len = 0;
  // Position 4 is the start of "two". The two lines wanted are both there, so the length stops
  // after the second: 4 + 6 = 10 bytes.
  EXPECT_EQ(LogFile_GetLines(o.f, 4, 2, &first, &len), 2u);
  EXPECT_EQ(std::string(first, len), "two\nthree\n");
  // Nine lines are wanted and three are complete. The count leaves out the unfinished "part", but
  // the length covers it: 4 + 4 + 6 + 4 = 18 bytes. A caller must not take the length as the end
  // of the last complete line.
  EXPECT_EQ(LogFile_GetLines(o.f, 0, 9, &first, &len), 3u);
  EXPECT_EQ(std::string(first, len), "one\ntwo\nthree\npart");
  // Position 99 is past the 18 bytes of the file. The answer is a count of 0, a null pointer and a
  // length with all bits set, not a length of 0.
  EXPECT_EQ(LogFile_GetLines(o.f, 99, 1, &first, &len), 0u);
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(len, ~0u);
}

// The reload size is one setting for the whole process. It is saved and put back around each test,
// and TearDown runs even when an ASSERT ends the test early, so later tests see the old value.
class LogFileReload : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = Engine_Settings().logFileReloadSize; }
  void TearDown() override { Engine_Settings().logFileReloadSize = saved_; }
  long saved_ = 0;
};

TEST_F(LogFileReload, ReopeningIsInvisibleToTheLinesRead) {
  Engine_Settings().logFileReloadSize = 20000;
  std::string text;
  // The text comes to 48890 bytes, more than twice the reload size set above, so the walk has to
  // pass that mark before it ends.
  for (int i = 0; i < 5000; ++i) text += "line " + std::to_string(i) + "\n";
  vxtest::TempFolder dir;
  Opened o(dir.write("r.log", text));
  EXPECT_EQ(Lines(ReadAll(o.f)), Split(text));
}

// A log whose name is gone (moved away, or deleted where the system drops
// the name at once) ends the source at the next look at the path. Wine keeps
// the name of a deleted file until its last handle closes, so the test moves
// the file away.
TEST_F(LogFileReload, LogWhoseNameIsGoneEndsTheSourceAtTheNextLook) {
  Engine_Settings().logFileReloadSize = 20000;
  std::string text;
  // The text is 98890 bytes, nearly five times the reload size, so a look at the path falls well
  // before the end.
  for (int i = 0; i < 10000; ++i) text += "line " + std::to_string(i) + "\n";
  vxtest::TempFolder dir;
  std::string path = dir.write("d.log", text);
  Opened o(path);
  char* line;
  DWORD len;
  // Reads once while the name still exists, so the file is open and in use before it is moved.
  ASSERT_EQ(LogFile_ReadLine(o.f, 0, &line, &len), LOGREAD_LINE);
  ASSERT_TRUE(MoveFileA(path.c_str(), dir.file("d.gone").c_str()));
  const std::vector<std::string> lines = Lines(ReadAll(o.f));
  // Both bounds matter: some lines still come through the open handle, but the walk must not reach
  // the end of the moved file.
  EXPECT_GT(lines.size(), 0u);
  EXPECT_LT(lines.size(), 10000u);
  // What was read is an unbroken run from the first line: the source may end early, but it may not
  // lose or repeat a line before that.
  for (size_t i = 0; i < lines.size(); ++i) ASSERT_EQ(lines[i], "line " + std::to_string(i) + "\n") << i;
  // The missing name closes the reader, so this is more than one read that answered with the end.
  EXPECT_FALSE(LogFile_IsOpen(o.f));
}

// The handle is kept while the path names the same file; a log that a
// server rotated (renamed, then a new one made under the name) is followed
// from the next reopen on, at the same byte position, also when the new
// file is as long as the old one.
TEST_F(LogFileReload, RotatedFileIsFollowedAtTheNextReopen) {
  Engine_Settings().logFileReloadSize = 20000;
  // 6000 lines make the new file longer than the old one; 5000 make both 50000 bytes, where the
  // size cannot show the change.
  for (int newLines : {6000, 5000}) {
    SCOPED_TRACE(newLines);
    std::string before, after;
    // Counting from 10000 keeps five digits in every number, so each line of both files has 10
    // bytes and line i starts at 10 * i.
    for (int i = 0; i < 5000; ++i) before += "old " + std::to_string(10000 + i) + "\n";
    for (int i = 0; i < newLines; ++i) after += "new " + std::to_string(10000 + i) + "\n";
    vxtest::TempFolder dir;
    const std::string path = dir.write("r.log", before);
    // Has to come before the file is opened and moved: the old file's last write must differ from
    // that of the file made below.
    ASSERT_NO_FATAL_FAILURE(WrittenAnHourAgo(path));
    Opened o(path);
    char* line;
    DWORD len;
    ASSERT_EQ(LogFile_ReadLine(o.f, 0, &line, &len), LOGREAD_LINE);
    ASSERT_TRUE(MoveFileA(path.c_str(), dir.file("r.old").c_str()));
    dir.write("r.log", after);
    // Lines of both files have one length, so the position stays a line start.
    const std::vector<std::string> lines = Lines(ReadAll(o.f));
    ASSERT_EQ(lines.size(), static_cast<size_t>(newLines));
    size_t switched = 0;
    while (switched < lines.size() && lines[switched].rfind("old ", 0) == 0) ++switched;
    // More than 10000 bytes must come from the old file, which shows the handle was kept for a
    // while; fewer than 5000 lines shows the switch came before the old file ended.
    EXPECT_GT(switched, 1000u);
    EXPECT_LT(switched, 5000u);
    // There is one switch only: each line after it must be from the new file, with the number its
    // position calls for.
    for (size_t i = 0; i < lines.size(); ++i)
      ASSERT_EQ(lines[i], (i < switched ? "old " : "new ") + std::to_string(10000 + i) + "\n") << i;
  }
}

// A file a check left open is read on through its handle only while the
// path shows it unchanged: a log grown or rotated since is read as it is now.
TEST(LogFileReopenToScan, ReadsWhatThePathNamesNow) {
  enum Change { kNone, kAppended, kRotated, kNotOpen };
  const struct {
    const char* name;
    Change change;
  } cases[] = {{"unchanged", kNone}, {"appended", kAppended}, {"rotated", kRotated}, {"not open", kNotOpen}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string before, after;
    for (int i = 0; i < 3000; ++i) before += "old " + std::to_string(10000 + i) + "\n";
    for (int i = 0; i < 3000; ++i) after += "new " + std::to_string(10000 + i) + "\n";
    vxtest::TempFolder dir;
    const std::string path = dir.write("r.log", before);
    ASSERT_NO_FATAL_FAILURE(WrittenAnHourAgo(path));
    // The content the scan must return; each change below that alters what the path names updates
    // it too.
    std::string now = before;
    LogFile* f = LogFile_New();
    ASSERT_TRUE(f);
    if (c.change != kNotOpen) {
      // Opened for random reads and read once, so the scan takes over a reader that already has a
      // mode and buffered data of its own.
      ASSERT_TRUE(LogFile_Open(f, path.c_str(), 0, LOGFILE_RANDOM));
      char* line;
      DWORD len;
      ASSERT_EQ(LogFile_ReadLine(f, 0, &line, &len), LOGREAD_LINE);
    }
    if (c.change == kAppended) {
      // The reader still has the file open, so this handle must share reading or the open would
      // fail. FILE_APPEND_DATA puts the bytes at the end without a seek.
      HANDLE h = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             0, nullptr);
      ASSERT_NE(h, INVALID_HANDLE_VALUE);
      DWORD written = 0;
      EXPECT_TRUE(WriteFile(h, "tail\n", 5, &written, nullptr));
      CloseHandle(h);
      now += "tail\n";
    } else if (c.change == kRotated) {
      // As long as the old one: only the file's identity tells them apart.
      ASSERT_TRUE(MoveFileA(path.c_str(), dir.file("r.old").c_str()));
      dir.write("r.log", after);
      now = after;
    }
    // For "not open" this call has to open the file itself. Restart follows it, since it sets
    // position and mode on whatever file the reader holds by then.
    ASSERT_TRUE(LogFile_ReopenToScan(f, path.c_str(), 0));
    ASSERT_TRUE(LogFile_Restart(f, 0, LOGFILE_SEQUENTIAL));
    EXPECT_EQ(Lines(ReadAll(f)), Split(now));
    LogFile_Delete(f);
  }
}

TEST(LogFileSharing, ServerKeepsWritingAndRenamingWhileWeRead) {
  vxtest::TempFolder dir;
  std::string path = dir.file("access.log");
  // Sharing for delete is what lets the log be renamed while this handle is open.
  HANDLE server = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  DWORD written;
  WriteFile(server, "a\nb\n", 4, &written, nullptr);
  {
    Opened o(path);
    ASSERT_TRUE(LogFile_IsOpen(o.f));
    // Written after the reader opened the file but before its first read: opening must not fix the
    // size that is read.
    EXPECT_TRUE(WriteFile(server, "c\n", 2, &written, nullptr));
    EXPECT_EQ(Lines(ReadAll(o.f)), (std::vector<std::string>{"a\n", "b\n", "c\n"}));
    // The rename happens while the reader's handle is open too, so it succeeds only if the reader
    // shares the file for delete as well.
    EXPECT_TRUE(MoveFileA(path.c_str(), dir.file("access.old").c_str()));
  }
  CloseHandle(server);
}

TEST(LogFileState, ClosedAndNullValues) {
  LogFile* f = LogFile_New();
  // A reader without a file has size 0, while a null reader gives all bits set, so a caller can
  // tell the two apart by size. IsOpen and GetKind answer the same for both.
  EXPECT_EQ(LogFile_GetSize(f), 0u);
  EXPECT_EQ(LogFile_IsOpen(f), 0);
  EXPECT_EQ(LogFile_GetKind(f), -1);
  EXPECT_EQ(LogFile_Open(f, "Z:\\no\\such\\file.log", 0, 1), 0);
  EXPECT_EQ(LogFile_GetSize(nullptr), ~0ull);
  EXPECT_EQ(LogFile_IsOpen(nullptr), 0);
  EXPECT_EQ(LogFile_GetKind(nullptr), -1);
  EXPECT_EQ(LogFile_GetRecordFormat(nullptr), 0u);
  char* line;
  DWORD len;
  // After a failed open the reader can still be asked for a line and answers with the end, so a
  // walk over it simply finds nothing.
  EXPECT_EQ(LogFile_ReadLine(f, 0, &line, &len), LOGREAD_END);
  LogFile_Delete(f);
  LogFile_Delete(nullptr);
}

// The display callback has no context argument, so what it gets is collected in a global; each
// test clears it first.
std::vector<std::string> g_errors;
void WINAPI CaptureError(HWND, const char* caption, const char* text, UINT, UINT, BOOL) {
  g_errors.push_back(std::string(caption) + "|" + text);
}

TEST(LogFileErrors, FailedRawReadIsShownWithTheHandleValue) {
  g_errors.clear();
  glpfnDisplayReportError = CaptureError;
  char buf[4];
  DWORD got;
  EXPECT_FALSE(ReadFileChecked(reinterpret_cast<HANDLE>(0x1234), buf, 4, &got, nullptr));
  // Reset before the assertions, since a failed ASSERT returns and would leave the callback set
  // for later tests.
  glpfnDisplayReportError = nullptr;
  ASSERT_EQ(g_errors.size(), 1u);
  EXPECT_EQ(g_errors[0], "Vexlanes|Error reading from file handle 00001234.");
}

// A sequential source is fetched in large blocks, a random one piece by
// piece: both must hand out the same lines up to a bad sector, stop at the
// same place, and name the same failed call and error, told to the user once.
TEST(LogFileErrors, BadSectorEndsSequentialAndRandomReadsAlike) {
  std::mt19937 rng(11);
  std::string text;
  while (text.size() < 600000) text += std::string(rng() % 400, 'a' + rng() % 26) + "\n";
  vxtest::TempFolder dir;
  const std::string path = dir.write("bad.log", text);
  std::vector<std::string> got[2];
  for (DWORD mode : {LOGFILE_SEQUENTIAL, LOGFILE_RANDOM}) {
    g_errors.clear();
    glpfnDisplayReportError = CaptureError;
    Opened o(path, mode);
    {
      // The disk fails only inside this block. The recorded failure is asked for after it, so it
      // must outlast the read that hit it.
      enginetest::BadSectorFrom disk(400000);
      // The comparison is the index: got[1] holds the sequential lines and got[0] the random ones.
      got[mode == LOGFILE_SEQUENTIAL] = Lines(ReadAll(o.f));
    }
    glpfnDisplayReportError = nullptr;
    const vxw::WinError error = LogFile_ReadFailure(o.f);
    EXPECT_EQ(error.call, "ReadFile") << mode;
    EXPECT_EQ(error.code, static_cast<DWORD>(ERROR_CRC)) << mode;
    EXPECT_EQ(g_errors.size(), 1u) << mode;
  }
  EXPECT_EQ(got[0], got[1]);
  EXPECT_GT(got[1].size(), 100u);
  // Guards against a run in which no read failed: both modes would then agree on the whole file.
  EXPECT_LT(got[1].size(), Split(text).size());
}

// Backward search.

TEST(LogFileLineStart, TableOfEnds) {
  struct Case {
    const char* name;
    std::string bytes;
    // The table cannot name the size of its own bytes, so -1 stands for it and is resolved in the
    // loop. The row with zero bytes gives its length of 18 explicitly, because a plain literal
    // would end at the first zero.
    long position;  // -1: the size
    ULONGLONG expected;
  } cases[] = {
      {"start of the last line", "abc\nxyz\n", -1, 4},
      {"blank lines at the end", "line1\nline2\n\n\r\n\n", -1, 6},
      {"tail of zero bytes", std::string("line1\nline2\n\0\0\0\0\0\0", 18), -1, 6},
      {"position inside the first line", "abcdef\nxyz\n", 3, 0},
      {"start of a line gives the line before", "abc\nxyz\nqrs\n", 8, 4},
      {"breaks further back than the search reach", "x\n" + std::string(80000, 'a') + "\n", -1, 0},
  };
  vxtest::TempFolder dir;
  for (auto& c : cases) {
    Opened o(dir.write("s.log", c.bytes), LOGFILE_RANDOM);
    ULONGLONG p = c.position < 0 ? c.bytes.size() : c.position;
    // Line ends and zero bytes just before the position do not count as a line. With
    // "line1\nline2\n" and blank lines after it, the answer is 6, the start of "line2". When no
    // break is found within reach the answer is 0, even though the long line in the last row
    // starts at 2.
    EXPECT_EQ(LogFile_LineStartBefore(o.f, p), c.expected) << c.name;
  }
}

TEST(LogFileLineStart, EveryLineOfALargeFile) {
  std::mt19937 rng(11);
  std::string text;
  std::vector<size_t> starts;
  while (text.size() < 2000000) {
    starts.push_back(text.size());
    // Every line has at least 10 bytes before its line feed, so five bytes past a start, as used
    // below, is still inside the same line.
    text += std::string(10 + rng() % 400, 'a' + rng() % 26) + "\n";
  }
  vxtest::TempFolder dir;
  Opened o(dir.write("large.log", text), LOGFILE_RANDOM);
  for (size_t k = 1; k < starts.size(); k += 37) {
    EXPECT_EQ(LogFile_LineStartBefore(o.f, starts[k]), starts[k - 1]) << k;
    EXPECT_EQ(LogFile_LineStartBefore(o.f, starts[k] + 5), starts[k]) << k;
  }
  // A position past the end is clipped to the size.
  EXPECT_EQ(LogFile_LineStartBefore(o.f, text.size() + 1000), starts.back());
}

// Records by time, on a generated log of time-stamp lines read by a
// stand-in parser: "<seconds>.000 h<index> <padding>".

int FakeTimeStamp(const RecordParseArgs& a) {
  char* end = nullptr;
  unsigned long t = strtoul(a.record->lpBuffer, &end, 10);
  // Header, junk and blank lines have no leading number followed by a dot. They are reported
  // through the bad flag, as the return value is 0 either way.
  if (end == a.record->lpBuffer || *end != '.') {
    *a.bad = TRUE;
    return 0;
  }
  a.record->tHitTime = static_cast<time_t>(t);
  // end is at the dot, and ".000 " is five characters, so end + 5 is the "h". The name points into
  // the record's own buffer and lives as long as that does.
  a.record->lpszServer = end + 5;  // "h<index>"
  *strchr(end + 5, ' ') = '\0';
  return 0;
}

struct TimedLog {
  std::string text;
  std::vector<unsigned long> times;  // by record index
  size_t gapAfter = 0;               // a 1000-second gap follows this record
};

TimedLog MakeTimedLog(size_t records) {
  std::mt19937 rng(5);
  TimedLog log;
  log.text = "format=seconds client\n\n";
  unsigned long t = 900000000;
  log.gapAfter = records / 3;
  for (size_t i = 0; i < records; ++i) {
    // Junk comes before records 7, 57, 107 and so on. It gets no entry in times, so an index
    // counts records, not lines.
    if (i % 50 == 7) log.text += "-- junk line --\n";
    log.times.push_back(t);
    log.text += std::to_string(t) + ".000 h" + std::to_string(i) + " " + std::string(rng() % 80, 'p') + "\n";
    t += i == log.gapAfter ? 1000 : rng() % 3;  // equal times on purpose
  }
  log.text += "\n\n";
  return log;
}

// The log of 40000 records is made once and only read, so the tests share it. The reader and the
// parser are set for each test; the parser belongs to the process, so TearDown puts the old one
// back.
class TimeSearch : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    log_ = new TimedLog(MakeTimedLog(40000));
    dir_ = new vxtest::TempFolder;
    path_ = dir_->write("timed.log", log_->text);
  }
  static void TearDownTestSuite() {
    delete dir_;
    delete log_;
  }
  void SetUp() override {
    old_ = RecordReader_SetParser(LOGFMT_TIMESTAMP, FakeTimeStamp);
    f_ = LogFile_New();
    ASSERT_TRUE(LogFile_Open(f_, path_.c_str(), 0, LOGFILE_RANDOM));
  }
  void TearDown() override {
    LogFile_Delete(f_);
    RecordReader_SetParser(LOGFMT_TIMESTAMP, old_);
  }
  // Index of the record read from a position; -1 for none.
  long RecordAt(ULONGLONG at) {
    RirRecord rec{};
    ULONGLONG next;
    if (ReadLogRecord(f_, at, &rec, &next, 100000, TRUE) != LOGREAD_LINE) return -1;
    // Skips the "h" of "h123" to get 123.
    long index = atol(rec.szServerName + 1);
    free(rec.lpBuffer);
    return index;
  }
  // The expected answers, from the list of times. For times 5, 5, 7 the first at or after 5 is 0
  // and the last at or before 5 is 1; for 6 they are 2 and 1. LastAtOrBefore gives -1 when nothing
  // is early enough.
  long FirstAtOrAfter(unsigned long t) {
    auto& v = log_->times;
    return static_cast<long>(std::lower_bound(v.begin(), v.end(), t) - v.begin());
  }
  long LastAtOrBefore(unsigned long t) {
    auto& v = log_->times;
    return static_cast<long>(std::upper_bound(v.begin(), v.end(), t) - v.begin()) - 1;
  }

  static TimedLog* log_;
  static vxtest::TempFolder* dir_;
  static std::string path_;
  LogFile* f_ = nullptr;
  RecordParser old_ = nullptr;
};
TimedLog* TimeSearch::log_ = nullptr;
vxtest::TempFolder* TimeSearch::dir_ = nullptr;
std::string TimeSearch::path_;

TEST_F(TimeSearch, FirstAndLastRecordPastHeaderJunkAndBlankTail) {
  RirRecord* rec = nullptr;
  ULONGLONG pos = 0;
  ASSERT_TRUE(LogFile_ReadFirstRecord(f_, &rec, &pos));
  EXPECT_EQ(rec->tHitTime, static_cast<time_t>(log_->times.front()));
  // Each call hands out a record the caller must free, so this one goes before rec is used again.
  RirRecord_Free(rec);
  ASSERT_TRUE(LogFile_ReadLastRecord(f_, &rec, &pos));
  EXPECT_EQ(rec->tHitTime, static_cast<time_t>(log_->times.back()));
  // The text ends with three line feeds, the record's own and two blank lines. Size - 4 is the
  // last character of the record, so the search back finds the line feed before it, and one
  // further is its start.
  EXPECT_EQ(pos, log_->text.rfind("\n", log_->text.size() - 4) + 1);
  RirRecord_Free(rec);

  time_t t = 0;
  EXPECT_TRUE(LogFile_GetLastRecordTime(path_.c_str(), 0, &t, &pos));
  EXPECT_EQ(t, static_cast<time_t>(log_->times.back()));
}

TEST_F(TimeSearch, BisectionFindsTheFirstAndLastRecordOfATime) {
  std::mt19937 rng(3);
  RirRecord scratch{};
  const ULONGLONG size = LogFile_GetSize(f_);
  for (int i = 0; i < 40; ++i) {
    // Odd rounds add a second, so the time may fall between two records or on the next one.
    unsigned long t = log_->times[rng() % (log_->times.size() - 1)] + (i % 2);
    ULONGLONG pos = 0;
    // With 1 the search gives the first record at or after the time; with 0, below, the last one
    // at or before it. Equal times make the two differ.
    ASSERT_TRUE(LogFile_ScanRange(f_, 1, &scratch, t, &pos, 0, size, nullptr, nullptr)) << t;
    EXPECT_EQ(RecordAt(pos), FirstAtOrAfter(t)) << t;
    ASSERT_TRUE(LogFile_ScanRange(f_, 0, &scratch, t, &pos, 0, size, nullptr, nullptr)) << t;
    EXPECT_EQ(RecordAt(pos), LastAtOrBefore(t)) << t;
  }
  ULONGLONG pos;
  EXPECT_FALSE(LogFile_ScanRange(f_, 1, &scratch, log_->times.back() + 1, &pos, 0, size, nullptr, nullptr));
}

TEST_F(TimeSearch, WindowInsideTheLog) {
  unsigned long s = log_->times[5000] + 1, e = log_->times[30000];
  ULONGLONG start = 0, end = 0;
  time_t first = 0, last = 0;
  ASSERT_TRUE(LogFile_FindRange(f_, s, e, &start, &end, &first, &last, nullptr, nullptr));
  long a = FirstAtOrAfter(s), b = LastAtOrBefore(e);
  EXPECT_EQ(RecordAt(start), a);
  // The end is where the last record of the window starts, not the byte after it.
  EXPECT_EQ(RecordAt(end), b);
  EXPECT_EQ(first, static_cast<time_t>(log_->times[a]));
  EXPECT_EQ(last, static_cast<time_t>(log_->times[b]));
}

TEST_F(TimeSearch, WindowAroundTheWholeLogNeedsNoSearch) {
  ULONGLONG start = 1, end = 0;
  time_t first = 0, last = 0;
  ASSERT_TRUE(LogFile_FindRange(f_, log_->times.front() - 10, log_->times.back() + 10, &start, &end, &first, &last,
                                nullptr, nullptr));
  // The start is the beginning of the file, header included, not the first record. It was set to 1
  // above so that a 0 must have been written.
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(RecordAt(end), static_cast<long>(log_->times.size() - 1));
  EXPECT_EQ(first, static_cast<time_t>(log_->times.front()));
  EXPECT_EQ(last, static_cast<time_t>(log_->times.back()));
}

TEST_F(TimeSearch, WindowBetweenTwoRecordsOrOutsideHoldsNothing) {
  ULONGLONG start, end;
  time_t first, last;
  unsigned long gap = log_->times[log_->gapAfter];
  // The record at gapAfter has time gap and the next one gap + 1000, so this window lies wholly
  // between them.
  EXPECT_FALSE(LogFile_FindRange(f_, gap + 10, gap + 900, &start, &end, &first, &last, nullptr, nullptr));
  EXPECT_FALSE(LogFile_FindRange(f_, log_->times.back() + 1, log_->times.back() + 99, &start, &end, &first, &last,
                                 nullptr, nullptr));
  EXPECT_FALSE(LogFile_FindRange(f_, 1000, log_->times.front() - 1, &start, &end, &first, &last, nullptr, nullptr));
}

TEST_F(TimeSearch, CancelStopsTheSearch) {
  // Static, because a lambda that captures cannot become a plain function pointer; reset on the
  // next line so that a repeated run counts from 0.
  static int calls;
  calls = 0;
  LogCancelTest cancelOnThird = []() WINAPI -> int { return ++calls >= 3; };
  BOOL cancelled = FALSE;
  ULONGLONG start, end;
  time_t first, last;
  EXPECT_FALSE(LogFile_FindRange(f_, log_->times[100], log_->times[200], &start, &end, &first, &last, &cancelled,
                                 cancelOnThird));
  // FALSE alone could also mean an empty window. This one holds records, and the flag shows that
  // the cancel ended the search.
  EXPECT_TRUE(cancelled);
}

}  // namespace
