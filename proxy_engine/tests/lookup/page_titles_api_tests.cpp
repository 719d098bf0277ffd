// Page titles of a proxy report's documents through Brokkan.dll, as the
// report writer asks for them: off unless the module's settings turn them
// on, fetched only over plain http from the address's own host and never
// with a login, and a server that misbehaves costs no more than its
// time-out.
#include <gtest/gtest.h>

#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

#include "brokkan_dll.h"
#include "brokkan_session.h"

namespace {

// RIR_GetHTML_Title as the report writer binds it, and the call that tells
// the engine its settings changed.
using GetTitleProc = int(WINAPI*)(int tagKind, const char* url, const char* user, const char* password, char* title,
                                  PROX_STATUS_CALLBACK progress, UINT* failed);
using NotifyProc = WORD(WINAPI*)(WORD);

// The fetch is waited for while the status callback pumps.
int WINAPI PumpStatus(int, const char*, int) {
  vxtest::pump_messages(1);
  return 1;
}

std::string Page(const std::string& title) {
  const std::string body = "<html><head><title>" + title + "</title></head><body>" + std::string(2000, '.') + "</body>";
  return "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A web server on 127.0.0.1 whose answer depends on the path asked for;
// most paths misbehave. It keeps every request.
class Server {
 public:
  Server()
      : server_([this](SOCKET s) {
          const std::string request = vxtest::LoopbackServer::receive(s);
          {
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(request);
          }
          auto is = [&](const char* path) { return request.rfind(std::string("GET ") + path + " ", 0) == 0; };
          if (is("/a.html")) {
            vxtest::LoopbackServer::send_all(s, Page("Fish &amp; <b>chips</b> \"today\""));
          } else if (is("/cut.html")) {
            vxtest::LoopbackServer::send_all(s, "HTTP/1.0 200 OK\r\nContent-Le");
          } else if (is("/stall.html")) {
            // Silent until the client gives up and hangs up.
            vxtest::LoopbackServer::receive(s, "never sent", 1 << 20, 15000);
          } else if (is("/lie.html")) {
            // Far fewer bytes than it says, then it hangs up.
            vxtest::LoopbackServer::send_all(
                s, "HTTP/1.0 200 OK\r\nContent-Length: 900000\r\n\r\n<html><title>Short but true</title>");
          } else if (is("/moved.html")) {
            vxtest::LoopbackServer::send_all(
                s, "HTTP/1.0 302 Found\r\nLocation: http://192.0.2.9/elsewhere.html\r\nContent-Length: 0\r\n\r\n");
          } else if (is("/endless-head.html")) {
            vxtest::LoopbackServer::send_all(s, "HTTP/1.0 200 OK\r\nX-Filler: " + std::string(4000, 'x'));
          } else if (is("/binary.html")) {
            std::string noise(3000, '\0');
            for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>(i * 37);
            vxtest::LoopbackServer::send_all(s, "HTTP/1.0 200 OK\r\n\r\n" + noise);
          } else {
            vxtest::LoopbackServer::send_all(s, "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
          }
        }, 64) {}
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(server_.port()) + path; }
  std::vector<std::string> requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> requests_;
  vxtest::LoopbackServer server_;
};

class Titles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine.ready());
    get_ = BindBrokkanExport<GetTitleProc>(engine.dll(), "RIR_GetHTML_Title");
    notify_ = BindBrokkanExport<NotifyProc>(engine.dll(), "RIR_NotifyIniFileChanged");
    ASSERT_NE(get_, nullptr);
    ASSERT_NE(notify_, nullptr);
    // The network libraries are taken only when the FTP library is in the
    // program folder at a registration: a second client registers with it
    // there.
    CopyFileA(vxtest::test_bin_file("fake_ftp\\FTP4W32.DLL").c_str(), engine.folder.file("FTP4W32.DLL").c_str(), FALSE);
    register_ = BROKKAN_EXPORT(engine.dll(), RIR_Register);
    deregister_ = BROKKAN_EXPORT(engine.dll(), RIR_DeRegister);
    ASSERT_TRUE(register_ && deregister_);
    DWORD network = 0;
    slot_ = register_(60, 4646, nullptr, &network, GetModuleHandleA(engine.folder.file("anchor.dll").c_str()),
                      GetModuleHandleA(nullptr), 0, nullptr, nullptr);
    ASSERT_GE(slot_, 0);
    ASSERT_EQ(network, 1u);
  }
  void TearDown() override {
    if (slot_ >= 0) deregister_(slot_);
  }
  // The module's Options page writes the keys; the engine is told.
  void Settings(const char* noTitles) {
    const std::string ini = engine.folder.file("vxm_prox\\vxm_prox.ini");
    WritePrivateProfileStringA("Defaults", "NoHTMLTitles", noTitles, ini.c_str());
    WritePrivateProfileStringA("Defaults", "TransferTimeout", "2", ini.c_str());
    notify_(0);
  }
  // The title, or "<none>" when the call answers 0. A login is offered
  // every time: it must never go out.
  std::string Title(const std::string& url) {
    char title[81] = "x";
    failed_ = 0;
    return get_(0, url.c_str(), "alice", "secret", title, PumpStatus, &failed_) ? title : "<none>";
  }

  BrokkanDll engine;
  GetTitleProc get_ = nullptr;
  NotifyProc notify_ = nullptr;
  UINT failed_ = 0;  // the last fetch could not reach its server
  decltype(&::RIR_Register) register_ = nullptr;
  decltype(&::RIR_DeRegister) deregister_ = nullptr;
  short slot_ = -1;
};

TEST_F(Titles, OffUnlessTheSettingsTurnThemOn) {
  Server server;
  Settings(nullptr);  // no key: off
  EXPECT_EQ(Title(server.url("/a.html")), "<none>");
  Settings("1");
  EXPECT_EQ(Title(server.url("/a.html")), "<none>");
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(Titles, OnlyPlainHttpFromTheAddresssOwnHostWithoutALogin) {
  Server server;
  Settings("0");
  const std::string page = engine.folder.write("page.htm", "<html><title>A local file</title></html>");
  const std::string port = server.url("").substr(7);  // 127.0.0.1:port
  for (const std::string& url :
       {"ftp://" + port + "/a.html", "https://" + port + "/a.html", "file:///" + page, page,
        "http://alice:secret@" + port + "/a.html", "http://@" + port + "/a.html", "http://" + port + "/a b.html",
        "http://" + port + "/a.html\r\nX-Injected: 1", std::string("http:///a.html")})
    EXPECT_EQ(Title(url), "<none>") << url;
  EXPECT_TRUE(server.requests().empty());

  // The title as the page holds it, inner tags dropped: the report escapes it.
  EXPECT_EQ(Title(server.url("/a.html")), "Fish &amp; chips \"today\"") << "unreachable: " << failed_;
  ASSERT_EQ(server.requests().size(), 1u);
  const std::string request = server.requests()[0];
  EXPECT_EQ(request.rfind("GET /a.html HTTP/1.0\r\n", 0), 0u) << request;
  EXPECT_NE(request.find("Host: 127.0.0.1\r\n"), std::string::npos) << request;
  EXPECT_EQ(request.find("Authorization"), std::string::npos) << request;
  // The second time from the cache.
  EXPECT_EQ(Title(server.url("/a.html")), "Fish &amp; chips \"today\"");
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(Titles, AServerThatMisbehavesGivesNoTitleAndNoHang) {
  Server server;
  Settings("0");
  struct {
    const char* path;
    const char* title;
  } const cases[] = {
      {"/cut.html", "<none>"},           // hangs up inside the header
      {"/stall.html", "<none>"},         // never answers: the time-out ends it
      {"/lie.html", "Short but true"},   // says more than it sends
      {"/moved.html", "<none>"},         // a redirect is not followed
      {"/endless-head.html", "<none>"},  // a header with no end
      {"/binary.html", "<none>"},
      {"/missing.html", "<none>"},
  };
  for (const auto& c : cases) {
    const DWORD start = GetTickCount();
    EXPECT_EQ(Title(server.url(c.path)), c.title) << c.path;
    EXPECT_LT(GetTickCount() - start, 20000u) << c.path;
  }
  // One request each: nothing was fetched from the redirect's host.
  EXPECT_EQ(server.requests().size(), sizeof cases / sizeof cases[0]);
  // The server is still there for a page that behaves.
  EXPECT_EQ(Title(server.url("/a.html")), "Fish &amp; chips \"today\"");
}

}  // namespace
