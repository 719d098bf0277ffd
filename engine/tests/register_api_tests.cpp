// Registration, folders and INI access through the exported names only, as
// the web-log module uses them. Each test loads its own copy of the engine
// library, so the per-load registration count starts afresh.
#include <gtest/gtest.h>

#include <string>

#include "quillan_register.h"
#include "quillan_ini.h"
#include "vx_testkit.h"

namespace {

// The same nineteen names that Engine looks up, eighteen functions and one variable, so a name
// added to one place belongs in the other too. GetProcAddress matches them exactly, case included,
// so a decorated or renamed export is not found.
const char* const kExports[] = {
    "RIR_Register",          "RIR_DeRegister",        "RIR_NotifyIniFileChanged", "ADT_GetErrorTxtMsg",
    "glpfnDisplayReportError", "RIR_InitApplicationPath", "RIR_GetExePath",        "RIR_GetMainPath",
    "RIR_GetDatfilesPath",   "RIR_GetTemplatePath",   "RIR_GetReportsPath",       "GetBaseProfileInt",
    "GetBaseProfileString",  "WriteBaseProfileInt",   "WriteBaseProfileString",   "GetModuleProfileInt",
    "GetModuleProfileString", "WriteModuleProfileInt", "WriteModuleProfileString",
};

// Keeps the trailing backslash, so a file name can be appended directly: C:\t\a.exe gives C:\t\. A
// path without a backslash gives an empty string, since npos + 1 is 0.
std::string exe_folder() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string p(path, n);
  return p.substr(0, p.find_last_of('\\') + 1);
}

std::string fake_ftp_path() { return exe_folder() + "fake_ftp\\FTP4W32.DLL"; }

// The engine library loaded from the product tree, with its program folder
// set to a temporary folder (through a small DLL placed there, since the
// engine learns its folder from a module's file).
class Engine {
 public:
  // The files must lie in the temporary folder before the first load, and the engine learns that
  // folder only when InitApplicationPath is given the anchor's handle. The anchor is a copy of the
  // fake FTP library under another name, so the folder has no FTP4W32.DLL unless with_ftp adds a
  // second copy.
  explicit Engine(bool with_ftp) {
    std::string anchor = folder.file("anchor.dll");
    CopyFileA(fake_ftp_path().c_str(), anchor.c_str(), FALSE);
    if (with_ftp) CopyFileA(fake_ftp_path().c_str(), folder.file("FTP4W32.DLL").c_str(), FALSE);
    anchor_ = LoadLibraryA(anchor.c_str());
    // The flag makes Windows look for the library's own dependencies beside Quillan.dll instead of
    // beside the test program; it needs a full path for that.
    dll_ = LoadLibraryExA(vxtest::product_file("Quillan.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    bind(Register, "RIR_Register");
    bind(DeRegister, "RIR_DeRegister");
    bind(NotifyIniFileChanged, "RIR_NotifyIniFileChanged");
    bind(InitApplicationPath, "RIR_InitApplicationPath");
    bind(GetExePath, "RIR_GetExePath");
    bind(GetMainPath, "RIR_GetMainPath");
    bind(GetDatfilesPath, "RIR_GetDatfilesPath");
    bind(GetTemplatePath, "RIR_GetTemplatePath");
    bind(GetReportsPath, "RIR_GetReportsPath");
    bind(GetErrorTxtMsg, "ADT_GetErrorTxtMsg");
    bind(ModuleInt, "GetModuleProfileInt");
    bind(WriteModuleInt, "WriteModuleProfileInt");
    bind(WriteModuleString, "WriteModuleProfileString");
    bind(ModuleString, "GetModuleProfileString");
    bind(BaseInt, "GetBaseProfileInt");
    bind(WriteBaseInt, "WriteBaseProfileInt");
    bind(BaseString, "GetBaseProfileString");
    bind(WriteBaseString, "WriteBaseProfileString");
    // This export is a variable, so its address is kept, and *display reads whatever the engine
    // holds at that moment.
    display = reinterpret_cast<RIR_DISPLAY_ERROR_PROC*>(GetProcAddress(dll_, "glpfnDisplayReportError"));
    if (InitApplicationPath) InitApplicationPath(anchor_);
  }
  // The engine is released before the module whose handle it was given. Members are destroyed
  // after this body, so both libraries are released before the folder object goes; Windows does
  // not delete the file of a loaded DLL.
  ~Engine() {
    FreeLibrary(dll_);
    FreeLibrary(anchor_);
  }
  bool loaded() const { return dll_ && anchor_ && Register && display; }

  // Answers the entry number, or -1 when refused. A null network_started asks for no network
  // libraries, and shown becomes the engine's error display if the registration is accepted.
  short register_client(DWORD* network_started = nullptr, RIR_DISPLAY_ERROR_PROC shown = nullptr) {
    return Register(data_folder().c_str(), 60, 17742, nullptr, network_started, GetModuleHandleA(nullptr),
                    nullptr, shown);
  }
  std::string data_folder() const { return folder.path() + "\\vxm_log\\datfiles\\"; }

  vxtest::TempFolder folder;
  // The types come from the headers' declarations, so a changed signature reaches these pointers
  // without an edit here. A name the library lacks leaves its pointer null, and of the pointers
  // loaded() checks just Register and display.
  decltype(&::RIR_Register) Register = nullptr;
  decltype(&::RIR_DeRegister) DeRegister = nullptr;
  decltype(&::RIR_NotifyIniFileChanged) NotifyIniFileChanged = nullptr;
  decltype(&::RIR_InitApplicationPath) InitApplicationPath = nullptr;
  decltype(&::RIR_GetExePath) GetExePath = nullptr;
  decltype(&::RIR_GetMainPath) GetMainPath = nullptr;
  decltype(&::RIR_GetDatfilesPath) GetDatfilesPath = nullptr;
  decltype(&::RIR_GetTemplatePath) GetTemplatePath = nullptr;
  decltype(&::RIR_GetReportsPath) GetReportsPath = nullptr;
  decltype(&::ADT_GetErrorTxtMsg) GetErrorTxtMsg = nullptr;
  decltype(&::GetModuleProfileInt) ModuleInt = nullptr;
  decltype(&::WriteModuleProfileInt) WriteModuleInt = nullptr;
  decltype(&::WriteModuleProfileString) WriteModuleString = nullptr;
  decltype(&::GetModuleProfileString) ModuleString = nullptr;
  decltype(&::GetBaseProfileInt) BaseInt = nullptr;
  decltype(&::WriteBaseProfileInt) WriteBaseInt = nullptr;
  decltype(&::GetBaseProfileString) BaseString = nullptr;
  decltype(&::WriteBaseProfileString) WriteBaseString = nullptr;
  RIR_DISPLAY_ERROR_PROC* display = nullptr;
  HMODULE anchor() const { return anchor_; }

 private:
  // F is deduced from the member, so the header's type decides the cast. The step through void*
  // avoids compiler warnings about casts between unrelated function types.
  template <typename F>
  void bind(F& f, const char* name) {
    f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(dll_, name)));
  }
  HMODULE anchor_ = nullptr;
  HMODULE dll_ = nullptr;
};

// Its address is what counts: a non-null value that the tests can recognise in the engine's
// display pointer.
void WINAPI show_nothing(HWND, const char*, const char*, UINT, UINT, BOOL) {}

template <typename F>
F fake_ftp_entry(HMODULE ftp, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(ftp, name)));
}

TEST(RegisterApi, EveryExportBindsByName) {
  HMODULE dll = LoadLibraryExA(vxtest::product_file("Quillan.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  ASSERT_NE(dll, nullptr);
  for (const char* name : kExports) EXPECT_NE(GetProcAddress(dll, name), nullptr) << name;
  FreeLibrary(dll);
}

TEST(RegisterApi, AtMostThreeRegistrationsPerLoad) {
  {
    Engine e(false);
    ASSERT_TRUE(e.loaded());
    EXPECT_EQ(e.register_client(), 0);
    EXPECT_EQ(e.register_client(), 1);
    EXPECT_EQ(e.register_client(), 2);
    // Freed entries do not give the count back.
    e.DeRegister(0);
    e.DeRegister(1);
    // Entries 0 and 1 are free here and the call is still refused, so the limit counts accepted
    // registrations and not occupied entries.
    EXPECT_EQ(e.register_client(), -1);
    e.DeRegister(2);
    EXPECT_EQ(e.register_client(), -1);
  }
  // The inner scope has to end first. Loading the same path while the first copy is still mapped
  // would raise its reference count and go on with the used-up registration count.
  Engine again(false);
  ASSERT_TRUE(again.loaded());
  EXPECT_EQ(again.register_client(), 0);
  again.DeRegister(0);
}

TEST(RegisterApi, ReRegistrationTakesTheFirstFreeEntry) {
  Engine e(false);
  ASSERT_TRUE(e.loaded());
  EXPECT_EQ(e.register_client(), 0);
  EXPECT_EQ(e.register_client(), 1);
  e.DeRegister(0);
  // Entry 1 is still held, so a reused slot gives 0 where a running counter would give 2. This is
  // the third and last registration the load allows.
  EXPECT_EQ(e.register_client(), 0);
  e.DeRegister(0);
  e.DeRegister(1);
}

TEST(RegisterApi, RefusedRegistrationKeepsTheErrorDisplay) {
  Engine e(false);
  ASSERT_TRUE(e.loaded());
  EXPECT_EQ(*e.display, nullptr);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(e.register_client(nullptr, show_nothing), i);
  EXPECT_EQ(*e.display, &show_nothing);
  // The refused call passes a null display on purpose: an engine that stored the pointer before
  // checking the limit would lose show_nothing here.
  EXPECT_EQ(e.register_client(nullptr, nullptr), -1);
  EXPECT_EQ(*e.display, &show_nothing);
  for (short i = 0; i < 3; ++i) e.DeRegister(i);
}

TEST(RegisterApi, NetworkLibrariesBindFromTheProgramFolderOnly) {
  {
    // No FTP library in the program folder (one elsewhere on the search
    // path must not be taken): registration succeeds without the network.
    Engine e(false);
    ASSERT_TRUE(e.loaded());
    // Puts the fake library on the DLL search path, so that a load by bare name would succeed and
    // be noticed. The 7 in started shows that the engine writes the 0 itself.
    SetDllDirectoryA((exe_folder() + "fake_ftp").c_str());
    DWORD started = 7;
    EXPECT_EQ(e.register_client(&started), 0);
    // The setting belongs to the whole process, so it is undone before the next engine is loaded.
    SetDllDirectoryA(nullptr);
    EXPECT_EQ(started, 0u);
    e.DeRegister(0);
  }
  {
    Engine e(true);
    ASSERT_TRUE(e.loaded());
    DWORD started = 7;
    EXPECT_EQ(e.register_client(&started), 0);
    EXPECT_EQ(started, 1u);
    // Asking by full path proves which copy was bound, and GetModuleHandle adds no reference that
    // would keep it loaded.
    HMODULE ftp = GetModuleHandleA(e.folder.file("FTP4W32.DLL").c_str());
    ASSERT_NE(ftp, nullptr);
    auto inits = fake_ftp_entry<LONG(WINAPI*)()>(ftp, "FakeFtpInits");
    auto releases = fake_ftp_entry<LONG(WINAPI*)()>(ftp, "FakeFtpReleases");
    EXPECT_EQ(inits(), 1);
    // Keep the library in memory past deregistration to read its counter.
    HMODULE hold = LoadLibraryA(e.folder.file("FTP4W32.DLL").c_str());
    e.DeRegister(0);
    EXPECT_EQ(releases(), 1);
    // inits and releases point into this library, so no call through them may follow.
    FreeLibrary(hold);
  }
  {
    // Without a result pointer nothing is bound.
    Engine e(true);
    ASSERT_TRUE(e.loaded());
    EXPECT_EQ(e.register_client(nullptr), 0);
    EXPECT_EQ(GetModuleHandleA(e.folder.file("FTP4W32.DLL").c_str()), nullptr);
    e.DeRegister(0);
  }
}

TEST(RegisterApi, FoldersFollowTheProgramFolder) {
  Engine e(false);
  ASSERT_TRUE(e.loaded());
  const std::string root = e.folder.path() + "\\";
  struct Case {
    char* (WINAPI* get)(char*);
    std::string expected;
  } cases[] = {
      {e.GetExePath, root},
      {e.GetMainPath, root + "vxm_log\\"},
      {e.GetDatfilesPath, root + "vxm_log\\datfiles\\"},
      {e.GetTemplatePath, root + "vxm_log\\template\\"},
      {e.GetReportsPath, root + "reports\\Web Analysis\\"},
  };
  for (const auto& c : cases) {
    char buffer[MAX_PATH] = "x";
    // The getter fills the caller's buffer and hands the same pointer back; the x it starts with
    // must be gone.
    EXPECT_EQ(c.get(buffer), buffer);
    EXPECT_STRCASEEQ(buffer, c.expected.c_str());
  }
}

TEST(RegisterApi, IniKeysReadAndWriteTheirOwnFiles) {
  Engine e(false);
  ASSERT_TRUE(e.loaded());
  // The Windows profile calls create a missing INI file but not a missing folder.
  CreateDirectoryA(e.folder.file("vxm_log").c_str(), nullptr);

  EXPECT_EQ(e.ModuleInt("Defaults", "Absent", 42), 42);
  ASSERT_TRUE(e.WriteModuleInt("Defaults", "Minus", -1));
  char text[64] = "";
  // Reading through Windows itself shows the stored form: -1 is written as the unsigned
  // 4294967295, and ModuleInt turns the same 32 bits back into -1.
  GetPrivateProfileStringA("Defaults", "Minus", "", text, sizeof text, e.folder.file("vxm_log\\vxm_log.ini").c_str());
  EXPECT_STREQ(text, "4294967295");
  EXPECT_EQ(e.ModuleInt("Defaults", "Minus", 0), -1);

  ASSERT_TRUE(e.WriteModuleString("Cookie", "Enable", "0"));
  EXPECT_EQ(e.ModuleString("Cookie", "Enable", "1", text, sizeof text), 1u);
  EXPECT_STREQ(text, "0");

  ASSERT_TRUE(e.WriteBaseString("Language", "Program", "English"));
  ASSERT_TRUE(e.WriteBaseInt("Defaults", "Count", 12));
  // The answer is the number of characters without the terminator, 7 for English, just as the
  // one-character text above gave 1.
  EXPECT_EQ(e.BaseString("Language", "Program", "", text, sizeof text), 7u);
  EXPECT_STREQ(text, "English");
  EXPECT_EQ(e.BaseInt("Defaults", "Count", 0), 12);
  EXPECT_TRUE(e.folder.exists("vexlane.ini"));
  // The two files stay apart.
  EXPECT_EQ(e.BaseInt("Defaults", "Minus", 5), 5);
}

TEST(RegisterApi, ErrorTextFallsBackWhenTheEngineHasNoString) {
  Engine e(false);
  ASSERT_TRUE(e.loaded());
  char text[64] = "";
  // The answer is 0 although the buffer is filled, so it does not tell whether there is text. A
  // short buffer cuts the text but keeps the terminator: size 4 leaves Und.
  EXPECT_EQ(e.GetErrorTxtMsg(9999, text, sizeof text), 0);
  EXPECT_STREQ(text, "Undefined Error");
  char tiny[4] = "";
  EXPECT_EQ(e.GetErrorTxtMsg(9999, tiny, sizeof tiny), 0);
  EXPECT_STREQ(tiny, "Und");
}

TEST(RegisterApi, NotifyIniFileChangedAnswersZero) {
  Engine e(false);
  ASSERT_TRUE(e.loaded());
  ASSERT_EQ(e.register_client(), 0);
  EXPECT_EQ(e.NotifyIniFileChanged(0), 0);
  e.DeRegister(0);
}

}  // namespace
