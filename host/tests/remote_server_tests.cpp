// The server over real sockets on 127.0.0.1: logons and sessions, the
// cool-down, the access log, and hostile clients, after each of which a
// good request is still answered.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "remote_fixture.h"
#include "remote_server.h"
#include "remote_sessions.h"
#include "remote_test_accounts.h"
#include "vx_program_folder.h"

namespace remote_test {
namespace {

// Binding to port 0 lets the system pick an unused port, which getsockname then reads back. The
// socket is closed again so that the server can bind that number itself. Winsock must be started
// before this is called.
unsigned short FreePort() {
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  int size = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &size);
  closesocket(s);
  return ntohs(a.sin_port);
}

// The caller owns the returned socket and closes it. On a refused connection the socket is closed
// here and INVALID_SOCKET comes back.
SOCKET Connect(unsigned short port) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    closesocket(s);
    return INVALID_SOCKET;
  }
  return s;
}

// Sends the bytes and reads the answer until the server closes (bounded).
std::string Exchange(unsigned short port, const std::string& bytes, int timeout_ms = 20000) {
  SOCKET s = Connect(port);
  if (s == INVALID_SOCKET) return "(no connection)";
  vxtest::LoopbackServer::send_all(s, bytes);
  // The end marker is one that no tested answer holds, so the read goes on to the close, the 1 MiB
  // bound or the timeout.
  std::string answer = vxtest::LoopbackServer::receive(s, "\x01\x02never", 1 << 20, timeout_ms);
  closesocket(s);
  return answer;
}

std::string Get(unsigned short port, const std::string& target) {
  return Exchange(port, "GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
}

// The answer after the header, without a template's marker line.
std::string Body(const std::string& answer) {
  size_t end = answer.find("\r\n\r\n");
  // An answer without a blank line passes through whole, so "(no connection)" shows up in the
  // failure message.
  std::string body = end == std::string::npos ? answer : answer.substr(end + 4);
  const std::string marker = "<!-- Vexlanes Script -->\r\n";
  return body.rfind(marker, 0) == 0 ? body.substr(marker.size()) : body;
}

class Server : public RemoteFixture {
 protected:
  // The order matters: Winsock before FreePort, the port before the INI that names it, and the
  // files, folder and hooks before the server starts.
  void SetUp() override {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    port = FreePort();
    folder.write("VEXLANE.INI", "[Defaults]\r\nWebEnable=TRUE\r\nWebAddress=127.0.0.1:" + std::to_string(port) +
                                    "\r\nWebAdmin=u" VX_TEST_ADMIN_USER "\r\nWebLogging=1\r\nWebAllowReport=1\r\n");
    std::string marker = "<!-- Vexlanes Script -->\r\n";
    // Tests read this page as result|token|message: "1|" and the token after a good logon,
    // "0|0|Logon failed..." after a bad one.
    folder.write("wwwroot\\logon.htm", marker + "%logon%\r\n%sendheader%\r\n%results%|%user%|%errormsg%");
    // Gives session valid|user name|is administrator, for example "1|name|0" for a plain user's
    // token.
    folder.write("wwwroot\\who.htm", marker + "%sendheader%%checkuser%%results%|%username%|%checkadmin%%results%");
    folder.write("wwwroot\\plain.txt", "plain file");
    // Lies beside wwwroot, not in it, as the target of the path tests in HostileClients.
    folder.write("secret.txt", "outside");
    vxh::SetProgramFolderForTest(folder.path() + "\\");
    vxh::remote::ServerHooks hooks;
    hooks.string = [](unsigned) { return std::string("text"); };
    vxh::remote::SetServerHooks(hooks);
    vxh::remote::StartRemoteServer();
    // A fatal failure in SetUp skips the test body, so no test runs against a server that did not
    // start.
    ASSERT_TRUE(vxh::remote::RemoteServerRunning());
  }
  // After the log test this is the second stop in a row, so stopping a stopped server has to stay
  // harmless.
  void TearDown() override { vxh::remote::StopRemoteServer(); }

  // Both values go into the URL as given, so a caller must pass special characters already
  // percent-encoded.
  std::string Logon(const char* user, const char* password) {
    return Body(Get(port, std::string("/logon.htm?Username=") + user + "&Password=" + password));
  }
  bool GoodRequestAnswered() { return Body(Get(port, "/plain.txt")) == "plain file"; }

  unsigned short port = 0;
};

TEST_F(Server, LogonsAndSessions) {
  EXPECT_EQ(Logon(VX_TEST_PLAIN_USER, "wrong"), "0|0|" + std::string("Logon failed: unknown user or wrong password."));
  EXPECT_EQ(Logon("nobody", VX_TEST_PLAIN_PASSWORD).substr(0, 4), "0|0|");
  std::string ok = Logon(VX_TEST_PLAIN_USER, VX_TEST_PLAIN_PASSWORD);
  ASSERT_EQ(ok.substr(0, 2), "1|");
  std::string token = ok.substr(2, VX_REMOTE_TOKEN_DIGITS);
  // Must hold before the forging below, which adds one to a character and relies on it being a
  // decimal digit.
  ASSERT_EQ(token.find_first_not_of("0123456789"), std::string::npos);
  EXPECT_EQ(Body(Get(port, "/who.htm?User=" + token)), "1|" VX_TEST_PLAIN_USER "|0");

  // The logon also comes as a form body; the administrator is WebAdmin's.
  std::string body = "Username=" VX_TEST_ADMIN_USER "&Password=" VX_TEST_ADMIN_PASSWORD;
  std::string posted = Body(Exchange(port, "POST /logon.htm HTTP/1.0\r\nHost: h\r\nContent-Type: "
                                           "application/x-www-form-urlencoded\r\nContent-Length: " +
                                               std::to_string(body.size()) + "\r\n\r\n" + body));
  ASSERT_EQ(posted.substr(0, 2), "1|");
  EXPECT_EQ(Body(Get(port, "/who.htm?User=" + posted.substr(2, VX_REMOTE_TOKEN_DIGITS))),
            "1|" VX_TEST_ADMIN_USER "|1");

  // Forged and guessed tokens name nobody.
  std::string forged = token;
  // Changes one digit and keeps the length and the character set: '3' becomes '4', and '9' goes
  // round to '0'.
  forged[5] = forged[5] == '9' ? '0' : static_cast<char>(forged[5] + 1);
  for (const std::string& guess : {forged, token.substr(0, 39), token + "0", std::string("1"), std::string("0")}) {
    EXPECT_EQ(Body(Get(port, "/who.htm?User=" + guess)), "0|unknown|0") << guess;
  }
  // Credentials in header lines are no parameters.
  EXPECT_EQ(Body(Exchange(port, "GET /logon.htm HTTP/1.0\r\nHost: h\r\nX: Username=" VX_TEST_PLAIN_USER
                                "&Password=" VX_TEST_PLAIN_PASSWORD "\r\n\r\n"))
                .substr(0, 2),
            "0|");
}

TEST_F(Server, WrongPasswordsCoolDownAndNoSecretIsLogged) {
  // The answers are ignored; only the number of failures counts. It has to reach the throttle's
  // limit, or the correct password on the next line would be accepted.
  for (int i = 0; i < 20; ++i) Logon(VX_TEST_PLAIN_USER, "wrong");
  EXPECT_EQ(Logon(VX_TEST_PLAIN_USER, VX_TEST_PLAIN_PASSWORD),
            "0|0|Too many failed logons: try again in a minute.");
  // Another name from this address is cooling down too.
  EXPECT_EQ(Logon(VX_TEST_ADMIN_USER, VX_TEST_ADMIN_PASSWORD).substr(0, 2), "0|");

  std::string body = "Username=x&Password=bodysecret";
  // Secrets are placed in the query under three names, one of them repeated, and in the form body.
  // The answer is dropped because only the log is examined.
  Exchange(port, "POST /logon.htm?Password=first&OldPassword=second&Password=third&pass=fourth HTTP/1.0\r\n"
                 "Host: h\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                     std::to_string(body.size()) + "\r\n\r\n" + body);
  vxh::remote::StopRemoteServer();  // closes the log
  std::string log = folder.read("Remote.log");
  EXPECT_NE(log.find("\"GET /logon.htm?Password=&OldPassword=&Password=&pass= HTTP/1.0\" 200 0"), std::string::npos)
      << log;
  // "wrong" comes from the twenty logons above, so the whole log is searched and not just the last
  // request's line.
  for (const char* secret : {"wrong", VX_TEST_PLAIN_PASSWORD, "first", "second", "third", "fourth", "bodysecret"}) {
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
  }
}

TEST_F(Server, HostileClients) {
  // Paths that leave wwwroot never reach the file beside it.
  for (const char* path : {"/../secret.txt", "/..%2Fsecret.txt", "/%2e%2e%5csecret.txt", "/..\\secret.txt",
                           "/users/../secret.txt", "/C:\\secret.txt", "/\\\\127.0.0.1\\c$\\x", "/CON", "/aux.htm",
                           "/plain.txt::$DATA", "/plain.txt.", "/plain.txt%20"}) {
    std::string answer = Get(port, path);
    // rfind with position 0 tests for a prefix: it gives 0 on a match and npos otherwise.
    EXPECT_EQ(answer.rfind("HTTP/1.0 404", 0), 0u) << path << ": " << answer;
  }
  // Each request breaks one bound. The last declares 100000 bytes but sends one, so it has to be
  // refused on its Content-Length without waiting for the rest.
  struct Case {
    const char* what;
    std::string bytes;
  } bad[] = {
      {"long request line", "GET /" + std::string(5000, 'a') + " HTTP/1.0\r\nHost: h\r\n\r\n"},
      {"header flood", "GET / HTTP/1.0\r\n" + std::string(9000, 'x') + "\r\n\r\n"},
      {"many headers", "GET / HTTP/1.0\r\n" + [] {
         // Every line is short, but together the thousand lines come to 9890 bytes.
         std::string h;
         for (int i = 0; i < 1000; ++i) h += "X-" + std::to_string(i) + ": y\r\n";
         return h;
       }() + "\r\n"},
      {"body over the limit", "POST / HTTP/1.0\r\nHost: h\r\nContent-Length: 100000\r\n\r\nx"},
  };
  for (const Case& c : bad) {
    EXPECT_EQ(Exchange(port, c.bytes).rfind("HTTP/1.0 400", 0), 0u) << c.what;
    EXPECT_TRUE(GoodRequestAnswered()) << c.what;
  }
  // CR LF in a parameter stays inside it.
  EXPECT_EQ(Logon("a%0D%0AX-Injected:%201", "b").substr(0, 2), "0|");

  // Silent connections beyond the pool, and a client that trickles: a
  // good request is still answered.
  std::vector<SOCKET> idle;
  // These sockets send nothing and stay open until the end of the test, four more than there are
  // connection threads.
  for (int i = 0; i < vxh::remote::kConnectionThreads + 4; ++i) idle.push_back(Connect(port));
  // The request is 36 bytes, so sending all of it would take about 14 seconds.
  std::thread trickler([&] {
    SOCKET s = Connect(port);
    const std::string request = "GET /plain.txt HTTP/1.0\r\nHost: h\r\n\r\n";
    // One byte every 400 ms: cut off by the whole-request deadline.
    for (size_t i = 0; i < request.size() && i < 40; ++i) {
      // A failed send means that the connection is gone, which ends the loop early.
      if (send(s, &request[i], 1, 0) != 1) break;
      Sleep(400);
    }
    closesocket(s);
  });
  // Has to be EXPECT: an ASSERT would return with the thread still joinable, and its destructor
  // would end the whole test program.
  EXPECT_TRUE(GoodRequestAnswered());
  trickler.join();
  for (SOCKET s : idle) closesocket(s);
  EXPECT_TRUE(GoodRequestAnswered());
}

// Time is passed in as a number, so limits are tested to the millisecond without waiting.
TEST(SessionStoreTest, TokensAndExpiry) {
  using namespace vxh::remote;
  SessionStore store;
  RemoteUserSession a, b, found;
  ASSERT_TRUE(store.LogOn("ann", false, 1000, &a));
  ASSERT_TRUE(store.LogOn("ben", true, 1000, &b));
  EXPECT_EQ(strlen(a.token), static_cast<size_t>(VX_REMOTE_TOKEN_DIGITS));
  EXPECT_STRNE(a.token, b.token);
  // Logged on at 1000 and looked up at 61000, the session has been idle for exactly the 60000
  // allowed, which still counts as valid.
  EXPECT_TRUE(store.Find(a.token, 1000 + 60000, 60000, &found));
  EXPECT_STREQ(found.name, "ann");
  // One millisecond more is too long. This also shows that the Find above did not renew the
  // session, or the idle time would be 1.
  EXPECT_FALSE(store.Find(a.token, 1000 + 60001, 60000, &found)) << "idle too long";
  EXPECT_TRUE(store.Refresh(b.token, 50000, 60000));
  // At 100000 ann has been idle for 99000 and is removed; ben, refreshed at 50000, has been idle
  // for 50000 and stays.
  EXPECT_EQ(store.Expire(100000, 60000), 1);
  EXPECT_TRUE(store.Find(b.token, 100000, 60000, &found));
  // Tick counts wrap after 49.7 days; an idle time across the wrap still counts.
  ASSERT_TRUE(store.LogOn("cy", false, 0xFFFFFF00u, &a));
  // Unsigned subtraction gives 0x100 - 0xFFFFFF00 = 0x200, an idle time of 512 ms.
  EXPECT_TRUE(store.Find(a.token, 0x100, 60000, &found));

  LogonThrottle throttle;
  for (int i = 0; i < LogonThrottle::kMaxFailures; ++i) {
    // Asked before each failure is counted, so exactly kMaxFailures attempts are let through.
    EXPECT_FALSE(throttle.Refused("1.2.3.4", "ann", 1000));
    throttle.Failed("1.2.3.4", "ann", 1000);
  }
  EXPECT_TRUE(throttle.Refused("1.2.3.4", "ann", 2000));
  EXPECT_TRUE(throttle.Refused("5.6.7.8", "ann", 2000)) << "by name";
  EXPECT_TRUE(throttle.Refused("1.2.3.4", "ben", 2000)) << "by address";
  // Neither this address nor this name has failed; the pair above was refused for one half each.
  EXPECT_FALSE(throttle.Refused("5.6.7.8", "ben", 2000));
  // The last failure was at 1000, so this is one millisecond past the cool-down. The refused
  // queries at 2000 have not prolonged it.
  EXPECT_FALSE(throttle.Refused("1.2.3.4", "ann", 1000 + LogonThrottle::kCoolDownMs + 1));
}

TEST(AccessLogTest, QueryWithoutSecrets) {
  using vxh::remote::QueryForLog;
  // %77 is "w", so names are compared decoded but logged as they were written. User is blanked
  // because it carries the session token, and ";" separates parameters just as "&" does.
  EXPECT_EQ(QueryForLog("Item=a&Password=x&User=123;MailPassword=y&HTTPProxyPassword=z&Pass%77ord=q"),
            "Item=a&Password=&User=;MailPassword=&HTTPProxyPassword=&Pass%77ord=");
}

}  // namespace
}  // namespace remote_test
