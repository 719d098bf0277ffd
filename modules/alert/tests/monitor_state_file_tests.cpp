// The monitors' states across a recovery reboot: saved into an emptied
// state folder with the mark set, restored once and deleted, never restored
// without the mark. The reboot function is replaced; nothing restarts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "monitor_state_file.h"
#include "reboot.h"
#include "vx_testkit.h"

namespace {

using vxalrt::MonitorStateRecord;
using vxalrt::MonitorToSave;

// Lives outside the fixture, so SetUp must zero it before each test or one test's count would leak
// into the next.
int g_reboots = 0;
bool CountReboot(const vxalrt::RebootRequest& request) {
  // Only requests marked local are counted, so the count of 1 expected below shows both that one
  // reboot was asked for and that it was for this machine.
  if (request.local) ++g_reboots;
  return true;
}

// Gives each test its own temporary folder with an empty state subfolder and the path of an ini
// file next to it. The ini is not created here, so a test starts with no recovery mark at all.
class StateFile : public ::testing::Test {
 protected:
  void SetUp() override {
    states_ = folder_.path() + "\\state";
    ini_ = folder_.file("vxm_alrt.ini");
    CreateDirectoryA(states_.c_str(), nullptr);
    g_reboots = 0;
    vxalrt::SetRebootSeam(CountReboot);
  }
  // Passing null takes CountReboot out again, so the replacement does not outlast the test.
  void TearDown() override { vxalrt::SetRebootSeam(nullptr); }
  std::string State(const char* name) const { return folder_.read(std::string("state\\") + name); }
  bool Exists(const char* name) const { return folder_.exists(std::string("state\\") + name); }
  // The default of 99 tells an absent key from a stored 0: an answer of 0 means that the key was
  // really written.
  UINT Mark() const { return GetPrivateProfileIntA("General", "RecoveryReboot", 99, ini_.c_str()); }

  vxtest::TempFolder folder_;
  std::string states_, ini_;
};

TEST_F(StateFile, SavedInListOrderIntoAnEmptiedFolderAndRestoredOnce) {
  // Leftovers of an earlier reboot that never restored them.
  folder_.write("state\\lert0000.msf", "[MonitorState]\r\nProfileID=7\r\nLastState=2\r\n");
  folder_.write("state\\lert0005.msf", "[MonitorState]\r\nProfileID=8\r\n");
  folder_.write("state\\lert0001.msf.tmp", "half");
  std::vector<std::string> written;
  // The five numbers are ProfileID, LastState, LastPollState, LastRecoveryAction and
  // LastRecoveryActionAttempt, as the text expected for lert0000.msf shows. 4294967295 is the
  // largest 32-bit unsigned value and would come back changed if an ID passed through a signed
  // integer. The last monitor has a null callback and must still be saved.
  std::vector<MonitorToSave> monitors = {
      {{11, 2, 0, 1, 2}, [&] { written.push_back("a"); return true; }},
      {{4294967295u, 3, 1, 2, 3}, [&] { written.push_back("b"); return true; }},
      {{12, 1, 1, 0, 0}, nullptr},
  };
  // The result counts saved states, not callbacks run: three monitors give 3 although only two
  // have a callback.
  EXPECT_EQ(vxalrt::SaveMonitorStatesAndRestart(states_.c_str(), ini_.c_str(), monitors), 3);
  EXPECT_EQ(g_reboots, 1);
  EXPECT_EQ(Mark(), 1u);
  // The callbacks run once each and in list order.
  EXPECT_EQ(written, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(State("lert0000.msf"),
            "[MonitorState]\r\nProfileID=11\r\nLastState=2\r\nLastPollState=0\r\nLastRecoveryAction=1\r\n"
            "LastRecoveryActionAttempt=2\r\n");
  EXPECT_NE(State("lert0001.msf").find("ProfileID=4294967295\r\n"), std::string::npos);
  EXPECT_TRUE(Exists("lert0002.msf"));
  // Three monitors use only the names 0000 to 0002, so a leftover lert0005.msf would not be
  // overwritten. That it is gone shows that the folder is emptied before saving.
  EXPECT_FALSE(Exists("lert0005.msf"));
  EXPECT_FALSE(Exists("lert0001.msf.tmp"));

  const std::vector<MonitorStateRecord> restored = vxalrt::RestoreMonitorStates(states_.c_str(), ini_.c_str());
  ASSERT_EQ(restored.size(), 3u);
  // Restoring clears the mark as well as deleting the files, which is why the second call at the
  // end returns nothing.
  EXPECT_EQ(Mark(), 0u);
  for (const char* name : {"lert0000.msf", "lert0001.msf", "lert0002.msf"}) EXPECT_FALSE(Exists(name)) << name;
  EXPECT_EQ(vxalrt::FindMonitorState(restored, 7), nullptr);  // the leftover is gone
  const MonitorStateRecord* big = vxalrt::FindMonitorState(restored, 4294967295u);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->LastState, 3u);
  EXPECT_EQ(big->LastPollState, 1u);
  EXPECT_EQ(big->LastRecoveryAction, 2u);
  EXPECT_EQ(big->LastRecoveryActionAttempt, 3u);
  EXPECT_NE(vxalrt::FindMonitorState(restored, 11), nullptr);

  // A second start has nothing to restore.
  EXPECT_TRUE(vxalrt::RestoreMonitorStates(states_.c_str(), ini_.c_str()).empty());
}

TEST_F(StateFile, WithoutTheMarkNothingIsRestoredOrDeleted) {
  folder_.write("state\\lert0000.msf", "[MonitorState]\r\nProfileID=7\r\nLastState=2\r\n");
  // The list type is spelled out because it cannot be deduced from a null pointer and a string
  // literal together. The null pass leaves the key absent, the second stores 0.
  for (const char* mark : std::initializer_list<const char*>{nullptr, "0"}) {
    if (mark != nullptr) WritePrivateProfileStringA("General", "RecoveryReboot", mark, ini_.c_str());
    EXPECT_TRUE(vxalrt::RestoreMonitorStates(states_.c_str(), ini_.c_str()).empty());
    EXPECT_TRUE(Exists("lert0000.msf"));
    // On the first pass nothing in the test wrote the key, so Mark() would give 99 unless the
    // restore call itself had stored a 0.
    EXPECT_EQ(Mark(), 0u);
  }
}

TEST_F(StateFile, MissingKeysAndDuplicateProfilesRestoreAsDocumented) {
  folder_.write("state\\lert0000.msf", "[MonitorState]\r\nProfileID=7\r\nLastState=2\r\n");
  folder_.write("state\\lert0001.msf", "[MonitorState]\r\nProfileID=7\r\nLastState=3\r\n");
  // A file without the [MonitorState] section still counts as a record: every value takes its
  // default, so its ProfileID is 0 and not the 9 from the other section.
  folder_.write("state\\lert0002.msf", "[Other]\r\nProfileID=9\r\n");
  WritePrivateProfileStringA("General", "RecoveryReboot", "1", ini_.c_str());
  const std::vector<MonitorStateRecord> restored = vxalrt::RestoreMonitorStates(states_.c_str(), ini_.c_str());
  ASSERT_EQ(restored.size(), 3u);
  // Two records carry ID 7. The fields checked next are missing from both files, so the
  // expectations hold whichever of the two is found.
  const MonitorStateRecord* seven = vxalrt::FindMonitorState(restored, 7);
  ASSERT_NE(seven, nullptr);
  EXPECT_EQ(seven->LastPollState, 5u);  // missing: starts fresh
  EXPECT_EQ(seven->LastRecoveryAction, 0u);
  // ID 0 finds the record built from defaults alone, whose LastState is 5, the same fresh value a
  // missing LastPollState gets.
  const MonitorStateRecord* defaults = vxalrt::FindMonitorState(restored, 0);
  ASSERT_NE(defaults, nullptr);
  EXPECT_EQ(defaults->LastState, 5u);
}

// The lowest free number wins: an empty folder gives 0000, and with 0000 and 0002 taken the gap at
// 0001 is filled rather than 0003 being used.
TEST_F(StateFile, FreeNamesSkipTakenOnes) {
  char path[MAX_PATH];
  ASSERT_TRUE(vxalrt::FindFreeStateFileName(states_.c_str(), path));
  EXPECT_EQ(std::string(path), states_ + "\\lert0000.msf");
  // The content is not a valid state, so a name counts as taken by the file's existence alone.
  folder_.write("state\\lert0000.msf", "x");
  folder_.write("state\\lert0002.msf", "x");
  ASSERT_TRUE(vxalrt::FindFreeStateFileName(states_.c_str(), path));
  EXPECT_EQ(std::string(path), states_ + "\\lert0001.msf");
}

}  // namespace
