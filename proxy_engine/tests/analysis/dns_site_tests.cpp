// Proxy records through the shared DNS queue with the engine's WinSock
// stand-ins: the client and the destination host are looked up in two
// slots, a resolved destination address becomes the site, records leave in
// log order whatever the resolver does, and the proxy's DNS cache index
// size. No look-up leaves the process.
#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "common_parsing_functions.h"
#include "dns_cache.h"
#include "dns_lookup.h"
#include "dns_queue.h"
#include "engine_settings.h"
#include "folders.h"
#include "network_libs.h"
#include "proxy_dns_site.h"
#include "record_blocks.h"
#include "vx_testkit.h"

namespace {

// The stand-in resolver: a few names, a failure, one that waits for the
// test's gate and one that never answers in time.
HANDLE g_gate = nullptr;

hostent* Named(const char* name) {
  static thread_local hostent entry;
  static thread_local char text[100];
  strncpy(text, name, sizeof text - 1);
  entry = hostent{};
  entry.h_name = text;
  return &entry;
}

hostent* WSAAPI FakeGetHostByAddr(const char* address, int, int) {
  in_addr a;
  memcpy(&a, address, 4);
  const std::string text = inet_ntoa(a);
  if (text == "192.0.2.5") return Named("client5.example.com");
  if (text == "192.0.2.6") return nullptr;  // no name for it
  if (text == "198.51.100.4") return Named("cdn.example.net");
  if (text == "198.51.100.7") {
    // Bounded: a broken test fails rather than hangs.
    if (WaitForSingleObject(g_gate, 10000) != WAIT_OBJECT_0) return nullptr;
    return Named("slow.example.net");
  }
  if (text == "198.51.100.8") return Named("");  // answered without a name
  return nullptr;  // 198.51.100.9 and the rest: the look-up fails
}
int WSAAPI FakeStartup(WORD, LPWSADATA) { return 0; }
int WSAAPI FakeCleanup() { return 0; }

struct Left {
  std::string client, host, server, site, domain;
};
std::vector<Left> g_left;

int Capture(void*, RirRecord* r) {
  g_left.push_back({r->lpszClientHost ? r->lpszClientHost : "", r->szHostName, r->szServerName, r->szSite,
                    r->szDomain});
  return 1;
}

class ProxyDns : public ::testing::Test {
 protected:
  void SetUp() override {
    g_left.clear();
    g_gate = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    resolver.module = GetModuleHandleA(nullptr);
    resolver.WSAStartup = FakeStartup;
    resolver.WSACleanup = FakeCleanup;
    resolver.gethostbyaddr = FakeGetHostByAddr;
    Engine_OverrideWinsock(&resolver);
    Engine_SetProgramFolder(program.path() + "\\");
    Engine_Settings() = EngineSettings{};
    InitDNSLookupMode();
    ASSERT_TRUE(DnsLookup_Threaded());
    ASSERT_TRUE(DnsQueue_Allocate(16));
    ProxDnsQueue_Install();  // as registration does
    session.dispatch = Capture;
    session.dnsLookupMode = 1;
  }
  void TearDown() override {
    SetEvent(g_gate);
    DnsQueue_Free();
    DNSCache_Close();
    Engine_OverrideWinsock(nullptr);
    CloseHandle(g_gate);
  }

  // A record as the proxy reader hands it on: the logged client, and the
  // URL's host as the site and as the server name to look up.
  int Queue(const char* client, const char* site) {
    RirRecord* r = RecordBlock_New();
    std::string line = std::string(client) + " GET http://" + site + "/";
    RirRecord_InitFromLine(r, line.c_str(), static_cast<DWORD>(line.size()));
    r->lpszClientHost = r->lpBuffer;
    r->lpBuffer[strlen(client)] = '\0';
    strncpy(r->szHostName, client, sizeof r->szHostName - 1);
    strncpy(r->szSite, site, sizeof r->szSite - 1);
    strncpy(r->szServerName, site, sizeof r->szServerName - 1);
    const int queued = QueueSessionRecordBlock(&session, r);
    if (!queued) RirRecord_Free(r);
    return queued;
  }
  // Bounded in count and time.
  void Drain() {
    for (int i = 0; i < 2000; ++i) {
      if (CheckDNS(&session) == kDnsQueueEmpty) return;
      Sleep(5);
    }
    FAIL() << "the queue did not drain";
  }
  int32_t Used() const {
    const int32_t head = DnsQueue_Head(), tail = DnsQueue_Tail();
    if (tail == -1) return 0;
    return (tail - head + static_cast<int32_t>(DnsQueue_Size())) % static_cast<int32_t>(DnsQueue_Size()) + 1;
  }

  WinsockApi resolver{};
  vxtest::TempFolder program;
  DnsQueueSession session;
};

TEST_F(ProxyDns, AResolvedDestinationAddressBecomesTheSite) {
  struct Case {
    const char* client;
    const char* site;
    const char* host;        // after the look-up
    const char* siteAfter;
  } cases[] = {
      {"192.0.2.5", "198.51.100.4", "client5.example.com", "cdn.example.net"},
      {"192.0.2.6", "198.51.100.9", "192.0.2.6", "198.51.100.9"},  // both look-ups fail
      {"192.0.2.5", "198.51.100.8", "client5.example.com", "198.51.100.8"},  // an answer without a name
      {"192.0.2.5", "www.example.org", "client5.example.com", "www.example.org"},
      {"client.example.com", "198.51.100.4", "client.example.com", "cdn.example.net"},
  };
  for (const Case& c : cases) ASSERT_EQ(Queue(c.client, c.site), 1) << c.client;
  Drain();
  ASSERT_EQ(g_left.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(std::string(c.client) + " " + c.site);
    EXPECT_EQ(g_left[i].client, c.client);  // the logged address stays for the filters
    EXPECT_EQ(g_left[i].host, c.host);
    EXPECT_EQ(g_left[i].site, c.siteAfter);
    EXPECT_EQ(g_left[i].server, c.siteAfter);
  }
}

TEST_F(ProxyDns, RecordsLeaveInLogOrderWhileALookupWaits) {
  ASSERT_EQ(Queue("192.0.2.5", "198.51.100.7"), 1);  // its destination waits for the gate
  ASSERT_EQ(Queue("192.0.2.6", "198.51.100.4"), 1);
  ASSERT_EQ(Queue("192.0.2.5", "198.51.100.9"), 1);
  for (int i = 0; i < 20; ++i) EXPECT_NE(CheckDNS(&session), kDnsQueueEmpty);
  EXPECT_TRUE(g_left.empty());
  SetEvent(g_gate);
  Drain();
  ASSERT_EQ(g_left.size(), 3u);
  EXPECT_EQ(g_left[0].site, "slow.example.net");
  EXPECT_EQ(g_left[1].site, "cdn.example.net");
  EXPECT_EQ(g_left[2].site, "198.51.100.9");
  EXPECT_EQ(g_left[1].client, "192.0.2.6");
}

TEST_F(ProxyDns, DisableServerLookupUsesOneSlot) {
  ASSERT_EQ(Queue("192.0.2.5", "198.51.100.4"), 1);
  EXPECT_EQ(Used(), 2);
  Drain();
  Engine_Settings().disableServerLookup = 1;
  ASSERT_EQ(Queue("192.0.2.5", "198.51.100.4"), 1);
  EXPECT_EQ(Used(), 1);
  Drain();
  ASSERT_EQ(g_left.size(), 2u);
  EXPECT_EQ(g_left[0].site, "cdn.example.net");
  EXPECT_EQ(g_left[1].site, "198.51.100.4");
  EXPECT_EQ(g_left[1].host, "client5.example.com");
}

TEST_F(ProxyDns, AutomaticLookupsEndAtTheFirstClientName) {
  session.dnsLookupMode = 2;
  ASSERT_EQ(Queue("192.0.2.5", "www.example.org"), 1);
  EXPECT_EQ(session.dnsLookupMode, 2u) << "a destination name does not end the look-ups";
  ASSERT_EQ(Queue("named.example.com", "198.51.100.4"), 1);
  EXPECT_EQ(session.dnsLookupMode, 0u);
  ASSERT_EQ(Queue("192.0.2.5", "198.51.100.4"), 1);
  Drain();
  ASSERT_EQ(g_left.size(), 3u);
  EXPECT_EQ(g_left[0].host, "client5.example.com");
  EXPECT_EQ(g_left[1].site, "cdn.example.net");  // queued while look-ups were on
  EXPECT_EQ(g_left[2].host, "192.0.2.5");
  EXPECT_EQ(g_left[2].domain, "Numeric IP");
  EXPECT_EQ(g_left[2].site, "198.51.100.4");
}

TEST_F(ProxyDns, CacheIndexSizeFollowsTheIndexFile) {
  struct Case {
    size_t dinBytes;
    size_t afterClose;
  } cases[] = {{8000, 8000}, {0, 400}, {80, 400}, {800000, 800000}};
  for (const Case& c : cases) {
    vxtest::TempFolder cache;
    if (c.dinBytes) cache.write("NSLOOKUP.DIN", std::string(c.dinBytes, '\0'));
    ASSERT_EQ(DNSCache_Open(cache.path() + "\\"), 1);
    EXPECT_TRUE(DNSCache_IsOpen());
    DNSCache_Close();
    EXPECT_EQ(cache.read("NSLOOKUP.DIN").size(), c.afterClose) << c.dinBytes;
  }
}

}  // namespace
