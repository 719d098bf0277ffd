// The DNS cache files: results survive a close and an open, the index keeps
// the newest DNSCacheEntries results, damaged or mismatched index files start
// the cache empty, the index is written only when its entries changed, a
// flush leaves two empty files, and registration opens them at the first use.
#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>

#include <cstring>
#include <regex>
#include <string>

#include "dns_cache.h"
#include "folders.h"
#include "quillan_dns.h"
#include "quillan_ini.h"
#include "engine_fixture.h"
#include "vx_testkit.h"

namespace {

uint32_t addr(const char* text) { return static_cast<uint32_t>(inet_addr(text)); }

// Gives -1 for a file that cannot be queried, so a missing file and an empty one (0) stay apart;
// the tests use both answers.
int64_t file_size(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  return (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// A program folder whose module INI the cache reads DNSCacheEntries from,
// and a cache folder beside it.
class DnsCache : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = cache.path() + "\\";
  }
  // The cache is reached through free functions, so one left open would carry over into the next
  // test.
  void TearDown() override {
    DNSCache_Close();
  }
  void entries(const char* value) {
    WritePrivateProfileStringA("Defaults", "DNSCacheEntries", value, program.file("vxm_log\\vxm_log.ini").c_str());
  }
  // 4 found (name in *name), else the answer.
  int lookup(const char* address, std::string* name = nullptr) {
    // DNSCache_Lookup takes the address and gives back the name in this one buffer, so it needs a
    // writable copy. The copy has no length check: an address must fit in 100 bytes with its
    // terminator.
    char text[100];
    strcpy(text, address);
    uint32_t a = 0;
    int answer = DNSCache_Lookup(text, &a);
    // The numeric address must come back on a hit and on a miss alike; only a text that is no
    // address has nothing to compare.
    if (answer != kDnsCacheNotAnAddress) {
      EXPECT_EQ(a, addr(address));
    }
    if (name) *name = text;
    return answer;
  }

  enginetest::ProgramFolder program{enginetest::FtpLibrary::Absent};
  vxtest::TempFolder cache;
  std::string folder;
};

TEST_F(DnsCache, ResultsSurviveCloseAndOpen) {
  ASSERT_EQ(DNSCache_Open(folder), 1);
  ASSERT_TRUE(DNSCache_IsOpen());
  EXPECT_EQ(lookup("192.0.2.7"), kDnsCacheMiss);
  DNSCache_AddEntry("host.example.com", addr("192.0.2.7"));
  // A failed look-up is stored under its numeric text.
  DNSCache_AddEntry("192.0.2.8", addr("192.0.2.8"));
  // Address 0 is not stored: the text file checked below holds exactly the other two results.
  DNSCache_AddEntry("never.example.com", 0);
  std::string name;
  EXPECT_EQ(lookup("192.0.2.7", &name), kDnsCacheFound);
  EXPECT_EQ(name, "host.example.com");
  DNSCache_Close();
  EXPECT_FALSE(DNSCache_IsOpen());

  // The index has a fixed size of 8 bytes for each possible entry, here 8 * 50000 = 400000 bytes
  // although two results were stored. The test wrote no DNSCacheEntries, so this is the default
  // count.
  EXPECT_EQ(file_size(cache.file("NSLOOKUP.DIN")), 8 * 50000);
  // Each line holds name, address and a hexadecimal number, ended by CR LF. regex_match must cover
  // the whole file, so a third line or another order fails the test.
  std::regex line("host\\.example\\.com 192\\.0\\.2\\.7 [0-9A-F]+\r\n192\\.0\\.2\\.8 192\\.0\\.2\\.8 [0-9A-F]+\r\n");
  EXPECT_TRUE(std::regex_match(cache.read("NSLOOKUP.DTX"), line)) << cache.read("NSLOOKUP.DTX");

  ASSERT_EQ(DNSCache_Open(folder), 1);
  EXPECT_EQ(lookup("192.0.2.7", &name), kDnsCacheFound);
  EXPECT_EQ(name, "host.example.com");
  EXPECT_EQ(lookup("192.0.2.8", &name), kDnsCacheFound);
  EXPECT_EQ(name, "192.0.2.8");
  EXPECT_EQ(lookup("192.0.2.9"), kDnsCacheMiss);
}

TEST_F(DnsCache, TextsThatAreNoAddressAndAClosedCache) {
  for (const char* text : {"1.2.3.300", "255.255.255.255", "a.b.c.d"}) EXPECT_EQ(lookup(text), kDnsCacheNotAnAddress) << text;
  EXPECT_EQ(lookup("192.0.2.7"), kDnsCacheMiss);  // never opened
  EXPECT_EQ(DNSCache_Open(cache.file("missing\\")), 0);
  EXPECT_FALSE(DNSCache_IsOpen());
  EXPECT_EQ(DNSCache_Open(""), 0);
}

TEST_F(DnsCache, RegistrationOpensTheFilesAtTheFirstUse) {
  OpenDNSCache(folder);
  EXPECT_EQ(Engine_DnsCacheFolder(), folder);
  // A text that is no address is turned away before the deferred open, so afterwards the cache is
  // still closed and no index file exists (size -1).
  EXPECT_EQ(lookup("a.b.c.d"), kDnsCacheNotAnAddress);
  EXPECT_FALSE(DNSCache_IsOpen());
  EXPECT_EQ(file_size(cache.file("NSLOOKUP.DIN")), -1);
  EXPECT_EQ(lookup("192.0.2.7"), kDnsCacheMiss);
  EXPECT_TRUE(DNSCache_IsOpen());
  DNSCache_AddEntry("host.example.com", addr("192.0.2.7"));
  CloseDNSCache();
  // Closed at deregistration: a later look-up does not open it again.
  EXPECT_EQ(lookup("192.0.2.7"), kDnsCacheMiss);
  EXPECT_FALSE(DNSCache_IsOpen());

  // A result before any look-up opens it as well.
  OpenDNSCache(folder);
  DNSCache_AddEntry("other.example.com", addr("192.0.2.9"));
  std::string name;
  EXPECT_EQ(lookup("192.0.2.7", &name), kDnsCacheFound);
  EXPECT_EQ(name, "host.example.com");
  EXPECT_EQ(lookup("192.0.2.9", &name), kDnsCacheFound);
  EXPECT_EQ(name, "other.example.com");
}

TEST_F(DnsCache, IndexKeepsTheNewestEntries) {
  // A setting below 1 still keeps one entry: "0" and "-4" both behave as 1.
  struct Case {
    const char* setting;
    int kept;
  } cases[] = {{"3", 3}, {"0", 1}, {"-4", 1}};
  for (const Case& c : cases) {
    // Each case must begin with empty files; otherwise lines of the case before would spoil the
    // count of four lines at the end.
    RIR_FlushDNSCache(0);
    entries(c.setting);
    ASSERT_EQ(DNSCache_Open(folder), 1);
    const char* added[] = {"192.0.2.1", "192.0.2.2", "192.0.2.3", "192.0.2.4"};
    for (const char* a : added) DNSCache_AddEntry((std::string("h") + a).c_str(), addr(a));
    for (int i = 0; i < 4; ++i) {
      // With kept = 3 the condition is i >= 1, so the last three results are found and the first
      // has been pushed out; with kept = 1 only i = 3 remains.
      bool newest = i >= 4 - c.kept;
      EXPECT_EQ(lookup(added[i]), newest ? kDnsCacheFound : kDnsCacheMiss) << c.setting << " " << added[i];
    }
    DNSCache_Close();
    EXPECT_EQ(file_size(cache.file("NSLOOKUP.DIN")), 8 * c.kept);
    // Every line stays in the text file.
    std::string text = cache.read("NSLOOKUP.DTX");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);
  }
}

TEST_F(DnsCache, MismatchedOrShortIndexStartsEmpty) {
  entries("10");
  ASSERT_EQ(DNSCache_Open(folder), 1);
  DNSCache_AddEntry("kept.example.com", addr("192.0.2.1"));
  DNSCache_Close();
  ASSERT_EQ(file_size(cache.file("NSLOOKUP.DIN")), 80);

  // A larger setting cannot read a whole array from the smaller file.
  entries("20");
  // Twenty entries need 160 bytes and the file has 80, so the result saved before is not found.
  ASSERT_EQ(DNSCache_Open(folder), 1);
  EXPECT_EQ(lookup("192.0.2.1"), kDnsCacheMiss);
  DNSCache_Close();

  entries("10");
  ASSERT_EQ(DNSCache_Open(folder), 1);
  DNSCache_AddEntry("kept.example.com", addr("192.0.2.1"));
  DNSCache_Close();
  std::string index = cache.read("NSLOOKUP.DIN");
  // 60 bytes are seven and a half entries, short of the 80 bytes that ten entries need. The
  // look-up then misses, although the text file still holds the result's line.
  cache.write("NSLOOKUP.DIN", index.substr(0, 60));
  ASSERT_EQ(DNSCache_Open(folder), 1);
  EXPECT_EQ(lookup("192.0.2.1"), kDnsCacheMiss);
  EXPECT_NE(cache.read("NSLOOKUP.DTX").find("kept.example.com"), std::string::npos);
}

TEST_F(DnsCache, AMissingLineClearsItsEntryAndEndsTheSearch) {
  ASSERT_EQ(DNSCache_Open(folder), 1);
  DNSCache_AddEntry("older.example.com", addr("192.0.2.1"));
  DNSCache_AddEntry("newer.example.com", addr("192.0.2.2"));
  DNSCache_Close();
  std::string text = cache.read("NSLOOKUP.DTX");
  // Only the first line, that of older.example.com, stays in the text file, while the index still
  // lists both results.
  cache.write("NSLOOKUP.DTX", text.substr(0, text.find('\n') + 1));

  ASSERT_EQ(DNSCache_Open(folder), 1);
  EXPECT_EQ(lookup("192.0.2.2"), kDnsCacheMiss);
  // The cleared newest entry now ends the search before the older one.
  EXPECT_EQ(lookup("192.0.2.1"), kDnsCacheMiss);
  DNSCache_AddEntry("again.example.com", addr("192.0.2.2"));
  std::string name;
  EXPECT_EQ(lookup("192.0.2.2", &name), kDnsCacheFound);
  EXPECT_EQ(name, "again.example.com");
}

TEST_F(DnsCache, FlushLeavesTwoEmptyFiles) {
  ASSERT_EQ(DNSCache_Open(folder), 1);
  DNSCache_AddEntry("host.example.com", addr("192.0.2.7"));
  // The flush works on the open cache and leaves it open. The index is then 0 bytes long; its full
  // size of 8 bytes an entry is seen again after a close.
  EXPECT_EQ(RIR_FlushDNSCache(12345), 1);
  EXPECT_TRUE(DNSCache_IsOpen());
  EXPECT_EQ(lookup("192.0.2.7"), kDnsCacheMiss);
  EXPECT_EQ(file_size(cache.file("NSLOOKUP.DTX")), 0);
  EXPECT_EQ(file_size(cache.file("NSLOOKUP.DIN")), 0);
}

TEST_F(DnsCache, IndexWrittenWhenItsEntriesChanged) {
  struct Case {
    const char* what;
    const char* setting;  // DNSCacheEntries for the second open
    bool clearLine;       // the newest result's line gone from the text file
    bool add;
    bool rewritten;
    int64_t size;
  } cases[] = {
      {"nothing changed", "10", false, false, false, 80},
      {"a result added", "10", false, true, true, 80},
      {"an entry cleared", "10", true, false, true, 80},
      {"another entry count", "12", false, false, true, 96},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RIR_FlushDNSCache(0);
    entries("10");
    ASSERT_EQ(DNSCache_Open(folder), 1);
    DNSCache_AddEntry("older.example.com", addr("192.0.2.1"));
    DNSCache_AddEntry("newer.example.com", addr("192.0.2.2"));
    DNSCache_Close();
    if (c.clearLine) {
      std::string text = cache.read("NSLOOKUP.DTX");
      cache.write("NSLOOKUP.DTX", text.substr(0, text.find('\n') + 1));
    }
    // Three of the four cases end with 80 bytes, so the size cannot show whether the index was
    // written. The identity taken here is compared after the close instead.
    const uint64_t before = enginetest::FileIdentity(cache.file("NSLOOKUP.DIN"));
    ASSERT_NE(before, 0u);

    entries(c.setting);
    ASSERT_EQ(DNSCache_Open(folder), 1);
    if (c.clearLine) {
      // Nothing is added in this case, so this miss is the session's one change to the index: it
      // clears the entry whose line is gone.
      EXPECT_EQ(lookup("192.0.2.2"), kDnsCacheMiss);
    }
    if (c.add) DNSCache_AddEntry("third.example.com", addr("192.0.2.3"));
    DNSCache_Close();
    EXPECT_EQ(enginetest::FileIdentity(cache.file("NSLOOKUP.DIN")) != before, c.rewritten);
    EXPECT_EQ(file_size(cache.file("NSLOOKUP.DIN")), c.size);

    // What the next open finds is what the session left.
    ASSERT_EQ(DNSCache_Open(folder), 1);
    // With 12 entries the index must have 96 bytes, so the 80-byte one is not used and the older
    // result is lost. In the cleared case it is lost too, since the search ends at the cleared
    // newest entry.
    const bool sameCount = strcmp(c.setting, "10") == 0;
    EXPECT_EQ(lookup("192.0.2.1"), sameCount && !c.clearLine ? kDnsCacheFound : kDnsCacheMiss);
    EXPECT_EQ(lookup("192.0.2.3"), c.add ? kDnsCacheFound : kDnsCacheMiss);
    DNSCache_Close();
  }
}

TEST(DnsExports, BoundByNameFromTheLibrary) {
  HMODULE dll = LoadLibraryExA(vxtest::product_file("Quillan.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  ASSERT_NE(dll, nullptr);
  // GetProcAddress matches the exact export name, so a decorated name, such as one with a leading
  // underscore, would give null here.
  for (const char* name : {"RIR_FlushDNSCache", "RIR_AbortRealtimeAnalysis", "DNSWndProc"})
    EXPECT_NE(GetProcAddress(dll, name), nullptr) << name;
  FreeLibrary(dll);
}

}  // namespace
