// Proxy profiles and their ".prx" files: save and read, new names, the
// default filter, failed saves, stored logins, copies and damaged files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "password_scramble.h"
#include "profile_exports.h"

namespace {

// The engine's data folder, where profile files live.
class DataFolder {
 public:
  explicit DataFolder(const BrokkanDll& engine) : engine_(engine) {}
  // The engine's path ends in a backslash, which is cut off here; file() relies on it being there.
  std::string path() const { return engine_.datfiles().substr(0, engine_.datfiles().size() - 1); }
  std::string file(const std::string& name) const { return engine_.datfiles() + name; }
  std::string write(const std::string& name, const std::string& bytes) const {
    return engine_.folder.write(kSub + name, bytes);
  }
  std::string read(const std::string& name) const { return engine_.folder.read(kSub + name); }
  bool exists(const std::string& name) const { return engine_.folder.exists(kSub + name); }
  // Folders are listed as well as files, and a search that finds nothing gives an empty list.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA(file("*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return out;
    do {
      if (strcmp(fd.cFileName, ".") && strcmp(fd.cFileName, "..")) out.push_back(fd.cFileName);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    return out;
  }

 private:
  // Relative to the engine's own folder, as its read, write and exists take it; file() gives the
  // full path that the exports need.
  static inline const std::string kSub = "vxm_prox\\datfiles\\";
  const BrokkanDll& engine_;
};

// Without a list of owned records: a test on this fixture frees what it makes.
class ProxyProfileRecord : public ProfileEngine {};

// Records come from New or Read and are freed with the fixture, even when an assertion ends the
// test early. A test must not free them itself, and filters hung on a record go with it.
class ProxyProfiles : public ProfileEngine {
 protected:
  ProxyProfile* New() {
    ProxyProfile* p = ProxyProfile_New();
    owned.push_back(p);
    return p;
  }
  // A profile read from a file of the data folder, or null.
  ProxyProfile* Read(const std::string& file) {
    ProxyProfile* p = New();
    // A record whose read failed is still in owned, so the null answer leaks nothing.
    return ReadProxyProfile(dir.file(file).c_str(), p, 1) ? p : nullptr;
  }
  ~ProxyProfiles() override {
    for (ProxyProfile* p : owned) ProxyProfile_Free(p);
  }

  // Keeps a reference to the engine, which is a base class member and so is built earlier and
  // destroyed later.
  DataFolder dir{engine};
  std::vector<ProxyProfile*> owned;
};

// The size includes the closing null, so a field of 81 bytes takes 80 characters. A text that is
// too long fails the test and leaves the field unchanged, but the assertion returns only from this
// function and the test goes on.
void Set(char* field, size_t size, const std::string& text) {
  ASSERT_LT(text.size(), size);
  memcpy(field, text.c_str(), text.size() + 1);
}
// The field must be an array member: for a pointer, sizeof would give the pointer's size.
#define SET(field, text) Set(field, sizeof field, text)

// Users, sites and keywords are split into items, while the authenticated users stay one text,
// since such names may hold spaces and commas. An empty text gives an empty list.
ProxyFilter* Filter(const char* name, UINT32 kind, const char* users, const char* sites, const char* keywords,
                    const char* auth) {
  ProxyFilter* f = AllocateBlankFilter();
  strcpy(f->Name, name);
  f->FilterType = kind;
  FilterStringToStruct(users, &f->UsersByIP, 1);
  FilterStringToStruct(sites, &f->Sites, 1);
  FilterStringToStruct(keywords, &f->Keywords, 1);
  FilterStringToStruct(auth, &f->AuthUsers, 0);
  return f;
}

// The brackets show where items end: "[a][b]" is two items, "[a, b]" is one.
std::string Items(const FilterString* list) {
  std::string out;
  for (; list; list = list->next) out += std::string("[") + list->text + "]";
  return out;
}

// The whole filter list as text, in order, so two lists can be compared by content although their
// addresses differ.
std::string Describe(const ProxyFilter* f) {
  std::string out;
  for (; f; f = f->next)
    out += std::string(f->Name) + "/" + std::to_string(f->FilterType) + "/" + Items(f->UsersByIP) + "/" +
           Items(f->Sites) + "/" + Items(f->Keywords) + "/" + Items(f->AuthUsers) + ";";
  return out;
}

// Every stored field at its longest, numbers at the ends of their ranges,
// and three filters.
void FillEveryStoredField(ProxyProfile* p) {
  SET(p->Description, std::string(80, 'D'));
  // 21 characters and 279 make 300.
  SET(p->LogFilePath, "ftp://127.0.0.1/logs/" + std::string(279, 'p'));
  SET(p->LogFileUsername, std::string(39, 'u') + "!");
  // 10 characters and 30 make 40, the same length as the user name. The '=', ';', space and
  // non-ASCII byte are there because a reader of key lines could trip over them.
  SET(p->LogFilePassword, "p\xE9ss w=rd;" + std::string(30, 'w'));
  SET(p->ReportSaveToPath, "C:\\reports\\" + std::string(244, 'r'));
  SET(p->LogOwner, std::string(99, 'o'));
  SET(p->ODBCBrisklane, "DSN=proxy;" + std::string(290, 'b'));
  p->DNSLookup = 255;
  p->Brisklane = 2;
  p->RealtimeAnalysis = 1;
  // Above the signed 32-bit range, so a value stored or read as signed would show.
  p->IncrementalUpdate = 0xFFFFFFF0u;
  p->RealtimeReportFrequency = 65535;
  p->RealtimeReportInterval = 3600;
  p->RealtimeReports = 7;
  p->LogFileFormat = PROXY_DATE_DMY;
  p->Filters = Filter("First", PROXY_FILTER_INCLUDE, "10.0.0.* host.example.com", "*", "news weather", "*");
  p->Filters->next = Filter("Second", PROXY_FILTER_EXCLUDE, "", "*.ads.example, tracker.example", "", "");
  p->Filters->next->next = Filter("Third", PROXY_FILTER_INCLUDE, "", "", "", "DOMAIN\\some user, b");
}

TEST_F(ProxyProfiles, EveryStoredFieldAndTheFiltersInOrderReadBack) {
  ProxyProfile* saved = New();
  FillEveryStoredField(saved);
  // A new profile answers 0 for success, an update answers 1. The call also writes the chosen name
  // and extension into the record.
  ASSERT_EQ(CreateProxyProfile(saved), 0);
  EXPECT_STREQ(saved->name, "00000001");
  EXPECT_STREQ(saved->extension, "prx");
  char path[MAX_PATH];
  BuildProxyProfileFilename(path, saved);
  EXPECT_EQ(std::string(path), dir.file("00000001.prx"));

  ProxyProfile* read = Read("00000001.prx");
  ASSERT_NE(read, nullptr);
  // Reading fills in the contents but not the name, so the test sets name and extension itself
  // before it saves again.
  EXPECT_STREQ(read->name, "");
  EXPECT_STREQ(read->Description, saved->Description);
  EXPECT_STREQ(read->LogFileUsername, saved->LogFileUsername);
  EXPECT_STREQ(read->LogFilePassword, saved->LogFilePassword);
  EXPECT_STREQ(read->LogOwner, saved->LogOwner);
  EXPECT_STREQ(read->LogFilePath, saved->LogFilePath);
  EXPECT_STREQ(read->ReportSaveToPath, saved->ReportSaveToPath);
  EXPECT_STREQ(read->ODBCBrisklane, saved->ODBCBrisklane);
  EXPECT_EQ(read->DNSLookup, 255);
  EXPECT_EQ(read->Brisklane, 2);
  EXPECT_EQ(read->RealtimeAnalysis, 1u);
  EXPECT_EQ(read->IncrementalUpdate, 0xFFFFFFF0u);
  EXPECT_EQ(read->RealtimeReportFrequency, 65535);
  EXPECT_EQ(read->RealtimeReportInterval, 3600u);
  EXPECT_EQ(read->RealtimeReports, 7u);
  EXPECT_EQ(read->LogFileFormat, static_cast<UINT32>(PROXY_DATE_DMY));
  const std::string filters = Describe(saved->Filters);
  EXPECT_EQ(Describe(read->Filters), filters);
  // Comparing the two descriptions alone would miss a fault in the list as first built, so one
  // filter is checked literally. The four slashes in a row enclose its three empty lists.
  EXPECT_NE(filters.find("Third/1////[DOMAIN\\some user, b]"), std::string::npos) << filters;

  // Saved again, the file does not change: nothing is reversed or cut.
  const std::string first = dir.read("00000001.prx");
  // A save moves the profile from its own file to the given path, so the name has to match that
  // path for a save in place.
  SET(read->name, "00000001");
  SET(read->extension, "prx");
  ASSERT_EQ(UpdateProxyProfile(path, read), 1);
  // The whole file is compared, which also covers the scrambled login: a value scrambled twice or
  // not at all would differ here.
  EXPECT_EQ(dir.read("00000001.prx"), first);
}

TEST_F(ProxyProfiles, ListsAreCutIntoItemsButAuthenticatedUsersStayOne) {
  ProxyProfile* p = New();
  // The same text in all four places, so any difference in the result comes from how each list is
  // read.
  p->Filters = Filter("Mixed", PROXY_FILTER_INCLUDE, "a, b  c", "a, b  c", "a, b  c", "a, b  c");
  ASSERT_EQ(CreateProxyProfile(p), 0);
  ProxyProfile* read = Read("00000001.prx");
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(Describe(read->Filters), "Mixed/1/[a][b][c]/[a][b][c]/[a][b][c]/[a, b  c];");
}

TEST_F(ProxyProfiles, ANewNameFollowsTheLargestHexadecimalName) {
  dir.write("00000001.prx", "[Profile]\r\n");
  dir.write("0000000A.prx", "[Profile]\r\n");
  dir.write("00000020.wlp", "[Profile]\r\n");  // another kind of profile
  dir.write("notes.prx", "");                   // not a number
  // A folder does not count: if it did, the next name would be 00000100, and counting the ".wlp"
  // file would give 00000021.
  CreateDirectoryA(dir.file("000000FF.prx").c_str(), nullptr);
  ProxyProfile* p = New();
  ASSERT_EQ(CreateProxyProfile(p), 0);
  // The largest ".prx" file is 0000000A, or 10, and the next is 11, written 0000000B. The gap
  // after 00000001 is not filled.
  EXPECT_STREQ(p->name, "0000000B");
  EXPECT_TRUE(dir.exists("0000000B.prx"));
}

TEST_F(ProxyProfiles, ANewProfileWithoutFiltersIncludesEverything) {
  ProxyProfile* p = New();
  ASSERT_EQ(CreateProxyProfile(p), 0);
  // The default filter is added to the record in memory too, not only to the file.
  EXPECT_EQ(Describe(p->Filters), "Include Everything/1/[*]/[*]/[*]/[*];");
  ProxyProfile* read = Read("00000001.prx");
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(Describe(read->Filters), Describe(p->Filters));

  ProxyProfile* own = New();
  // A profile that brings a filter gets no default beside it.
  own->Filters = Filter("Only this", PROXY_FILTER_EXCLUDE, "", "x.example", "", "");
  ASSERT_EQ(CreateProxyProfile(own), 0);
  EXPECT_EQ(Describe(own->Filters), "Only this/2//[x.example]//;");
}

TEST_F(ProxyProfiles, TheLoginIsStoredInTheWebEnginesScrambledForm) {
  ProxyProfile* p = New();
  SET(p->LogFileUsername, "proxy admin");
  SET(p->LogFilePassword, "s3cr\xE9t=;");
  ASSERT_EQ(CreateProxyProfile(p), 0);
  const std::string text = dir.read("00000001.prx");
  std::string user = "proxy admin", password = "s3cr\xE9t=;";
  // Scrambles in place and keeps the length, so the strings can be searched for as they are.
  ScrambleProfileString(user.data());
  ScrambleProfileString(password.data());
  // The line breaks on both sides make this the complete value of the key, not just a part of a
  // longer one.
  EXPECT_NE(text.find("\r\nLogFileUsername=" + user + "\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nLogFilePassword=" + password + "\r\n"), std::string::npos);
  EXPECT_EQ(text.find("proxy admin"), std::string::npos);

  ProxyProfile* empty = New();
  ASSERT_EQ(CreateProxyProfile(empty), 0);
  const std::string emptyText = dir.read("00000002.prx");
  // An empty login keeps both keys, with nothing after the equals sign.
  EXPECT_NE(emptyText.find("\r\nLogFileUsername=\r\nLogFilePassword=\r\n"), std::string::npos);
}

// Keys are found only at the start of a line of [Profile]; a file without
// a key reads as its default.
TEST_F(ProxyProfiles, AKeyIsTakenOnlyFromItsOwnLine) {
  struct Case {
    const char* text;
    UINT32 format;
    const char* description;
  } cases[] = {
      {"[Profile]\r\nDescription=x LogFileFormat=6\r\n", 0, "x LogFileFormat=6"},
      {"[Profile]\r\nOldLogFileFormat=5\r\nLogFileFormat=4\r\n", 4, ""},
      {"[Other]\r\nLogFileFormat=6\r\n[Profile]\r\nDescription=d\r\n", 0, "d"},
      {"[Profile]\r\nDescription=Profile\r\nLogFileFormat=6\r\n", 6, "Profile"},
      {"[Profile]\r\nLogFileFormat=5\r\nLogFileFormat=6\r\n", 5, ""},
  };
  // In turn: a key inside another value is part of that value, and the format stays 0; a longer
  // key ending in the same letters is not the key, so 4 wins over 5; a key of another section is
  // ignored; a value "Profile" is no section header; and of two equal keys the first counts, 5 and
  // not 6.
  for (const Case& c : cases) {
    dir.write("case.prx", c.text);
    ProxyProfile* p = Read("case.prx");
    ASSERT_NE(p, nullptr) << c.text;
    EXPECT_EQ(p->LogFileFormat, c.format) << c.text;
    EXPECT_STREQ(p->Description, c.description) << c.text;
  }
}

// Values longer than their fields, as a hand-edited file may hold them,
// are cut to fit.
TEST_F(ProxyProfiles, OverlongValuesAreCutToTheirFields) {
  std::string user(100, 'u');
  // Stored scrambled, since the read reverses it: the result must be 40 plain letters.
  ScrambleProfileString(user.data());
  dir.write("long.prx", "[Profile]\r\nDescription=" + std::string(500, 'd') + "\r\nLogFileUsername=" + user +
                            "\r\nLogOwner=" + std::string(300, 'o') + "\r\n[Filter1]\r\nName=" +
                            std::string(300, 'n') + "\r\nFilterType=include\r\nSites=" +
                            std::string(1000, 's') + "\r\nAuthUsers=" + std::string(1000, 'a') + "\r\n");
  ProxyProfile* p = Read("long.prx");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::string(p->Description), std::string(80, 'd'));
  EXPECT_EQ(std::string(p->LogFileUsername), std::string(40, 'u'));
  EXPECT_EQ(std::string(p->LogOwner), std::string(99, 'o'));
  ASSERT_NE(p->Filters, nullptr);
  EXPECT_EQ(std::string(p->Filters->Name), std::string(128, 'n'));
  // A single item of 1000 characters keeps 398, whether its list is split, as for sites, or not,
  // as for authenticated users.
  EXPECT_EQ(Items(p->Filters->Sites), "[" + std::string(398, 's') + "]");
  EXPECT_EQ(Items(p->Filters->AuthUsers), "[" + std::string(398, 'a') + "]");
}

TEST_F(ProxyProfiles, ADamagedFileIsRefusedAndTheProfileKeptAsItWas) {
  // The last text is sound up to its second filter, whose type is unknown. By then the description
  // and the first filter have been read, so the record may only change once the entire file is
  // accepted.
  const char* const damaged[] = {
      "",
      "no sections at all\r\n",
      "[Filter1]\r\nName=a\r\nFilterType=include\r\n",
      "[Profile]\r\nDescription=x\r\n[Filter1]\r\nName=a\r\nFilterType=include\r\n[Filter2]\r\nName=b\r\n"
      "FilterType=sometimes\r\n",
  };
  ProxyProfile* p = New();
  SET(p->Description, "before");
  p->Filters = Filter("kept", PROXY_FILTER_EXCLUDE, "", "s", "", "");
  for (const char* text : damaged) {
    dir.write("bad.prx", text);
    EXPECT_EQ(ReadProxyProfile(dir.file("bad.prx").c_str(), p, 1), 0) << text;
    // A refused file stays on disk exactly as it was.
    EXPECT_EQ(dir.read("bad.prx"), text);
    EXPECT_STREQ(p->Description, "before");
    EXPECT_EQ(Describe(p->Filters), "kept/2//[s]//;");
  }
  EXPECT_EQ(ReadProxyProfile(dir.file("missing.prx").c_str(), p, 1), 0);
}

// A filter whose name was cleared must not end the list: the filters after
// it would be lost at the next read.
TEST_F(ProxyProfiles, AFilterWithoutANameKeepsItsPlace) {
  ProxyProfile* p = New();
  p->Filters = Filter("A", PROXY_FILTER_INCLUDE, "", "a", "", "");
  p->Filters->next = Filter("", PROXY_FILTER_EXCLUDE, "", "b", "", "");
  p->Filters->next->next = Filter("C", PROXY_FILTER_EXCLUDE, "", "c", "", "");
  ASSERT_EQ(CreateProxyProfile(p), 0);
  ProxyProfile* read = Read("00000001.prx");
  ASSERT_NE(read, nullptr);
  // The nameless filter must come back in second place with its type and site, and "C" after it.
  EXPECT_EQ(Describe(read->Filters), Describe(p->Filters));
}

TEST_F(ProxyProfiles, AFailedSaveAnswersFailureAndLeavesTheOldFile) {
  ProxyProfile* p = New();
  SET(p->Description, "old");
  ASSERT_EQ(CreateProxyProfile(p), 0);
  char path[MAX_PATH];
  BuildProxyProfileFilename(path, p);
  const std::string old = dir.read("00000001.prx");

  // Another program holds the file without letting it be replaced.
  SET(p->Description, "new");
  // Others may only read while this handle is open, so the file can be neither written nor
  // replaced.
  HANDLE held = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(UpdateProxyProfile(path, p), 0);
  // Released here so that the next save can fail only because of its path.
  CloseHandle(held);
  EXPECT_EQ(dir.read("00000001.prx"), old);

  // A save to another path that fails keeps the profile's own file too.
  const std::string elsewhere = dir.file("no such folder\\00000001.prx");
  EXPECT_EQ(UpdateProxyProfile(elsewhere.c_str(), p), 0);
  EXPECT_EQ(dir.read("00000001.prx"), old);

  // Nothing is left beside the profile's file (and the engine's DNS cache).
  std::vector<std::string> profiles;
  for (const std::string& name : dir.names())
    if (name.rfind("NSLOOKUP.", 0) != 0) profiles.push_back(name);
  // A save that failed must not leave a partly written file behind.
  EXPECT_EQ(profiles, std::vector<std::string>{"00000001.prx"});

  // The next name is taken by a folder: a new profile answers failure.
  ASSERT_TRUE(CreateDirectoryA(dir.file("00000002.prx").c_str(), nullptr));
  // The folder does not count as a name, so 00000002 is still the next one and cannot be written.
  // The call answers -1 and does not go on to 00000003.
  ProxyProfile* fresh = New();
  EXPECT_EQ(CreateProxyProfile(fresh), -1);
}

TEST_F(ProxyProfiles, ASaveToAnotherPathMovesTheFile) {
  ProxyProfile* p = New();
  ASSERT_EQ(CreateProxyProfile(p), 0);
  SET(p->Description, "moved");
  const std::string other = dir.file("0000000C.prx");
  ASSERT_EQ(UpdateProxyProfile(other.c_str(), p), 1);
  // The old file goes once the new one is saved, so the profile does not appear twice in the
  // folder.
  EXPECT_FALSE(dir.exists("00000001.prx"));
  ProxyProfile* read = Read("0000000C.prx");
  ASSERT_NE(read, nullptr);
  EXPECT_STREQ(read->Description, "moved");
}

TEST_F(ProxyProfiles, ACopyOwnsItsFiltersAndStartsWithoutLogSources) {
  ProxyProfile* source = New();
  FillEveryStoredField(source);
  ASSERT_EQ(CreateProxyProfile(source), 0);
  // The log source and the module value are run-time state, set here so that the copy can be seen
  // to start without them.
  ASSERT_NE(FileInfo_AddSource(&source->logSources, "C:\\logs\\proxy.log", 0, 2048, 0), nullptr);
  source->moduleValue = 77;

  ProxyProfile* copy = New();
  ASSERT_EQ(MakeCopyOfProxyProfile(source, copy), 1);
  // The source took 00000001, so the copy is given the next free name and a file of its own.
  EXPECT_STREQ(copy->name, "00000002");
  EXPECT_STREQ(copy->Description, source->Description);
  EXPECT_STREQ(copy->LogFileUsername, source->LogFileUsername);
  EXPECT_EQ(copy->logSources.count, 0);
  EXPECT_EQ(copy->moduleValue, 0u);
  EXPECT_EQ(Describe(copy->Filters), Describe(source->Filters));
  // Both lists were just found equal in content, so they end together and no filter is skipped.
  for (ProxyFilter *a = source->Filters, *b = copy->Filters; a && b; a = a->next, b = b->next) {
    EXPECT_NE(a, b);
    // The third filter has no sites: both pointers are null there and would compare equal.
    if (a->Sites) {
      EXPECT_NE(a->Sites, b->Sites);
    }
  }
  ProxyProfile* read = Read("00000002.prx");
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(Describe(read->Filters), Describe(source->Filters));
  // Each frees its own: the fixture frees both.
}

TEST_F(ProxyProfiles, ARunCopyKeepsItsOwnLoginAndNoRunTimeState) {
  ProxyProfile* source = New();
  FillEveryStoredField(source);
  source->logReady = 1;
  source->moduleValue = 5;
  ASSERT_NE(FileInfo_AddSource(&source->logSources, "C:\\logs\\proxy.log", 0, 10, 0), nullptr);
  ProxyProfile* run = New();
  SET(run->LogFileUsername, "mine");
  // The run record already has a filter, which the copy must replace and not extend.
  run->Filters = CreateNewExcludeFilter();
  ProxyProfile_CopyNonRuntime(run, source);
  EXPECT_STREQ(run->LogFileUsername, "mine");
  // The source's password is not taken over either: the field stays empty as it was.
  EXPECT_STREQ(run->LogFilePassword, "");
  EXPECT_STREQ(run->ODBCBrisklane, source->ODBCBrisklane);
  EXPECT_EQ(run->LogFileFormat, source->LogFileFormat);
  EXPECT_EQ(run->statusBits, source->statusBits);
  // The source had 1 here, so a 0 shows that the state of its log was not copied.
  EXPECT_EQ(run->logReady, 0);
  EXPECT_EQ(run->moduleValue, 0u);
  EXPECT_EQ(run->logSources.count, 0);
  EXPECT_EQ(Describe(run->Filters), Describe(source->Filters));
  // Equal in content but separate lists, as each record frees its own filters.
  EXPECT_NE(run->Filters, source->Filters);
}

TEST_F(ProxyProfileRecord, DefaultsOfANewRecord) {
  ProxyProfile* p = ProxyProfile_New();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->firstLogWord1, 0);
  EXPECT_EQ(p->firstLogWord2, 33);
  EXPECT_EQ(p->lastLogWord2, 33);
  // The same bit that a refresh sets for a local log file.
  EXPECT_EQ(p->statusBits, 1);
  // A new record has no filter; the one that includes everything is added when the profile is
  // first saved.
  EXPECT_EQ(p->Filters, nullptr);
  EXPECT_EQ(p->logSources.firstRecordSource, FILEINFO_NO_SOURCE);
  ProxyProfile_Free(p);
}

}  // namespace
