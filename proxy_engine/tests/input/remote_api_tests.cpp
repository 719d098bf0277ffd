// Remote proxy logs and the network helpers through Brokkan's exports
// alone, bound with GetProcAddress as the proxy module binds them: a .prx
// profile whose log is on an FTP server (pyftpdlib on 127.0.0.1, started by
// a ctest fixture, see libs/ftp4w32/tests/ftp_test_server.py) or on an HTTP
// server of the test's own, including servers that cut, stall, lie about a
// size or redirect; RIR_GetFTPDirectory; RIR_HTTP_Get.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "brokkan_profile.h"
#include "brokkan_register.h"
#include "brokkan_url.h"
#include "quillan_ini.h"
#include "vx_testkit.h"

namespace {

constexpr size_t kErrorTextLen = 104;  // RIR_GetURLErrMsg's buffer

std::string Ini(const char* key) {
  char buf[300] = {};
  GetPrivateProfileStringA("server", key, "", buf, sizeof buf, FTP_STATE_FILE);
  return buf;
}
std::string FtpRoot() { return Ini("root") + "\\"; }
std::string FtpUrl(const char* port_key, const std::string& path) {
  return "ftp://127.0.0.1:" + Ini(port_key) + path;
}

void Write(const std::string& path, const std::string& bytes) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
  DWORD put = 0;
  WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
  CloseHandle(h);
}

std::string Read(const std::string& path) {
  std::string out;
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return "<missing>";
  char buf[65536];
  DWORD got = 0;
  while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) out.append(buf, got);
  CloseHandle(h);
  return out;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Squid native lines, one a second from t on, each naming its tag.
std::string ProxyLog(int n, const std::string& tag, long t = 1709510400) {
  std::string out;
  char line[200];
  for (int i = 0; i < n; ++i) {
    snprintf(line, sizeof line, "%ld.%03d    %d 10.0.0.%d TCP_MISS/200 %d GET http://www.example.com/%s/%d.html - "
             "DIRECT/192.0.2.1 text/html\n", t + i, i % 1000, 10 + i % 90, 1 + i % 50, 500 + i, tag.c_str(), i);
    out += line;
  }
  return out;
}

// Comma-layout lines (23 fields) with day-first dates, one an hour from
// hour 0 of day `first` to day `last` of May 2024 (local time).
std::string DayFirstLog(int first, int last) {
  std::string out;
  char line[400];
  for (int day = first; day <= last; ++day) {
    for (int hour = 0; hour < 24; ++hour) {
      snprintf(line, sizeof line,
               "10.0.0.%d, -, Agent/1.0, N, %02d/05/24, %02d:00:00, w3proxy, PROXY01, -, www.example.com, "
               "192.0.2.1, 80, 12, 300, %d, http, TCP, GET, http://www.example.com/%d/%d.html, text/html, -, "
               "Inet, 200\r\n",
               1 + hour, day, hour, 1000 + hour, day, hour);
      out += line;
    }
  }
  return out;
}

time_t LocalMay2024(int day, int hour) {
  struct tm tm {};
  tm.tm_year = 124;
  tm.tm_mon = 4;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_isdst = -1;
  return mktime(&tm);
}

// Marks a file as old, so that a fetch in a later run shows.
void MakeOld(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
  FILETIME old{0, 30000000};
  SetFileTime(h, nullptr, nullptr, &old);
  CloseHandle(h);
}
bool IsOld(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  return GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) &&
         data.ftLastWriteTime.dwHighDateTime == 30000000;
}

template <typename F>
void Bind(HMODULE dll, F& f, const char* name) {
  f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
  EXPECT_NE(f, nullptr) << name;
}

// Brokkan loaded from the product tree with a program folder of its own (a
// small DLL placed there is the module handle registration gets) that holds
// the FTP library, registered once for the whole suite.
struct Brokkan {
  Brokkan() {
    const std::string anchor = program.file("anchor.dll");
    CopyFileA(vxtest::test_bin_file("fake_ftp\\FTP4W32.DLL").c_str(), anchor.c_str(), FALSE);
    CopyFileA(vxtest::product_file("FTP4W32.DLL").c_str(), program.file("FTP4W32.DLL").c_str(), FALSE);
    // Hostile servers stall: the transfer time-out is short.
    CreateDirectoryA(program.file("vxm_prox").c_str(), nullptr);
    WritePrivateProfileStringA("Defaults", "TransferTimeout", "3", program.file("vxm_prox\\vxm_prox.ini").c_str());
    anchor_ = LoadLibraryA(anchor.c_str());
    dll = LoadLibraryExA(vxtest::product_file("Brokkan.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    Bind(dll, Register, "RIR_Register");
    Bind(dll, DeRegister, "RIR_DeRegister");
    Bind(dll, GetDatfilesPath, "RIR_GetDatfilesPath");
    Bind(dll, OpenURL, "RIR_OpenURL");
    Bind(dll, PeekURL, "RIR_PeekURL");
    Bind(dll, DonePercent, "RIR_GetURLDonePercent");
    Bind(dll, CloseURL, "RIR_CloseURL");
    Bind(dll, CloseFTP, "RIR_CloseFTP");
    Bind(dll, FreeURL, "RIR_FreeURL");
    Bind(dll, ErrMsg, "RIR_GetURLErrMsg");
    Bind(dll, GetFTPDirectory, "RIR_GetFTPDirectory");
    Bind(dll, HttpGet, "RIR_HTTP_Get");
    Bind(dll, NewProfile, "ProxyProfile_New");
    Bind(dll, FreeProfile, "ProxyProfile_Free");
    Bind(dll, CreateProfile, "CreateProxyProfile");
    Bind(dll, UpdateProfile, "UpdateProxyProfile");
    Bind(dll, ProfilePath, "BuildProxyProfileFilename");
    Bind(dll, ReadProfile, "ReadProxyProfile");
    // Bound by the module too, though these tests drive them through others.
    for (const char* name : {"URLWndProc", "HttpGetWndProc", "RIR_Cre8URL", "RIR_DeleteTempZIPFiles"}) {
      FARPROC bound = nullptr;
      Bind(dll, bound, name);
    }
    DWORD network = 0;
    if (Register) slot = Register(60, 4242, nullptr, &network, anchor_, GetModuleHandleA(nullptr), 0, nullptr, nullptr);
    networkWord = network;
    char data[MAX_PATH] = "";
    if (GetDatfilesPath) GetDatfilesPath(data);
    datfiles = data;
  }
  ~Brokkan() {
    if (slot >= 0) DeRegister(slot);
    FreeLibrary(dll);
    FreeLibrary(anchor_);
  }

  vxtest::TempFolder program;
  HMODULE anchor_ = nullptr, dll = nullptr;
  short slot = -1;
  DWORD networkWord = 0;
  std::string datfiles;
  decltype(&::RIR_Register) Register = nullptr;
  decltype(&::RIR_DeRegister) DeRegister = nullptr;
  void(WINAPI* GetDatfilesPath)(char*) = nullptr;
  decltype(&::RIR_OpenURL) OpenURL = nullptr;
  WORD(WINAPI* PeekURL)() = nullptr;
  WORD(WINAPI* DonePercent)(HGLOBAL) = nullptr;
  decltype(&::RIR_CloseURL) CloseURL = nullptr;
  decltype(&::RIR_CloseFTP) CloseFTP = nullptr;
  decltype(&::RIR_FreeURL) FreeURL = nullptr;
  void(WINAPI* ErrMsg)(char*) = nullptr;
  decltype(&::RIR_GetFTPDirectory) GetFTPDirectory = nullptr;
  int(WINAPI* HttpGet)(const char*, const char*, const char*, const char*, const char*, const char*, HWND,
                       UINT) = nullptr;
  decltype(&::ProxyProfile_New) NewProfile = nullptr;
  decltype(&::ProxyProfile_Free) FreeProfile = nullptr;
  decltype(&::CreateProxyProfile) CreateProfile = nullptr;
  decltype(&::UpdateProxyProfile) UpdateProfile = nullptr;
  decltype(&::BuildProxyProfileFilename) ProfilePath = nullptr;
  decltype(&::ReadProxyProfile) ReadProfile = nullptr;
};

Brokkan* g_engine = nullptr;

class Remote : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { g_engine = new Brokkan; }
  static void TearDownTestSuite() {
    delete g_engine;
    g_engine = nullptr;
  }
  void SetUp() override {
    ASSERT_GE(e.slot, 0);
    ASSERT_EQ(e.networkWord, 1u);
    window_ = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    for (ProxyProfile* p : profiles_) e.FreeProfile(p);
    DestroyWindow(window_);
  }

  // A profile saved to the data folder as the module saves a new one; its
  // file name ("name.prx") to *file.
  ProxyProfile* Profile(const std::string& path, const std::string& user, const std::string& password, UINT32 mode,
                        std::string* file) {
    ProxyProfile* p = e.NewProfile();
    profiles_.push_back(p);
    snprintf(p->LogFilePath, sizeof p->LogFilePath, "%s", path.c_str());
    snprintf(p->LogFileUsername, sizeof p->LogFileUsername, "%s", user.c_str());
    snprintf(p->LogFilePassword, sizeof p->LogFilePassword, "%s", password.c_str());
    p->IncrementalUpdate = mode;
    EXPECT_EQ(e.CreateProfile(p), 0);
    *file = std::string(p->name) + "." + p->extension;
    return p;
  }

  // The module's fetch before a report: RIR_CloseURL's answer, or 0xFFFF
  // when the transfer did not start (the module then takes the log as not
  // available); *ended tells whether the fetch ended by itself.
  WORD Fetch(const std::string& file, ProxyProfile* profile, bool* ended = nullptr) {
    HGLOBAL handle = nullptr;
    if (ended) *ended = true;
    if (e.OpenURL(window_, file.c_str(), &handle) != 0) {
      profile->logReady = 0;
      return 0xFFFF;
    }
    const DWORD start = GetTickCount();
    bool done = false;
    while (!(done = e.PeekURL() != 0) && GetTickCount() - start < 60000) {
      e.DonePercent(handle);
      vxtest::pump_messages(20);
    }
    if (ended) *ended = done;
    return e.CloseURL(window_, handle, profile);
  }

  std::string Error() {
    char text[kErrorTextLen] = "";
    e.ErrMsg(text);
    return text;
  }
  std::string Copies(const std::string& file) const {
    return e.datfiles + file.substr(0, file.find('.')) + ".ftp\\";
  }

  Brokkan& e = *g_engine;
  HWND window_ = nullptr;
  std::vector<ProxyProfile*> profiles_;
};

TEST_F(Remote, FtpFetchesThreeLogsThenOnlyTheFourthThatAppeared) {
  ASSERT_FALSE(Ini("port").empty()) << "FTP servers not started";
  const std::string dir = FtpRoot() + "px1";
  CreateDirectoryA(dir.c_str(), nullptr);
  for (int k = 1; k <= 3; ++k) Write(dir + "\\squid" + std::to_string(k) + ".log", ProxyLog(30 * k, "a"));
  Write(dir + "\\readme.txt", "not a log\n");
  std::string file;
  ProxyProfile* p = Profile(FtpUrl("port", "/px1/*.log"), Ini("user"), Ini("password"), 1, &file);

  ASSERT_EQ(Fetch(file, p), 0) << Error();
  EXPECT_EQ(p->logReady, 1);
  EXPECT_EQ(Error(), "");
  for (int k = 1; k <= 3; ++k) {
    const std::string copy = Copies(file) + "squid" + std::to_string(k) + ".log";
    EXPECT_EQ(Read(copy), Read(dir + "\\squid" + std::to_string(k) + ".log")) << k;
    MakeOld(copy);
  }
  EXPECT_EQ(GetFileAttributesA((Copies(file) + "readme.txt").c_str()), INVALID_FILE_ATTRIBUTES);

  Write(dir + "\\squid4.log", ProxyLog(7, "d"));
  ASSERT_EQ(Fetch(file, p), 0) << Error();
  for (int k = 1; k <= 3; ++k) EXPECT_TRUE(IsOld(Copies(file) + "squid" + std::to_string(k) + ".log")) << k;
  EXPECT_EQ(Read(Copies(file) + "squid4.log"), ProxyLog(7, "d"));
  e.FreeURL(p);
}

// Fetched logs whose names are not in time order and whose dates read only
// day first: the profile learns the order (and keeps it in its file), and
// its span runs from the earliest log's first line to the latest's last.
TEST_F(Remote, FetchedLogsAreReadInTheirDateOrder) {
  ASSERT_FALSE(Ini("port").empty());
  const std::string dir = FtpRoot() + "px-order";
  CreateDirectoryA(dir.c_str(), nullptr);
  Write(dir + "\\c1.log", DayFirstLog(14, 20));
  Write(dir + "\\c2.log", DayFirstLog(2, 7));
  Write(dir + "\\c3.log", DayFirstLog(8, 13));
  std::string file;
  ProxyProfile* p = Profile(FtpUrl("port", "/px-order/*.log"), Ini("user"), Ini("password"), 0, &file);
  ASSERT_EQ(p->LogFileFormat, 0u);

  ASSERT_EQ(Fetch(file, p), 0) << Error();
  EXPECT_EQ(p->logReady, 1);
  EXPECT_EQ(p->LogFileFormat, static_cast<UINT32>(PROXY_DATE_DMY));
  EXPECT_EQ(p->firstLogTime, LocalMay2024(2, 0));
  EXPECT_EQ(p->lastLogTime, LocalMay2024(20, 23));
  ProxyProfile* saved = e.NewProfile();
  profiles_.push_back(saved);
  ASSERT_TRUE(e.ReadProfile((e.datfiles + file).c_str(), saved, 0));
  EXPECT_EQ(saved->LogFileFormat, static_cast<UINT32>(PROXY_DATE_DMY));
  e.FreeURL(p);
}

// A server that cuts the file and says it is whole (the size it listed is a
// lie), one that refuses it and one that stalls: the run's copies are not
// analysed, the last good copy stays, and the next run fetches it again.
TEST_F(Remote, FtpSpoiltTransferIsNotAnalysedAndFetchedAgain) {
  ASSERT_FALSE(Ini("port").empty());
  const struct {
    const char* marker;
    const char* text;
  } cases[] = {{".cut", "FTP transfer was cut short."},
               {".refuse", "Server can not open file."},
               {".stall", "FTP Timeout occured."}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.marker);
    const std::string site = "px-spoilt" + std::to_string(++n), dir = FtpRoot() + site;
    CreateDirectoryA(dir.c_str(), nullptr);
    Write(dir + "\\a.log", ProxyLog(40, "a"));
    std::string file;
    ProxyProfile* p = Profile(FtpUrl("port", "/" + site + "/a.log"), Ini("user"), Ini("password"), 1, &file);
    ASSERT_EQ(Fetch(file, p), 0) << Error();
    const std::string good = Read(Copies(file) + "a.log");

    Write(dir + "\\a.log", ProxyLog(40, "a") + ProxyLog(20, "b", 1709520000));
    Write(dir + "\\a.log" + c.marker, "");
    bool ended = false;
    EXPECT_EQ(Fetch(file, p, &ended), 0xFFFF);
    EXPECT_TRUE(ended);
    EXPECT_EQ(p->logReady, 0);
    EXPECT_TRUE(Contains(Error(), c.text)) << Error();
    EXPECT_EQ(Read(Copies(file) + "a.log"), good);

    DeleteFileA((dir + "\\a.log" + c.marker).c_str());
    ASSERT_EQ(Fetch(file, p), 0) << Error();
    EXPECT_EQ(p->logReady, 1);
    EXPECT_EQ(Read(Copies(file) + "a.log"), Read(dir + "\\a.log"));
  }
}

TEST_F(Remote, SecondOpenWhileATransferRunsIsRefused) {
  ASSERT_FALSE(Ini("slow_port").empty());
  const std::string dir = FtpRoot() + "px-slow";
  CreateDirectoryA(dir.c_str(), nullptr);
  Write(dir + "\\big.log", ProxyLog(20000, "big"));  // about 2 MB at 256 KB/s
  std::string slow, other;
  ProxyProfile* p = Profile(FtpUrl("slow_port", "/px-slow/big.log"), Ini("user"), Ini("password"), 0, &slow);
  Profile(FtpUrl("port", "/px-slow/big.log"), Ini("user"), Ini("password"), 0, &other);
  HGLOBAL first = nullptr, second = nullptr;
  ASSERT_EQ(e.OpenURL(window_, slow.c_str(), &first), 0) << Error();
  EXPECT_EQ(e.PeekURL(), 0);
  EXPECT_EQ(e.OpenURL(window_, other.c_str(), &second), 0xFFFF);
  EXPECT_EQ(second, nullptr);
  // Closed while it runs: the copy is not whole and is not offered.
  EXPECT_EQ(e.CloseURL(window_, first, p), 0xFFFF);
  EXPECT_EQ(p->logReady, 0);
  EXPECT_EQ(GetFileAttributesA((Copies(slow) + "big.log").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(Remote, LocalLogNeedsNoTransfer) {
  const std::string log = e.program.write("local.log", ProxyLog(3, "l"));
  std::string file, missing;
  ProxyProfile* p = Profile(log, "", "", 0, &file);
  ProxyProfile* gone = Profile(e.program.file("gone.log"), "", "", 0, &missing);
  EXPECT_EQ(Fetch(file, p), 0);
  EXPECT_EQ(p->logReady, 1);
  EXPECT_EQ(Fetch(missing, gone), 0xFFFF);
  EXPECT_EQ(gone->logReady, 0);
  HGLOBAL handle = nullptr;
  EXPECT_EQ(e.OpenURL(window_, "..\\x.prx", &handle), 0xFFFF);
  EXPECT_EQ(e.OpenURL(window_, "nothing.prx", &handle), 0xFFFF);
}

// ---- HTTP ---------------------------------------------------------------

// A web server with one log; ranges get 206 answers. It can cut its next
// answer (its Content-Length a lie) or redirect elsewhere.
class LogServer {
 public:
  LogServer()
      : server_([this](SOCKET s) {
          const std::string request = vxtest::LoopbackServer::receive(s);
          std::string answer;
          {
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(request);
            answer = Answer(request);
          }
          vxtest::LoopbackServer::send_all(s, answer);
        }, 32) {}
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(server_.port()) + path;
  }
  void set_log(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    log_ = text;
  }
  void cut_next() {
    std::lock_guard<std::mutex> lock(mutex_);
    cut_ = true;
  }
  void redirect_to(const std::string& location) {
    std::lock_guard<std::mutex> lock(mutex_);
    redirect_ = location;
  }
  std::vector<std::string> requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

 private:
  std::string Answer(const std::string& request) {
    if (!redirect_.empty()) return "HTTP/1.0 302 Found\r\nLocation: " + redirect_ + "\r\nContent-Length: 0\r\n\r\n";
    if (request.rfind("GET /logs/access.log ", 0) != 0) return "HTTP/1.0 404 Not Found\r\n\r\n";
    size_t first = 0, last = log_.size() - 1;
    const size_t range = request.find("Range: bytes=");
    std::string head;
    if (range == std::string::npos) {
      head = "HTTP/1.0 200 OK\r\n";
    } else {
      first = strtoul(request.c_str() + range + 13, nullptr, 10);
      const char* dash = strchr(request.c_str() + range + 13, '-');
      if (dash && isdigit(static_cast<unsigned char>(dash[1]))) last = strtoul(dash + 1, nullptr, 10);
      if (last >= log_.size()) last = log_.size() - 1;
      if (first > last) return "HTTP/1.0 416 Range Not Satisfiable\r\n\r\n";
      head = "HTTP/1.0 206 Partial Content\r\nContent-Range: bytes " + std::to_string(first) + "-" +
             std::to_string(last) + "/" + std::to_string(log_.size()) + "\r\n";
    }
    const std::string body = log_.substr(first, last - first + 1);
    head += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    if (cut_) {
      cut_ = false;
      return head + body.substr(0, body.size() / 2);
    }
    return head + body;
  }

  std::mutex mutex_;
  std::string log_, redirect_;
  bool cut_ = false;
  std::vector<std::string> requests_;
  vxtest::LoopbackServer server_;
};

TEST_F(Remote, HttpLogThatGrewIsAppendedAndOneReplacedIsRebuilt) {
  LogServer server;
  const std::string first = ProxyLog(100, "h");
  server.set_log(first);
  std::string file;
  ProxyProfile* p = Profile(server.url("/logs/access.log"), "site", "pw", 1, &file);
  ASSERT_EQ(Fetch(file, p), 0) << Error();
  EXPECT_EQ(Read(Copies(file) + "access.log"), first);
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_TRUE(Contains(server.requests()[0], "Authorization: Basic c2l0ZTpwdw==\r\n"));

  // It grew: only its tail (from the old size less 1024) is asked for.
  const std::string grown = first + ProxyLog(30, "g", 1709600000);
  server.set_log(grown);
  ASSERT_EQ(Fetch(file, p), 0) << Error();
  EXPECT_TRUE(Contains(server.requests().back(), "Range: bytes=" + std::to_string(first.size() - 1024) + "-\r\n"));
  EXPECT_EQ(Read(Copies(file) + "access.log"), grown);

  // It was replaced by another, longer log: the copy is rebuilt whole.
  const std::string other = ProxyLog(160, "other", 1709700000);
  server.set_log(other);
  ASSERT_EQ(Fetch(file, p), 0) << Error();
  EXPECT_EQ(Read(Copies(file) + "access.log"), other);

  // An answer cut short under a Content-Length that promised more: not
  // analysed, the last good copy stays, and the next run is whole.
  server.set_log(other + ProxyLog(10, "z", 1709800000));
  server.cut_next();
  EXPECT_EQ(Fetch(file, p), 0xFFFF);
  EXPECT_EQ(p->logReady, 0);
  EXPECT_EQ(Read(Copies(file) + "access.log"), other);
  ASSERT_EQ(Fetch(file, p), 0) << Error();
  EXPECT_EQ(Read(Copies(file) + "access.log"), other + ProxyLog(10, "z", 1709800000));
}

// A web server whose every answer misbehaves in a way drawn from a fixed
// seed: it refuses, stalls, cuts the log short, or lies about its length,
// status or header. However it answers, the fetch ends within its time-out,
// and a log is taken as ready only when what arrived is the whole log the
// server declared (never a part of it, never more).
enum class Misbehaviour { Good, NoLength, Cut, HangUp, Refused, Garbled, EndlessHead, ShortLength, BadLength,
                          WrongRange, Stall, Count };

struct Drawn {
  std::string answer;
  bool stall = false;
};

Drawn Answer(Misbehaviour m, const std::string& log, uint32_t seed) {
  const std::string length = "Content-Length: " + std::to_string(log.size()) + "\r\n";
  switch (m) {
    case Misbehaviour::Good: return {"HTTP/1.0 200 OK\r\n" + length + "\r\n" + log};
    case Misbehaviour::NoLength: return {"HTTP/1.0 200 OK\r\n\r\n" + log};
    case Misbehaviour::Cut: return {"HTTP/1.0 200 OK\r\n" + length + "\r\n" + log.substr(0, seed % log.size())};
    case Misbehaviour::HangUp: return {""};
    case Misbehaviour::Refused: {
      static const char* const kStatus[] = {"403 Forbidden", "404 Not Found", "500 Internal Server Error",
                                            "401 Unauthorized"};
      return {std::string("HTTP/1.0 ") + kStatus[seed % 4] + "\r\n" + length + "\r\n" + log};
    }
    case Misbehaviour::Garbled: return {"HTPT/9.9 2OO fine\r\n" + length + "\r\n" + log};
    case Misbehaviour::EndlessHead: return {"HTTP/1.0 200 OK\r\nX-Filler: " + std::string(6000 + seed % 4000, 'x')};
    case Misbehaviour::ShortLength:
      return {"HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(seed % log.size()) + "\r\n\r\n" + log};
    case Misbehaviour::BadLength:
      return {std::string("HTTP/1.0 200 OK\r\nContent-Length: ") + (seed % 2 ? "-5" : "99999999999999999999") +
              "\r\n\r\n" + log};
    case Misbehaviour::WrongRange:
      return {"HTTP/1.0 206 Partial Content\r\nContent-Range: bytes 7-3/2\r\n" + length + "\r\n" + log};
    case Misbehaviour::Stall: return {"", true};
    case Misbehaviour::Count: break;
  }
  return {""};
}

TEST_F(Remote, HttpServerThatRefusesStallsCutsOrLiesNeverHandsOverAPartialLog) {
  std::mutex mutex;
  Drawn next;
  vxtest::LoopbackServer server(
      [&](SOCKET s) {
        vxtest::LoopbackServer::receive(s);
        Drawn d;
        {
          std::lock_guard<std::mutex> lock(mutex);
          d = next;
        }
        // Silent until the client gives up (the transfer time-out is 3 s)
        // and hangs up.
        if (d.stall) vxtest::LoopbackServer::receive(s, "never sent", 1 << 20, 15000);
        if (!d.answer.empty()) vxtest::LoopbackServer::send_all(s, d.answer);
      },
      200);
  const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/logs/access.log";
  uint32_t seed = 46;
  const DWORD started = GetTickCount();
  for (int round = 0; round < 3; ++round) {
    for (int k = 0; k < static_cast<int>(Misbehaviour::Count); ++k) {
      const auto m = static_cast<Misbehaviour>(k);
      if (m == Misbehaviour::Stall && round > 0) continue;  // one is enough to show the time-out
      seed = seed * 1103515245u + 12345u;
      const std::string log = ProxyLog(5 + static_cast<int>(seed % 200), "r" + std::to_string(round));
      {
        std::lock_guard<std::mutex> lock(mutex);
        next = Answer(m, log, seed >> 8);
      }
      const std::string trace = "misbehaviour " + std::to_string(k) + ", round " + std::to_string(round);
      SCOPED_TRACE(trace);
      std::string file;
      ProxyProfile* p = Profile(url, "", "", 0, &file);
      bool ended = false;
      const DWORD begun = GetTickCount();
      const WORD answer = Fetch(file, p, &ended);
      EXPECT_TRUE(ended);
      EXPECT_LT(GetTickCount() - begun, 30000u);
      const std::string copy = Read(Copies(file) + "access.log");
      switch (m) {
        case Misbehaviour::Good:
          EXPECT_EQ(answer, 0) << Error();
          EXPECT_EQ(copy, log);
          break;
        case Misbehaviour::NoLength:
        case Misbehaviour::BadLength:
        case Misbehaviour::WrongRange:
          // Nothing to check the body against but the close: all of it, or
          // none.
          if (answer == 0) {
            EXPECT_EQ(copy, log);
          }
          break;
        case Misbehaviour::ShortLength:
          // What the server declared, or nothing.
          if (answer == 0) {
            EXPECT_EQ(copy, log.substr(0, (seed >> 8) % log.size()));
          }
          break;
        default:
          EXPECT_NE(answer, 0) << "a log that did not arrive whole is taken as ready";
          EXPECT_EQ(p->logReady, 0);
          break;
      }
    }
  }
  EXPECT_LT(GetTickCount() - started, 240000u);
}

// The log's server sends the fetch elsewhere: the credentials go nowhere
// but to the host of the profile's URL.
TEST_F(Remote, HttpCredentialsGoOnlyToTheUrlsHost) {
  LogServer elsewhere, server;
  elsewhere.set_log(ProxyLog(5, "e"));
  server.redirect_to(elsewhere.url("/logs/access.log"));
  std::string file;
  ProxyProfile* p = Profile(server.url("/logs/access.log"), "site", "secret", 0, &file);
  EXPECT_EQ(Fetch(file, p), 0xFFFF);
  EXPECT_EQ(p->logReady, 0);
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_TRUE(Contains(server.requests()[0], "Authorization: Basic "));
  EXPECT_TRUE(elsewhere.requests().empty());
}

// ---- RIR_GetFTPDirectory ---------------------------------------------------

TEST_F(Remote, FtpDirectoryWritesBothListingsAndTheServersFolder) {
  ASSERT_FALSE(Ini("port").empty());
  const std::string dir = FtpRoot() + "px-list";
  CreateDirectoryA(dir.c_str(), nullptr);
  Write(dir + "\\one.log", ProxyLog(2, "o"));
  Write(dir + "\\two.log", ProxyLog(3, "t"));
  const std::string host = "127.0.0.1:" + Ini("port");

  char folder[100] = "/px-list/";
  char shortPath[MAX_PATH] = "", longPath[MAX_PATH] = "";
  ASSERT_EQ(e.GetFTPDirectory(host.c_str(), Ini("user").c_str(), Ini("password").c_str(), folder, sizeof folder,
                              shortPath, longPath),
            0)
      << Error();
  EXPECT_STREQ(folder, "/px-list");
  EXPECT_EQ(std::string(shortPath), e.datfiles + "shortdir.ftp");
  EXPECT_EQ(std::string(longPath), e.datfiles + "longdir.ftp");
  const std::string names = Read(shortPath), lines = Read(longPath);
  EXPECT_TRUE(Contains(names, "one.log") && Contains(names, "two.log")) << names;
  EXPECT_FALSE(Contains(names, "rw")) << names;
  EXPECT_TRUE(Contains(lines, "one.log") && Contains(lines, "two.log") && Contains(lines, "rw")) << lines;

  // No folder: the server's current one comes back; no listing asked.
  char current[100] = "";
  DeleteFileA(shortPath);
  ASSERT_EQ(e.GetFTPDirectory(host.c_str(), Ini("user").c_str(), Ini("password").c_str(), current, sizeof current,
                              nullptr, nullptr),
            0);
  EXPECT_STREQ(current, "/");
  EXPECT_EQ(GetFileAttributesA(shortPath), INVALID_FILE_ATTRIBUTES);

  char kept[100] = "/px-list";
  EXPECT_EQ(e.GetFTPDirectory(host.c_str(), Ini("user").c_str(), "wrong", kept, sizeof kept, shortPath, longPath), -1);
  EXPECT_TRUE(Contains(Error(), "Server rejected the username/password")) << Error();
  EXPECT_STREQ(kept, "/px-list");
  const std::string silent = "127.0.0.1:" + Ini("silent_port");
  EXPECT_EQ(e.GetFTPDirectory(silent.c_str(), Ini("user").c_str(), Ini("password").c_str(), kept, sizeof kept,
                              shortPath, longPath),
            -1);
  EXPECT_TRUE(Contains(Error(), "FTP Timeout occured.")) << Error();
}

// ---- RIR_HTTP_Get ---------------------------------------------------------

constexpr UINT kDone = WM_APP + 7;

// Runs one RIR_HTTP_Get to its end message; the message's error code, or
// -1 when it did not start, -2 when no end came.
int GetOnce(Brokkan& e, HWND window, const std::string& url, const std::string& out, const char* user,
            const char* password, const char* referrer, const char* agent) {
  if (!e.HttpGet(url.c_str(), out.c_str(), user, password, referrer, agent, window, kDone)) return -1;
  MSG msg;
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < 20000) {
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == kDone && msg.hwnd == window) return static_cast<int>(msg.wParam);
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  return -2;
}

TEST_F(Remote, HttpGetSendsItsRequestOnlyToTheUrlsHost) {
  LogServer elsewhere, server;
  server.set_log(ProxyLog(4, "page"));
  const std::string out = e.program.file("page.out");
  ASSERT_EQ(GetOnce(e, window_, server.url("/logs/access.log"), out, "site", "pw", "http://ref.example.com/",
                    "Agent/1.0"),
            0);
  EXPECT_TRUE(Contains(Read(out), ProxyLog(4, "page")));
  ASSERT_EQ(server.requests().size(), 1u);
  const std::string request = server.requests()[0];
  EXPECT_TRUE(Contains(request, "GET /logs/access.log HTTP/1.0\r\n")) << request;
  EXPECT_TRUE(Contains(request, "Referer: http://ref.example.com/\r\n")) << request;
  EXPECT_TRUE(Contains(request, "User-Agent: Agent/1.0\r\n")) << request;
  EXPECT_TRUE(Contains(request, "Authorization: Basic c2l0ZTpwdw==\r\n")) << request;

  // A redirect is written as the answer, never followed with the password.
  server.redirect_to(elsewhere.url("/logs/access.log"));
  ASSERT_EQ(GetOnce(e, window_, server.url("/logs/access.log"), out, "site", "pw", nullptr, nullptr), 0);
  EXPECT_TRUE(Contains(Read(out), "302 Found"));
  EXPECT_TRUE(elsewhere.requests().empty());
}

TEST_F(Remote, HttpGetRefusesWhatWouldNotMakeOneCleanRequest) {
  LogServer server;
  server.set_log("x\n");
  const std::string good = server.url("/logs/access.log"), out = e.program.file("refused.out");
  const std::string longAgent(1000, 'a');
  const struct {
    const char* name;
    std::string url;
    const char* user;
    const char* referrer;
    const char* agent;
  } cases[] = {
      {"ftp URL", "ftp://127.0.0.1/x", nullptr, nullptr, nullptr},
      {"line end in the URL", good + "\r\nX-Injected: 1", nullptr, nullptr, nullptr},
      {"line end in the agent", good, nullptr, nullptr, "A\r\nX-Injected: 1"},
      {"line feed in the referrer", good, nullptr, "http://r/\nX-Injected: 1", nullptr},
      {"line end in the user", good, "u\r\nX-Injected: 1", nullptr, nullptr},
      {"request over 1024 bytes", good, nullptr, nullptr, longAgent.c_str()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(e.HttpGet(c.url.c_str(), out.c_str(), c.user, "pw", c.referrer, c.agent, window_, kDone), 0);
  }
  vxtest::pump_messages(200);
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
