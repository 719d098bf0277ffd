// Loading modules from a folder, the protocol's orders as a module sees
// them, the host callbacks, and shutdown.
#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <thread>
#include <vector>

#include "host_callbacks.h"
#include "host_state.h"
#include "modules.h"
#include "vx_program_folder.h"
#include "vx_script.h"
#include "vx_testkit.h"

namespace {
// Loads copies of one recording module from a temporary folder and checks the host against the log
// the module writes there. log_lines() returns that log line by line without carriage returns, and
// numbers_of() picks the numbers that follow one word, so a test can compare whole call sequences.
// The ModuleLoader tests change the host's shared module list, which TearDown empties through
// ShutDownModules. The HostCallbacks tests need no module: they fetch callbacks by number, cast
// them to their typed form and call them as a module would.
std::vector<std::string> log_lines(const vxtest::TempFolder& folder) {
  std::istringstream in(folder.read("vxm_testrec.log"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Keeps the order of the log. The space after the word is part of the match, so "ask 14" gives 14
// for "ask" while a longer word with the same start is passed over.
std::vector<int> numbers_of(const std::vector<std::string>& lines, const std::string& word) {
  std::vector<int> out;
  for (const auto& l : lines)
    if (l.rfind(word + " ", 0) == 0) out.push_back(std::stoi(l.substr(word.size() + 1)));
  return out;
}

// TearDown unloads the modules before folder_ is destroyed, because Windows does not delete a
// library file that is still loaded.
class ModuleLoader : public ::testing::Test {
 protected:
  void TearDown() override { vxh::ShutDownModules(); }
  // The same library is copied under different names, and the name steers it: the digit before
  // ".dll" becomes its kind, as in vxm_late4.dll for kind 4.
  void add_module(const std::string& name) {
    ASSERT_TRUE(CopyFileA(vxtest::test_bin_file("vxm_testrec.dll").c_str(), folder_.file(name).c_str(), FALSE));
  }
  vxtest::TempFolder folder_;
};
}  // namespace

TEST_F(ModuleLoader, AsksEveryNumberAndHandsOutCallbacksInTheContractOrder) {
  add_module("vxm_rec1.dll");
  ASSERT_TRUE(vxh::LoadModules(folder_.path()));
  ASSERT_EQ(vxh::modules().size(), 1u);
  EXPECT_STREQ(vxh::modules()[0]->display_name, "Recorder 1");

  auto lines = log_lines(folder_);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "init 0");
  const int asked[] = VX_MODULE_SLOT_ORDER;
  EXPECT_EQ(numbers_of(lines, "ask"), std::vector<int>(std::begin(asked), std::end(asked)));
  // All 17 numbers come once but not in rising order: 5 leads, and 11 stands between 8 and 9.
  EXPECT_EQ(numbers_of(lines, "callback"),
            (std::vector<int>{5, 1, 2, 3, 4, 6, 7, 8, 11, 9, 10, 12, 13, 14, 15, 16, 17}));
  // Every answer is asked before any callback is handed over.
  auto first_callback = std::find_if(lines.begin(), lines.end(), [](auto& l) { return l.rfind("callback", 0) == 0; });
  EXPECT_TRUE(std::none_of(first_callback, lines.end(), [](auto& l) { return l.rfind("ask", 0) == 0; }));
}

// Five files go in and two modules come out. Kind 4 is copied first yet listed second, and the
// files that fail do not make LoadModules fail.
TEST_F(ModuleLoader, KeepsKindOrderAndLeavesOutModulesThatCannotServe) {
  add_module("vxm_late4.dll");
  add_module("vxm_early1.dll");
  add_module("vxm_decline.dll");
  // A library without the module exports, under a module's name.
  ASSERT_TRUE(CopyFileA(vxtest::product_file("vx_script.dll").c_str(), folder_.file("vxm_other.dll").c_str(), FALSE));
  folder_.write("vxm_broken.dll", "not a library");

  ASSERT_TRUE(vxh::LoadModules(folder_.path()));
  ASSERT_EQ(vxh::modules().size(), 2u);
  EXPECT_EQ(vxh::modules()[0]->kind, 1);
  EXPECT_EQ(vxh::modules()[1]->kind, 4);
  // A null handle shows that the library was unloaded again, not merely left off the list.
  EXPECT_EQ(GetModuleHandleA(folder_.file("vxm_decline.dll").c_str()), nullptr);
  EXPECT_EQ(GetModuleHandleA(folder_.file("vxm_other.dll").c_str()), nullptr);

  EXPECT_NE(vxh::GetModuleFunction(4, FN_VXM_ShutDown), nullptr);
  // Null has two causes here: the module of kind 4 does not offer this function, and in the next
  // check no module of kind 2 exists.
  EXPECT_EQ(vxh::GetModuleFunction(4, FN_VXM_EditProfile), nullptr);
  EXPECT_EQ(vxh::GetModuleFunction(2, FN_VXM_ShutDown), nullptr);
  EXPECT_EQ(vxh::FindModuleByKind(3), nullptr);
}

TEST_F(ModuleLoader, TwoModulesOfOneKindKeepTheirDiscoveryOrder) {
  add_module("vxm_a1.dll");
  add_module("vxm_b1.dll");
  // The order in which a folder search reports files belongs to the file system, so the test
  // records it with the same kind of search instead of assuming a1 before b1.
  std::vector<std::string> found;
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((folder_.path() + "\\vxm*.dll").c_str(), &fd);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  do found.push_back(fd.cFileName);
  while (FindNextFileA(h, &fd));
  FindClose(h);

  ASSERT_TRUE(vxh::LoadModules(folder_.path()));
  ASSERT_EQ(vxh::modules().size(), 2u);
  // With two modules of kind 1 the lookup answers the first in the list, which must be the file
  // found first.
  EXPECT_EQ(vxh::FindModuleByKind(1), vxh::modules()[0].get());
  EXPECT_EQ(vxh::modules()[0]->library, GetModuleHandleA(folder_.file(found[0]).c_str()));
}

TEST_F(ModuleLoader, AFolderWithoutModulesLoadsNone) {
  EXPECT_FALSE(vxh::LoadModules(folder_.path()));
  EXPECT_TRUE(vxh::modules().empty());
}

TEST_F(ModuleLoader, ShutdownCallsFunctionFourteenBeforeFreeingEachModule) {
  add_module("vxm_rec1.dll");
  ASSERT_TRUE(vxh::LoadModules(folder_.path()));
  // TearDown calls this again afterwards, so shutting down an empty list has to work too.
  vxh::ShutDownModules();
  EXPECT_TRUE(vxh::modules().empty());
  auto lines = log_lines(folder_);
  ASSERT_GE(lines.size(), 2u);
  // The log's last two lines prove the order: the module still gets its call 14, and only then is
  // its library detached.
  EXPECT_EQ(lines[lines.size() - 2], "call 14");
  EXPECT_EQ(lines.back(), "detach");
}

// Both profiles carry the same name, so the lookup can tell them apart only by the ModuleProfile
// pointer.
TEST(HostCallbacks, ProfilesAreFoundByTheirModuleKey) {
  vxh::host().profiles.clear();
  PROFILE a{}, b{};
  int key_a = 0, key_b = 0;
  a.ModuleProfile = &key_a;
  b.ModuleProfile = &key_b;
  strcpy(a.Name, "Shop");
  strcpy(b.Name, "Shop");
  auto add = as_host_callback<CB_HostAddProfile>(vxh::host_callback(CB_HostAddProfile));
  auto find = as_host_callback<CB_HostFindProfile>(vxh::host_callback(CB_HostFindProfile));
  auto check = as_host_callback<CB_HostCheckProfileName>(vxh::host_callback(CB_HostCheckProfileName));
  EXPECT_EQ(add(&a), MR_Done);

  // Starts at a non-null value to show that a failed search sets the output to null.
  PROFILE* out = &b;
  EXPECT_EQ(find(&key_b, &out), MR_Failed);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(find(&key_a, &out), MR_Done);
  EXPECT_EQ(out, &a);
  // b would repeat a's name; a itself (skipped) does not.
  EXPECT_EQ(check(&b, nullptr), MR_Failed);
  // The second argument is the profile left out of the comparison, which lets a profile keep its
  // own name.
  EXPECT_EQ(check(&a, &a), MR_Done);
  EXPECT_EQ(add(nullptr), MR_Failed);
  // The host holds a pointer to the local a, so the list is emptied before a goes out of scope.
  vxh::host().profiles.clear();
}

TEST(HostCallbacks, ScheduledEventsAreAddedFoundAndDeletedByKey) {
  // The host stores this address, not a copy, so the event must be deleted from the host before
  // the test returns.
  SCHEDULE_EVENT e{};
  e.ModuleKey = 77;
  auto add = as_host_callback<CB_HostAddScheduledEvent>(vxh::host_callback(CB_HostAddScheduledEvent));
  auto find = as_host_callback<CB_HostFindScheduledEvent>(vxh::host_callback(CB_HostFindScheduledEvent));
  auto del = as_host_callback<CB_HostDeleteScheduledEvent>(vxh::host_callback(CB_HostDeleteScheduledEvent));
  EXPECT_EQ(add(&e), MR_Done);
  SCHEDULE_EVENT* out = nullptr;
  EXPECT_EQ(find(77, &out), MR_Done);
  EXPECT_EQ(out, &e);
  EXPECT_EQ(del(&e), MR_Done);
  EXPECT_EQ(find(77, &out), MR_Failed);
  EXPECT_EQ(out, nullptr);
}

TEST(HostCallbacks, ScriptsOtherThanTheReportAreRefusedFromAnyThread) {
  vxh::SetProgramFolderForTest(vxtest::product_dir() + "\\");
  auto start = as_host_callback<CB_StartScript>(vxh::host_callback(CB_StartScript));
  static const char kScript[] = "C:\\scripts\\other.pl";
  // Two threads make the first call together: the runner is bound once.
  std::atomic<int> refused{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 2; ++i)
    threads.emplace_back([&] {
      // The script path travels as an integer, and kScript is static so it outlives the threads.
      // Results are counted here and checked after the join.
      if (start(reinterpret_cast<INT_PTR>(kScript), 0, 0, 0, 0, 0, 0, 0, 0) == VXS_NO_LANGUAGE) ++refused;
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(refused.load(), 2);
  // A third call, made after the runner is bound, must give the same refusal.
  EXPECT_EQ(start(reinterpret_cast<INT_PTR>(kScript), 0, 0, 0, 0, 0, 0, 0, 0), VXS_NO_LANGUAGE);
  vxh::SetProgramFolderForTest("");
}

TEST(HostCallbacks, EveryNumberHasACallback) {
  for (int n = 1; n <= VX_CALLBACK_COUNT; ++n) EXPECT_NE(vxh::host_callback(n), nullptr) << n;
  EXPECT_EQ(vxh::host_callback(0), nullptr);
  // 0 and 18 lie just outside the valid range; this literal has to move if VX_CALLBACK_COUNT
  // grows.
  EXPECT_EQ(vxh::host_callback(18), nullptr);
}
