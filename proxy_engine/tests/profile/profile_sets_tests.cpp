// The profile set as the proxy module keeps it: listing the data folder's
// ".prx" files, refreshing a profile's log facts, deleting a profile.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "profile_exports.h"

namespace {

// Runs LogGetNextProfile, ProxyFastRefresh and RIR_DeleteSet against real files written below the
// engine's folder. The helpers write profiles, logs and a day database there, the export is
// called, and the test then looks at the returned records or at what is left on disk. Records go
// into owned, which frees them when the fixture goes. The status callback gets nothing but a text,
// so it collects into the static string seen, which a test has to clear before it compares.
class ProfileSets : public ProfileEngine {
 protected:
  ~ProfileSets() override {
    for (ProxyProfile* p : owned) ProxyProfile_Free(p);
  }
  std::string Datfile(const std::string& name) const { return "vxm_prox\\datfiles\\" + name; }
  void WriteProfile(const std::string& name, const std::string& description) {
    engine.folder.write(Datfile(name), "[Profile]\r\nDescription=" + description + "\r\nLogFilePath=x.log\r\n");
  }
  // Calls LogGetNextProfile until its end (at most limit calls).
  std::vector<ProxyProfile*> ListAll(std::vector<ProxyProfile*> known = {}, int limit = 20) {
    // The call hands out one profile at a time and null at the end. The limit counts the calls,
    // the null one included, so an enumeration that never ended would fail a test instead of
    // hanging it.
    std::vector<ProxyProfile*> out;
    while (limit-- > 0) {
      ProxyProfile* p = LogGetNextProfile(known.data(), static_cast<UINT32>(known.size()), &Seen);
      if (!p) break;
      // Each returned record is the caller's to free. A second listing must therefore make new
      // records, even for files whose earlier records are passed in known.
      owned.push_back(p);
      out.push_back(p);
    }
    return out;
  }
  static std::string Names(const std::vector<ProxyProfile*>& list) {
    std::vector<std::string> names;
    for (const ProxyProfile* p : list) names.push_back(std::string(p->name) + "." + p->extension + "=" + p->Description);
    // Sorted, so that the tests do not depend on the order in which the folder is listed. Two
    // profiles give "0000000A.prx=Alpha;0000000B.prx=Beta;".
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string& n : names) out += n + ";";
    return out;
  }
  // master.dat of profile 0000000A.prx holding the days from first on, the
  // time stored given per day (0 for none).
  void WriteMaster(uint32_t first, const std::vector<uint32_t>& stored) {
    // A header of 448 bytes comes first, then one record of 64 bytes for each day, days without a
    // stored time included.
    std::string bytes(448, '\0');
    bytes[0] = 4;
    for (size_t i = 0; i < stored.size(); ++i) {
      char record[64] = {};
      // The end is the last second of the day: a day starting at 1709078400 ends at 1709164799.
      const uint32_t start = first + static_cast<uint32_t>(i) * 86400, end = start + 86399;
      // The day's file is named by its start in eight hexadecimal digits: 1709078400 gives
      // "65de7780.dat". That is 12 characters and a null, within the 20 bytes before the numbers.
      snprintf(record, 20, "%08x.dat", start);
      memcpy(record + 20, &start, 4);
      memcpy(record + 24, &end, 4);
      memcpy(record + 28, &stored[i], 4);
      bytes.append(record, 64);
    }
    engine.folder.write(Datfile("0000000A.prx.dat\\daily\\master.dat"), bytes);
  }
  static void WINAPI Seen(const char* description) { seen += std::string(description) + ";"; }

  static inline std::string seen;
  std::vector<ProxyProfile*> owned;
};

TEST_F(ProfileSets, EveryReadableProfileOnceThenTheEndThenAgain) {
  WriteProfile("0000000A.prx", "Alpha");
  WriteProfile("0000000B.prx", "Beta");
  engine.folder.write(Datfile("0000000C.prx"), "");                      // unreadable
  engine.folder.write(Datfile("0000000D.prx"), "[Other]\r\nx=1\r\n");    // not a profile
  WriteProfile("123456789.prx", "Name too long");                        // does not fit the name field
  // Another extension: a well-formed profile that still must not be listed.
  WriteProfile("0000000E.wlp", "Web profile");
  seen.clear();
  const std::vector<ProxyProfile*> first = ListAll();
  EXPECT_EQ(Names(first), "0000000A.prx=Alpha;0000000B.prx=Beta;");
  // Searched for, not compared whole: neither the order of the callbacks nor further texts matter
  // here.
  EXPECT_NE(seen.find("Alpha;"), std::string::npos);
  EXPECT_NE(seen.find("Beta;"), std::string::npos);
  // The enumeration ended, so the next one starts at the beginning; a known
  // profile of the same file name hands its module value on.
  first[0]->moduleValue = 0x1234;
  const std::vector<ProxyProfile*> again = ListAll(first);
  ASSERT_EQ(again.size(), 2u);
  // Whichever record came first carries 0x1234, so its namesake must show that value and the other
  // profile 0.
  for (const ProxyProfile* p : again)
    EXPECT_EQ(p->moduleValue, strcmp(p->name, first[0]->name) == 0 ? 0x1234u : 0u) << p->name;
}

TEST_F(ProfileSets, AnEmptyFolderEndsAtOnce) { EXPECT_TRUE(ListAll().empty()); }

// The dates go into the text as given, so the reader's date order decides their meaning: with the
// day first, 02/03/2024 is 2 March.
std::string CommaLog(const std::vector<std::string>& dates) {
  std::string text;
  for (const std::string& d : dates)
    text += "10.0.0.1, bob, Mozilla/4.0, Y, " + d + ", 10:20:30, W3Proxy, PROXY1, -, www.example.com, 192.0.2.5, 80, "
            "15, 300, 4096, http, -, -, http://www.example.com/a.html, -, -, Inet, 200\r\n";
  return text;
}

// The day in UTC, without the time, so a test can compare dates and leave the hour open. A time
// that gmtime_s refuses gives "none".
std::string Day(time_t t) {
  struct tm tm;
  if (gmtime_s(&tm, &t)) return "none";
  char buf[16];
  strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

TEST_F(ProfileSets, FastRefreshReadsLocalLogsOnly) {
  const std::string log = CommaLog({"02/03/2024", "20/03/2024"});
  const std::string plain = engine.folder.write("logs\\proxy.log", log);
  // The header is built with its length of 8, because a plain C string would end at the first zero
  // byte. With the filler the file has 3008 bytes, which the refresh reports as 3 KB, while the
  // two-line log of less than 1 KB counts as 1.
  const std::string gz =
      engine.folder.write("logs\\proxy.gz", std::string("\x1f\x8b\x08\0\0\0\0\0", 8) + std::string(3000, 'z'));
  struct Case {
    const char* name;
    std::string path;
    BYTE ready;
    WORD bits;
    const char* first;  // "kept" for the times before the refresh
    // The record starts with 7, so an expected 7 means that the refresh left the size alone.
    UINT32 sizeKB;
  } cases[] = {
      {"local file", plain, 1, 0x01, "2024-03-02", 1},
      {"file URL", "file:///" + plain, 1, 0x01, "2024-03-02", 1},
      {"gzip", gz, 0, 0x10, "kept", 3},
      {"missing", engine.folder.file("logs\\none.log"), 0, 0x01, "kept", 7},
      {"ftp", "ftp://127.0.0.1/logs/proxy.log", 0, 0x02, "kept", 7},
      {"http", "HTTP://127.0.0.1/proxy.log", 0, 0x04, "kept", 7},
      {"odbc", "odbc:DSN=proxylogs", 0, 0x20, "kept", 7},
  };
  for (const Case& c : cases) {
    ProxyProfile* p = ProxyProfile_New();
    owned.push_back(p);
    strcpy(p->Description, c.name);
    strcpy(p->LogFilePath, c.path.c_str());
    p->LogFileFormat = PROXY_DATE_DMY;
    // The values set here differ from what a refresh should write, so a field that was changed can
    // be told from one that was kept. A new record's statusBits is 1 and is cleared for the same
    // reason.
    p->logReady = 1;
    p->firstLogTime = 1000;
    p->lastLogTime = 2000;
    p->logSizeKB = 7;
    p->statusBits = 0;
    seen.clear();
    // The answer is 1 for missing and remote logs too; logReady is what tells whether the log was
    // read.
    EXPECT_EQ(ProxyFastRefresh(p, nullptr, 0, &Seen), 1) << c.name;
    // An exact match: one callback with the description for each refresh.
    EXPECT_EQ(seen, std::string(c.name) + ";");
    EXPECT_EQ(p->logReady, c.ready) << c.name;
    EXPECT_EQ(p->statusBits, c.bits) << c.name;
    EXPECT_EQ(p->logSizeKB, c.sizeKB) << c.name;
    if (strcmp(c.first, "kept") == 0) {
      EXPECT_EQ(p->firstLogTime, 1000) << c.name;
      EXPECT_EQ(p->lastLogTime, 2000) << c.name;
    } else {
      EXPECT_EQ(Day(p->firstLogTime), c.first) << c.name;
      EXPECT_EQ(Day(p->lastLogTime), "2024-03-20") << c.name;
    }
  }
}

TEST_F(ProfileSets, FastRefreshWidensTheSpanToTheDatabase) {
  const std::string plain = engine.folder.write("logs\\proxy.log", CommaLog({"02/03/2024", "20/03/2024"}));
  ProxyProfile* p = ProxyProfile_New();
  owned.push_back(p);
  // The database folder is found from name and extension, here "0000000A.prx.dat", so both must be
  // set although the log itself is found by its path.
  strcpy(p->name, "0000000A");
  strcpy(p->extension, "prx");
  strcpy(p->LogFilePath, plain.c_str());
  p->LogFileFormat = PROXY_DATE_DMY;
  p->Brisklane = 1;
  // Stored days from 2024-02-28 to 2024-03-22 around the log's days.
  const uint32_t feb28 = 1709078400, mar22 = 1711065600;
  // The difference is 1987200 seconds or 23 days, and both ends count, which makes 24 records.
  // Only the first and the last get a stored time.
  std::vector<uint32_t> stored((mar22 - feb28) / 86400 + 1, 0);
  stored.front() = feb28 + 100;
  stored.back() = mar22 + 200;
  WriteMaster(feb28, stored);
  ASSERT_EQ(ProxyFastRefresh(p, nullptr, 0, nullptr), 1);
  // The two ends differ in kind: the first is the start of the day, not the stored feb28 + 100,
  // while the last is the stored time itself.
  EXPECT_EQ(p->databaseFirstTime, feb28);
  EXPECT_EQ(p->databaseLastTime, mar22 + 200);
  EXPECT_EQ(p->firstLogTime, feb28);
  EXPECT_EQ(p->lastLogTime, mar22 + 200);
  // Without a database the span is none, and the log's own stays.
  p->Brisklane = 0;
  // The same record again: the span widened by the first refresh must not survive the second.
  ASSERT_EQ(ProxyFastRefresh(p, nullptr, 0, nullptr), 1);
  EXPECT_EQ(p->databaseFirstTime, 0);
  EXPECT_EQ(Day(p->firstLogTime), "2024-03-02");
}

TEST_F(ProfileSets, DeleteRemovesTheProfileAndItsDownloadsOnly) {
  WriteProfile("0000000A.prx", "Alpha");
  WriteProfile("0000000B.prx", "Beta");
  engine.folder.write(Datfile("0000000A.ftp\\copy.log"), "downloaded");
  // The list: the remote base, then local path, remote path and listing
  // line of each copy.
  engine.folder.write(Datfile("0000000A.DIR"), "/logs/\r\n" + engine.folder.file(Datfile("0000000A.ftp\\copy.log")) +
                                                   "\r\n/logs/copy.log\r\n-rw copy.log\r\n");
  engine.folder.write("outside.prx", "[Profile]\r\n");
  // Its file database goes with it.
  WriteMaster(1709078400, {1709078400 + 5});
  // The name is 1709078400 in hexadecimal, the day that the master record above describes.
  engine.folder.write(Datfile("0000000A.prx.dat\\daily\\65de7780.dat"), "day");
  ProxyProfile* a = ProxyProfile_New();
  owned.push_back(a);
  strcpy(a->name, "0000000A");
  strcpy(a->extension, "prx");
  a->Brisklane = 1;
  // 0 means deleted; the refused names below answer -1.
  EXPECT_EQ(RIR_DeleteSet(a, "0000000A.prx", 0), 0);
  EXPECT_FALSE(engine.folder.exists(Datfile("0000000A.prx.dat")));
  EXPECT_FALSE(engine.folder.exists(Datfile("0000000A.prx")));
  EXPECT_FALSE(engine.folder.exists(Datfile("0000000A.DIR")));
  EXPECT_FALSE(engine.folder.exists(Datfile("0000000A.ftp\\copy.log")));
  EXPECT_TRUE(engine.folder.exists(Datfile("0000000B.prx")));
  // Only a plain name inside the data folder is deleted.
  for (const char* name : {"..\\..\\outside.prx", "C:\\outside.prx", "0000000B.prx:stream", "", "*.prx"})
    EXPECT_EQ(RIR_DeleteSet(nullptr, name, 0), -1) << name;
  // The first of the refused names would lead here, two folders above the data folder.
  EXPECT_TRUE(engine.folder.exists("outside.prx"));
  // Both the stream name and the wildcard would have touched this file.
  EXPECT_TRUE(engine.folder.exists(Datfile("0000000B.prx")));
}

}  // namespace
