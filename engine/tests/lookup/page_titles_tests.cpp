// Page titles: the title of a page's bytes, which pages may be fetched, the
// fetch from a web server on 127.0.0.1 through the title cache, the cache's
// file, and a whole report that names pages by their titles.
#include <gtest/gtest.h>

#include <cstdio>
#include <atomic>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "engine_register.h"
#include "engine_settings.h"
#include "page_titles.h"
#include "quillan.h"
#include "quillan_url.h"
#include "report_frame.h"
#include "report_language_paths.h"
#include "report_writer_pending.h"
#include "title_cache.h"
#include "vx_testkit.h"

namespace {

// Outside a report the switch comes from the module INI, as the Options
// sheet writes it.
void SetPageTitlesOff(bool off) {
  WritePrivateProfileStringA("Defaults", "NoHTMLTitles", off ? "1" : "0", ReportFiles_ModuleIniPath().c_str());
}

void WINAPI ShowNothing(HWND, const char*, const char*, UINT, UINT, BOOL) {}
int WINAPI Peek(int) { return 1; }
// The report writer's status callback pumps while a fetch is waited for.
int WINAPI PumpStatus(int, const char*, int) {
  vxtest::pump_messages(1);
  return 1;
}

// Writes the bytes to a page file and reads the title from there. The "none" marker keeps a page
// without a title apart from one whose title is empty.
std::string TitleOf(const vxtest::TempFolder& dir, const std::string& bytes, int kind = 0) {
  std::string title;
  if (!FindPageTitle(dir.write("page.htm", bytes), kind, title)) return "<none>";
  return title;
}

TEST(PageTitleText, TakesTheFirstLineOfTheElementWithoutInnerTags) {
  vxtest::TempFolder dir;
  // 10230 spaces put the title tag at offsets 10230 to 10236, so its text begins at 10237 and runs
  // across offset 10240. The title must still come out whole.
  const std::string pad(10240 - 10, ' ');
  // The cases fix these rules: line breaks before the text are skipped and the text ends at the
  // next one; tags inside are dropped; 100 characters are cut to 80; a file of 15 bytes is too
  // short to be read; and a bare opening angle bracket ends the text, which leaves "A " with its
  // space.
  struct {
    std::string page;
    std::string title;
  } cases[] = {
      {"<html><head><TITLE>Our <b>best</b> page</TITLE></head>", "Our best page"},
      {"<html><title>\r\nFirst line\r\nsecond line</title></html>", "First line"},
      {"<html><Title>" + std::string(100, 'x') + "</Title>", std::string(80, 'x')},
      {"<html><body>no title element here at all</body></html>", "<none>"},
      {"<title>x</title>", "x"},             // 16 bytes: read
      {"<title>x</title", "<none>"},        // 15: too short
      {pad + "<title>Across the block</title>", "Across the block"},
      {"<html><title>A < b</title>", "A "},
  };
  for (const auto& c : cases) EXPECT_EQ(TitleOf(dir, c.page), c.title) << c.page.substr(0, 60);
  // Kind 1 reads the VXHDR element in place of the title, again in any letter case.
  EXPECT_EQ(TitleOf(dir, "<html><title>T</title><VXHDR>Header text</vxhdr>", 1), "Header text");
}

TEST(PageTitleScope, OnlyPagesOfTheHomeSite) {
  SetTitleFetchScope("http://www.example.com:8080/site");
  // The scope covers the base address itself and the paths below it. Host letters may differ in
  // case, but scheme, host and port must agree. A dot-dot segment and a second address inside the
  // path are refused, because either could lead outside the site although the text begins with the
  // base.
  struct {
    const char* url;
    bool in;
  } web[] = {
      {"http://www.example.com:8080/site/a.html", true},
      {"http://WWW.example.com:8080/site/dir/b.htm", true},
      {"http://www.example.com:8080/site", true},
      {"http://www.example.com:8080/other/a.html", false},
      {"http://www.example.com/site/a.html", false},     // another port
      {"http://evil.example.org:8080/site/a.html", false},
      {"ftp://www.example.com:8080/site/a.html", false},
      {"file:///C:/site/a.html", false},
      {"C:\\site\\a.html", false},
      {"http://www.example.com:8080/site/../admin/x.html", false},
      {"http://www.example.com:8080/site/http://evil.example.org/x.html", false},
  };
  for (const auto& c : web) EXPECT_EQ(IsInTitleFetchScope(c.url), c.in) << c.url;
  SetTitleFetchScope("C:\\web\\site");
  // For a folder the base must end at a separator: siteX begins with the same text as site but is
  // another folder. File addresses and plain paths are both taken; network shares, dot-dot
  // segments and a colon after the file name are not.
  struct {
    const char* url;
    bool in;
  } local[] = {
      {"file:///C:/web/site/a.html", true},
      {"C:\\web\\site\\sub\\b.htm", true},
      {"C:\\web\\siteX\\a.html", false},
      {"C:\\web\\site\\..\\private.htm", false},
      {"file:///C:/windows/win.ini", false},
      {"\\\\server\\share\\a.htm", false},
      {"C:\\web\\site\\a.htm:stream", false},
      {"http://www.example.com/a.html", false},
  };
  for (const auto& c : local) EXPECT_EQ(IsInTitleFetchScope(c.url), c.in) << c.url;
  SetTitleFetchScope("");
  EXPECT_FALSE(IsInTitleFetchScope("C:\\web\\site\\a.htm"));
}

// A web site on 127.0.0.1 whose pages carry titles; it counts connections.
class Site {
 public:
  Site()
      : server_([this](SOCKET s) {
          // In the proxy form the 16 characters of scheme and host are erased after the four of
          // "GET ", which leaves "GET /a.html" as in a direct request, so the matches below serve
          // both forms.
          std::string request = vxtest::LoopbackServer::receive(s);
          // As a proxy it is asked for the whole address.
          if (request.rfind("GET http://127.0.0.1/", 0) == 0) request.erase(4, 16);
          std::string answer;
          {
            // The handler runs beside the test that reads the list, hence the lock. The request is
            // stored before the answer goes out, so a test that has its title can already count
            // the request.
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(request);
          }
          // The space after each path demands the exact path. The 404 answer carries a title too,
          // so a test can show that the title of an error page is not used; its body is 37
          // characters and three spaces, the 40 announced.
          if (request.rfind("GET /a.html ", 0) == 0) answer = Page("Page <i>A</i> of the site");
          else if (request.rfind("GET /b.html ", 0) == 0) answer = Page("Second page");
          else if (request.rfind("GET /index.html ", 0) == 0) answer = Page("Home");
          else answer = "HTTP/1.0 404 Not Found\r\nContent-Length: 40\r\n\r\n<html><title>Not found</title></html>   ";
          vxtest::LoopbackServer::send_all(s, answer);
        }, 64) {}
  static std::string Page(const std::string& title) {
    std::string body = "<html><head><title>" + title + "</title></head><body>" + std::string(3000, '.') + "</body>";
    return "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  }
  std::string home() const { return "http://127.0.0.1:" + std::to_string(server_.port()); }
  size_t requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_.size();
  }
  // Returns a copy made under the lock, since the list may grow and move while the caller reads.
  // at() throws for a request that never came.
  std::string request(size_t i) {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_.at(i);
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> requests_;
  // Must stay the last member: it is built after the mutex and the list and destroyed before them,
  // so both exist for as long as the server does.
  vxtest::LoopbackServer server_;
};

// The engine takes three registrations per load: one serves the suite, and
// one more shows the cache outliving a registration.
struct Registered {
  // Both outlive single tests: the folder holds the product copy and its title.wdb, and client is
  // the registration, -1 when there is none.
  static vxtest::TempFolder* program;
  static short client;
};
vxtest::TempFolder* Registered::program = nullptr;
short Registered::client = -1;

class Titles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Registered::program = new vxtest::TempFolder;
    Registered::client = enginetest::RegisterInProductCopy(*Registered::program, enginetest::Pump, ShowNothing);
  }
  static void TearDownTestSuite() {
    if (Registered::client >= 0) RIR_DeRegister(Registered::client);
    Registered::client = -1;
    delete Registered::program;
  }
  void SetUp() override {
    ASSERT_GE(Registered::client, 0);
    SetPageTitlesOff(false);
  }
  // The scope is shared state; emptied, it keeps the next test from fetching from a site it did
  // not set itself.
  void TearDown() override { SetTitleFetchScope(""); }
  std::string Title(const std::string& url, int* result, UINT* failed = nullptr) {
    // Room for 80 characters and the terminator. It starts as "x", so an empty result shows that
    // the call wrote the empty string itself.
    char title[81] = "x";
    UINT ignored = 0;
    *result = RIR_GetHTML_Title(0, url.c_str(), "", "", title, PumpStatus, failed ? failed : &ignored);
    return title;
  }
  vxtest::TempFolder& program_ = *Registered::program;
};

TEST_F(Titles, FetchedOnceFromTheSiteAndRememberedAcrossRuns) {
  Site site;
  SetTitleFetchScope(site.home());
  int got = 0;
  EXPECT_EQ(Title(site.home() + "/a.html", &got), "Page A of the site");
  EXPECT_EQ(got, 1);
  EXPECT_NE(site.request(0).find("Referer: http://www.example.com/vexlane/\r\n"), std::string::npos);
  EXPECT_EQ(Title(site.home() + "/A.HTML", &got), "Page A of the site");  // any case, from the cache
  EXPECT_EQ(site.requests(), 1u);

  // A page the server does not have: no title, remembered as none.
  UINT failed = 0;
  // A fetch that finds no title answers 0; asking again answers 1 with an empty title, because the
  // cache now knows that the page has none. So 1 does not mean that a title was found. The failure
  // flag stays 0, as the server did answer.
  EXPECT_EQ(Title(site.home() + "/gone.html", &got, &failed), "");
  EXPECT_EQ(got, 0);
  EXPECT_EQ(failed, 0u);
  EXPECT_EQ(Title(site.home() + "/gone.html", &got), "");
  EXPECT_EQ(got, 1);
  EXPECT_EQ(site.requests(), 2u);

  // Other hosts and local paths named by a log are never fetched or read.
  const std::string secret = program_.write("secret.htm", "<html><title>Secret</title></html>");
  for (const std::string& url : {std::string("http://localhost:1/x.html"), "file:///" + secret, secret}) {
    EXPECT_EQ(Title(url, &got), "") << url;
    EXPECT_EQ(got, 0) << url;
  }
  EXPECT_EQ(site.requests(), 2u);

  // Switched off: nothing, not even the cache.
  SetPageTitlesOff(true);
  EXPECT_EQ(Title(site.home() + "/a.html", &got), "");
  EXPECT_EQ(got, 0);
  SetPageTitlesOff(false);

  // The cache outlives the registration through title.wdb.
  RIR_DeRegister(Registered::client);
  // Deregistering wrote title.wdb. client stays -1 until the new registration, so
  // TearDownTestSuite does not release the old one again if an assertion ends the test first.
  Registered::client = -1;
  const std::string wdb = program_.read("vxm_log\\datfiles\\title.wdb");
  // A record is address, title and expiry time, each ended by CR CR LF; a page known to have no
  // title keeps an empty title line.
  EXPECT_NE(wdb.find(site.home() + "/a.html\r\r\nPage A of the site\r\r\n"), std::string::npos) << wdb;
  EXPECT_NE(wdb.find(site.home() + "/gone.html\r\r\n\r\r\n"), std::string::npos) << wdb;
  DWORD network = 0;
  Registered::client = RIR_Register(program_.file("vxm_log\\datfiles\\").c_str(), 60, 1, enginetest::Pump,
                                    &network, GetModuleHandleA(nullptr), nullptr, ShowNothing);
  ASSERT_GE(Registered::client, 0);
  SetTitleFetchScope(site.home());
  EXPECT_EQ(Title(site.home() + "/a.html", &got), "Page A of the site");
  EXPECT_EQ(site.requests(), 2u);
}

// A site that refuses, or never takes the connection (its backlog is full,
// so the connect is not answered): the fetch ends within the transfer
// time-out, and the failure is told once.
TEST_F(Titles, UnreachableSiteSetsTheFailureFlagOnce) {
  const int oldTimeOut = Engine_Settings().transferTimeout;
  Engine_Settings().transferTimeout = 2;
  SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int len = sizeof a;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  std::vector<SOCKET> fillers;
  // The sockets connect without blocking and nobody accepts them, so with a backlog of 1 they use
  // up the queue and a later connect gets no answer.
  for (int k = 0; k < 4; ++k) {
    SOCKET f = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    u_long nonblocking = 1;
    ioctlsocket(f, FIONBIO, &nonblocking);
    connect(f, reinterpret_cast<sockaddr*>(&a), sizeof a);
    fillers.push_back(f);
  }
  // The connects may still be under way when the calls return; the pause lets them reach the
  // listener before the fetch does.
  Sleep(200);
  // First a refused port, then the full listener. Both must look the same to the caller: 0 with
  // the flag set at first, then 1 with the flag left at 0, since the failure is remembered like a
  // page without a title.
  for (const std::string& home : {std::string("http://127.0.0.1:1"), "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port))}) {
    SCOPED_TRACE(home);
    SetTitleFetchScope(home);
    int got = 0;
    UINT failed = 0;
    EXPECT_EQ(Title(home + "/a.html", &got, &failed), "");
    EXPECT_EQ(got, 0);
    EXPECT_EQ(failed, 1u);
    failed = 0;
    EXPECT_EQ(Title(home + "/a.html", &got, &failed), "");
    EXPECT_EQ(got, 1);
    EXPECT_EQ(failed, 0u);
  }
  for (SOCKET f : fillers) closesocket(f);
  closesocket(listener);
  Engine_Settings().transferTimeout = oldTimeOut;
}

TEST_F(Titles, LocalSiteIsReadInPlace) {
  const std::string site = program_.file("site");
  CreateDirectoryA(site.c_str(), nullptr);
  program_.write("site\\p.htm", "<html><head><title>Local page</title></head></html>");
  SetTitleFetchScope(site);
  int got = 0;
  EXPECT_EQ(Title(site + "\\p.htm", &got), "Local page");
  EXPECT_EQ(got, 1);
  EXPECT_TRUE(program_.exists("site\\p.htm"));
}

TEST_F(Titles, CacheFileRecordWithoutItsLastLineBreakIsLost) {
  // The registration's cache goes to its own file for the while.
  const EngineSettings kept = Engine_Settings();
  // Writes the registration's titles to their own folder before the test changes the settings; the
  // load at the end brings them back.
  TitleCache_Save(Engine_DataFolder());
  vxtest::TempFolder dir;
  const std::string data = dir.path() + "\\";
  Engine_Settings().titleCacheSize = 10;
  Engine_Settings().titleCacheLifespan = 3600;
  const unsigned long later = static_cast<unsigned long>(time(nullptr)) + 600;
  dir.write("title.wdb", "http://h/a\r\r\nA\r\r\n" + std::to_string(later) + "\r\r\nhttp://h/b\r\r\nB\r\r\n" +
                             std::to_string(later));
  TitleCache_Load(data);
  std::string title;
  EXPECT_EQ(TitleCache_Lookup("http://h/a", title), 1);
  EXPECT_EQ(title, "A");
  EXPECT_EQ(TitleCache_Lookup("http://h/b", title), 0);
  // A null title is stored as "none" and shows up in the file as an empty title line.
  TitleCache_Store("http://h/c", nullptr);
  TitleCache_Save(data);
  const std::string saved = dir.read("title.wdb");
  EXPECT_EQ(saved.rfind("http://h/a\r\r\nA\r\r\n", 0), 0u) << saved;
  EXPECT_NE(saved.find("http://h/c\r\r\n\r\r\n"), std::string::npos);
  // Size 0: no cache at all.
  Engine_Settings().titleCacheSize = 0;
  TitleCache_Load(data);
  TitleCache_Store("http://h/d", "D");
  EXPECT_EQ(TitleCache_Lookup("http://h/a", title), 0);
  Engine_Settings() = kept;
  // The settings must be back before this load: under size 0 it would leave the cache without any
  // title.
  TitleCache_Load(Engine_DataFolder());
}

TEST_F(Titles, CacheFileLinesCutAtAnyLineBreakAndAt299Bytes) {
  const EngineSettings kept = Engine_Settings();
  TitleCache_Save(Engine_DataFolder());
  Engine_Settings().titleCacheSize = 10;
  Engine_Settings().titleCacheLifespan = 3600;
  const std::string later = std::to_string(static_cast<unsigned long>(time(nullptr)) + 600);
  // One line keeps at most 299 bytes. Each sample is exactly that long or longer, and the longer
  // ones begin with the same letters, so the look-ups can show where the cut falls.
  const std::string k299(299, 'k'), k400(400, 'k'), t299(299, 't'), t350(350, 't');
  struct Found {
    std::string key;
    bool found;
    std::string title;
  };
  // The rest of a cut line must be dropped up to its LF. Read as the next line, it would shift the
  // later fields by one, and the title would be taken for an expiry time. A key of exactly 299
  // bytes tests the border: its LF comes after a full piece and must not count as an empty title
  // line.
  struct Case {
    const char* what;
    std::string file;
    std::vector<Found> lookups;
  } cases[] = {
      {"CR CR LF", "a\r\r\nA\r\r\n" + later + "\r\r\nb\r\r\nB\r\r\n" + later + "\r\r\n",
       {{"a", true, "A"}, {"b", true, "B"}}},
      {"CR LF", "a\r\nA\r\n" + later + "\r\nb\r\nB\r\n" + later + "\r\n", {{"a", true, "A"}, {"b", true, "B"}}},
      {"LF", "a\nA\n" + later + "\nb\nB\n" + later + "\n", {{"a", true, "A"}, {"b", true, "B"}}},
      {"last line without a break", "a\nA\n" + later + "\nb\nB\n" + later, {{"a", true, "A"}, {"b", false, ""}}},
      {"long key cut, its rest dropped", k400 + "\r\nA\r\n" + later + "\r\nb\r\nB\r\n" + later + "\r\n",
       {{k299, true, "A"}, {k400, false, ""}, {"b", true, "B"}}},
      {"long title cut", "a\r\n" + t350 + "\r\n" + later + "\r\n", {{"a", true, t299}}},
      {"key filling a piece, then LF", k299 + "\nA\n" + later + "\n", {{k299, true, "A"}}},
      {"a lone CR ends the text, the rest to LF dropped", "a\rjunk\r\nA\r\n" + later + "\r\n",
       {{"a", true, "A"}, {"junk", false, ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vxtest::TempFolder dir;
    const std::string data = dir.path() + "\\";
    dir.write("title.wdb", c.file);
    TitleCache_Load(data);
    for (const Found& f : c.lookups) {
      std::string title;
      EXPECT_EQ(TitleCache_Lookup(f.key, title), f.found ? 1 : 0) << f.key.size() << " bytes: " << f.key.substr(0, 8);
      EXPECT_EQ(title, f.title);
    }
    TitleCache_Save("");
  }
  Engine_Settings() = kept;
  TitleCache_Load(Engine_DataFolder());
}

TEST_F(Titles, CacheFileWrittenWhenItsBytesChange) {
  const EngineSettings kept = Engine_Settings();
  TitleCache_Save(Engine_DataFolder());
  Engine_Settings().titleCacheSize = 10;
  Engine_Settings().titleCacheLifespan = 3600;
  const std::string later = std::to_string(static_cast<unsigned long>(time(nullptr)) + 600);
  const std::string stored = "http://h/a\r\r\nA\r\r\n" + later + "\r\r\n";
  // In the last case the "x" after the record is a line without a break. It is dropped on loading,
  // so the cache's bytes differ from the file's and the file is written although no title was
  // added.
  struct Case {
    const char* what;
    const char* file;     // title.wdb before the load; null: none
    const char* added;    // a title stored after the load
    bool otherFolder;     // saved to another folder than it was loaded from
    bool rewritten;
  } cases[] = {
      {"as loaded", "", nullptr, false, false},
      {"a title stored", "", "B", false, true},
      {"another folder", "", nullptr, true, true},
      {"no file before", nullptr, nullptr, false, true},
      {"lines dropped on loading", "x", nullptr, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vxtest::TempFolder dir, other;
    const std::string data = dir.path() + "\\", otherData = other.path() + "\\";
    if (c.file) dir.write("title.wdb", stored + c.file);
    const uint64_t before = enginetest::FileIdentity(dir.file("title.wdb"));
    TitleCache_Load(data);
    if (c.added) TitleCache_Store("http://h/b", c.added);
    TitleCache_Save(c.otherFolder ? otherData : data);
    const std::string saved = c.otherFolder ? other.read("title.wdb") : dir.read("title.wdb");
    // The identity is compared only in the folder the cache was loaded from; for another folder
    // the text checks below show that the file was written.
    if (!c.otherFolder) {
      EXPECT_EQ(enginetest::FileIdentity(dir.file("title.wdb")) != before, c.rewritten);
    }
    // Whatever was skipped, the file holds what the cache held.
    EXPECT_EQ(saved.rfind(stored, 0) == 0, c.file != nullptr) << saved;
    EXPECT_EQ(saved.find("http://h/b\r\r\nB\r\r\n") != std::string::npos, c.added != nullptr) << saved;
    EXPECT_EQ(saved.find('x'), std::string::npos) << saved;
  }
  Engine_Settings() = kept;
  TitleCache_Load(Engine_DataFolder());
}

}  // namespace

namespace {

std::string AllPages(const std::string& folder) {
  std::string all;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*.htm*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return all;
  do {
    HANDLE h = CreateFileA((folder + "\\" + found.cFileName).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    char buf[65536];
    DWORD got = 0;
    while (h != INVALID_HANDLE_VALUE && ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) all.append(buf, got);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return all;
}

// A whole report over a log of the site's pages, as the module runs it;
// the report's pages as one text.
std::string Report(vxtest::TempFolder& program, const std::string& home, const std::string& log,
                   const std::string& name) {
  AnalysisProfile* profile = AnalysisProfile_New();
  snprintf(profile->Description, sizeof profile->Description, "%s", "Titles");
  snprintf(profile->HomePageBaseDir, sizeof profile->HomePageBaseDir, "%s", home.c_str());
  snprintf(profile->HomePageDefaults, sizeof profile->HomePageDefaults, "%s", "index.html");
  ServerList_AddServer(&profile->Servers, "", log.c_str(), "", "");
  // The report takes the home site from the profile file.
  EXPECT_EQ(RIR_CreateCyberEntry(profile), 0);
  const std::string file = std::string(profile->szFileName) + "." + profile->szFileExt;
  FileInfo_AddServerList(nullptr, profile->szFileName, "", &profile->Servers, &profile->LogSources, TRUE, nullptr);
  uint16_t count = 0;
  HGLOBAL sections = enginetest::AllTemplateSections(program, &count);
  const std::string folder = program.file(name);
  CreateDirectoryA(folder.c_str(), nullptr);
  WORD status = 0;
  ReportSession* session =
      RIR_Cre8Report(nullptr, profile, file.c_str(), "Titles", (folder + "\\site.htm").c_str(), 76, 0, 0, 0x7FFFFFFF,
                     REPORT_KIND_ANALYSIS, 0, "(Default)", "english", "Titles", sections, count, 0, &status);
  // Stays empty when the session was not created or the summary failed; the caller's check for a
  // non-empty report catches both.
  std::string pages;
  if (session) {
    // One call does a part of the work and may ask to be called again. The limit of 100000 calls
    // ends the loop if the analysis never does.
    for (int k = 0; k < 100000 && RIR_PeekReport(session, nullptr, nullptr) == REPORT_PEEK_AGAIN; ++k) {
    }
    if (RIR_DoSummary(session, Peek, PumpStatus)) pages = AllPages(folder);
    RIR_CloseReport(session, &status);
    RemoteADT_CloseReport(profile);
  }
  if (sections) GlobalFree(sections);
  AnalysisProfile_Free(profile);
  return pages;
}

TEST_F(Titles, ReportNamesThePagesOfTheSiteByTheirTitles) {
  Site site;
  std::string lines;
  // A whole multiple of 86400, so the log starts at midnight UTC; the six page lines follow a
  // minute apart, each from its own visitor address.
  const time_t day = 1709510400;
  const char* const pages[] = {"/a.html", "/b.html", "/a.html", "/index.html", "/b.html", "/a.html"};
  for (int i = 0; i < 6; ++i) lines += enginetest::ClfLine("10.0.0." + std::to_string(i + 1), day + i * 60, pages[i]);
  // Log lines naming a page of another host and a local file.
  lines += enginetest::ClfLine("10.0.0.9", day + 400, "http://localhost:1/elsewhere.html");
  lines += enginetest::ClfLine("10.0.0.9", day + 460, "file:///C:/windows/win.html");
  const std::string log = program_.write("site.log", lines);
  // The site is reached through a proxy on 127.0.0.1: page addresses in a
  // report carry no port.
  EngineSettings& settings = Engine_Settings();
  const EngineSettings kept = settings;
  settings.proxyEnable = 1;
  // substr(17) skips scheme, host and colon, 7 + 9 + 1 characters, and leaves the port of the test
  // site.
  snprintf(settings.httpProxy, sizeof settings.httpProxy, "127.0.0.1:%s", site.home().substr(17).c_str());
  settings.proxyResolved = false;
  InitGSWLibrary(1, nullptr);
  const std::string first = Report(program_, "http://127.0.0.1", log, "report1");
  ASSERT_FALSE(first.empty());
  EXPECT_NE(first.find("Page A of the site"), std::string::npos);
  EXPECT_NE(first.find("Second page"), std::string::npos);
  // The test fixes no exact number of fetches, only a minimum of two, so the second report is
  // compared with this count: one more request would mean a title that the cache did not serve.
  const size_t fetched = site.requests();
  EXPECT_GE(fetched, 2u);
  for (size_t i = 0; i < fetched; ++i) {
    EXPECT_EQ(site.request(i).find("elsewhere"), std::string::npos) << site.request(i);
    EXPECT_EQ(site.request(i).find("win.html"), std::string::npos) << site.request(i);
  }

  // The second report takes every title from the cache.
  const std::string second = Report(program_, "http://127.0.0.1", log, "report2");
  EXPECT_NE(second.find("Page A of the site"), std::string::npos);
  EXPECT_EQ(site.requests(), fetched);
  FreeGSWLibrary(1);
  settings = kept;
}

}  // namespace

namespace {

// 32 lower-case hexadecimal digits. The cases below change the length by one or the letter case to
// show that other forms are not taken as a view.
constexpr char kView[] = "0123456789abcdef0123456789abcdef";

TEST_F(Titles, DominoViewsAreNamedFromTheNavigatorPageOnce) {
  std::atomic<int> asked{0};
  vxtest::LoopbackServer nav(
      [&](SOCKET s) {
        std::string request = vxtest::LoopbackServer::receive(s);
        ++asked;
        // The server sends this page whatever is asked. The link's address contains the view's
        // digits, and its text is the name that ends up in the result.
        std::string body = "<html><body><a href=\"/db.nsf/" + std::string(kView) +
                           "?OpenView\">Sales By Region</a></body></html>";
        vxtest::LoopbackServer::send_all(
            s, "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
      },
      16);
  const std::string home = "http://127.0.0.1:" + std::to_string(nav.port());
  SetTitleFetchScope(home);
  std::string out;
  const std::string url = home + "/db.nsf/" + kView + "?OpenView";
  ResolveDominoView(url.c_str(), out, PumpStatus);
  // The 32 digits give way to the link text in small letters, with plus signs for spaces and set
  // in bold; the part from the question mark on stays.
  EXPECT_EQ(out, home + "/db.nsf/<B>sales+by+region</B>?OpenView");
  ResolveDominoView(url.c_str(), out, PumpStatus);
  EXPECT_EQ(out, home + "/db.nsf/<B>sales+by+region</B>?OpenView");
  EXPECT_EQ(asked.load(), 1);

  // Left as they are, without a fetch.
  const std::string upper = home + "/db.nsf/0123456789ABCDEF0123456789ABCDEF";
  // substr(1) drops the first digit: 31 are too few, and the 33 of the next line are too many.
  const std::string shortId = home + "/db.nsf/" + std::string(kView).substr(1);
  const std::string longId = home + "/db.nsf/" + kView + "0";
  const std::string https = "https://127.0.0.1:" + std::to_string(nav.port()) + "/db.nsf/" + kView;
  const std::string elsewhere = std::string("http://127.0.0.1:1/db.nsf/") + kView;
  for (const std::string& u : {upper, shortId, longId, https, elsewhere, std::string("/db.nsf/") + kView}) {
    ResolveDominoView(u.c_str(), out, PumpStatus);
    EXPECT_EQ(out, u);
  }
  SetPageTitlesOff(true);
  ResolveDominoView(url.c_str(), out, PumpStatus);
  EXPECT_EQ(out, url);
  EXPECT_EQ(asked.load(), 1);
}

std::vector<std::string> g_shown;
void WINAPI RecordShown(HWND, const char* caption, const char* text, UINT, UINT, BOOL) {
  g_shown.push_back(std::string(caption ? caption : "") + ": " + (text ? text : ""));
}

// Without WinINet a view keeps its address; the client's error display (the
// scheduler log of an unattended run) hears of it once, and no box waits.
TEST_F(Titles, AMissingWinInetGoesToTheErrorDisplayOnce) {
  const std::string home = "http://127.0.0.1:1";
  SetTitleFetchScope(home);
  // A database that the Domino test does not name, so no remembered view can answer and the
  // library is really needed.
  const std::string url = home + "/other.nsf/" + kView;
  DominoViews_UseWinInetLibrary((program_.path() + "\\NOWININET.DLL").c_str());
  RIR_DISPLAY_ERROR_PROC kept = glpfnDisplayReportError;
  glpfnDisplayReportError = RecordShown;
  g_shown.clear();
  vxtest::MessageBoxCatcher boxes;
  std::string out;
  // Two calls and one expected message: the second must stay silent. The address comes back
  // unchanged both times.
  for (int i = 0; i < 2; ++i) {
    ResolveDominoView(url.c_str(), out, PumpStatus);
    EXPECT_EQ(out, url);
  }
  glpfnDisplayReportError = kept;
  DominoViews_UseWinInetLibrary(nullptr);
  EXPECT_TRUE(boxes.boxes().empty());
  EXPECT_EQ(g_shown, std::vector<std::string>{"Vexlanes: Unable to load WININET.DLL"});
}

}  // namespace
