// The link profile, DOZAZADO.INI and the proxy keys, through the exports of
// a copy of the module in a temporary program folder, as the site manager
// binds them.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "vx_testkit.h"
#include "vx_ui.h"
#include "vxla.h"

namespace {

// The cast goes through void* because GetProcAddress returns a generic function pointer that has
// to become the export's own type. A name the module doesn't export gives a null pointer here, so
// the caller has to test the result before using it.
template <typename F>
F Bind(HMODULE lib, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(lib, name)));
}

// The filter list is a separate block from the module's allocator, so it goes back through
// VXUI_MyFree before the struct itself is deleted. Using delete on the list, or dropping the
// struct first, would mismatch the allocators or lose the pointer.
struct DataDeleter {
  void operator()(LinkAnalysisDataStruct* d) const {
    VXUI_MyFree(d->filters);
    delete d;
  }
};
using Data = std::unique_ptr<LinkAnalysisDataStruct, DataDeleter>;

// The module takes the folder it was loaded from as its program folder, so loading a copy from
// tmp_ gives each test a private set of profiles and INI files. Only the base INI that
// BaseIniProxyKeys edits needs saving and restoring by hand.
class LinkProfile : public ::testing::Test {
 protected:
  // A failed ASSERT here makes gtest skip the test body but still run TearDown, so the tests can
  // use read_ and write_ without checking them again.
  void SetUp() override {
    ASSERT_TRUE(CopyFileA(vxtest::product_file("vxm_link.dll").c_str(), tmp_.file("vxm_link.dll").c_str(), FALSE));
    lib_ = LoadLibraryA(tmp_.file("vxm_link.dll").c_str());
    ASSERT_NE(lib_, nullptr);
    // Taking the type from the declaration in vxla.h keeps the pointer in step with the export's
    // signature.
    read_ = Bind<decltype(&VXLA_GetLinkAnalysisDataStruct)>(lib_, "VXLA_GetLinkAnalysisDataStruct");
    write_ = Bind<decltype(&VXLA_WriteLinkAnalysisDataStruct)>(lib_, "VXLA_WriteLinkAnalysisDataStruct");
    ASSERT_NE(read_, nullptr);
    ASSERT_NE(write_, nullptr);
    // These are only paths. Neither file exists until a test or the module writes it, which is how
    // the tests get a profile with nothing but defaults.
    lap_ = tmp_.file("VXM_LINK\\LINK0.LAP");
    ini_ = tmp_.file("VXM_LINK\\DOZAZADO.INI");
  }
  // lib_ is still null if the copy or the load failed. The module has to be released here, before
  // the members are destroyed, because Windows won't delete the file of a loaded DLL and tmp_
  // holds that file.
  void TearDown() override {
    if (lib_) FreeLibrary(lib_);
  }
  // The struct is cleared first, so a non-zero value seen by a test was put there by the module.
  // With count set, the reader also fills pageCount from the profile's database.
  Data Read(const std::string& lap, BOOL count = FALSE) {
    Data data(new LinkAnalysisDataStruct());
    memset(data.get(), 0, sizeof *data);
    read_(data.get(), lap.c_str(), count);
    return data;
  }
  vxtest::TempFolder tmp_;
  HMODULE lib_ = nullptr;
  decltype(&VXLA_GetLinkAnalysisDataStruct) read_ = nullptr;
  decltype(&VXLA_WriteLinkAnalysisDataStruct) write_ = nullptr;
  std::string lap_, ini_;
};

TEST_F(LinkProfile, MissingFilesGiveTheDefaultsAndThePathsOfTheProfile) {
  tmp_.write("VXM_LINK\\site one.LAP", "");
  // The contents are all zeros, so the page count can come only from the file's size: 4620 bytes
  // less 276 for the header leaves 4344, which is 3 records of 1448 bytes.
  tmp_.write("VXM_LINK\\site one\\DOZAZADO.DAT", std::string(276 + 3 * 1448, '\0'));
  Data d = Read(tmp_.file("VXM_LINK\\site one.LAP"), TRUE);
  // Both folder fields end in a backslash and the file paths are built on them. The data folder
  // takes the profile's name without its extension, and the blank in "site one" has to survive.
  std::string module = tmp_.path() + "\\VXM_LINK\\";
  EXPECT_EQ(std::string(d->programFolder), tmp_.path() + "\\");
  EXPECT_EQ(std::string(d->moduleFolder), module);
  EXPECT_EQ(std::string(d->iniPath), module + "DOZAZADO.INI");
  EXPECT_EQ(std::string(d->dataFolder), module + "site one\\");
  EXPECT_EQ(std::string(d->datPath), module + "site one\\DOZAZADO.DAT");
  EXPECT_EQ(std::string(d->refPath), module + "site one\\DOZAZADO.REF");
  EXPECT_EQ(std::string(d->dydPath), module + "site one\\DOZAZADO.DYD");
  EXPECT_EQ(d->pageCount, 3);

  EXPECT_STREQ(d->startingPage, "/");
  EXPECT_EQ(d->flags, static_cast<uint32_t>(LINK_OUTSIDE_LINKS | LINK_STAY_BELOW | LINK_SEARCH_ALL_INSIDE));
  EXPECT_EQ(d->serverLinks, 31u);
  EXPECT_EQ(d->fileTypeLinks, 32768u);
  EXPECT_EQ(d->numThreads, 20);
  EXPECT_EQ(d->dialupTimeout, 60);
  // currentTimeout starts out equal to dialupTimeout. ReadingRules checks the same link with
  // DialupTimeout=600, which has to show up in currentTimeout.
  EXPECT_EQ(d->currentTimeout, 60);
  EXPECT_EQ(d->generalPurposeTimeout, 30);
  EXPECT_EQ(d->inBetweenDelay, 0);
  EXPECT_EQ(d->redirectCutoff, 20);
  EXPECT_STREQ(d->userAgent, "Vexlanes Devu Veredari");
  EXPECT_STREQ(d->appTitle, "Devu Veredari");
  // The order is that of the limits array: ReadingRules ties BrokenLinks to index 0,
  // GraphicsImages to index 6 and Syntax to index 9. Index 6 is the one with a default of 100.
  const int limits[10] = {50, 50, 50, 50, 50, 10, 100, 50, 10, 50};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(d->limits[i], limits[i]) << i;
  EXPECT_EQ(d->numFilters, 0);
  EXPECT_EQ(d->filters, nullptr);
  EXPECT_NE(d->statusTable, nullptr);

  // A new profile's data folder is made when it is read.
  Read(tmp_.file("VXM_LINK\\fresh.LAP"));
  // INVALID_FILE_ATTRIBUTES has every bit set, directory bit included, so it must be ruled out
  // before the bit is tested. No fresh.LAP was written; reading the name alone makes the folder.
  DWORD attributes = GetFileAttributesA((module + "fresh").c_str());
  EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY));
}

// A number outside its range falls back to the default and isn't clamped to the nearest bound:
// NumThreads=61 gives 20, not 60, while 60 itself is kept. The cases sit on both sides of the
// bounds for that reason.
TEST_F(LinkProfile, ReadingRules) {
  struct Case {
    bool in_ini;  // DOZAZADO.INI, else the profile
    const char* key;
    const char* value;
    // Every result is widened to one integer type so that a single table can hold them. String
    // fields are reduced to strcmp against the default, so an expected 0 means the default text
    // was used.
    std::function<long long(const LinkAnalysisDataStruct&)> field;
    long long expected;
  } cases[] = {
      {true, "NumThreads", "0", [](auto& d) { return d.numThreads; }, 20},
      {true, "NumThreads", "61", [](auto& d) { return d.numThreads; }, 20},
      {true, "NumThreads", "60", [](auto& d) { return d.numThreads; }, 60},
      {true, "NumThreads", "-3", [](auto& d) { return d.numThreads; }, 20},
      {true, "DialupTimeout", "601", [](auto& d) { return d.dialupTimeout; }, 60},
      {true, "DialupTimeout", "600", [](auto& d) { return d.currentTimeout; }, 600},
      {true, "GeneralPurposeTimeout", "0", [](auto& d) { return d.generalPurposeTimeout; }, 30},
      {true, "GeneralPurposeTimeout", "300", [](auto& d) { return d.generalPurposeTimeout; }, 300},
      {true, "InBetweenDelay", "61", [](auto& d) { return d.inBetweenDelay; }, 0},
      {true, "InBetweenDelay", "60", [](auto& d) { return d.inBetweenDelay; }, 60},
      {true, "UserAgent", "", [](auto& d) { return strcmp(d.userAgent, "Vexlanes Devu Veredari"); }, 0},
      {true, "DebugMode", "64", [](auto& d) { return d.flags & LINK_DEBUG_MODE; }, LINK_DEBUG_MODE},
      {false, "RedirectCutoff", "25", [](auto& d) { return d.redirectCutoff; }, 20},
      {false, "RedirectCutoff", "0", [](auto& d) { return d.redirectCutoff; }, 20},
      {false, "RedirectCutoff", "5", [](auto& d) { return d.redirectCutoff; }, 5},
      {false, "StartingPage", "", [](auto& d) { return strcmp(d.startingPage, "/"); }, 0},
      {false, "InsideSearchDepth", "51", [](auto& d) { return d.insideSearchDepth; }, 0},
      {false, "InsideSearchDepth", "50", [](auto& d) { return d.insideSearchDepth; }, 50},
      {false, "SearchMode", "2", [](auto& d) { return d.searchMode; }, 0},
      {false, "SearchMode", "1", [](auto& d) { return d.searchMode; }, 1},
      {false, "StayBelow", "5", [](auto& d) { return d.flags & LINK_STAY_BELOW; }, LINK_STAY_BELOW},
      {false, "StayBelow", "0", [](auto& d) { return d.flags & LINK_STAY_BELOW; }, 0},
      {false, "CleanDir", "16", [](auto& d) { return d.flags & LINK_CLEAN_DIR; }, 0},
      {false, "BrokenLinks", "2001", [](auto& d) { return d.limits[0]; }, 50},
      {false, "Syntax", "2000", [](auto& d) { return d.limits[9]; }, 2000},
      {false, "GraphicsImages", "0", [](auto& d) { return d.limits[6]; }, 100},
  };
  for (const Case& c : cases) {
    // Both files go before each case, so a key from the previous case can't supply the value. The
    // file that isn't written afterwards stays absent and contributes defaults.
    DeleteFileA(lap_.c_str());
    DeleteFileA(ini_.c_str());
    tmp_.write(c.in_ini ? "VXM_LINK\\DOZAZADO.INI" : "VXM_LINK\\LINK0.LAP",
               std::string("[Main]\r\n") + c.key + "=" + c.value + "\r\n");
    Data d = Read(lap_);
    EXPECT_EQ(c.field(*d), c.expected) << c.key << "=" << c.value;
  }
}

// The base INI of the program folder: its [Defaults] proxy keys are set for
// the test and restored after it.
class BaseIniProxyKeys {
 public:
  // Must run before the first Set, since it records what the destructor puts back. A key that
  // isn't there reads as the "\x01" default, which leaves had_ false and makes the destructor
  // delete the key again.
  BaseIniProxyKeys() {
    VXUI_GetConfigFilePath(path_);
    // Has to be asked before anything is written, because writing a key creates the file.
    existed_ = VXUI_FindFile(path_);
    for (int i = 0; i < 3; ++i)
      had_[i] = GetPrivateProfileStringA("Defaults", kKeys[i], "\x01", saved_[i], sizeof saved_[i], path_) &&
                strcmp(saved_[i], "\x01") != 0;
  }
  // Being a destructor, this also runs when an assertion leaves the test early. A null value tells
  // WritePrivateProfileStringA to remove the key.
  ~BaseIniProxyKeys() {
    for (int i = 0; i < 3; ++i) WritePrivateProfileStringA("Defaults", kKeys[i], had_[i] ? saved_[i] : nullptr, path_);
    // The call with three nulls flushes the INI cache, so the restored keys are on disk before the
    // file is used again or deleted.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, path_);
    if (!existed_) DeleteFileA(path_);
  }
  // All three keys are written each time, so a case doesn't inherit a proxy or a login from the
  // one before.
  void Set(const char* enable, const char* proxy, const char* auth) {
    const char* values[3] = {enable, proxy, auth};
    for (int i = 0; i < 3; ++i) WritePrivateProfileStringA("Defaults", kKeys[i], values[i], path_);
  }

 private:
  // The order is shared by saved_, had_ and the values array in Set; changing it here alone would
  // write values under the wrong keys.
  static constexpr const char* kKeys[3] = {"ProxyEnable", "HTTPProxy", "HTTPProxyAuth"};
  char path_[VXUI_PATH_LEN];
  char saved_[3][256] = {};
  bool had_[3] = {};
  bool existed_ = false;
};

TEST_F(LinkProfile, ProxyKeysOfTheBaseIni) {
  // The case table keeps a pointer to this buffer, so it has to be filled before the cases run and
  // outlive them.
  char scrambled[VXUI_PASSWORD_LEN];
  ASSERT_TRUE(VXUI_EncryptPassword("user:s3cret", scrambled, sizeof scrambled));
  struct Case {
    const char* enable;
    const char* proxy;
    const char* auth;
    const char* host;
    int port;
    // The login as the module hands it on: the same clear text whether the key held it plainly or
    // scrambled.
    const char* clear_auth;
  } cases[] = {
      {"TRUE", "proxy.local", "user:pw", "proxy.local", 80, "user:pw"},
      {"1", "127.0.0.1:3128", scrambled, "127.0.0.1", 3128, "user:s3cret"},
      {"true", "p", "", "p", 80, ""},
      {"FALSE", "proxy.local", "user:pw", "", 0, ""},
      {"0", "proxy.local", "user:pw", "", 0, ""},
  };
  // Declared outside the loop so that the user's keys are saved once, before the first case, and
  // restored once, after the last.
  BaseIniProxyKeys keys;
  for (const Case& c : cases) {
    keys.Set(c.enable, c.proxy, c.auth);
    Data d = Read(lap_);
    EXPECT_STREQ(d->proxyHost, c.host) << c.enable << " " << c.proxy;
    EXPECT_EQ(d->proxyPort, c.port) << c.enable << " " << c.proxy;
    EXPECT_STREQ(d->httpProxyAuth, c.clear_auth) << c.enable << " " << c.proxy;
  }
}

TEST_F(LinkProfile, WrittenSettingsReadBackAndPasswordsAreNeverStoredInTheClear) {
  // Starting from the defaults leaves the fields not set below with values the writer can store.
  Data d = Read(lap_);
  // This replaces the default flags, so LINK_OUTSIDE_LINKS is now off and must be written as an
  // explicit OutsideLinks=0; were the key left out, the default would switch it on again.
  d->flags = LINK_STAY_BELOW | LINK_CASE_SENSITIVE | LINK_DONT_USE_PROXY | LINK_DEBUG_MODE;
  strcpy(d->description, "Our site");
  strcpy(d->webServerName, "www.example.com");
  strcpy(d->startingPage, "/index.html");
  strcpy(d->username, "joe");
  strcpy(d->password, "profile-secret-0123456789-0123456789-abc");  // the field's 40
  strcpy(d->uploadPath, "ftp://127.0.0.1/reports");
  strcpy(d->uploadUsername, "up");
  strcpy(d->uploadPassword, "upload-secret");
  d->numThreads = 60;
  d->insideSearchDepth = 7;
  // Differs from the default of 20 on purpose, so that both a written key and a value read back
  // from it would show.
  d->redirectCutoff = 5;
  d->limits[0] = 123;
  d->numFilters = 2;
  // The list must come from VXUI_MyAlloc because DataDeleter releases it with VXUI_MyFree.
  d->filters = static_cast<LinkFilter*>(VXUI_MyAlloc(2 * sizeof(LinkFilter)));
  strcpy(d->filters[0].url, "http://www.example.com/private/");
  d->filters[0].flags = 1;
  strcpy(d->filters[1].url, "http://www.example.com/x.html");
  ASSERT_TRUE(write_(nullptr, d.get(), lap_.c_str()));

  std::string lap = tmp_.read("VXM_LINK\\LINK0.LAP");
  // A flag that is on is stored as its bit value, not as 1: 8, 32 and 256 here, and 64 for
  // DebugMode in the INI.
  EXPECT_NE(lap.find("StayBelow=8"), std::string::npos);
  EXPECT_NE(lap.find("CaseSensitive=32"), std::string::npos);
  EXPECT_NE(lap.find("DontUseProxy=256"), std::string::npos);
  EXPECT_NE(lap.find("OutsideLinks=0"), std::string::npos);
  EXPECT_EQ(lap.find("RedirectCutoff"), std::string::npos);
  // Both passwords contain "secret", so one search covers the two keys.
  EXPECT_EQ(lap.find("secret"), std::string::npos);
  std::string ini = tmp_.read("VXM_LINK\\DOZAZADO.INI");
  EXPECT_NE(ini.find("NumThreads=60"), std::string::npos);
  EXPECT_NE(ini.find("DebugMode=64"), std::string::npos);
  EXPECT_EQ(ini.find("AppTitle"), std::string::npos);
  // Only the profile and the module INI are left in the folder.
  EXPECT_EQ(VXUI_CountFiles(tmp_.file("VXM_LINK").c_str(), "*"), 2);

  Data back = Read(lap_);
  // The flags come from two files, DebugMode from the INI and the others checked above from the
  // profile, and have to be joined into the same word again.
  EXPECT_EQ(back->flags, d->flags);
  EXPECT_STREQ(back->description, "Our site");
  EXPECT_STREQ(back->startingPage, "/index.html");
  EXPECT_STREQ(back->password, "profile-secret-0123456789-0123456789-abc");
  EXPECT_STREQ(back->uploadPassword, "upload-secret");
  EXPECT_STREQ(back->uploadUsername, "up");
  EXPECT_EQ(back->numThreads, 60);
  EXPECT_EQ(back->insideSearchDepth, 7);
  EXPECT_EQ(back->redirectCutoff, 20);  // never written
  EXPECT_EQ(back->limits[0], 123);
  ASSERT_EQ(back->numFilters, 2);
  ASSERT_NE(back->filters, nullptr);
  EXPECT_STREQ(back->filters[0].url, "http://www.example.com/private/");
  EXPECT_EQ(back->filters[0].flags, 1u);
  EXPECT_STREQ(back->filters[1].url, "http://www.example.com/x.html");

  // Fewer filters leave no old keys behind.
  back->numFilters = 1;
  // The second entry is still in memory; numFilters alone decides how many are written. Keys are
  // numbered from 1, so the dropped filter's address would be under URL2.
  ASSERT_TRUE(write_(nullptr, back.get(), lap_.c_str()));
  EXPECT_EQ(tmp_.read("VXM_LINK\\LINK0.LAP").find("URL2"), std::string::npos);
}

// The reader takes both forms of a password, so a profile with plain text in these keys keeps
// working until it is next written.
TEST_F(LinkProfile, PasswordsWrittenInTheClearStillRead) {
  tmp_.write("VXM_LINK\\LINK0.LAP", "[Main]\r\nPassword=old-clear\r\nUploadPassword=upload-clear\r\n");
  Data d = Read(lap_);
  EXPECT_STREQ(d->password, "old-clear");
  EXPECT_STREQ(d->uploadPassword, "upload-clear");
}

TEST_F(LinkProfile, AFailedWriteIsTheResultAndLeavesTheOldProfile) {
  tmp_.write("VXM_LINK\\LINK0.LAP", "[Main]\r\nDescription=old\r\n");
  Data d = Read(lap_);
  // Differs from the text on disk, so even a partly replaced profile would fail the comparison
  // below.
  strcpy(d->description, "new");
  // A reader without delete sharing keeps the profile from being replaced.
  HANDLE reader = CreateFileA(lap_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(write_(nullptr, d.get(), lap_.c_str()));
  CloseHandle(reader);
  EXPECT_EQ(tmp_.read("VXM_LINK\\LINK0.LAP"), "[Main]\r\nDescription=old\r\n");
  // The replacement's temporary file must not stay behind when the replacement fails.
  EXPECT_EQ(VXUI_CountFiles(tmp_.file("VXM_LINK").c_str(), "*.tmp"), 0);
  // A folder that doesn't exist is a failure too; the writer reports it to the caller.
  EXPECT_FALSE(write_(nullptr, d.get(), tmp_.file("no such folder\\x.LAP").c_str()));
}

}  // namespace
