// Profile files: writing and reading them whole, the key look-up, the
// replacement that keeps the old file on failure, names, and the set
// operations over the data folder.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "analysis_profile.h"
#include "server_list.h"
#include "engine_settings.h"
#include "filters.h"
#include "password_scramble.h"
#include "profile_file.h"
#include "profile_file_names.h"
#include "profile_file_text.h"
#include "profile_sets.h"
#include "quillan_register.h"
#include "vx_testkit.h"
#include "zazidiro_settings.h"

namespace {

using ProfilePtr = std::unique_ptr<AnalysisProfile, decltype(&AnalysisProfile_Free)>;

// Ties the profile to AnalysisProfile_Free, so that an ASSERT leaving a test early still releases
// it.
ProfilePtr NewProfile() { return ProfilePtr(AnalysisProfile_New(), AnalysisProfile_Free); }

// Registration takes a message callback; this one drops whatever it is given.
void WINAPI ShowNothing(HWND, const char*, const char*, UINT, UINT, BOOL) {}

// Registration sets the data folder; a process may register three times
// at most, so every test shares one folder and empties it first.
const std::string& DataFolder() {
  // Declared before data, so it exists when the initializer below needs its path and is destroyed
  // after it.
  static vxtest::TempFolder folder;
  // Static initialization runs this once, so registration happens on the first call and later
  // calls only return the path. It uses EXPECT because an ASSERT needs a function that returns
  // void.
  static const std::string data = [] {
    std::string d = folder.path() + "\\";
    EXPECT_GE(RIR_Register(d.c_str(), 60, 17742, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr, ShowNothing),
              0);
    return d;
  }();
  return data;
}

// The folder text ends in a backslash, so a name can simply be appended. The call also makes sure
// that registration has happened before a file is touched.
std::string InData(const std::string& name) { return DataFolder() + name; }

// The data folder's entries, without the DNS cache that registration keeps
// there.
std::vector<std::string> FolderEntries() {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  // The pattern matches subfolders as well as files. The system promises no order for the names,
  // so tests that expect several sort them first.
  HANDLE search = FindFirstFileA(InData("*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    std::string n = found.cFileName;
    // rfind with position 0 tests only the start of the name, so this drops names that begin with
    // "NSLOOKUP.".
    if (n != "." && n != ".." && n.rfind("NSLOOKUP.", 0) != 0) names.push_back(n);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return names;
}

// Replaces an existing file and writes the bytes unchanged, without converting line ends, so tests
// control the exact content. The ASSERT leaves only this function; the calling test goes on.
void WriteRaw(const std::string& name, const std::string& bytes) {
  HANDLE f = CreateFileA(InData(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  DWORD done = 0;
  WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
  CloseHandle(f);
}

// Reads the stored bytes without converting line ends. A missing file gives an empty string, the
// same result as an empty file.
std::string ReadRaw(const std::string& name) {
  std::string out;
  HANDLE f = CreateFileA(InData(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return out;
  char buf[4096];
  DWORD done = 0;
  while (ReadFile(f, buf, sizeof buf, &done, nullptr) && done) out.append(buf, done);
  CloseHandle(f);
  return out;
}

// Empties the shared folder before each test, not after it, so what a failed test left behind does
// not reach the next one using this fixture.
class ProfileFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const std::string& n : FolderEntries()) {
      std::string path = InData(n);
      // A read-only file could not be deleted. Setting the normal attribute does not turn a folder
      // into a file, so the check that follows still tells them apart.
      SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY) {
        // A folder has to be empty before it can be removed. One level is enough for the folders
        // these tests make; deleting the entries "." and ".." simply fails.
        WIN32_FIND_DATAA f;
        HANDLE s = FindFirstFileA((path + "\\*").c_str(), &f);
        if (s != INVALID_HANDLE_VALUE) {
          do DeleteFileA((path + "\\" + f.cFileName).c_str());
          while (FindNextFileA(s, &f));
          // The search is closed first, since an open search handle can keep the folder from being
          // removed.
          FindClose(s);
        }
        RemoveDirectoryA(path.c_str());
      } else {
        DeleteFileA(path.c_str());
      }
    }
  }

  // A profile read from raw file text, or null when the read failed.
  ProfilePtr ReadText(const std::string& text, const std::string& name = "0000AAAA.wlp") {
    WriteRaw(name, text);
    ProfilePtr p = NewProfile();
    // A result of 0 means the read failed. The profile that may be partly filled is then freed
    // with p, and the null pointer returned carries the same deleter type.
    if (!ReadCyberFile(InData(name).c_str(), p.get())) return ProfilePtr(nullptr, AnalysisProfile_Free);
    return p;
  }
};

// Split 0 keeps each argument as one item, so "host one" or "/a b" is stored with its blank.
FilterString* List(std::initializer_list<const char*> items) {
  FilterString* list = nullptr;
  for (const char* i : items) FilterStringToStruct(i, &list, 0);
  return list;
}

// Builds an enabled block whose columns keep the order of the arguments. The names are copied
// unchecked, so they have to fit their fields.
ZAZidiro* Block(const char* dsn, std::initializer_list<const char*> columns) {
  ZAZidiro* b = AllocZAZidiro();
  b->ZAZidiroEnabled = 1;
  strcpy(b->ZAZidiroDSN, dsn);
  strcpy(b->ZAZidiroTable, "people");
  strcpy(b->ZAZidiroKeyColumn, "addr");
  strcpy(b->ZAZidiroReportTitle, "Who visited");
  b->ZAZidiroShowOnlyZAZidiro = 1;
  // Points at the link to fill next: first the block's head, then the next field of the newest
  // column. Appending therefore needs no special case for the first one.
  ZAZidiroData** tail = &b->lpColumns;
  int k = 1;
  for (const char* c : columns) {
    ZAZidiroData* d = AllocZAZidiroData();
    strcpy(d->ZAZidiroDataColumn, c);
    d->ZAZidiroDataType = 12;
    d->ZAZidiroColumnNumber = k;
    // Column numbers count from 1 and report sequences from 0. For the first column k is 1, so the
    // number is 1, the sequence is 1 - 1 = 0, and k then becomes 2.
    d->ZAZidiroReportSequence = k++ - 1;
    *tail = d;
    tail = &d->next;
  }
  return b;
}

// A profile with a value in every stored field: two FTP servers with
// passwords, an include filter using every criterion, an exclude filter,
// and both ZAZidiro blocks.
ProfilePtr FullProfile() {
  ProfilePtr p = NewProfile();
  // Name and extension decide which file a save writes, here 0000001F.wlp.
  strcpy(p->szFileName, "0000001F");
  strcpy(p->szFileExt, "wlp");
  strcpy(p->Description, "Main site");
  ServerList_SetProtocol(&p->Servers, LOGPROTOCOL_FTP);
  ServerList_SetIsCluster(&p->Servers, 1);
  ServerList_AddServer(&p->Servers, "web1", "192.0.2.10/logs/ex*.log", "loguser", "s3cret pass=1");
  // Characters above 127 check that scrambling and reading back keep every bit of a password.
  ServerList_AddServer(&p->Servers, "web2", "192.0.2.11/logs/ex*.log", "other", "p\xE9ssw\xF6rd");
  strcpy(p->HomePageDefaults, "index.html default.htm");
  strcpy(p->HomePageBaseDir, "http://www.example.com/");
  strcpy(p->HomePageUsername, "webuser");
  strcpy(p->HomePagePassword, "webpass");
  p->DNSLookup = 2;
  p->OverrideMultiHome = 1;
  p->RealtimeAnalysis = 1;
  p->BrisklaneFlag = 2;
  p->IncrementalUpdate = Engine_Settings().ftpDownloadMode;  // an FTP profile reads the engine's mode
  p->RealtimeReportFrequency = 1;
  p->RealtimeReportInterval = 6;
  p->RealtimeReports = 3;
  strcpy(p->ReportSaveToPath, "C:\\reports\\main\\");
  p->LogFileFormat = 7;
  strcpy(p->ODBCDataSource, "DSN=weblog;UID=a;PWD=logpw");
  strcpy(p->BrisklaneRepository, "D:\\db\\main");
  strcpy(p->LogOwner, "gWebmasters");
  strcpy(p->ODBCBrisklane, "DSN=mirror;PWD=mirrorpw");
  p->DontShowOverlapMsg = 1;

  Filter* in = CreateNewIncludeFilter();
  strcpy(in->Name, "Everything of interest");
  ReturnCodeStringToStruct("200 304", in);
  // A new include filter already owns a "*" list here. It is freed before the pointer is replaced,
  // or it would leak; the other default lists below are treated the same way.
  FreeFilterStrings(in->Users);
  in->Users = List({"*.example.com", "host one"});
  AddressRangeStringToStruct("192.0.2.1-192.0.2.9", &in->AddressRanges);
  SubnetStringToStruct("192.0.2.0/24", &in->Subnets);
  FreeFilterStrings(in->Directory);
  in->Directory = List({"/docs", "/a b"});
  in->IncludeSubDirs = 0;
  in->DirectoryCaseSensitive = 1;
  FreeFilterStrings(in->Files);
  in->Files = List({"*.html", "*.htm"});
  in->FilesCaseSensitive = 1;
  in->IncludeDefaultPages = 1;
  FreeFilterStrings(in->Referrer);
  in->Referrer = List({"*google*"});
  in->EntryPage = EntryPageFilter_New("/shop/index.html /start");
  in->EntryPageCaseSensitive = 1;
  FreeFilterStrings(in->AdClick);
  in->AdClick = List({"/ads/click?id=*"});
  FreeFilterStrings(in->AdView);
  in->AdView = List({"/ads/view*"});
  FreeFilterStrings(in->SearchKeywords);
  in->SearchKeywords = List({"widget", "blue car"});
  FreeFilterStrings(in->Username);
  in->Username = List({"alice", "bob"});
  in->UsernameCaseSensitive = 1;
  in->UsernameAll = 1;
  FreeFilterStrings(in->Browser);
  in->Browser = List({"*Mozilla*"});
  in->DominoDb = List({"names.nsf"});
  in->DominoView = List({"($All)"});
  in->DominoDoc = List({"doc1"});
  in->DominoCmd = List({"OpenDocument"});
  in->DominoArg = List({"Start=1"});
  // 0x3E sets bits 1 to 5, so days 0 and 6 are left out.
  in->DayMask = 0x3E;
  in->HourAllNone = 0;
  in->HourBegin = 9;
  in->HourEnd = 18;
  in->dwFlags = FILTER_RETURNCODES | FILTER_DIRECTORY | FILTER_FILES | FILTER_DAYS | FILTER_HOURS | FILTER_USERS |
                FILTER_ADS | FILTER_MULTIHOME | FILTER_BROWSER | FILTER_USERNAME | FILTER_SEARCHKEYWORDS |
                FILTER_REFERRER | FILTER_ENTRYPAGE | FILTER_DOMINO_DB | FILTER_DOMINO_VIEW | FILTER_DOMINO_DOC |
                FILTER_DOMINO_CMD;
  FreeFilterStrings(in->MultiHomeDomain);
  in->MultiHomeDomain = List({"www.example.com"});
  // The profile's list takes the filter over. Position -1 appends, so this one is stored as
  // [Filter1] and the exclude filter below as [Filter2].
  AddFilterToProfile(in, p.get(), -1);

  Filter* out = CreateNewExcludeFilter();
  strcpy(out->Name, "No robots");
  out->Browser = List({"*bot*"});
  out->dwFlags = FILTER_BROWSER | ENABLE_DEFAULT;
  AddFilterToProfile(out, p.get(), -1);

  p->lpZAZidiroIP = Block("DSN=people;PWD=peoplepw", {"name", "company"});
  p->lpZAZidiroAuthUser = Block("DSN=staff", {"full name"});
  return p;
}

TEST_F(ProfileFolder, FullProfileRoundTrip) {
  ProfilePtr p = FullProfile();
  ASSERT_EQ(RIR_UpdateCyberEntry(p.get()), 0);
  const std::string raw = ReadRaw("0000001F.wlp");
  EXPECT_EQ(raw.rfind("[Profile]\r\nVersion=4\r\nDescription=Main site\r\nIsServerCluster=1\r\nServerName=web1\r\n"
                      "LogFilePath=ftp://192.0.2.10/logs/ex*.log\r\nLogFileUsername=",
                      0),
            0u);
  // The first server's keys have no number, and those of the second end in 2.
  const size_t second = raw.find("ServerName2=web2\r\nLogFilePath2=ftp://192.0.2.11/logs/ex*.log\r\nLogFileUsername2=");
  EXPECT_NE(second, std::string::npos);
  EXPECT_LT(raw.find("LogFilePassword="), second);
  // None of these plain values may appear anywhere in the file. "PWD=" also covers the connection
  // texts, which are scrambled whole and not just in their password part.
  for (const char* secret : {"s3cret", "loguser", "webpass", "webuser", "PWD=", "logpw", "mirrorpw", "peoplepw"})
    EXPECT_EQ(raw.find(secret), std::string::npos) << secret << " stored in the clear";
  EXPECT_LT(raw.find("[Filter2]"), raw.find("[ZAZidiroIP]"));
  EXPECT_LT(raw.find("[ZAZidiroIP]"), raw.find("[ZAZidiroAuthUser]"));

  AnalysisProfile* back = RIR_GetSet("0000001F.wlp");
  ASSERT_NE(back, nullptr);
  // Takes ownership at once, so the ASSERTs that follow can leave the test without leaking the
  // profile.
  ProfilePtr owned(back, AnalysisProfile_Free);
  // Every stored field, in the writer's own form.
  EXPECT_EQ(ProfileFileText(*back), ProfileFileText(*p));

  // Comparing the two texts cannot show a field that the writer leaves out, since it would be
  // missing from both. The main fields are therefore also checked directly.
  ASSERT_EQ(back->Servers.count, 2u);
  EXPECT_EQ(back->Servers.protocol, static_cast<UINT32>(LOGPROTOCOL_FTP));
  EXPECT_STREQ(back->Servers.servers[0]->path, "192.0.2.10/logs/ex*.log");
  EXPECT_STREQ(back->Servers.servers[0]->password, "s3cret pass=1");
  EXPECT_STREQ(back->Servers.servers[1]->password, "p\xE9ssw\xF6rd");
  EXPECT_STREQ(back->HomePagePassword, "webpass");
  EXPECT_STREQ(back->ODBCDataSource, "DSN=weblog;UID=a;PWD=logpw");
  EXPECT_STREQ(back->ODBCBrisklane, "DSN=mirror;PWD=mirrorpw");
  ASSERT_NE(back->lpZAZidiroIP, nullptr);
  EXPECT_STREQ(back->lpZAZidiroIP->ZAZidiroDSN, "DSN=people;PWD=peoplepw");
  const Filter* in = back->lpFilters;
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(in->dwFlags, p->lpFilters->dwFlags);
  EXPECT_EQ(in->EntryPageCaseSensitive, 1);
  EXPECT_EQ(in->DayMask, 0x3Eu);
  ASSERT_NE(in->AddressRanges, nullptr);
  EXPECT_EQ(in->AddressRanges->last, p->lpFilters->AddressRanges->last);
  ASSERT_NE(in->next, nullptr);
  EXPECT_EQ(in->next->FilterType, FILTER_EXCLUDE);
  EXPECT_EQ(in->next->dwFlags, FILTER_BROWSER | ENABLE_DEFAULT);
  ASSERT_NE(back->lpZAZidiroAuthUser, nullptr);
  EXPECT_STREQ(back->lpZAZidiroAuthUser->lpColumns->ZAZidiroDataColumn, "full name");
}

// Every plain key of [Profile], restated by hand in the stored order and
// form: read and written back, the section comes out byte for byte, so a
// renamed, moved or resized key fails here.
TEST_F(ProfileFolder, ProfileKeysReadAndWriteAsStored) {
  // Works on its own copy and changes it in place, keeping the length. Scrambling twice gives the
  // text back, so the reader can recover the plain value from what is built here.
  auto scrambled = [](std::string text) {
    ScrambleProfileString(text.data());
    return text;
  };
  const std::string stored = "[Profile]\r\nVersion=4\r\nDescription=Main site\r\nIsServerCluster=0\r\n"
                             "DontShowOverlapMsg=1\r\nReportSaveToPath=C:\\reports\r\nLogOwner=ann\r\n"
                             "HomePageDefaults=index.htm default.htm\r\nHomePageBaseDir=C:\\site\\\r\n"
                             "HomePageUsername=" + scrambled("webuser") + "\r\n"
                             "HomePagePassword=" + scrambled("webpass") + "\r\n"
                             "ODBCDataSource=" + scrambled("DSN=weblogs") + "\r\nODBCBrisklane=" +
                             scrambled("DSN=daily;PWD=x") + "\r\nBrisklaneRepository=C:\\db\r\n"
                             "DNSLookup=2\r\nOverrideMultiHome=1\r\nBrisklaneFlag=65535\r\nRealtimeAnalysis=1\r\n"
                             "IncrementalUpdate=3\r\nRealtimeReportFrequency=7\r\nRealtimeReportInterval=-5\r\n"
                             "RealtimeReports=9\r\nLogFileFormat=11\r\n";
  ProfilePtr p = ReadText(stored);
  ASSERT_TRUE(p);
  EXPECT_STREQ(p->HomePagePassword, "webpass");
  // 65535 has to stay positive, while the interval keeps its minus sign.
  EXPECT_EQ(p->BrisklaneFlag, 65535);
  EXPECT_EQ(p->RealtimeReportInterval, -5);
  EXPECT_STREQ(p->ODBCBrisklane, "DSN=daily;PWD=x");
  // The profile has no servers, filters or blocks, so the writer must add no keys or sections for
  // them.
  EXPECT_EQ(ProfileFileText(*p), stored);
}

// Files written before the connection texts were scrambled hold them in
// the clear: they read as they are, and are scrambled at the next save.
TEST_F(ProfileFolder, ClearConnectionTextsOfOlderFilesStillRead) {
  ProfilePtr p = ReadText(
      "[Profile]\r\nDescription=Old\r\nODBCDataSource=DSN=weblogs;UID=ann;PWD=pw1\r\n"
      "ODBCBrisklane=DRIVER=SQLite3;Database=/srv/db/mirror.db;\r\n"
      "[ZAZidiroIP]\r\nZAZidiroEnabled=1\r\nZAZidiroDSN=DSN=people;PWD=pw2\r\nZAZidiroTable=visitors\r\n");
  ASSERT_TRUE(p);
  EXPECT_STREQ(p->ODBCDataSource, "DSN=weblogs;UID=ann;PWD=pw1");
  EXPECT_STREQ(p->ODBCBrisklane, "DRIVER=SQLite3;Database=/srv/db/mirror.db;");
  ASSERT_NE(p->lpZAZidiroIP, nullptr);
  EXPECT_STREQ(p->lpZAZidiroIP->ZAZidiroDSN, "DSN=people;PWD=pw2");
  const std::string text = ProfileFileText(*p);
  // The texts were read in the clear, but the writer scrambles them, so no recognizable piece may
  // be left in what the next save would store.
  for (const char* clear : {"PWD=", "pw1", "pw2", "SQLite3"}) EXPECT_EQ(text.find(clear), std::string::npos) << clear;
}

TEST_F(ProfileFolder, KeysAreFoundOnlyAtLineStartsOfTheirSection) {
  // Each wrong value is a trap for a plain text search: a longer key that ends in the wanted name,
  // a key inside another key's value, and the same key in a later section.
  ProfilePtr p = ReadText(
      "[Profile]\r\n"
      "OldDescription=wrong\r\n"
      "ReportSaveToPath=C:\\x\r\n"
      "HomePageBaseDir=http://h/?LogOwner=wrong\r\n"
      "LogFilePath3=file:///C:\\logs\\a.log\r\n"
      "XDNSLookup=5\r\n"
      "[Filter10]\r\n"
      "Name=not the first filter\r\n"
      "FilterType=include\r\n"
      "[Elsewhere]\r\n"
      "Description=wrong\r\n"
      "LogOwner=wrong\r\n"
      "DNSLookup=7\r\n");
  ASSERT_TRUE(p);
  EXPECT_STREQ(p->Description, "");
  EXPECT_STREQ(p->LogOwner, "");
  EXPECT_STREQ(p->HomePageBaseDir, "http://h/?LogOwner=wrong");
  EXPECT_STREQ(p->ReportSaveToPath, "C:\\x");
  EXPECT_EQ(p->DNSLookup, 0);
  // "[Filter10]" must not be taken for "[Filter1]", so the profile gets no filter.
  EXPECT_EQ(p->lpFilters, nullptr);
  ASSERT_EQ(p->Servers.count, 1u);  // only the third server's keys: a gap does not end the list
  EXPECT_STREQ(p->Servers.servers[0]->path, "C:\\logs\\a.log");
}

TEST_F(ProfileFolder, ProfileSectionEdges) {
  std::string long_text(100, 'd');
  ProfilePtr p = ReadText("[Profile]\r\nDescription=" + long_text +
                              "\r\nHomePageName=C:\\site\\home.htm\r\nHomePageDefaults=ignored\r\n"
                              "LogFilePath=odbc:weblog\r\nLogOwner=no line end",
                          "site.old");
  ASSERT_TRUE(p);
  // A text that is too long is cut to 79 characters and does not fail the read.
  EXPECT_EQ(std::string(p->Description), long_text.substr(0, 79));
  // HomePageName holds folder and page in one value. It is split after the last backslash into
  // base folder and default page, and it wins over the HomePageDefaults key next to it.
  EXPECT_STREQ(p->HomePageBaseDir, "C:\\site\\");
  EXPECT_STREQ(p->HomePageDefaults, "home.htm");
  // The last line has no line end, so its value is not taken and the field stays empty.
  EXPECT_STREQ(p->LogOwner, "");
  // The name comes from the file that was read, "site.old", but the extension is set to "wlp"
  // whatever the file had.
  EXPECT_STREQ(p->szFileName, "site");
  EXPECT_STREQ(p->szFileExt, "wlp");
  EXPECT_EQ(p->Servers.protocol, static_cast<UINT32>(LOGPROTOCOL_ODBC));
  // The ODBC prefix is not kept in the path, so it is not written twice.
  ASSERT_EQ(p->Servers.count, 1u);
  EXPECT_STREQ(p->Servers.servers[0]->path, "weblog");
  EXPECT_NE(ProfileFileText(*p).find("\r\nLogFilePath=odbc:weblog\r\n"), std::string::npos);

  // An empty file fails the read, just as a missing one does.
  EXPECT_FALSE(ReadText(""));
  EXPECT_EQ(ReadCyberFile(InData("missing.wlp").c_str(), NewProfile().get()), 0);
}

TEST_F(ProfileFolder, FilterSectionsReadAsStored) {
  // Sections are looked up by name, so the ZAZidiro blocks between the filters do no harm. The
  // empty Name in [Filter4] ends the filter list, which is why [Filter5] is not read and three
  // filters are expected.
  ProfilePtr p = ReadText(
      "[Profile]\r\nDescription=x\r\n"
      "[Filter1]\r\nName=all\r\nFilterType=INCLUDE\r\nUsers=*\r\n"
      "[Filter2]\r\nName=hosts\r\nFilterType=include\r\nUsers=*.example.com\r\nEntryPageCaseSensitive=1\r\n"
      "[Filter3]\r\nName=referrers\r\nFilterType=exclude\r\nUsers=*\r\nUsersEnabled=0\r\nReferrer=(no referrer)\r\n"
      "[ZAZidiroIP]\r\nZAZidiroEnabled=1\r\nZAZidiroDataColumn1=name\r\nZAZidiroReportSequence1=4\r\n"
      "[ZAZidiroAuthUser]\r\nZAZidiroEnabled=0\r\n"
      "[Filter4]\r\nName=\r\nFilterType=include\r\n"
      "[Filter5]\r\nName=after the end\r\nFilterType=include\r\n");
  ASSERT_TRUE(p);
  std::vector<const Filter*> filters;
  for (const Filter* f = p->lpFilters; f; f = f->next) filters.push_back(f);
  ASSERT_EQ(filters.size(), 3u);
  // An include filter read from only a name matches every hit by default.
  EXPECT_EQ(filters[0]->FilterType, FILTER_INCLUDE);
  // "Users=*" restricts nothing, so it leaves the flag off. The pattern in the second filter turns
  // it on without needing a UsersEnabled key.
  EXPECT_EQ(filters[0]->dwFlags & FILTER_USERS, 0u);
  EXPECT_EQ(filters[0]->DayMask, static_cast<UINT32>(FILTER_ALL_DAYS));
  EXPECT_STREQ(filters[0]->Browser->text, "*");
  EXPECT_EQ(filters[0]->HourBegin, 8);
  EXPECT_EQ(filters[1]->dwFlags & FILTER_USERS, static_cast<UINT32>(FILTER_USERS));
  EXPECT_EQ(filters[1]->EntryPageCaseSensitive, 1);
  EXPECT_EQ(filters[2]->FilterType, FILTER_EXCLUDE);
  EXPECT_EQ(filters[2]->dwFlags, static_cast<UINT32>(FILTER_REFERRER));  // users switched off by their key
  ASSERT_NE(filters[2]->Referrer, nullptr);
  EXPECT_STREQ(filters[2]->Referrer->text, "(no referrer)");
  EXPECT_EQ(filters[2]->Referrer->next, nullptr);
  ASSERT_NE(p->lpZAZidiroIP, nullptr);
  EXPECT_EQ(p->lpZAZidiroIP->lpColumns->ZAZidiroReportSequence, 4);
  // A section with ZAZidiroEnabled=0 still creates its block, so a disabled block is not lost when
  // the profile is saved.
  ASSERT_NE(p->lpZAZidiroAuthUser, nullptr);

  // An unknown type fails the read; the filters before it stay.
  AnalysisProfile* raw = AnalysisProfile_New();
  // "inclusive" is neither of the two types, although it starts much like one. The profile is
  // passed in directly because ReadText would free it on failure, and the test needs to see what
  // it holds.
  WriteRaw("bad.wlp", "[Profile]\r\n[Filter1]\r\nName=a\r\nFilterType=include\r\n"
                      "[Filter2]\r\nName=b\r\nFilterType=inclusive\r\n");
  EXPECT_EQ(ReadCyberFile(InData("bad.wlp").c_str(), raw), 0);
  ASSERT_NE(raw->lpFilters, nullptr);
  EXPECT_EQ(raw->lpFilters->next, nullptr);
  AnalysisProfile_Free(raw);
}

TEST_F(ProfileFolder, FailedWriteKeepsTheOldFile) {
  ProfilePtr p = FullProfile();
  ASSERT_EQ(RIR_UpdateCyberEntry(p.get()), 0);
  const std::string before = ReadRaw("0000001F.wlp");
  strcpy(p->Description, "Changed");

  // Held open without delete sharing, the file cannot be replaced.
  HANDLE held = CreateFileA(InData("0000001F.wlp").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                            nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  // Both ways of saving have to report the failure and leave the stored bytes as they were.
  EXPECT_EQ(RIR_UpdateCyberEntry(p.get()), -1);
  EXPECT_EQ(RIR_PutSet(p.get()), -1);
  CloseHandle(held);
  EXPECT_EQ(ReadRaw("0000001F.wlp"), before);
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"0000001F.wlp"});  // no temporary file left

  // Once the handle is closed the same profile can be saved, so the failed attempts did not spoil
  // the profile in memory.
  ASSERT_EQ(RIR_PutSet(p.get()), 0);
  EXPECT_NE(ReadRaw("0000001F.wlp").find("Description=Changed\r\n"), std::string::npos);
}

TEST_F(ProfileFolder, NamesFromOutsideStayInTheDataFolder) {
  // The rejected names include separators, a drive, a stream, wildcards, control characters, stray
  // dots and Windows device names. Case and extension do not matter for a device name, so
  // "NUL.txt" is rejected too.
  for (const char* bad : {"", "..\\x.wlp", "sub\\x.wlp", "a/b.wlp", "C:x.wlp", "\\\\server\\share\\x.wlp",
                          "x.wlp:stream", "CON", "con.wlp", "NUL.txt", "com1.wlp", "LPT9", "x..wlp", "x.wlp.",
                          "*.wlp", "x\x01.wlp"})
    EXPECT_FALSE(IsPlainFileName(bad)) << bad;
  // "console" and "com10" only begin like device names, so they have to be accepted.
  for (const char* good : {"0000000A.wlp", "site.old", "a b.wlp", "console.wlp", "com10.wlp"})
    EXPECT_TRUE(IsPlainFileName(good)) << good;

  WriteRaw("inside.wlp", "[Profile]\r\nDescription=in\r\n");
  EXPECT_EQ(RIR_GetSet("..\\inside.wlp"), nullptr);
  // This path would lead to the existing file, yet it is refused because the name itself has to be
  // plain. The file must still be there afterwards.
  EXPECT_EQ(RIR_DeleteSet(nullptr, "sub\\..\\inside.wlp", 0, nullptr), -1);
  EXPECT_TRUE(GetFileAttributesA(InData("inside.wlp").c_str()) != INVALID_FILE_ATTRIBUTES);

  ProfilePtr p = NewProfile();
  // The profile's own name fields are held to the same rule: the save fails and nothing is written
  // beside the data folder.
  strcpy(p->szFileName, "..\\escaped");
  strcpy(p->szFileExt, "wlp");
  EXPECT_EQ(RIR_UpdateCyberEntry(p.get()), -1);
  EXPECT_EQ(GetFileAttributesA((DataFolder() + "..\\escaped.wlp").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(ProfileFolder, UniqueNames) {
  char path[MAX_PATH], name[PROFILE_FILENAME_LEN], ext[PROFILE_FILEEXT_LEN];
  __BuildUniqueCyberFileName(path, name, ext);
  EXPECT_STREQ(name, "00000001");

  // The next number is one above the highest, counted in hexadecimal: 0000000A leads to 0000000B,
  // and the gaps below it are not filled. A name that is no number, another extension and the
  // folder are ignored; counting 000000FF would have given 00000100.
  WriteRaw("0000000A.wlp", "x");
  WriteRaw("00000003.wlp", "x");
  WriteRaw("notes.wlp", "x");
  WriteRaw("000000FF.txt", "x");
  ASSERT_TRUE(CreateDirectoryA(InData("00000020.wlp").c_str(), nullptr));  // folders do not count
  __BuildUniqueCyberFileName(path, name, ext);
  EXPECT_STREQ(name, "0000000B");
  EXPECT_STREQ(ext, "wlp");
  EXPECT_EQ(std::string(path), InData("0000000B.wlp"));
}

TEST_F(ProfileFolder, CreateDuplicateAndDeleteSets) {
  ProfilePtr p = NewProfile();
  strcpy(p->Description, "New one");
  ASSERT_EQ(RIR_CreateCyberEntry(p.get()), 0);
  // Creating a set chooses the name and stores it in the caller's profile, so a later save goes to
  // the same file.
  EXPECT_STREQ(p->szFileName, "00000001");
  ASSERT_NE(p->lpFilters, nullptr);
  EXPECT_NE(ReadRaw("00000001.wlp").find("[Filter1]\r\nName=Include Everything\r\nFilterType=include\r\n"),
            std::string::npos);

  ProfilePtr copy = NewProfile();
  AnalysisProfile_CopyNonRuntime(copy.get(), p.get());
  ASSERT_EQ(RIR_DuplicateCyberEntry(p.get(), copy.get()), 0);
  EXPECT_STREQ(copy->szFileName, "00000002");
  // The two files are equal byte for byte although their names differ, so the name is not part of
  // the stored text.
  EXPECT_EQ(ReadRaw("00000002.wlp"), ReadRaw("00000001.wlp"));

  // The caller keeps the last counter it has seen. The query compares it with the current one,
  // reports whether they differ and updates it, so the second query finds no change.
  DWORD seen = 0;
  BOOL changed = FALSE;
  RIR_QuerySetListChange(&seen, &changed, 0);
  EXPECT_TRUE(changed);
  EXPECT_EQ(seen, ProfileSets_ChangeCounter());
  RIR_QuerySetListChange(&seen, &changed, 0);
  EXPECT_FALSE(changed);

  // A .wlp set takes its downloads with it (the list file and the folder of
  // the copies it names); another extension does not.
  ASSERT_TRUE(CreateDirectoryA(InData("00000001.ftp").c_str(), nullptr));
  WriteRaw("00000001.ftp\\ex1.log", "x");
  // The second line names the local copy in full. That copy and its folder are expected to
  // disappear together with the set.
  WriteRaw("00000001.DIR", "/logs/ex*.log\n" + InData("00000001.ftp\\ex1.log") + "\n/logs/ex1.log\nlisting\n");
  WriteRaw("site.DIR", "/logs/ex*.log\n");
  WriteRaw("site.old", "x");
  EXPECT_EQ(RIR_DeleteSet(p.get(), "00000001.wlp", 0, nullptr), 0);
  EXPECT_EQ(RIR_DeleteSet(nullptr, "site.old", 0, nullptr), 0);
  // Deleting a set that does not exist counts as success.
  EXPECT_EQ(RIR_DeleteSet(nullptr, "never-there.wlp", 0, nullptr), 0);
  std::vector<std::string> left = FolderEntries();
  std::sort(left.begin(), left.end());
  // site.DIR stays because its set had the extension "old"; only the .wlp set takes its downloads
  // along.
  EXPECT_EQ(left, (std::vector<std::string>{"00000002.wlp", "site.DIR"}));
  RIR_QuerySetListChange(&seen, &changed, 0);
  EXPECT_TRUE(changed);

  // A file that cannot be deleted is reported.
  HANDLE held = CreateFileA(InData("00000002.wlp").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                            nullptr);
  // The open handle does not share deletion, so the file cannot be removed and the call has to
  // return -1.
  EXPECT_EQ(RIR_DeleteSet(copy.get(), "00000002.wlp", 0, nullptr), -1);
  CloseHandle(held);
}

// The callback receives nothing but the description, so what it collects has to live outside the
// test.
std::vector<std::string> g_progress;
void WINAPI Progress(const char* description) { g_progress.push_back(description); }

TEST_F(ProfileFolder, EnumerationSkipsUnreadableFilesAndStartsOver) {
  WriteRaw("00000001.wlp", "[Profile]\r\nDescription=one\r\n");
  // An empty file cannot be read as a profile, so the enumeration has to pass over it and still
  // reach the third.
  WriteRaw("00000002.wlp", "");
  WriteRaw("00000003.wlp", "[Profile]\r\nDescription=three\r\n");
  ProfilePtr known = NewProfile();
  strcpy(known->szFileName, "00000003");
  strcpy(known->szFileExt, "wlp");
  // The enumeration is given the profiles already in memory. A file whose name matches one of them
  // takes over its dwClientLink, and the others get 0.
  known->dwClientLink = 77;
  AnalysisProfile* list[] = {known.get()};

  // Null ends a round, and the next call begins again with the first file. Two equal rounds show
  // that no position is left over.
  for (int round = 0; round < 2; ++round) {
    g_progress.clear();
    std::vector<std::string> names;
    while (AnalysisProfile* p = LogGetNextProfile(list, 1, Progress)) {
      names.push_back(std::string(p->szFileName) + "." + p->szFileExt);
      EXPECT_EQ(p->dwClientLink, names.back() == "00000003.wlp" ? 77u : 0u);
      AnalysisProfile_Free(p);
      // Stops the loop if the enumeration never returns null.
      ASSERT_LE(names.size(), 3u);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"00000001.wlp", "00000003.wlp"}));
    // Progress is reported for the two profiles returned and not for the empty file.
    EXPECT_EQ(g_progress.size(), 2u);
  }
}

TEST(SetStrings, KnownAndUnknownItems) {
  DataFolder();  // registration supplies the string resources
  char buffer[64];
  EXPECT_EQ(RIR_GetSetString(0, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "Get");
  RIR_GetSetString(6144, buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "Include SubDirs:\rYes\rNo");
  // Size 8 counts the terminating null, so the seven letters of "Include" remain.
  RIR_GetSetString(6144, buffer, 8);
  EXPECT_STREQ(buffer, "Include");
  // The number in the fallback text is hexadecimal: 9999 is 270f, and 561 below is 231.
  RIR_GetSetString(9999, buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "Unknown StringID=270f");
  RIR_GetSetString(561, buffer, sizeof buffer);  // in the table, missing from the resources
  EXPECT_STREQ(buffer, "Unknown StringID=231");
}

TEST(PasswordScramble, ReversibleAndStaysOnOneLine) {
  // Holds each byte value except null, carriage return and line feed, 253 in all. Doubled to 506
  // bytes, the text runs past the key several times, and since 253 is not a multiple of 64 the
  // second half meets other key positions.
  std::string all;
  for (int c = 1; c < 256; ++c)
    if (c != '\r' && c != '\n') all += static_cast<char>(c);
  std::string text = all + all;  // past the 64-byte key
  ScrambleProfileString(text.data());
  EXPECT_EQ(text.size(), 2 * all.size());
  // The length 3 is given because the set includes a null, which would otherwise end it. A null
  // would cut a stored value short, and a line end would break its line in the file.
  EXPECT_EQ(text.find_first_of(std::string("\r\n\0", 3)), std::string::npos);
  EXPECT_NE(text, all + all);
  ScrambleProfileString(text.data());
  EXPECT_EQ(text, all + all);
}

// Either form of a connection text is told apart, whatever characters the
// text holds.
TEST(PasswordScramble, ConnectionTextsReadInEitherForm) {
  // The samples include long runs of characters above 127, a text without "=" and an empty one, so
  // the reader cannot rely on plain letters or on a key name to recognize the clear form.
  const char* const texts[] = {"DSN=weblog;PWD=x", "DRIVER={SQL Server};SERVER=db;UID=u;PWD=p\xE9\xF6\xE4",
                               "Database=C:\\d\xE9j\xE0\\l\xF6gs.db", "weblogs",
                               "DBQ=\xC4\xD6\xDC\xE4\xF6\xFC\xC4\xD6\xDC\xE4\xF6\xFC\xC4\xD6\xDC\xE4\xF6\xFC", ""};
  for (const char* text : texts) {
    std::string scrambled = text;
    ScrambleProfileString(scrambled.data());
    // Both forms have to give the same plain text, so the caller need not know which one a file
    // holds.
    EXPECT_EQ(ReadScrambledOrClear(text), text) << text;
    EXPECT_EQ(ReadScrambledOrClear(scrambled), text) << text;
  }
}

TEST(ProfileTextLookUp, SectionKeyAndLimits) {
  // "AKey" stands before "Key" and ends in the same letters, so a search that ignored line starts
  // would return "no". "Key" is also in both sections, which shows that the section counts.
  const char* text = "[Profile]\r\nAKey=no\r\nKey=value\r\nNum=42\r\n[Other]\r\nKey=other\r\n";
  char buffer[8];
  ProfileText_GetString("[Profile]", "Key", "dflt", buffer, sizeof buffer, text);
  EXPECT_STREQ(buffer, "value");
  // The section name works with or without its brackets. A buffer of 4 keeps two characters of
  // "other".
  ProfileText_GetString("Other", "Key", "dflt", buffer, 4, text);
  EXPECT_STREQ(buffer, "ot");
  ProfileText_GetString("Profile", "Missing", "dflt", buffer, sizeof buffer, text);
  EXPECT_STREQ(buffer, "dflt");
  EXPECT_EQ(ProfileText_GetInt("Profile", "Num", 5, text), 42);
  // Num stands only in [Profile], so looking in [Other] gives the default 5.
  EXPECT_EQ(ProfileText_GetInt("Other", "Num", 5, text), 5);
}

}  // namespace
