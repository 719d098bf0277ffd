// The merged profile list over copies of the recorder module, whose profiles
// are the lines of "<module file>.profiles" beside it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host_state.h"
#include "modules.h"
#include "profile_list.h"
#include "vx_scheduler.h"
#include "vx_testkit.h"

namespace {

std::vector<std::string> names() {
  std::vector<std::string> out;
  for (PROFILE* p : vxh::host().profiles) out.emplace_back(p->Name, strnlen(p->Name, VX_PROFILE_NAME_LEN));
  return out;
}

PROFILE* listed(const std::string& name) {
  for (PROFILE* p : vxh::host().profiles)
    if (name == p->Name) return p;
  return nullptr;
}

class ProfileList : public ::testing::Test {
 protected:
  void SetUp() override { vxh::host().profiles.clear(); }
  void TearDown() override {
    vxh::host().profiles.clear();
    vxh::ShutDownModules();
  }
  // A recorder copy; its kind is the digit before ".dll".
  void add_module(const std::string& file, const char* profiles = nullptr) {
    ASSERT_TRUE(CopyFileA(vxtest::test_bin_file("vxm_testrec.dll").c_str(), folder_.file(file).c_str(), FALSE));
    if (profiles) set_profiles(file, profiles);
  }
  void set_profiles(const std::string& file, const std::string& lines) { folder_.write(file + ".profiles", lines); }
  void load() { ASSERT_TRUE(vxh::LoadModules(folder_.path())); }
  vxtest::TempFolder folder_;
};

TEST_F(ProfileList, MergesEveryModulesProfilesSortedByNameWithoutRegardToCase) {
  add_module("vxm_rec1.dll", "zeta\r\nalpha\r\nMid\r\n");
  add_module("vxm_rec4.dll", "omega\r\nBeta\r\n");
  load();
  EXPECT_EQ(vxh::RebuildProfileList(nullptr), 5);
  EXPECT_EQ(names(), (std::vector<std::string>{"alpha", "Beta", "Mid", "omega", "zeta"}));
  EXPECT_EQ(listed("Beta")->Kind, 4);
  EXPECT_EQ(listed("Mid")->Kind, 1);

  // Walking one kind follows the merged order.
  const auto& list = vxh::host().profiles;
  PROFILE* p = vxh::FindFirstProfileOfKind(list, 4);
  ASSERT_EQ(p, listed("Beta"));
  p = vxh::FindNextProfileOfKind(list, p, 4);
  ASSERT_EQ(p, listed("omega"));
  EXPECT_EQ(vxh::FindNextProfileOfKind(list, p, 4), nullptr);
  EXPECT_EQ(vxh::FindNextProfileOfKind(list, nullptr, 4), nullptr);
  EXPECT_EQ(vxh::FindFirstProfileOfKind(list, 2), nullptr);

  // Every record is refreshed once, by its own module.
  vxh::RefreshAllProfiles(nullptr);
  for (PROFILE* q : list) EXPECT_EQ(q->ListSize, 1) << q->Name;
}

TEST_F(ProfileList, ModulesWithoutProfilesEndTheirPartAtOnce) {
  add_module("vxm_none1.dll");  // no profile file: end of list at the first call
  add_module("vxm_empty2.dll", "");
  add_module("vxm_some3.dll", "only\r\n");
  load();
  EXPECT_EQ(vxh::RebuildProfileList(nullptr), 1);
  EXPECT_EQ(names(), std::vector<std::string>{"only"});

  set_profiles("vxm_some3.dll", "");
  EXPECT_EQ(vxh::RebuildProfileList(nullptr), 0);
  EXPECT_TRUE(vxh::host().profiles.empty());
}

TEST_F(ProfileList, EqualNamesStayInModuleOrderAndEmptyNamesComeFirst) {
  add_module("vxm_a1.dll", "Shop\r\n\r\nshop2\r\n");
  add_module("vxm_b3.dll", "SHOP\r\nshop\r\n");
  load();
  ASSERT_EQ(vxh::RebuildProfileList(nullptr), 5);
  EXPECT_EQ(names(), (std::vector<std::string>{"", "Shop", "SHOP", "shop", "shop2"}));
  EXPECT_EQ(vxh::host().profiles[1]->Kind, 1);
  EXPECT_EQ(vxh::host().profiles[2]->Kind, 3);
}

TEST_F(ProfileList, ANameThatFillsItsFieldIsReadNoFurther) {
  // Two names of 80 letters without a terminator differ only in what
  // follows the field; they are equal and keep their places.
  PROFILE z{}, y{}, a{};
  memset(z.Name, 'b', sizeof z.Name);
  memset(y.Name, 'b', sizeof y.Name);
  strcpy(z.Detail, "zz");
  strcpy(y.Detail, "aa");
  strcpy(a.Name, "a");
  vxh::host().profiles = {&z, &y, &a};
  vxh::SortProfileList();
  EXPECT_EQ(vxh::host().profiles, (std::vector<PROFILE*>{&a, &z, &y}));
}

TEST_F(ProfileList, ManyProfilesOfTwoModulesInterleaveInOrder) {
  std::string odd, even;
  for (int i = 1999; i >= 0; --i) {
    char name[16];
    snprintf(name, sizeof name, "p%04d\r\n", i);
    (i % 2 ? odd : even) += name;
  }
  add_module("vxm_odd1.dll", odd.c_str());
  add_module("vxm_even2.dll", even.c_str());
  load();
  ASSERT_EQ(vxh::RebuildProfileList(nullptr), 2000);
  auto got = names();
  for (int i = 0; i < 2000; ++i) {
    char name[16];
    snprintf(name, sizeof name, "p%04d", i);
    ASSERT_EQ(got[i], name);
    ASSERT_EQ(vxh::host().profiles[i]->Kind, i % 2 ? 1 : 2);
  }
}

TEST_F(ProfileList, RebuildTakesAModulesChangesAndEventsFollowItsNewRecords) {
  // The module lists in its own order, not by name.
  add_module("vxm_rec1.dll", "zulu\r\nalpha\r\nmike\r\n");
  load();
  ASSERT_EQ(vxh::RebuildProfileList(nullptr), 3);
  PROFILE* zulu = listed("zulu");
  PROFILE* alpha = listed("alpha");
  PROFILE* mike = listed("mike");
  SCHEDULE_EVENT on_zulu{}, on_alpha{}, on_mike{};
  on_zulu.Profile = zulu;
  on_zulu.ModuleKey = 901;
  on_alpha.Profile = alpha;
  on_alpha.ModuleKey = 902;
  on_mike.Profile = mike;
  on_mike.ModuleKey = 903;
  for (SCHEDULE_EVENT* e : {&on_zulu, &on_alpha, &on_mike}) ASSERT_TRUE(vxh::scheduler().AppendScheduledEvent(e));

  // New records for alpha and mike, and one more profile at the end.
  set_profiles("vxm_rec1.dll", "zulu\r\n*alpha\r\n*mike\r\nbravo\r\n");
  EXPECT_EQ(vxh::RebuildProfileList(nullptr), 4);
  EXPECT_EQ(names(), (std::vector<std::string>{"alpha", "bravo", "mike", "zulu"}));
  EXPECT_EQ(listed("zulu"), zulu);
  EXPECT_NE(listed("alpha"), alpha);
  EXPECT_EQ(on_zulu.Profile, zulu);
  EXPECT_EQ(on_alpha.Profile, listed("alpha"));
  EXPECT_EQ(on_mike.Profile, listed("mike"));

  // A profile the module dropped leaves the list.
  set_profiles("vxm_rec1.dll", "zulu\r\nalpha\r\n");
  EXPECT_EQ(vxh::RebuildProfileList(nullptr), 2);
  EXPECT_EQ(names(), (std::vector<std::string>{"alpha", "zulu"}));
  EXPECT_EQ(on_zulu.Profile, zulu);
  EXPECT_EQ(on_alpha.Profile, listed("alpha"));

  for (SCHEDULE_EVENT* e : {&on_zulu, &on_alpha, &on_mike}) vxh::scheduler().RemoveScheduledEvent(e);
}

// A module lists in its own order, and a delete or a new profile shifts
// every later one: each event stays with its own profile, and an event of a
// profile that is gone keeps no pointer to its old record.
TEST_F(ProfileList, EventsFollowTheirOwnProfileWhenOthersComeAndGo) {
  add_module("vxm_rec1.dll", "alpha\r\nbravo\r\ncharlie\r\n");
  load();
  ASSERT_EQ(vxh::RebuildProfileList(nullptr), 3);
  SCHEDULE_EVENT on_alpha{}, on_bravo{}, on_charlie{};
  on_alpha.Profile = listed("alpha");
  on_bravo.Profile = listed("bravo");
  on_charlie.Profile = listed("charlie");
  for (SCHEDULE_EVENT* e : {&on_alpha, &on_bravo, &on_charlie}) ASSERT_TRUE(vxh::scheduler().AppendScheduledEvent(e));

  // Bravo is deleted; every record is new.
  set_profiles("vxm_rec1.dll", "*alpha\r\n*charlie\r\n");
  ASSERT_EQ(vxh::RebuildProfileList(nullptr), 2);
  EXPECT_EQ(on_alpha.Profile, listed("alpha"));
  EXPECT_EQ(on_charlie.Profile, listed("charlie"));
  EXPECT_EQ(on_bravo.Profile, nullptr);

  // A profile comes first in the module's order.
  set_profiles("vxm_rec1.dll", "*aardvark\r\n*alpha\r\n*charlie\r\n");
  ASSERT_EQ(vxh::RebuildProfileList(nullptr), 3);
  EXPECT_EQ(on_alpha.Profile, listed("alpha"));
  EXPECT_EQ(on_charlie.Profile, listed("charlie"));

  for (SCHEDULE_EVENT* e : {&on_alpha, &on_bravo, &on_charlie}) vxh::scheduler().RemoveScheduledEvent(e);
}

}  // namespace
