// The log sources of a profile: servers expanded into files, several sources
// merged in time order, time windows, and the sources that give nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "analysis_profile.h"
#include "common_parsing_functions.h"
#include "file_info.h"
#include "log_paths.h"
#include "engine_fixture.h"
#include "vx_testkit.h"

namespace {

constexpr time_t kBase = 1704103200;  // 2024-01-01 10:00:00 UTC

// One line per time, the URL naming the file and the line number.
std::string Log(const std::string& tag, const std::vector<time_t>& times) {
  std::string text;
  for (size_t i = 0; i < times.size(); ++i)
    text += enginetest::ClfLine("10.0.0.1", times[i], "/" + tag + std::to_string(i));
  return text;
}

std::vector<time_t> Every(time_t from, int count, int step) {
  std::vector<time_t> t;
  for (int i = 0; i < count; ++i) t.push_back(from + static_cast<time_t>(i) * step);
  return t;
}

struct Hit {
  time_t time;
  WORD server;
  std::string url;
};

struct Sources {
  FileInfo info;
  AnalysisProfile* profile = AnalysisProfile_New();
  ServerList list;
  Sources() {
    FileInfo_Init(&info);
    ServerList_Init(&list);
  }
  ~Sources() {
    FileInfo_FreeContents(&info);
    ServerList_FreeContents(&list);
    AnalysisProfile_Free(profile);
  }
  void server(const std::string& path) { ServerList_AddServer(&list, "", path.c_str(), "", ""); }
  void add(BOOL open = TRUE, FileInfoPathCallback expand = nullptr) {
    FileInfo_AddServerList(nullptr, "prof", "", &list, &info, open, expand);
  }
  std::vector<std::string> paths() const {
    std::vector<std::string> out;
    for (WORD i = 0; i < info.count; ++i) out.push_back(info.sources[i]->path);
    return out;
  }
  WORD open(time_t from = 0, time_t to = 0x7FFFFFFF) {
    return FileInfo_Open(&info, profile, from, to, nullptr, nullptr, nullptr);
  }
  std::vector<Hit> readAll() {
    std::vector<Hit> hits;
    RirRecord* rec = nullptr;
    for (int guard = 0; guard < 1000000; ++guard) {
      WORD st = FileInfo_ReadRecord(&info, profile, &rec);
      if (st == FILEINFO_END) {
        EXPECT_EQ(rec, nullptr);
        break;
      }
      if (st == FILEINFO_RECORD) hits.push_back({rec->tHitTime, rec->wServerIndex, rec->lpszURL ? rec->lpszURL : ""});
      RirRecord_Free(rec);
    }
    return hits;
  }
};

// Times as the engine reads them from the file, for windows in its clock.
std::vector<time_t> TimesOf(const std::string& path) {
  Sources s;
  s.server(path);
  s.add();
  s.open();
  std::vector<time_t> out;
  for (auto& h : s.readAll()) out.push_back(h.time);
  return out;
}

TEST(LogSourcesMerge, TwoServersInterleaveInTimeOrder) {
  vxtest::TempFolder dir;
  // Server 0 has two files of its own, server 1 one; equal times at 100 s.
  std::vector<time_t> a = {kBase, kBase + 20, kBase + 40, kBase + 100, kBase + 100};
  std::vector<time_t> b = {kBase + 10, kBase + 100, kBase + 110};
  std::vector<time_t> c = {kBase + 5, kBase + 30, kBase + 100, kBase + 200};
  dir.write("s0\\a.log", Log("a", a));
  dir.write("s0\\b.log", Log("b", b));
  dir.write("s1\\c.log", Log("c", c));
  Sources s;
  s.server(dir.file("s0\\a.log") + "|b.log");
  s.server(dir.file("s1\\c.log"));
  s.add();
  ASSERT_EQ(s.info.count, 3);
  EXPECT_EQ(s.info.serverCount, 2);
  ASSERT_EQ(s.open(), 3);
  BOOL overlap = FALSE;
  WORD servers = 0;
  FileInfo_CheckOverlap(&s.info, &servers, &overlap, 0);
  EXPECT_EQ(servers, 2);
  EXPECT_TRUE(overlap);  // a.log and b.log of server 0 overlap in time
  FileInfo_CheckOverlap(&s.info, &servers, &overlap, 4500);
  EXPECT_FALSE(overlap);

  std::vector<Hit> hits = s.readAll();
  std::vector<std::string> urls;
  for (auto& h : hits) urls.push_back(h.url);
  // At equal times the source being read goes on; the lower index starts.
  std::vector<std::string> want = {"/a0", "/c0", "/b0", "/a1", "/c1", "/a2",
                                   "/a3", "/a4", "/b1", "/c2", "/b2", "/c3"};
  EXPECT_EQ(urls, want);
  for (auto& h : hits) EXPECT_EQ(h.server, h.url[1] == 'c' ? 1 : 0) << h.url;
  EXPECT_EQ(FileInfo_GetRecordCount(&s.info), 12u);
  EXPECT_EQ(FileInfo_ReadRecord(&s.info, s.profile, nullptr), FILEINFO_END);
  FileInfo_CloseAll(&s.info);
  EXPECT_EQ(s.info.wcNumOpen, 0);
}

TEST(LogSourcesWindow, CutsFilesAtBothEnds) {
  vxtest::TempFolder dir;
  // Long enough that the window is found by bisection, not by a scan.
  std::string p0 = dir.write("one.log", Log("x", Every(kBase, 6000, 10)));
  std::string p1 = dir.write("two.log", Log("y", Every(kBase + 5, 6000, 10)));
  std::vector<time_t> t0 = TimesOf(p0);
  ASSERT_EQ(t0.size(), 6000u);
  const time_t from = t0[1500], to = t0[4499];

  Sources s;
  s.server(p0);
  s.server(p1);
  s.add();
  char first[FILEINFO_PATH_LEN] = "";
  ASSERT_EQ(FileInfo_Open(&s.info, s.profile, from, to, first, nullptr, nullptr), 2);
  EXPECT_EQ(std::string(first), p0);
  EXPECT_EQ(s.info.firstRecordTime, t0[0]);  // of the whole files
  EXPECT_EQ(s.info.firstRecordSource, 0);
  EXPECT_EQ(s.info.lastRecordSource, 1);
  EXPECT_EQ(FileInfo_GetDonePercent(&s.info), 0);

  std::vector<Hit> hits = s.readAll();
  ASSERT_EQ(hits.size(), 3000u + 2999u);
  EXPECT_EQ(hits.front().time, from);
  EXPECT_EQ(hits.front().url, "/x1500");
  EXPECT_EQ(hits.back().url, "/x4499");
  for (size_t i = 1; i < hits.size(); ++i) ASSERT_LE(hits[i - 1].time, hits[i].time) << i;
  EXPECT_EQ(FileInfo_GetDonePercent(&s.info), 100);
  EXPECT_EQ(FileInfo_GetBytesRead(&s.info), s.info.totalBytes);

  time_t a = 0, b = 0;
  ASSERT_EQ(FileInfo_GetTimeRange(&s.info, s.profile, &a, &b), 1);
  EXPECT_EQ(a, t0[0]);
  FileInfo_CloseAll(&s.info);
  ASSERT_EQ(FileInfo_GetTimeRange(&s.info, s.profile, &a, &b), 1);  // from the files again
  EXPECT_EQ(a, t0[0]);
  EXPECT_EQ(b, t0[5999] + 5);
}

TEST(LogSourcesWindow, SourcesThatGiveNothing) {
  vxtest::TempFolder dir;
  dir.write("empty.log", "");
  dir.write("junk.log", "no record here\nnor here\n");
  std::string early = dir.write("early.log", Log("e", Every(kBase, 3, 60)));
  dir.write("late.log", Log("l", Every(kBase + 86400, 3, 60)));
  std::string single = dir.write("single.log", Log("s", {kBase + 3600}));
  time_t e0 = TimesOf(early)[0];
  time_t s0 = TimesOf(single)[0];

  Sources s;
  s.server(dir.file("empty.log"));
  s.server(dir.file("missing.log"));  // lists nothing but keeps its index
  s.server(dir.file("junk.log"));
  s.server(early + "|late.log|single.log");
  s.add();
  EXPECT_EQ(s.info.serverCount, 4);
  ASSERT_EQ(s.info.count, 5);
  EXPECT_EQ(FileInfo_GetServerIndex(&s.info, 1), 2);
  for (WORD i = 2; i < 5; ++i) EXPECT_EQ(FileInfo_GetServerIndex(&s.info, i), 3);
  EXPECT_EQ(FileInfo_GetServerIndex(&s.info, 5), FILEINFO_NO_SOURCE);

  // Only the single record lies in the window: it starts and ends there.
  ASSERT_EQ(s.open(s0 - 60, s0 + 60), 1);
  EXPECT_FALSE(FileInfo_IsSourceOpen(&s.info, 0));
  EXPECT_TRUE(FileInfo_IsSourceOpen(&s.info, 4));
  EXPECT_EQ(s.info.totalBytes, 0u);
  EXPECT_EQ(FileInfo_GetDonePercent(&s.info), 100);
  std::vector<Hit> hits = s.readAll();
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].server, 3);
  FileInfo_CloseAll(&s.info);

  // A window before every record, and one between the early and late logs.
  EXPECT_EQ(s.open(e0 - 7200, e0 - 3600), 0);
  EXPECT_EQ(s.open(e0 + 7200, e0 + 7300), 0);
  RirRecord* rec = reinterpret_cast<RirRecord*>(1);
  EXPECT_EQ(FileInfo_ReadRecord(&s.info, s.profile, &rec), FILEINFO_END);
  EXPECT_EQ(rec, nullptr);
}

// Stretches without a readable line, a W3C header without a date and an
// unended tail: every record of each log is read, and the run tells what it
// passed over.
TEST(LogSourcesDamage, EveryRecordIsReadPastDamage) {
  const std::string head = Log("a", Every(kBase, 50, 10));
  const std::string tail = Log("b", Every(kBase + 1000, 50, 10));
  std::string junkLines;
  for (int i = 0; i < 4000; ++i) junkLines += "junk line without a record " + std::to_string(i) + "\n";
  std::string w3cRows;
  for (int i = 0; i < 30; ++i) w3cRows += "2024-01-01 10:00:" + std::to_string(10 + i) + " 10.0.0.1 GET /w" + std::to_string(i) + " 200\n";
  const std::string w3cFields = "#Fields: date time c-ip cs-method cs-uri-stem sc-status\n";
  // The same columns with the time first and the date last.
  const std::string timeFirst = "#Fields: time c-ip cs-method cs-uri-stem sc-status date\n";
  std::string timeFirstRows;
  for (int i = 0; i < 10; ++i) timeFirstRows += "10:01:" + std::to_string(10 + i) + " 10.0.0.2 GET /t" + std::to_string(i) + " 200 2024-01-01\n";
  struct Case {
    const char* name;
    std::string text;
    size_t records;
    uint64_t skippedLines;
  } cases[] = {
      {"line over 100 KB", head + std::string(120000, 'x') + "\n" + tail, 100, 1},
      {"NUL block ended by a line feed", head + std::string(120000, '\0') + "\n" + tail, 100, 1},
      {"NUL block before a line", head + std::string(120000, '\0') + tail, 100, 1},
      {"NUL block before the last line", head + std::string(120000, '\0') + Log("c", {kBase + 2000}), 51, 1},
      {"4000 junk lines", head + junkLines + tail, 100, 4000},
      {"4000 junk lines before the first record", junkLines + head + tail, 100, 4000},
      {"W3C without #Date", "#Version: 1.0\n" + w3cFields + w3cRows, 30, 2},
      {"W3C with #Software and #Remark", "#Software: Example 2.0\n#Remark: none\n#Version: 1.0\n" + w3cFields + w3cRows,
       30, 4},
      {"W3C header then junk", "#Version: 1.0\n" + w3cFields + "junk\njunk\njunk\n" + w3cRows, 30, 5},
      {"W3C whose last block has other fields", w3cFields + w3cRows + timeFirst + timeFirstRows, 40, 2},
      {"W3C line with a column too many", timeFirst + timeFirstRows + "a b c d e f g h i j k l\n" + timeFirstRows, 20, 2},
      {"unended tail of 80 KB", head + tail + std::string(80000, 'x'), 100, 0},
      {"NUL tail of 200 KB", head + tail + std::string(200000, '\0'), 100, 0},
  };
  for (const Case& c : cases) {
    vxtest::TempFolder dir;
    std::string path = dir.write("damaged.log", c.text);
    Sources s;
    s.server(path);
    s.add();
    const WORD opened = s.open();
    EXPECT_EQ(opened, 1) << c.name;
    if (opened != 1) continue;
    EXPECT_EQ(s.readAll().size(), c.records) << c.name;
    EXPECT_EQ(s.info.skippedLines, c.skippedLines) << c.name;
    EXPECT_EQ(FileInfo_GetDonePercent(&s.info), 100) << c.name;
  }
}

std::string CrLf(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

// Windows inside damaged logs: the time search reads past damage too. The
// window runs from record `from` to record `to` of the log's own reading.
TEST(LogSourcesDamage, WindowsInsideDamagedLogs) {
  const std::string head = Log("a", Every(kBase, 50, 10));
  const std::string tail = Log("b", Every(kBase + 1000, 50, 10));
  std::string junk;
  for (int i = 0; i < 4000; ++i) junk += "junk line without a record " + std::to_string(i) + "\n";
  struct Case {
    const char* name;
    std::string text;
    size_t from, to;
  } cases[] = {
      {"unended tail of 80 KB", head + tail + std::string(80000, 'x'), 20, 79},
      {"window ends at the line behind a NUL block", head + std::string(120000, '\0') + tail, 10, 50},
      {"window starts behind a long line", head + std::string(150000, 'y') + "\n" + tail, 50, 90},
      {"CR LF line ends", CrLf(head + tail), 30, 77},
      {"window ends behind 250 KB of junk lines", head + junk + junk + tail, 40, 50},
  };
  for (const Case& c : cases) {
    vxtest::TempFolder dir;
    std::string path = dir.write("window.log", c.text);
    std::vector<time_t> t = TimesOf(path);
    EXPECT_EQ(t.size(), 100u) << c.name;
    if (t.size() != 100u) continue;
    Sources s;
    s.server(path);
    s.add();
    ASSERT_EQ(s.open(t[c.from], t[c.to]), 1) << c.name;
    EXPECT_EQ(s.readAll().size(), c.to - c.from + 1) << c.name;
  }
}

// A W3C log whose field list changes halfway: the window is found under the
// list in force where each record lies.
TEST(LogSourcesDamage, W3CWindowAcrossAFieldListChange) {
  std::string text = "#Version: 1.0\n#Fields: time c-ip cs-method cs-uri-stem sc-status date\n";
  for (int i = 0; i < 30; ++i) text += "10:00:" + std::to_string(10 + i) + " 10.0.0.1 GET /a" + std::to_string(i) + " 200 2024-01-01\n";
  text += "#Version: 1.0\n#Fields: date time c-ip cs-method cs-uri-stem sc-status\n";
  for (int i = 0; i < 30; ++i) text += "2024-01-01 10:01:" + std::to_string(10 + i) + " 10.0.0.2 GET /b" + std::to_string(i) + " 200\n";
  vxtest::TempFolder dir;
  std::string path = dir.write("fields.log", text);
  std::vector<time_t> t = TimesOf(path);
  ASSERT_EQ(t.size(), 60u);
  Sources s;
  s.server(path);
  s.add();
  ASSERT_EQ(s.open(t[10], t[49]), 1);
  std::vector<Hit> hits = s.readAll();
  ASSERT_EQ(hits.size(), 40u);
  EXPECT_EQ(hits.front().url, "/a10");
  EXPECT_EQ(hits.back().url, "/b19");
}

// A line whose damage only the format already settled reads past (a year
// cut to two digits, the blank before the URL lost): at a window's start it counts as it does when the log
// is read from its beginning.
TEST(LogSourcesDamage, WindowStartingAtALineDetectionAloneRejects) {
  std::string text;
  for (int i = 0; i < 40; ++i) {
    char line[128];
    snprintf(line, sizeof line, "Mon Jan 01 17:%02d:%02d %s WWW1 10.0.0.%d %s/p%d.html HTTP/1.0\r\n", 10 + i / 60,
             i % 60, i == 20 ? "24" : "2024", i + 1, i == 20 ? "GET" : "GET ", i);
    text += line;
  }
  vxtest::TempFolder dir;
  std::string path = dir.write("space.log", text);
  std::vector<time_t> t = TimesOf(path);
  ASSERT_EQ(t.size(), 40u);
  Sources s;
  s.server(path);
  s.add();
  ASSERT_EQ(s.open(t[20], t[30]), 1);
  std::vector<Hit> hits = s.readAll();
  ASSERT_EQ(hits.size(), 11u);
  EXPECT_EQ(hits.front().time, t[20]);
}

TEST(LogSourcesDamage, LastRecordBeforeAnUnendedTail) {
  const std::string good = Log("a", Every(kBase, 20, 10));
  const size_t lastLine = good.rfind('\n', good.size() - 2) + 1;
  for (const std::string& tailText : {std::string(80000, 'x'), std::string(300000, '\0'), std::string(90000, ' ')}) {
    vxtest::TempFolder dir;
    std::string path = dir.write("tail.log", good + tailText);
    LogFile* f = LogFile_New();
    ASSERT_TRUE(LogFile_Open(f, path.c_str(), 0, LOGFILE_RANDOM));
    RirRecord* rec = nullptr;
    ULONGLONG at = 0;
    ASSERT_TRUE(LogFile_ReadLastRecord(f, &rec, &at)) << tailText.size();
    EXPECT_EQ(at, lastLine) << tailText.size();
    EXPECT_EQ(std::string(rec->lpszURL), "/a19");
    RirRecord_Free(rec);
    LogFile_Delete(f);
  }
}

TEST(LogSourcesPaths, FoldersWildcardsDuplicatesAndDateTokens) {
  vxtest::TempFolder dir;
  for (const char* n : {"logs\\a.log", "logs\\b.log", "logs\\c.txt", "other\\z.log"}) dir.write(n, "x\n");
  CreateDirectoryA(dir.file("logs\\sub.log").c_str(), nullptr);  // folders are never sources
  struct tm now;
  time_t t = time(nullptr);
  localtime_s(&now, &t);
  char today[32];
  strftime(today, sizeof today, "ex%y%m%d.log", &now);
  dir.write(std::string("logs\\") + today, "x\n");

  Sources s;
  // Full path, bare name in the first path's folder, full path elsewhere; a
  // duplicate in another letter case; a second server repeating a file.
  s.server(dir.file("logs\\a.log") + "|b.log|" + dir.file("other\\z.log") + "|B.LOG|");
  s.server(dir.file("LOGS\\A.log"));
  s.server(dir.file("logs\\*.log"));
  s.server(dir.file("logs\\ex%yy%%mm%%dd%.log"));
  s.add(TRUE, ExpandLogPath);
  std::vector<std::string> want = {dir.file("logs\\a.log"), dir.file("logs\\b.log"), dir.file("other\\z.log"),
                                   dir.file("logs\\") + today};
  EXPECT_EQ(s.paths(), want);
  EXPECT_EQ(s.info.serverCount, 4);
  EXPECT_EQ(FileInfo_GetServerIndex(&s.info, 3), 2);  // the wildcard met today's file first
  EXPECT_EQ(s.info.totalKB, 4u);
  EXPECT_NE(s.info.earliestFileTime, 0);
  EXPECT_TRUE(FileInfo_ContainsPath(&s.info, dir.file("OTHER\\Z.LOG").c_str()));

  FileInfo copy;
  FileInfo_Init(&copy);
  FileInfo_Copy(&copy, &s.info);
  EXPECT_EQ(copy.count, 4);
  EXPECT_EQ(copy.serverCount, 4);
  EXPECT_FALSE(FileInfo_IsSourceOpen(&copy, 0));
  EXPECT_EQ(FileInfo_GetPendingRecord(&copy, 0, nullptr), FILEINFO_RECORD);
  FileInfo_FreeContents(&copy);

  // One log path with a prefix: a one-server list.
  FileInfo_AddLogPath(nullptr, "prof", "", ("file:///" + dir.file("logs\\a.log")).c_str(), &s.info, TRUE, nullptr);
  EXPECT_EQ(s.paths(), std::vector<std::string>{dir.file("logs\\a.log")});
  EXPECT_EQ(s.info.serverCount, 1);
}

// A stand-in unpacker that lists one member per archive.
std::string g_member;
FileInfoSource** FakeUnpack(const char*, HWND, const char*, FileInfoSource** list, WORD* count) {
  auto** out = static_cast<FileInfoSource**>(calloc(1, sizeof(FileInfoSource*)));
  out[0] = static_cast<FileInfoSource*>(calloc(1, sizeof(FileInfoSource)));
  snprintf(out[0]->path, sizeof out[0]->path, "%s%s", kZipMarker, g_member.c_str());
  out[0]->size = 2048;
  *count = 1;
  (void)list;
  return out;
}
void FakeFree(FileInfoSource** list, WORD count) {
  for (WORD i = 0; i < count; ++i) free(list[i]);
  free(list);
}

TEST(LogSourcesKinds, CompressedAndOdbcSourcesAreRouted) {
  vxtest::TempFolder dir;
  std::string zip = dir.write("a.zip", std::string("PK\x03\x04", 4) + std::string(300, 'x') +
                                           std::string("PK\x01\x02....PK\x05\x06", 16));
  std::string gz = dir.write("b.gz", std::string("\x1f\x8b\x08\x00", 4) + "rest");
  std::string exe = dir.write("c.log", "MZ not an archive\n");
  EXPECT_EQ(FileInfo_CompressionType(zip.c_str()), LOGCOMPRESSION_ZIP);
  EXPECT_EQ(FileInfo_CompressionType(gz.c_str()), LOGCOMPRESSION_GZIP);
  EXPECT_EQ(FileInfo_CompressionType(exe.c_str()), LOGCOMPRESSION_PLAIN);
  EXPECT_EQ(FileInfo_CompressionType(dir.file("none").c_str()), LOGCOMPRESSION_PLAIN);

  {
    // Without the open flag archives are listed as they are.
    Sources s;
    s.server(zip + "|b.gz");
    s.add(FALSE);
    EXPECT_EQ(s.paths(), (std::vector<std::string>{zip, gz}));
    EXPECT_EQ(s.info.sourceKind, FILEINFO_KIND_PLAIN);
  }
  {
    // With it, an archive is unpacked; no unpacker, no source.
    Sources s;
    s.server(zip);
    s.add(TRUE);
    EXPECT_EQ(s.info.count, 0);
    EXPECT_EQ(s.info.sourceKind, FILEINFO_KIND_ZIP);
    LogUnpackOps ops{nullptr, FakeUnpack, FakeUnpack, FakeFree};
    FileInfo_SetUnpackOps(&ops);
    g_member = dir.file("UNZIP1.LOG");
    s.server(gz);
    s.add(TRUE);
    FileInfo_SetUnpackOps(nullptr);
    EXPECT_EQ(s.paths(), (std::vector<std::string>{kZipMarker + g_member}));  // once: same member
    EXPECT_EQ(s.info.sourceKind, FILEINFO_KIND_GZIP);
    EXPECT_EQ(s.info.totalKB, 2u);
  }
  {
    // ODBC: nothing without the open flag, nor when the source does not open.
    Sources s;
    ServerList_SetProtocol(&s.list, LOGPROTOCOL_ODBC);
    s.server("table");
    s.add(FALSE);
    EXPECT_EQ(s.info.count, 0);
    EXPECT_EQ(s.info.serverCount, 1);
    s.add(TRUE);
    EXPECT_EQ(s.info.count, 0);
  }
}

}  // namespace
