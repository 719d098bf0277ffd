// One poll per monitor type, against peers on 127.0.0.1: the web and DNS
// servers a ctest fixture started, DNS responders and TCP peers of the
// test's own, a SQLite data source through unixODBC, a service of ours in
// the test prefix's service manager.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "probe_dispatch.h"
#include "probe_test_support.h"
#include "protocol_table.h"
#include "system_bindings.h"
#include "vx_testkit.h"

namespace {

using vxalrt::kProbeDown;
using vxalrt::kProbeUp;
using vxalrt::MonitorConfig;
using vxalrt::ProbeScratch;
using vxalrt::ProbeSettings;

// Polls monitors of several types through RunProbe and checks two results of each poll: the
// numeric verdict and the text left in the buffer. Monitor builds a config, RunOnce polls it and
// returns both results as a Poll, and tables of cases compare them with what a peer in a known
// state should give. The ProbeDispatch fixture loads the protocol table and the ICMP functions
// once per suite, before a test looks up a protocol type. OdbcProbe inherits that and adds a data
// source and an ODBC library per test. A down verdict can come with "0 OK", so neither result
// stands in for the other.
struct Poll {
  int32_t verdict;
  std::string text;
};

// One poll the way the worker makes it: the text filled with "0 OK" first.
Poll RunOnce(const MonitorConfig& config, const ProbeSettings& settings = {}, ProbeScratch* scratch = nullptr) {
  // Used when the caller passes no scratch. A test that needs to see what the poll left behind,
  // such as the ODBC summary, passes its own.
  ProbeScratch own;
  // The probe works on a copy, while the host name and port come from the caller's config, which
  // stays as the test built it.
  MonitorConfig working(config);
  char text[vxalrt::kProbeTextSize];
  std::strcpy(text, vxalrt::kProbeOkText);
  const int32_t verdict =
      vxalrt::RunProbe(working, config.HostName, config.PortID, scratch ? *scratch : own, text, settings);
  return {verdict, text};
}

// The meaning of host and port depends on the type. Host may be a URL, a folder or a data source
// name, and port may be -1 for a ping or a disk space threshold.
MonitorConfig Monitor(int32_t type, const std::string& host, int32_t port) {
  MonitorConfig config;
  config.MonitorType = type;
  config.SetHostName(host.c_str());
  config.PortID = port;
  return config;
}

class ProbeDispatch : public ::testing::Test {
 protected:
  // Winsock comes first because the tests open sockets of their own. The protocol table must be
  // loaded before ProtocolType is called, since that looks types up in it.
  static void SetUpTestSuite() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    vxalrt::LoadProtocolTable(vxtest::product_file("vxm_alrt\\ipmon.ini").c_str());
    vxalrt::LoadIcmpApi();
  }
  // Undoes the set-up in reverse order, with Winsock last.
  static void TearDownTestSuite() {
    vxalrt::UnloadIcmpApi();
    vxalrt::FreeProtocolTable();
    WSACleanup();
  }
  // The first protocol monitor type of the shipped table.
  static int32_t ProtocolType() {
    // Tries 200 type numbers from kFirstProtocolType upwards and returns the first one the table
    // knows. A result of -1 means none of them matched.
    for (int type = vxalrt::kFirstProtocolType; type < vxalrt::kFirstProtocolType + 200; ++type)
      if (vxalrt::IsProtocolMonitorType(type)) return type;
    return -1;
  }
};

TEST_F(ProbeDispatch, TypesWithoutAProbeAnswerUnsupportedAndDown) {
  // Walks to the first number the table does not know. If the table holds n types in a row from
  // kFirstProtocolType, this ends at kFirstProtocolType + n, the boundary just past them.
  int32_t past_table = vxalrt::kFirstProtocolType;
  while (vxalrt::IsProtocolMonitorType(past_table)) ++past_table;
  for (int32_t type : std::initializer_list<int32_t>{past_table, -1, -7}) {
    const Poll poll = RunOnce(Monitor(type, "127.0.0.1", 80));
    EXPECT_EQ(poll.verdict, kProbeDown) << type;
    EXPECT_EQ(poll.text, "5 Unsupported Monitor Type") << type;
    // IsProbeSupported has to agree with RunProbe, so both are checked on the same numbers.
    EXPECT_FALSE(vxalrt::IsProbeSupported(type)) << type;
  }
}

TEST_F(ProbeDispatch, ProtocolMonitorsPingOnPortMinusOneAndConnectOtherwise) {
  const int32_t type = ProtocolType();
  ASSERT_GE(type, vxalrt::kFirstProtocolType);
  std::atomic<int> received{0};
  // Watches a connection for 300 ms and counts it only if a byte arrives. A peer that merely
  // closes also makes the socket readable, but then recv returns 0 and nothing is counted.
  vxtest::LoopbackServer listening([&](SOCKET s) {
    char byte;
    timeval wait{0, 300000};
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(s, &readable);
    if (select(0, &readable, nullptr, nullptr, &wait) == 1 && recv(s, &byte, 1, 0) > 0) ++received;
  });
  // Closes the connection as soon as it gets it. The monitor is still expected up, because a
  // completed connection is enough.
  vxtest::LoopbackServer cutting([](SOCKET s) { closesocket(s); });
  const int closed = probetest::ClosedTcpPort();
  ProbeSettings quick;
  quick.max_connect_seconds = 2;
  // Port -1 selects the ping and the other ports select the connect. Both report code 1 for a name
  // that does not resolve, while a refused connection gives code 4. The top-level domain "invalid"
  // is reserved, so no real host can have that name.
  struct Case {
    const char* name;
    const char* host;
    int32_t port;
    int32_t verdict;
    const char* text;
  } const cases[] = {
      {"echo to loopback", "127.0.0.1", -1, kProbeUp, "0 OK"},
      {"echo to a name that does not resolve", "no-such-host.invalid", -1, kProbeDown, "1 Cannot Resolve Address"},
      {"listening port", "127.0.0.1", listening.port(), kProbeUp, "0 OK"},
      {"listening port by name", "localhost", listening.port(), kProbeUp, "0 OK"},
      {"peer that cuts at once", "127.0.0.1", cutting.port(), kProbeUp, "0 OK"},
      {"refused", "127.0.0.1", closed, kProbeDown, "4 Cannot connect to host"},
      {"name that does not resolve", "no-such-host.invalid", 80, kProbeDown, "1 Cannot Resolve Address"},
  };
  for (const Case& c : cases) {
    const Poll poll = RunOnce(Monitor(type, c.host, c.port), quick);
    EXPECT_EQ(poll.verdict, c.verdict) << c.name;
    EXPECT_EQ(poll.text, c.text) << c.name;
  }
  // The connect probe sends nothing.
  EXPECT_EQ(received.load(), 0);
}

TEST_F(ProbeDispatch, ConnectGivesUpOnAStallingPeerAtMaxConnectTime) {
  probetest::StalledListener stalled;
  // If the queue still had room, the poll would connect and the test would show nothing about the
  // time limit, so it stops here.
  ASSERT_TRUE(stalled.ready());
  ProbeSettings quick;
  // Without this limit the attempt would last as long as the TCP stack keeps retrying, which is
  // far longer than one second.
  quick.max_connect_seconds = 1;
  const Poll poll = RunOnce(Monitor(ProtocolType(), "127.0.0.1", stalled.port()), quick);
  EXPECT_EQ(poll.verdict, kProbeDown);
  EXPECT_EQ(poll.text, "4 Cannot connect to host");
}

TEST_F(ProbeDispatch, DnsServerAnsweringTheEmptyQueryIsUp) {
  // ServerPort gives 0 when the state file has no such key, so the assertion below tells a fixture
  // that did not start from a failing probe.
  const int port = probetest::ServerPort("dns_port");
  ASSERT_GT(port, 0) << "the probe servers' fixture did not start";
  const Poll poll = RunOnce(Monitor(vxalrt::MT_DNS, "127.0.0.1", port));
  EXPECT_EQ(poll.verdict, kProbeUp);
  EXPECT_EQ(poll.text, "0 OK");
  // The port still belongs to a live server, so only the name can be the cause of this failure.
  const Poll unresolved = RunOnce(Monitor(vxalrt::MT_DNS, "no-such-host.invalid", port));
  EXPECT_EQ(unresolved.verdict, kProbeDown);
  EXPECT_EQ(unresolved.text, "1 Cannot Resolve Address");
}

// Replies of the test's own responder: only an answer from the server's
// address and port with the response bit and a nonzero code counts.
TEST_F(ProbeDispatch, DnsCountsOnlyAnErrorAnswerFromTheServerItself) {
  using R = probetest::DnsResponder;
  // The behaviour lists the kind of reply, the third and fourth bytes of the answer, and whether a
  // stranger answers first. In a DNS header 0x80 in the third byte is the response bit, and the
  // low four bits of the fourth are the response code. {kAnswer, 0x80, 0x05, false} therefore
  // sends 0, 0, 0x80, 0x05 and eight zero bytes, a "refused" answer, which counts as up.
  struct Case {
    const char* name;
    R::Behaviour behaviour;
    int32_t verdict;
    const char* text;
  } const cases[] = {
      {"format error", {R::kAnswer, 0x80, 0x01, false}, kProbeUp, "0 OK"},
      {"refused", {R::kAnswer, 0x80, 0x05, false}, kProbeUp, "0 OK"},
      {"code 0 does not count", {R::kAnswer, 0x80, 0x00, false}, kProbeDown, "3 No response from DNS server"},
      {"no response bit", {R::kAnswer, 0x00, 0x01, false}, kProbeDown, "3 No response from DNS server"},
      {"two bytes", {R::kShort, 0x80, 0x01, false}, kProbeDown, "3 No response from DNS server"},
      {"a stranger answers first, then the server", {R::kAnswer, 0x80, 0x02, true}, kProbeUp, "0 OK"},
      {"only a stranger answers", {R::kSilent, 0x80, 0x02, true}, kProbeDown, "3 No response from DNS server"},
      {"silent server", {R::kSilent, 0, 0, false}, kProbeDown, "3 No response from DNS server"},
  };
  for (const Case& c : cases) {
    // A responder handles a single query and then its thread ends, so each case needs a new one.
    R responder(c.behaviour);
    ASSERT_TRUE(responder.ready()) << c.name;
    const Poll poll = RunOnce(Monitor(vxalrt::MT_DNS, "127.0.0.1", responder.port()));
    EXPECT_EQ(poll.verdict, c.verdict) << c.name;
    EXPECT_EQ(poll.text, c.text) << c.name;
    // Calling queries() waits for the responder's thread to finish, so the count is final. A 1 in
    // the down cases shows that the query did reach the server and that its reply, or its silence,
    // decided the verdict.
    EXPECT_EQ(responder.queries(), 1) << c.name;
  }
}

TEST_F(ProbeDispatch, DnsPortWithNobodyIsDown) {
  const Poll poll = RunOnce(Monitor(vxalrt::MT_DNS, "127.0.0.1", probetest::ClosedUdpPort()));
  EXPECT_EQ(poll.verdict, kProbeDown);
  // A refusal may come back as a failed receive or as no answer at all.
  EXPECT_TRUE(poll.text == "4 Failed to recvfrom server" || poll.text == "3 No response from DNS server")
      << poll.text;
}

TEST_F(ProbeDispatch, WebPageIsUpOnlyFor2xx) {
  const int port = probetest::ServerPort("web_port");
  ASSERT_GT(port, 0) << "the probe servers' fixture did not start";
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  ProbeSettings quick;
  quick.max_connect_seconds = 2;
  struct Case {
    std::string url;
    int32_t verdict;
  } const cases[] = {
      {base + "/ok", kProbeUp},
      {base + "/empty", kProbeUp},
      {"HTTP://127.0.0.1:" + std::to_string(port) + "/ok", kProbeUp},
      {base + "/missing", kProbeDown},
      {base + "/broken", kProbeDown},
      {base + "/stall", kProbeDown},
      {"http://127.0.0.1:" + std::to_string(probetest::ClosedTcpPort()) + "/", kProbeDown},
  };
  for (const Case& c : cases) {
    // The config says port 80 in every row, but the URLs carry their own ports, and the up
    // verdicts show that the URL's port is the one used.
    const Poll poll = RunOnce(Monitor(vxalrt::MT_URL, c.url, 80), quick);
    EXPECT_EQ(poll.verdict, c.verdict) << c.url;
    EXPECT_EQ(poll.text, "0 OK") << c.url;  // the web probe writes no text
  }
}

TEST_F(ProbeDispatch, DiskSpaceComparesFreeMebibytesWithTheThreshold) {
  char windows_folder[MAX_PATH];
  GetWindowsDirectoryA(windows_folder, sizeof windows_folder);
  // Takes the drive that holds the Windows folder instead of assuming C:, so the path exists on
  // any installation.
  const std::string drive = std::string(windows_folder, 3);  // "C:\"
  // The threshold travels in the config's port field. Too little space leaves the text at "0 OK",
  // while a path that cannot be read gives code 3, and so does an empty path, which is not taken
  // as the current folder. A plain signed comparison would find any free space above -1 and answer
  // up, so the -1 row fixes that it must be down.
  struct Case {
    std::string path;
    int32_t threshold;
    int32_t verdict;
    const char* text;
  } const cases[] = {
      {drive, 0, kProbeUp, "0 OK"},
      {drive, 1, kProbeUp, "0 OK"},
      {std::string(windows_folder) + "\\", 1, kProbeUp, "0 OK"},
      {drive, 0x7FFFFFFF, kProbeDown, "0 OK"},  // about 2 PiB
      {drive, -1, kProbeDown, "0 OK"},          // never reached
      {"C:\\no such folder\\anywhere\\", 0, kProbeDown, "3 Cannot access Disk"},
      {"", 0, kProbeDown, "3 Cannot access Disk"},
  };
  for (const Case& c : cases) {
    const Poll poll = RunOnce(Monitor(vxalrt::MT_DISK_SPACE, c.path, c.threshold));
    EXPECT_EQ(poll.verdict, c.verdict) << c.path << " " << c.threshold;
    EXPECT_EQ(poll.text, c.text) << c.path << " " << c.threshold;
  }
}

class OdbcProbe : public ProbeDispatch {
 protected:
  void SetUp() override {
    // Create returns null if ODBCINI is not set or if the ini or the table cannot be made.
    source_ = probetest::SqliteDataSource::Create(folder_);
    ASSERT_TRUE(source_) << "ctest sets ODBCINI to a file the test may write";
    library_ = vxalrt::LoadOdbcApi();
    ASSERT_NE(library_, nullptr);
  }
  // Google Test runs this even when SetUp stopped at an assertion, and one test leaves library_
  // null, so UnloadOdbcApi can be called with null here.
  void TearDown() override { vxalrt::UnloadOdbcApi(library_); }
  // Without a query the config asks for a connection only. A query must fit the ODBCQuery array
  // with its terminating zero.
  MonitorConfig Odbc(const char* source, const char* query = nullptr) {
    MonitorConfig config = Monitor(vxalrt::MT_ODBC, source, 0);
    if (query != nullptr) {
      config.EnableODBCQuery = true;
      std::strcpy(config.ODBCQuery, query);
    }
    return config;
  }
  vxtest::TempFolder folder_;
  std::unique_ptr<probetest::SqliteDataSource> source_;
  HMODULE library_ = nullptr;
};

TEST_F(OdbcProbe, ConnectsAndRunsTheQueryReadOnly) {
  const std::string dsn = source_->name();
  // A failed connection and a failed query are both down, but only the failed query leaves a
  // summary. The query that writes is up, because the verdict does not depend on its changes being
  // kept.
  struct Case {
    const char* name;
    std::string source;
    const char* query;
    int32_t verdict;
    const char* summary_part;  // null: no summary
  } const cases[] = {
      {"good source", dsn, nullptr, kProbeUp, nullptr},
      {"good source, query", dsn, "SELECT count(*) FROM facts", kProbeUp, nullptr},
      {"unknown source", "vx_no_such_source", nullptr, kProbeDown, nullptr},
      {"unknown source, query", "vx_no_such_source", "SELECT 1", kProbeDown, nullptr},
      {"failing query", dsn, "SELECT * FROM missing_table", kProbeDown, "missing_table"},
      // Refused, or run and rolled back: either way nothing is written.
      {"a query that writes", dsn, "CREATE TABLE sneaked (x INTEGER)", kProbeUp, nullptr},
  };
  for (const Case& c : cases) {
    ProbeScratch scratch;
    // Starting with the flag set makes the five rows without a summary prove that the poll clears
    // it, not just that it leaves it alone.
    scratch.odbc_summary_present = true;  // left over from an earlier poll
    const Poll poll = RunOnce(Odbc(c.source.c_str(), c.query), {}, &scratch);
    EXPECT_EQ(poll.verdict, c.verdict) << c.name;
    EXPECT_EQ(poll.text, "0 OK") << c.name;
    EXPECT_EQ(scratch.odbc_summary_present, c.summary_part != nullptr) << c.name;
    if (c.summary_part != nullptr) {
      // A find from the end limited to position 0 matches only at the start, so this checks that
      // the summary begins with the heading.
      EXPECT_EQ(std::string(scratch.odbc_summary).rfind("ODBC Error Summary: \n", 0), 0u) << scratch.odbc_summary;
      EXPECT_NE(std::string(scratch.odbc_summary).find(c.summary_part), std::string::npos) << scratch.odbc_summary;
    }
  }
  // This looks from another connection, which sees only committed work, so a table created and
  // then rolled back does not count.
  EXPECT_FALSE(source_->HasTable("sneaked"));
}

TEST_F(OdbcProbe, EachEntryKeepsItsOwnErrorSummary) {
  ProbeScratch first, second;
  // Both polls run before either summary is read. If they shared one buffer, the first summary
  // would name second_missing.
  RunOnce(Odbc(source_->name().c_str(), "SELECT * FROM first_missing"), {}, &first);
  RunOnce(Odbc(source_->name().c_str(), "SELECT * FROM second_missing"), {}, &second);
  EXPECT_NE(std::string(first.odbc_summary).find("first_missing"), std::string::npos) << first.odbc_summary;
  EXPECT_NE(std::string(second.odbc_summary).find("second_missing"), std::string::npos) << second.odbc_summary;
}

TEST_F(OdbcProbe, ADriverManagerLackingAnEntryPointFailsCleanly) {
  // The library that SetUp loaded is released before its handle is overwritten, so the poll below
  // cannot run on its functions.
  vxalrt::UnloadOdbcApi(library_);
  library_ = vxalrt::LoadOdbcApiFrom(vxtest::test_bin_file("odbc_partial.dll").c_str());
  EXPECT_EQ(library_, nullptr);
  ProbeScratch scratch;
  // With no ODBC library loaded the poll must still return: down, with the text untouched and no
  // summary.
  const Poll poll = RunOnce(Odbc(source_->name().c_str(), "SELECT 1"), {}, &scratch);
  EXPECT_EQ(poll.verdict, kProbeDown);
  EXPECT_EQ(poll.text, "0 OK");
  EXPECT_FALSE(scratch.odbc_summary_present);
}

TEST_F(ProbeDispatch, ServiceIsUpWhileRunningAndDownWhenStopped) {
  probetest::TestService service;
  ASSERT_TRUE(service.installed()) << service.error();
  MonitorConfig config = Monitor(vxalrt::MT_NT_SERVICE, "", 0);
  // The service name goes into the host path, while the host name stays empty.
  config.SetHostPath(service.name().c_str());

  // Start returns only once the service reports running, so the poll cannot catch it while it is
  // still starting.
  ASSERT_TRUE(service.Start());
  Poll poll = RunOnce(config);
  EXPECT_EQ(poll.verdict, kProbeUp);
  EXPECT_EQ(poll.text, "0 OK");

  ASSERT_TRUE(service.Stop());
  poll = RunOnce(config);
  EXPECT_EQ(poll.verdict, kProbeDown);
  EXPECT_EQ(poll.text, "0 OK");

  config.SetHostPath("vx_no_such_service");
  poll = RunOnce(config);
  EXPECT_EQ(poll.verdict, kProbeDown);
  // The error constant is 1060, so the expected text is "1060 Failed to Access Service for Status"
  // with a newline at its end. A service that exists but is stopped leaves "0 OK" instead.
  EXPECT_EQ(poll.text, std::to_string(ERROR_SERVICE_DOES_NOT_EXIST) + " Failed to Access Service for Status\n");
}

}  // namespace
