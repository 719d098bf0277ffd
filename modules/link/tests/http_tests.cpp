// The spider's HTTP client against real servers on loopback: hostile ones
// (each answer ends with its code, in bounded time), recording ones (where
// logins and cookies go), tinyproxy with a login, the site on disk; and the
// tag scanner and header reader as tables.
#include <gtest/gtest.h>

#include "vx_testkit.h"

#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "http_internal.h"
#include "link_url.h"
#include "spider_http.h"

using namespace vxlink;

namespace {

std::string ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The number after "key": in a JSON text; -1 when absent.
int JsonInt(const std::string& json, const std::string& key) {
  size_t at = json.find("\"" + key + "\":");
  if (at == std::string::npos) return -1;
  return atoi(json.c_str() + at + key.size() + 3);
}

std::string JsonString(const std::string& json, const std::string& key) {
  size_t at = json.find("\"" + key + "\":");
  if (at == std::string::npos) return {};
  size_t open = json.find('"', at + key.size() + 3);
  std::string out;
  for (size_t i = open + 1; i < json.size() && json[i] != '"'; ++i) {
    if (json[i] == '\\' && i + 1 < json.size()) ++i;
    out += json[i];
  }
  return out;
}

// The ports of the hostile servers: the start, the outside host, the
// start's host on another port.
std::vector<int> HostilePorts() {
  std::string state = ReadFileText(HOSTILE_STATE_FILE);
  std::vector<int> ports;
  for (size_t at = state.find(", "); at != std::string::npos && ports.size() < 3; at = state.find(", ", at + 1)) {
    if (state[at - 1] == '"') ports.push_back(atoi(state.c_str() + at + 2));
  }
  return ports;
}

// A scan's structure with the client started, and workers to fetch with.
struct Scan {
  std::unique_ptr<LinkAnalysisDataStruct> data = std::make_unique<LinkAnalysisDataStruct>();
  std::vector<std::unique_ptr<LinkWorkerBlock>> workers;

  explicit Scan(int start_port, int workers_count = 1, int timeout = 2) {
    memset(data.get(), 0, sizeof *data);
    strcpy(data->webServerName, "localhost");
    LinkUrl_SiteKey(data->webServerName, data->siteKey);
    data->startPort = start_port;
    data->dialupTimeout = data->generalPurposeTimeout = data->currentTimeout = timeout;
    data->redirectCutoff = 20;
    strcpy(data->userAgent, "VexlaneTest/1.0");
    data->debugFile = INVALID_HANDLE_VALUE;
    EXPECT_EQ(LinkHttp_ScanStart(data.get()), 0);
    for (int i = 0; i < workers_count; ++i) {
      auto block = std::make_unique<LinkWorkerBlock>();
      memset(block.get(), 0, sizeof *block);
      block->data = data.get();
      block->index = i;
      EXPECT_EQ(LinkHttp_WorkerInit(block.get()), 1);
      workers.push_back(std::move(block));
    }
  }
  ~Scan() {
    for (auto& w : workers) LinkHttp_WorkerFree(w.get());
    if (data->debugFile != INVALID_HANDLE_VALUE) CloseHandle(data->debugFile);
    LinkHttp_ScanEnd(data.get());
  }

  // A record for url as the database makes one from a link of the start
  // page.
  LinkPageRecord Record(const std::string& url, LinkWorkerBlock* block) {
    LinkPageRecord r = {};
    char path[1024];
    snprintf(path, sizeof path, "%s", url.c_str());
    uint32_t flags = 0;
    int kind = 0, port = 0;
    memset(&block->text, 0, sizeof block->text);
    LinkUrl_Split(data.get(), data->webServerName, r.host, path, &flags, &kind, &port, block->text.user,
                  block->text.password);
    snprintf(r.path, sizeof r.path, "%s", path);
    r.pageFlags = flags;
    r.schemeKind = kind;
    r.port = port;
    r.contentClass = GetHTTPContentType(data.get(), path);
    r.socket = -1;
    return r;
  }

  struct Fetched {
    LinkPageRecord record;
    int result;
    std::string answer;
  };
  // Fetches url with worker w, following redirects as a worker does.
  Fetched Fetch(const std::string& url, int method = kMethodGet, int w = 0, uint32_t index = 0) {
    LinkWorkerBlock* block = workers[w].get();
    Fetched f{Record(url, block), 0, {}};
    f.record.index = index;
    for (int i = 0; i < 30; ++i) {
      f.result = LinkHttp_FetchPage(data.get(), &f.record, block, method);
      if (!f.result || !(f.record.pageFlags & LINK_PAGE_REDIRECT)) break;
    }
    f.answer.assign(block->receive, block->bytesReceived);
    return f;
  }
};

std::string Url(int port, const std::string& path, const char* host = "localhost", const char* scheme = "http") {
  return std::string(scheme) + "://" + host + ":" + std::to_string(port) + path;
}

// One recorded request of the recording server.
struct Recorded {
  std::string line;  // the JSON line
  std::string request;
  bool has(const std::string& header) const { return line.find("[\"" + header + "\", ") != std::string::npos; }
  std::string value(const std::string& header) const {
    size_t at = line.find("[\"" + header + "\", \"");
    if (at == std::string::npos) return {};
    at += header.size() + 6;
    return line.substr(at, line.find('"', at) - at);
  }
};

std::vector<Recorded> RecordedFor(const std::string& marker) {
  std::vector<Recorded> out;
  std::istringstream in(ReadFileText(HOSTILE_LOG_FILE));
  for (std::string line; std::getline(in, line);) {
    Recorded r{line, JsonString(line, "request")};
    if (r.request.find(marker) != std::string::npos) out.push_back(r);
  }
  return out;
}

// ---------------------------------------------------------------------------

TEST(LinkHttp, HostileServersEndEachFetchWithItsCode) {
  std::vector<int> ports = HostilePorts();
  ASSERT_EQ(ports.size(), 3u) << "no hostile servers described in " << HOSTILE_STATE_FILE;
  const int p = ports[0];
  struct Case {
    std::string url;
    int result;
    int status;
    int timeout_status;
    int content_length;  // -1: not checked
    const char* title;   // null: not checked
    int other_status = -1;  // a reset may be seen as an orderly close
  } cases[] = {
      {Url(p, "/no-header-end?hold=60"), 0, 0, kTimeoutFinish, -1, nullptr},
      {Url(p, "/endless-header?hold=120"), 0, kStatusReceive, 0, -1, nullptr},
      {Url(p, "/huge-header"), 1, 200, 0, -1, "After a huge header"},
      {Url(p, "/length-larger"), 1, 200, 0, 100000, "Short body"},
      {Url(p, "/length-smaller"), 1, 200, 0, 10, "Long body"},
      {Url(p, "/length-negative"), 1, 200, 0, 87, "Negative length"},
      {Url(p, "/endless?hold=120"), 0, kStatusReceive, 0, -1, nullptr},
      {Url(p, "/drip?interval=0.1&hold=120"), 0, 0, kTimeoutFinish, -1, nullptr},
      {Url(p, "/early-close"), 0, kStatusReceive, 0, -1, nullptr, 200},
      {Url(p, "/close-at-once"), 0, kStatusReceive, 0, -1, nullptr},
      {Url(p, "/binary"), 1, 200, 0, 65536, nullptr},
      {Url(p, "/nul"), 1, 200, 0, -1, "N"},
      {Url(p, "/links-10000"), 1, 200, 0, -1, "Many links"},
      {Url(p, "/missing.html"), 1, 404, 0, -1, nullptr},
      {"mailto:someone@example.com", 1, 0, 0, -1, nullptr},
      {"mailto:someone@examplecom", 0, kStatusBadMailto, 0, -1, nullptr},
      {Url(p, "/long-url"), 1, 200, 0, -1, "Long URL"},
      {Url(p, "/long-attribute"), 1, 200, 0, -1, nullptr},
  };
  const int n = static_cast<int>(std::size(cases));
  Scan scan(p, n);
  scan.data->flags |= LINK_WRITE_DATA_FILES;
  vxtest::TempFolder folder;
  snprintf(scan.data->dataFolder, sizeof scan.data->dataFolder, "%s\\", folder.path().c_str());
  // Every fetch at once, as the workers do.
  std::vector<Scan::Fetched> got(n);
  std::vector<std::thread> threads;
  for (int i = 0; i < n; ++i)
    threads.emplace_back([&, i] { got[i] = scan.Fetch(cases[i].url, kMethodGet, i, i); });
  for (auto& t : threads) t.join();
  for (int i = 0; i < n; ++i) {
    const Case& c = cases[i];
    const LinkPageRecord& r = got[i].record;
    SCOPED_TRACE(c.url);
    if (c.other_status >= 0 && r.status == c.other_status) {
      EXPECT_EQ(got[i].result, 1);
    } else {
      EXPECT_EQ(got[i].result, c.result);
      EXPECT_EQ(r.status, c.status);
    }
    EXPECT_EQ(r.timeoutStatus, c.timeout_status);
    if (c.content_length >= 0) {
      EXPECT_EQ(r.contentLength, c.content_length);
    }
    if (c.title) {
      EXPECT_STREQ(scan.workers[i]->text.title, c.title);
    }
    EXPECT_LE(got[i].answer.size(), kBodyCap);
    EXPECT_EQ(r.socket, -1);
  }
  // The data files hold what came, never more than the server's length.
  char file[MAX_PATH];
  ASSERT_TRUE(VXLA_ComputeSaveFilename(scan.data.get(), &got[3].record, file));
  std::string larger = ReadFileText(file);
  EXPECT_LT(larger.size(), 1000u);
  EXPECT_NE(larger.find("less than promised"), std::string::npos);
  ASSERT_TRUE(VXLA_ComputeSaveFilename(scan.data.get(), &got[4].record, file));
  EXPECT_EQ(ReadFileText(file), "<html><hea");
  EXPECT_GT(scan.data->counters[kCountKBReceived], 1024);

  // The pages the workers parse give their links, however hostile.
  struct Links {
    int row;
    size_t count;
    const char* last;
  } links[] = {{12, 10000, "/hostile/l/09999.html"},
               {11, 3, nullptr},
               {16, 2, "/hostile/after-long.html"},  // the long one does not fit a URL
               {17, 2, "/hostile/attr.gif"}};
  for (const Links& l : links) {
    std::vector<std::string> found;
    const std::string& page = got[l.row].answer;
    LinkScan_FindLinks(
        scan.data.get(), nullptr, page.data(), static_cast<int>(page.size()),
        [](void* ctx, const char* at, int remaining, uint32_t, int) {
          int status = 0;
          const char* v = LinkUrl_FindAttributeValue(nullptr, at, &remaining, true, &status);
          char url[1024] = {};
          LinkUrl_CopyAttributeValue(nullptr, v, &remaining, url, sizeof url, &status, '"', '\'');
          static_cast<std::vector<std::string>*>(ctx)->push_back(url);
          return 1;
        },
        &found);
    EXPECT_EQ(found.size(), l.count);
    if (l.last && !found.empty()) {
      EXPECT_EQ(found.back(), l.last);
    }
  }
}

TEST(LinkHttp, RefusedAndStoppedFetchesEndWithTheirCodes) {
  std::vector<int> ports = HostilePorts();
  ASSERT_EQ(ports.size(), 3u);
  // A port nobody listens on: free one by binding and closing.
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = inet_addr("127.0.0.1");
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  int len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  int closed_port = ntohs(a.sin_port);
  closesocket(s);

  Scan scan(ports[0], 2, 30);
  auto refused = scan.Fetch(Url(closed_port, "/x.html", "127.0.0.2"));
  EXPECT_EQ(refused.result, 0);
  EXPECT_EQ(refused.record.status, kStatusNoConnection);

  // A stop ends a fetch that waits for a silent server at once, long before
  // its time-out.
  scan.workers[1]->stopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::thread stopper([&] {
    Sleep(300);
    InterlockedOr(reinterpret_cast<volatile LONG*>(&scan.data->flags), LINK_STOP_REQUESTED);
    SetEvent(scan.workers[1]->stopEvent);
  });
  auto held = scan.Fetch(Url(ports[0], "/no-header-end?hold=60"), kMethodGet, 1);
  stopper.join();
  EXPECT_EQ(held.result, 0);
  EXPECT_EQ(held.record.timeoutStatus, 0);
  EXPECT_EQ(scan.workers[1]->ledState, kLedAborted);
  CloseHandle(scan.workers[1]->stopEvent);
  scan.workers[1]->stopEvent = nullptr;
}

TEST(LinkHttp, LoginsAndCookiesGoOnlyWhereTheyBelong) {
  std::vector<int> ports = HostilePorts();
  ASSERT_EQ(ports.size(), 3u);
  const int p = ports[0];
  vxtest::TempFolder folder;
  Scan scan(p);
  // The recording server wants this login (see the fixture).
  strcpy(scan.data->username, "vxuser");
  strcpy(scan.data->password, "vx-secret");
  scan.data->flags |= LINK_DEBUG_MODE;
  std::string debug = folder.file("DEBUG.TXT");
  scan.data->debugFile = CreateFileA(debug.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(scan.data->debugFile, INVALID_HANDLE_VALUE);

  // A marker per run keeps the records of other runs apart.
  const std::string m = "?run=" + std::to_string(GetTickCount());
  struct Case {
    std::string url;
    bool authorization;
    bool cookie;
  } cases[] = {
      {"/cookie/own.html" + m, true, false},  // sets vxsession for localhost
      {"/cookie/foreign.html" + m, true, true},  // its cookie for .example.com is dropped
      {"/record/same.html" + m, true, true},
      {Url(p, "/record/same-absolute.html" + m), true, true},
      {Url(ports[1], "/record/outside.html" + m, "127.0.0.2"), false, false},
      {Url(ports[2], "/record/other-port.html" + m), false, true},
      {Url(p, "/record/by-address.html" + m, "127.0.0.1"), false, false},
      {Url(p, "/record/via-https.html" + m, "localhost", "https"), false, false},
      {"http://urluser:urlpass@localhost:" + std::to_string(p) + "/record/url-login.html" + m, true, true},
      {"http://urluser:urlpass@127.0.0.2:" + std::to_string(ports[1]) + "/record/url-login-out.html" + m, false,
       false},
      {"/auth/index.html" + m, true, true},
  };
  for (const Case& c : cases) {
    auto f = scan.Fetch(c.url);
    EXPECT_EQ(f.result, 1) << c.url;
    EXPECT_EQ(f.record.status, 200) << c.url;
  }
  EXPECT_EQ(scan.data->cookieCount, 1);
  const std::string profile_login = "Basic dnh1c2VyOnZ4LXNlY3JldA==";  // vxuser:vx-secret
  for (const Case& c : cases) {
    std::string path = c.url.substr(c.url.find("/", c.url.find("//") == std::string::npos ? 0 : c.url.find("//") + 2));
    auto seen = RecordedFor(path);
    ASSERT_EQ(seen.size(), 1u) << path;
    EXPECT_EQ(seen[0].has("Authorization"), c.authorization) << path;
    EXPECT_EQ(seen[0].has("Cookie"), c.cookie) << path;
    if (c.cookie) {
      EXPECT_EQ(seen[0].value("Cookie"), "vxsession=own1") << path;
    }
    if (c.authorization && c.url.find("urluser") == std::string::npos) {
      EXPECT_EQ(seen[0].value("Authorization"), profile_login) << path;
    }
    // The Host line names the port: https as plain HTTP keeps the URL's.
    EXPECT_TRUE(seen[0].has("Host")) << path;
    EXPECT_FALSE(seen[0].has("Proxy-Authorization")) << path;
  }
  EXPECT_EQ(RecordedFor("/record/url-login.html" + m)[0].value("Authorization"),
            "Basic dXJsdXNlcjp1cmxwYXNz");  // the URL's pair wins

  // The debug copy shows requests and answers, never a login.
  CloseHandle(scan.data->debugFile);
  scan.data->debugFile = INVALID_HANDLE_VALUE;
  std::string log = ReadFileText(debug);
  EXPECT_NE(log.find("CONNECT: /record/same.html"), std::string::npos);
  EXPECT_NE(log.find("Authorization: ********\r\n"), std::string::npos);
  EXPECT_NE(log.find("Server response to GET on:"), std::string::npos);
  for (const char* secret : {"dnh1c2VyOnZ4LXNlY3JldA", "vx-secret", "dXJsdXNlcjp1cmxwYXNz", "urlpass"})
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

TEST(LinkHttp, ProxyWithLoginCarriesEveryRequestAndNoneGoesDirectWithIt) {
  std::string servers = ReadFileText(LINK_SERVERS_DIR "/servers.json");
  int proxy_port = JsonInt(servers, "proxy_port");
  ASSERT_GT(proxy_port, 0) << "no servers described in " LINK_SERVERS_DIR;
  std::vector<int> ports = HostilePorts();
  ASSERT_EQ(ports.size(), 3u);
  const std::string m = "?run=" + std::to_string(GetTickCount());
  Scan scan(ports[0]);
  strcpy(scan.data->proxyHost, "127.0.0.1");
  scan.data->proxyPort = proxy_port;
  snprintf(scan.data->httpProxyAuth, sizeof scan.data->httpProxyAuth, "%s:%s",
           JsonString(servers, "proxy_user").c_str(), JsonString(servers, "proxy_password").c_str());
  struct Case {
    std::string path;
    int port;
    const char* host;
  } through[] = {{"/record/proxy-outside.html", ports[1], "127.0.0.2"},
                 {"/record/proxy-other-port.html", ports[2], "127.0.0.1"}};
  for (const Case& c : through) {
    auto f = scan.Fetch(Url(c.port, c.path + m, c.host));
    EXPECT_EQ(f.record.status, 200) << c.path;
    auto seen = RecordedFor(c.path + m);
    ASSERT_EQ(seen.size(), 1u) << c.path;
    EXPECT_FALSE(seen[0].has("Proxy-Authorization"));
  }
  // Without its login the proxy refuses.
  scan.data->httpProxyAuth[0] = 0;
  auto refused = scan.Fetch(Url(ports[1], "/record/proxy-no-login.html" + m, "127.0.0.2"));
  EXPECT_EQ(refused.record.status, 407);
  EXPECT_TRUE(RecordedFor("/record/proxy-no-login.html" + m).empty());
  // No proxy host (as DontUseProxy leaves it): straight to the server, and
  // the proxy's login goes nowhere.
  scan.data->proxyHost[0] = 0;
  strcpy(scan.data->httpProxyAuth, "vxproxy:proxy-secret");
  auto direct = scan.Fetch(Url(ports[1], "/record/direct.html" + m, "127.0.0.2"));
  EXPECT_EQ(direct.record.status, 200);
  auto seen = RecordedFor("/record/direct.html" + m);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].request.rfind("GET /record/direct.html", 0), 0u) << seen[0].request;
  EXPECT_FALSE(seen[0].has("Proxy-Authorization"));
}

TEST(LinkHttp, LocalFolderOpensOnlyFilesBelowIt) {
  std::string servers = ReadFileText(LINK_SERVERS_DIR "/servers.json");
  std::string root = JsonString(servers, "site_root_windows");
  ASSERT_FALSE(root.empty());
  Scan scan(0);
  scan.data->searchMode = 1;
  snprintf(scan.data->localFilePath, sizeof scan.data->localFilePath, "%s", root.c_str());
  strcpy(scan.data->startingPage, "\\index.html");
  auto home = scan.Fetch("/");
  EXPECT_EQ(home.result, 1);
  EXPECT_EQ(home.record.status, 200);
  EXPECT_TRUE(home.record.pageFlags & LINK_PAGE_CONTENT);
  EXPECT_STREQ(scan.workers[0]->text.title, "Home");
  EXPECT_NE(home.answer.find("Last-Modified:"), std::string::npos);
  auto head = scan.Fetch("/index.html", kMethodHead);
  EXPECT_EQ(head.record.status, 200);
  EXPECT_EQ(head.record.contentLength, home.record.contentLength);
  EXPECT_GT(head.record.lastModified, 0);
  // servers.json lies beside the site folder: every way up is refused.
  for (const char* escape : {"/../servers.json", "/%2e%2e/servers.json", "/..%5cservers.json", "/C:/windows/win.ini",
                             "//?/C:/x", "/index.html::$DATA", "/nul", "/COM1.txt", "/missing.html"}) {
    auto r = scan.Fetch(escape);
    EXPECT_EQ(r.result, 0) << escape;
    EXPECT_EQ(r.record.status, kStatusFileMissing) << escape;
  }
}

TEST(LinkHttp, OtherSchemesAreCheckedByConnecting) {
  std::string servers = ReadFileText(LINK_SERVERS_DIR "/servers.json");
  int ftp = JsonInt(servers, "ftp_port"), refused = JsonInt(servers, "refused_port");
  ASSERT_GT(ftp, 0);
  Scan scan(JsonInt(servers, "site_port"));
  struct Case {
    std::string url;
    int result;
    int status;
  } cases[] = {
      {"ftp://127.0.0.1:" + std::to_string(ftp) + "/readme.txt", 1, 0},  // the URL's port, not 21
      {"ftp://anonymous:x@127.0.0.1:" + std::to_string(ftp) + "/", 1, 0},
      {"ftp://127.0.0.1:" + std::to_string(refused) + "/x", 0, kStatusNoConnection},
  };
  for (const Case& c : cases) {
    auto f = scan.Fetch(c.url, kMethodHead);
    EXPECT_EQ(f.result, c.result) << c.url;
    EXPECT_EQ(f.record.status, c.status) << c.url;
    EXPECT_EQ((f.record.pageFlags & LINK_PAGE_CONTENT) != 0, c.result == 1) << c.url;
  }
}

// Canned answers from an in-process server: what the record keeps.
TEST(LinkHttp, AnswersFillTheRecord) {
  struct Case {
    const char* answer;
    int method;
    int status;
    int content_length;
    bool content;
    const char* title;
    const char* meta;
    const char* base_folder;
  } cases[] = {
      {"HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello", kMethodGet, 200, 5, true, "", "", ""},
      // No length: the body's start gives it.
      {"HTTP/1.0 200 OK\r\n\r\n<HTML><title>T</title></HTML>", kMethodGet, 200, 29, true, "T", "", ""},
      {"HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nno!", kMethodGet, 404, 0, false, "", "", ""},
      {"HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n", kMethodHead, 200, 0, false, "", "", ""},
      // A header name inside the body, or inside another name, is no header.
      {"HTTP/1.0 200 OK\r\nContent-Location: /elsewhere\r\n\r\nLocation: /x\r\n", kMethodGet, 200, 0, true, "", "",
       ""},
      {"HTTP/1.0 200 OK\r\n\r\n<html><head><title>Base</title><META name=\"d\" content=\"x\">"
       "<base href=\"http://localhost/sub/dir/page.html\"></head></html>",
       kMethodGet, 200, -1, true, "Base", "META name=\"d\" content=\"x\"", "/sub/dir/"},
      {"<html>not http</html>", kMethodGet, kStatusReceive, 0, false, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    std::string answer = c.answer;
    vxtest::LoopbackServer server([&](SOCKET s) {
      vxtest::LoopbackServer::receive(s);
      vxtest::LoopbackServer::send_all(s, answer);
    });
    Scan scan(server.port());
    auto f = scan.Fetch(Url(server.port(), "/page.html"), c.method);
    EXPECT_EQ(f.record.status, c.status);
    if (c.content_length >= 0) {
      EXPECT_EQ(f.record.contentLength, c.content_length);
    }
    EXPECT_EQ((f.record.pageFlags & LINK_PAGE_CONTENT) != 0, c.content);
    EXPECT_STREQ(scan.workers[0]->text.title, c.title);
    EXPECT_STREQ(scan.workers[0]->text.metaText, c.meta);
    EXPECT_STREQ(scan.workers[0]->text.baseFolder, c.base_folder);
  }
}

TEST(LinkHttp, RedirectsAreFollowedUpToTheCutoff) {
  std::atomic<int> served{0};
  vxtest::LoopbackServer server(
      [&](SOCKET s) {
        std::string request = vxtest::LoopbackServer::receive(s);
        std::string next = "/r" + std::to_string(++served) + ".html";
        vxtest::LoopbackServer::send_all(
            s, "HTTP/1.0 301 Moved\r\nLocation: " + next +
                   "\r\nLast-Modified: Sun, 06 Nov 1994 08:49:37 GMT\r\nSet-Cookie: a=1; path=/\r\n"
                   "Set-Cookie: a=1; path=/other\r\n\r\n");
      },
      32);
  Scan scan(server.port());
  scan.data->redirectCutoff = 3;
  auto f = scan.Fetch(Url(server.port(), "/start.html"), kMethodHead);
  EXPECT_EQ(f.result, 1);
  EXPECT_EQ(served, 3);
  EXPECT_EQ(f.record.status, 200);
  EXPECT_EQ(f.record.redirectCount, 3);
  EXPECT_EQ(f.record.redirectStatus, 301);
  EXPECT_STREQ(f.record.path, "/r2.html");
  EXPECT_STREQ(scan.workers[0]->text.preRedirectUrl, "/start.html");
  EXPECT_EQ(scan.data->cookieCount, 1);  // the same cookie text once
  struct tm t = {37, 49, 8, 6, 10, 94, 0, 0, -1};
  EXPECT_EQ(f.record.lastModified, static_cast<int32_t>(mktime(&t)));

  // One step: the record waits to be fetched again at the new path.
  Scan one(server.port());
  LinkPageRecord r = one.Record(Url(server.port(), "/again.html"), one.workers[0].get());
  EXPECT_EQ(LinkHttp_FetchPage(one.data.get(), &r, one.workers[0].get(), kMethodHead), 1);
  EXPECT_TRUE(r.pageFlags & LINK_PAGE_REDIRECT);
  EXPECT_STREQ(r.path, "/r4.html");
}

TEST(LinkHttp, HeadersAndBase64) {
  const char answer[] = "HTTP/1.0 301 Moved\r\nlocation:   /next.html\r\nX-Empty:\r\nSet-Cookie: a=b; path=/\r\n\r\n";
  struct Case {
    const char* name;
    int out_size;
    int result;
    const char* value;
  } cases[] = {
      {"HTTP/", 64, 1, "301 Moved"}, {"Location:", 64, 1, "/next.html"}, {"Location:", 4, 1, "/ne"},
      {"X-Empty:", 64, 0, ""},       {"Content-length:", 64, 0, ""},    {"Set-Cookie:", 64, 1, "a=b; path=/"},
  };
  for (const Case& c : cases) {
    char out[64] = "unchanged";
    EXPECT_EQ(LinkHttp_FindHeader(answer, static_cast<int>(strlen(answer)), c.name, out, c.out_size), c.result)
        << c.name;
    EXPECT_STREQ(out, c.value) << c.name;
  }
  // Nothing past the given length is read.
  char out[64];
  EXPECT_EQ(LinkHttp_FindHeader(answer, 22, "location:", out, sizeof out), 0);

  struct B64 {
    const char* text;
    const char* encoded;
  } b64[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"},
             {"user:pass", "dXNlcjpwYXNz"}};
  for (const B64& b : b64) {
    char enc[32];
    EXPECT_EQ(LinkHttp_Base64(b.text, enc, sizeof enc), 1);
    EXPECT_STREQ(enc, b.encoded);
  }
  char small[4];
  EXPECT_EQ(LinkHttp_Base64("foo", small, sizeof small), 0);
}

TEST(LinkHttp, CookiesAreKeptPerDomain) {
  Scan scan(80);
  LinkPageRecord r = {};
  strcpy(r.host, "www.shop.example");
  strcpy(r.path, "/cart/view.html");
  struct Case {
    const char* set;
    bool kept;
  } sets[] = {
      {"s=1; path=/", true},
      {"s=1; path=/other", false},  // same text: stored once
      {"d=2; domain=.shop.example; path=/", true},
      {"e=3; domain=example", false},  // a bare top level
      {"f=4; domain=.evil.example", false},
      {"g=5; domain=ww.shop.example", false},
      {"h=6", true},  // the page's folder
  };
  for (const Case& c : sets) {
    int before = scan.data->cookieCount;
    EXPECT_EQ(LinkCookie_Add(scan.data.get(), &r, c.set), 1);
    EXPECT_EQ(scan.data->cookieCount, before + (c.kept ? 1 : 0)) << c.set;
  }
  LinkWorkerBlock* block = scan.workers[0].get();
  struct Send {
    const char* url;
    const char* cookie;  // null: no Cookie line
  } sends[] = {
      {"http://www.shop.example/index.html", "s=1"},
      {"http://shop.example/index.html", "d=2"},
      {"http://img.shop.example/cart/x.gif", "d=2"},
      {"http://www.shop.example/cart/more.html", "s=1"},
      {"http://evil.example/", nullptr},
      {"http://notshop.example/", nullptr},
      {"https://www.shop.example/index.html", nullptr},
  };
  for (const Send& s : sends) {
    LinkPageRecord page = scan.Record(s.url, block);
    std::string request = BuildRequest(scan.data.get(), &page, block, "GET");
    size_t at = request.find("Cookie: ");
    if (!s.cookie) {
      EXPECT_EQ(at, std::string::npos) << s.url;
    } else {
      ASSERT_NE(at, std::string::npos) << s.url;
      EXPECT_EQ(request.substr(at + 8, request.find("\r\n", at) - at - 8), s.cookie) << s.url;
    }
  }
}

// ---------------------------------------------------------------------------
// The tag scanner over pages that end exactly at a guard page, so a read
// past the data faults.

class GuardedPage {
 public:
  explicit GuardedPage(const std::string& text) {
    size_t pages = (text.size() + 4095) / 4096 + 1;
    base_ = static_cast<char*>(VirtualAlloc(nullptr, pages * 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old;
    VirtualProtect(base_ + (pages - 1) * 4096, 4096, PAGE_NOACCESS, &old);
    data_ = base_ + (pages - 1) * 4096 - text.size();
    memcpy(data_, text.data(), text.size());
    size_ = static_cast<int>(text.size());
  }
  ~GuardedPage() { VirtualFree(base_, 0, MEM_RELEASE); }
  const char* data() const { return data_; }
  int size() const { return size_; }

 private:
  char* base_;
  char* data_;
  int size_;
};

struct Found {
  std::string url;
  uint32_t flags;
  int kind;
  int status;
};

std::vector<Found> LinksOf(const std::string& html) {
  GuardedPage page(html);
  std::vector<Found> out;
  LinkScan_FindLinks(
      nullptr, nullptr, page.data(), page.size(),
      [](void* ctx, const char* at, int remaining, uint32_t flags, int kind) {
        int status = 0;
        const char* v = LinkUrl_FindAttributeValue(nullptr, at, &remaining, true, &status);
        char url[1024] = {};
        if (!status || status == 50011)
          LinkUrl_CopyAttributeValue(nullptr, v, &remaining, url, sizeof url, &status, '"', '\'');
        static_cast<std::vector<Found>*>(ctx)->push_back({url, flags, kind, status});
        return 1;
      },
      &out);
  return out;
}

TEST(LinkScan, TagScanningFindsLinksOnlyWhereTheyCount) {
  struct Case {
    const char* html;
    std::vector<std::string> urls;
  } cases[] = {
      {"<a href=\"/a.html\">a</a>", {"/a.html"}},
      {"<!-- <a href=\"/c.html\">c</a> --><a href=\"/d.html\">d</a>", {"/d.html"}},
      {"<SCRIPT language=x>document.write('<a href=\"/s.html\">s</a>')</SCRIPT><a href=\"/t.html\">t</a>",
       {"/t.html"}},
      {"<a href=\"/no-close.html\">never closed", {}},  // an anchor needs a "</A" after it
      {"text href=\"/outside-tag.html\" </a>", {}},
      {"<frame name=x src=\"/f.html\"><form action=\"/go\"><area href=\"/m.html\">", {"/f.html", "/m.html", "/go"}},
      {"<a href=\"/ends-in-the-middle", {}},
      {"<img src=\"/i.gif\"", {}},
      {"<a href=", {}},
      {"<", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> urls;
    for (const Found& f : LinksOf(c.html)) urls.push_back(f.url);
    EXPECT_EQ(urls, c.urls) << c.html;
  }
  // NUL bytes read as blanks: the tag counts.
  std::string nul("<img\0src=\"/nul.gif\" alt=\"x\" width=1 height=2>", 46);
  auto found = LinksOf(nul);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].url, "/nul.gif");
}

TEST(LinkScan, ImageTagsSayWhatTheyLack) {
  struct Case {
    const char* html;
    uint32_t flags;
  } cases[] = {
      {"<img src=\"/x.gif\">", kTagNoAlt | kTagNoWidth | kTagNoHeight},
      {"<img src=\"/x.gif\" alt=\"a\" width=\"1\" height=\"1\">", 0},
      {"<img alt=\"a\" width=1 height = 1 src=\"/x.gif\">", 0},  // before the SRC counts too
      {"<img src=\"/x.gif\" alt width=1>", kTagNoAlt | kTagNoHeight},
      {"<img src=\"/x.gif\"><p alt=\"not this tag\">", kTagNoAlt | kTagNoWidth | kTagNoHeight},
  };
  for (const Case& c : cases) {
    auto found = LinksOf(c.html);
    ASSERT_EQ(found.size(), 1u) << c.html;
    EXPECT_EQ(found[0].flags, c.flags) << c.html;
    EXPECT_EQ(found[0].kind, kTagKindImage);
  }
}

TEST(LinkScan, TagScanReportsWhereTheTextsLie) {
  std::string page = "<a title=x href=\"/p.html\">p</a> <img  src=\"/i.gif\">";
  GuardedPage g(page);
  const char* end = g.data() + g.size();
  const char *second, *term;
  int length, found;
  const char* next = LinkScan_TagScan(0, g.data(), end, " HREF", "</A", nullptr, &second, &term, &length, &found, 0);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next - g.data(), static_cast<long>(page.find(" href") + 5));
  EXPECT_EQ(found, 1);
  EXPECT_EQ(second - g.data(), static_cast<long>(page.find("</a")));
  next = LinkScan_TagScan(0, g.data(), end, "IMG ", " SRC", ">", &second, &term, &length, &found, 1);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(term - g.data(), static_cast<long>(page.size() - 1));
  EXPECT_EQ(LinkScan_TagScan(0, next, end, "IMG ", " SRC", ">", &second, &term, &length, &found, 1), nullptr);
  LinkRegion regions[] = {{g.data() + 2, g.data() + 5}};
  EXPECT_EQ(LinkScan_InRegion(g.data() + 2, 1, regions), 1);
  EXPECT_EQ(LinkScan_InRegion(g.data() + 5, 1, regions), 0);
}

}  // namespace
