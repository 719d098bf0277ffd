// The profile and filter exports of Brokkan.dll, bound the way the proxy
// module binds them. Each name below stands for the bound export inside the
// test files' own namespace, so the tests read as calls of the exports.
#pragma once

#include "brokkan_dll.h"
#include "brokkan_profile.h"

#define PROFILE_EXPORTS(X)                                                                                       \
  X(ProxyProfile_New) X(ProxyProfile_Free) X(ProxyProfile_CopyNonRuntime) X(BuildProxyProfileFilename)          \
  X(CreateProxyProfile) X(UpdateProxyProfile) X(ReadProxyProfile) X(MakeCopyOfProxyProfile) X(AllocateBlankFilter) \
  X(CreateNewIncludeFilter) X(CreateNewExcludeFilter) X(FilterStringToStruct) X(FilterStructToString)            \
  X(FreeFilterStrings) X(FreeFilters) X(FileInfo_AddSource) X(LogGetNextProfile) X(ProxyFastRefresh) X(RIR_DeleteSet)

namespace {

#define DECLARE_EXPORT(fn) decltype(&::fn) fn = nullptr;
PROFILE_EXPORTS(DECLARE_EXPORT)
#undef DECLARE_EXPORT

// Binds every export; false names the first one missing.
::testing::AssertionResult BindProfileExports(HMODULE dll) {
#define BIND_EXPORT(fn) \
  if (!(fn = BROKKAN_EXPORT(dll, fn))) return ::testing::AssertionFailure() << #fn << " is not exported";
  PROFILE_EXPORTS(BIND_EXPORT)
#undef BIND_EXPORT
  return ::testing::AssertionSuccess();
}

// The registered engine with the exports bound, for a test's lifetime.
class ProfileEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine.ready());
    ASSERT_TRUE(BindProfileExports(engine.dll()));
  }
  BrokkanDll engine;
};

}  // namespace
