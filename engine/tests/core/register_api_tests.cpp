// Registration, folders and INI access through the exported names only, as
// the web-log module uses them. Each test loads its own copy of the engine
// library, so the per-load registration count starts afresh.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "quillan_charts.h"
#include "quillan_filter.h"
#include "quillan_register.h"
#include "quillan_ini.h"
#include "vx_testkit.h"

namespace {

// Every name the engine exports, in byte order. A name added to or lost
// from the library must show up here.
const char* const kExports[] = {
    "ADT_AttachLongToReport", "ADT_GetErrorTxtMsg", "ADT_GetFilterOptionList", "ADT_GetReportASCII_Filename",
    "ADT_GetReportASCII_fh", "ADT_GetReportDonePercent", "ADT_GetReportRecCount", "ADT_GetViewReportBufferNum",
    "ADT_GetViewReportDescPtr", "ADT_NextViewReportBuffer", "ADT_PreviousViewReportBuffer", "ADT_SetViewReportBuffer",
    "ADT_ViewReportCount", "AddFilterToProfile", "AllocZAZidiro", "AllocZAZidiroData", "AllocateBlankFilter",
    "AnalysisProfile_CopyNonRuntime", "AnalysisProfile_Free", "AnalysisProfile_FreeInternals", "AnalysisProfile_Init",
    "AnalysisProfile_New", "BuildLogProfileFilename", "ConvertCyberFileToRealTimeDir", "CopyStringStruct",
    "CreateFileType", "CreateNewExcludeFilter", "CreateNewIncludeFilter", "DNSWndProc", "DetectLogFormat",
    "EntryPageFilter_Free", "EntryPageFilter_New", "EntryPageFilter_ToString", "FileInfo_AddLogPath",
    "FileInfo_AddServerList", "FileInfo_AddSource", "FileInfo_CheckOverlap", "FileInfo_CloseAll",
    "FileInfo_ContainsPath", "FileInfo_Copy", "FileInfo_Free", "FileInfo_FreeContents", "FileInfo_GetBytesRead",
    "FileInfo_GetDonePercent", "FileInfo_GetLogFile", "FileInfo_GetPendingRecord", "FileInfo_GetRecordCount",
    "FileInfo_GetServerCount", "FileInfo_GetServerIndex", "FileInfo_GetSourceCount", "FileInfo_GetTimeRange",
    "FileInfo_Init", "FileInfo_IsSourceOpen", "FileInfo_New", "FileInfo_Open", "FileInfo_ReadRecord",
    "FileTypeHeaderStringToStruct", "FileTypeHeaderStructToString", "FilterStringToStruct", "FilterStructToString",
    "FormatIntlDateTime", "FreeFileType", "FreeFileTypesArray", "FreeFilterStrings", "FreeFilters",
    "FreeFiltersForProfile", "FreeGSWLibrary", "FreeOneFilter", "FreeOneFilterString", "FreeZAZidiro",
    "FreeZAZidiroColumns", "GenerateCyberFilePath", "GetBaseProfileInt", "GetBaseProfileString",
    "GetFileTypesFromIniFile", "GetGmTm", "GetHostByName", "GetLocalTm", "GetLogFileStartAndEndTimes", "GetModuleProfileInt",
    "GetModuleProfileString", "HTML_URL_WndProc", "HttpGetWndProc", "InitGSWLibrary", "IsItAnIPAddr", "LogFastRefresh", "LogFile_Advance", "LogFile_Close",
    "LogFile_Delete", "LogFile_FindRange", "LogFile_GetFirstRecordTime", "LogFile_GetHeaderFormat", "LogFile_GetKind",
    "LogFile_GetLastRecordTime", "LogFile_GetLines", "LogFile_GetRecordFormat", "LogFile_GetSize",
    "LogFile_GetW3CFields", "LogFile_Init", "LogFile_IsOpen", "LogFile_LineStartBefore", "LogFile_New",
    "LogFile_Open", "LogFile_ReadAt", "LogFile_ReadFirstRecord", "LogFile_ReadLastRecord", "LogFile_ReadLine",
    "LogFile_ScanRange", "LogFile_Seek", "LogFile_SetHeaderFormat", "LogFile_SetRecordFormat", "LogFile_SetW3CFields",
    "LogGetNextProfile", "MakeCopyOfFilter", "MakeCopyOfFilterList", "MakeCopyOfZAZidiro", "NormalizeLogPath",
    "OLD_UpdateRealtime", "RIR_AbortRealtimeAnalysis", "RIR_CalculateRealtimeReportRange", "RIR_CheckFileOverLap",
    "RIR_CloseAdViewsDataFile", "RIR_CloseFTP", "RIR_CloseODBC", "RIR_CloseReport", "RIR_CloseURL", "RIR_Cre8Report",
    "RIR_Cre8URL", "RIR_CreateCyberEntry", "RIR_CreateODBCTables", "RIR_DeRegister", "RIR_DeleteDatabaseDays", "RIR_DeleteFiles",
    "RIR_DeleteODBCDatabase", "RIR_DeleteRealtimeDatabase", "RIR_DoODBCTablesExist", "RIR_DeleteSet",
    "RIR_DeleteTempZIPFiles", "RIR_DoRealtime",
    "RIR_DoSummary", "RIR_DuplicateCyberEntry", "RIR_FlushDNSCache", "RIR_FreeURL", "RIR_GetAdViewsEntry", "RIR_GetDatabaseDays", "RIR_GetDatfilesPath",
    "RIR_GetExePath", "RIR_GetHTML_Title", "RIR_GetMainPath", "RIR_GetReportsPath", "RIR_GetSet", "RIR_GetSetString",
    "RIR_GetSummaryErrMsg", "RIR_GetTemplateFilename", "RIR_GetTemplatePath", "RIR_GetURLDonePercent",
    "RIR_GetURLErrMsg", "RIR_HTTP_Get", "RIR_InitApplicationPath",
    "RIR_NotifyIniFileChanged", "RIR_OpenAdViewsDataFile", "RIR_OpenURL", "RIR_PeekReport", "RIR_PeekURL", "RIR_PutSet", "RIR_QuerySetListChange",
    "RIR_ReadTemplateItemList", "RIR_ReadTemplateSectionList", "RIR_Register", "RIR_SetCancelBOOL",
    "RIR_SetProgressHWND", "RIR_UpdateCyberEntry", "RIR_UpdateRealtime", "RIR_WriteTemplateItemList", "ReadCyberFile",
    "ReadLogRecord", "ReadLogRecordAt", "RemoteADT_CloseReport", "RemoteADT_Cre8Report", "ReturnCodeStringToStruct",
    "ReturnCodeStructToString", "SearchFilterStrings", "ServerInfo_Copy", "ServerInfo_Free", "ServerInfo_GetName",
    "ServerInfo_GetPassword", "ServerInfo_GetPath", "ServerInfo_GetUsername", "ServerInfo_IsEqual", "ServerInfo_New",
    "ServerInfo_SetName", "ServerInfo_SetPassword", "ServerInfo_SetPath", "ServerInfo_SetUsername", "ServerList_Add",
    "ServerList_AddServer", "ServerList_Copy", "ServerList_Count", "ServerList_Delete", "ServerList_Free",
    "ServerList_FreeContents", "ServerList_Get", "ServerList_GetDisplayName", "ServerList_GetIsCluster",
    "ServerList_GetPath", "ServerList_GetProtocol", "ServerList_GetServerName", "ServerList_Init",
    "ServerList_IsEqual", "ServerList_New", "ServerList_NewWithOnePath", "ServerList_SetIsCluster",
    "ServerList_SetProtocol", "SplitURLPath", "URLWndProc", "UpdateUserFilters", "UserFilterStringToStruct",
    "UserFiltersStructsToString", "WriteBaseProfileInt", "WriteBaseProfileString", "WriteFileTypesToIniFile",
    "WriteModuleProfileInt", "WriteModuleProfileString", "Y2K_mkGMT", "Y2K_mktime", "Y2K_mktimeEx",
    "fetchvar_GetVarData", "fetchvar_ReadVarData", "glpfnDisplayReportError",
};

// The result keeps its closing backslash, so file names can be appended directly:
// "C:\out\tests.exe" gives "C:\out\". If the path held no backslash, npos + 1 wraps to 0 and the
// result is empty.
std::string exe_folder() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string p(path, n);
  return p.substr(0, p.find_last_of('\\') + 1);
}

// The fake library lies in a folder of its own and not beside the test program, where Windows
// would find it by its bare name. Tests can then decide whether the engine gets to see it.
std::string fake_ftp_path() { return exe_folder() + "fake_ftp\\FTP4W32.DLL"; }

// The engine library loaded from the product tree, with its program folder
// set to a temporary folder (through a small DLL placed there, since the
// engine learns its folder from a module's file).
class Engine {
 public:
  // Sets up the program folder first, then loads the engine and tells it that folder. with_ftp
  // decides whether the folder has an FTP library. Nothing here reports a failure, so a test
  // begins with loaded().
  explicit Engine(bool with_ftp) {
    std::string anchor = folder.file("anchor.dll");
    // Any loadable DLL would do as the anchor, since it is its file path that counts; the fake FTP
    // library is copied under another name.
    CopyFileA(fake_ftp_path().c_str(), anchor.c_str(), FALSE);
    if (with_ftp) CopyFileA(fake_ftp_path().c_str(), folder.file("FTP4W32.DLL").c_str(), FALSE);
    anchor_ = LoadLibraryA(anchor.c_str());
    // With this flag Windows looks for the DLLs that Quillan.dll needs in that library's own
    // folder and not in the test program's.
    dll_ = LoadLibraryExA(vxtest::product_file("Quillan.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    bind(Register, "RIR_Register");
    bind(DeRegister, "RIR_DeRegister");
    bind(GetHostByName, "GetHostByName");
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
    // This export is a variable and not a function: the lookup gives the address of the engine's
    // function pointer, so *display reads whichever routine is set at that moment.
    display = reinterpret_cast<RIR_DISPLAY_ERROR_PROC*>(GetProcAddress(dll_, "glpfnDisplayReportError"));
    // This has to come before a registration, because the folders are derived from the anchor's
    // path. The null test is needed as the constructor runs before a test can ask loaded().
    if (InitApplicationPath) InitApplicationPath(anchor_);
  }
  // The engine goes before the anchor. The folder member is destroyed after this body, so both
  // libraries are unloaded by the time the temporary folder is cleared; Windows does not delete
  // the file of a loaded DLL.
  ~Engine() {
    FreeLibrary(dll_);
    FreeLibrary(anchor_);
  }
  // Covers the two libraries and a few of the entries. A failed lookup leaves its pointer null, so
  // an entry that is not named here and is lost from the library would show up as a null call.
  bool loaded() const { return dll_ && anchor_ && Register && GetHostByName && display; }

  // Returns the client's place, 0 to 2, or -1 when the engine refuses. A null network_started is
  // itself a case under test: it means that the client does not ask for the network.
  short register_client(DWORD* network_started = nullptr, RIR_DISPLAY_ERROR_PROC shown = nullptr) {
    return Register(data_folder().c_str(), 60, 17742, nullptr, network_started, GetModuleHandleA(nullptr),
                    nullptr, shown);
  }
  // Ends in a backslash, like the folders the engine's own getters return.
  std::string data_folder() const { return folder.path() + "\\vxm_log\\datfiles\\"; }

  // Declared before the other members, so it exists when the constructor body fills it and is the
  // last of them to be destroyed.
  vxtest::TempFolder folder;
  // The pointer types come from the header through decltype, so a changed declaration reaches the
  // calls in these tests at compile time.
  decltype(&::RIR_Register) Register = nullptr;
  decltype(&::RIR_DeRegister) DeRegister = nullptr;
  // This signature is written out by hand and not taken from a declaration, so it has to be kept
  // in step with the engine manually.
  void(WINAPI* GetHostByName)(const char*, DWORD*) = nullptr;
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
  // Any other export, typed as the header declares it.
  template <typename F>
  F entry(const char* name) const {
    // Gives null for a name that the library does not export, so callers check the result before
    // using it.
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(dll_, name)));
  }

 private:
  template <typename F>
  void bind(F& f, const char* name) {
    // F is deduced from the member that is passed in, so the pointer's type is written once, at
    // its declaration.
    f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(dll_, name)));
  }
  HMODULE anchor_ = nullptr;
  HMODULE dll_ = nullptr;
};

// Does nothing when called; the tests only compare its address with the engine's stored pointer.
void WINAPI show_nothing(HWND, const char*, const char*, UINT, UINT, BOOL) {}

template <typename F>
F fake_ftp_entry(HMODULE ftp, const char* name) {
  // Reaches the counters that the fake library exports, which tell how often the engine started
  // and released it.
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(ftp, name)));
}

// The names of a loaded module's export directory, in its (sorted) order.
std::vector<std::string> exported_names(HMODULE module) {
  // A module handle is the address at which the image is mapped. The offsets in its headers are
  // relative to that address, so each one is added to base before it is followed.
  const auto* base = reinterpret_cast<const BYTE*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  std::vector<std::string> names;
  // An image that exports nothing has no directory; following the zero offset would read the file
  // header as if it were an export table.
  if (dir.VirtualAddress == 0) return names;
  const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
  const auto* rvas = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
  // The name table holds offsets of strings, not pointers, so a name takes two steps: table entry,
  // then base plus offset.
  for (DWORD i = 0; i < exports->NumberOfNames; ++i) names.push_back(reinterpret_cast<const char*>(base + rvas[i]));
  // More functions than names means that something is exported by ordinal alone, which a
  // comparison of names would miss. EXPECT is used because ASSERT cannot leave a function that
  // returns a value.
  EXPECT_EQ(exports->NumberOfFunctions, exports->NumberOfNames) << "exports without a name";
  return names;
}

TEST(RegisterApi, ExportsAreExactlyTheKnownNames) {
  HMODULE dll = LoadLibraryExA(vxtest::product_file("Quillan.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  ASSERT_NE(dll, nullptr);
  std::vector<std::string> expected(std::begin(kExports), std::end(kExports));
  std::vector<std::string> actual = exported_names(dll);
  // std::set_difference needs both ranges sorted by the same order, so both are sorted here and
  // the result does not depend on how the table is laid out.
  std::sort(expected.begin(), expected.end());
  std::sort(actual.begin(), actual.end());
  std::vector<std::string> lost, added;
  // Known names without exported ones gives what was lost; the reverse below gives what was added.
  // A renamed export therefore appears once in each list.
  std::set_difference(expected.begin(), expected.end(), actual.begin(), actual.end(), std::back_inserter(lost));
  std::set_difference(actual.begin(), actual.end(), expected.begin(), expected.end(), std::back_inserter(added));
  // ADD_FAILURE does not stop the test, so one run reports all the differences.
  for (const auto& name : lost) ADD_FAILURE() << "not exported: " << name;
  for (const auto& name : added) ADD_FAILURE() << "exported but not listed: " << name;
  // A name in the directory can still fail to resolve, for instance when it forwards to a DLL that
  // cannot be loaded, so each one is looked up as well.
  for (const char* name : kExports) EXPECT_NE(GetProcAddress(dll, name), nullptr) << name;
  FreeLibrary(dll);
}

// Three clients at once; a deregistration gives its place back, so a
// process registers and deregisters as often as it likes.
TEST(RegisterApi, AtMostThreeClientsAtOnceAndAsOftenAsWanted) {
  Engine e(false);
  ASSERT_TRUE(e.loaded());
  EXPECT_EQ(e.register_client(), 0);
  EXPECT_EQ(e.register_client(), 1);
  EXPECT_EQ(e.register_client(), 2);
  EXPECT_EQ(e.register_client(), -1);
  e.DeRegister(1);
  // If a deregistration merely lowered a count, this second call would leave room for two clients.
  // Place 1 is the one that is free, so the next registration gets 1 and the one after it is
  // refused.
  e.DeRegister(1);  // a second deregistration frees no other place
  EXPECT_EQ(e.register_client(), 1);
  EXPECT_EQ(e.register_client(), -1);
  for (short i : {0, 1, 2}) e.DeRegister(i);
  // Ten rounds go well past three, which shows that the limit applies to clients registered at the
  // same time and not to the total since loading.
  for (int round = 0; round < 10; ++round) {
    ASSERT_EQ(e.register_client(), 0) << round;
    e.DeRegister(0);
  }
}

TEST(RegisterApi, ReRegistrationTakesTheFirstFreeEntry) {
  Engine e(false);
  ASSERT_TRUE(e.loaded());
  EXPECT_EQ(e.register_client(), 0);
  EXPECT_EQ(e.register_client(), 1);
  e.DeRegister(0);
  // Places 0 and 2 are both free at this point and the lower one is given out, while client 1
  // keeps its number.
  EXPECT_EQ(e.register_client(), 0);
  e.DeRegister(0);
  e.DeRegister(1);
}

TEST(RegisterApi, RefusedRegistrationKeepsTheErrorDisplay) {
  Engine e(false);
  ASSERT_TRUE(e.loaded());
  // The pointer starts out null in a freshly loaded engine, so the value seen after the
  // registrations was put there by them.
  EXPECT_EQ(*e.display, nullptr);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(e.register_client(nullptr, show_nothing), i);
  EXPECT_EQ(*e.display, &show_nothing);
  // The table is full and this client brings no display routine. The refusal has to come before
  // the routine is stored, or the three registered clients would lose theirs.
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
    // This puts the fake library on the search path of the whole process, so an engine that loads
    // it by its bare name would find it. Passing null below restores the default order for the
    // tests that follow.
    SetDllDirectoryA((exe_folder() + "fake_ftp").c_str());
    // 7 is neither of the two answers, so reading 0 afterwards proves that the engine wrote the
    // result.
    DWORD started = 7;
    EXPECT_EQ(e.register_client(&started), 0);
    SetDllDirectoryA(nullptr);
    EXPECT_EQ(started, 0u);
    e.DeRegister(0);
  }
  {
    // Registration only answers that the network is there; the libraries
    // are bound when the network is first used.
    Engine e(true);
    ASSERT_TRUE(e.loaded());
    DWORD started = 7;
    EXPECT_EQ(e.register_client(&started), 0);
    EXPECT_EQ(started, 1u);
    // The full path is used so that only the copy in the program folder counts, not a library of
    // the same name loaded from elsewhere.
    EXPECT_EQ(GetModuleHandleA(e.folder.file("FTP4W32.DLL").c_str()), nullptr);
    DWORD address = 0;
    // The first lookup is what binds the libraries, even for a numeric address that needs no name
    // server.
    e.GetHostByName("127.0.0.1", &address);
    // In memory the bytes are 7F 00 00 01; read as a little-endian DWORD they make 0x0100007F.
    EXPECT_EQ(address, 0x0100007Fu);  // 127.0.0.1 in network order
    HMODULE ftp = GetModuleHandleA(e.folder.file("FTP4W32.DLL").c_str());
    ASSERT_NE(ftp, nullptr);
    auto inits = fake_ftp_entry<LONG(WINAPI*)()>(ftp, "FakeFtpInits");
    auto releases = fake_ftp_entry<LONG(WINAPI*)()>(ftp, "FakeFtpReleases");
    EXPECT_EQ(inits(), 1);
    // Keep the library in memory past deregistration to read its counter.
    HMODULE hold = LoadLibraryA(e.folder.file("FTP4W32.DLL").c_str());
    e.DeRegister(0);
    // One release answers the one start counted above.
    EXPECT_EQ(releases(), 1);
    FreeLibrary(hold);
  }
  {
    // Without a result pointer nothing is bound, not even on use.
    Engine e(true);
    ASSERT_TRUE(e.loaded());
    EXPECT_EQ(e.register_client(nullptr), 0);
    DWORD address = 0;
    // The looked-up address is left unchecked, since this case is about which libraries get
    // loaded.
    e.GetHostByName("127.0.0.1", &address);
    EXPECT_EQ(GetModuleHandleA(e.folder.file("FTP4W32.DLL").c_str()), nullptr);
    e.DeRegister(0);
  }
}

TEST(RegisterApi, FoldersFollowTheProgramFolder) {
  Engine e(false);
  ASSERT_TRUE(e.loaded());
  // The expected folders are built from the temporary folder, so a getter that answered from the
  // test program's or the engine library's own location would fail.
  const std::string root = e.folder.path() + "\\";
  // The reports folder lies directly under the program folder, while the data and template folders
  // lie under vxm_log.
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
    // The getters return the buffer they were given, so a call can be used directly as a string
    // argument.
    EXPECT_EQ(c.get(buffer), buffer);
    // Compared without regard to case, as Windows treats paths.
    EXPECT_STRCASEEQ(buffer, c.expected.c_str());
  }
}

TEST(RegisterApi, IniKeysReadAndWriteTheirOwnFiles) {
  Engine e(false);
  ASSERT_TRUE(e.loaded());
  // Writing an INI file creates the file but not its folder, so the folder has to exist before the
  // first write. vexlane.ini lies in the program folder itself and needs no such step.
  CreateDirectoryA(e.folder.file("vxm_log").c_str(), nullptr);

  EXPECT_EQ(e.ModuleInt("Defaults", "Absent", 42), 42);
  // The number is written as unsigned decimal, so -1 becomes 4294967295, which is 2 to the power
  // 32 less 1, and reading it back gives -1 again.
  ASSERT_TRUE(e.WriteModuleInt("Defaults", "Minus", -1));
  char text[64] = "";
  // Read through Windows and not through the engine, to see the text that is really in the file
  // and that it is the expected file.
  GetPrivateProfileStringA("Defaults", "Minus", "", text, sizeof text, e.folder.file("vxm_log\\vxm_log.ini").c_str());
  EXPECT_STREQ(text, "4294967295");
  EXPECT_EQ(e.ModuleInt("Defaults", "Minus", 0), -1);

  ASSERT_TRUE(e.WriteModuleString("Cookie", "Enable", "0"));
  // The string getters return the number of characters without the terminator: 1 for "0", and 7
  // for "English" below.
  EXPECT_EQ(e.ModuleString("Cookie", "Enable", "1", text, sizeof text), 1u);
  EXPECT_STREQ(text, "0");

  ASSERT_TRUE(e.WriteBaseString("Language", "Program", "English"));
  ASSERT_TRUE(e.WriteBaseInt("Defaults", "Count", 12));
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
  // The return value 0 reports that the number has no text of its own; the buffer is filled all
  // the same, so a caller can show it either way.
  EXPECT_EQ(e.GetErrorTxtMsg(9999, text, sizeof text), 0);
  EXPECT_STREQ(text, "Undefined Error");
  // Four bytes hold three characters and the terminator, so the fallback text is cut to fit and
  // still ended.
  char tiny[4] = "";
  EXPECT_EQ(e.GetErrorTxtMsg(9999, tiny, sizeof tiny), 0);
  EXPECT_STREQ(tiny, "Und");
}

TEST(RegisterApi, NotifyIniFileChangedAnswersZero) {
  Engine e(false);
  ASSERT_TRUE(e.loaded());
  ASSERT_EQ(e.register_client(), 0);
  // The argument is the place that the registration above returned.
  EXPECT_EQ(e.NotifyIniFileChanged(0), 0);
  e.DeRegister(0);
}

// The preset choices of a filter field come from the client's option-list
// texts (label and pattern lines) under the field's title.
TEST(RegisterApi, FilterOptionListsFollowTheFieldKind) {
  Engine e(false);
  ASSERT_TRUE(e.loaded());
  auto options = e.entry<decltype(&::ADT_GetFilterOptionList)>("ADT_GetFilterOptionList");
  ASSERT_NE(options, nullptr);
  ASSERT_EQ(e.register_client(), 0);
  // The expected list is a title, then pairs of label and pattern, each text ended by a zero, with
  // a further zero after a pattern. The explicit length is needed because the constructor would
  // otherwise stop at the first zero. For "Files:" it is 7 + 13 + 14 + 1 = 35. "404" is a literal
  // of its own since "\0404" would be read as the octal escape \040 and a 4.
  struct Case {
    UINT kind;
    WORD pairs;
    std::string bytes;
  } cases[] = {
      {13312, 3,
       std::string("Return Code:\0(All Return Values)\0*\0\0Not Found\0" "404\0\0Server errors\0" "500 501\0\0", 74)},
      {12288, 1, std::string("User Address:\0(All Addresses)\0*\0\0", 33)},
      {5888, 1, std::string("Files:\0first option\0second option\0\0", 35)},
      {7936, 1, std::string("Files:\0first option\0second option\0\0", 35)},
  };
  // Starting from null also covers the first call, where the block has to be created; the later
  // cases shrink it, from 74 bytes to 33, and grow it again to 35.
  HGLOBAL block = nullptr;  // one block, resized from case to case
  for (const auto& c : cases) {
    // 99 is not the pair count of any case, so a count that was not written is noticed.
    WORD count = 99, status = 0;
    ASSERT_EQ(options(nullptr, 7, c.kind, &block, &count, &status), 0) << c.kind;
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(count, c.pairs) << c.kind;
    EXPECT_EQ(status, 0) << c.kind;
    // The size must match exactly, so a block that is reused from a longer list has to be cut down
    // too.
    ASSERT_EQ(GlobalSize(block), c.bytes.size()) << c.kind;
    // A movable block has an address only while it is locked. It is unlocked again before the next
    // call, which may resize and move it.
    const char* bytes = static_cast<const char*>(GlobalLock(block));
    EXPECT_EQ(std::string(bytes, c.bytes.size()), c.bytes) << c.kind;
    GlobalUnlock(block);
  }
  GlobalFree(block);
  e.DeRegister(0);
}

// A field of a report names the report's tables (the block's size and
// version words) and one of its 45 sections; a block that is not a report's
// tables or a section outside the report is refused and nothing is touched.
TEST(RegisterApi, FilterOptionListsCheckTheReportTheFieldBelongsTo) {
  Engine e(false);
  ASSERT_TRUE(e.loaded());
  auto options = e.entry<decltype(&::ADT_GetFilterOptionList)>("ADT_GetFilterOptionList");
  ASSERT_NE(options, nullptr);
  ASSERT_EQ(e.register_client(), 0);
  // 31889 / 4 + 1 = 7973 words, or 31892 bytes: the division rounds down, so the extra word is
  // needed to cover the full size that the block claims.
  std::vector<uint32_t> report(31889 / 4 + 1, 0);
  report[0] = 31889;
  report[1] = 769;
  // Each altered copy differs from the good block in one word, the size here and the version
  // below, so each of the two checks is tested alone.
  std::vector<uint32_t> foreign = report;
  foreign[0] = 1840;  // a TemplateTable, not the tables block
  std::vector<uint32_t> old_version = report;
  old_version[1] = 768;
  // Without tables the section is not looked at, so even 999 is accepted. With tables the sections
  // run from 0 to 44, and 45 is the first one refused.
  struct Case {
    const char* name;
    const void* tables;
    WORD section;
    short answer;
  } cases[] = {
      {"no report", nullptr, 999, 0},         {"first section", report.data(), 0, 0},
      {"last section", report.data(), 44, 0}, {"section 45", report.data(), 45, -1},
      {"foreign block", foreign.data(), 7, -1}, {"other version", old_version.data(), 7, -1},
  };
  const std::string files("Files:\0first option\0second option\0\0", 35);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Three bytes is no valid list's size, so the size alone tells whether the block was touched.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 3);
    WORD count = 99, status = 5;
    ASSERT_EQ(options(c.tables, c.section, 5888, &block, &count, &status), c.answer);
    // The status word keeps its value whether the call succeeds or is refused.
    EXPECT_EQ(status, 5);
    if (c.answer == 0) {
      EXPECT_EQ(count, 1);
      ASSERT_EQ(GlobalSize(block), files.size());
      const char* bytes = static_cast<const char*>(GlobalLock(block));
      EXPECT_EQ(std::string(bytes, files.size()), files);
      GlobalUnlock(block);
    } else {
      // After a refusal both the count and the block must be as the caller left them.
      EXPECT_EQ(count, 99);
      EXPECT_EQ(GlobalSize(block), 3u);
    }
    GlobalFree(block);
  }
  e.DeRegister(0);
}

// Deregistration removes what remote downloads left in the data folder
// (unless "Detect" keeps the copies for the next run), and nothing else.
TEST(RegisterApi, DeregistrationRemovesTheDownloadFolders) {
  for (const char* mode : {"Once", "Detect"}) {
    Engine e(false);
    ASSERT_TRUE(e.loaded());
    const std::string data = "vxm_log\\datfiles\\";
    // The download mode is in place before the client registers, so the engine can find it from
    // the start.
    e.folder.write("vxm_log\\vxm_log.ini", std::string("[Defaults]\r\nFTPDownload=") + mode + "\r\n");
    e.folder.write(data + "site.ftp\\access.log", "copy");
    e.folder.write(data + "site.ftp\\error.log", "copy");
    // After its first line the list has three lines for a file: the local copy, the remote path
    // and the remote listing. The second copy is written as ERROR.LOG while the file is error.log,
    // so names have to be matched without regard to case.
    e.folder.write(data + "site.dir", "/logs/*.log\n" + e.folder.file(data + "site.ftp\\access.log") +
                                         "\n/logs/access.log\n-rw-r--r-- 1 a b 4 access.log\n" +
                                         e.folder.file(data + "site.ftp\\ERROR.LOG") +
                                         "\n/logs/error.log\n-rw-r--r-- 1 a b 4 error.log\n");
    // A list naming files outside its folder, and a folder holding a file
    // the list does not name.
    e.folder.write("keep.txt", "mine");
    e.folder.write(data + "other.ftp\\notes.txt", "mine");
    // The list names keep.txt twice, once by its plain path and once by a path that begins in
    // other.ftp and climbs out: three steps up lead past datfiles and vxm_log to the program
    // folder. A check that only compared the start of the path would accept the second.
    e.folder.write(data + "other.dir", "/x\n" + e.folder.file("keep.txt") + "\n/x\nlisting\n" +
                                           e.folder.file(data + "other.ftp\\..\\..\\..\\keep.txt") + "\n/y\nlisting\n");
    // A folder whose name ends like a list's: it must be neither read as a list nor removed.
    CreateDirectoryA(e.folder.file(data + "folder.dir").c_str(), nullptr);

    ASSERT_EQ(e.register_client(), 0);
    e.NotifyIniFileChanged(0);
    e.DeRegister(0);

    // "Once" expects the lists and the emptied download folder to go, "Detect" expects them to
    // stay. The files outside the lists' reach have to survive in both modes.
    bool removed = strcmp(mode, "Once") == 0;
    EXPECT_EQ(e.folder.exists(data + "site.dir"), !removed) << mode;
    EXPECT_EQ(e.folder.exists(data + "site.ftp"), !removed) << mode;
    // The list itself goes even though nothing that it names may be deleted.
    EXPECT_EQ(e.folder.exists(data + "other.dir"), !removed) << mode;
    EXPECT_TRUE(e.folder.exists("keep.txt")) << mode;
    // notes.txt is not named by the list, so it stays, and its folder with it.
    EXPECT_TRUE(e.folder.exists(data + "other.ftp\\notes.txt")) << mode;
    EXPECT_TRUE(e.folder.exists(data + "folder.dir")) << mode;
  }
}

// The chart server that the module starts when it loads ends with the
// module's deregistration.
TEST(RegisterApi, DeregistrationStopsTheChartServer) {
  Engine e(false);
  ASSERT_TRUE(e.loaded());
  // The chart library and its server program are copied because this engine's program folder is a
  // temporary one that starts without them.
  for (const char* name : {"GSWDLL32.DLL", "GSW32.exe"})
    ASSERT_TRUE(CopyFileA(vxtest::product_file(name).c_str(), e.folder.file(name).c_str(), FALSE)) << name;
  auto init = e.entry<decltype(&::InitGSWLibrary)>("InitGSWLibrary");
  ASSERT_NE(init, nullptr);
  ASSERT_EQ(e.register_client(), 0);
  // Called after the registration, in the order a client would use.
  init(1, nullptr);
  // The start launches the server without waiting for it; on a busy display
  // (other tests' windows and captures) its window can take a while.
  vxtest::pump_messages(30000, [] { return FindWindowA("GS_Server", "Graphics Server") != nullptr; });
  ASSERT_NE(FindWindowA("GS_Server", "Graphics Server"), nullptr);
  e.DeRegister(0);
  // The server is a separate program and closes in its own time, so its window may still be there
  // when DeRegister returns.
  vxtest::pump_messages(30000, [] { return FindWindowA("GS_Server", "Graphics Server") == nullptr; });
  EXPECT_EQ(FindWindowA("GS_Server", "Graphics Server"), nullptr);
}

}  // namespace
