// The record dispatch of a proxy report session, run in this process so the
// engine's WinSock stand-ins answer its look-ups and the run's tables can be
// read: records leave the queue in log order, a resolved destination host
// is the site the filters see, the last answer waits for the queue, a
// closed session's records are never counted, and a record the queue cannot
// take ends the run as failed. No look-up leaves the process.
#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "brokkan_profile.h"
#include "brokkan_register.h"
#include "brokkan_session.h"
#include "dns_queue.h"
#include "network_libs.h"
#include "proxy_date_order.h"
#include "proxy_session.h"
#include "proxy_tables.h"
#include "vx_testkit.h"

namespace {

constexpr DWORD kAllTime = 0xFFFFFFFF;
constexpr long kFirstTime = 1700000000;
constexpr int kPeekLimit = 10000;

// The stand-in resolver: two names, and one that waits for the test's gate.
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
  if (text == "198.51.100.4") return Named("cdn.example.net");
  if (text == "198.51.100.7") {
    // Bounded: a broken test fails rather than hangs.
    if (WaitForSingleObject(g_gate, 10000) != WAIT_OBJECT_0) return nullptr;
    return Named("slow.example.net");
  }
  return nullptr;
}
int WSAAPI FakeStartup(WORD, LPWSADATA) { return 0; }
int WSAAPI FakeCleanup() { return 0; }

std::vector<std::string> g_shown;
void WINAPI Show(HWND, const char* caption, const char* text, UINT, UINT, BOOL) {
  g_shown.push_back(std::string(caption ? caption : "") + "|" + (text ? text : ""));
}

struct Line {
  const char* client;
  const char* host;  // of the URL
};

std::string NativeLog(const std::vector<Line>& lines) {
  std::string log;
  long t = kFirstTime;
  for (const Line& l : lines) {
    char text[200];
    snprintf(text, sizeof text, "%ld.000 120 %s TCP_MISS/200 100 GET http://%s/x.html - DIRECT/- text/html\r\n", t,
             l.client, l.host);
    log += text;
    t += 60;
  }
  return log;
}

// Hits counted into the run's surf sessions, and the clients they came from.
uint32_t Counted(const ProxReportSession* s) {
  const SummaryTable& sessions = s->run->tables->SurfSessions;
  uint32_t hits = 0;
  for (uint32_t i = 0; i < sessions.vxCount + sessions.DeleteCount; ++i) hits += sessions.ItemArray[i]->vxTotalByHits;
  return hits;
}
std::vector<std::string> CountedClients(const ProxReportSession* s) {
  const SummaryTable& sessions = s->run->tables->SurfSessions;
  std::vector<std::string> clients;
  for (uint32_t i = 0; i < sessions.vxCount + sessions.DeleteCount; ++i)
    if (!sessions.ItemArray[i]->vxOverflow) clients.push_back(sessions.ItemArray[i]->vxString);
  return clients;
}

class ProxySession : public ::testing::Test {
 protected:
  void SetUp() override {
    g_shown.clear();
    g_gate = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    const std::string anchor = program.file("anchor.dll");
    CopyFileA(vxtest::test_bin_file("fake_ftp\\FTP4W32.DLL").c_str(), anchor.c_str(), FALSE);
    // The network starts with an FTP library beside the module.
    CopyFileA(vxtest::test_bin_file("fake_ftp\\FTP4W32.DLL").c_str(), program.file("FTP4W32.DLL").c_str(), FALSE);
    anchor_ = LoadLibraryA(anchor.c_str());
    ASSERT_NE(anchor_, nullptr);
    DWORD network = 0;
    slot_ = RIR_Register(60, 17742, nullptr, &network, anchor_, GetModuleHandleA(nullptr), 0, nullptr, Show);
    ASSERT_GE(slot_, 0);
    ASSERT_EQ(network, 1u);
    resolver = Engine_Winsock();
    resolver.WSAStartup = FakeStartup;
    resolver.WSACleanup = FakeCleanup;
    resolver.gethostbyaddr = FakeGetHostByAddr;
    Engine_OverrideWinsock(&resolver);
  }
  void TearDown() override {
    SetEvent(g_gate);
    for (ProxReportSession* s : sessions_) RIR_CloseReport(s, nullptr);
    for (ProxyProfile* p : profiles_) {
      FileInfo_CloseAll(&p->logSources);
      ProxyProfile_Free(p);
    }
    if (slot_ >= 0) RIR_DeRegister(slot_);
    Engine_OverrideWinsock(nullptr);
    if (anchor_) FreeLibrary(anchor_);
    CloseHandle(g_gate);
  }

  // A profile over a log of the data folder, its sources listed as the
  // module's fetch lists them; sites is an include filter's Sites list.
  ProxyProfile* Profile(const std::vector<Line>& lines, BYTE lookups, const char* sites = nullptr) {
    const std::string rel = "vxm_prox\\datfiles\\log" + std::to_string(profiles_.size()) + ".log";
    const std::string path = program.write(rel, NativeLog(lines));
    ProxyProfile* p = ProxyProfile_New();
    profiles_.push_back(p);
    snprintf(p->LogFilePath, sizeof p->LogFilePath, "%s", path.c_str());
    p->DNSLookup = lookups;
    EXPECT_EQ(CreateProxyProfile(p), 0);
    if (sites) {
      FreeFiltersForProfile(p);
      p->Filters = AllocateBlankFilter();
      p->Filters->FilterType = PROXY_FILTER_INCLUDE;
      FilterStringToStruct(sites, &p->Filters->Sites, 1);
    }
    EXPECT_EQ(ProxCheckLogDateOrder(nullptr, p, path.c_str()), 1);
    return p;
  }
  ProxReportSession* Start(ProxyProfile* p) {
    char report[MAX_PATH] = "report.htm";
    WORD status = 0;
    const std::string file = std::string(p->name) + "." + p->extension;
    ProxReportSession* s = RIR_Cre8Report(nullptr, p, file.c_str(), "", report, 76, 1, 0, kAllTime,
                                          PROX_REPORT_KIND_ANALYSIS, 0, nullptr, nullptr, "Proxy report", nullptr, 0,
                                          &status);
    if (s) sessions_.push_back(s);
    return s;
  }
  void Close(ProxReportSession* s) {
    EXPECT_EQ(RIR_CloseReport(s, nullptr), 1);
    sessions_.erase(std::find(sessions_.begin(), sessions_.end(), s));
  }
  WORD Pump(ProxReportSession* s, int calls = kPeekLimit) {
    WORD answer = PROX_PEEK_AGAIN;
    for (int i = 0; i < calls && answer == PROX_PEEK_AGAIN; ++i) answer = RIR_PeekReport(s, nullptr, nullptr);
    return answer;
  }
  std::string SummaryError() {
    char text[512] = "";
    RIR_GetSummaryErrMsg(text);
    return text;
  }

  vxtest::TempFolder program;
  HMODULE anchor_ = nullptr;
  short slot_ = -1;
  WinsockApi resolver{};
  std::vector<ProxyProfile*> profiles_;
  std::vector<ProxReportSession*> sessions_;
};

TEST_F(ProxySession, RecordsReachTheFiltersInLogOrderWithTheResolvedSite) {
  // The first client's look-up waits for the gate; the destinations that
  // are addresses resolve, and only hits on the resolved name pass.
  ProxyProfile* p = Profile({{"198.51.100.7", "198.51.100.4"},
                             {"192.0.2.5", "198.51.100.9"},
                             {"192.0.2.6", "www.example.org"},
                             {"192.0.2.5", "198.51.100.4"}},
                            1, "cdn.example.net");
  ProxReportSession* s = Start(p);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->queue.dnsLookupMode, 1u);
  EXPECT_EQ(Pump(s, 4), PROX_PEEK_AGAIN);
  EXPECT_EQ(s->recordCount, 4u);
  EXPECT_EQ(Counted(s), 0u) << "nothing passes the first record while it waits";
  SetEvent(g_gate);
  EXPECT_EQ(Pump(s), PROX_PEEK_DONE);
  EXPECT_EQ(DnsQueue_Tail(), -1) << "the last answer came before the queue drained";
  EXPECT_EQ(Counted(s), 2u);
  EXPECT_EQ(CountedClients(s), (std::vector<std::string>{"198.51.100.7", "192.0.2.5"}))
      << "the first and the fourth line";
}

TEST_F(ProxySession, AClosedSessionsQueuedRecordsAreNeverCounted) {
  ProxyProfile* waiting = Profile({{"198.51.100.7", "www.example.org"}, {"192.0.2.5", "www.example.org"},
                                   {"192.0.2.6", "www.example.org"}},
                                  1);
  ProxReportSession* first = Start(waiting);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Pump(first, 3), PROX_PEEK_AGAIN);
  EXPECT_EQ(Counted(first), 0u);
  EXPECT_NE(DnsQueue_Tail(), -1);
  Close(first);
  SetEvent(g_gate);

  ProxyProfile* next = Profile({{"192.0.2.8", "www.example.org"}, {"192.0.2.9", "www.example.org"}}, 0);
  ProxReportSession* second = Start(next);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Pump(second), PROX_PEEK_DONE);
  EXPECT_EQ(Counted(second), 2u) << "only the run's own records count";
  EXPECT_EQ(DnsQueue_Tail(), -1);
}

TEST_F(ProxySession, ARecordTheQueueCannotTakeFailsTheRun) {
  // Four slots, all taken by records that wait for one look-up: the fifth
  // record finds no room once the wait for it ends.
  ASSERT_TRUE(DnsQueue_Allocate(4));
  std::vector<Line> lines(5, Line{"198.51.100.7", "www.example.org"});
  ProxyProfile* p = Profile(lines, 1);
  ProxReportSession* s = Start(p);
  ASSERT_NE(s, nullptr);
  s->queue.dnsTimeoutMs = 50;
  EXPECT_EQ(Pump(s), PROX_PEEK_FAILED);
  EXPECT_EQ(s->recordCount, 4u);
  EXPECT_EQ(RIR_PeekReport(s, nullptr, nullptr), PROX_PEEK_FAILED) << "a failed run stays failed";
  EXPECT_EQ(RIR_DoSummary(s, nullptr, nullptr), 0u);
  EXPECT_NE(SummaryError().find("could not be queued"), std::string::npos) << SummaryError();
  SetEvent(g_gate);
}

}  // namespace

namespace {

TEST(ProxDestinationHost, TheParsersHostElseAnAddressSite) {
  const std::string longHost(150, 'h');
  struct Case {
    const char* destHost;
    const char* site;
    std::string lookedUp;
  } cases[] = {
      {nullptr, "198.51.100.4", "198.51.100.4"},
      {nullptr, "www.example.org", ""},  // a name: nothing to look up
      {"-", "198.51.100.4", "198.51.100.4"},
      {"-", "www.example.org", ""},
      {"proxy.example.net", "198.51.100.4", "proxy.example.net"},
      {longHost.c_str(), "www.example.org", longHost.substr(0, 99)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.destHost ? c.destHost : "(none)") + " " + c.site);
    RirRecord r{};
    r.lpszDestHost = const_cast<char*>(c.destHost);
    strcpy(r.szSite, c.site);
    strcpy(r.szServerName, "left over");
    ProxSetDestinationHost(&r);
    EXPECT_EQ(r.szServerName, c.lookedUp);
  }
}

}  // namespace
