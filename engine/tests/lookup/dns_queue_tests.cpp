// The record queue and its look-ups: read order, a full queue that waits or
// refuses but never overwrites, failures that reach the caller, orphaned
// records, and real look-ups of 127.0.0.1 in threads and through the hidden
// window. Every other address is answered from a seeded cache, so nothing
// leaves the machine.
#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "common_parsing_functions.h"
#include "dns_cache.h"
#include "dns_lookup.h"
#include "dns_queue.h"
#include "engine_register.h"
#include "engine_settings.h"
#include "folders.h"
#include "network_libs.h"
#include "quillan_dns.h"
#include "quillan_ini.h"
#include "quillan_register.h"
#include "record_blocks.h"
#include "engine_fixture.h"
#include "vx_testkit.h"

namespace {

struct Left {
  std::string host, server, domain, type, country, line;
};
std::vector<Left> g_left;
// Counted from 0 through the size of g_left, so clearing g_left starts the count again; -1 matches
// no dispatch.
int g_fail_at = -1;  // dispatch number that fails
std::vector<std::string> g_classified;
std::vector<std::string> g_errors;

int WINAPI capture(void*, RirRecord* r) {
  // The number is taken before the record is added, and a failing dispatch is recorded too. With
  // g_fail_at = 1 the second record after a clear answers 0 and still adds to g_left.
  int n = static_cast<int>(g_left.size());
  g_left.push_back({r->szHostName, r->szServerName, r->szDomain, r->szDomainType, r->szCountry,
                    r->lpBuffer ? r->lpBuffer : ""});
  return n == g_fail_at ? 0 : 1;
}
int capture_hook(void* c, RirRecord* r) { return capture(c, r); }
void classify(RirRecord* r) { g_classified.push_back(r->szHostName); }
void WINAPI show(HWND, const char* caption, const char* message, UINT, UINT, BOOL) {
  g_errors.push_back(std::string(caption ? caption : "") + "|" + (message ? message : ""));
}
// Hands waiting messages to their windows without blocking. The slow mode needs it, since the
// resolver's answer is posted to the hidden window.
BOOL WINAPI pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  return TRUE;
}

class Queue : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    program_ = new enginetest::ProgramFolder;
    ASSERT_TRUE(BindNetworkLibraries());
  }
  static void TearDownTestSuite() {
    ReleaseNetworkLibraries();
    delete program_;
  }
  void SetUp() override {
    g_left.clear();
    g_classified.clear();
    g_errors.clear();
    g_fail_at = -1;
    glpfnDisplayReportError = show;
    DnsQueue_SetHostClassifier(classify);
    // InitDNSLookupMode reads the settings, so they are reset first. A test that changes
    // forceSlowDNS or maxDNSThreads has to call it again.
    Engine_Settings() = EngineSettings{};
    InitDNSLookupMode();
    Engine_Callbacks() = EngineCallbacks{};
    ASSERT_TRUE(DnsQueue_Allocate(8));
    ASSERT_EQ(DNSCache_Open(cache.path() + "\\"), 1);
    DNSCache_AddEntry("seeded.example.com", inet_addr("192.0.2.5"));
    DNSCache_AddEntry("other.example.com", inet_addr("192.0.2.6"));
    session.dispatch = capture_hook;
    session.dnsLookupMode = 1;
  }
  void TearDown() override {
    // The queue goes first: freeing it waits for its look-up threads, so none is running when the
    // cache closes.
    DnsQueue_Free();
    DNSCache_Close();
    Engine_Callbacks() = EngineCallbacks{};
    glpfnDisplayReportError = nullptr;
  }

  // A reader's block that the queue takes over, as a session hands it on.
  int queue_block(const char* host) {
    RirRecord* r = RecordBlock_New();
    std::string line = std::string("line of ") + host;
    RirRecord_InitFromLine(r, line.c_str(), static_cast<DWORD>(line.size()));
    strcpy(r->szHostName, host);
    int queued = QueueSessionRecordBlock(&session, r);
    // A queued block belongs to the queue; a refused one is still the caller's and must be freed
    // here.
    if (!queued) RirRecord_Free(r);
    return queued;
  }
  int queue_as(bool block, const char* host) { return block ? queue_block(host) : queue(host); }
  int queue(const char* host, const char* server = "", DnsQueueSession* s = nullptr) {
    RirRecord r{};
    std::string line = std::string("line of ") + host;
    RirRecord_InitFromLine(&r, line.c_str(), static_cast<DWORD>(line.size()));
    strcpy(r.szHostName, host);
    strcpy(r.szServerName, server);
    // The record lives on the stack and must not be needed after this call. When it is queued,
    // lpBuffer comes back null and the free below does nothing; when it is refused, that free
    // releases the line.
    int queued = QueueSessionRecord(s ? s : &session, &r);
    if (queued) {
      EXPECT_EQ(r.lpBuffer, nullptr);  // the copies keep their own
    }
    free(r.lpBuffer);
    return queued;
  }
  // Lets the queue empty, the look-ups finish; bounded.
  void drain() {
    // 3000 rounds with 10 ms of sleep allow about 30 seconds. Every answer but kDnsQueueEmpty is
    // retried, a failed dispatch included, so a test that cares about failures must call CheckDNS
    // itself.
    for (int i = 0; i < 3000; ++i) {
      WORD answer = CheckDNS(&session);
      if (answer == kDnsQueueEmpty) return;
      Sleep(10);
    }
    FAIL() << "queue did not drain";
  }
  DNSFifoEntry& slot(int32_t i) { return DnsQueue_Slots()[i]; }

  DnsQueueSession session;
  vxtest::TempFolder cache;
  static enginetest::ProgramFolder* program_;
};
enginetest::ProgramFolder* Queue::program_ = nullptr;

TEST_F(Queue, LookupsOffRecordsLeaveAtOnceInOrder) {
  session.dnsLookupMode = 0;
  const char* hosts[] = {"192.0.2.9", "client.example.com", "192.0.2.10"};
  for (bool block : {false, true}) {
    SCOPED_TRACE(block ? "reader blocks" : "copies");
    g_left.clear();
    g_classified.clear();
    for (const char* h : hosts) {
      ASSERT_EQ(queue_as(block, h), 1);
      EXPECT_EQ(CheckDNS(&session), kDnsQueueEmpty);
    }
    ASSERT_EQ(g_left.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(g_left[i].host, hosts[i]);
      EXPECT_EQ(g_left[i].line, std::string("line of ") + hosts[i]);
    }
    EXPECT_EQ(g_left[0].domain, "Numeric IP");
    EXPECT_EQ(g_left[0].type, "None");
    EXPECT_EQ(g_left[0].country, "Unknown");
    EXPECT_EQ(g_classified, std::vector<std::string>{"client.example.com"});
  }
}

TEST_F(Queue, ABlockBehindWaitingRecordsKeepsItsPlace) {
  // A record still in the queue (of a session that closed) stays ahead of
  // a reader's block that comes after it.
  session.dnsLookupMode = 0;
  ASSERT_EQ(queue("192.0.2.60"), 1);
  DNSFifo_OrphanEntries();
  ASSERT_EQ(queue_block("192.0.2.61"), 1);
  // Nothing has left yet: the block was put behind the orphaned record instead of going straight
  // to the dispatch. CheckDNS then drops the orphan and dispatches the block, so one record
  // arrives.
  EXPECT_TRUE(g_left.empty());
  EXPECT_EQ(CheckDNS(&session), kDnsQueueEmpty);
  ASSERT_EQ(g_left.size(), 1u);
  EXPECT_EQ(g_left[0].host, "192.0.2.61");
}

TEST_F(Queue, AFullQueueMakesRoomAndNeverOverwrites) {
  session.dnsLookupMode = 0;
  ASSERT_TRUE(DnsQueue_Allocate(2));
  // Two slots and five records: from the third on, queue() has to send the head out before it can
  // store. All five must arrive, in the order queued.
  for (int i = 0; i < 5; ++i) ASSERT_EQ(queue(("192.0.2." + std::to_string(20 + i)).c_str()), 1);
  EXPECT_EQ(CheckDNS(&session), kDnsQueueEmpty);
  ASSERT_EQ(g_left.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(g_left[i].host, "192.0.2." + std::to_string(20 + i));

  // A head that stays busy: the new record is refused, the queued ones kept.
  g_left.clear();
  ASSERT_EQ(queue("192.0.2.30"), 1);
  ASSERT_EQ(queue("192.0.2.31"), 1);
  int32_t head = DnsQueue_Head();
  // A waiting state with no look-up behind it never ends by itself, so the head is stuck. The 30
  // ms time-out bounds the wait for room, after which queue() answers 0.
  slot(head).state = kSlotWaiting;
  session.dnsTimeoutMs = 30;
  EXPECT_EQ(queue("192.0.2.32"), 0);
  EXPECT_EQ(g_errors, std::vector<std::string>{"AddToDNSFifo|Should have an empty slot in FIFO but we don't"});
  EXPECT_STREQ(slot(head).record->szHostName, "192.0.2.30");
  EXPECT_STREQ(slot(DnsQueue_Tail()).record->szHostName, "192.0.2.31");
  slot(head).state = kSlotNumericOff;
  drain();
  ASSERT_EQ(g_left.size(), 2u);
  EXPECT_EQ(g_left[1].host, "192.0.2.31");
}

TEST_F(Queue, AFailedDispatchIsReportedAndTheQueueGoesOn) {
  session.dnsLookupMode = 0;
  for (bool block : {false, true}) {
    SCOPED_TRACE(block ? "reader blocks" : "copies");
    g_left.clear();
    // The first record of each round passes and the second fails. The failed record is not kept
    // for another try: the third leaves next, and g_left ends at three.
    g_fail_at = 1;
    ASSERT_EQ(queue_as(block, "192.0.2.40"), 1);
    EXPECT_EQ(CheckDNS(&session), kDnsQueueEmpty);
    ASSERT_EQ(queue_as(block, "192.0.2.41"), 1);
    EXPECT_EQ(CheckDNS(&session), kDnsDispatchFailed);
    ASSERT_EQ(queue_as(block, "192.0.2.42"), 1);
    EXPECT_EQ(CheckDNS(&session), kDnsQueueEmpty);
    EXPECT_EQ(g_left.size(), 3u);
  }

  // A failure while a full queue makes room reaches the next CheckDNS.
  ASSERT_TRUE(DnsQueue_Allocate(2));
  g_left.clear();
  g_fail_at = 0;
  // The third record needs room, so the first is dispatched inside queue(), and fails. queue()
  // still answers 1, since the new record was stored. The failure is kept for the next CheckDNS,
  // which reports it once and still sends the other two.
  for (const char* h : {"192.0.2.43", "192.0.2.44", "192.0.2.45"}) ASSERT_EQ(queue(h), 1);
  EXPECT_EQ(g_left.size(), 1u);
  EXPECT_EQ(CheckDNS(&session), kDnsDispatchFailed);
  EXPECT_EQ(g_left.size(), 3u);
  EXPECT_EQ(CheckDNS(&session), kDnsQueueEmpty);
}

TEST_F(Queue, OrphanedRecordsLeaveWithoutDispatch) {
  session.dnsLookupMode = 0;
  ASSERT_EQ(queue("192.0.2.50"), 1);
  ASSERT_EQ(queue("orphan.example.com"), 1);
  DNSFifo_OrphanEntries();
  DnsQueueSession later;
  later.dispatch = capture_hook;
  // The queue is shared by the sessions, so the later session clears out the records of the
  // earlier one. Its dispatch is not called for them, though the classifier does see the name.
  EXPECT_EQ(CheckDNS(&later), kDnsQueueEmpty);
  EXPECT_TRUE(g_left.empty());
  EXPECT_EQ(g_classified, std::vector<std::string>{"orphan.example.com"});
}

TEST_F(Queue, ADuplicateStuckAtTheHeadIsLoggedNotShown) {
  // A head slot past the first that waits on an earlier slot's look-up: a
  // note for debugging, never a box that an unattended run would wait on.
  session.dnsLookupMode = 0;
  for (const char* h : {"192.0.2.70", "192.0.2.71", "192.0.2.72"}) ASSERT_EQ(queue(h), 1);
  slot(1).state = kSlotWaiting;
  EXPECT_EQ(CheckDNS(&session), kDnsHeadWaits);
  ASSERT_EQ(DnsQueue_Head(), 1);
  // Makes slot 1 a duplicate of slot 0, which has already left, so no look-up will ever answer it.
  slot(1).sharedIndex = 0;
  EXPECT_EQ(CheckDNS(&session), kDnsHeadWaits);
  EXPECT_TRUE(g_errors.empty()) << g_errors.front();
  slot(1).sharedIndex = -1;
  slot(1).state = kSlotNumericOff;
  drain();
  ASSERT_EQ(g_left.size(), 3u);
  EXPECT_EQ(g_left[1].host, "192.0.2.71");
}

TEST_F(Queue, AutomaticModeStopsAtTheFirstName) {
  session.dnsLookupMode = 2;
  ASSERT_EQ(queue("192.0.2.5"), 1);
  EXPECT_EQ(session.dnsLookupMode, 2u);
  ASSERT_EQ(queue("named.example.com"), 1);
  EXPECT_EQ(session.dnsLookupMode, 0u);
  // This address has a seeded name, so a numeric host on dispatch proves that mode 0 skips the
  // cache as well as the resolver.
  ASSERT_EQ(queue("192.0.2.6"), 1);
  drain();
  ASSERT_EQ(g_left.size(), 3u);
  EXPECT_EQ(g_left[0].host, "seeded.example.com");
  EXPECT_EQ(g_left[2].host, "192.0.2.6");  // looked up no more
  EXPECT_EQ(g_left[2].domain, "Numeric IP");
}

TEST_F(Queue, SameAddressIsLookedUpOnceInThreads) {
  ASSERT_TRUE(DnsLookup_Threaded());
  // Sixteen slots hold all ten records without making room, so the records stay in slots 0 to 9
  // and the loop below can count them there.
  ASSERT_TRUE(DnsQueue_Allocate(16));
  for (int i = 0; i < 10; ++i) ASSERT_EQ(queue("127.0.0.1"), 1);
  int threads = 0, sharing = 0;
  for (int32_t i = 0; i < 10; ++i) {
    if (slot(i).thread != INVALID_HANDLE_VALUE) ++threads;
    if (slot(i).sharedIndex == 0) ++sharing;
  }
  // The first record starts the one thread; the nine after it point to slot 0 and take its answer.
  EXPECT_EQ(threads, 1);
  EXPECT_EQ(sharing, 9);
  drain();
  std::string expected = enginetest::LoopbackName();
  ASSERT_FALSE(expected.empty());
  ASSERT_EQ(g_left.size(), 10u);
  for (const Left& l : g_left) EXPECT_EQ(l.host, expected);

  // Stored once; the next record is answered by the cache.
  DNSCache_Close();
  std::string text = cache.read("NSLOOKUP.DTX");
  // The name must stand directly before the address. If the line were missing, npos would be
  // compared with npos less the length, which fails too. The next check allows the address only
  // once.
  EXPECT_EQ(text.find(expected + " 127.0.0.1 "), text.find(" 127.0.0.1 ") - expected.size());
  EXPECT_EQ(text.find(" 127.0.0.1 "), text.rfind(" 127.0.0.1 "));
  ASSERT_EQ(DNSCache_Open(cache.path() + "\\"), 1);
  ASSERT_EQ(queue("127.0.0.1"), 1);
  EXPECT_EQ(slot(DnsQueue_Tail()).state.load(), kSlotCached);
  EXPECT_EQ(slot(DnsQueue_Tail()).thread, INVALID_HANDLE_VALUE);
}

TEST_F(Queue, ServerNamesAreLookedUpUnlessDisabled) {
  ASSERT_EQ(queue("192.0.2.5", "127.0.0.1"), 1);
  drain();
  Engine_Settings().disableServerLookup = 1;
  ASSERT_EQ(queue("192.0.2.6", "127.0.0.1"), 1);
  EXPECT_EQ(DnsQueue_Head(), DnsQueue_Tail());  // one slot only
  drain();
  ASSERT_EQ(g_left.size(), 2u);
  EXPECT_EQ(g_left[0].host, "seeded.example.com");
  EXPECT_EQ(g_left[0].server, enginetest::LoopbackName());
  EXPECT_EQ(g_left[1].host, "other.example.com");
  EXPECT_EQ(g_left[1].server, "127.0.0.1");
}

TEST_F(Queue, ZeroAddressIsNeverSentToTheResolver) {
  ASSERT_EQ(queue("0.0.0.0"), 1);
  EXPECT_EQ(slot(0).state.load(), kSlotFailed);
  EXPECT_EQ(slot(0).thread, INVALID_HANDLE_VALUE);
  drain();
  ASSERT_EQ(g_left.size(), 1u);
  EXPECT_EQ(g_left[0].host, "0.0.0.0");
}

TEST_F(Queue, FreeingTheQueueWaitsForItsThreads) {
  ASSERT_EQ(queue("127.0.0.1"), 1);
  DnsQueue_Free();
  EXPECT_EQ(DnsQueue_Size(), 0u);
  EXPECT_EQ(CheckDNS(&session), kDnsQueueEmpty);
  EXPECT_EQ(queue("127.0.0.1"), 0);
}

TEST_F(Queue, SlowModeEndsTheLookupBeforeReturning) {
  Engine_Settings().forceSlowDNS = 1;
  InitDNSLookupMode();
  ASSERT_FALSE(DnsLookup_Threaded());
  ASSERT_EQ(CreateDNSWindow(), 1);
  // Message-only, so the answers come where no display is open too.
  EXPECT_EQ(FindWindowExA(HWND_MESSAGE, nullptr, "DNSLOOK", nullptr), DnsLookup_Window());
  // queue() waits for the answer in this mode, and the answer is a window message, so without a
  // pump it could not arrive. The slot is therefore already resolved on return.
  Engine_Callbacks().currentPump = pump;
  ASSERT_EQ(queue("127.0.0.1"), 1);
  EXPECT_EQ(slot(0).state.load(), kSlotResolved);
  EXPECT_STREQ(slot(0).record->szHostName, enginetest::LoopbackName().c_str());
  EXPECT_EQ(slot(0).replyBuffer, nullptr);
  drain();
  EXPECT_EQ(g_left.size(), 1u);
}

// A cancel need not stop the resolver (Wine's does nothing): after a
// time-out the answer may still be written into the reply buffer and
// posted, so the buffer lives until that late answer comes.
TEST_F(Queue, ATimedOutRequestKeepsItsBufferForTheLateAnswer) {
  // Only a lambda that captures nothing converts to a function pointer, so the two values go out
  // through static variables. They are cleared because statics outlast the test.
  static char* late_buffer;
  static HWND late_window;
  late_buffer = nullptr;
  // A copy of the resolver table with two functions replaced: the request is accepted under the
  // handle 0x51 and never answered, and the cancel reports success without doing anything.
  WinsockApi resolver = Engine_Winsock();
  resolver.WSAAsyncGetHostByAddr = [](HWND window, u_int, const char*, int, int, char* buffer, int) -> HANDLE {
    late_window = window;
    late_buffer = buffer;
    return reinterpret_cast<HANDLE>(0x51);
  };
  resolver.WSACancelAsyncRequest = [](HANDLE) -> int { return 0; };
  Engine_OverrideWinsock(&resolver);
  Engine_Settings().forceSlowDNS = 1;
  InitDNSLookupMode();
  ASSERT_EQ(CreateDNSWindow(), 1);
  Engine_Callbacks().currentPump = pump;
  session.dnsTimeoutMs = 1;
  ASSERT_EQ(queue("192.0.2.77"), 1);
  // The override points to a local table, so it has to end before the test does.
  Engine_OverrideWinsock(nullptr);
  EXPECT_EQ(slot(0).state.load(), kSlotTimedOut);
  EXPECT_EQ(slot(0).replyBuffer, nullptr);
  ASSERT_NE(late_buffer, nullptr);
  EXPECT_EQ(DnsLookup_AbandonedReplies(), 1u);

  // The resolver's late answer: written, then posted.
  hostent* h = reinterpret_cast<hostent*>(late_buffer);
  // The name lies inside the same buffer, and h_name points to it there. Had the buffer been freed
  // at the time-out, this write would hit released memory.
  strcpy(late_buffer + 512, "late.example.com");
  h->h_name = late_buffer + 512;
  PostMessageA(late_window, kDnsReplyMessage, 0x51, 0);
  pump();
  // The late message releases the abandoned buffer, but the timed-out slot keeps its state and its
  // numeric host.
  EXPECT_EQ(DnsLookup_AbandonedReplies(), 0u);
  EXPECT_EQ(slot(0).state.load(), kSlotTimedOut);
  EXPECT_STREQ(slot(0).record->szHostName, "192.0.2.77");
  drain();
}

// Each registration sets the thread limit from its own settings.
TEST_F(Queue, TheThreadLimitFollowsTheCurrentSettings) {
  Engine_Settings().maxDNSThreads = 3;
  InitDNSLookupMode();
  EXPECT_EQ(DnsLookup_MaxThreads(), 3);
  // Zero is not taken as a limit of its own; it selects 32.
  Engine_Settings().maxDNSThreads = 0;
  InitDNSLookupMode();
  EXPECT_EQ(DnsLookup_MaxThreads(), 32);
}

// The window's answer: the matching slot takes the name, cut to 99
// characters, or fails by the error word.
TEST_F(Queue, WindowAnswerFillsTheMatchingSlot) {
  ASSERT_EQ(CreateDNSWindow(), 1);
  alignas(8) char reply[1024] = {};
  char* name = reply + 512;
  memset(name, 'n', 150);
  reinterpret_cast<hostent*>(reply)->h_name = name;
  RirRecord record{};
  strcpy(record.szHostName, "192.0.2.99");
  for (WORD error : {WORD(0), WORD(11001)}) {
    DNSFifoEntry& s = slot(3);
    s.requestHandle = reinterpret_cast<HANDLE>(0x4d2);
    s.replyBuffer = reply;
    s.nameField = record.szHostName;
    // The handle goes in wParam and the error in the high word of lParam, as WSAAsyncGetHostByAddr
    // posts them.
    DNSWndProc(DnsLookup_Window(), kDnsReplyMessage, 0x4d2, MAKELPARAM(0, error));
    EXPECT_EQ(s.requestHandle, INVALID_HANDLE_VALUE);
    if (error == 0) {
      EXPECT_EQ(s.state.load(), kSlotResolved);
      EXPECT_EQ(strlen(record.szHostName), 99u);
      // The address is put back so that the second round can show that a failed answer leaves it
      // alone.
      strcpy(record.szHostName, "192.0.2.99");
    } else {
      EXPECT_EQ(s.state.load(), kSlotFailed);
      EXPECT_STREQ(record.szHostName, "192.0.2.99");
    }
    // The slot was filled by hand with pointers to this test's stack, which must be gone before
    // TearDown frees the queue.
    DNSFifo_InitEntry(s);
  }
}

}  // namespace
