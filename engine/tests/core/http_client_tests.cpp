// The HTTP client: requests byte for byte, response heads, the host-name
// cache, and RIR_HTTP_Get against servers on 127.0.0.1.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "engine_fixture.h"
#include "engine_settings.h"
#include "http_client.h"
#include "network_libs.h"
#include "quillan_http.h"
#include "vx_testkit.h"

namespace {

std::string Base64(const char* text) {
  char out[64];
  Base64Encode(text, out);
  return out;
}

std::string Agent() { return GetHttpUserAgent(); }

TEST(HttpBase64, EncodesEveryTailLength) {
  EXPECT_EQ(Base64(""), "");
  EXPECT_EQ(Base64("a"), "YQ==");
  EXPECT_EQ(Base64("ab"), "YWI=");
  EXPECT_EQ(Base64("abc"), "YWJj");
  EXPECT_EQ(Base64("user:pass"), "dXNlcjpwYXNz");
  EXPECT_EQ(Base64("\xff\xfe\xfd\x80"), "//79gA==");
}

class HttpRequests : public ::testing::Test {
 protected:
  void SetUp() override { Engine_Settings() = EngineSettings{}; }
  void TearDown() override { Engine_Settings() = EngineSettings{}; }
  char out[1024];
};

TEST_F(HttpRequests, DirectGetCarriesAgentRefererAndBasicAuth) {
  ASSERT_TRUE(BuildGetRequestText(out, sizeof out, "www.example.com", "/a/b.htm?x=1", false, "Agent/1", "http://r/",
                                  "user", ""));
  EXPECT_STREQ(out,
               "GET /a/b.htm?x=1 HTTP/1.0\r\n"
               "User-Agent: Agent/1\r\n"
               "Referer: http://r/\r\n"
               "Authorization: Basic dXNlcjo=\r\n"
               "Accept: */*\r\nAccept: image/gif\r\nAccept: image/x-xbitmap\r\nAccept: image/jpeg\r\n\r\n");
  // No user, agent or referrer: none of their lines.
  ASSERT_TRUE(BuildGetRequestText(out, sizeof out, "h", "/", false, nullptr, nullptr, "", "secret"));
  EXPECT_STREQ(out, "GET / HTTP/1.0\r\nAccept: */*\r\nAccept: image/gif\r\nAccept: image/x-xbitmap\r\n"
                    "Accept: image/jpeg\r\n\r\n");
}

TEST_F(HttpRequests, ProxyFormNamesTheHostAndTheProxyCredentials) {
  strcpy(Engine_Settings().httpProxyAuthBase64, "cDpx");
  ASSERT_TRUE(BuildGetRequestText(out, sizeof out, "www.example.com", "/x", true, nullptr, nullptr, nullptr, nullptr));
  EXPECT_STREQ(out,
               "GET http://www.example.com/x HTTP/1.0\r\nHost: www.example.com\r\n"
               "Proxy-Authorization: Basic cDpx\r\n"
               "Accept: */*\r\nAccept: image/gif\r\nAccept: image/x-xbitmap\r\nAccept: image/jpeg\r\n\r\n");
  // The direct form never carries the proxy's credentials.
  ASSERT_TRUE(BuildGetRequestText(out, sizeof out, "www.example.com", "/x", false, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(strstr(out, "Proxy-Authorization"), nullptr);
  EXPECT_EQ(strstr(out, "Host:"), nullptr);
}

TEST_F(HttpRequests, ARequestThatDoesNotFitIsRefusedWhole) {
  std::string path = "/" + std::string(1000, 'p');
  EXPECT_FALSE(BuildGetRequestText(out, sizeof out, "h", path.c_str(), false, "agent", nullptr, "u", "p"));
  EXPECT_STREQ(out, "");
  char small[kDownloadRequestSize];
  std::string long_path = "host/" + std::string(290, 'q');
  strcpy(Engine_Settings().httpProxyAuthBase64, std::string(200, 'A').c_str());
  EXPECT_FALSE(BuildDownloadRequestText(small, sizeof small, long_path.c_str(), 2, 5000, true, "dXNlcjpwYXNz"));
  EXPECT_STREQ(small, "");
  EXPECT_FALSE(BuildDownloadRequestText(small, sizeof small, ("host/" + std::string(300, 'q')).c_str(), 0, 0, false, ""));
}

TEST_F(HttpRequests, DownloadRequestRangesAndFixedLines) {
  char req[kDownloadRequestSize];
  ASSERT_TRUE(BuildDownloadRequestText(req, sizeof req, "logs.example.com/w3c/ex1.log", 2, 5000, false, "dTpw"));
  EXPECT_EQ(std::string(req), "GET /w3c/ex1.log HTTP/1.0\r\nHost: logs.example.com\r\nRange: bytes=3976-\r\n"
                              "User-Agent: " + Agent() + "\r\nReferer: http://www.example.com/vexlane/\r\n"
                              "From: vexlane@example.com\r\nAuthorization: Basic dTpw\r\n"
                              "Accept: */*\r\nAccept: image/gif\r\nAccept: image/x-xbitmap\r\nAccept: image/jpeg\r\n\r\n");
  ASSERT_TRUE(BuildDownloadRequestText(req, sizeof req, "h/f", 1, 5000, true, ""));
  const std::string head = "GET http://h/f HTTP/1.0\r\nHost: h\r\nRange: bytes=0-3976\r\nUser-Agent: ";
  EXPECT_EQ(std::string(req).substr(0, head.size()), head);
  EXPECT_EQ(strstr(req, "Authorization"), nullptr);
}

TEST(HttpHeads, StatusHeaderEndAndFields) {
  struct Case {
    const char* buffer;
    int download;
    int title;
    size_t header;
  } cases[] = {
      {"HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello", 200, 200, 38},
      {"junk HTTP/1.1 206 Partial\n\nbody", 206, -1, 27},
      {"http/1.0 302 Found\r\r", -1, 302, 20},
      {"HTTP/1.0 404 Not Found\r\nX: y\r\n", 404, 404, 0},
      {"HTTP/x.0 200 OK\r\n\r\n", -1, 200, 19},
      {"<html>", -1, -1, 0},
      // A body whose first bytes are line ends keeps them.
      {"HTTP/1.0 206 P\r\n\r\n\r\nnext", 206, 206, 18},
      {"HTTP/1.0 206 P\n\n\nnext", 206, 206, 16},
      {"HTTP/1.0 200 OK\nA: b\n\nx\r\n\r\n", 200, 200, 22},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HttpDownloadStatus(c.buffer), c.download) << c.buffer;
    EXPECT_EQ(HttpTitleStatus(c.buffer), c.title) << c.buffer;
    EXPECT_EQ(HttpHeaderLength(c.buffer), c.header) << c.buffer;
  }
  const char head[] = "HTTP/1.0 206 Partial\r\nCONTENT-RANGE: bytes 3976-4999/5000\r\ncontent-length:1024\r\n\r\n";
  HttpHeadFields f = ReadHttpHeadFields(head, HttpHeaderLength(head));
  EXPECT_TRUE(f.hasLength);
  EXPECT_EQ(f.contentLength, 1024u);
  EXPECT_TRUE(f.hasRange);
  EXPECT_EQ(f.rangeFirst, 3976u);
  EXPECT_EQ(f.rangeLast, 4999u);
  EXPECT_EQ(f.rangeComplete, 5000u);
  // Fields after the header block are body, not header.
  const char body[] = "HTTP/1.0 200 OK\r\n\r\nContent-Length: 9\r\n";
  EXPECT_FALSE(ReadHttpHeadFields(body, HttpHeaderLength(body)).hasLength);
}

TEST(HttpHeads, ChunkedBodiesDecodeInAnyPiecesAndDamageShows) {
  const char head[] = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  EXPECT_TRUE(ReadHttpHeadFields(head, HttpHeaderLength(head)).chunked);
  struct Case {
    const char* wire;
    const char* body;
    bool done;
    bool failed;
  } cases[] = {
      {"5\r\nhello\r\n7;ext=1\r\n, world\r\n0\r\n\r\n", "hello, world", true, false},
      {"3\n\r\nx\n0\nTrailer: y\n\n", "\r\nx", true, false},  // bare LF framing; body bytes kept
      {"A\r\n0123456789\r\n", "0123456789", false, false},      // the end has not come yet
      {"5\r\nhelloXX", "hello", false, true},                      // no line end after the chunk
      {"zz\r\n", "", false, true},
      {"10000000000000000\r\n", "", false, true},
  };
  for (const Case& c : cases) {
    const std::string wire = c.wire;
    // Every split point: the decoder keeps its place between pieces.
    for (size_t cut = 0; cut <= wire.size(); ++cut) {
      ChunkedBody decoder;
      std::string a = wire.substr(0, cut), b = wire.substr(cut);
      std::string body(a.data(), decoder.Feed(a.data(), a.size()));
      body.append(b.data(), decoder.Feed(b.data(), b.size()));
      EXPECT_EQ(body, c.body) << c.wire << " cut at " << cut;
      EXPECT_EQ(decoder.Done(), c.done) << c.wire;
      EXPECT_EQ(decoder.Failed(), c.failed) << c.wire;
    }
  }
}

// A resolver that counts its questions; names beginning with "bad" fail.
std::map<std::string, int> g_asked;
hostent* WINAPI counting_resolver(const char* name) {
  static hostent h;
  static uint32_t address;
  static char* list[2] = {reinterpret_cast<char*>(&address), nullptr};
  ++g_asked[name];
  if (strncmp(name, "bad", 3) == 0) return nullptr;
  address = 0x0100007f + static_cast<uint32_t>(strlen(name) << 24);
  h.h_addrtype = AF_INET;
  h.h_length = 4;
  h.h_addr_list = list;
  return &h;
}

class HttpNames : public ::testing::Test {
 protected:
  void SetUp() override {
    api_.module = reinterpret_cast<HMODULE>(1);
    api_.gethostbyname = counting_resolver;
    api_.inet_addr = [](const char* text) -> unsigned long { return text[0] == '1' ? 0x0302010a : INADDR_NONE; };
    Engine_OverrideWinsock(&api_);
    ResetHostNameCache();
    g_asked.clear();
  }
  void TearDown() override {
    Engine_OverrideWinsock(nullptr);
    ResetHostNameCache();
  }
  uint32_t resolve(const char* name, DWORD now) {
    uint32_t a = 0;
    ResolveHostAt(name, &a, now);
    return a;
  }
  WinsockApi api_;
};

TEST_F(HttpNames, DottedAddressesBypassTheCache) {
  EXPECT_EQ(resolve("10.1.2.3", 1), 0x0302010au);
  EXPECT_TRUE(g_asked.empty());
}

TEST_F(HttpNames, NamesAreAskedOnceAndTheLeastRecentlyUsedIsReplaced) {
  for (int i = 0; i < 20; ++i) resolve(("host" + std::to_string(i)).c_str(), 100 + i);
  EXPECT_NE(resolve("host0", 200), INADDR_NONE);  // host1 is now the oldest
  EXPECT_EQ(g_asked["host0"], 1);
  resolve("host20", 300);  // the 21st name takes host1's entry
  resolve("host0", 301);
  resolve("host2", 302);
  resolve("host1", 303);
  EXPECT_EQ(g_asked["host0"], 1);
  EXPECT_EQ(g_asked["host2"], 1);
  EXPECT_EQ(g_asked["host1"], 2);
}

TEST_F(HttpNames, AFailureIsRememberedOnlyForAWhile) {
  EXPECT_EQ(resolve("bad.example", 1000), INADDR_NONE);
  EXPECT_EQ(resolve("bad.example", 1000 + kFailedLookupMemoryMs - 1), INADDR_NONE);
  EXPECT_EQ(g_asked["bad.example"], 1);
  EXPECT_EQ(resolve("bad.example", 1000 + kFailedLookupMemoryMs), INADDR_NONE);
  EXPECT_EQ(g_asked["bad.example"], 2);
  // Across the tick counter's wrap as well.
  resolve("bad.wrap", 0xfffffff0u);
  resolve("bad.wrap", 0x10u);
  EXPECT_EQ(g_asked["bad.wrap"], 1);
}

TEST_F(HttpNames, TheProxyIsUsedWhenItResolvesElseTheTargetDirectly) {
  api_.htons = [](u_short v) -> u_short { return static_cast<u_short>(v << 8 | v >> 8); };
  EngineSettings& s = Engine_Settings();
  s = EngineSettings{};
  struct Case {
    const char* proxy;
    bool viaProxy;
    unsigned short port;
  } cases[] = {
      {"proxy.example:8080", true, 8080},
      {"proxy.example", true, 80},
      {"bad.proxy:8080", false, 81},  // straight to the target
  };
  for (const Case& c : cases) {
    s.proxyEnable = 1;
    s.proxyResolved = false;
    strcpy(s.httpProxy, c.proxy);
    sockaddr_in to{};
    bool via = false;
    ASSERT_TRUE(ChooseHttpTarget("site.example", 81, &to, &via)) << c.proxy;
    EXPECT_EQ(via, c.viaProxy) << c.proxy;
    EXPECT_EQ(to.sin_port, api_.htons(c.port)) << c.proxy;
    EXPECT_STREQ(s.httpProxy, c.proxy);  // the setting itself stays whole
  }
  s = EngineSettings{};
}

// RIR_HTTP_Get with WinSock bound, against servers on 127.0.0.1.
// WinSock bound from a program folder of the suite's own.
struct BoundNetwork {
  enginetest::ProgramFolder program;
  bool bound = BindNetworkLibraries();
  ~BoundNetwork() { ReleaseNetworkLibraries(); }
};

class HttpGet : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { network_ = new BoundNetwork; }
  static void TearDownTestSuite() { delete network_; }
  void SetUp() override {
    ASSERT_TRUE(network_->bound);
    Engine_Settings() = EngineSettings{};
    window_ = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    out_ = folder_.file("out.txt");
  }
  void TearDown() override {
    DestroyWindow(window_);
    Engine_Settings() = EngineSettings{};
  }
  // Pumps until the notify message comes; its wParam, or -1 when none came.
  long long wait_for_end() {
    DWORD start = GetTickCount();
    while (GetTickCount() - start < 30000) {
      MSG msg;
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.hwnd == window_ && msg.message == kDone) return static_cast<long long>(msg.wParam);
        DispatchMessageA(&msg);
      }
      Sleep(5);
    }
    return -1;
  }
  std::string output() { return folder_.read("out.txt"); }
  std::string url(unsigned short port, const std::string& path) {
    return "http://127.0.0.1:" + std::to_string(port) + path;
  }

  static constexpr UINT kDone = WM_APP + 7;
  static BoundNetwork* network_;
  vxtest::TempFolder folder_;
  HWND window_ = nullptr;
  std::string out_;
};
BoundNetwork* HttpGet::network_ = nullptr;

// Answers each connection with `answer` and keeps what it was asked.
struct Server {
  explicit Server(std::string answer)
      : answer_(std::move(answer)), server_([this](SOCKET s) {
          std::string got = vxtest::LoopbackServer::receive(s);
          {
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(got);
          }
          vxtest::LoopbackServer::send_all(s, answer_);
        }) {}
  std::string request(size_t i = 0) {
    std::lock_guard<std::mutex> lock(mutex_);
    return i < requests_.size() ? requests_[i] : "";
  }
  std::string answer_;
  std::mutex mutex_;
  std::vector<std::string> requests_;
  vxtest::LoopbackServer server_;
};

TEST_F(HttpGet, FetchesTheWholeAnswerWithTheExactRequest) {
  const std::string answer = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + std::string(5000, 'x') + "end";
  Server server(answer);
  ASSERT_EQ(RIR_HTTP_Get(url(server.server_.port(), "/logs/a.log").c_str(), out_.c_str(), "user", "pass",
                         "http://127.0.0.1/ref", "Tester/2", window_, kDone),
            1);
  EXPECT_EQ(wait_for_end(), 0);
  EXPECT_EQ(server.request(),
            "GET /logs/a.log HTTP/1.0\r\nUser-Agent: Tester/2\r\nReferer: http://127.0.0.1/ref\r\n"
            "Authorization: Basic dXNlcjpwYXNz\r\n"
            "Accept: */*\r\nAccept: image/gif\r\nAccept: image/x-xbitmap\r\nAccept: image/jpeg\r\n\r\n");
  EXPECT_EQ(output(), answer);
}

TEST_F(HttpGet, ANotFoundAnswerAndACutAnswerAreKeptAsSent) {
  const std::string not_found = "HTTP/1.0 404 Not Found\r\n\r\nnone";
  Server missing(not_found);
  ASSERT_EQ(RIR_HTTP_Get(url(missing.server_.port(), "/gone").c_str(), out_.c_str(), nullptr, nullptr, nullptr,
                         nullptr, window_, kDone),
            1);
  EXPECT_EQ(wait_for_end(), 0);
  EXPECT_EQ(output(), not_found);

  const std::string cut = "HTTP/1.0 200 OK\r\nContent-Length: 9000\r\n\r\nonly part";
  Server partial(cut);
  ASSERT_EQ(RIR_HTTP_Get(url(partial.server_.port(), "/").c_str(), out_.c_str(), nullptr, nullptr, nullptr, nullptr,
                         window_, kDone),
            1);
  EXPECT_EQ(wait_for_end(), 0);
  EXPECT_EQ(output(), cut);
}

TEST_F(HttpGet, GoesThroughTheConfiguredProxyWithItsCredentialsOnly) {
  Server proxy("HTTP/1.0 200 OK\r\n\r\nvia proxy");
  EngineSettings& s = Engine_Settings();
  s.proxyEnable = 1;
  snprintf(s.httpProxy, sizeof s.httpProxy, "127.0.0.1:%u", proxy.server_.port());
  Base64Encode("proxyuser:proxypass", s.httpProxyAuthBase64);
  // The target's name is never looked up: the proxy resolves it.
  ASSERT_EQ(RIR_HTTP_Get("http://www.example.com:8081/p?q=1", out_.c_str(), "site", "pw", nullptr, nullptr, window_,
                         kDone),
            1);
  EXPECT_EQ(wait_for_end(), 0);
  EXPECT_EQ(proxy.request(),
            "GET http://www.example.com/p?q=1 HTTP/1.0\r\nHost: www.example.com\r\n"
            "Proxy-Authorization: Basic cHJveHl1c2VyOnByb3h5cGFzcw==\r\n"
            "Authorization: Basic c2l0ZTpwdw==\r\n"
            "Accept: */*\r\nAccept: image/gif\r\nAccept: image/x-xbitmap\r\nAccept: image/jpeg\r\n\r\n");
  EXPECT_EQ(output(), "HTTP/1.0 200 OK\r\n\r\nvia proxy");

  // With the proxy off, a direct request carries no proxy credentials.
  s.proxyEnable = 0;
  Server direct("HTTP/1.0 200 OK\r\n\r\n");
  ASSERT_EQ(RIR_HTTP_Get(url(direct.server_.port(), "/d").c_str(), out_.c_str(), nullptr, nullptr, nullptr, nullptr,
                         window_, kDone),
            1);
  EXPECT_EQ(wait_for_end(), 0);
  EXPECT_EQ(direct.request().find("Proxy-Authorization"), std::string::npos);
}

// Deregistration releases WinSock: fetches still waiting end first, and
// their callers hear of it.
TEST_F(HttpGet, FetchesInFlightAreCancelledBeforeTheLibrariesGo) {
  HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  {
    vxtest::LoopbackServer silent([release](SOCKET s) {
      vxtest::LoopbackServer::receive(s);
      WaitForSingleObject(release, 30000);
    });
    ASSERT_EQ(RIR_HTTP_Get(url(silent.port(), "/").c_str(), out_.c_str(), nullptr, nullptr, nullptr, nullptr,
                           window_, kDone),
              1);
    HttpGet_CancelAll();
    EXPECT_EQ(wait_for_end(), WSAECANCELLED);
    EXPECT_TRUE(DeleteFileA(out_.c_str()));  // the file is closed
    SetEvent(release);
  }
  CloseHandle(release);
}

TEST_F(HttpGet, ASilentServerEndsAtTheTimeOut) {
  HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  {
    vxtest::LoopbackServer silent([release](SOCKET s) {
      vxtest::LoopbackServer::receive(s);
      WaitForSingleObject(release, 30000);
    });
    Engine_Settings().transferTimeout = 1;
    ASSERT_EQ(RIR_HTTP_Get(url(silent.port(), "/").c_str(), out_.c_str(), nullptr, nullptr, nullptr, nullptr,
                           window_, kDone),
              1);
    EXPECT_EQ(wait_for_end(), WSAETIMEDOUT);
    EXPECT_EQ(output(), "");
    SetEvent(release);
  }
  CloseHandle(release);
}

TEST_F(HttpGet, RefusesWhatItCannotFetchSafely) {
  struct Case {
    const char* url;
  } cases[] = {
      {"https://127.0.0.1/secure"},           // never as plain http
      {"ftp://127.0.0.1/file"},
      {"http://127.0.0.1/a\r\nX-Injected: 1"},  // would add header lines
  };
  for (const Case& c : cases)
    EXPECT_EQ(RIR_HTTP_Get(c.url, out_.c_str(), "u", "p", nullptr, nullptr, window_, kDone), 0) << c.url;
  std::string long_host = "http://" + std::string(60, 'h') + "/";
  EXPECT_EQ(RIR_HTTP_Get(long_host.c_str(), out_.c_str(), nullptr, nullptr, nullptr, nullptr, window_, kDone), 0);
}

}  // namespace
