// The base settings file, the program language, and the service logon
// settings, through the accessors the program uses.
#include <gtest/gtest.h>

#include "language.h"
#include "service.h"
#include "vx_base_settings.h"
#include "vx_logon_scramble.h"
#include "vx_program_folder.h"
#include "vx_testkit.h"

namespace {
// Gives each test its own temporary folder as the program folder, so the accessors read and write
// a VEXLANE.INI that no other test sees. TearDown clears the override while folder_ still exists.
class BaseSettings : public ::testing::Test {
 protected:
  void SetUp() override { vxh::SetProgramFolderForTest(folder_.path() + "\\"); }
  void TearDown() override { vxh::SetProgramFolderForTest(""); }
  void write_ini(const std::string& text) { folder_.write("VEXLANE.INI", text); }
  vxtest::TempFolder folder_;
};
}  // namespace

TEST_F(BaseSettings, FreshInstallationGivesTheDefaults) {
  EXPECT_EQ(vxh::GetIniFilePath(), folder_.path() + "\\VEXLANE.INI");
  EXPECT_EQ(vxh::ReadProgramLanguage(), "ENGLISH");
  EXPECT_EQ(vxh::ReadReportLanguage(), "ENGLISH");
  EXPECT_EQ(vxh::ReadLanguageCountry(), "US");
  EXPECT_EQ(vxh::ReadDefaultTemplate(), "EXECUTIV.TPL");
  EXPECT_EQ(vxh::ReadCPUUsage(), 100);
  EXPECT_EQ(vxh::ReadTimeout(), 60);
  EXPECT_EQ(vxh::ReadListRefreshRate(), 30);
  EXPECT_EQ(vxh::ReadShowPictures(), 1);
  // Reading leaves the disk alone: the defaults are answered, not written to a new file.
  EXPECT_FALSE(folder_.exists("VEXLANE.INI"));
}

TEST_F(BaseSettings, IntegersAreClampedOrFallBack) {
  // 100 is both the upper limit and the default, so 250, abc and the empty value all end at 100. A
  // plain 0 is a real setting and must not be taken for a missing one.
  struct Case {
    const char* text;
    int expected;
  } cases[] = {{"250", 100}, {"100", 100}, {"40", 40}, {"0", 0}, {"abc", 100}, {"", 100}};
  for (const Case& c : cases) {
    write_ini(std::string("[Defaults]\r\nCPUUsage=") + c.text + "\r\n");
    EXPECT_EQ(vxh::ReadCPUUsage(), c.expected) << "CPUUsage=" << c.text;
  }
}

TEST_F(BaseSettings, TextsAreCutToTheirLimitAndWrittenBack) {
  write_ini("[Language]\r\nProgram=" + std::string(50, 'x') + "\r\n");
  EXPECT_EQ(vxh::ReadProgramLanguage(), std::string(29, 'x'));
  ASSERT_TRUE(vxh::WriteLastView("Daily"));
  // The offset is a signed short, so the minus sign has to survive the way through the text file.
  ASSERT_TRUE(vxh::WriteListPosition(7, -2));
  EXPECT_EQ(vxh::ReadLastView(), "Daily");
  short start = 0, offset = 0;
  vxh::ReadListPosition(&start, &offset);
  EXPECT_EQ(start, 7);
  EXPECT_EQ(offset, -2);
  // 4000000000 is above 2147483647, the largest signed 32-bit number; formatted as signed it would
  // reach the file as a negative value.
  ASSERT_TRUE(vxh::WriteIniULong("Defaults", "DontDisplayImportDlg", 4000000000UL, vxh::GetIniFilePath().c_str()));
  EXPECT_NE(folder_.read("VEXLANE.INI").find("DontDisplayImportDlg=4000000000"), std::string::npos);
}

TEST_F(BaseSettings, ProgramLanguageChoosesItsId) {
  // Case is ignored but the whole name must match: "french " with its trailing blank falls back to
  // 1033, just like an unknown or empty name.
  struct Case {
    const char* name;
    LANGID id;
  } cases[] = {{"french", 1036}, {"FRENCH", 1036}, {"German", 1031}, {"japanese", 1041},
               {"ENGLISH", 1033}, {"", 1033},     {"Spanish", 1033}, {"french ", 1033}};
  for (const Case& c : cases) EXPECT_EQ(vxh::language_id_from_name(c.name), c.id) << c.name;
  write_ini("[Language]\r\nProgram=french\r\n");
  EXPECT_EQ(vxh::language_id_from_name(vxh::ReadProgramLanguage()), 1036);
}

TEST_F(BaseSettings, EmptyAuthorIsTakenFromTheRegisteredOwner) {
  const char* key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
  HKEY k = nullptr;
  // Opened for writing before anything is changed, so a refusal stops the test with nothing to
  // restore.
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &k), ERROR_SUCCESS);
  char saved[256] = {};
  DWORD size = sizeof saved, type = 0;
  bool had = RegQueryValueExA(k, "RegisteredOwner", nullptr, &type, reinterpret_cast<BYTE*>(saved), &size) ==
             ERROR_SUCCESS;
  const char owner[] = "Test Owner";
  // From here until the old value is put back, the checks must stay EXPECTs: a failing ASSERT
  // would return at once and leave "Test Owner" in the machine's registry.
  RegSetValueExA(k, "RegisteredOwner", 0, REG_SZ, reinterpret_cast<const BYTE*>(owner), sizeof owner);

  write_ini("[Main]\r\nCompany=Example Ltd\r\n");
  // Eight bytes hold seven characters and the terminator, which is exactly "Example" out of
  // "Example Ltd".
  char author[64] = {}, company[8] = {};
  vxh::ReadAuthorAndCompany(author, sizeof author, company, sizeof company);
  EXPECT_STREQ(author, "Test Owner");
  EXPECT_STREQ(company, "Example");  // cut to the caller's buffer
  EXPECT_NE(folder_.read("VEXLANE.INI").find("Author=Test Owner"), std::string::npos);

  if (had)
    RegSetValueExA(k, "RegisteredOwner", 0, REG_SZ, reinterpret_cast<const BYTE*>(saved), size);
  else
    RegDeleteValueA(k, "RegisteredOwner");
  RegCloseKey(k);
}

// The damaged blocks at the end are one byte short, one byte long, of the right length but with
// two characters that are not hex digits, and empty.
TEST(LogonBlock, RoundTripsAndHidesThePassword) {
  std::string hex = vxh::scramble_logon_password("s3cret");
  // 80 hex digits are 40 bytes, one more than the 39 characters that survive from the 60-character
  // password below.
  EXPECT_EQ(hex.size(), 80u);
  EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(hex.find("s3cret"), std::string::npos);
  EXPECT_EQ(vxh::unscramble_logon_password(hex), "s3cret");
  EXPECT_EQ(vxh::unscramble_logon_password(vxh::scramble_logon_password("")), "");
  EXPECT_EQ(vxh::unscramble_logon_password(vxh::scramble_logon_password(std::string(60, 'p'))),
            std::string(39, 'p'));
  // Damaged blocks give no password rather than garbage.
  for (std::string bad : {hex.substr(2), hex + "00", "zz" + hex.substr(2), std::string()})
    EXPECT_EQ(vxh::unscramble_logon_password(bad), "") << bad;
}

TEST(ServiceLogon, UserNameSplitsAtTheFirstSeparator) {
  // A slash takes precedence over a backslash wherever it stands: a\b/c and a/b\c are both split
  // at the slash. The backslash decides only when there is no slash. A name without a separator,
  // or with a leading one, has an empty domain.
  struct Case {
    const char* name;
    const char* domain;
    const char* user;
  } cases[] = {{"CORP\\svc", "CORP", "svc"}, {"corp/svc", "corp", "svc"}, {"a\\b/c", "a\\b", "c"},
               {"a/b\\c", "a", "b\\c"},     {"svc", "", "svc"},         {"\\svc", "", "svc"}};
  for (const Case& c : cases) {
    vxh::ServiceUser u = vxh::split_service_user(c.name);
    EXPECT_EQ(u.domain, c.domain) << c.name;
    EXPECT_EQ(u.user, c.user) << c.name;
  }
}

namespace {
// Holds what fake_logon was given and the answer it shall give. It is global because a plain
// callback has no other way to reach the test, so each test resets it first.
struct LogonCall {
  int calls = 0;
  std::string user, domain, password;
  DWORD type = 0, provider = 0;
  BOOL answer = TRUE;
} g_logon;

// Success hands out a token of the test process itself, a real handle that the caller can use and
// close without an account named CORP\svc existing.
BOOL WINAPI fake_logon(LPCSTR user, LPCSTR domain, LPCSTR password, DWORD type, DWORD provider, PHANDLE token) {
  ++g_logon.calls;
  g_logon.user = user;
  g_logon.domain = domain;
  g_logon.password = password;
  g_logon.type = type;
  g_logon.provider = provider;
  if (!g_logon.answer) return FALSE;
  return OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, token);
}
}  // namespace

TEST_F(BaseSettings, ServiceLogsOnWithTheStoredUserAndUnscrambledPassword) {
  write_ini("[Defaults]\r\nUsername=CORP\\svc\r\nPassword=" + vxh::scramble_logon_password("pw 1") + "\r\n");
  g_logon = {};
  HANDLE token = vxh::log_on_service_user(fake_logon);
  ASSERT_NE(token, nullptr);
  // Ends any impersonation the logon left on this thread, so later tests run under the process's
  // own identity.
  RevertToSelf();
  CloseHandle(token);
  EXPECT_EQ(g_logon.calls, 1);
  EXPECT_EQ(g_logon.user, "svc");
  EXPECT_EQ(g_logon.domain, "CORP");
  EXPECT_EQ(g_logon.password, "pw 1");
  EXPECT_EQ(g_logon.type, static_cast<DWORD>(LOGON32_LOGON_SERVICE));
  EXPECT_EQ(g_logon.provider, static_cast<DWORD>(LOGON32_PROVIDER_DEFAULT));
}

TEST_F(BaseSettings, ServiceWithoutUserOrWithFailedLogonRunsWithoutToken) {
  g_logon = {};
  EXPECT_EQ(vxh::log_on_service_user(fake_logon), nullptr);
  // With no user name stored, the logon function is not even tried.
  EXPECT_EQ(g_logon.calls, 0);

  write_ini("[Defaults]\r\nUsername=svc\r\nPassword=" + vxh::scramble_logon_password("wrong") + "\r\n");
  g_logon = {};
  // Set after the reset, which puts the answer back to TRUE.
  g_logon.answer = FALSE;
  vxtest::MessageBoxCatcher catcher;
  EXPECT_EQ(vxh::log_on_service_user(fake_logon), nullptr);
  EXPECT_EQ(g_logon.domain, "");
  ASSERT_EQ(catcher.boxes().size(), 1u);
  EXPECT_EQ(catcher.boxes()[0].caption, "Vexlanes Service");
  EXPECT_NE(catcher.boxes()[0].text.find("failed to logon"), std::string::npos);
  // "wrong" is the stored password here, so this checks that the message does not reveal it.
  EXPECT_EQ(catcher.boxes()[0].text.find("wrong"), std::string::npos);
}
