// Profile files through Quillan.dll's exports, bound the way the web-log
// module binds them: add a profile, list it, load it, delete it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "quillan.h"
#include "vx_testkit.h"

namespace {

// F is taken with decltype from the header's declaration, so the call matches the exported
// signature. The cast goes through void* because GetProcAddress returns a general function
// pointer, which is null for a name that is not exported.
template <typename F>
F Bind(HMODULE dll, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
}

// Fills the message callback that registration takes and drops whatever it is given.
void WINAPI ShowNothing(HWND, const char*, const char*, UINT, UINT, BOOL) {}

TEST(ProfileFileExports, AddListLoadAndDeleteASet) {
  // This finds the library only if the process has already loaded it. It adds no reference, so
  // nothing is released at the end.
  HMODULE dll = GetModuleHandleA("Quillan.dll");
  ASSERT_NE(dll, nullptr);
  for (const char* n : {"ReadCyberFile", "RIR_CreateCyberEntry", "RIR_UpdateCyberEntry", "RIR_DuplicateCyberEntry",
                        "RIR_PutSet", "RIR_GetSet", "RIR_DeleteSet", "RIR_QuerySetListChange", "LogGetNextProfile",
                        "RIR_GetSetString", "GenerateCyberFilePath", "BuildLogProfileFilename"})
    EXPECT_NE(GetProcAddress(dll, n), nullptr) << n;
  auto create = Bind<decltype(&RIR_CreateCyberEntry)>(dll, "RIR_CreateCyberEntry");
  auto next = Bind<decltype(&LogGetNextProfile)>(dll, "LogGetNextProfile");
  auto get = Bind<decltype(&RIR_GetSet)>(dll, "RIR_GetSet");
  auto remove = Bind<decltype(&RIR_DeleteSet)>(dll, "RIR_DeleteSet");
  auto path_of = Bind<decltype(&BuildLogProfileFilename)>(dll, "BuildLogProfileFilename");

  vxtest::TempFolder folder;
  std::string data = folder.path() + "\\";
  ASSERT_GE(RIR_Register(data.c_str(), 60, 17742, nullptr, nullptr, nullptr, nullptr, ShowNothing), 0);

  AnalysisProfile* p = AnalysisProfile_New();
  strcpy(p->Description, "Through the library");
  ServerList_AddServer(&p->Servers, "LocalMachine", "C:\\logs\\ex*.log", "", "");
  ASSERT_EQ(create(p), 0);
  char path[MAX_PATH];
  path_of(path, p);
  // The folder starts empty, so the first set gets number 1.
  EXPECT_EQ(std::string(path), data + "00000001.wlp");

  AnalysisProfile* listed = next(&p, 1, nullptr);
  ASSERT_NE(listed, nullptr);
  EXPECT_STREQ(listed->Description, "Through the library");
  // The folder holds one profile, so the second call ends the enumeration with null.
  EXPECT_EQ(next(&p, 1, nullptr), nullptr);
  AnalysisProfile_Free(listed);

  AnalysisProfile* loaded = get("00000001.wlp");
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(loaded->Servers.count, 1u);
  EXPECT_STREQ(loaded->Servers.servers[0]->path, "C:\\logs\\ex*.log");
  // The test adds no filter itself, so this one came with creating the set.
  ASSERT_NE(loaded->lpFilters, nullptr);
  EXPECT_STREQ(loaded->lpFilters->Name, "Include Everything");
  AnalysisProfile_Free(loaded);

  EXPECT_EQ(remove(p, "00000001.wlp", 0, nullptr), 0);
  EXPECT_EQ(get("00000001.wlp"), nullptr);
  AnalysisProfile_Free(p);
}

}  // namespace
