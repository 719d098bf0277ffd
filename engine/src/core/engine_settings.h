// Engine-wide settings, read at registration from the module INI, the base
// INI and WIN.INI (registration code fills them; everything else only reads).
#pragma once

#include <windows.h>

#include <cstdint>

struct EngineSettings {
  int disableServerLookup = 0;        // [Defaults] DisableServerLookup
  long logFileReloadSize = 1000000;   // [Defaults] LogFileReloadSize, bytes
  int disableColdFusion = 0;          // [Defaults] DisableColdFusion
  int useHTMLTitleExtensions = 0;     // [Defaults] UseHTMLTitleExtensions
  int overrideIISHomePage = 0;        // [Defaults] OverrideIISHomePage
  int forceSlowDNS = 0;               // [Defaults] ForceSlowDNS
  int forceFastDNS = 0;               // [Defaults] ForceFastDNS
  int maxDNSThreads = 0;              // [Defaults] MaxDNSThreads
  DWORD dnsTimeoutMs = 25000;         // [Defaults] DNSTimeout, kept in milliseconds
  uint32_t dnsQueueSize = 2000;       // [Defaults] DNSLookupQueueSize; never below 2

  uint16_t systemDateOrder = 0;       // WIN.INI [intl] iDate
  char systemDateSeparator[2] = "/";  // WIN.INI [intl] sDate
  char systemTimeSeparator[2] = ":";  // WIN.INI [intl] sTime
  uint16_t engineDateOrder = 0;       // module INI [intl] iDate, 99 = WIN.INI's;
                                      // 0 month/day/year, 1 day/month/year, 2 year/month/day
  char engineTimeSeparator[2] = ":";  // module INI [intl] sTime, else WIN.INI's
  char engineDateSeparator[2] = "/";  // module INI [intl] sDate, else WIN.INI's

  int transferTimeout = 30;           // [Defaults] TransferTimeout, seconds
  int ftpDownloadMode = 1;            // [Defaults] FTPDownload: Once 2, Detect 1, else 0
  int ftpPassive = 0;                 // [Defaults] FTPPassive
  int cookieEnable = 1;               // [Cookie] Enable
  int cookieValidate = 1;             // [Cookie] Validate
  int titleCacheSize = 500;           // [Defaults] TitleCacheSize
  int titleCacheLifespan = 86400;     // [Defaults] TitleCacheLifespan, seconds

  int proxyEnable = 0;                // base INI [Defaults] ProxyEnable
  char httpProxy[200] = "";           // base INI [Defaults] HttpProxy
  bool proxyResolved = false;
  char httpProxyAuthBase64[400] = ""; // Base64 of base INI [Defaults] HttpProxyAuth
};

// The one settings block of the process.
EngineSettings& Engine_Settings();
