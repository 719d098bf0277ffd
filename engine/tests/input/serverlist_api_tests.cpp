// Server lists through Quillan.dll's exports, as the web-log module uses them.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "quillan.h"

namespace {

// Ties a list's lifetime to a smart pointer, so a list made by ServerList_New or
// ServerList_NewWithOnePath goes back through ServerList_Free even when a failed ASSERT leaves the
// test early. unique_ptr skips the deleter for a null pointer.
struct ListDeleter {
  void operator()(ServerList* l) const { ServerList_Free(l); }
};
using ListPtr = std::unique_ptr<ServerList, ListDeleter>;

// Each name fills one server: "a" becomes name "a", path "/logs/a", user "u" and password "p". The
// temporary path string lives until the AddServer call returns, no longer.
ListPtr MakeList(UINT32 protocol, std::initializer_list<const char*> names) {
  ListPtr list(ServerList_New());
  ServerList_SetProtocol(list.get(), protocol);
  for (const char* n : names) ServerList_AddServer(list.get(), n, (std::string("/logs/") + n).c_str(), "u", "p");
  return list;
}

// The getter is given no length, so the buffer must have the full SERVERLIST_DISPLAY_NAME_LEN.
// Returning buf builds a std::string from it before the array goes out of scope.
std::string DisplayName(const ServerList* list) {
  char buf[SERVERLIST_DISPLAY_NAME_LEN];
  ServerList_GetDisplayName(list, buf);
  return buf;
}

TEST(Exports, EveryNameBindsByGetProcAddress) {
  // GetModuleHandleA finds only a module already loaded in this process; it neither loads the DLL
  // nor adds a reference to it.
  HMODULE dll = GetModuleHandleA("Quillan.dll");
  ASSERT_NE(dll, nullptr);
  const char* names[] = {
      "ServerList_New", "ServerList_Init", "ServerList_NewWithOnePath", "ServerList_Free",
      "ServerList_FreeContents", "ServerList_Copy", "ServerList_IsEqual", "ServerList_Count",
      "ServerList_GetProtocol", "ServerList_SetProtocol", "ServerList_GetIsCluster", "ServerList_SetIsCluster",
      "ServerList_Add", "ServerList_AddServer", "ServerList_Delete", "ServerList_Get", "ServerList_GetPath",
      "ServerList_GetServerName", "ServerList_GetDisplayName", "ServerInfo_New", "ServerInfo_Free",
      "ServerInfo_Copy", "ServerInfo_IsEqual", "ServerInfo_GetName", "ServerInfo_SetName", "ServerInfo_GetPath",
      "ServerInfo_SetPath", "ServerInfo_GetUsername", "ServerInfo_SetUsername", "ServerInfo_GetPassword",
      "ServerInfo_SetPassword",
      // Profiles, filters and ZAZidiro blocks, which embed and hold server lists.
      "AnalysisProfile_New", "AnalysisProfile_Init", "AnalysisProfile_FreeInternals", "AnalysisProfile_Free",
      "AnalysisProfile_CopyNonRuntime", "AllocateBlankFilter", "CreateNewIncludeFilter", "CreateNewExcludeFilter",
      "FreeOneFilter", "FreeFilters", "FreeFiltersForProfile", "MakeCopyOfFilter", "MakeCopyOfFilterList",
      "AddFilterToProfile", "FilterStringToStruct", "FilterStructToString", "CopyStringStruct", "FreeFilterStrings",
      "FreeOneFilterString", "SearchFilterStrings", "ReturnCodeStringToStruct", "ReturnCodeStructToString",
      "UserFilterStringToStruct", "UserFiltersStructsToString", "UpdateUserFilters", "EntryPageFilter_New",
      "EntryPageFilter_ToString", "EntryPageFilter_Free", "AllocZAZidiro", "AllocZAZidiroData", "FreeZAZidiro",
      "FreeZAZidiroColumns", "MakeCopyOfZAZidiro", "FileInfo_Init", "FileInfo_FreeContents",
  };
  // EXPECT instead of ASSERT lets one run report every name that fails to bind. GetProcAddress
  // matches the exact, case-sensitive export name, so a decorated export would fail here.
  for (const char* n : names) EXPECT_NE(GetProcAddress(dll, n), nullptr) << n;
  // Bound by the declared prototype, the way the module binds.
  auto count = reinterpret_cast<decltype(&ServerList_Count)>(reinterpret_cast<void*>(GetProcAddress(dll, "ServerList_Count")));
  ListPtr list = MakeList(LOGPROTOCOL_FTP, {"a", "b"});
  EXPECT_EQ(count(list.get()), 2u);
}

TEST(ServerList, DisplayNameShowsPrefixAndFirstPath) {
  // With no servers the display name is still the protocol's prefix, followed by "<no file>" in
  // place of a path.
  ListPtr ftp(ServerList_New());
  ServerList_SetProtocol(ftp.get(), LOGPROTOCOL_FTP);
  EXPECT_EQ(DisplayName(ftp.get()), "ftp://<no file>");

  ListPtr local(ServerList_NewWithOnePath(LOGPROTOCOL_FILE, "C:\\logs\\ex*.log"));
  EXPECT_EQ(DisplayName(local.get()), "file:///C:\\logs\\ex*.log");
  char name[SERVERINFO_NAME_LEN];
  // No name was passed for the single path, so "LocalMachine" comes from ServerList_NewWithOnePath
  // itself.
  ServerList_GetServerName(local.get(), 0, name);
  EXPECT_STREQ(name, "LocalMachine");

  ServerList_SetProtocol(local.get(), 3);
  EXPECT_EQ(DisplayName(local.get()), "unkProtocol://C:\\logs\\ex*.log");

  // The longest prefix with a full-length path still fits the buffer.
  ServerList_SetProtocol(local.get(), 3);
  // ServerList_Get returns the list's own record, so the setter edits the list in place. The 400
  // characters are cut to 299, and with the 14-character prefix the display name comes to 313 plus
  // the terminator.
  ServerInfo_SetPath(ServerList_Get(local.get(), 0), std::string(400, 'x').c_str());
  EXPECT_EQ(DisplayName(local.get()), "unkProtocol://" + std::string(299, 'x'));

  // Emptied lists keep protocol and cluster flag.
  ListPtr http = MakeList(LOGPROTOCOL_HTTP, {"a"});
  ServerList_SetIsCluster(http.get(), 1);
  // Only the servers go; the list record itself stays valid and is still freed by its ListPtr.
  ServerList_FreeContents(http.get());
  EXPECT_EQ(ServerList_Count(http.get()), 0u);
  EXPECT_EQ(ServerList_GetIsCluster(http.get()), 1);
  EXPECT_EQ(DisplayName(http.get()), "http://<no file>");
}

TEST(ServerList, IndexOutOfRangeIsNeutral) {
  ListPtr list = MakeList(LOGPROTOCOL_FILE, {"a", "b"});
  // The buffers start as "junk" so that the checks prove both getters write a result for a bad
  // index instead of leaving the buffer alone.
  char path[SERVERINFO_PATH_LEN] = "junk", name[SERVERINFO_NAME_LEN] = "junk";
  ServerList_GetPath(list.get(), 2, path);
  ServerList_GetServerName(list.get(), 2, name);
  EXPECT_STREQ(path, "<no file>");
  EXPECT_STREQ(name, "");
  EXPECT_EQ(ServerList_Get(list.get(), 2), nullptr);
  // Valid indexes are 0 and 1, so deleting index 2 must remove nothing, and the last server must
  // still read back afterwards.
  ServerList_Delete(list.get(), 2);
  EXPECT_EQ(ServerList_Count(list.get()), 2u);
  ServerList_GetPath(list.get(), 1, path);
  EXPECT_STREQ(path, "/logs/b");
}

TEST(ServerList, DeleteKeepsOrderOfTheRest) {
  ListPtr list = MakeList(LOGPROTOCOL_FILE, {"a", "b", "c"});
  // Deleting index 0 moves the later servers down by one: "b" goes from 1 to 0 and "c" from 2 to
  // 1. An index held across a delete therefore names a different server.
  ServerList_Delete(list.get(), 0);
  ASSERT_EQ(ServerList_Count(list.get()), 2u);
  char name[SERVERINFO_NAME_LEN];
  ServerList_GetServerName(list.get(), 0, name);
  EXPECT_STREQ(name, "b");
  ServerList_GetServerName(list.get(), 1, name);
  EXPECT_STREQ(name, "c");
}

TEST(ServerList, EqualityIsOrderedAndCaseSensitive) {
  ListPtr ab = MakeList(LOGPROTOCOL_FTP, {"a", "b"});
  // The temporary list lives to the end of the full expression, so it is freed only after the
  // comparison has returned.
  EXPECT_TRUE(ServerList_IsEqual(ab.get(), MakeList(LOGPROTOCOL_FTP, {"a", "b"}).get()));
  EXPECT_FALSE(ServerList_IsEqual(ab.get(), MakeList(LOGPROTOCOL_FTP, {"b", "a"}).get()));
  EXPECT_FALSE(ServerList_IsEqual(ab.get(), MakeList(LOGPROTOCOL_FTP, {"A", "b"}).get()));
  EXPECT_FALSE(ServerList_IsEqual(ab.get(), MakeList(LOGPROTOCOL_HTTP, {"a", "b"}).get()));
  EXPECT_FALSE(ServerList_IsEqual(ab.get(), nullptr));
  EXPECT_TRUE(ServerList_IsEqual(ab.get(), ab.get()));

  ListPtr pw = MakeList(LOGPROTOCOL_FTP, {"a", "b"});
  // Only the case of the second server's password differs, "P" against "p", so equality has to
  // look past the first server and past names and paths.
  ServerInfo_SetPassword(ServerList_Get(pw.get(), 1), "P");
  EXPECT_FALSE(ServerList_IsEqual(ab.get(), pw.get()));
}

TEST(ServerList, CopyReplacesServersAndIsIndependent) {
  ListPtr dst = MakeList(LOGPROTOCOL_FILE, {"old1", "old2", "old3"});
  ServerList* dstRecord = dst.get();
  {
    // The source is freed at the end of this block. The checks after it read only the destination,
    // which would fail if the two lists shared server records.
    ListPtr src = MakeList(LOGPROTOCOL_FTP, {"x", "y"});
    ServerList_SetIsCluster(src.get(), 1);
    ServerList_Copy(dst.get(), src.get());
    EXPECT_TRUE(ServerList_IsEqual(dst.get(), src.get()));
    EXPECT_NE(ServerList_Get(dst.get(), 0), ServerList_Get(src.get(), 0));
  }
  EXPECT_EQ(dst.get(), dstRecord);
  EXPECT_EQ(ServerList_GetProtocol(dst.get()), (UINT32)LOGPROTOCOL_FTP);
  EXPECT_EQ(ServerList_GetIsCluster(dst.get()), 1);
  EXPECT_EQ(DisplayName(dst.get()), "ftp:///logs/x");

  // Copying a list onto itself keeps it whole.
  ServerList_Copy(dst.get(), dst.get());
  EXPECT_EQ(ServerList_Count(dst.get()), 2u);
  EXPECT_EQ(DisplayName(dst.get()), "ftp:///logs/x");
}

// The module edits the server list embedded in its profile copy.
TEST(ServerList, EmbeddedInAProfileCopy) {
  AnalysisProfile* src = AnalysisProfile_New();
  // The list is a member of the profile, so it is passed by address and released with
  // AnalysisProfile_Free, not with ServerList_Free.
  ServerList_SetIsCluster(&src->Servers, 1);
  ServerList_AddServer(&src->Servers, "web1", "C:\\logs\\a.log", "", "");
  AnalysisProfile* dst = AnalysisProfile_New();
  AnalysisProfile_CopyNonRuntime(dst, src);
  EXPECT_TRUE(ServerList_IsEqual(&dst->Servers, &src->Servers));
  // Freeing the source first shows that the copied profile owns its servers.
  AnalysisProfile_Free(src);
  EXPECT_EQ(DisplayName(&dst->Servers), "file:///C:\\logs\\a.log");
  AnalysisProfile_Free(dst);
}

TEST(ServerInfo, FieldsAreCutToTheirSize) {
  std::string longText(1000, 'z');
  ServerInfo* s = ServerInfo_New(longText.c_str(), longText.c_str());
  ASSERT_NE(s, nullptr);
  ServerInfo_SetUsername(s, longText.c_str());
  ServerInfo_SetPassword(s, longText.c_str());
  // One buffer serves all four getters because the path is the longest field, 299 characters plus
  // the terminator.
  char buf[SERVERINFO_PATH_LEN];
  ServerInfo_GetName(s, buf);
  EXPECT_EQ(strlen(buf), 255u);
  ServerInfo_GetPath(s, buf);
  EXPECT_EQ(strlen(buf), 299u);
  ServerInfo_GetUsername(s, buf);
  EXPECT_EQ(strlen(buf), 63u);
  ServerInfo_GetPassword(s, buf);
  EXPECT_EQ(strlen(buf), 63u);

  // This record starts uninitialised, so ServerInfo_Copy must fill every field that the comparison
  // reads. It lives on the stack; only s, from ServerInfo_New, goes to ServerInfo_Free.
  ServerInfo copy;
  ServerInfo_Copy(&copy, s);
  EXPECT_TRUE(ServerInfo_IsEqual(&copy, s));
  ServerInfo_Free(s);
}

}  // namespace
