// The proxy engine's REPORT.INI keys: the return codes of proxy traffic
// (with the network errors a proxy reports as statuses), the web engine's
// generic, address-type, suffix, legend and [intl] rows, and the cache-result
// texts. A missing language file is no error: the module's REPORT.INI holds
// its texts itself.
#include "engine_hooks.h"
#include "report_language.h"

namespace {

// Real reason phrases, as the web engine's, so both engines name a status
// alike.
const LanguageKeyRow kProxyReturnCodeRows[30] = {
    {"200", "200 OK"},
    {"201", "201 Created"},
    {"202", "202 Accepted"},
    {"203", "203 Non-Authoritative Information"},
    {"204", "204 No Content"},
    {"205", "205 Reset Content"},
    {"300", "300 Multiple Choices"},
    {"301", "301 Moved Permanently"},
    {"302", "302 Found"},
    {"303", "303 See Other"},
    {"304", "304 Not Modified"},
    {"400", "400 Bad Request"},
    {"401", "401 Unauthorized"},
    {"402", "402 Payment Required"},
    {"403", "403 Forbidden"},
    {"404", "404 Not Found"},
    {"405", "405 Method Not Allowed"},
    {"406", "406 Not Acceptable"},
    {"407", "407 Proxy Authentication Required"},
    {"500", "500 Internal Server Error"},
    {"501", "501 Not Implemented"},
    {"502", "502 Bad Gateway"},
    {"503", "503 Service Unavailable"},
    {"504", "504 Gateway Timeout"},
    {"505", "505 HTTP Version Not Supported"},
    {"1000", "1000 Connection Timed Out"},
    {"10061", "10061 Connection Refused By Destination"},
    {"10065", "10065 Host Unreachable"},
    {"11001", "11001 Host Not Found"},
    {"UK", "%03d Incomplete / Undefined"},
};

const LanguageKeyRow kProxyDetailedRows[15] = {
    {"NoDetails", "Detailed status not available"},
    {"FromInetCachedNew", "From the Internet, then cached (new)"},
    {"FromInetCachedOld", "From the Internet, then cached (updated file)"},
    {"FromCacheVerified", "From the Cache, verified by remote server"},
    {"FromCacheNotVerified", "From the Cache, without verification"},
    {"NotCacheable", "Resource not cacheable"},
    {"CacheWriteAborted", "Cache write aborted"},
    {"Member", "Returned from array member cache"},
    {"Upstream", "Returned from upstream cache"},
    {"FromCacheNoDetails", "From the Cache, no details"},
    {"Begin", "Successful Connection"},
    {"Rejected", "Connection rejected by Proxy Server"},
    {"NormalTerm", "Normal connection termination"},
    {"AbortedTerm", "Abortive connection termination"},
    {"FromInetNoDetails", "From the Internet, no details"},
};

const LanguageKeyRow kProxySummaryRows[4] = {
    {"Unknown", "Unknown"},
    {"FromInet", "From the Internet"},
    {"FromCache", "From the Cache"},
    {"CacheError", "Cache Error"},
};

static_assert(sizeof kProxyReturnCodeRows / sizeof *kProxyReturnCodeRows <= kReturnCodeSlots);

}  // namespace

const ReportLanguageKeys& EngineHook_ReportLanguageKeys() {
  // [Generic] without the web engine's NoExtension row: the proxy's five.
  static const ReportLanguageKeys keys{
      {kProxyReturnCodeRows, 30}, {kGenericRows, 5}, {kIpTypeRows, 4},        {kSuffixRows, 9},
      {kLegendRows, 9},           {kIntlRows, 4},    {kProxyDetailedRows, 15}, {kProxySummaryRows, 4},
      true,
  };
  return keys;
}
