// The engine's HTTP client: resolver and host-name cache, proxy, requests
// and response heads (see http_client.h).
#include "http_client.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine_settings.h"
#include "network_libs.h"
#include "quillan_http.h"
#include "quillan_parsing.h"
#include "export_barrier.h"

namespace {

// The host-name cache: 20 entries, the one used longest ago replaced.
struct HostEntry {
  bool inUse = false;
  // Tick count of the last request for this name, hits included; it decides which entry is
  // replaced.
  DWORD lastUse = 0;
  // Tick count of the last answer from the resolver. A hit leaves it alone, so asking often does
  // not prolong the life of a remembered failure.
  DWORD lookedUpAt = 0;
  // In network byte order, as Winsock delivers it. INADDR_NONE in an entry that is in use records
  // a failed look-up.
  uint32_t address = INADDR_NONE;
  char name[100] = "";
};
constexpr int kHostEntries = 20;
// Process-wide: a cache of host addresses keyed on the host name.
HostEntry g_hosts[kHostEntries];

// Process-wide: the proxy of the engine's settings, resolved once.
sockaddr_in g_proxy_address{};

// Appends CR LF terminated lines into a fixed buffer; once a line does not
// fit the whole text is refused.
class RequestLines {
 public:
  // The text is empty from the start, so a builder that gives up before its first line leaves an
  // empty string behind.
  RequestLines(char* out, size_t size) : out_(out), size_(size) {
    if (size_) out_[0] = '\0';
  }
  void line(const char* first, const char* second = "", const char* third = "") {
    size_t a = strlen(first), b = strlen(second), c = strlen(third);
    // The 2 is for CR LF, and >= keeps a byte for the terminator: with 10 bytes free from the
    // start, a line of 7 characters fits (7 + 2 + 1) and one of 8 is refused. After a refusal even
    // shorter lines are dropped, so no request goes out with a line missing from its middle.
    if (!ok_ || used_ + a + b + c + 2 >= size_) {
      ok_ = false;
      return;
    }
    memcpy(out_ + used_, first, a);
    memcpy(out_ + used_ + a, second, b);
    memcpy(out_ + used_ + a + b, third, c);
    used_ += a + b + c;
    // Three bytes take the terminator along, but used_ grows by two, so the next line overwrites
    // it and the text is terminated after each line.
    memcpy(out_ + used_, "\r\n", 3);
    used_ += 2;
  }
  bool finish() {
    // Lines that did fit are discarded as well; a cut request must not look usable.
    if (!ok_ && size_) out_[0] = '\0';
    return ok_;
  }

 private:
  char* out_;
  size_t size_;
  size_t used_ = 0;
  bool ok_ = true;
};

// The empty line at the end closes the header block, so this has to be the last call before
// finish.
void accept_lines(RequestLines& r) {
  r.line("Accept: */*");
  r.line("Accept: image/gif");
  r.line("Accept: image/x-xbitmap");
  r.line("Accept: image/jpeg");
  r.line("");
}

void proxy_lines(RequestLines& r, const char* host) {
  r.line("Host: ", host);
  const char* auth = Engine_Settings().httpProxyAuthBase64;
  if (*auth) r.line("Proxy-Authorization: Basic ", auth);
}

// The proxy's address once its setting resolves; false when there is none.
bool proxy_address(sockaddr_in* out) {
  EngineSettings& s = Engine_Settings();
  // The look-up runs until it succeeds once; a failure leaves proxyResolved false, and the next
  // request tries again.
  if (s.proxyEnable && !s.proxyResolved && s.httpProxy[0]) {
    std::string text = s.httpProxy;
    // "proxy:8080" is split into the name "proxy" and port 8080; without a colon the port stays
    // 80.
    unsigned short port = 80;
    size_t colon = text.find(':');
    if (colon != std::string::npos) {
      port = static_cast<unsigned short>(atoi(text.c_str() + colon + 1));
      text.resize(colon);
    }
    DWORD address = INADDR_NONE;
    GetHostByName(text.c_str(), &address);
    if (address != INADDR_NONE) {
      g_proxy_address = sockaddr_in{};
      g_proxy_address.sin_family = AF_INET;
      g_proxy_address.sin_port = Engine_Winsock().htons(port);
      g_proxy_address.sin_addr.s_addr = address;
      s.proxyResolved = true;
    }
  }
  // An enabled proxy that did not resolve counts as none, and ChooseHttpTarget then goes to the
  // host itself.
  if (!s.proxyEnable || !s.proxyResolved) return false;
  *out = g_proxy_address;
  return true;
}

// At most 20 decimal digits at p.
uint64_t read_number(const char* p) {
  // Stops at the first character that is no digit, so "199/500" reads as 199 and text without a
  // leading digit as 0.
  uint64_t v = 0;
  for (int i = 0; i < 20 && isdigit(static_cast<unsigned char>(p[i])); ++i) v = v * 10 + (p[i] - '0');
  return v;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

const char* skip_blanks(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

}  // namespace

const char* GetHttpUserAgent() {
  static char agent[40];
  OSVERSIONINFOA info{};
  // GetVersionExA requires the structure's size to be filled in before the call.
  info.dwOSVersionInfoSize = sizeof info;
  GetVersionExA(&info);
  strcpy(agent, info.dwPlatformId == VER_PLATFORM_WIN32_NT ? "Vexlanes/3.0 (WinNT)" : "Vexlanes/3.0 (Windows 95)");
  return agent;
}

void ResetHostNameCache() {
  for (HostEntry& e : g_hosts) e = HostEntry{};
}

// Answers from the cache where it can and otherwise asks the resolver, which blocks the calling
// thread. The caller supplies the time, and the address is INADDR_NONE on each path that finds
// nothing.
void ResolveHostAt(const char* name, uint32_t* address, DWORD now) {
  *address = INADDR_NONE;
  const WinsockApi& ws = Engine_Winsock();
  if (!name || !ws.module) return;
  // A numeric address needs no resolver and takes up no cache entry.
  if (IsItAnIPAddr(name)) {
    *address = ws.inet_addr(name);
    return;
  }
  // Names that do not fit an entry are not cached: a cut name would answer
  // for another host.
  bool cacheable = strlen(name) < sizeof g_hosts[0].name;
  HostEntry* entry = nullptr;
  for (HostEntry& e : g_hosts) {
    if (cacheable && e.inUse && strcmp(e.name, name) == 0) {
      entry = &e;
      break;
    }
  }
  if (entry) {
    entry->lastUse = now;
    // A failure is remembered only for a while, so a name that comes back
    // (a network that was down) is found again.
    if (entry->address != INADDR_NONE || now - entry->lookedUpAt < kFailedLookupMemoryMs) {
      *address = entry->address;
      return;
    }
  } else if (cacheable) {
    // A free entry is taken first; with all 20 in use, the scan ends on the one whose last use
    // lies furthest back.
    entry = &g_hosts[0];
    for (HostEntry& e : g_hosts) {
      if (!e.inUse) {
        entry = &e;
        break;
      }
      // The signed difference keeps the order right when the tick count wraps: 0xFFFFFFF0 less
      // 0x00000010 is -32, so the entry from before the wrap counts as older. A plain < would call
      // it newer.
      if (static_cast<LONG>(e.lastUse - entry->lastUse) < 0) entry = &e;
    }
    entry->inUse = true;
    entry->lastUse = now;
    entry->address = INADDR_NONE;
    strcpy(entry->name, name);
  }
  hostent* h = ws.gethostbyname(name);
  uint32_t found = INADDR_NONE;
  // The first IPv4 address is used. It is copied out because the hostent belongs to Winsock and a
  // later call may overwrite it.
  if (h && h->h_addrtype == AF_INET && h->h_addr_list && h->h_addr_list[0])
    memcpy(&found, h->h_addr_list[0], sizeof found);
  // Reached for a new entry and for a failure whose time has run out; both are stamped afresh,
  // whether or not this look-up succeeded. Names too long to cache have no entry.
  if (entry) {
    entry->address = found;
    entry->lookedUpAt = now;
    entry->lastUse = now;
  }
  *address = found;
}

extern "C" QUILLAN_API void WINAPI GetHostByName(const char* host, DWORD* address) try {
  // A local result lets the caller pass a null address and just warm the cache.
  uint32_t found = INADDR_NONE;
  ResolveHostAt(host, &found, GetTickCount());
  if (address) *address = found;
} QUILLAN_BARRIER()

bool ChooseHttpTarget(const char* host, unsigned short port, sockaddr_in* out, bool* via_proxy) {
  *via_proxy = proxy_address(out);
  // proxy_address has already filled out, and the host is not looked up here: its name goes to the
  // proxy in the request line.
  if (*via_proxy) return true;
  DWORD address = INADDR_NONE;
  GetHostByName(host, &address);
  if (address == INADDR_NONE) return false;
  *out = sockaddr_in{};
  out->sin_family = AF_INET;
  out->sin_port = Engine_Winsock().htons(port);
  out->sin_addr.s_addr = address;
  return true;
}

bool BuildGetRequestText(char* out, size_t size, const char* host, const char* path, bool via_proxy,
                         const char* user_agent, const char* referrer, const char* user, const char* password) {
  RequestLines r(out, size);
  if (via_proxy) {
    r.line("GET http://", host, (std::string(path) + " HTTP/1.0").c_str());
    proxy_lines(r, host);
  } else {
    r.line("GET ", path, " HTTP/1.0");
  }
  if (user_agent) r.line("User-Agent: ", user_agent);
  if (referrer) r.line("Referer: ", referrer);
  if (user && *user) {
    std::string pair = std::string(user) + ":" + (password ? password : "");
    // Base64 turns each started group of 3 bytes into 4 characters: a pair of 10 bytes needs 4 * 4
    // = 16, plus one for the terminator.
    std::string encoded(4 * ((pair.size() + 2) / 3) + 1, '\0');
    Base64Encode(pair.c_str(), &encoded[0]);
    r.line("Authorization: Basic ", encoded.c_str());
    // Overwrites the plain password before the string's memory is released; unlike memset, this
    // call is not optimized away.
    SecureZeroMemory(&pair[0], pair.size());
  }
  accept_lines(r);
  return r.finish();
}

bool BuildDownloadRequestText(char* out, size_t size, const char* host_and_path, int range_mode, uint32_t local_size,
                              bool via_proxy, const char* credentials) {
  std::string text = host_and_path ? host_and_path : "";
  // The first slash divides the two parts and stays with the path: "h.com/logs/a.log" gives
  // "h.com" and "/logs/a.log".
  size_t slash = text.find('/');
  std::string host = text.substr(0, slash);
  std::string path = slash == std::string::npos ? "" : text.substr(slash);
  RequestLines r(out, size);
  // A host or path longer than its field is refused rather than cut: a cut
  // host would send the credentials elsewhere.
  if (host.size() > 99 || path.size() > 299) return false;
  if (via_proxy) {
    r.line("GET http://", host.c_str(), (path + " HTTP/1.0").c_str());
    proxy_lines(r, host.c_str());
  } else {
    r.line("GET ", path.c_str(), " HTTP/1.0");
    r.line("Host: ", host.c_str());
  }
  if (range_mode == 1 || range_mode == 2) {
    char range[40];
    // For a local file of 5000 bytes this is 3976, so mode 1 asks for "bytes=0-3976" and mode 2
    // for "bytes=3976-". The subtraction is unsigned, so both modes assume a file of at least 1024
    // bytes.
    uint32_t at = local_size - 1024;
    snprintf(range, sizeof range, range_mode == 1 ? "bytes=0-%lu" : "bytes=%lu-", static_cast<unsigned long>(at));
    r.line("Range: ", range);
  }
  r.line("User-Agent: ", GetHttpUserAgent());
  r.line("Referer: ", kHttpProductPage);
  r.line("From: ", kHttpFromAddress);
  if (credentials && *credentials) r.line("Authorization: Basic ", credentials);
  accept_lines(r);
  return r.finish();
}

HttpDownloadCredentials& Http_Download() {
  static HttpDownloadCredentials state;
  return state;
}

// Local size and credentials come from Http_Download, so they must be set before this call. The
// proxy form is chosen by the same two settings that proxy_address checks, which keeps the request
// in step with a target picked by ChooseHttpTarget.
int BuildHttpRequest(SOCKET s, const char* host_and_path, int range_mode) {
  const WinsockApi& ws = Engine_Winsock();
  char request[kDownloadRequestSize];
  const HttpDownloadCredentials& d = Http_Download();
  if (!ws.module || !BuildDownloadRequestText(request, sizeof request, host_and_path, range_mode, d.localFileSize,
                                              Engine_Settings().proxyEnable && Engine_Settings().proxyResolved,
                                              d.credentials))
    return SOCKET_ERROR;
  int sent = ws.send(s, request, static_cast<int>(strlen(request)), 0);
  // The text may hold server and proxy credentials, so it is wiped from the stack once sent.
  SecureZeroMemory(request, sizeof request);
  return sent;
}

int StartHttpConnect(SOCKET s, const sockaddr_in& to, HWND window, UINT message, long events) {
  const WinsockApi& ws = Engine_Winsock();
  // This has to come before connect: it makes the socket non-blocking and ensures that FD_CONNECT
  // is reported to the window.
  if (!ws.module || ws.WSAAsyncSelect(s, window, message, events | FD_CONNECT) != 0) return -1;
  if (ws.connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) return 0;
  // WSAEWOULDBLOCK is the normal answer of a non-blocking connect that is still under way.
  return ws.WSAGetLastError() == WSAEWOULDBLOCK ? 1 : -1;
}

int HttpDownloadStatus(const char* buffer) {
  for (const char* p = strstr(buffer, "HTTP/"); p; p = strstr(p + 1, "HTTP/")) {
    const unsigned char* q = reinterpret_cast<const unsigned char*>(p + 5);
    // The tests run left to right and stop at the terminator, so a status line that has only
    // partly arrived is not read past its end. If the pattern fails, the search goes on to the
    // next "HTTP/".
    if (isdigit(q[0]) && q[1] == '.' && isdigit(q[2]) && q[3] == ' ' && isdigit(q[4]))
      return static_cast<int>(read_number(reinterpret_cast<const char*>(q + 4)) % 1000000);
  }
  return -1;
}

int HttpTitleStatus(const char* buffer) {
  if (_strnicmp(buffer, "HTTP", 4) != 0) return -1;
  const char* space = strchr(buffer, ' ');
  // An answer that begins with "HTTP" but has no space yet gives 0, which keeps it apart from the
  // -1 for something that is not HTTP.
  return space ? atoi(space + 1) : 0;
}

size_t HttpHeaderLength(const char* buffer) {
  // The body starts right after the blank line: a CR or LF that follows it
  // is the body's first byte (a range can begin with a line end).
  const char* end = strstr(buffer, "\r\n\r\n");
  // The number of bytes in the line ends found, added to their position: "HTTP/1.0 200 OK"
  // followed by CR LF CR LF ends at 15, so the body starts at 19.
  size_t mark = 4;
  if (!end) {
    end = strstr(buffer, "\r\r");
    mark = 2;
  }
  const char* lf = strstr(buffer, "\n\n");
  // An LF LF ahead of the end found so far wins, because the later match may already lie in the
  // body.
  if (lf && (!end || lf < end)) {
    end = lf;
    mark = 2;
  }
  if (!end) return 0;
  return static_cast<size_t>(end - buffer) + mark;
}

HttpHeadFields ReadHttpHeadFields(const char* buffer, size_t header_length) {
  // Only the header block is copied, so body text that resembles a field name cannot match.
  std::string head(buffer, strnlen(buffer, header_length));
  for (char& c : head) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  HttpHeadFields f;
  size_t at = head.find("content-length:");
  if (at != std::string::npos) {
    // Blanks after the colon are optional in HTTP.
    const char* p = skip_blanks(head.c_str() + at + 15);
    // A field without a number counts as no length at all, which is different from a length of 0.
    f.hasLength = isdigit(static_cast<unsigned char>(*p)) != 0;
    f.contentLength = read_number(p);
  }
  at = head.find("transfer-encoding:");
  if (at != std::string::npos) {
    const char* p = head.c_str() + at;
    // The search ends with this line, so "chunked" in a later field does not count.
    const char* eol = strpbrk(p, "\r\n");
    f.chunked = std::string(p, eol ? static_cast<size_t>(eol - p) : strlen(p)).find("chunked") != std::string::npos;
  }
  at = head.find("content-range:");
  if (at != std::string::npos) {
    const char* p = head.c_str() + at;
    const char* eol = strpbrk(p, "\r\n");
    std::string line(p, eol ? static_cast<size_t>(eol - p) : strlen(p));
    size_t bytes = line.find("bytes ");
    size_t dash = bytes == std::string::npos ? std::string::npos : line.find('-', bytes);
    size_t slash = line.find('/');
    if (bytes != std::string::npos && dash != std::string::npos && slash != std::string::npos) {
      f.hasRange = true;
      f.rangeFirst = read_number(line.c_str() + bytes + 6);
      f.rangeLast = read_number(line.c_str() + dash + 1);
      f.rangeComplete = read_number(line.c_str() + slash + 1);
    }
  }
  return f;
}

// Takes one byte at a time outside chunk data and keeps its state between calls, so input may be
// split anywhere. "5", CR LF, "hello", CR LF, "0", CR LF, CR LF leaves "hello", returns 5 and ends
// in kDone. Decoding in place works because the output never gets ahead of the input.
size_t ChunkedBody::Feed(char* data, size_t size) {
  size_t out = 0;
  for (size_t i = 0; i < size; ++i) {
    const char c = data[i];
    switch (state_) {
      case kSize: {
        const int v = hex_value(c);
        if (v >= 0) {
          // Sixteen hex digits would overflow; no log chunk is that large.
          if (++digits_ > 15) {
            state_ = kBad;
            break;
          }
          // Builds the size digit by digit: "1a" gives 1, then 1 * 16 + 10 = 26.
          remaining_ = remaining_ * 16 + static_cast<unsigned>(v);
        } else if (digits_ > 0 && (c == ';' || c == ' ' || c == '\t')) {
          state_ = kExtension;
        } else if (digits_ > 0 && c == '\r') {
          state_ = kSizeLf;
        } else if (digits_ > 0 && c == '\n') {
          // A size of zero marks the last chunk, and what follows it is the trailer, not data.
          state_ = remaining_ ? kData : kTrailerStart;
        } else {
          state_ = kBad;
        }
        break;
      }
      case kExtension:
        if (c == '\n') state_ = remaining_ ? kData : kTrailerStart;
        break;
      case kSizeLf:
        state_ = c == '\n' ? (remaining_ ? kData : kTrailerStart) : kBad;
        break;
      case kData: {
        size_t take = size - i;
        if (take > remaining_) take = static_cast<size_t>(remaining_);
        // Source and target can overlap, since the bytes just move down over the framing already
        // removed; memcpy would not do.
        memmove(data + out, data + i, take);
        out += take;
        remaining_ -= take;
        // The loop's own ++i accounts for the last byte. take is at least 1 here, because kData is
        // entered only with bytes remaining.
        i += take - 1;
        if (remaining_ == 0) state_ = kDataCr;
        break;
      }
      case kDataCr:
        // The next size line counts its digits afresh; remaining_ is already 0, so it needs no
        // reset.
        digits_ = 0;
        state_ = c == '\r' ? kDataLf : c == '\n' ? kSize : kBad;
        break;
      case kDataLf:
        state_ = c == '\n' ? kSize : kBad;
        break;
      case kTrailerStart:
        // At the start of a trailer line, a line end means the blank line that finishes the body;
        // other characters begin a field, which is skipped.
        if (c == '\n') state_ = kDone;
        else if (c == '\r') state_ = kTrailerLf;
        else state_ = kTrailerLine;
        break;
      case kTrailerLf:
        state_ = c == '\n' ? kDone : kBad;
        break;
      case kTrailerLine:
        if (c == '\n') state_ = kTrailerStart;
        break;
      case kDone:
      case kBad:
        return out;
    }
    // Stops at the damage, but body bytes decoded earlier in this call are still counted, so the
    // caller has to ask Failed as well.
    if (state_ == kBad) return out;
  }
  return out;
}
