// The log-source list through Quillan.dll's exports, as the web-log module
// and the benchmark use it.
#include <gtest/gtest.h>

#include "quillan.h"

namespace {

TEST(Exports, LogSourceNamesBindByGetProcAddress) {
  // GetModuleHandleA finds only a module already loaded in the process and adds no reference, so
  // nothing is released here.
  HMODULE dll = GetModuleHandleA("Quillan.dll");
  ASSERT_NE(dll, nullptr);
  const char* names[] = {
      "FileInfo_New", "FileInfo_Init", "FileInfo_FreeContents", "FileInfo_Free", "FileInfo_Copy",
      "FileInfo_AddServerList", "FileInfo_AddLogPath", "FileInfo_AddSource", "FileInfo_ContainsPath",
      "FileInfo_Open", "FileInfo_ReadRecord", "FileInfo_CloseAll", "FileInfo_GetSourceCount",
      "FileInfo_GetServerCount", "FileInfo_GetServerIndex", "FileInfo_GetLogFile", "FileInfo_IsSourceOpen",
      "FileInfo_GetPendingRecord", "FileInfo_GetDonePercent", "FileInfo_GetBytesRead", "FileInfo_GetRecordCount",
      "FileInfo_GetTimeRange", "FileInfo_CheckOverlap", "LogFastRefresh",
  };
  for (const char* n : names) EXPECT_NE(GetProcAddress(dll, n), nullptr) << n;
  // decltype takes the signature from the header's declaration, so the call through the looked-up
  // address matches it.
  auto add = reinterpret_cast<decltype(&FileInfo_AddSource)>(
      reinterpret_cast<void*>(GetProcAddress(dll, "FileInfo_AddSource")));
  FileInfo* info = FileInfo_New();
  // The call returns the list it was given, and its last argument, 3, comes back as the server
  // index of source 0. With one source added, index 1 is already past the end.
  ASSERT_EQ(add(info, "C:\\logs\\a.log", 0, 10, 3), info);
  EXPECT_EQ(FileInfo_GetServerIndex(info, 0), 3);
  EXPECT_EQ(FileInfo_GetServerIndex(info, 1), FILEINFO_NO_SOURCE);
  FileInfo_Free(info);
}

}  // namespace
