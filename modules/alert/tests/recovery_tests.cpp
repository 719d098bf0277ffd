// Recovery steps in profile files, and reboots through the replaceable seam.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reboot.h"
#include "recovery_actions.h"
#include "vx_testkit.h"

namespace {

using namespace vxalrt;

// A missing key answers the default passed here, so it can be told from a key with an empty value.
std::string Key(const std::string& file, const char* section, const char* key) {
  return ReadProfileString(section, key, "<none>", file.c_str(), 1023);
}

// Slots count from 0 and the names in the file from 1: slot 0 goes to RecoveryAction1 and
// Recovery_Action1, slot 2 to the names ending in 3. Slot 1 stays unset and shows how a gap is
// written.
TEST(RecoverySets, SlotsWriteTheirKindsAndOnlyTheirStepSections) {
  vxtest::TempFolder folder;
  std::string file = folder.file("r.amp");
  RecoverySet set;
  // SetSlot hands back a pointer that has to be cast to the class belonging to the kind just
  // passed; a static_cast checks nothing at run time. The set keeps the step.
  auto* reboot = static_cast<RebootRecoveryAction*>(set.SetSlot(0, RECOVER_REBOOT));
  lstrcpyA(reboot->RecoverRebootPassword, "rb-pass");
  auto* service = static_cast<ServiceRecoveryAction*>(set.SetSlot(2, RECOVER_RESTART_SERVICE));
  lstrcpyA(service->RecoverServiceName, "Spooler");
  lstrcpyA(service->RecoverServicePassword, "svc-pass");
  IniWriter out{file.c_str()};
  ASSERT_TRUE(set.Write(out));
  ASSERT_TRUE(out.ok);
  EXPECT_EQ("RECOVER_REBOOT", Key(file, "Recovery", "RecoveryAction1"));
  EXPECT_EQ("RECOVER_NO_ACTION", Key(file, "Recovery", "RecoveryAction2"));
  EXPECT_EQ("RECOVER_RESTART_SERVICE", Key(file, "Recovery", "RecoveryAction3"));
  // The empty slot has its kind written but gets no section of its own.
  EXPECT_EQ("<none>", Key(file, "Recovery_Action2", "RecoverAttemptCount"));
  EXPECT_EQ("1", Key(file, "Recovery_Action1", "RecoverEnableWarning"));
  EXPECT_EQ("10", Key(file, "Recovery_Action1", "RecoverRebootWarningTimer"));
  // Passwords never reach the file in the clear, and read back.
  EXPECT_EQ(std::string::npos, Key(file, "Recovery_Action1", "RecoverRebootPassword").find("rb-pass"));
  EXPECT_EQ(std::string::npos, Key(file, "Recovery_Action3", "RecoverServicePassword").find("svc-pass"));
  // Reads into a fresh set, so what is compared below can only have come from the file.
  RecoverySet back;
  back.Read(file.c_str());
  EXPECT_STREQ("rb-pass", static_cast<RebootRecoveryAction*>(back.slots[0].step.get())->RecoverRebootPassword);
  EXPECT_EQ(nullptr, back.slots[1].step);
  auto* svc = static_cast<ServiceRecoveryAction*>(back.slots[2].step.get());
  EXPECT_STREQ("Spooler", svc->RecoverServiceName);
  EXPECT_STREQ("svc-pass", svc->RecoverServicePassword);
}

TEST(RecoverySets, ReadTakesWhatTheFileHolds) {
  vxtest::TempFolder folder;
  std::string file = folder.write(
      "r.amp",
      "[Recovery]\r\nRecoveryAction1=RECOVER_EXEC_APPLICATION\r\nRecoveryAction2=recover_reboot\r\n"
      "RecoveryAction3=RECOVER_REBOOT\r\n[Recovery_Action1]\r\nRecoverExecCmd=\"C:\\x.exe\" /q\r\n"
      "[Recovery_Action3]\r\nRecoverEnableWarning=4294967295\r\nRecoverRebootPassword=clear\r\n");
  RecoverySet set;
  set.Read(file.c_str());
  auto* exec = static_cast<ExecRecoveryAction*>(set.slots[0].step.get());
  ASSERT_NE(nullptr, exec);
  EXPECT_STREQ("\"C:\\x.exe\" /q", exec->RecoverExecCmd);
  EXPECT_EQ(0u, exec->RecoverAttemptCount);  // missing key: 0, a new step has 1
  EXPECT_EQ(1u, ExecRecoveryAction().RecoverAttemptCount);
  EXPECT_EQ(RECOVER_NO_ACTION, set.slots[1].kind);  // names are matched exactly
  auto* reboot = static_cast<RebootRecoveryAction*>(set.slots[2].step.get());
  EXPECT_FALSE(reboot->RecoverEnableWarning);  // -1 reads false
  EXPECT_STREQ("clear", reboot->RecoverRebootPassword);  // clear values of older files still read
  EXPECT_EQ(0u, reboot->RecoverAttemptCount);
  // A 5 reads true, so the flag is not compared with exactly 1.
  WritePrivateProfileStringA("Recovery_Action3", "RecoverEnableWarning", "5", file.c_str());
  // Reads into a set that is already filled; the step is then fetched from its slot anew, not
  // through the pointer taken before.
  set.Read(file.c_str());
  EXPECT_TRUE(static_cast<RebootRecoveryAction*>(set.slots[2].step.get())->RecoverEnableWarning);

  EXPECT_STREQ("RECOVER_NO_ACTION", RecoverySet::GetKindName(7));
  EXPECT_STREQ("RECOVER_EXEC_APPLICATION", RecoverySet::GetKindName(2));
  EXPECT_EQ(RECOVER_NO_ACTION, RecoverySet::KindFromName("RECOVER_reboot"));

  // A copy takes the steps but not the progress: both counters are non-zero here and start again
  // at 0 in the copy.
  set.attempt_count = 2;
  set.stage = 1;
  RecoverySet copy(set);
  EXPECT_EQ(0u, copy.attempt_count);
  EXPECT_EQ(0u, copy.stage);
  // The copy has steps of its own; shared ones would let a change to one set reach the other.
  EXPECT_NE(set.slots[0].step.get(), copy.slots[0].step.get());
  EXPECT_STREQ("\"C:\\x.exe\" /q", static_cast<ExecRecoveryAction*>(copy.slots[0].step.get())->RecoverExecCmd);
}

std::vector<RebootRequest> g_requests;
// Answers false for one name only, which lets the test see a refusal travel back through
// RebootComputer.
bool RecordReboot(const RebootRequest& r) {
  g_requests.push_back(r);
  return r.computer != "\\\\refuses";
}

TEST(Reboots, GoThroughTheSeamAndConnectOnlyToUncNames) {
  g_requests.clear();
  SetRebootSeam(&RecordReboot);
  EXPECT_TRUE(RebootLocalComputer());
  EXPECT_TRUE(RebootLocalComputerPlain());
  EXPECT_TRUE(RebootComputer("\\\\server", "admin", "pw", "going down", 30));
  // Differs from the call before only in the missing backslashes, and that alone turns
  // connect_first off.
  EXPECT_TRUE(RebootComputer("server", "admin", "pw", "going down", 30));
  EXPECT_FALSE(RebootComputer("\\\\refuses", "", "", "", 0));
  // Taken out before the checks: a failing ASSERT_EQ leaves the test at once, and the recorder
  // would stay in place for later tests.
  SetRebootSeam(nullptr);
  // The refused request counts too, since the recorder stores it before it answers.
  ASSERT_EQ(5u, g_requests.size());
  EXPECT_TRUE(g_requests[0].local && g_requests[0].nt);
  EXPECT_TRUE(g_requests[1].local && !g_requests[1].nt);
  EXPECT_FALSE(g_requests[2].local);
  EXPECT_TRUE(g_requests[2].connect_first);
  EXPECT_EQ("admin", g_requests[2].user);
  EXPECT_EQ(30u, g_requests[2].seconds);
  EXPECT_EQ("going down", g_requests[2].message);
  EXPECT_FALSE(g_requests[3].connect_first);
}

}  // namespace
