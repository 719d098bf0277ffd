// Alert profiles through their files: each fixture is read, written back
// and compared key by key with the file expected of it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "alert_profile.h"
#include "alert_test_support.h"
#include "vx_testkit.h"

namespace {

using namespace vxalrt;
using alerttest::IniKey;

// Takes the file name with its extension; ALERT_FIXTURES_DIR has to come from the build as a
// string literal.
std::string Fixture(const std::string& name) { return std::string(ALERT_FIXTURES_DIR) + "\\profiles\\" + name; }

// Reads the bytes as they are, with no newline translation, so two results can be compared
// exactly. A file that cannot be opened gives an empty string, the same as an empty file.
std::string Slurp(const std::string& path) {
  std::string bytes;
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return bytes;
  char buf[4096];
  // At the end of the file ReadFile succeeds with n at 0, so the loop tests the count as well as
  // the result.
  DWORD n = 0;
  while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n) bytes.append(buf, n);
  CloseHandle(h);
  return bytes;
}

// "*" in the expected file stands for a value made at run time (a fresh
// identity, the current time).
void ExpectSameKeys(const std::string& expected_file, const std::string& actual_file) {
  auto expected = alerttest::ReadAllKeys(expected_file);
  auto actual = alerttest::ReadAllKeys(actual_file);
  // Without this, an expected file that yields no keys would match an equally empty result. The
  // assertion leaves only this helper; the calling test goes on.
  ASSERT_FALSE(expected.empty()) << expected_file;
  size_t n = std::min(expected.size(), actual.size());
  for (size_t i = 0; i < n; ++i) {
    const IniKey& e = expected[i];
    const IniKey& a = actual[i];
    // Keys are paired by position, so their order in the file counts. If the fourth key is
    // missing, the fifth is compared in its place and each later pair is off by one too.
    EXPECT_EQ(e.section + "/" + e.key, a.section + "/" + a.key) << "key " << i;
    // With "*" only the value is skipped; the section and key name were already compared above.
    if (e.value != "*") {
      EXPECT_EQ(e.value, a.value) << e.section << "/" << e.key;
    }
  }
  // The loop stops at the shorter list, so surplus or missing keys at the end show up only here.
  EXPECT_EQ(expected.size(), actual.size()) << "written:\n" << Slurp(actual_file);
}

class ProfileFiles : public ::testing::Test {
 protected:
  void SetUp() override { alerttest::LoadShippedProtocols(); }
  // Works on a copy under one fixed name, so saving never touches the fixture and each case of a
  // loop overwrites the one before.
  std::string Copy(const std::string& name) {
    return folder_.write("lert0001.amp", Slurp(Fixture(name)));
  }
  vxtest::TempFolder folder_;
};

TEST_F(ProfileFiles, FixturesReadAndWriteAsExpected) {
  struct Case {
    const char* name;
    std::function<void(AlertProfile&)> check;
  } cases[] = {
      {"current",
       [](AlertProfile& p) {
         // 4294967295 is the largest unsigned 32-bit value; reading it through a signed int would
         // not preserve it.
         EXPECT_EQ(4294967295u, p.ProfileID);
         EXPECT_STREQ("Mail relay", p.GetDescription());
         MonitorConfig* m = p.GetMonitorConfig();
         EXPECT_EQ(GetProtocolMonitorType("SMTP"), m->GetMonitorType());
         EXPECT_STREQ("mon-pass", m->GetPassword());
         // 4294967301 is 2^32 + 5, so a value cut to 32 bits would come back as 5.
         EXPECT_EQ(4294967301ull, m->FileCreateTime);
         EXPECT_EQ(4294967295ull, m->FileSize);
         EXPECT_EQ(7ull, m->FileEoln);
         EXPECT_TRUE(m->TrapAddresses.empty());
         EXPECT_EQ(3u, m->TrapTypes.size());
         EXPECT_EQ(RECOVER_REBOOT, m->Recovery->slots[0].kind);
         EXPECT_EQ(RECOVER_NO_ACTION, m->Recovery->slots[1].kind);
         // The cast is not checked at run time: slot 2 of this fixture must hold a service step.
         // The assertion below catches only a missing step, and ends this check rather than the
         // whole case.
         auto* svc = static_cast<ServiceRecoveryAction*>(m->Recovery->slots[2].step.get());
         ASSERT_NE(nullptr, svc);
         EXPECT_STREQ("svc-clear", svc->RecoverServicePassword);
         AlertConfig* a = p.GetAlertConfig();
         EXPECT_TRUE(a->IsAudioEnabled() && a->IsEmailEnabled() && a->IsSnmpEnabled());
         EXPECT_FALSE(a->IsPagerEnabled());
         EXPECT_STREQ("alpha-clear", a->GetPagerAlert()->GetAlphaPassword());
         EXPECT_EQ("web-pass", *a->GetPagerAlert()->WebPassword);
         // 62 is 2+4+8+16+32: bits 1 to 5 set, bits 0 and 6 clear.
         EXPECT_EQ(62u, a->GetPagerAlert()->GetTimeRange().Days);
         EXPECT_STREQ("public", a->GetSnmpAlert()->Community);
       }},
      {"old_layout",
       [](AlertProfile& p) {
         EXPECT_EQ(0u, p.MinorVersion);
         EXPECT_EQ(12345u, p.ProfileID);
         AudioAlert* audio = p.GetAlertConfig()->GetAudioAlert();
         EXPECT_EQ(5, audio->GetLoopTime());
         EXPECT_EQ(5, audio->GetSecondsTime());
         EXPECT_FALSE(p.GetAlertConfig()->IsSnmpEnabled());
         // Null is expected here, not an empty string; the description in the "empty" case is the
         // opposite.
         EXPECT_EQ(nullptr, p.GetAlertConfig()->GetSnmpAlert()->GetMessage());
         PagerAlert* pager = p.GetAlertConfig()->GetPagerAlert();
         EXPECT_TRUE(pager->IsAlphanumeric());
         EXPECT_TRUE(pager->IsWebDelivery());
         EXPECT_STREQ("55501", pager->GetPagerID());
         EXPECT_EQ(nullptr, pager->GetNumber());
         EXPECT_STREQ("old-clear", pager->GetAlphaPassword());
         MonitorConfig* m = p.GetMonitorConfig();
         EXPECT_EQ(GetProtocolMonitorType("HTTP"), m->GetMonitorType());
         EXPECT_EQ(8080, m->GetPortID());
         EXPECT_STREQ("old-mon", m->GetPassword());
         EXPECT_FALSE(m->GetUpAlarm());
         EXPECT_EQ(10u, m->GetPollTime());
       }},
      {"ping_port0",
       [](AlertProfile& p) {
         EXPECT_EQ(-1, p.GetMonitorConfig()->GetPortID());
         EXPECT_EQ(GetProtocolMonitorType("PING"), p.GetMonitorConfig()->GetMonitorType());
       }},
      {"empty",
       [](AlertProfile& p) {
         EXPECT_EQ(1u, p.MinorVersion);
         EXPECT_STREQ("", p.GetDescription());
         EXPECT_EQ(GetProtocolMonitorType("PING"), p.GetMonitorConfig()->GetMonitorType());
         EXPECT_EQ(5u, p.GetMonitorConfig()->GetPollTime());
         EXPECT_FALSE(p.GetAlertConfig()->IsEmailEnabled());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = Copy(std::string(c.name) + ".amp");
    AlertProfile p(file.c_str());
    // Runs before the first save, so it sees the values as read from the fixture.
    c.check(p);
    // Kept to compare after the reload, because an expected file with "*" for the identity cannot
    // check it.
    uint32_t id = p.ProfileID;
    ASSERT_TRUE(p.Write());
    // Saving raises the version in the object as well: "old_layout" goes from 0 to 1.
    EXPECT_EQ(1u, p.MinorVersion);
    ExpectSameKeys(Fixture(std::string(c.name) + ".expected.amp"), file);
    // What was written reads back to the same values, in the current layout.
    AlertProfile again(file.c_str());
    EXPECT_EQ(id, again.ProfileID);
    EXPECT_EQ(1u, again.MinorVersion);
    // From the first save in the current layout on, saves change nothing.
    ASSERT_TRUE(again.Write());
    // Holds the second save, which the third must repeat byte for byte, a stricter test than
    // comparing keys.
    std::string second = Slurp(file);
    AlertProfile third(file.c_str());
    ASSERT_TRUE(third.Write());
    EXPECT_EQ(second, Slurp(file));
  }
}

TEST_F(ProfileFiles, PasswordsNeverReachTheFileInTheClear) {
  std::string file = Copy("current.amp");
  AlertProfile p(file.c_str());
  ASSERT_TRUE(p.Write());
  std::string bytes = Slurp(file);
  // These are the clear values the "current" case checks after reading. Change them together with
  // the fixture, or the search looks for text that could not be there.
  for (const char* secret : {"mon-pass", "alpha-clear", "web-pass", "svc-clear"})
    EXPECT_EQ(std::string::npos, bytes.find(secret)) << secret;
}

TEST_F(ProfileFiles, IdentityDescriptionAndCopies) {
  std::string file = Copy("empty.amp");
  AlertProfile p(file.c_str());
  uint32_t made = p.ProfileID;
  ASSERT_TRUE(p.Write());
  EXPECT_EQ(std::to_string(made), ReadProfileString("Profile", "ProfileID", "", file.c_str(), 99));

  p.SetDescription("First");
  // Empty and null descriptions are both ignored, so "First" stays.
  p.SetDescription("");
  p.SetDescription(nullptr);
  EXPECT_STREQ("First", p.GetDescription());
  p.SetDescription(std::string(100, 'd').c_str());
  // A description is cut to 79 characters: of the 100 given, 21 are dropped.
  EXPECT_EQ(std::string(79, 'd'), p.GetDescription());

  PROFILE record{};
  // Set so that the null record in the copy below proves the pointer is not carried over.
  p.SetProfileRecord(&record);
  Sleep(20);  // the identity is a clock reading
  AlertProfile copy(p);
  EXPECT_NE(p.ProfileID, copy.ProfileID);
  // The copy shares the path with its source, but has its own identity and its own monitor
  // settings.
  EXPECT_STREQ(p.FilePath, copy.FilePath);
  EXPECT_EQ(nullptr, copy.GetProfileRecord());
  EXPECT_NE(p.GetMonitorConfig(), copy.GetMonitorConfig());

  AlertProfile blank;
  // Left uninitialized, so the values checked below must come from FillProfileRecord.
  PROFILE r;
  blank.FillProfileRecord(&r);
  EXPECT_STREQ("N/A", r.Name);
  EXPECT_STREQ("N/A", r.Detail);
  EXPECT_STREQ("N/A", r.ModuleText1);
  EXPECT_STREQ("N/A", r.ModuleText2);
  EXPECT_EQ(4, r.Kind);
  EXPECT_EQ(1, r.Version);
  EXPECT_EQ(&blank, r.ModuleProfile);
  // A profile built without a path has no file to act on, so all three calls report failure.
  EXPECT_FALSE(blank.Write());
  EXPECT_FALSE(blank.Read());
  EXPECT_FALSE(blank.DeleteFile());

  p.AssignNewID();
  // No Write call comes between: AssignNewID itself puts the new identity in the file.
  EXPECT_EQ(std::to_string(p.ProfileID), ReadProfileString("Profile", "ProfileID", "", file.c_str(), 99));
  EXPECT_TRUE(p.DeleteFile());
  EXPECT_FALSE(folder_.exists("lert0001.amp"));
  EXPECT_FALSE(p.DeleteFile());
}

TEST_F(ProfileFiles, AFailedSaveLeavesTheOldFile) {
  std::string file = Copy("current.amp");
  std::string before = Slurp(file);
  AlertProfile p(file.c_str());
  // Makes the profile differ from its file, so a save that got through would show in the final
  // comparison.
  p.SetDescription("Changed");
  // Another program holds the file open without letting it be replaced.
  HANDLE held = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  // The held handle shares reading only, so opening the file for writing or replacing it fails
  // until the handle is closed.
  EXPECT_FALSE(p.Write());
  CloseHandle(held);
  EXPECT_EQ(before, Slurp(file));
  EXPECT_FALSE(p.Write(folder_.file("no such folder\\lert0002.amp").c_str()));
}

}  // namespace
