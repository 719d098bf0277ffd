// The pages whose titles a proxy report may fetch. Every address in a proxy
// log is one a client asked for, on any host: so titles are off unless the
// module's settings turn them on, only plain http is fetched, from the host
// the address names, and no login ever goes with the request.
#include <cstring>

#include "engine_hooks.h"
#include "quillan_ini.h"

namespace {

constexpr char kScheme[] = "http://";

// A host part that is a name or address with an optional port: no login
// ("user@"), nothing empty.
bool PlainAuthority(const std::string& authority) {
  if (authority.empty() || authority[0] == ':') return false;
  return authority.find('@') == std::string::npos;
}

}  // namespace

TitleFetchRule EngineHook_TitleFetchRule(const std::string& url) {
  const TitleFetchRule refused{false, false};
  if (GetModuleProfileInt("Defaults", "NoHTMLTitles", 1) != 0) return refused;
  if (_strnicmp(url.c_str(), kScheme, sizeof kScheme - 1) != 0) return refused;
  // Spaces and control characters would end the request line early.
  for (unsigned char c : url)
    if (c <= ' ' || c == 0x7F) return refused;
  const size_t start = sizeof kScheme - 1;
  const size_t end = url.find_first_of("/?#", start);
  if (!PlainAuthority(url.substr(start, end == std::string::npos ? std::string::npos : end - start))) return refused;
  return {true, false};
}
