// Engine settings from the INI files. Texts are read into 200-character
// buffers and separators into two-character ones, so only the first
// character of a longer separator counts.
#include "settings_reader.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine_register.h"
#include "http_client.h"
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

int module_int(const char* section, const char* key, int default_value) {
  return GetModuleProfileInt(section, key, default_value);
}

std::string module_text(const char* section, const char* key, const char* default_value) {
  char text[200];
  GetModuleProfileString(section, key, default_value, text, sizeof text);
  return text;
}

std::string base_text(const char* section, const char* key, const char* default_value) {
  char text[200];
  GetBaseProfileString(section, key, default_value, text, sizeof text);
  return text;
}

bool begins_true(const std::string& text) {
  return !text.empty() && (text[0] == 't' || text[0] == 'T' || text[0] == '1');
}

void set_separator(char (&out)[2], const char* module_key, const char* fallback) {
  char value[2] = "";
  GetModuleProfileString(kIntl, module_key, "", value, sizeof value);
  if (value[0] == '\0') GetProfileStringA(kIntl, module_key, fallback, value, sizeof value);
  memcpy(out, value, sizeof value);
}

}  // namespace

void ReadRegistrationSettings(EngineSettings& s) {
  s.disableServerLookup = module_int(kDefaults, "DisableServerLookup", 0);
  s.logFileReloadSize = module_int(kDefaults, "LogFileReloadSize", 1000000);
  s.disableColdFusion = module_int(kDefaults, "DisableColdFusion", 0);
  s.useHTMLTitleExtensions = module_int(kDefaults, "UseHTMLTitleExtensions", 0);
  s.overrideIISHomePage = module_int(kDefaults, "OverrideIISHomePage", 0);

  // The look-up code decides the mode from these at its start.
  s.forceSlowDNS = module_int(kDefaults, "ForceSlowDNS", 0);
  s.forceFastDNS = module_int(kDefaults, "ForceFastDNS", 0);
  s.maxDNSThreads = module_int(kDefaults, "MaxDNSThreads", 0);
  int timeout = module_int(kDefaults, "DNSTimeout", 25);
  if (timeout < 0) timeout = 0;
  if (timeout > kMaxDnsTimeoutSeconds) timeout = kMaxDnsTimeoutSeconds;
  s.dnsTimeoutMs = static_cast<DWORD>(timeout) * 1000;

  // An absent key keeps the size of the previous registration.
  uint32_t slots = static_cast<uint32_t>(module_int(kDefaults, "DNSLookupQueueSize", static_cast<int>(s.dnsQueueSize)));
  if (slots < 2) slots = 2;
  if (slots > kMaxDnsQueueSize) slots = kMaxDnsQueueSize;
  s.dnsQueueSize = slots;
}

void ReadIntlSettings(EngineSettings& s) {
  s.systemDateOrder = static_cast<uint16_t>(GetProfileIntA(kIntl, "iDate", 0));
  GetProfileStringA(kIntl, "sDate", "/", s.systemDateSeparator, sizeof s.systemDateSeparator);
  GetProfileStringA(kIntl, "sTime", ":", s.systemTimeSeparator, sizeof s.systemTimeSeparator);

  int order = module_int(kIntl, "iDate", 99);
  s.engineDateOrder = order == 99 ? s.systemDateOrder : static_cast<uint16_t>(order);
  set_separator(s.engineTimeSeparator, "sTime", ":");
  set_separator(s.engineDateSeparator, "sDate", "/");
}

void ReadOptionSettings(EngineSettings& s) {
  s.transferTimeout = atoi(module_text(kDefaults, "TransferTimeout", "30").c_str());
  s.proxyEnable = begins_true(base_text(kDefaults, "ProxyEnable", ""));
  CopyTextField(s.httpProxy, base_text(kDefaults, "HttpProxy", ""));
  s.proxyResolved = false;
  // Credentials the user removed must not be sent any more, so an empty
  // value clears the kept encoding. The value is in vx_ui's password form;
  // older files hold clear text, which the decryption passes through.
  std::string stored = base_text(kDefaults, "HttpProxyAuth", "");
  char auth[200] = "";
  if (!VXUI_DecryptPassword(stored.c_str(), auth, sizeof auth)) auth[0] = '\0';
  char encoded[sizeof s.httpProxyAuthBase64 + 4] = "";  // 4 * ceil(199 / 3) + 1 fits
  Base64Encode(auth, encoded);
  CopyTextField(s.httpProxyAuthBase64, encoded);
  SecureZeroMemory(auth, sizeof auth);
  SecureZeroMemory(encoded, sizeof encoded);

  std::string mode = module_text(kDefaults, "FTPDownload", "Detect");
  s.ftpDownloadMode = _stricmp(mode.c_str(), "Once") == 0 ? 2 : _stricmp(mode.c_str(), "Detect") == 0 ? 1 : 0;
  s.ftpPassive = begins_true(module_text(kDefaults, "FTPPassive", "0"));
  s.cookieEnable = atoi(module_text("Cookie", "Enable", "1").c_str());
  s.cookieValidate = atoi(module_text("Cookie", "Validate", "1").c_str());

  s.titleCacheSize = module_int(kDefaults, "TitleCacheSize", 500);
  s.titleCacheLifespan = module_int(kDefaults, "TitleCacheLifespan", 86400);
}

extern "C" QUILLAN_API WORD WINAPI RIR_NotifyIniFileChanged(WORD) try {
  // The cache is made again with the new size and lifespan.
  TitleCache_Save(Engine_DataFolder());
  ReadOptionSettings(Engine_Settings());
  TitleCache_Load(Engine_DataFolder());
  return 0;
} QUILLAN_BARRIER(0)
