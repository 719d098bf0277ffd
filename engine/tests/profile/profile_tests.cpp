// The analysis profile, its ZAZidiro blocks and the log-protocol prefixes.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "analysis_profile.h"
#include "server_list.h"
#include "zazidiro_settings.h"

namespace {

TEST(ProtocolPrefix, PathsAndNumbers) {
  struct Case {
    const char* path;
    UINT32 protocol;
    const char* rest;
  } cases[] = {
      {"ODBC:DSN=weblog", LOGPROTOCOL_ODBC, "DSN=weblog"},
      {"file:///C:/logs/ex.log", LOGPROTOCOL_FILE, "C:/logs/ex.log"},
      {"Http://www.example.com/log", LOGPROTOCOL_HTTP, "www.example.com/log"},
      {"ftp://host/in.log", LOGPROTOCOL_FTP, "host/in.log"},
      {"C:\\logs\\ex.log", LOGPROTOCOL_FILE, "C:\\logs\\ex.log"},
      {"ftp:/host", LOGPROTOCOL_FILE, "ftp:/host"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PrefixToProtocol(c.path), c.protocol) << c.path;
    EXPECT_STREQ(SkipProtocolPrefix(c.path), c.rest);
  }
  EXPECT_STREQ(ProtocolToPrefix(LOGPROTOCOL_FILE), "file:///");
  EXPECT_STREQ(ProtocolToPrefix(LOGPROTOCOL_ODBC), "odbc:");
  // Numbers with no prefix of their own, whether small or far out of range, give placeholder text
  // instead of a null pointer.
  EXPECT_STREQ(ProtocolToPrefix(3), "unkProtocol://");
  EXPECT_STREQ(ProtocolToPrefix(99), "unkProtocol://");
}

// The caller owns the returned block and must release it with FreeZAZidiro, or hang it on a
// profile that is freed later.
ZAZidiro* BlockWithColumns(std::initializer_list<const char*> names) {
  ZAZidiro* block = AllocZAZidiro();
  block->ZAZidiroEnabled = 1;
  strcpy(block->ZAZidiroDSN, "DSN=people");
  strcpy(block->ZAZidiroTable, "visitors");
  strcpy(block->ZAZidiroKeyColumn, "address");
  strcpy(block->ZAZidiroReportTitle, "Who");
  strcpy(block->ZAZidiroStatement, "SELECT 1");
  // The tail points at the link to fill next: first the block's own head, then the next field of
  // the newest column. This keeps the columns in argument order with no special case for the first
  // one.
  ZAZidiroData** tail = &block->lpColumns;
  int k = 0;
  for (const char* n : names) {
    ZAZidiroData* c = AllocZAZidiroData();
    strcpy(c->ZAZidiroDataColumn, n);
    c->ZAZidiroDataType = 12;
    c->ZAZidiroColumnNumber = k + 1;
    // The increment belongs on this last use of k, since the column number counts from 1 and the
    // report sequence from 0. The second name gets number 2 and sequence 1.
    c->ZAZidiroReportSequence = k++;
    *tail = c;
    tail = &c->next;
  }
  return block;
}

// A semicolon follows every name, so one string comparison checks names, order and count together;
// a block without columns gives "".
std::string ColumnNames(const ZAZidiro* block) {
  std::string out;
  for (const ZAZidiroData* c = block->lpColumns; c; c = c->next) out += std::string(c->ZAZidiroDataColumn) + ";";
  return out;
}

TEST(ZAZidiro, CopyIsDeepAndKeepsColumnOrder) {
  ZAZidiro* src = BlockWithColumns({"name", "company", "account"});
  src->lpColumns->lpValue = static_cast<char*>(malloc(300));  // a look-up's run-time buffer
  ZAZidiro* copy = MakeCopyOfZAZidiro(src);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->lpColumns, src->lpColumns);
  EXPECT_EQ(copy->lpColumns->lpValue, nullptr);
  // The source goes before the copy's contents are read, so the checks below would touch freed
  // memory if any column were shared.
  FreeZAZidiro(src);

  EXPECT_EQ(ColumnNames(copy), "name;company;account;");
  EXPECT_STREQ(copy->ZAZidiroDSN, "DSN=people");
  EXPECT_STREQ(copy->ZAZidiroStatement, "SELECT 1");
  EXPECT_EQ(copy->lpColumns->next->next->ZAZidiroReportSequence, 2);
  FreeZAZidiro(copy);

  // A null source still yields a block, empty and disabled, which the caller has to free like any
  // other.
  ZAZidiro* empty = MakeCopyOfZAZidiro(nullptr);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->lpColumns, nullptr);
  EXPECT_EQ(empty->ZAZidiroEnabled, 0);
  FreeZAZidiro(empty);
}

// Keys found only as "key=" at the start of a line of the section text.
SectionLookup LookupIn(const std::string& section) {
  // The section is captured by value because the parameter is gone by the time the returned
  // function is called.
  return [section](const std::string& key) -> std::optional<std::string> {
    size_t pos = 0;
    while (pos < section.size()) {
      size_t end = section.find("\r\n", pos);
      // A last line without a line break runs to the end of the text; pos then moves past the size
      // and ends the loop.
      if (end == std::string::npos) end = section.size();
      std::string line = section.substr(pos, end - pos);
      // Including the "=" keeps a key from matching a longer one, so ZAZidiroDataColumn1 does not
      // pick up a ZAZidiroDataColumn10 line. The first matching line wins.
      if (line.compare(0, key.size() + 1, key + "=") == 0) return line.substr(key.size() + 1);
      pos = end + 2;
    }
    return std::nullopt;
  };
}

TEST(ZAZidiro, SectionTextReadsBack) {
  ZAZidiro* block = BlockWithColumns({"name", "company"});
  block->ZAZidiroShowOnlyZAZidiro = 1;
  std::string text = ZAZidiro_SectionText(*block, "ZAZidiroIP");
  // Searching backwards from position 0 can match only at the very start, which makes this a
  // starts-with test.
  EXPECT_EQ(text.rfind("[ZAZidiroIP]\r\n", 0), 0u);
  EXPECT_EQ(text.find("SELECT"), std::string::npos);  // the statement is never stored

  ZAZidiro* back = ZAZidiro_ReadSection(LookupIn(text));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->ZAZidiroEnabled, 1);
  EXPECT_EQ(back->ZAZidiroShowOnlyZAZidiro, 1);
  EXPECT_STREQ(back->ZAZidiroTable, "visitors");
  EXPECT_STREQ(back->ZAZidiroStatement, "");
  EXPECT_EQ(ColumnNames(back), "name;company;");
  EXPECT_EQ(back->lpColumns->next->ZAZidiroColumnNumber, 2);
  EXPECT_EQ(back->lpColumns->next->ZAZidiroDataType, 12);
  FreeZAZidiro(back);

  // A line break in a value stays inside that value's line.
  strcpy(block->ZAZidiroTable, "t\r\nZAZidiroDataColumn3=injected");
  // Column 3 is the next number after the two real columns, so a raw line break in the table name
  // would make the reader add a third column here.
  back = ZAZidiro_ReadSection(LookupIn(ZAZidiro_SectionText(*block, "ZAZidiroIP")));
  EXPECT_EQ(ColumnNames(back), "name;company;");
  FreeZAZidiro(back);
  FreeZAZidiro(block);
}

TEST(ZAZidiro, SectionReadingLimits) {
  std::map<std::string, std::string> keys = {
      {"ZAZidiroReportTitle", std::string(150, 't')},
      {"ZAZidiroDSN", std::string(400, 'd')},
      {"ZAZidiroDataColumn1", ""},
      {"ZAZidiroDataColumn2", "skipped"},
  };
  // The map is captured by reference, so the change to keys further down is seen by this same
  // lookup. A missing key gives nullopt, which differs from a key with an empty value.
  auto lookup = [&keys](const std::string& key) -> std::optional<std::string> {
    auto it = keys.find(key);
    if (it == keys.end()) return std::nullopt;
    return it->second;
  };
  ZAZidiro* block = ZAZidiro_ReadSection(lookup);
  ASSERT_NE(block, nullptr);
  // Overlong values are cut, not refused: 150 characters become 99 here, and 400 become 298 for
  // the DSN.
  EXPECT_EQ(strlen(block->ZAZidiroReportTitle), 99u);
  EXPECT_EQ(strlen(block->ZAZidiroDSN), 298u);
  // An empty first name ends the column list, so column 2 is not reached even though it has a
  // name.
  EXPECT_EQ(block->lpColumns, nullptr);
  FreeZAZidiro(block);

  keys["ZAZidiroDataColumn1"] = "first";
  block = ZAZidiro_ReadSection(lookup);
  EXPECT_EQ(ColumnNames(block), "first;skipped;");
  FreeZAZidiro(block);
}

TEST(AnalysisProfile, NewProfileDefaults) {
  AnalysisProfile* p = AnalysisProfile_New();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->wVersion, 4);
  EXPECT_EQ(ServerList_Count(&p->Servers), 0u);
  EXPECT_EQ(p->Servers.servers, nullptr);
  EXPECT_EQ(p->lpFilters, nullptr);
  EXPECT_EQ(p->lpZAZidiroIP, nullptr);
  EXPECT_EQ(p->lpZAZidiroAuthUser, nullptr);
  EXPECT_EQ(p->wLogSourceOptions, 1);
  EXPECT_EQ(p->LogSources.count, 0);
  EXPECT_STREQ(p->Description, "");
  AnalysisProfile_Free(p);
}

// Fields get values that differ from the defaults of a new profile, so one missed by a copy shows
// up. The caller frees the result with AnalysisProfile_Free, which also covers the block attached
// below.
AnalysisProfile* FullProfile() {
  AnalysisProfile* p = AnalysisProfile_New();
  strcpy(p->szFileName, "0000ABCD");
  strcpy(p->szFileExt, "wlp");
  strcpy(p->Description, "Main site");
  ServerList_SetProtocol(&p->Servers, LOGPROTOCOL_FTP);
  ServerList_AddServer(&p->Servers, "web1", "ftp://web1/ex*.log", "user", "secret");
  ServerList_AddServer(&p->Servers, "web2", "ftp://web2/ex*.log", "", "");
  strcpy(p->HomePagePassword, "hp");
  p->DNSLookup = 1;
  p->bSourcesReady = 1;
  p->dwLogSizeKB = 42;
  p->tLogStart = 1000;
  p->tLogEnd = 2000;
  p->tDatabaseEnd = 3000;
  p->LogFileFormat = 11;
  strcpy(p->ODBCBrisklane, "DSN=mirror");
  p->wLogSourceOptions = LOGSOURCE_FTP | LOGSOURCE_GZIP;
  // This link and the server count below are run-time values, set here so that the copy test can
  // see them cleared.
  p->dwClientLink = 77;
  p->LogSources.serverCount = 2;
  AddFilterToProfile(CreateNewIncludeFilter(), p, -1);
  AddFilterToProfile(CreateNewExcludeFilter(), p, -1);
  p->lpZAZidiroIP = BlockWithColumns({"name"});
  return p;
}

TEST(AnalysisProfile, CopyIsIndependentOfItsSource) {
  AnalysisProfile* src = FullProfile();
  AnalysisProfile* dst = FullProfile();  // owns servers, filters and a block that must go first
  // The target now has three servers, so a count of two after the copy proves that the list was
  // replaced; appending would give five.
  ServerList_AddServer(&dst->Servers, "extra", "x", "", "");
  AnalysisProfile_CopyNonRuntime(dst, src);
  AnalysisProfile_Free(src);

  EXPECT_STREQ(dst->Description, "Main site");
  EXPECT_STREQ(dst->szFileName, "0000ABCD");
  EXPECT_STREQ(dst->HomePagePassword, "hp");
  EXPECT_STREQ(dst->ODBCBrisklane, "DSN=mirror");
  EXPECT_EQ(dst->bSourcesReady, 1);
  EXPECT_EQ(dst->dwLogSizeKB, 42u);
  EXPECT_EQ(dst->tLogEnd, 2000);
  EXPECT_EQ(dst->tDatabaseEnd, 3000);
  EXPECT_EQ(dst->LogFileFormat, 11);
  EXPECT_EQ(dst->wLogSourceOptions, LOGSOURCE_FTP | LOGSOURCE_GZIP);
  // Both profiles held 77 here and a server count of 2, so zero means the copy resets these fields
  // instead of carrying them over or leaving them alone.
  EXPECT_EQ(dst->dwClientLink, 0u);
  EXPECT_EQ(dst->LogSources.serverCount, 0);

  ASSERT_EQ(ServerList_Count(&dst->Servers), 2u);
  char buf[SERVERINFO_PASSWORD_LEN];
  ServerInfo_GetPassword(ServerList_Get(&dst->Servers, 0), buf);
  EXPECT_STREQ(buf, "secret");
  ASSERT_NE(dst->lpFilters, nullptr);
  EXPECT_EQ(dst->lpFilters->FilterType, FILTER_INCLUDE);
  EXPECT_STREQ(dst->lpFilters->Files->text, "*.*");
  ASSERT_NE(dst->lpFilters->next, nullptr);
  EXPECT_EQ(dst->lpFilters->next->FilterType, FILTER_EXCLUDE);
  ASSERT_NE(dst->lpZAZidiroIP, nullptr);
  EXPECT_EQ(ColumnNames(dst->lpZAZidiroIP), "name;");
  EXPECT_EQ(dst->lpZAZidiroAuthUser, nullptr);
  AnalysisProfile_Free(dst);
}

// Copying releases what the target owns, which would destroy the source when both are the same
// record. The unchanged filter pointer and the link still at 77 show that nothing was released,
// rebuilt or reset.
TEST(AnalysisProfile, CopyOntoItselfChangesNothing) {
  AnalysisProfile* p = FullProfile();
  Filter* filters = p->lpFilters;
  AnalysisProfile_CopyNonRuntime(p, p);
  EXPECT_EQ(p->lpFilters, filters);
  EXPECT_EQ(ServerList_Count(&p->Servers), 2u);
  EXPECT_EQ(p->dwClientLink, 77u);
  EXPECT_STREQ(p->lpFilters->Files->text, "*.*");
  AnalysisProfile_Free(p);
}

TEST(AnalysisProfile, FreeInternalsLeavesAnEmptyRecord) {
  AnalysisProfile* p = FullProfile();
  AnalysisProfile_FreeInternals(p);
  EXPECT_EQ(p->lpFilters, nullptr);
  EXPECT_EQ(p->lpZAZidiroIP, nullptr);
  EXPECT_EQ(ServerList_Count(&p->Servers), 0u);
  // Only the owned lists and blocks go; the server list keeps its protocol and plain fields such
  // as the description keep their values.
  EXPECT_EQ(ServerList_GetProtocol(&p->Servers), (UINT32)LOGPROTOCOL_FTP);
  EXPECT_STREQ(p->Description, "Main site");
  // The record itself still has to be freed, and this call must cope with internals that are
  // already gone.
  AnalysisProfile_Free(p);
}

}  // namespace
