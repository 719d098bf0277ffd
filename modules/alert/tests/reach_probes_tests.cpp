// The run-time bindings of the system libraries, and the ICMP echo and TCP
// connect probes: the exports through the module library as outside callers
// bind them, the probe functions in the module's own code. Every peer is on
// 127.0.0.1.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "reach_probes.h"
#include "system_bindings.h"
#include "vx_testkit.h"

namespace {

struct Calls {
  int count = 0;
  DWORD result = 99;
};

void WINAPI Record(void* context, DWORD result) {
  auto* calls = static_cast<Calls*>(context);
  ++calls->count;
  calls->result = result;
}

class ModuleExports : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    module_ = LoadLibraryA(vxtest::product_file("vxm_alrt.dll").c_str());
    ASSERT_NE(module_, nullptr);
    ping_ = reinterpret_cast<decltype(&Ping)>(reinterpret_cast<void*>(GetProcAddress(module_, "Ping")));
    try_connect_ =
        reinterpret_cast<decltype(&TryConnect)>(reinterpret_cast<void*>(GetProcAddress(module_, "TryConnect")));
  }
  void SetUp() override {
    ASSERT_NE(ping_, nullptr);
    ASSERT_NE(try_connect_, nullptr);
  }
  static HMODULE module_;
  static decltype(&Ping) ping_;
  static decltype(&TryConnect) try_connect_;
};
HMODULE ModuleExports::module_ = nullptr;
decltype(&Ping) ModuleExports::ping_ = nullptr;
decltype(&TryConnect) ModuleExports::try_connect_ = nullptr;

// A loopback port where nothing listens: bound, read and closed again.
unsigned short ClosedPort() {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  int length = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &length);
  closesocket(s);
  WSACleanup();
  return ntohs(a.sin_port);
}

TEST_F(ModuleExports, TryConnectReportsOnceWhetherThePortAccepted) {
  vxtest::LoopbackServer listening([](SOCKET) {});                      // accepts, closes
  vxtest::LoopbackServer cutting([](SOCKET s) { closesocket(s); });  // accepts, cuts at once
  const int closed = ClosedPort();
  struct Case {
    const char* name;
    const char* host;
    int kind;
    int port;
    DWORD timeout;
    DWORD expected;
  } const cases[] = {
      {"listening, kind 1", "127.0.0.1", 1, listening.port(), 2000, 1},
      {"listening, kind 2, time-out 0", "127.0.0.1", 2, listening.port(), 0, 1},
      {"only the low 16 bits of the port", "127.0.0.1", 1, listening.port() + 0x10000, 2000, 1},
      {"a peer that cuts at once", "127.0.0.1", 1, cutting.port(), 2000, 1},
      {"by name", "localhost", 1, listening.port(), 2000, 1},
      {"nothing listens", "127.0.0.1", 1, closed, 2000, 0},
      {"socket kind 3", "127.0.0.1", 3, listening.port(), 2000, 0},
      {"socket kind 0", "127.0.0.1", 0, listening.port(), 2000, 0},
      {"no host", nullptr, 1, listening.port(), 2000, 0},
  };
  for (const Case& c : cases) {
    Calls calls;
    try_connect_(&calls, c.host, c.kind, c.port, c.timeout, 0, Record);
    EXPECT_EQ(calls.count, 1) << c.name;
    EXPECT_EQ(calls.result, c.expected) << c.name;
  }
  // Wrong kinds and a missing host touch no network. The server counts a
  // connection when it accepts it, a little after the probe saw it made.
  constexpr int kAccepted = 4;
  for (int i = 0; i < 100 && listening.connections() < kAccepted; ++i) Sleep(50);
  ASSERT_EQ(listening.connections(), kAccepted);
  const int accepted = kAccepted;
  Calls calls;
  try_connect_(&calls, "127.0.0.1", 3, listening.port(), 2000, 0, Record);
  try_connect_(&calls, "127.0.0.1", 1, listening.port(), 2000, 0, nullptr);
  Sleep(200);
  EXPECT_EQ(listening.connections(), accepted);
  EXPECT_EQ(calls.count, 1);
}

// A listener that never accepts, with its queue filled: further connections
// get no answer, so the probe must give up at its time-out.
TEST_F(ModuleExports, TryConnectGivesUpOnAStallingPeerAtItsTimeout) {
  WSADATA data;
  ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
  SOCKET listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(listener, 0), 0);
  int length = sizeof a;
  getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length);

  // Fill the queue until a connection no longer completes (bounded).
  std::vector<SOCKET> fillers;
  bool full = false;
  for (int i = 0; i < 16 && !full; ++i) {
    fillers.push_back(socket(AF_INET, SOCK_STREAM, 0));
    full = !vxalrt::ConnectWithin(a, 300);
    SOCKET s = fillers.back();
    u_long non_blocking = 1;
    ioctlsocket(s, FIONBIO, &non_blocking);
    connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  ASSERT_TRUE(full) << "the listener's queue never filled";

  Calls calls;
  try_connect_(&calls, "127.0.0.1", 1, ntohs(a.sin_port), 300, 0, Record);
  EXPECT_EQ(calls.count, 1);
  EXPECT_EQ(calls.result, 0u);
  for (SOCKET s : fillers) closesocket(s);
  closesocket(listener);
  WSACleanup();
}

// The module's first entry binds icmp.dll; a library that never had it gives
// every echo up as not attempted, and says so once.
TEST_F(ModuleExports, PingWithoutTheIcmpBindingCallsBackOnceWithZero) {
  Calls calls;
  ping_(&calls, "127.0.0.1", 500, 0, Record);
  EXPECT_EQ(calls.count, 1);
  EXPECT_EQ(calls.result, 0u);
  ping_(&calls, "127.0.0.1", 500, 0, nullptr);
  ping_(&calls, nullptr, 500, 0, Record);
  EXPECT_EQ(calls.count, 2);
  EXPECT_EQ(calls.result, 0u);
}

class Bindings : public ::testing::Test {
 protected:
  void TearDown() override {
    vxalrt::UnloadIcmpApi();
    vxalrt::UnloadSnmpApi();
  }
};

std::string ModuleFolder(HMODULE m) {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(m, path, MAX_PATH);
  std::string p = path;
  return p.substr(0, p.find_last_of('\\'));
}

std::string SystemFolder() {
  char folder[MAX_PATH] = {};
  GetSystemDirectoryA(folder, MAX_PATH);
  return folder;
}

TEST_F(Bindings, IcmpIsBoundFromTheSystemFolderAndUnboundWhole) {
  ASSERT_TRUE(vxalrt::LoadIcmpApi());
  const vxalrt::IcmpBinding& icmp = vxalrt::Icmp();
  ASSERT_NE(icmp.library, nullptr);
  EXPECT_EQ(_stricmp(ModuleFolder(icmp.library).c_str(), SystemFolder().c_str()), 0) << ModuleFolder(icmp.library);
  EXPECT_NE(icmp.IcmpCreateFile, nullptr);
  EXPECT_NE(icmp.IcmpSendEcho, nullptr);
  EXPECT_NE(icmp.IcmpCloseHandle, nullptr);
  vxalrt::UnloadIcmpApi();
  EXPECT_EQ(icmp.library, nullptr);
  EXPECT_EQ(icmp.IcmpSendEcho, nullptr);

  // A library without the three functions binds nothing.
  EXPECT_FALSE(vxalrt::LoadIcmpApiFrom((SystemFolder() + "\\kernel32.dll").c_str()));
  EXPECT_EQ(icmp.IcmpCreateFile, nullptr);
  EXPECT_FALSE(vxalrt::LoadIcmpApiFrom((SystemFolder() + "\\no_such_library.dll").c_str()));
  int replied = 7;
  sockaddr_in loopback{};
  loopback.sin_family = AF_INET;
  loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_FALSE(vxalrt::SendIcmpEcho(loopback, 100, &replied));
}

TEST_F(Bindings, OdbcCountsOnlyWithEveryEntryPointAndItsEnvironment) {
  HMODULE odbc = vxalrt::LoadOdbcApi();
  ASSERT_NE(odbc, nullptr);
  EXPECT_EQ(vxalrt::OdbcAvailable(), 1);
  EXPECT_NE(vxalrt::Odbc().environment, nullptr);
  EXPECT_NE(vxalrt::Odbc().SQLExecDirect, nullptr);
  vxalrt::UnloadOdbcApi(odbc);
  EXPECT_EQ(vxalrt::OdbcAvailable(), 0);
  EXPECT_EQ(vxalrt::Odbc().SQLAllocEnv, nullptr);

  // Everything but SQLExecDirect: a custom query would call a null pointer.
  const std::string partial = vxtest::test_bin_file("odbc_partial.dll");
  EXPECT_EQ(vxalrt::LoadOdbcApiFrom(partial.c_str()), nullptr);
  EXPECT_EQ(vxalrt::OdbcAvailable(), 0);
  EXPECT_EQ(vxalrt::Odbc().SQLAllocEnv, nullptr);
  EXPECT_EQ(GetModuleHandleA(partial.c_str()), nullptr) << "released again";
}

TEST_F(Bindings, SnmpIsAllOrNothing) {
  const bool loaded = vxalrt::LoadSnmpApi();
  const vxalrt::SnmpBinding& snmp = vxalrt::Snmp();
  EXPECT_EQ(vxalrt::SnmpApiLoaded(), loaded ? 1 : 0);
  if (loaded) {
    EXPECT_NE(snmp.SnmpMgrTrapListen, nullptr);
    EXPECT_NE(snmp.SnmpUtilVarBindListFree, nullptr);
  }
  // A second library that lacks the utilities: nothing bound, nothing kept.
  const std::string kernel = SystemFolder() + "\\kernel32.dll";
  EXPECT_FALSE(vxalrt::LoadSnmpApiFrom((SystemFolder() + "\\MGMTAPI.DLL").c_str(), kernel.c_str()));
  EXPECT_EQ(vxalrt::SnmpApiLoaded(), 0);
  EXPECT_EQ(snmp.mgmtapi, nullptr);
  EXPECT_EQ(snmp.SnmpMgrOpen, nullptr);
  vxalrt::UnloadSnmpApi();  // after a failed binding: nothing to free
  std::printf("SNMP manager libraries of this system bound: %s\n", loaded ? "yes" : "no");
}

TEST_F(Bindings, EchoToLoopbackIsAnsweredAndPingReportsIt) {
  ASSERT_TRUE(vxalrt::LoadIcmpApi());
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  sockaddr_in address{};
  ASSERT_TRUE(vxalrt::ResolveHostAddress("127.0.0.1", 0, &address));
  EXPECT_EQ(address.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
  int replied = 0;
  ASSERT_TRUE(vxalrt::SendIcmpEcho(address, 2000, &replied));
  EXPECT_EQ(replied, 1);
  EXPECT_FALSE(vxalrt::SendIcmpEcho(address, 100, nullptr));

  Calls calls;
  Ping(&calls, "localhost", 2000, 0, Record);
  EXPECT_EQ(calls.count, 1);
  EXPECT_EQ(calls.result, 1u);

  sockaddr_in unused{};
  EXPECT_FALSE(vxalrt::ResolveHostAddress(nullptr, 0, &unused));
  EXPECT_FALSE(vxalrt::ResolveHostAddress("127.0.0.1", 0, nullptr));
  WSACleanup();
}

}  // namespace
