// Out of memory inside an export: the export answers its failure value, the
// caller reads why through RIR_GetSummaryErrMsg, and the engine goes on.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "quillan.h"
#include "vx_testkit.h"

namespace {

// The next operator new of the arming thread throws; every other
// allocation goes through.
DWORD g_failThread = 0;

void FailNextAllocation() { g_failThread = GetCurrentThreadId(); }

void WINAPI ShowNothing(HWND, const char*, const char*, UINT, UINT, BOOL) {}

std::string SummaryError() {
  char text[kSummaryErrMsgSize] = "?";
  RIR_GetSummaryErrMsg(text);
  return text;
}

TEST(ExportBarrier, OutOfMemoryInAProfileExportAnswersItsFailureWithTheReason) {
  vxtest::TempFolder folder;
  const std::string data = folder.path() + "\\";
  const short client = RIR_Register(data.c_str(), 60, 17742, nullptr, nullptr, nullptr, nullptr, ShowNothing);
  ASSERT_GE(client, 0);
  AnalysisProfile* p = AnalysisProfile_New();
  strcpy(p->Description, "Barrier");

  // Adding a profile: 0 or -1, as the profile list's "New" takes it.
  FailNextAllocation();
  EXPECT_EQ(RIR_CreateCyberEntry(p), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_EQ(SummaryError(), "RIR_CreateCyberEntry: out of memory");
  EXPECT_FALSE(folder.exists("00000001.wlp"));

  ASSERT_EQ(RIR_CreateCyberEntry(p), 0);
  // Loading it: a profile or null.
  FailNextAllocation();
  EXPECT_EQ(RIR_GetSet("00000001.wlp"), nullptr);
  EXPECT_EQ(SummaryError(), "RIR_GetSet: out of memory");

  AnalysisProfile* loaded = RIR_GetSet("00000001.wlp");
  ASSERT_NE(loaded, nullptr);
  EXPECT_STREQ(loaded->Description, "Barrier");
  AnalysisProfile_Free(loaded);
  AnalysisProfile_Free(p);
  RIR_DeRegister(client);
}

// The option list of a filter field: a list that could not be made is a
// failure with its status, never an empty success.
TEST(ExportBarrier, OutOfMemoryInTheFilterOptionListAnswersFailure) {
  vxtest::TempFolder folder;
  const std::string data = folder.path() + "\\";
  const short client =
      RIR_Register(data.c_str(), 60, 17742, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr, ShowNothing);
  ASSERT_GE(client, 0);
  HGLOBAL block = nullptr;
  WORD count = 0, status = 0;
  ASSERT_EQ(ADT_GetFilterOptionList(nullptr, 0, 5888, &block, &count, &status), 0);
  EXPECT_EQ(count, 1);
  count = 7;
  FailNextAllocation();
  EXPECT_EQ(ADT_GetFilterOptionList(nullptr, 0, 5888, &block, &count, &status), -1);
  EXPECT_EQ(status, FILTER_OPTIONS_NO_MEMORY);
  EXPECT_EQ(count, 7);
  EXPECT_EQ(SummaryError(), "ADT_GetFilterOptionList: out of memory");
  GlobalFree(block);
  RIR_DeRegister(client);
}

}  // namespace

void* operator new(size_t size) {
  if (g_failThread && g_failThread == GetCurrentThreadId()) {
    g_failThread = 0;
    throw std::bad_alloc();
  }
  if (void* p = malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }
