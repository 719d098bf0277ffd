// The link module's code, and its exports as the outside site manager binds
// them.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

#include "link_module.h"
#include "vx_ui.h"
#include "vxla.h"
#include "vx_testkit.h"

// Checks the link module from two sides: functions linked into the test are called directly, and
// the built vxm_link.dll is loaded and its exports fetched by name at run time. Tests that call
// exports share a fixture, which loads the library before the test body and frees it afterwards,
// and they check each bound pointer for null before using it. Page records and settings are filled
// in by hand, so no site is scanned. A separate test pins the byte offsets of the page record that
// crosses the DLL boundary.
TEST(LinkModule, FoldersLieBesideTheProgram) {
  char program[MAX_PATH];
  VXUI_GetLocalDirectory(vxlink::ModuleInstance(), program);
  char folder[MAX_PATH];
  char ini[MAX_PATH];
  EXPECT_EQ(std::string(GetLocalSubPath(vxlink::ModuleInstance(), folder)), std::string(program) + "VXM_LINK\\");
  EXPECT_EQ(std::string(GetModuleIniFile(vxlink::ModuleInstance(), ini)),
            std::string(program) + "VXM_LINK\\DOZAZADO.INI");
}

TEST(LinkModule, InstalledLibraryLoads) {
  // Loading also resolves the DLL's own imports and runs its entry point, so a missing dependency
  // gives null here too.
  HMODULE lib = LoadLibraryA(vxtest::product_file("vxm_link.dll").c_str());
  ASSERT_NE(lib, nullptr);
  FreeLibrary(lib);
}

namespace {

// Binds an export of the installed DLL by name, typed from its declaration.
template <typename F>
F Bind(HMODULE lib, const char* name) {
  // A missing export gives null, and both casts keep it null, so callers must test the result
  // before calling it.
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(lib, name)));
}
// VXLA_BIND(lib_, VXLA_GetErrorString) looks up "VXLA_GetErrorString" and takes the pointer type,
// calling convention included, from the header. decltype does not evaluate its operand, so this
// adds no link-time reference to the function.
#define VXLA_BIND(lib, name) Bind<decltype(&name)>(lib, #name)

class LinkExports : public ::testing::Test {
 protected:
  void SetUp() override {
    lib_ = LoadLibraryA(vxtest::product_file("vxm_link.dll").c_str());
    // A fatal failure here makes gtest skip the test body.
    ASSERT_NE(lib_, nullptr);
  }
  // Pointers bound from lib_ must not be called after this.
  void TearDown() override { FreeLibrary(lib_); }
  HMODULE lib_ = nullptr;
};

// Inserting or resizing a field shifts the ones behind it: path starts at 256 and index at 1280,
// so 1024 bytes must lie between them.
TEST(LinkRecords, PageRecordLayout) {
  EXPECT_EQ(offsetof(LinkPageRecord, path), 256u);
  EXPECT_EQ(offsetof(LinkPageRecord, index), 1280u);
  EXPECT_EQ(offsetof(LinkPageRecord, pageFlags), 1288u);
  EXPECT_EQ(offsetof(LinkPageRecord, schemeKind), 1304u);
  EXPECT_EQ(offsetof(LinkPageRecord, preRedirectUrl), 1332u);
  EXPECT_EQ(offsetof(LinkPageRecord, port), 1356u);
  EXPECT_EQ(offsetof(LinkPageRecord, status), 1372u);
  EXPECT_EQ(offsetof(LinkPageRecord, socket), 1400u);
  EXPECT_EQ(offsetof(LinkPageRecord, linkText), 1412u);
  EXPECT_EQ(offsetof(LinkPageRecord, parentsCount), 1424u);
  EXPECT_EQ(offsetof(LinkPageRecord, childrenOffset), 1444u);
}

TEST_F(LinkExports, StatusTexts) {
  auto get_error = VXLA_BIND(lib_, VXLA_GetErrorString);
  ASSERT_NE(get_error, nullptr);
  struct Case {
    int code;
    const char* text;
  } cases[] = {{0, "Unverified"},
               {404, "URL not found"},
               {302, "Moved temporarily (redirected)"},
               {50004, "Receive error"},
               {50020, "Timeout on domain name resolution"},
               {299, ""},
               {-1, ""}};
  for (const Case& c : cases) {
    // If the export handed back this buffer untouched, the unknown codes 299 and -1 would read
    // "stale" instead of the empty string.
    char out[128] = "stale";
    EXPECT_STREQ(get_error(c.code, out), c.text) << c.code;
  }
}

TEST_F(LinkExports, FullUrlsAndSaveFileNames) {
  auto full_url = VXLA_BIND(lib_, VXLA_ConstructFullURL);
  auto save_name = VXLA_BIND(lib_, VXLA_ComputeSaveFilename);
  ASSERT_NE(full_url, nullptr);
  ASSERT_NE(save_name, nullptr);
  auto data = std::make_unique<LinkAnalysisDataStruct>();
  memset(data.get(), 0, sizeof *data);
  strcpy(data->webServerName, "www.example.com");
  strcpy(data->dataFolder, "C:\\prog\\VXM_LINK\\site\\");
  strcpy(data->localFilePath, "C:\\site");
  strcpy(data->startingPage, "\\index.htm");
  data->startPort = 8080;

  struct UrlCase {
    int mode;
    int kind;
    bool outside;
    const char* host;
    const char* path;
    int port;
    BOOL with_port;
    const char* out;
  } urls[] = {
      {0, 1, true, "other.com", "/p", 0, FALSE, "http://other.com/p"},
      {0, 1, true, "other.com", "/p", 81, FALSE, "http://other.com:81/p"},
      {0, 1, false, "www.example.com", "/a/b.html", 0, FALSE, "/a/b.html"},
      {0, 1, false, "www.example.com", "/a/b.html", 0, TRUE, "http://www.example.com:8080/a/b.html"},
      {0, 3, true, "www.example.com", "mailto:x@y.com", 0, TRUE, "mailto:x@y.com"},
      {1, 1, false, "", "/", 0, FALSE, "C:\\site\\index.htm"},
      {1, 1, false, "", "/sub/x.htm", 0, FALSE, "C:\\site\\sub\\x.htm"},
      {1, 1, true, "other.com", "/p", 0, FALSE, "http://other.com/p"},
  };
  for (const UrlCase& c : urls) {
    // Mode 1 turns inside links into disk paths: "/" becomes localFilePath plus startingPage, and
    // "/sub/x.htm" gets backslashes. Outside links stay URLs.
    data->searchMode = c.mode;
    LinkPageRecord record = {};
    record.schemeKind = c.kind;
    record.pageFlags = c.outside ? LINK_PAGE_OUTSIDE : 0;
    strcpy(record.host, c.host);
    strcpy(record.path, c.path);
    record.port = c.port;
    char out[1024];
    full_url(data.get(), &record, out, c.with_port);
    EXPECT_STREQ(out, c.out) << c.path;
  }

  // The extension comes from the last segment only and keeps letters and
  // digits, so a page's path never names another folder or a stream.
  struct SaveCase {
    const char* path;
    // The extension is cut to three characters, so html gives htm, and falls back to HTM when
    // nothing usable follows the dot. A query counts as well: "/q.cgi?a=b.c" gives c.
    const char* name;
  } saves[] = {{"/a/b.html", "7.htm"}, {"/a/", "7.HTM"},      {"/x.gz", "7.gz"},
               {"/a.b/c", "7.HTM"},    {"/x.a:b", "7.a"},     {"/x..\\..\\y", "7.HTM"},
               {"/x.", "7.HTM"},       {"/q.cgi?a=b.c", "7.c"}};
  for (const SaveCase& c : saves) {
    LinkPageRecord record = {};
    // The file's base name is this index, not the page's own name.
    record.index = 7;
    strcpy(record.path, c.path);
    char out[MAX_PATH];
    // data still holds searchMode 1 from the last URL row.
    EXPECT_EQ(std::string(save_name(data.get(), &record, out)), std::string(data->dataFolder) + c.name) << c.path;
  }
}

}  // namespace

namespace {

// Lookup is exact and case-sensitive, so a decorated export name would fail.
TEST(LinkExportNames, EveryBuiltExportBindsByName) {
  const char* names[] = {"VXLA_GetLinkAnalysisDataStruct", "VXLA_WriteLinkAnalysisDataStruct", "VXLA_ConstructFullURL",
                         "VXLA_ComputeSaveFilename",       "VXLA_GetErrorString",              "GetHTTPContentType",
                         "VXLA_CheckDatabaseVersion",      "VXLA_ReadDatabaseItem",            "VXLA_WriteDatabaseItem",
                         "VXLA_GetDynamicData",            "VXLA_GetPageTitle",                "VXLA_ReadReferenceList",
                         "VXLA_GetPageParent",             "VXLA_GetPageChild",                "VXLA_AnalysisEngineStartUp",
                         "VXLA_AnalysisEngineCleanUp",     "VXLA_DoLinkAnalysis",              "VXLA_CreateMutexEx",
                         "VXLA_DestroyMutexEx",            "VXLA_CreateSiteMgrEvent",          "VXLA_DoLinkAnalysisWizard",
                         "VXLA_GenerateReport",            "VXLA_GetProfileFileList",            "InitializeSupportLibrary",         "SupplyCallback",
                         "IsFunctionSupported"};
  HMODULE lib = LoadLibraryA(vxtest::product_file("vxm_link.dll").c_str());
  ASSERT_NE(lib, nullptr);
  // EXPECT rather than ASSERT lets one run report all missing names.
  for (const char* name : names) EXPECT_NE(GetProcAddress(lib, name), nullptr) << name;
  FreeLibrary(lib);
}

}  // namespace
