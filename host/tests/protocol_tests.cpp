// The protocol header's numbers and orders, and a module bound through it.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "vx_protocol.h"
#include "vx_testkit.h"

// Pins down the numbers, orders and field sizes of the protocol header, on which host and modules
// must agree, then takes a test module through them. That last test keeps the order of a real
// load: initialise, supply a callback, ask for functions by number, call them. The module's call
// back into the test is seen through g_added, which host_add_profile sets.
TEST(Protocol, LoadOrderAsksEveryNumberButThirtySevenOnce) {
  const int order[] = VX_MODULE_SLOT_ORDER;
  static_assert(sizeof order / sizeof order[0] == VX_MODULE_SLOT_COUNT);
  std::set<int> seen(std::begin(order), std::end(order));
  EXPECT_EQ(seen.size(), 38u);
  EXPECT_EQ(seen.count(37), 0u);
  EXPECT_EQ(*seen.begin(), 1);
  EXPECT_EQ(*seen.rbegin(), 39);
}

TEST(Protocol, CallbackTenIsHandedOutBeforeThirteen) {
  const int order[] = VX_CALLBACK_ORDER;
  static_assert(sizeof order / sizeof order[0] == VX_CALLBACK_COUNT);
  // Gives a number's place in the order; a missing number gets the place past the end, so a lost
  // callback 10 fails the comparison too.
  auto pos = [&](int n) { return std::find(std::begin(order), std::end(order), n) - std::begin(order); };
  EXPECT_LT(pos(CB_HostRealtimeProgress), pos(CB_HostAddProfile));
  EXPECT_EQ(std::set<int>(std::begin(order), std::end(order)).size(), 17u);
}

TEST(Protocol, SharedNumbersAgreeAcrossTheSuite) {
  EXPECT_EQ(MR_NotMine, 2);
  EXPECT_EQ(MR_Cancelled, 4);
  EXPECT_EQ(MK_Alerting, 4);
  EXPECT_EQ(FN_VXM_RunPanelAction, 39);
  EXPECT_EQ(CB_SendSnmpTrap, 17);
  EXPECT_EQ(sizeof(PROFILE{}.Name), 80u);
  EXPECT_EQ(sizeof(SCHEDULE_EVENT{}.ModulePart), 1186u);
}

namespace {
PROFILE* g_added = nullptr;
// Keeps only the pointer, so the record must still exist when the test compares it.
INT_PTR VX_PROTOCOL_CALL host_add_profile(PROFILE* p) {
  g_added = p;
  return MR_Done;
}
}  // namespace

TEST(Protocol, ModuleBindsAndCallsBackThroughTypedPrototypes) {
  HMODULE lib = LoadLibraryA("vxm_testmod.dll");
  ASSERT_NE(lib, nullptr);
  auto init = reinterpret_cast<InitializeSupportLibraryProc>(
      reinterpret_cast<void*>(GetProcAddress(lib, "InitializeSupportLibrary")));
  auto supply =
      reinterpret_cast<SupplyCallbackProc>(reinterpret_cast<void*>(GetProcAddress(lib, "SupplyCallback")));
  auto supported = reinterpret_cast<IsFunctionSupportedProc>(
      reinterpret_cast<void*>(GetProcAddress(lib, "IsFunctionSupported")));
  ASSERT_TRUE(init && supply && supported);

  INT32 a = 0, b = 0, kind = 0;
  char name[VX_MODULE_DISPLAY_NAME_LEN] = {};
  ASSERT_TRUE(init(nullptr, &a, &b, &kind, name));
  EXPECT_EQ(kind, MK_WebLog);
  EXPECT_STREQ(name, "Web Log Analysis");

  // Must come before the refresh below, during which the module calls this callback.
  supply(CB_HostAddProfile, to_host_proc<CB_HostAddProfile>(host_add_profile));
  // An unsupported number answers null, so the result has to be tested before it is called.
  EXPECT_EQ(supported(FN_VXM_Reserved6), nullptr);

  auto find = as_module_function<FN_VXM_FindProfile>(supported(FN_VXM_FindProfile));
  PROFILE* p = nullptr;
  ASSERT_EQ(find(nullptr, nullptr, nullptr, &p), MR_Done);
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p->Name, "Test profile");
  // The search goes on after the profile passed in: null gives the first, and after the only one
  // comes the end of the list.
  EXPECT_EQ(find(nullptr, p, nullptr, &p), MR_EndOfList);

  PROFILE mine{};
  auto refresh = as_module_function<FN_VXM_RefreshProfile>(supported(FN_VXM_RefreshProfile));
  EXPECT_EQ(refresh(nullptr, &mine), MR_Done);
  EXPECT_EQ(g_added, &mine);
  FreeLibrary(lib);
}
