// Engine settings from the INI files. Texts are read into 200-character
// buffers and separators into two-character ones, so only the first
// character of a longer separator counts.
#include "settings_reader.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine_register.h"
#include "folders.h"
#include "http_client.h"
#include "ini_sections.h"
#include "quillan_ini.h"
#include "quillan_callbacks.h"
#include "text_field.h"
#include "title_cache.h"
#include "vx_ui.h"
#include "export_barrier.h"

namespace {

constexpr char kDefaults[] = "Defaults";
constexpr char kIntl[] = "intl";
constexpr int kMaxDnsTimeoutSeconds = 24 * 60 * 60;

IniSections base_ini() {
  char path[MAX_PATH];
  GetBaseIniFilePath(path);
  return IniSections(path);
}

std::string text(IniSections& ini, const char* section, const char* key, const char* default_value) {
  return ini.Get(section, key, default_value, 200);
}

bool begins_true(const std::string& text) {
  return !text.empty() && (text[0] == 't' || text[0] == 'T' || text[0] == '1');
}

void set_separator(char (&out)[2], IniSections& module, const char* module_key, const char* fallback) {
  char value[2] = "";
  CopyTextField(value, module.Get(kIntl, module_key, "", sizeof value));
  if (value[0] == '\0') GetProfileStringA(kIntl, module_key, fallback, value, sizeof value);
  memcpy(out, value, sizeof value);
}

}  // namespace

// One reading per file for each group of settings: key by key, each value
// would open the file again.
IniSections ModuleIniReading() {
  Engine_EnsureProgramFolder();  // a relative path would send the reading to the Windows folder
  char path[MAX_PATH];
  GetModuleIniPath(path);
  return IniSections(path);
}

void ReadRegistrationSettings(EngineSettings& s) {
  IniSections module = ModuleIniReading();
  ReadRegistrationSettings(s, module);
}

void ReadRegistrationSettings(EngineSettings& s, IniSections& module) {
  s.disableServerLookup = module.GetInt(kDefaults, "DisableServerLookup", 0);
  s.logFileReloadSize = module.GetInt(kDefaults, "LogFileReloadSize", 1000000);
  s.disableColdFusion = module.GetInt(kDefaults, "DisableColdFusion", 0);
  s.useHTMLTitleExtensions = module.GetInt(kDefaults, "UseHTMLTitleExtensions", 0);
  s.overrideIISHomePage = module.GetInt(kDefaults, "OverrideIISHomePage", 0);

  // The look-up code decides the mode from these at its start.
  s.forceSlowDNS = module.GetInt(kDefaults, "ForceSlowDNS", 0);
  s.forceFastDNS = module.GetInt(kDefaults, "ForceFastDNS", 0);
  s.maxDNSThreads = module.GetInt(kDefaults, "MaxDNSThreads", 0);
  int timeout = module.GetInt(kDefaults, "DNSTimeout", 25);
  if (timeout < 0) timeout = 0;
  if (timeout > kMaxDnsTimeoutSeconds) timeout = kMaxDnsTimeoutSeconds;
  s.dnsTimeoutMs = static_cast<DWORD>(timeout) * 1000;

  // An absent key keeps the size of the previous registration.
  uint32_t slots = static_cast<uint32_t>(module.GetInt(kDefaults, "DNSLookupQueueSize", static_cast<int>(s.dnsQueueSize)));
  if (slots < 2) slots = 2;
  if (slots > kMaxDnsQueueSize) slots = kMaxDnsQueueSize;
  s.dnsQueueSize = slots;
}

void ReadIntlSettings(EngineSettings& s) {
  IniSections module = ModuleIniReading();
  ReadIntlSettings(s, module);
}

void ReadIntlSettings(EngineSettings& s, IniSections& module) {
  // WIN.INI's [intl] is answered from the registry.
  s.systemDateOrder = static_cast<uint16_t>(GetProfileIntA(kIntl, "iDate", 0));
  GetProfileStringA(kIntl, "sDate", "/", s.systemDateSeparator, sizeof s.systemDateSeparator);
  GetProfileStringA(kIntl, "sTime", ":", s.systemTimeSeparator, sizeof s.systemTimeSeparator);

  int order = module.GetInt(kIntl, "iDate", 99);
  s.engineDateOrder = order == 99 ? s.systemDateOrder : static_cast<uint16_t>(order);
  set_separator(s.engineTimeSeparator, module, "sTime", ":");
  set_separator(s.engineDateSeparator, module, "sDate", "/");
}

void ReadOptionSettings(EngineSettings& s) {
  IniSections module = ModuleIniReading();
  IniSections base = base_ini();
  s.transferTimeout = atoi(text(module, kDefaults, "TransferTimeout", "30").c_str());
  s.proxyEnable = begins_true(text(base, kDefaults, "ProxyEnable", ""));
  CopyTextField(s.httpProxy, text(base, kDefaults, "HttpProxy", ""));
  s.proxyResolved = false;
  // Credentials the user removed must not be sent any more, so an empty
  // value clears the kept encoding. The value is in vx_ui's password form;
  // older files hold clear text, which the decryption passes through.
  std::string stored = text(base, kDefaults, "HttpProxyAuth", "");
  char auth[200] = "";
  if (!VXUI_DecryptPassword(stored.c_str(), auth, sizeof auth)) auth[0] = '\0';
  char encoded[sizeof s.httpProxyAuthBase64 + 4] = "";  // 4 * ceil(199 / 3) + 1 fits
  Base64Encode(auth, encoded);
  CopyTextField(s.httpProxyAuthBase64, encoded);
  SecureZeroMemory(auth, sizeof auth);
  SecureZeroMemory(encoded, sizeof encoded);

  std::string mode = text(module, kDefaults, "FTPDownload", "Detect");
  s.ftpDownloadMode = _stricmp(mode.c_str(), "Once") == 0 ? 2 : _stricmp(mode.c_str(), "Detect") == 0 ? 1 : 0;
  s.ftpPassive = begins_true(text(module, kDefaults, "FTPPassive", "0"));
  s.cookieEnable = atoi(text(module, "Cookie", "Enable", "1").c_str());
  s.cookieValidate = atoi(text(module, "Cookie", "Validate", "1").c_str());

  s.titleCacheSize = module.GetInt(kDefaults, "TitleCacheSize", 500);
  s.titleCacheLifespan = module.GetInt(kDefaults, "TitleCacheLifespan", 86400);
}

extern "C" QUILLAN_API WORD WINAPI RIR_NotifyIniFileChanged(WORD) try {
  // The cache is made again with the new size and lifespan.
  TitleCache_Save(Engine_DataFolder());
  ReadOptionSettings(Engine_Settings());
  TitleCache_Load(Engine_DataFolder());
  return 0;
} QUILLAN_BARRIER(0)
