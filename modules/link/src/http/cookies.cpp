// The scan's cookies: kept for the domain that sent them, sent back only to
// hosts in that domain.
#include <cstdlib>
#include <cstring>
#include <string>

#include "http_internal.h"
#include "link_url.h"
#include "vx_win_text.h"

namespace vxlink {

namespace {

// Keeps the cookies that answers set in one array on the scan's data and picks one to go with a
// request. LinkCookie_Add cuts a header value at its semicolons, settles domain and path and
// appends an entry; CookieFor walks the array in order of arrival. Both hold the cookie lock while
// they use the array, since growing it can move it. HostName and HostPort split a record's host
// text for the request code as well.
class CookieLock {
 public:
  explicit CookieLock(LinkAnalysisDataStruct* data) : cs_(static_cast<CRITICAL_SECTION*>(data->locks[kLockCookie])) {
    if (cs_) EnterCriticalSection(cs_);
  }
  ~CookieLock() {
    if (cs_) LeaveCriticalSection(cs_);
  }
  CookieLock(const CookieLock&) = delete;
  CookieLock& operator=(const CookieLock&) = delete;

 private:
  CRITICAL_SECTION* cs_;
};

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

bool SameText(const LinkAnalysisDataStruct* data, const char* a, const char* b) {
  return (data->flags & LINK_CASE_SENSITIVE) ? strcmp(a, b) == 0 : _stricmp(a, b) == 0;
}

// The folder of a path: up to and including its last "/".
std::string Folder(const char* path) {
  std::string p = path;
  // The query goes first, so a slash in it does not count: "/a/b.htm?x=/c" gives "/a/".
  p = p.substr(0, p.find('?'));
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? "/" : p.substr(0, slash + 1);
}

}  // namespace

std::string HostName(const LinkPageRecord* record) {
  std::string host = record->host;
  size_t colon = host.rfind(':');
  // Digits must follow the last colon up to the end: "site:8080" becomes "site", while "site:"
  // stays whole.
  if (colon != std::string::npos && colon + 1 < host.size() &&
      host.find_first_not_of("0123456789", colon + 1) == std::string::npos)
    host.erase(colon);
  return host;
}

// A port written in the host text wins over record->port.
int HostPort(const LinkPageRecord* record) {
  const char* colon = strrchr(record->host, ':');
  if (colon && colon[1] && strspn(colon + 1, "0123456789") == strlen(colon + 1)) return atoi(colon + 1);
  return record->port;
}

bool DomainMatches(const char* host, const char* domain) {
  if (!host[0] || !domain[0]) return false;
  if (_stricmp(host, domain) == 0) return true;
  if (LinkUrl_IsDottedNumber(host)) return false;
  size_t h = strlen(host), d = strlen(domain);
  return h > d + 1 && host[h - d - 1] == '.' && _stricmp(host + h - d, domain) == 0;
}

// Returns 0 only when memory runs out; an empty, foreign or known cookie is skipped and still
// gives 1.
int LinkCookie_Add(LinkAnalysisDataStruct* data, LinkPageRecord* record, const char* value) {
  std::string all = value;
  size_t semi = all.find(';');
  std::string text = Trim(all.substr(0, semi));
  if (text.empty()) return 1;
  const std::string host = HostName(record);
  std::string domain = host;
  std::string path = Folder(record->path);
  bool foreign = false;
  while (semi != std::string::npos) {
    size_t next = all.find(';', semi + 1);
    std::string attribute = all.substr(semi + 1, next == std::string::npos ? std::string::npos : next - semi - 1);
    semi = next;
    size_t eq = attribute.find('=');
    std::string name = Trim(attribute.substr(0, eq));
    std::string val = eq == std::string::npos ? std::string() : Trim(attribute.substr(eq + 1));
    if (_stricmp(name.c_str(), "domain") == 0 && !val.empty()) {
      while (!val.empty() && val[0] == '.') val.erase(0, 1);
      // A domain the answering host does not belong to, or a bare top
      // level, is somebody else's.
      bool dotted = val.find('.') != std::string::npos;
      if (!DomainMatches(host.c_str(), val.c_str()) || (!dotted && _stricmp(val.c_str(), host.c_str()) != 0))
        foreign = true;
      domain = val;
    } else if (_stricmp(name.c_str(), "path") == 0 && !val.empty() && val[0] == '/') {
      path = val;
    }
  }
  if (foreign) return 1;
  CookieLock lock(data);
  auto* cookies = static_cast<LinkCookie*>(data->cookies);
  for (int i = 0; i < data->cookieCount; ++i)
    if (SameText(data, cookies[i].text, std::string(text, 0, kCookieTextLen - 1).c_str())) return 1;
  int count = data->cookieCount;
  // Room doubles, so that a site setting many cookies costs little.
  if ((count & (count - 1)) == 0) {
    size_t room = count ? static_cast<size_t>(count) * 2 : 1;
    auto* bigger = static_cast<LinkCookie*>(realloc(cookies, room * sizeof(LinkCookie)));
    if (!bigger) {
      // A failed realloc leaves the old block in data->cookies, where LinkHttp_ScanEnd frees it,
      // but its entries are given up.
      data->cookieCount = 0;
      InterlockedExchange(&g_linkOutOfMemory, 1);
      return 0;
    }
    data->cookies = cookies = bigger;
  }
  LinkCookie& c = cookies[count];
  vxw::CopyBounded(c.domain, domain.c_str());
  vxw::CopyBounded(c.path, path.c_str());
  vxw::CopyBounded(c.text, text.c_str());
  data->cookieCount = count + 1;
  return 1;
}

std::string CookieFor(LinkAnalysisDataStruct* data, const char* host, const char* path) {
  CookieLock lock(data);
  const auto* cookies = static_cast<const LinkCookie*>(data->cookies);
  bool case_sensitive = data->flags & LINK_CASE_SENSITIVE;
  for (int i = 0; i < data->cookieCount; ++i) {
    const LinkCookie& c = cookies[i];
    size_t n = strlen(c.path);
    bool below = (case_sensitive ? strncmp(path, c.path, n) : _strnicmp(path, c.path, n)) == 0;
    // The first fit wins, and its text is copied out while the lock is still held.
    if (below && DomainMatches(host, c.domain)) return c.text;
  }
  return {};
}

}  // namespace vxlink
