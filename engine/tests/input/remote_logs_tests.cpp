// Remote logs as the web-log module fetches them before a report: a profile
// whose log path is on an FTP server (pyftpdlib on 127.0.0.1, see
// libs/ftp4w32/tests/ftp_test_server.py) or an HTTP server (an in-process loopback
// server), RIR_OpenURL, polling with RIR_PeekURL while pumping, RIR_CloseURL,
// then a session over the local copies. Also the download lists on their
// own, and FTP upload of report files.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "download_list.h"
#include "engine_fixture.h"
#include "engine_register.h"
#include "engine_settings.h"
#include "quillan.h"
#include "quillan_url.h"
#include "url_transfer.h"
#include "vx_testkit.h"

namespace {

constexpr time_t kDay = 1709510400;  // 2024-03-04 00:00:00 UTC

void WINAPI ShowNothing(HWND, const char*, const char*, UINT, UINT, BOOL) {}

std::string Ini(const char* key) {
  char buf[300] = {};
  GetPrivateProfileStringA("server", key, "", buf, sizeof buf, FTP_STATE_FILE);
  return buf;
}

// n log lines, one a minute from day d on, each naming its file.
std::string Log(int d, int n, const std::string& tag) {
  std::string out;
  for (int i = 0; i < n; ++i)
    out += enginetest::ClfLine("10.0.0." + std::to_string(1 + i % 50), kDay + d * 86400 + i * 60,
                               "/" + tag + "/page" + std::to_string(i) + ".html");
  return out;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
  DWORD put = 0;
  ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
  CloseHandle(h);
}

std::string ReadFile(const std::string& path) {
  std::string out;
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return "<missing>";
  char buf[65536];
  DWORD got = 0;
  while (::ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) out.append(buf, got);
  CloseHandle(h);
  return out;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string UrlError() {
  char error[URL_ERROR_TEXT_LEN] = "";
  RIR_GetURLErrMsg(error);
  return error;
}

// The transfer time-out of the engine's settings, for one test.
struct TimeOut {
  explicit TimeOut(int seconds) : old_(Engine_Settings().transferTimeout) { Engine_Settings().transferTimeout = seconds; }
  ~TimeOut() { Engine_Settings().transferTimeout = old_; }
  int old_;
};

// Marks a local copy as old, so that a fetch in the next run shows.
void MakeOld(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
  FILETIME old{0, 30000000};  // 1601 + a few years
  SetFileTime(h, nullptr, nullptr, &old);
  CloseHandle(h);
}

bool IsOld(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return false;
  return data.ftLastWriteTime.dwHighDateTime == 30000000;
}

// The status lines the engine sends to the progress window.
std::vector<std::string> g_status;
LRESULT CALLBACK StatusProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == URL_STATUS_TEXT && lp) g_status.push_back(reinterpret_cast<const char*>(lp));
  return DefWindowProcA(w, m, wp, lp);
}

// The engine takes three registrations per load: one serves each suite.
struct Registered {
  static void Begin() {
    program = new vxtest::TempFolder;
    client = enginetest::RegisterInProductCopy(*program, enginetest::Pump, ShowNothing);
  }
  static void End() {
    if (client >= 0) RIR_DeRegister(client);
    client = -1;
    delete program;
    program = nullptr;
  }
  static vxtest::TempFolder* program;
  static short client;
};
vxtest::TempFolder* Registered::program = nullptr;
short Registered::client = -1;

class RemoteLogs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Registered::Begin(); }
  static void TearDownTestSuite() { Registered::End(); }
  void SetUp() override {
    ASSERT_GE(Registered::client, 0);
    WNDCLASSA wc{};
    wc.lpfnWndProc = StatusProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "RemoteLogsStatus";
    RegisterClassA(&wc);
    status_ = CreateWindowA("RemoteLogsStatus", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    g_status.clear();
  }
  void TearDown() override {
    for (AnalysisProfile* p : profiles_) AnalysisProfile_Free(p);
    DestroyWindow(status_);
  }

  // A profile of one remote server, saved to the data folder as the module
  // saves it; its file name goes to *file.
  AnalysisProfile* Profile(UINT32 protocol, const std::string& path, const std::string& user,
                           const std::string& password, std::string* file) {
    AnalysisProfile* p = AnalysisProfile_New();
    profiles_.push_back(p);
    ServerList_SetProtocol(&p->Servers, protocol);
    ServerList_AddServer(&p->Servers, "", path.c_str(), user.c_str(), password.c_str());
    EXPECT_EQ(RIR_CreateCyberEntry(p), 0);
    *file = std::string(p->szFileName) + "." + p->szFileExt;
    return p;
  }

  // The module's fetch before a report: RIR_CloseURL's answer, or 0xFFFF
  // when the transfer did not start. A cancel condition ends the polling
  // early, as the progress dialog's Cancel does.
  // *ended tells whether RIR_PeekURL reported the end by itself.
  WORD Fetch(const std::string& file, AnalysisProfile* profile, const std::function<bool()>& cancel = {},
             bool* ended = nullptr) {
    HGLOBAL handle = nullptr;
    if (ended) *ended = false;
    if (RIR_OpenURL(status_, file.c_str(), &handle) != 0) return 0xFFFF;
    const DWORD start = GetTickCount();
    bool done = false;
    while (!(done = RIR_PeekURL() != 0) && GetTickCount() - start < 60000) {
      RIR_GetURLDonePercent(handle);
      if (cancel && cancel()) break;
      vxtest::pump_messages(20);
    }
    if (ended) *ended = done;
    return RIR_CloseURL(status_, handle, profile);
  }

  // The records a session reads from the profile's local copies; -1 when it
  // refuses to start.
  long Records(AnalysisProfile* profile) {
    WORD status = 0;
    ReportSession* s = RIR_Cre8Report(nullptr, profile, "prof.wlp", "Test", "", 76, 0, 0, 0x7FFFFFFF,
                                      REPORT_KIND_READ_ONLY, 0, nullptr, nullptr, "", 0, 0, 0, &status);
    if (!s) return -1;
    for (int k = 0; k < 1000000 && RIR_PeekReport(s, nullptr, nullptr) == REPORT_PEEK_AGAIN; ++k) {
    }
    long n = static_cast<long>(ADT_GetReportRecCount(s));
    RIR_CloseReport(s, &status);
    RemoteADT_CloseReport(profile);
    RIR_FreeURL(profile);
    return n;
  }

  std::string Data() const { return Engine_DataFolder(); }
  std::string Copies(const std::string& file) const { return Data() + ProfileNameOf(file) + ".ftp\\"; }

  vxtest::TempFolder& program_ = *Registered::program;
  HWND status_ = nullptr;
  std::vector<AnalysisProfile*> profiles_;
};

std::string FtpRoot() { return Ini("root") + "\\"; }

std::string FtpPath(const std::string& port_key, const std::string& path) {
  return "127.0.0.1:" + Ini(port_key.c_str()) + path;
}

TEST_F(RemoteLogs, FtpFetchesNewLogsOnlyAndReadsTheLocalCopies) {
  ASSERT_FALSE(Ini("port").empty()) << "FTP servers not started";
  const std::string dir = FtpRoot() + "site1";
  CreateDirectoryA(dir.c_str(), nullptr);
  for (int k = 1; k <= 3; ++k) WriteFile(dir + "\\access" + std::to_string(k) + ".log", Log(k, 40 * k, "f"));
  WriteFile(dir + "\\notes.txt", "not a log\n");
  std::string file;
  AnalysisProfile* p = Profile(LOGPROTOCOL_FTP, FtpPath("port", "/site1/*.log"), Ini("user"), Ini("password"), &file);

  ASSERT_EQ(Fetch(file, p), 0) << UrlError();
  char error[URL_ERROR_TEXT_LEN] = "x";
  RIR_GetURLErrMsg(error);
  EXPECT_STREQ(error, "");
  EXPECT_EQ(Records(p), 40 + 80 + 120);
  for (int k = 1; k <= 3; ++k) {
    const std::string copy = Copies(file) + "access" + std::to_string(k) + ".log";
    EXPECT_EQ(ReadFile(copy), ReadFile(dir + "\\access" + std::to_string(k) + ".log"));
    MakeOld(copy);
  }
  EXPECT_FALSE(Exists(Copies(file) + "notes.txt"));

  // A fourth log appears: only it is fetched.
  WriteFile(dir + "\\access4.log", Log(4, 10, "f"));
  ASSERT_EQ(Fetch(file, p), 0);
  for (int k = 1; k <= 3; ++k) EXPECT_TRUE(IsOld(Copies(file) + "access" + std::to_string(k) + ".log")) << k;
  EXPECT_EQ(ReadFile(Copies(file) + "access4.log"), ReadFile(dir + "\\access4.log"));
  EXPECT_EQ(Records(p), 40 + 80 + 120 + 10);

  // One vanishes from the server: its copy goes too.
  DeleteFileA((dir + "\\access2.log").c_str());
  ASSERT_EQ(Fetch(file, p), 0);
  EXPECT_FALSE(Exists(Copies(file) + "access2.log"));
  EXPECT_EQ(Records(p), 40 + 120 + 10);
}

TEST_F(RemoteLogs, FtpTransferCutShortIsLeftOutAndFetchedAgain) {
  ASSERT_FALSE(Ini("port").empty());
  const std::string dir = FtpRoot() + "site2";
  CreateDirectoryA(dir.c_str(), nullptr);
  WriteFile(dir + "\\cut.log", Log(1, 200, "c"));
  WriteFile(dir + "\\cut.log.cut", "");
  WriteFile(dir + "\\whole.log", Log(2, 30, "w"));
  std::string file;
  AnalysisProfile* p = Profile(LOGPROTOCOL_FTP, FtpPath("port", "/site2/whole.log|/site2/cut.log"), Ini("user"),
                               Ini("password"), &file);

  // The fetch as a whole failed: no report runs on the one file that came.
  bool ended = false;
  EXPECT_EQ(Fetch(file, p, {}, &ended), 0xFFFF);
  EXPECT_TRUE(ended);
  EXPECT_TRUE(Contains(UrlError(), "FTP transfer was cut short.")) << UrlError();
  EXPECT_TRUE(Contains(UrlError(), "/site2/cut.log")) << UrlError();
  EXPECT_FALSE(Exists(Copies(file) + "cut.log"));
  EXPECT_EQ(ReadFile(Copies(file) + "whole.log"), ReadFile(dir + "\\whole.log"));
  EXPECT_EQ(Records(p), -1);
  // The list keeps no listing line for the cut file, so it is not current.
  DownloadList list;
  ReadDownloadList(Data() + ProfileNameOf(file) + ".dir", list);
  ASSERT_EQ(list.entries.size(), 2u);
  for (const DownloadEntry& e : list.entries)
    EXPECT_EQ(e.listing.empty(), e.remote == "/site2/cut.log") << e.remote;

  MakeOld(Copies(file) + "whole.log");
  ASSERT_EQ(Fetch(file, p), 0);
  EXPECT_EQ(ReadFile(Copies(file) + "cut.log"), ReadFile(dir + "\\cut.log"));
  EXPECT_TRUE(IsOld(Copies(file) + "whole.log"));
  EXPECT_EQ(Records(p), 230);
}

// A re-fetch that a server spoils part way: the files before the spoilt one
// are in, the spoilt one keeps its last good copy, the fetch ends by itself
// and says which file on which server failed.
TEST_F(RemoteLogs, FtpSpoiltRefetchEndsAndKeepsTheLastGoodCopy) {
  ASSERT_FALSE(Ini("port").empty());
  TimeOut shortly(3);
  const struct {
    const char* marker;
    const char* text;
  } cases[] = {
      {".refuse", "Server can not open file."},
      {".cut", "FTP transfer was cut short."},
      {".stall", "FTP Timeout occured."},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.marker);
    const std::string site = "spoilt" + std::to_string(++n), dir = FtpRoot() + site;
    CreateDirectoryA(dir.c_str(), nullptr);
    WriteFile(dir + "\\a.log", Log(1, 50, "a"));
    WriteFile(dir + "\\b.log", Log(1, 60, "b"));
    std::string file;
    AnalysisProfile* p = Profile(LOGPROTOCOL_FTP, FtpPath("port", "/" + site + "/a.log|/" + site + "/b.log"),
                                 Ini("user"), Ini("password"), &file);
    ASSERT_EQ(Fetch(file, p), 0);
    const std::string oldB = ReadFile(Copies(file) + "b.log");
    ASSERT_EQ(oldB, Log(1, 60, "b"));

    // Both grow; the second is spoilt.
    WriteFile(dir + "\\a.log", Log(1, 50, "a") + Log(2, 5, "a"));
    WriteFile(dir + "\\b.log", Log(1, 60, "b") + Log(2, 7, "b"));
    WriteFile(dir + "\\b.log" + c.marker, "");
    bool ended = false;
    EXPECT_EQ(Fetch(file, p, {}, &ended), 0xFFFF);
    EXPECT_TRUE(ended);
    const std::string error = UrlError();
    EXPECT_TRUE(Contains(error, c.text)) << error;
    EXPECT_TRUE(Contains(error, "ftp://127.0.0.1:" + Ini("port") + "/" + site + "/b.log")) << error;
    EXPECT_EQ(ReadFile(Copies(file) + "a.log"), ReadFile(dir + "\\a.log"));
    EXPECT_EQ(ReadFile(Copies(file) + "b.log"), oldB);
    EXPECT_EQ(Records(p), -1);

    DeleteFileA((dir + "\\b.log" + c.marker).c_str());
    ASSERT_EQ(Fetch(file, p), 0) << UrlError();
    EXPECT_EQ(ReadFile(Copies(file) + "b.log"), ReadFile(dir + "\\b.log"));
    EXPECT_EQ(Records(p), 55 + 67);
  }
}

// Sets *g_cancelAt to 2 (the progress dialog's Cancel) when its timer fires.
BOOL* g_cancelAt = nullptr;
void CALLBACK PressCancel(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  if (g_cancelAt) *g_cancelAt = 2;
}

TEST_F(RemoteLogs, FtpListingStepsEndAtTheTimeOutOrOnCancel) {
  ASSERT_FALSE(Ini("trickle_port").empty());
  const std::string dir = FtpRoot() + "listing";
  CreateDirectoryA(dir.c_str(), nullptr);
  WriteFile(dir + "\\a.log", Log(1, 20, "a"));
  std::string file;
  AnalysisProfile* p = Profile(LOGPROTOCOL_FTP, FtpPath("port", "/listing/*.log"), Ini("user"), Ini("password"), &file);
  ASSERT_EQ(Fetch(file, p), 0);
  const std::string copy = ReadFile(Copies(file) + "a.log");

  // A server that greets and then says nothing: Cancel ends the login.
  ServerList_FreeContents(&p->Servers);
  ServerList_Init(&p->Servers);
  ServerList_SetProtocol(&p->Servers, LOGPROTOCOL_FTP);
  ServerList_AddServer(&p->Servers, "", FtpPath("silent_port", "/listing/*.log").c_str(), Ini("user").c_str(),
                       Ini("password").c_str());
  ASSERT_EQ(RIR_UpdateCyberEntry(p), 0);
  BOOL cancel = 0;
  g_cancelAt = &cancel;
  RIR_SetCancelBOOL(&cancel);
  SetTimer(nullptr, 0, 500, PressCancel);
  HGLOBAL handle = nullptr;
  EXPECT_EQ(RIR_OpenURL(status_, file.c_str(), &handle), 0xFFFF);
  RIR_SetCancelBOOL(nullptr);
  g_cancelAt = nullptr;
  EXPECT_EQ(cancel, 2);
  EXPECT_TRUE(Contains(UrlError(), "FTP Transfer aborted by user.")) << UrlError();

  // A listing that trickles a byte a second never stalls, but the step has
  // the time-out in all; the copies of the last listing stay.
  TimeOut shortly(3);
  ServerList_FreeContents(&p->Servers);
  ServerList_Init(&p->Servers);
  ServerList_SetProtocol(&p->Servers, LOGPROTOCOL_FTP);
  ServerList_AddServer(&p->Servers, "", FtpPath("trickle_port", "/listing/*.log").c_str(), Ini("user").c_str(),
                       Ini("password").c_str());
  ASSERT_EQ(RIR_UpdateCyberEntry(p), 0);
  EXPECT_EQ(RIR_OpenURL(status_, file.c_str(), &handle), 0xFFFF);
  EXPECT_TRUE(Contains(UrlError(), "FTP Timeout occured. ftp://127.0.0.1:" + Ini("trickle_port"))) << UrlError();
  EXPECT_EQ(ReadFile(Copies(file) + "a.log"), copy);
}

TEST_F(RemoteLogs, FtpCancelLeavesNoHalfCopy) {
  ASSERT_FALSE(Ini("slow_port").empty());
  const std::string dir = FtpRoot() + "site3";
  CreateDirectoryA(dir.c_str(), nullptr);
  WriteFile(dir + "\\big.log", Log(1, 40000, "big"));  // about 2.5 MB at 256 KB/s
  std::string file;
  AnalysisProfile* p =
      Profile(LOGPROTOCOL_FTP, FtpPath("slow_port", "/site3/big.log"), Ini("user"), Ini("password"), &file);
  const std::string copy = Copies(file) + "big.log";
  // Cancel once some of the file has arrived.
  EXPECT_NE(Fetch(file, p, [&] { return Url().done > 32 * 1024; }), 0);
  EXPECT_FALSE(Exists(copy));
  EXPECT_EQ(Records(p), -1);
  DownloadList list;
  ReadDownloadList(Data() + ProfileNameOf(file) + ".dir", list);
  ASSERT_EQ(list.entries.size(), 1u);
  EXPECT_EQ(list.entries[0].listing, "");
}

TEST_F(RemoteLogs, FtpFailuresSayWhy) {
  ASSERT_FALSE(Ini("port").empty());
  std::string file;
  Profile(LOGPROTOCOL_FTP, FtpPath("port", "/*.log"), Ini("user"), "wrong", &file);
  HGLOBAL handle = nullptr;
  EXPECT_EQ(RIR_OpenURL(status_, file.c_str(), &handle), 0xFFFF);
  char error[URL_ERROR_TEXT_LEN] = "";
  RIR_GetURLErrMsg(error);
  EXPECT_EQ(std::string(error), "Server rejected the username/password ftp://127.0.0.1:" + Ini("port"));

  Profile(LOGPROTOCOL_FTP, FtpPath("port", "/nothing-here/*.log"), Ini("user"), Ini("password"), &file);
  EXPECT_EQ(RIR_OpenURL(status_, file.c_str(), &handle), 0xFFFF);
  RIR_GetURLErrMsg(error);
  EXPECT_EQ(std::string(error), "Server can not open file. ftp://127.0.0.1:" + Ini("port") + "/nothing-here/*.log");

  // A log URL whose path does not fit a path buffer is refused, not cut.
  Profile(LOGPROTOCOL_FTP, FtpPath("port", "/" + std::string(270, 'x') + ".log"), Ini("user"), Ini("password"), &file);
  EXPECT_EQ(RIR_OpenURL(status_, file.c_str(), &handle), 0xFFFF);
  EXPECT_EQ(UrlError(), "The URL is too long.");
  const std::string longUpload = "ftp://" + FtpPath("port", "/" + std::string(290, 'r') + ".htm");
  EXPECT_EQ(RIR_Cre8URL(status_, longUpload.c_str(), "", "", program_.write("u.htm", "x").c_str(), &handle), 0xFFFF);
  EXPECT_EQ(UrlError(), "The URL is too long.");

  // Two servers in one remote profile are refused at once.
  AnalysisProfile* two = Profile(LOGPROTOCOL_FTP, FtpPath("port", "/a.log"), "", "", &file);
  ServerList_AddServer(&two->Servers, "", FtpPath("port", "/b.log").c_str(), "", "");
  ASSERT_EQ(RIR_UpdateCyberEntry(two), 0);
  EXPECT_EQ(RIR_OpenURL(status_, file.c_str(), &handle), 0xFFFF);
  // A name that is not a file of the data folder is refused.
  EXPECT_EQ(RIR_OpenURL(status_, "..\\..\\x.wlp", &handle), 0xFFFF);
}

TEST_F(RemoteLogs, FtpUploadDeliversEveryFileWhole) {
  ASSERT_FALSE(Ini("port").empty());
  CreateDirectoryA((FtpRoot() + "reports").c_str(), nullptr);
  std::string binary(300000, '\0');
  for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>((i * 131 + i / 977) & 255);
  const std::vector<std::pair<std::string, std::string>> files = {
      {"index.htm", "<html><body>Report\r\n</body></html>\n"}, {"chart1.gif", binary}, {"empty.htm", ""}};
  for (const auto& f : files) {
    const std::string local = program_.write(f.first, f.second);
    HGLOBAL handle = nullptr;
    const std::string url = "ftp://" + FtpPath("port", "/reports/" + f.first);
    ASSERT_EQ(RIR_Cre8URL(status_, url.c_str(), Ini("user").c_str(), Ini("password").c_str(), local.c_str(), &handle),
              0)
        << f.first;
    // Waits past the engine's own transfer time-out, so that a stalled
    // upload ends in its error rather than in an empty file.
    const DWORD start = GetTickCount();
    const int limit = Engine_Settings().transferTimeout > 0 ? Engine_Settings().transferTimeout : 30;
    const DWORD wait = static_cast<DWORD>(limit + 15) * 1000;
    while (RIR_PeekURL() == 0 && GetTickCount() - start < wait) vxtest::pump_messages(20);
    const std::string when = f.first + " after " + std::to_string(GetTickCount() - start) + " ms, " +
                             std::to_string(Url().done) + " of " + std::to_string(Url().total) + " bytes";
    EXPECT_NE(RIR_PeekURL(), 0) << when;
    char error[URL_ERROR_TEXT_LEN] = "x";
    RIR_GetURLErrMsg(error);
    EXPECT_STREQ(error, "") << when;
    RIR_CloseFTP(status_, handle, nullptr);
    EXPECT_EQ(ReadFile(FtpRoot() + "reports\\" + f.first), f.second) << f.first;
  }
  // Only ftp:// URLs are uploaded to.
  HGLOBAL handle = nullptr;
  EXPECT_EQ(RIR_Cre8URL(status_, "http://127.0.0.1/x", "", "", program_.file("index.htm").c_str(), &handle), 0xFFFF);
}

// ---- HTTP ---------------------------------------------------------------

// How the log server misbehaves on its next answers.
enum class Misbehave {
  kNone, kChunked, kCutBody, kRangePastEnd, kRangeElsewhere, kStall, kTrickleHead, kTrickleBody, kNotFound
};

// The body as chunks of varying size, some with an extension.
std::string Chunked(const std::string& body) {
  std::string out;
  size_t at = 0, size = 1;
  while (at < body.size()) {
    size_t n = std::min(size, body.size() - at);
    char head[40];
    snprintf(head, sizeof head, n % 3 ? "%x\r\n" : "%X;name=value\r\n", static_cast<unsigned>(n));
    out += head + body.substr(at, n) + "\r\n";
    at += n;
    size = size * 3 % 997 + 1;
  }
  return out + "0\r\nX-Trailer: 1\r\n\r\n";
}

// Holds s until the peer goes: silent, or a byte now and then of a head
// that never ends or of a body without end. Bounded.
void Hold(SOCKET s, Misbehave how) {
  const bool trickle = how != Misbehave::kStall;
  const std::string start = how == Misbehave::kTrickleBody ? "HTTP/1.0 200 OK\r\n\r\n" : "HTTP/1.0 200 OK\r\nX: ";
  for (int k = 0; k < 300; ++k) {
    const std::string piece = k == 0 ? start : "x";
    if (trickle && send(s, piece.data(), static_cast<int>(piece.size()), 0) <= 0) return;
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    timeval tv{0, 500000};
    char c;
    if (select(0, &set, nullptr, nullptr, &tv) > 0 && recv(s, &c, 1, 0) <= 0) return;
  }
}

// A web server with one growing log, a missing page, a redirect and a log
// whose first answer is cut off. Range requests get 206 answers. It can be
// told to misbehave.
class LogServer {
 public:
  LogServer()
      : server_([this](SOCKET s) {
          std::string request = vxtest::LoopbackServer::receive(s);
          std::string answer;
          Misbehave how;
          {
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(request);
            how = misbehave_;
            answer = Answer(request);
          }
          if (how == Misbehave::kStall || how == Misbehave::kTrickleHead || how == Misbehave::kTrickleBody) {
            Hold(s, how);
            return;
          }
          vxtest::LoopbackServer::send_all(s, answer);
        }, 64) {}
  void misbehave(Misbehave how) {
    std::lock_guard<std::mutex> lock(mutex_);
    misbehave_ = how;
  }

  std::string url(const std::string& path) const { return "127.0.0.1:" + std::to_string(server_.port()) + path; }
  void set_log(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    log_ = text;
  }
  std::vector<std::string> requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }
  bool cut_next = false;

 private:
  std::string Answer(const std::string& request) {
    if (request.rfind("GET /missing.log ", 0) == 0 || misbehave_ == Misbehave::kNotFound)
      return "HTTP/1.0 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found";
    if (request.rfind("GET /moved.log ", 0) == 0)
      return "HTTP/1.0 302 Found\r\nLocation: http://127.0.0.1/logs/access.log\r\nContent-Length: 0\r\n\r\n";
    if (request.rfind("GET /logs/access.log ", 0) != 0) return "HTTP/1.0 404 Not Found\r\n\r\n";
    size_t range = request.find("Range: bytes=");
    if (range == std::string::npos) {
      if (misbehave_ == Misbehave::kChunked)
        return "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + Chunked(log_);
      std::string head = "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(log_.size()) + "\r\n\r\n";
      if (cut_next || misbehave_ == Misbehave::kCutBody) {
        cut_next = false;
        return head + log_.substr(0, log_.size() / 2);
      }
      return head + log_;
    }
    unsigned long first = strtoul(request.c_str() + range + 13, nullptr, 10);
    const char* dash = strchr(request.c_str() + range + 13, '-');
    unsigned long last = dash && isdigit(static_cast<unsigned char>(dash[1])) ? strtoul(dash + 1, nullptr, 10)
                                                                              : log_.size() - 1;
    if (last >= log_.size()) last = log_.size() - 1;
    if (first > last) return "HTTP/1.0 416 Range Not Satisfiable\r\n\r\n";
    const std::string body = log_.substr(first, last - first + 1);
    if (misbehave_ == Misbehave::kRangePastEnd) first = last = log_.size() + 100;
    if (misbehave_ == Misbehave::kRangeElsewhere) first += 10;
    std::string head = "HTTP/1.0 206 Partial Content\r\nContent-Range: bytes " + std::to_string(first) + "-" +
                       std::to_string(last) + "/" + std::to_string(log_.size()) + "\r\n";
    if (misbehave_ == Misbehave::kChunked) return head + "Transfer-Encoding: chunked\r\n\r\n" + Chunked(body);
    head += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    if (misbehave_ == Misbehave::kCutBody) return head + body.substr(0, body.size() / 2);
    return head + body;
  }

  std::mutex mutex_;
  std::string log_;
  std::vector<std::string> requests_;
  Misbehave misbehave_ = Misbehave::kNone;
  vxtest::LoopbackServer server_;
};

TEST_F(RemoteLogs, HttpFetchesTheLogThenOnlyItsNewTail) {
  LogServer server;
  server.set_log(Log(1, 100, "h"));
  std::string file;
  AnalysisProfile* p = Profile(LOGPROTOCOL_HTTP, server.url("/logs/access.log"), "site", "pw", &file);
  ASSERT_EQ(Fetch(file, p), 0) << UrlError();
  EXPECT_EQ(Records(p), 100);
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_NE(server.requests()[0].find("Authorization: Basic c2l0ZTpwdw==\r\n"), std::string::npos);
  EXPECT_EQ(server.requests()[0].find("Range:"), std::string::npos);

  const std::string grown = Log(1, 100, "h") + Log(2, 25, "h");
  server.set_log(grown);
  ASSERT_EQ(Fetch(file, p), 0);
  ASSERT_EQ(server.requests().size(), 2u);
  const size_t old = Log(1, 100, "h").size();
  EXPECT_NE(server.requests()[1].find("Range: bytes=" + std::to_string(old - 1024) + "-\r\n"), std::string::npos);
  EXPECT_EQ(ReadFile(Copies(file) + "access.log"), grown);
  EXPECT_EQ(Records(p), 125);
}

TEST_F(RemoteLogs, HttpCopyThatIsNoPrefixIsFetchedInTwoParts) {
  LogServer server;
  server.set_log(Log(1, 100, "h"));
  std::string file;
  AnalysisProfile* p = Profile(LOGPROTOCOL_HTTP, server.url("/logs/access.log"), "", "", &file);
  ASSERT_EQ(Fetch(file, p), 0);
  // The log was rotated: same length and more, other contents.
  const std::string other = Log(3, 130, "other");
  server.set_log(other);
  ASSERT_EQ(Fetch(file, p), 0);
  EXPECT_EQ(ReadFile(Copies(file) + "access.log"), other);
  ASSERT_EQ(server.requests().size(), 3u);
  EXPECT_NE(server.requests()[2].find("Range: bytes=0-"), std::string::npos);
  EXPECT_EQ(Records(p), 130);
}

TEST_F(RemoteLogs, HttpErrorsRedirectsAndCutAnswersFail) {
  LogServer server;
  server.set_log(Log(1, 300, "h"));
  std::string file;
  for (const char* path : {"/missing.log", "/moved.log"}) {
    AnalysisProfile* p = Profile(LOGPROTOCOL_HTTP, server.url(path), "user", "secret", &file);
    EXPECT_EQ(Fetch(file, p), 0xFFFF) << path;
    EXPECT_EQ(Records(p), -1) << path;
  }
  // The redirect was not followed: one request each.
  EXPECT_EQ(server.requests().size(), 2u);

  server.cut_next = true;
  AnalysisProfile* p = Profile(LOGPROTOCOL_HTTP, server.url("/logs/access.log"), "", "", &file);
  EXPECT_EQ(Fetch(file, p), 0xFFFF);
  EXPECT_EQ(Records(p), -1);
  ASSERT_EQ(Fetch(file, p), 0);
  EXPECT_EQ(ReadFile(Copies(file) + "access.log"), Log(1, 300, "h"));
  EXPECT_EQ(Records(p), 300);
}

// A re-fetch that a web server spoils never costs the last good copy; the
// failure says what went wrong and where, and a report refuses to run.
TEST_F(RemoteLogs, HttpSpoiltRefetchKeepsTheLastGoodCopy) {
  TimeOut shortly(3);
  LogServer server;
  const std::string v1 = Log(1, 100, "h"), v2 = v1 + Log(2, 30, "h");
  const struct {
    Misbehave how;
    const char* text;
  } cases[] = {
      {Misbehave::kCutBody, "HTTP transfer was cut short."},
      {Misbehave::kRangePastEnd, "HTTP server sent a range that does not fit the file."},
      {Misbehave::kRangeElsewhere, "HTTP server sent a range that does not fit the file."},
      {Misbehave::kStall, "HTTP server stopped answering (time-out)."},
      {Misbehave::kTrickleHead, "HTTP server stopped answering (time-out)."},
      {Misbehave::kNotFound, "HTTP server answered 404."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    server.misbehave(Misbehave::kNone);
    server.set_log(v1);
    std::string file;
    AnalysisProfile* p = Profile(LOGPROTOCOL_HTTP, server.url("/logs/access.log"), "", "", &file);
    ASSERT_EQ(Fetch(file, p), 0);
    server.set_log(v2);
    server.misbehave(c.how);
    bool ended = false;
    EXPECT_EQ(Fetch(file, p, {}, &ended), 0xFFFF);
    EXPECT_TRUE(ended);
    const std::string error = UrlError();
    EXPECT_TRUE(Contains(error, c.text)) << error;
    EXPECT_TRUE(Contains(error, "http://" + server.url("/logs/access.log"))) << error;
    EXPECT_EQ(ReadFile(Copies(file) + "access.log"), v1);
    EXPECT_EQ(Records(p), -1);
    server.misbehave(Misbehave::kNone);
    ASSERT_EQ(Fetch(file, p), 0) << UrlError();
    EXPECT_EQ(ReadFile(Copies(file) + "access.log"), v2);
  }
}

// A log replaced by a shorter one (rotated) has no tail to give: the whole
// file is fetched again, and a whole answer that is spoilt keeps the old copy.
TEST_F(RemoteLogs, HttpRotatedShorterLogIsFetchedWhole) {
  LogServer server;
  const std::string v1 = Log(1, 100, "h");
  const struct {
    const char* name;
    std::string rotated;
  } cases[] = {
      {"far shorter: the range is refused", Log(5, 10, "r")},
      {"a little shorter: the range is served", Log(5, 200, "r").substr(0, v1.size() - 500)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.set_log(v1);
    std::string file;
    AnalysisProfile* p = Profile(LOGPROTOCOL_HTTP, server.url("/logs/access.log"), "", "", &file);
    ASSERT_EQ(Fetch(file, p), 0) << UrlError();
    server.set_log(c.rotated);
    server.cut_next = true;
    EXPECT_EQ(Fetch(file, p), 0xFFFF);
    EXPECT_TRUE(Contains(UrlError(), "HTTP transfer was cut short.")) << UrlError();
    EXPECT_EQ(ReadFile(Copies(file) + "access.log"), v1);
    const size_t before = server.requests().size();
    ASSERT_EQ(Fetch(file, p), 0) << UrlError();
    EXPECT_EQ(ReadFile(Copies(file) + "access.log"), c.rotated);
    const std::vector<std::string> requests = server.requests();
    ASSERT_EQ(requests.size(), before + 2);
    EXPECT_TRUE(Contains(requests[before], "Range: bytes=" + std::to_string(v1.size() - 1024) + "-"));
    EXPECT_FALSE(Contains(requests[before + 1], "Range:"));
  }
}

// A body that trickles a byte just inside the idle time does not hold the
// fetch for ever.
TEST_F(RemoteLogs, HttpTricklingBodyEndsAtItsBound) {
  TimeOut shortly(1);
  LogServer server;
  server.misbehave(Misbehave::kTrickleBody);
  std::string file;
  AnalysisProfile* p = Profile(LOGPROTOCOL_HTTP, server.url("/logs/access.log"), "", "", &file);
  bool ended = false;
  EXPECT_EQ(Fetch(file, p, {}, &ended), 0xFFFF);
  EXPECT_TRUE(ended);
  EXPECT_TRUE(Contains(UrlError(), "HTTP server stopped answering (time-out).")) << UrlError();
  EXPECT_FALSE(Exists(Copies(file) + "access.log"));
}

// What arrives is the served file byte for byte: chunked answers whole and
// as tails, and tails whose first byte is a line end.
TEST_F(RemoteLogs, HttpCopiesEqualTheServedFile) {
  LogServer server;
  // Logs cut so that the tail asked for (from 1024 bytes before the end of
  // the copy) begins with a CR or an LF.
  auto cutAt = [](const std::string& log, char c) {
    for (size_t k = log.size() / 2; k < log.size(); ++k)
      if (log[k - 1024] == c) return log.substr(0, k);
    return log;
  };
  std::string crlf = Log(1, 200, "t");
  for (size_t at = 0; (at = crlf.find('\n', at)) != std::string::npos; at += 2) crlf.insert(at, "\r");
  const struct {
    const char* name;
    std::string first, second;
    Misbehave how;
  } cases[] = {
      {"chunked", Log(1, 150, "c"), Log(1, 150, "c") + Log(2, 40, "c"), Misbehave::kChunked},
      {"tail from LF", cutAt(Log(1, 200, "t"), '\n'), Log(1, 200, "t"), Misbehave::kNone},
      {"tail from CR", cutAt(crlf, '\r'), crlf, Misbehave::kNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.misbehave(c.how);
    server.set_log(c.first);
    std::string file;
    AnalysisProfile* p = Profile(LOGPROTOCOL_HTTP, server.url("/logs/access.log"), "", "", &file);
    ASSERT_EQ(Fetch(file, p), 0) << UrlError();
    EXPECT_EQ(ReadFile(Copies(file) + "access.log"), c.first);
    server.set_log(c.second);
    ASSERT_EQ(Fetch(file, p), 0) << UrlError();
    EXPECT_EQ(ReadFile(Copies(file) + "access.log"), c.second);
    EXPECT_TRUE(Contains(server.requests().back(), "Range: bytes=" + std::to_string(c.first.size() - 1024) + "-"));
  }
}

// A server that never takes the connection (its backlog is full) or is not
// there at all: the fetch ends by itself within the time-out and says which
// server it could not reach.
TEST_F(RemoteLogs, HttpServerThatCannotBeReachedEndsTheFetch) {
  TimeOut shortly(2);
  SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int len = sizeof a;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len), 0);
  const unsigned short full = ntohs(a.sin_port);
  ASSERT_EQ(listen(listener, 1), 0);
  // Connections that nobody accepts fill the queue; the engine's is the next.
  std::vector<SOCKET> fillers;
  for (int k = 0; k < 4; ++k) {
    SOCKET f = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    u_long nonblocking = 1;
    ioctlsocket(f, FIONBIO, &nonblocking);
    connect(f, reinterpret_cast<sockaddr*>(&a), sizeof a);
    fillers.push_back(f);
  }
  Sleep(200);
  // A port with nothing behind it.
  SOCKET gone = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in b{};
  b.sin_family = AF_INET;
  b.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  len = sizeof b;
  ASSERT_EQ(bind(gone, reinterpret_cast<sockaddr*>(&b), sizeof b), 0);
  ASSERT_EQ(getsockname(gone, reinterpret_cast<sockaddr*>(&b), &len), 0);
  const unsigned short closed = ntohs(b.sin_port);
  closesocket(gone);

  const struct {
    unsigned short port;
    const char* text;
  } cases[] = {
      {full, "HTTP server did not accept the connection (time-out)."},
      {closed, "HTTP server refused the connection."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string url = "127.0.0.1:" + std::to_string(c.port) + "/logs/access.log";
    std::string file;
    AnalysisProfile* p = Profile(LOGPROTOCOL_HTTP, url, "", "", &file);
    bool ended = false;
    EXPECT_EQ(Fetch(file, p, {}, &ended), 0xFFFF);
    const std::string error = UrlError();
    EXPECT_TRUE(Contains(error, c.text)) << error;
    EXPECT_TRUE(Contains(error, "http://" + url)) << error;
    EXPECT_FALSE(Exists(Copies(file) + "access.log"));
  }
  for (SOCKET f : fillers) closesocket(f);
  closesocket(listener);
}

// ---- Download lists -----------------------------------------------------

class DownloadLists : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { Registered::Begin(); }
  static void TearDownTestSuite() { Registered::End(); }
  void SetUp() override { ASSERT_GE(Registered::client, 0); }
  vxtest::TempFolder& program_ = *Registered::program;
};

TEST_F(DownloadLists, LocalNamesAreShortSafeAndUnique) {
  DownloadList list;
  for (const char* remote : {"/logs/access.log", "/old/access.log", "/x/../../evil.log", "/x/CON.log",
                             "/y/stream:data.log", "/z/readme", "/w/very.long.name.extension"}) {
    DownloadEntry e;
    e.remote = remote;
    list.entries.push_back(e);
  }
  MakeDownloadFileName("prof.wlp", list);
  const std::string folder = Engine_DataFolder() + "prof.ftp\\";
  const char* const expected[] = {"access.log", "acce0000.log", "evil.log", "_CON.log",
                                  "stream_d.log", "readme", "very.ext"};
  for (size_t k = 0; k < list.entries.size(); ++k) {
    EXPECT_EQ(list.entries[k].local, folder + expected[k]) << list.entries[k].remote;
    EXPECT_TRUE(IsDownloadCopy(list.entries[k].local, folder));
  }
}

TEST_F(DownloadLists, ListingLineSizes) {
  EXPECT_EQ(ListingLineSize("03-04-24  10:15PM              1234567 access.log"), 1234567u);
  EXPECT_EQ(ListingLineSize("-rw-r--r--   1 owner    group       98765 Mar 04 10:00 access.log"), 98765u);
  EXPECT_EQ(ListingLineSize("drwxr-xr-x 2 a b x y"), 0u);
  EXPECT_EQ(ListingLineSize(""), 0u);
}

TEST_F(DownloadLists, ListFileRoundTripsAndDropsATruncatedEntry) {
  const std::string path = Engine_DataFolder() + "t.dir";
  DownloadList list;
  list.base = "/logs/*.log|/logs/old/*.log";
  list.entries.push_back({0, "C:\\a\\x.log", "/logs/x.log", "-rw 1 a b 10 Mar 04 10:00 x.log"});
  list.entries.push_back({1, "C:\\a\\y.log", "/logs/y.log", ""});
  ASSERT_TRUE(WriteDownloadList(path, list));
  DownloadList back;
  ReadDownloadList(path, back);
  EXPECT_EQ(back.base, list.base);
  ASSERT_EQ(back.entries.size(), 2u);
  EXPECT_EQ(back.entries[1].skip, 0u);
  EXPECT_EQ(back.entries[0].listing, list.entries[0].listing);
  // A last entry without its remote path line is lost.
  WriteFile(path, "/logs/*.log\nC:\\a\\x.log\n/logs/x.log\nL\nC:\\a\\y.log\n");
  ReadDownloadList(path, back);
  EXPECT_EQ(back.entries.size(), 1u);
}

// The FTP listing a builder sees, by directory.
struct FakeLister : FtpLister {
  std::string cwd = "/home/u";
  std::vector<std::string> cwds;
  bool Pwd(std::string& dir) override {
    dir = "/home/u";
    return true;
  }
  void Cwd(const std::string& dir) override {
    cwd = dir;
    cwds.push_back(dir);
  }
  void Dir(const std::string& pattern, const std::string& file, bool long_form) override {
    std::string text;
    auto add = [&](const char* name, int size) {
      text += long_form ? "-rw-r--r-- 1 o g " + std::to_string(size) + " Mar 04 10:00 " + name + "\r\n"
                        : std::string(name) + "\r\n";
    };
    if (cwd == "/home/u/logs" && pattern == "*.log") {
      add("a.log", 10);
      add("b.log", 20);
    } else if (cwd == "/home/u/logs/old" && pattern == "*.log") {
      add("a.log", 5);
    } else if (cwd == "/home/u/logs" && pattern == "a.log") {
      add("a.log", 10);
    }
    WriteFile(file, text);
  }
};

TEST_F(DownloadLists, FtpListsEveryPathOnceAndKeepsCurrentCopies) {
  const std::string folder = Engine_DataFolder() + "p.ftp\\";
  CreateDirectoryA(folder.substr(0, folder.size() - 1).c_str(), nullptr);
  FakeLister ftp;
  DownloadList list, none;
  // Relative to the login folder, two directories, one file named twice.
  FtpBuildFileList("p.wlp", "logs/*.log|logs/old/*.log logs/a.log", list, none, kDownloadDetect, ftp);
  MakeDownloadFileName("p.wlp", list);
  ASSERT_EQ(list.entries.size(), 3u);
  EXPECT_EQ(list.entries[0].remote, "/home/u/logs/a.log");
  EXPECT_EQ(list.entries[1].remote, "/home/u/logs/b.log");
  EXPECT_EQ(list.entries[2].remote, "/home/u/logs/old/a.log");
  EXPECT_EQ(list.entries[2].local, folder + "a0000.log");
  EXPECT_EQ(ListingLineSize(list.entries[1].listing.c_str()), 20u);

  // Next time: a current copy is skipped; a previous entry naming a file
  // outside the folder is neither taken over nor deleted.
  WriteFile(list.entries[0].local, "x");
  WriteFile(list.entries[2].local, "old");
  const std::string outside = program_.write("keep.log", "keep");
  DownloadList previous = list;
  previous.entries[1].local = outside;
  previous.entries.push_back({0, folder + "gone.log", "/home/u/logs/gone.log", "L"});
  WriteFile(folder + "gone.log", "g");
  previous.entries[2].listing = "changed";
  DownloadList next;
  FtpBuildFileList("p.wlp", "logs/*.log|logs/old/*.log", next, previous, kDownloadDetect, ftp);
  MakeDownloadFileName("p.wlp", next);
  ASSERT_EQ(next.entries.size(), 3u);
  EXPECT_EQ(next.entries[0].skip, 1u);
  EXPECT_EQ(next.entries[1].skip, 0u);
  EXPECT_EQ(next.entries[1].local, folder + "b.log");
  EXPECT_EQ(next.entries[2].skip, 0u);
  EXPECT_FALSE(Exists(folder + "gone.log"));
  EXPECT_TRUE(Exists(outside));
  // Every time: nothing is skipped.
  FtpBuildFileList("p.wlp", "logs/*.log", next, previous, kDownloadEveryTime, ftp);
  for (const DownloadEntry& e : next.entries) EXPECT_EQ(e.skip, 0u);
}

}  // namespace
