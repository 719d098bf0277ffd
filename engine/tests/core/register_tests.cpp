// Settings, engine texts, folders and the registration life cycle, checked
// on the engine's internal state. Registrations count per process, so every
// registration happens in the one life-cycle test.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "dns_queue.h"
#include "engine_register.h"
#include "engine_settings.h"
#include "engine_text_cache.h"
#include "engine_texts.h"
#include "file64.h"
#include "folders.h"
#include "quillan_ini.h"
#include "quillan_register.h"
#include "settings_reader.h"
#include "system_info.h"
#include "engine_fixture.h"
#include "vx_testkit.h"
#include "vx_ui.h"

namespace {

// A module without resources, to show which texts come from the cache.
class NoTexts {
 public:
  // The result may be null when the DLL does not load, so tests assert get() before use. The
  // engine must be pointed back at a loaded module before this object goes, because the destructor
  // unloads the library.
  NoTexts() : module_(LoadLibraryA((enginetest::ExeFolder() + "fake_ftp\\FTP4W32.DLL").c_str())) {}
  ~NoTexts() { FreeLibrary(module_); }
  HINSTANCE get() const { return module_; }

 private:
  HMODULE module_;
};

// A temporary program folder with an empty module folder and no FTP
// library, and the INI files a test writes there.
class ProgramFolder {
 public:
  // A null value deletes the key, which the profile API treats differently from an empty value;
  // tests use both to tell absent from blank.
  void module_ini(const char* section, const char* key, const char* value) {
    WritePrivateProfileStringA(section, key, value, folder.file("vxm_log\\vxm_log.ini").c_str());
  }
  void base_ini(const char* section, const char* key, const char* value) {
    WritePrivateProfileStringA(section, key, value, folder.file("vexlane.ini").c_str());
  }
  enginetest::ProgramFolder folder{enginetest::FtpLibrary::Absent};
};

// Sets WIN.INI [intl] keys for a test and puts the old values back.
class WinIniIntl {
 public:
  // Newest first: a key set twice gets back what it had before the first.
  ~WinIniIntl() {
    // A saved nullopt becomes a null pointer here, which removes the key again instead of leaving
    // it blank. With iDate set to 1 and then 2, the undo writes 1 first and the original value
    // last.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
      WriteProfileStringA("intl", it->first.c_str(), it->second ? it->second->c_str() : nullptr);
  }
  void set(const char* key, const char* value) {
    char text[64];
    // The default "\x01" stands for a missing key: getting it back means there was nothing to
    // read, while an empty result means the key exists but is blank.
    GetProfileStringA("intl", key, "\x01", text, sizeof text);
    saved_.push_back({key, strcmp(text, "\x01") == 0 ? std::nullopt : std::optional<std::string>(text)});
    WriteProfileStringA("intl", key, value);
  }

 private:
  // One entry per call of set, in call order, duplicates included; nullopt marks a key that did
  // not exist.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(EngineSettingsRead, AbsentKeysTakeTheDefaults) {
  ProgramFolder p;
  EngineSettings s;
  s.dnsQueueSize = 777;  // kept from an earlier registration
  ReadRegistrationSettings(s);
  ReadOptionSettings(s);
  EXPECT_EQ(s.disableServerLookup, 0);
  EXPECT_EQ(s.logFileReloadSize, 1000000);
  // The field holds milliseconds while the INI key is in seconds, so the default equals a
  // DNSTimeout of 25.
  EXPECT_EQ(s.dnsTimeoutMs, 25000u);
  // An absent queue key leaves the field as it was, so a reader that wrote a default here would
  // lose the 777.
  EXPECT_EQ(s.dnsQueueSize, 777u);
  EXPECT_EQ(s.transferTimeout, 30);
  EXPECT_EQ(s.ftpDownloadMode, 1);
  EXPECT_EQ(s.ftpPassive, 0);
  EXPECT_EQ(s.cookieEnable, 1);
  EXPECT_EQ(s.cookieValidate, 1);
  EXPECT_EQ(s.titleCacheSize, 500);
  EXPECT_EQ(s.titleCacheLifespan, 86400);
  EXPECT_EQ(s.proxyEnable, 0);
  EXPECT_STREQ(s.httpProxy, "");
}

TEST(EngineSettingsRead, ValuesAreReadAndClamped) {
  ProgramFolder p;
  struct Case {
    const char* value;
    // The lower bound is 2 and the upper is kMaxDnsQueueSize. A negative number lands on the upper
    // bound, not the lower, and text that is no number gets 2, just as "0" does.
    uint32_t slots;
  } queue[] = {{"0", 2}, {"1", 2}, {"2", 2}, {"5", 5}, {"-3", kMaxDnsQueueSize}, {"999999999", kMaxDnsQueueSize},
               {"abc", 2}};
  for (const auto& c : queue) {
    p.module_ini("Defaults", "DNSLookupQueueSize", c.value);
    // A fresh object for each case, since a queue size left from the previous round could
    // otherwise pass for a value just read.
    EngineSettings s;
    ReadRegistrationSettings(s);
    EXPECT_EQ(s.dnsQueueSize, c.slots) << c.value;
  }
  p.module_ini("Defaults", "DNSTimeout", "7");
  p.module_ini("Defaults", "LogFileReloadSize", "4096");
  p.module_ini("defaults", "disableserverlookup", "1");  // names match without case
  EngineSettings s;
  ReadRegistrationSettings(s);
  // The 7 seconds from the INI are multiplied by 1000.
  EXPECT_EQ(s.dnsTimeoutMs, 7000u);
  EXPECT_EQ(s.logFileReloadSize, 4096);
  EXPECT_EQ(s.disableServerLookup, 1);
}

TEST(EngineSettingsRead, FtpModesAndFlagTexts) {
  ProgramFolder p;
  struct Mode {
    const char* text;
    // An empty value gives mode 0, whereas an absent key gives mode 1, as the defaults test
    // expects. Case does not matter.
    int mode;
  } modes[] = {{"Once", 2}, {"once", 2}, {"ONCE", 2}, {"Detect", 1}, {"detect", 1}, {"Always", 0}, {"", 0}};
  for (const auto& m : modes) {
    p.module_ini("Defaults", "FTPDownload", m.text);
    EngineSettings s;
    ReadOptionSettings(s);
    EXPECT_EQ(s.ftpDownloadMode, m.mode) << m.text;
  }
  struct Flag {
    const char* text;
    // "yes" does not switch a flag on; of these texts, "True", "t" and "1" do.
    int on;
  } flags[] = {{"True", 1}, {"t", 1}, {"1", 1}, {"yes", 0}, {"0", 0}, {"false", 0}};
  for (const auto& f : flags) {
    p.module_ini("Defaults", "FTPPassive", f.text);
    // The two flags live in different INI files but must follow the same rule for their text, so
    // each case writes both.
    p.base_ini("Defaults", "ProxyEnable", f.text);
    EngineSettings s;
    ReadOptionSettings(s);
    EXPECT_EQ(s.ftpPassive, f.on) << f.text;
    EXPECT_EQ(s.proxyEnable, f.on) << f.text;
  }
}

TEST(EngineSettingsRead, ProxySettingsComeFromTheBaseIni) {
  ProgramFolder p;
  // A value of 300 characters is cut to 199 instead of being refused.
  p.base_ini("Defaults", "HttpProxy", std::string(300, 'p').c_str());
  p.base_ini("Defaults", "HttpProxyAuth", "user:pass");
  EngineSettings s;
  // Set beforehand to show that reading the options clears it, so a proxy resolved under the old
  // settings does not count as resolved under the new ones.
  s.proxyResolved = true;
  ReadOptionSettings(s);
  EXPECT_EQ(strlen(s.httpProxy), 199u);
  EXPECT_FALSE(s.proxyResolved);
  EXPECT_STREQ(s.httpProxyAuthBase64, "dXNlcjpwYXNz");
  char stored[100];
  // The key may hold plain text or the form made by VXUI_EncryptPassword; both must end in the
  // same Base64.
  ASSERT_TRUE(VXUI_EncryptPassword("user:pass", stored, sizeof stored));
  p.base_ini("Defaults", "HttpProxyAuth", stored);
  ReadOptionSettings(s);
  EXPECT_STREQ(s.httpProxyAuthBase64, "dXNlcjpwYXNz");
  // A short plain text is encoded as it stands: two bytes give three characters and one "=" of
  // padding.
  p.base_ini("Defaults", "HttpProxyAuth", "ab");
  ReadOptionSettings(s);
  EXPECT_STREQ(s.httpProxyAuthBase64, "YWI=");
  // Removed credentials are not sent any more.
  p.base_ini("Defaults", "HttpProxyAuth", nullptr);
  ReadOptionSettings(s);
  EXPECT_STREQ(s.httpProxyAuthBase64, "");
}

TEST(EngineSettingsRead, DateConventionsFallBackToWinIni) {
  ProgramFolder p;
  WinIniIntl win;
  // Fixed values in WIN.INI make the fallback results independent of the user's regional settings.
  win.set("iDate", "2");
  win.set("sDate", ".");
  win.set("sTime", ";");

  struct Order {
    const char* module;  // null: absent
    // 0 and 1 from the module's INI win over WIN.INI, while an absent key and the out-of-range 99
    // both fall back to the 2 set above. The system order stays 2 in each case.
    uint16_t order;
  } orders[] = {{nullptr, 2}, {"99", 2}, {"1", 1}, {"0", 0}};
  for (const auto& o : orders) {
    p.module_ini("intl", "iDate", o.module);
    EngineSettings s;
    ReadIntlSettings(s);
    EXPECT_EQ(s.systemDateOrder, 2);
    EXPECT_EQ(s.engineDateOrder, o.order) << (o.module ? o.module : "absent");
  }

  p.module_ini("intl", "sDate", "-");
  p.module_ini("intl", "sTime", "h.m");  // only the first character counts
  EngineSettings s;
  ReadIntlSettings(s);
  EXPECT_STREQ(s.engineDateSeparator, "-");
  EXPECT_STREQ(s.engineTimeSeparator, "h");
  EXPECT_STREQ(s.systemDateSeparator, ".");
  EXPECT_STREQ(s.systemTimeSeparator, ";");

  // A blank separator falls back to WIN.INI just as an absent one does. The same settings object
  // is read again, so the earlier "-" and "h" must be overwritten.
  p.module_ini("intl", "sDate", "");
  p.module_ini("intl", "sTime", nullptr);
  ReadIntlSettings(s);
  EXPECT_STREQ(s.engineDateSeparator, ".");
  EXPECT_STREQ(s.engineTimeSeparator, ";");

  // With the keys gone from WIN.INI as well, the last step of the fallback gives "/" and ":" for
  // both the system and the engine fields.
  win.set("sDate", nullptr);
  win.set("sTime", nullptr);
  ReadIntlSettings(s);
  EXPECT_STREQ(s.engineDateSeparator, "/");
  EXPECT_STREQ(s.engineTimeSeparator, ":");
  EXPECT_STREQ(s.systemDateSeparator, "/");
  EXPECT_STREQ(s.systemTimeSeparator, ":");
}

TEST(EngineTexts, StringsAndTextResourcesAreKeptUntilCleared) {
  Engine_SetResourceInstance(GetModuleHandleA(nullptr));
  const char* first = LoadEngineString(5520);
  EXPECT_STREQ(first, "First cached text");
  // This compares pointers, not characters: a second request must return the very same kept text.
  EXPECT_EQ(LoadEngineString(5520), first);
  EXPECT_STREQ(LoadEngineString(5766), "(no referrer)");
  EXPECT_EQ(LoadEngineString(5766), LoadEngineString(5766));

  const char* options = LoadEngineTextResource(5500);
  // The text is 27 characters long and sizeof counts 28, so the checks below look at bytes 27 and
  // 28: the kept copy ends in two zero bytes.
  const char expected[] = "first option\r\nsecond option";
  EXPECT_EQ(memcmp(options, expected, sizeof expected - 1), 0);
  EXPECT_EQ(options[sizeof expected - 1], '\0');
  EXPECT_EQ(options[sizeof expected], '\0');

  // With no resources left, only the kept texts can still be found.
  NoTexts none;
  ASSERT_NE(none.get(), nullptr);
  // Changing the module alone does not drop texts already found; the lookup after
  // Engine_ClearTextCache is the one that fails.
  Engine_SetResourceInstance(none.get());
  EXPECT_STREQ(LoadEngineString(5520), "First cached text");
  Engine_ClearTextCache();
  EXPECT_STREQ(LoadEngineString(5520), "String Not Found!");
  // The miss just above must not stick: the same id is found again after the module changes,
  // without another clear.
  Engine_SetResourceInstance(GetModuleHandleA(nullptr));
  EXPECT_STREQ(LoadEngineString(5520), "First cached text");
  Engine_ClearTextCache();
}

TEST(EngineTexts, MissingTextsAreAskedAgainWhenTheResourcesChange) {
  Engine_SetResourceInstance(GetModuleHandleA(nullptr));
  // 5521 is asked twice so that the answer to a repeated miss is checked too.
  for (UINT id : {5521u, 5521u, 5767u, 4000u}) EXPECT_STREQ(LoadEngineString(id), "String Not Found!") << id;
  EXPECT_STREQ(LoadEngineTextResource(5501), "String Not Found!");
  EXPECT_STREQ(LoadEngineTextResource(5501), "String Not Found!");

  // A text missed under one set of resources is found under the next.
  NoTexts none;
  ASSERT_NE(none.get(), nullptr);
  // Clearing first makes sure that 5766 is not answered from a text kept earlier, which would hide
  // the miss wanted here.
  Engine_ClearTextCache();
  Engine_SetResourceInstance(none.get());
  EXPECT_STREQ(LoadEngineString(5766), "String Not Found!");
  EXPECT_STREQ(LoadEngineString(5766), "String Not Found!");
  Engine_SetResourceInstance(GetModuleHandleA(nullptr));
  EXPECT_STREQ(LoadEngineString(5766), "(no referrer)");
  Engine_ClearTextCache();
}

TEST(EngineFolders, SessionFoldersClimbFromTheDataFolder) {
  struct Case {
    const char* data;
    const char* parent;
    // Each step up cuts the last folder name and keeps the backslash before it. Above the root
    // "C:\\" only "C:" remains, and a path with no further backslash gives empty strings, not an
    // error.
    const char* grandparent;
  } cases[] = {
      {"C:\\Vexlane\\vxm_log\\datfiles\\", "C:\\Vexlane\\vxm_log\\", "C:\\Vexlane\\"},
      {"C:\\datfiles\\", "C:\\", "C:"},
      {"datfiles\\", "", ""},
  };
  for (const auto& c : cases) {
    SessionFolders f = Engine_SessionFolders(c.data);
    EXPECT_EQ(f.data, c.data);
    EXPECT_EQ(f.parent, c.parent) << c.data;
    EXPECT_EQ(f.grandparent, c.grandparent) << c.data;
  }
}

TEST(EngineFiles, SixtyFourBitPositionsAndSizes) {
  // On a bad handle the two helpers fail differently: the size comes back as 65535, the seek as
  // -1.
  EXPECT_EQ(GetFileSize64(INVALID_HANDLE_VALUE), 65535);
  EXPECT_EQ(SeekFile64(INVALID_HANDLE_VALUE, 0, 0, FILE_BEGIN), -1);

  vxtest::TempFolder t;
  std::string path = t.write("a.bin", std::string(10, 'x'));
  HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetFileSize64(f), 10);
  // A position whose low half is all ones is a valid answer.
  EXPECT_EQ(SeekFile64(f, 0xFFFFFFFFu, 0, FILE_BEGIN), 0xFFFFFFFFll);
  // The third argument is the high half: 1 * 2^32 + 5 is 0x100000005. Seeking past the end of a
  // 10-byte file is allowed, but a high half of -2 points before its start and fails.
  EXPECT_EQ(SeekFile64(f, 5, 1, FILE_BEGIN), 0x100000005ll);
  EXPECT_EQ(SeekFile64(f, 0, -2, FILE_BEGIN), -1);
  CloseHandle(f);

  auto* block = static_cast<unsigned char*>(AllocZeroed(64));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(block[i], 0);
  // The block is released to the process heap, so AllocZeroed has to allocate from that heap.
  HeapFree(GetProcessHeap(), 0, block);
}

TEST(EngineSystem, AddressesNeedWinsockBound) {
  // With no addresses to report, the call returns 0 and must leave the caller's slots untouched.
  char slots[2][40] = {"kept", "kept"};
  EXPECT_EQ(GetMachineIPAddresses(slots[0], 2), 0);
  EXPECT_STREQ(slots[0], "kept");
  DWORD platform = 0, major = 0;
  // The function hands back its second argument, so the pointer itself is compared.
  EXPECT_EQ(GetOSInfo(&platform, &major), &major);
  EXPECT_EQ(platform, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
  EXPECT_GE(major, 5u);
}

// Both callbacks do nothing; their addresses differ, which lets the life-cycle test see which one
// the engine holds.
void WINAPI show_nothing(HWND, const char*, const char*, UINT, UINT, BOOL) {}
void WINAPI show_other(HWND, const char*, const char*, UINT, UINT, BOOL) {}

// The only test that registers: three clients at once at most.
TEST(EngineRegistration, LifeCycle) {
  ProgramFolder p;
  WinIniIntl win;
  win.set("iDate", "1");
  // Below the minimum on purpose: the registration must end with a queue of 2 slots.
  p.module_ini("Defaults", "DNSLookupQueueSize", "1");
  p.module_ini("intl", "sDate", "-");
  std::string data = p.folder.path() + "\\vxm_log\\datfiles\\";
  HINSTANCE texts = GetModuleHandleA(nullptr);

  // The return value is the client's place, counted from 0, and RIR_DeRegister takes the same
  // number.
  ASSERT_EQ(RIR_Register(data.c_str(), 60, 17742, nullptr, nullptr, texts, nullptr, show_nothing), 0);
  EXPECT_EQ(DnsQueue_Size(), 2u);
  EXPECT_NE(DnsQueue_Slots(), nullptr);
  EXPECT_EQ(Engine_Settings().engineDateOrder, 1);
  EXPECT_STREQ(Engine_Settings().engineDateSeparator, "-");
  EXPECT_EQ(Engine_DataFolder(), data);
  EXPECT_EQ(Engine_FixedTexts().none, "Nothing");
  EXPECT_EQ(Engine_FixedTexts().numericIP, "Numeric address");
  EXPECT_EQ(Engine_FixedTexts().unknown, "Not known");

  // Date conventions are read at the first registration only; the queue at
  // every one.
  win.set("iDate", "2");
  p.module_ini("Defaults", "DNSLookupQueueSize", "40");
  ASSERT_EQ(RIR_Register(data.c_str(), 60, 17742, nullptr, nullptr, texts, nullptr, show_nothing), 1);
  EXPECT_EQ(DnsQueue_Size(), 40u);
  // Reading the conventions again would give 2 here, because WIN.INI has changed and the module's
  // INI has no iDate.
  EXPECT_EQ(Engine_Settings().engineDateOrder, 1);

  // Deregistration releases engine-wide resources. A client library that
  // lacks the three fixed texts leaves the engine's own in their place,
  // and the texts fill again on demand.
  RIR_DeRegister(1);
  // The queue is gone although client 0 is still registered; the next registration builds it again
  // and reuses place 1.
  EXPECT_EQ(DnsQueue_Size(), 0u);
  NoTexts none;
  ASSERT_EQ(RIR_Register(data.c_str(), 60, 17742, nullptr, nullptr, none.get(), nullptr, show_nothing), 1);
  EXPECT_EQ(Engine_FixedTexts().numericIP, "Numeric IP");
  EXPECT_EQ(Engine_FixedTexts().none, "None");
  EXPECT_EQ(Engine_FixedTexts().unknown, "Unknown");
  EXPECT_STREQ(LoadEngineString(5615), "String Not Found!");
  // Registration left the engine on the module without texts. Switching back lets 5615 be found
  // despite the miss just before.
  Engine_SetResourceInstance(texts);
  EXPECT_STREQ(LoadEngineString(5615), "Nothing");

  // A fourth client at once is refused and changes nothing.
  ASSERT_EQ(RIR_Register(data.c_str(), 60, 17742, nullptr, nullptr, texts, nullptr, show_nothing), 2);
  // Both keys change after the third registration, so a refused call that still read the INI would
  // show up as 90 slots or a set flag.
  p.module_ini("Defaults", "DNSLookupQueueSize", "90");
  p.module_ini("Defaults", "DisableServerLookup", "1");
  // Comparing this pointer afterwards also catches a queue that was rebuilt at the same size.
  DNSFifoEntry* slots = DnsQueue_Slots();
  // Folder, resource module and callback all differ from those in use, so any of them taken over
  // by the refused call is noticed below.
  EXPECT_EQ(RIR_Register("C:\\elsewhere\\", 60, 1, nullptr, nullptr, nullptr, nullptr, show_other), -1);
  EXPECT_EQ(DnsQueue_Size(), 40u);
  EXPECT_EQ(DnsQueue_Slots(), slots);
  EXPECT_EQ(Engine_Settings().disableServerLookup, 0);
  EXPECT_EQ(glpfnDisplayReportError, &show_nothing);
  EXPECT_EQ(Engine_DataFolder(), data);
  EXPECT_EQ(Engine_ResourceInstance(), texts);

  // Option settings are read when the module says they changed.
  p.module_ini("Defaults", "FTPDownload", "once");
  p.module_ini("Defaults", "TransferTimeout", "12");
  // The clients are already registered, so these values can reach the settings without a new
  // registration.
  EXPECT_EQ(RIR_NotifyIniFileChanged(0), 0);
  EXPECT_EQ(Engine_Settings().ftpDownloadMode, 2);
  EXPECT_EQ(Engine_Settings().transferTimeout, 12);

  // Every client's place comes back with its deregistration.
  for (short i : {0, 1, 2}) RIR_DeRegister(i);
  EXPECT_EQ(RIR_Register(data.c_str(), 60, 17742, nullptr, nullptr, texts, nullptr, show_nothing), 0);
  // Gives the last place back so that the process ends the test with no client registered.
  RIR_DeRegister(0);
}

}  // namespace
