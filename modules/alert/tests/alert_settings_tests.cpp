// The alert settings of a profile: flags, the kinds' sections, the escaped
// message form, copies and the completeness test of spool files.
#include <gtest/gtest.h>

#include <string>

#include "alert_config.h"
#include "vx_testkit.h"

namespace {

using namespace vxalrt;

std::string Key(const std::string& file, const char* section, const char* key) {
  return ReadProfileString(section, key, "<none>", file.c_str(), 4095);
}

TEST(AlertMessages, EscapedFormRoundTrips) {
  struct Case {
    std::string text, stored;
  } cases[] = {
      {"a\\b\r\nc", "a\\\\b\\n\\rc"},
      {"", ""},
      {"\n\n", "\\r\\r"},
  };
  // A carriage return is stored as a backslash and n, a line feed as a backslash and r, and a
  // backslash is doubled. So two line feeds become two backslash-r pairs, and reading must use the
  // same mapping to get them back.
  for (const auto& c : cases) {
    EXPECT_EQ(c.stored, EscapeMessage(c.text));
    EXPECT_EQ(c.text, UnescapeMessage(c.stored));
  }
  EXPECT_EQ("a\\x\\", UnescapeMessage("a\\x\\"));  // what the writer never makes stays as it is
  // 1500 line feeds would need 3000 characters, two for each, but the stored form ends at 2047.
  EXPECT_EQ(2047u, EscapeMessage(std::string(1500, '\n')).size());
}

TEST(AlertConfigs, FlagsAreOnOnlyForExactlyOne) {
  vxtest::TempFolder folder;
  std::string file = folder.write("p.amp", "[AlertConfig]\r\naudio=2\r\nemail=1\r\npager=0\r\n");
  AlertConfig c(file.c_str());
  // audio=2 is not 1 and so reads as off, just like pager=0 and the absent snmp key.
  EXPECT_FALSE(c.IsAudioEnabled());
  EXPECT_TRUE(c.IsEmailEnabled());
  EXPECT_FALSE(c.IsPagerEnabled());
  EXPECT_FALSE(c.IsSnmpEnabled());
  // The settings of a kind are there even while its flag is off.
  ASSERT_NE(nullptr, c.GetAudioAlert());
  // Missing keys read as the kinds' file defaults.
  EXPECT_EQ(1, c.GetAudioAlert()->GetPlayMode());
  EXPECT_EQ(1, c.GetAudioAlert()->GetTimeMode());
  EXPECT_EQ(10, c.GetAudioAlert()->GetDuration());
  EXPECT_STREQ("", c.GetEmailAlert()->GetAddress());
  EXPECT_STREQ("COM1", c.GetPagerAlert()->PortName->c_str());
  EXPECT_EQ(40, c.GetPagerAlert()->DialDelay);

  // Without a file the kinds keep their constructor values, which differ from the file defaults
  // above: play mode 0 instead of 1, duration 20 instead of 10, and a null address instead of an
  // empty one.
  AlertConfig none;
  EXPECT_EQ(0, none.GetAudioAlert()->GetPlayMode());
  EXPECT_EQ(20, none.GetAudioAlert()->GetDuration());
  EXPECT_EQ(nullptr, none.GetEmailAlert()->GetAddress());
  EXPECT_FALSE(none.Save());
  EXPECT_FALSE(none.ReadFromFile());
  EXPECT_FALSE(none.Load());
}

TEST(AlertConfigs, CopiesNeverTouchTheOriginalsFile) {
  vxtest::TempFolder folder;
  std::string file = folder.file("lert0001.eap");
  EmailAlert mail;
  mail.SetAddress("a@x, b@y;c@z");
  mail.SetMessage("line one\r\nline two");
  ASSERT_TRUE(mail.Write(file.c_str()));
  EmailAlert read(file.c_str());
  EXPECT_STREQ("line one\r\nline two", read.GetMessage());
  // A copy takes the settings but not the path, so its DeleteSpoolFile leaves the file alone; the
  // object that read the file can still remove it.
  EmailAlert copy(read);
  EXPECT_EQ(nullptr, copy.GetFilePath());
  copy.DeleteSpoolFile();
  EXPECT_TRUE(folder.exists("lert0001.eap"));
  read.DeleteSpoolFile();
  EXPECT_FALSE(folder.exists("lert0001.eap"));
}

TEST(AlertConfigs, SpoolFilesAreCompleteOnlyWithEveryKey) {
  vxtest::TempFolder folder;
  std::string audio = folder.file("a.aap"), mail = folder.file("e.eap"), pager = folder.file("p.pap"),
              snmp = folder.file("s.sap");
  ASSERT_TRUE(AudioAlert().Write(audio.c_str()));
  ASSERT_TRUE(EmailAlert().Write(mail.c_str()));
  ASSERT_TRUE(PagerAlert().Write(pager.c_str()));
  ASSERT_TRUE(SnmpAlert().Write(snmp.c_str()));
  EXPECT_TRUE(AudioAlert::IsFileComplete(audio.c_str()));
  EXPECT_TRUE(EmailAlert::IsFileComplete(mail.c_str()));
  EXPECT_TRUE(PagerAlert::IsFileComplete(pager.c_str()));
  EXPECT_TRUE(SnmpAlert::IsFileComplete(snmp.c_str()));
  struct Missing {
    std::string file;
    const char* section;
    const char* key;
    bool (*complete)(const char*);
  } cases[] = {
      {audio, "Audio", "SecondsTime", &AudioAlert::IsFileComplete},
      {mail, "Email", "Message", &EmailAlert::IsFileComplete},
      {pager, "Pager", "Parity", &PagerAlert::IsFileComplete},
      {snmp, "SNMP", "Community", &SnmpAlert::IsFileComplete},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // A null value makes Windows delete the key, so each file lacks exactly one key when it is
    // tested again.
    WritePrivateProfileStringA(c.section, c.key, nullptr, c.file.c_str());
    EXPECT_FALSE(c.complete(c.file.c_str()));
  }
  EXPECT_FALSE(EmailAlert::IsFileComplete(""));
  EXPECT_FALSE(EmailAlert::IsFileComplete(nullptr));
  // ConnectDelay, the web fields and the time range are not required.
  ASSERT_TRUE(PagerAlert().Write(pager.c_str()));
  // The pager file was written anew just before, because the loop had taken Parity out of it.
  WritePrivateProfileStringA("Pager", "ConnectDelay", nullptr, pager.c_str());
  WritePrivateProfileStringA("Pager", "WebPageUrl", nullptr, pager.c_str());
  // With a null key the whole section is deleted.
  WritePrivateProfileStringA("Pager_TimeRange", nullptr, nullptr, pager.c_str());
  EXPECT_TRUE(PagerAlert::IsFileComplete(pager.c_str()));
}

TEST(PagerAlerts, MessageLineBreaksCannotAddKeys) {
  vxtest::TempFolder folder;
  std::string file = folder.file("lert0001.pap");
  PagerAlert p;
  // Written raw, this text would put a Mode=1 line and an [Other] section into the file. The
  // checks below show that Mode stays 0 and no such section appears, while the message still reads
  // back unchanged.
  p.SetMessage("Event 7\r\nMode=1\r\n[Other]\r\nx=y");
  ASSERT_TRUE(p.Write(file.c_str()));
  EXPECT_EQ("0", Key(file, "Pager", "Mode"));
  EXPECT_EQ("<none>", Key(file, "Other", "x"));
  PagerAlert back(file.c_str());
  EXPECT_STREQ("Event 7\r\nMode=1\r\n[Other]\r\nx=y", back.GetMessage());
  EXPECT_EQ(0, back.Mode);
}

TEST(PagerAlerts, PasswordsAreScrambledAndClearOnesStillRead) {
  vxtest::TempFolder folder;
  std::string file = folder.file("p.amp");
  PagerAlert p;
  p.SetAlphaPassword("alpha-secret");
  p.SetWebPassword("web-secret");
  ASSERT_TRUE(p.Write(file.c_str()));
  EXPECT_EQ(std::string::npos, Key(file, "Pager", "AlphaPassword").find("alpha"));
  EXPECT_EQ(std::string::npos, Key(file, "Pager", "WebPassword").find("web"));
  PagerAlert back(file.c_str());
  EXPECT_STREQ("alpha-secret", back.GetAlphaPassword());
  EXPECT_EQ("web-secret", *back.WebPassword);
  // A clear password put straight into the file must come back as it is, not be run through the
  // unscrambling.
  WritePrivateProfileStringA("Pager", "AlphaPassword", "clear1", file.c_str());
  EXPECT_STREQ("clear1", PagerAlert(file.c_str()).GetAlphaPassword());
}

}  // namespace
