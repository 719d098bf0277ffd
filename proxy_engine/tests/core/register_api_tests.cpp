// Registration, folders, paths and times through Brokkan's exports alone,
// each bound with GetProcAddress by the prototype the proxy module uses.
// Each test loads its own copy of the library, so its registrations start
// afresh.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "brokkan_reader.h"
#include "brokkan_register.h"
#include "quillan_ini.h"
#include "quillan_time.h"
#include "vx_testkit.h"

// Only the type of this declaration is used: Engine takes its Normalize pointer type from it with
// decltype, and the address comes from GetProcAddress. A parameter or calling convention changed
// here would still compile, and the export would then be called wrongly.
extern "C" char* WINAPI NormalizeLogPath(char* path, const char* base_folder);

namespace {

// The result keeps its trailing backslash, so names can be appended directly: "C:\t\a.exe" has its
// last backslash at 4, and the first 5 characters, "C:\t\", are returned.
std::string exe_folder() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string p(path, n);
  return p.substr(0, p.find_last_of('\\') + 1);
}

std::string fake_ftp_path() { return exe_folder() + "fake_ftp\\FTP4W32.DLL"; }

// INVALID_FILE_ATTRIBUTES has all its bits set, the directory bit among them, so without the first
// test a missing path would count as a folder.
bool is_folder(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// F is deduced from the pointer being filled, so the cast follows the member's declared prototype.
// An export that is not found leaves the pointer null.
template <typename F>
void bind(HMODULE dll, F& f, const char* name) {
  f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
}

// Brokkan loaded from the product tree; its program folder is a temporary
// folder, named through a small DLL placed there (the module handle the
// proxy module passes is its own, in the program folder).
class Engine {
 public:
  explicit Engine(bool with_ftp) {
    std::string anchor = folder.file("anchor.dll");
    CopyFileA(fake_ftp_path().c_str(), anchor.c_str(), FALSE);
    if (with_ftp) CopyFileA(fake_ftp_path().c_str(), folder.file("FTP4W32.DLL").c_str(), FALSE);
    anchor_ = LoadLibraryA(anchor.c_str());
    // With this flag Windows looks for the DLLs that Brokkan.dll needs in Brokkan's own folder
    // instead of the test program's.
    dll_ = LoadLibraryExA(vxtest::product_file("Brokkan.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    bind(dll_, Register, "RIR_Register");
    bind(dll_, DeRegister, "RIR_DeRegister");
    bind(dll_, GetMainPath, "RIR_GetMainPath");
    bind(dll_, GetDatfilesPath, "RIR_GetDatfilesPath");
    bind(dll_, GetTemplatePath, "RIR_GetTemplatePath");
    bind(dll_, GetReportsPath, "RIR_GetReportsPath");
    bind(dll_, GetExePath, "RIR_GetExePath");
    bind(dll_, WriteModuleInt, "WriteModuleProfileInt");
    bind(dll_, Normalize, "NormalizeLogPath");
    bind(dll_, MkTimeEx, "Y2K_mktimeEx");
    bind(dll_, StripTrailingSlash, "RIR_StripTrailingSlash");
    // This export is a variable, not a function: GetProcAddress gives the address of the callback
    // pointer, so *display reads whichever callback is set at that moment.
    display = reinterpret_cast<RIR_DISPLAY_ERROR_PROC*>(GetProcAddress(dll_, "glpfnDisplayReportError"));
  }
  // The body runs before the folder member is destroyed, so the anchor DLL is unloaded first;
  // Windows does not delete the file of a DLL that is still loaded.
  ~Engine() {
    FreeLibrary(dll_);
    FreeLibrary(anchor_);
  }
  // The path, time and INI pointers are not part of this check; a test that calls one relies on
  // the export being there.
  bool loaded() const { return dll_ && anchor_ && Register && DeRegister && display; }
  // Passing anchor_ as the module handle is what places the engine's program folder in the
  // temporary folder. The answer is the slot number, or -1 when the registration is refused.
  short register_client(DWORD* network = nullptr, RIR_DISPLAY_ERROR_PROC shown = nullptr) {
    return Register(60, 17742, nullptr, network, anchor_, GetModuleHandleA(nullptr), 0, nullptr, shown);
  }
  HMODULE dll() const { return dll_; }

  vxtest::TempFolder folder;
  decltype(&::RIR_Register) Register = nullptr;
  decltype(&::RIR_DeRegister) DeRegister = nullptr;
  decltype(&::RIR_GetMainPath) GetMainPath = nullptr;
  decltype(&::RIR_GetDatfilesPath) GetDatfilesPath = nullptr;
  decltype(&::RIR_GetTemplatePath) GetTemplatePath = nullptr;
  decltype(&::RIR_GetReportsPath) GetReportsPath = nullptr;
  decltype(&::RIR_GetExePath) GetExePath = nullptr;
  decltype(&::WriteModuleProfileInt) WriteModuleInt = nullptr;
  decltype(&::NormalizeLogPath) Normalize = nullptr;
  decltype(&::Y2K_mktimeEx) MkTimeEx = nullptr;
  decltype(&::RIR_StripTrailingSlash) StripTrailingSlash = nullptr;
  RIR_DISPLAY_ERROR_PROC* display = nullptr;

 private:
  HMODULE anchor_ = nullptr;
  HMODULE dll_ = nullptr;
};

// The tests recognise this callback by its address alone, so it needs no body.
void WINAPI show_nothing(HWND, const char*, const char*, UINT, UINT, BOOL) {}

TEST(BrokkanRegister, EveryExportTheProxyModuleBindsIsThere) {
  HMODULE dll = LoadLibraryExA(vxtest::product_file("Brokkan.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  ASSERT_NE(dll, nullptr);
  // GetProcAddress matches names exactly, including case, so an export with a decorated name
  // counts as absent. EXPECT lets one run list all the missing names.
  for (const char* name :
       {"RIR_Register", "RIR_DeRegister", "RIR_StripTrailingSlash", "RIR_InitApplicationPath", "RIR_GetExePath",
        "RIR_GetMainPath", "RIR_GetDatfilesPath", "RIR_GetTemplatePath", "RIR_GetReportsPath",
        "RIR_NotifyIniFileChanged", "ADT_GetErrorTxtMsg", "glpfnDisplayReportError", "NormalizeLogPath",
        "Y2K_mktime", "Y2K_mktimeEx", "Y2K_mkGMT", "GetLocalTm", "FormatIntlDateTime", "GetModuleProfileInt",
        "GetModuleProfileString", "WriteModuleProfileInt", "WriteModuleProfileString", "GetBaseProfileInt",
        "GetBaseProfileString", "WriteBaseProfileInt", "WriteBaseProfileString", "LogFile_New", "LogFile_Open",
        "LogFile_Close", "LogFile_Delete", "LogFile_ReadLine", "LogFile_GetKind", "LogFile_GetSize",
        "LogFile_LineStartBefore", "LogFile_GetHeaderFormat", "ReadLogRecord", "ProxReadNextRecord",
        "DetectProxyLogFormat", "ParseProxyDate", "ClassifyCacheStatus", "RIR_Cre8Report", "RIR_PeekReport",
        "RIR_DoSummary", "RIR_DoRealtime", "RIR_CloseReport", "RemoteADT_Cre8Report", "RemoteADT_CloseReport",
        "ADT_GetReportDonePercent", "ADT_GetReportRecCount", "RIR_GetSummaryErrMsg", "RIR_SetProgressHWND",
        "RIR_SetCancelBOOL", "RIR_CalculateRealtimeReportRange", "RIR_GetHTML_Title"})
    EXPECT_NE(GetProcAddress(dll, name), nullptr) << name;
  // The web engine's own exports are not the proxy engine's (its report
  // session is the proxy engine's own).
  for (const char* name : {"AnalysisProfile_New", "DetectLogFormat", "ADT_ViewReportCount", "RIR_CheckFileOverLap"})
    EXPECT_EQ(GetProcAddress(dll, name), nullptr) << name;
  FreeLibrary(dll);
}

// Three clients at once; a refused registration changes nothing, and a
// deregistration gives its slot back.
TEST(BrokkanRegister, ThreeSlotsAndARefusalChangesNothing) {
  Engine e(false);
  ASSERT_TRUE(e.loaded());
  for (short i = 0; i < 3; ++i) ASSERT_EQ(e.register_client(nullptr, show_nothing), i);
  EXPECT_EQ(*e.display, &show_nothing);
  char before[MAX_PATH], after[MAX_PATH];
  e.GetDatfilesPath(before);
  // The refused call offers a null callback on purpose: had it been stored, *e.display would no
  // longer be show_nothing.
  EXPECT_EQ(e.register_client(nullptr, nullptr), -1);
  EXPECT_EQ(*e.display, &show_nothing);
  e.GetDatfilesPath(after);
  EXPECT_STREQ(before, after);
  e.DeRegister(1);
  e.DeRegister(1);  // a second deregistration frees no other slot
  // Only slot 1 may be free now. If the repeated deregistration had released another slot too, the
  // next registration would get that one instead of -1.
  EXPECT_EQ(e.register_client(), 1);
  EXPECT_EQ(e.register_client(), -1);
  for (short i : {0, 1, 2}) e.DeRegister(i);
  // A slot that was not given back would make the second round answer 1 instead of 0.
  for (int round = 0; round < 5; ++round) {
    ASSERT_EQ(e.register_client(), 0) << round;
    e.DeRegister(0);
  }
}

TEST(BrokkanRegister, NetworkWordTellsWhetherTheFtpLibraryIsThere) {
  // Each case needs an Engine of its own, because the FTP library has to be in the program folder
  // before the client registers.
  for (bool with_ftp : {false, true}) {
    Engine e(with_ftp);
    ASSERT_TRUE(e.loaded());
    // 7 is neither of the expected answers, so a registration that left the word untouched would
    // fail in both cases.
    DWORD word = 7;
    EXPECT_EQ(e.register_client(&word), 0) << with_ftp;
    EXPECT_EQ(word, with_ftp ? 1u : 0u);
    e.DeRegister(0);
  }
}

TEST(BrokkanRegister, FoldersUnderTheProxyModuleAreMade) {
  Engine e(false);
  ASSERT_TRUE(e.loaded());
  ASSERT_EQ(e.register_client(), 0);
  const std::string root = e.folder.path() + "\\";
  char path[MAX_PATH];
  EXPECT_EQ(std::string(e.GetExePath(path)), root);
  EXPECT_EQ(std::string(e.GetMainPath(path)), root + "vxm_prox\\");
  EXPECT_EQ(std::string(e.GetDatfilesPath(path)), root + "vxm_prox\\datfiles\\");
  EXPECT_EQ(std::string(e.GetTemplatePath(path)), root + "vxm_prox\\template\\");
  EXPECT_EQ(std::string(e.GetReportsPath(path)), root + "reports\\Proxy Analysis\\");
  for (const char* sub : {"vxm_prox", "vxm_prox\\datfiles", "vxm_prox\\template"})
    EXPECT_TRUE(is_folder(root + sub)) << sub;
  // The module INI is the proxy module's.
  e.WriteModuleInt("Defaults", "TransferTimeout", 45);
  // The value is read back through Windows itself with a default of 0, so a file written
  // elsewhere, or a missing key, gives 0 and not 45.
  EXPECT_EQ(GetPrivateProfileIntA("Defaults", "TransferTimeout", 0, (root + "vxm_prox\\vxm_prox.ini").c_str()), 45u);
  e.DeRegister(0);
}

TEST(BrokkanRegister, StripTrailingSlashCutsOne) {
  Engine e(false);
  ASSERT_TRUE(e.loaded());
  // The arrays are writable because the export edits them in place. The first one ends in two
  // backslashes and must keep one; the empty one has no last character to look at.
  char a[] = "C:\\logs\\\\", b[] = "C:\\logs", c[] = "";
  e.StripTrailingSlash(a);
  e.StripTrailingSlash(b);
  e.StripTrailingSlash(c);
  EXPECT_STREQ(a, "C:\\logs\\");
  EXPECT_STREQ(b, "C:\\logs");
  EXPECT_STREQ(c, "");
}

// A null answer is turned into a marker text, because a std::string must not be built from null
// and the marker reads well in a failure message.
std::string expand(Engine& e, const std::string& path, const char* base) {
  char buffer[MAX_PATH] = "";
  memcpy(buffer, path.c_str(), path.size() + 1);
  char* r = e.Normalize(buffer, base);
  return r ? std::string(r) : std::string("<refused>");
}

// The date is taken in local time, so the tokens in a log name are expected to follow the local
// day, not the UTC one.
std::string strftime_of(time_t t, const char* format) {
  char out[32];
  strftime(out, sizeof out, format, localtime(&t));
  return out;
}

TEST(BrokkanRegister, NormalizeLogPathPrefixesAndTokens) {
  Engine e(false);
  ASSERT_TRUE(e.loaded());
  ASSERT_EQ(e.register_client(), 0);
  const char* base = "C:\\prog\\vxm_prox\\datfiles\\";
  EXPECT_EQ(expand(e, "..\\logs\\a.log", base), "C:\\prog\\vxm_prox\\logs\\a.log");
  // The base folder gives the same result with or without its trailing backslash: "..\" takes away
  // "datfiles" in both cases.
  EXPECT_EQ(expand(e, "..\\logs\\a.log", "C:\\prog\\vxm_prox\\datfiles"), "C:\\prog\\vxm_prox\\logs\\a.log");
  EXPECT_EQ(expand(e, ".\\a.log", base), "C:\\prog\\vxm_prox\\datfiles\\a.log");
  // A single percent sign opens no token and stays in the name.
  EXPECT_EQ(expand(e, "50%.log", base), "50%.log");
  // Around midnight the two reads of the clock could fall on two days.
  time_t now = time(nullptr);
  std::string today = expand(e, "ex%yy%%mm%%dd%.log", base);
  // The %date-1% token leaves no text of its own; it moves the tokens after it back by one day. On
  // 2005-01-09 the name becomes "ex050108.log".
  std::string yesterday = expand(e, "ex%date-1%%yy%%mm%%dd%.log", base);
  // The expected name is one day back, not three: %yyear%, %ymonth% and %yday% mean yesterday
  // whatever offset %date-3% has set.
  std::string yday = expand(e, "ex%date-3%%yyear%%ymonth%%yday%.log", base);
  if (strftime_of(time(nullptr), "%d") == strftime_of(now, "%d")) {
    EXPECT_EQ(today, "ex" + strftime_of(now, "%y%m%d") + ".log");
    EXPECT_EQ(yesterday, "ex" + strftime_of(now - 86400, "%y%m%d") + ".log");
    EXPECT_EQ(yday, "ex" + strftime_of(now - 86400, "%y%m%d") + ".log");
  }
  // A result that would not fit the caller's buffer is refused, not cut.
  std::string long_name = "C:\\" + std::string(240, 'a') + "%yyyy%%yyyy%%yyyy%%yyyy%%yyyy%.log";
  EXPECT_EQ(expand(e, long_name, base), "<refused>");
  e.DeRegister(0);
}

TEST(BrokkanRegister, Y2KMktimeExReadsTwoDigitYearsAsUTC) {
  Engine e(false);
  ASSERT_TRUE(e.loaded());
  // Months count from 0, so 11 is December. The 2069 value is above 2147483647 and needs a time_t
  // of 64 bits. The 1970 case uses January 2, since January 1 would give 0, the value out starts
  // with.
  struct Case {
    WORD year;
    WORD month;
    WORD day;
    time_t expected;
  } cases[] = {
      {99, 11, 31, 946598400},   // 1999-12-31 00:00:00 UTC
      {5, 0, 1, 1104537600},     // 2005-01-01
      {69, 0, 1, 3124224000},    // 2069-01-01: 00-69 are 2000-2069
      {70, 0, 2, 86400},         // 1970-01-02
  };
  for (const Case& c : cases) {
    time_t out = 0;
    e.MkTimeEx(0, 0, 0, c.month, c.day, c.year, &out);
    EXPECT_EQ(out, c.expected) << c.year;
  }
  time_t out = 0;
  // The arguments run hour, minute, second, month, day, year: 917827200 for 1999-02-01 plus 36000
  // + 1200 + 30 seconds gives 917864430.
  e.MkTimeEx(10, 20, 30, 1, 1, 99, &out);
  EXPECT_EQ(out, 917864430);  // 1999-02-01 10:20:30
}

}  // namespace
