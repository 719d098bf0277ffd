// The spider's answer half: the request text, reading the answer's header
// into the record, the debug copy and the data files.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "http_internal.h"
#include "link_url.h"
#include "vx_ui.h"
#include "vx_win_text.h"

namespace vxlink {

namespace {

// Builds the text of a request and turns the received bytes into fields of the page record.
// BuildRequest composes the request line, logins and cookie into one string for the connection
// code to send. Once the answer is in the worker's buffer, LinkHttp_ProcessResponse finds where
// the header ends, reads status, length, date and cookies from it, rewrites the record's address
// for a redirect, and looks in the body for a base address, title and meta text. WriteDataFile
// comes after it and relies on the headerLength and contentLength it left. The debug log has a
// lock of its own, apart from the worker's.
bool IsWeb(int kind) { return kind == LINK_SCHEME_HTTP || kind == LINK_SCHEME_HTTPS; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The counters belong to the whole scan and several workers raise them at once, hence the
// interlocked add.
void Count(LinkAnalysisDataStruct* data, int counter) {
  InterlockedIncrement(reinterpret_cast<volatile LONG*>(&data->counters[counter]));
}

// The port of the Host line: https and the default show as 80.
int ShownPort(const LinkPageRecord* record) {
  int port = HostPort(record);
  return port == 0 || port == 443 ? 80 : port;
}

// The starting URL's scheme, host and port: the only place a login goes.
bool IsStartServer(const LinkAnalysisDataStruct* data, const LinkPageRecord* record) {
  if (record->schemeKind != LINK_SCHEME_HTTP || (record->pageFlags & LINK_PAGE_OUTSIDE)) return false;
  // An unset port counts as 80 on either side, so "site" and "site:80" are the same server.
  int start = data->startPort ? data->startPort : 80;
  int port = HostPort(record) ? HostPort(record) : 80;
  return port == start && _stricmp(HostName(record).c_str(), data->webServerName) == 0;
}

std::string Basic(const std::string& text) {
  // Four characters for each started group of three bytes, plus the zero: 5 bytes need 2 * 4 + 1 =
  // 9.
  std::string out(((text.size() + 2) / 3) * 4 + 1, '\0');
  LinkHttp_Base64(text.c_str(), &out[0], static_cast<int>(out.size()));
  // Drops the terminating zero, which would otherwise end up inside the request line.
  out.resize(strlen(out.c_str()));
  return out;
}

// Copies at most size - 1 bytes of [from, to) into out, stopping at a NUL.
void CopySpan(char* out, size_t size, const char* from, const char* to) {
  // The size must be at least 1, because size - 1 would wrap at zero, and to must not lie before
  // from.
  size_t n = std::min(static_cast<size_t>(to - from), size - 1);
  const char* nul = static_cast<const char*>(memchr(from, 0, n));
  if (nul) n = nul - from;
  memcpy(out, from, n);
  out[n] = 0;
}

// Turning the separators into blanks makes "05-Mar-94" and "05 Mar 94" split alike. The words are
// then taken by position: weekday, day, month, year, hour, minute, second. The month is matched on
// its first three letters, and an unknown one counts as January.
int32_t ParseLastModified(const char* text) {
  char buf[64];
  vxw::CopyBounded(buf, text);
  for (char* p = buf; *p; ++p)
    if (*p == ',' || *p == ':' || *p == '-') *p = ' ';
  // Zeroed, so that a word the text lacks is empty and atoi makes it 0.
  char words[7][16] = {};
  int n = 0;
  for (char* p = buf; *p && n < 7;) {
    while (*p && IsBlank(*p)) ++p;
    if (!*p) break;
    char* start = p;
    while (*p && !IsBlank(*p)) ++p;
    CopySpan(words[n++], sizeof words[0], start, p);
  }
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  struct tm t = {};
  t.tm_mday = atoi(words[1]);
  t.tm_mon = 0;
  for (int m = 0; m < 12; ++m)
    if (_strnicmp(words[2], kMonths[m], 3) == 0) t.tm_mon = m;
  t.tm_year = atoi(words[3]);
  // tm_year counts from 1900: 1994 becomes 94, and a two-digit 94 is taken as it is.
  if (t.tm_year > 1900) t.tm_year -= 1900;
  t.tm_hour = atoi(words[4]);
  t.tm_min = atoi(words[5]);
  t.tm_sec = atoi(words[6]);
  // A negative value leaves it to mktime to work out whether daylight saving time applies.
  t.tm_isdst = -1;
  time_t value = mktime(&t);
  // mktime gives -1 for a time it cannot express, and the record holds 32 bits; both cases become
  // 0, the same value as for an answer without a date.
  if (value < 0 || value > 0x7fffffff) return 0;
  return static_cast<int32_t>(value);
}

void SetText(LinkWorkerBlock* block, char* field, size_t size, const char* from, const char* to, uint32_t bit) {
  CopySpan(field, size, from, to);
  // The bit marks which of the worker's texts this answer has set, so a text written without it
  // would go unnoticed.
  block->text.changed |= bit;
}

// Each header line that starts with name (letter case ignored): calls
// fn with the value (the rest of the line after the name's word).
template <typename Fn>
void ForEachHeader(const char* data, int length, const char* name, Fn fn) {
  size_t n = strlen(name);
  // The bound keeps the compare of the name inside the given bytes, so the data need not end in a
  // zero.
  for (int i = 0; i + static_cast<int>(n) <= length;) {
    if (_strnicmp(data + i, name, n) == 0) {
      // The rest of the name's own word is skipped before the value, so "HTTP/" on the line
      // "HTTP/1.0 404 Not Found" gives "404 Not Found".
      const char* p = data + i + n;
      const char* end = data + length;
      while (p < end && !IsBlank(*p) && *p != '\r' && *p != '\n') ++p;
      while (p < end && IsBlank(*p)) ++p;
      const char* e = p;
      while (e < end && *e != '\r' && *e != '\n') ++e;
      fn(p, e);
    }
    const char* nl = static_cast<const char*>(memchr(data + i, '\n', length - i));
    if (!nl) break;
    i = static_cast<int>(nl - data) + 1;
  }
}

}  // namespace

// Returns the offset of the first body byte, or 0 when no blank line has come. In "A\r\n\r\nB" the
// first line feed is at 2, so the result is 5, the place of "B". Bare line feeds are accepted as
// well.
uint32_t HeaderEnd(const char* data, uint32_t length) {
  for (uint32_t i = 0; i + 1 < length; ++i) {
    if (data[i] != '\n') continue;
    if (data[i + 1] == '\n') return i + 2;
    if (data[i + 1] == '\r' && i + 2 < length && data[i + 2] == '\n') return i + 3;
  }
  return 0;
}

int LinkHttp_FindHeader(const char* data, int length, const char* name, char* out, int out_size) {
  if (!data || !name || !out || out_size <= 0 || length <= 0) return 0;
  out[0] = 0;
  bool found = false;
  ForEachHeader(data, length, name, [&](const char* from, const char* to) {
    // The first line with the name counts; the walk goes on over later ones without effect.
    if (found) return;
    found = true;
    CopySpan(out, static_cast<size_t>(out_size), from, to);
  });
  // A header that is there but has no value gives 0, like a missing one.
  return found && out[0] ? 1 : 0;
}

// Encodes the whole text or nothing: when the output is too small it becomes an empty string and
// the result is 0. The input ends at its first zero byte.
int LinkHttp_Base64(const char* text, char* out, int out_size) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  size_t n = strlen(text);
  if (out_size <= 0 || ((n + 2) / 3) * 4 + 1 > static_cast<size_t>(out_size)) {
    if (out_size > 0) out[0] = 0;
    return 0;
  }
  const auto* in = reinterpret_cast<const unsigned char*>(text);
  char* o = out;
  for (size_t i = 0; i < n; i += 3) {
    // Three bytes make 24 bits, read out six at a time, and missing bytes count as zero and show
    // as "=": "Man" gives "TWFu" and "M" gives "TQ==".
    uint32_t v = in[i] << 16 | (i + 1 < n ? in[i + 1] << 8 : 0) | (i + 2 < n ? in[i + 2] : 0);
    *o++ = kAlphabet[v >> 18 & 63];
    *o++ = kAlphabet[v >> 12 & 63];
    *o++ = i + 1 < n ? kAlphabet[v >> 6 & 63] : '=';
    *o++ = i + 2 < n ? kAlphabet[v & 63] : '=';
  }
  *o = 0;
  return 1;
}

int LinkHttp_DebugLog(LinkAnalysisDataStruct* data, const char* text, int length, int normalise) {
  // With debug mode off there is nothing to write, which counts as success; a missing file in
  // debug mode does not.
  if (!(data->flags & LINK_DEBUG_MODE)) return 1;
  HANDLE file = data->debugFile;
  if (!file || file == INVALID_HANDLE_VALUE || length < 0) return 0;
  std::string out;
  if (normalise) {
    out.reserve(length + 8);
    for (int i = 0; i < length; ++i) {
      char c = text[i];
      if (c == '\r' || c == '\n') {
        // Two different break characters in a row are one line end, two equal ones are two: "\r\n"
        // gives one break and "\n\n" gives two.
        if (i + 1 < length && (text[i + 1] == '\r' || text[i + 1] == '\n') && text[i + 1] != c) ++i;
        out += "\r\n";
      } else {
        out += c;
      }
    }
    out += "\r\n\r\n";
  } else {
    out.assign(text, length);
  }
  // The text is complete before the lock is taken, so the lock covers just the write and entries
  // of different workers do not mix.
  auto* cs = static_cast<CRITICAL_SECTION*>(data->locks[kLockDebug]);
  if (cs) EnterCriticalSection(cs);
  DWORD written = 0;
  BOOL ok = WriteFile(file, out.data(), static_cast<DWORD>(out.size()), &written, nullptr);
  if (cs) LeaveCriticalSection(cs);
  return ok && written == out.size() ? 1 : 0;
}

// Works on a copy for the debug log, line by line, so that the request that is sent keeps its
// logins.
std::string MaskCredentials(const std::string& request) {
  std::string out;
  size_t pos = 0;
  while (pos < request.size()) {
    size_t eol = request.find('\n', pos);
    size_t next = eol == std::string::npos ? request.size() : eol + 1;
    std::string line = request.substr(pos, next - pos);
    for (const char* name : {"Authorization:", "Proxy-Authorization:"}) {
      if (_strnicmp(line.c_str(), name, strlen(name)) == 0) {
        // The masked line gets back the line end it had, so the logged request keeps its shape.
        bool crlf = line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0;
        line = std::string(name) + " ********" + (crlf ? "\r\n" : eol != std::string::npos ? "\n" : "");
        break;
      }
    }
    out += line;
    pos = next;
  }
  return out;
}

std::string BuildRequest(LinkAnalysisDataStruct* data, const LinkPageRecord* record, const LinkWorkerBlock* block,
                         const char* method) {
  const bool proxy = data->proxyHost[0] != 0;
  const bool https = record->schemeKind == LINK_SCHEME_HTTPS;
  const int port = ShownPort(record);
  const std::string host = HostName(record);
  char line[2300];
  std::string r = method;
  r += ' ';
  if (proxy) {
    // The proxy needs the port of a server on another one.
    char host_port[96];
    if (port == 80) snprintf(host_port, sizeof host_port, "%s", host.c_str());
    else snprintf(host_port, sizeof host_port, "%s:%d", host.c_str(), port);
    // A proxy is given the full URL in the request line, a server just the path.
    snprintf(line, sizeof line, "http://%s%s %s\r\nHost: %s:%d\r\n", host_port, record->path, "HTTP/1.0",
             host.c_str(), port);
  } else {
    snprintf(line, sizeof line, "%s %s\r\nHost: %s:%d\r\n", record->path, "HTTP/1.0", host.c_str(), port);
  }
  r += line;
  // LinkHttp_FetchPage takes the peer's close as the end of the answer, so the connection must not
  // be kept open.
  r += "Connection: close\r\n";
  if (proxy && data->httpProxyAuth[0]) r += "Proxy-Authorization: Basic " + Basic(data->httpProxyAuth) + "\r\n";
  // A login goes only to the starting server, and never in the clear on
  // behalf of an https link.
  if (!https && IsStartServer(data, record)) {
    std::string pair;
    // A login from the record's own URL goes before the scan's. It may have an empty password,
    // while the scan's needs both parts.
    if (block->text.user[0]) pair = std::string(block->text.user) + ":" + block->text.password;
    else if (data->username[0] && data->password[0]) pair = std::string(data->username) + ":" + data->password;
    if (!pair.empty()) r += "Authorization: Basic " + Basic(pair) + "\r\n";
  }
  // An https link travels as plain HTTP here, so its cookies are left out.
  if (!https) {
    std::string cookie = CookieFor(data, host.c_str(), record->path);
    if (!cookie.empty()) r += "Cookie: " + cookie + "\r\n";
  }
  if (data->userAgent[0]) r += std::string("User-Agent: ") + data->userAgent + "\r\n";
  r += "Accept: */*\r\n\r\n";
  return r;
}

// Returns 0 when the record cannot be used further: no HTTP answer, no memory for a cookie, or a
// redirect that cannot be split. An error status such as 404 still gives 1 and stays in the
// record. Each break leads to the one place that releases the lock.
int LinkHttp_ProcessResponse(LinkAnalysisDataStruct* data, LinkPageRecord* record, LinkWorkerBlock* block,
                             int method) {
  EnterCriticalSection(&block->lock);
  const char* answer = block->receive ? block->receive : "";
  const int length = static_cast<int>(block->bytesReceived);
  const char* end = answer + length;
  uint32_t head_end = HeaderEnd(answer, block->bytesReceived);
  block->headerLength = head_end;
  // Header lines are looked for in the header only, never in the body.
  const int head = head_end ? static_cast<int>(head_end) : length;
  int result = 1;
  do {
    if (data->debugFile && data->debugFile != INVALID_HANDLE_VALUE) {
      char line[1200];
      std::string url = IsWeb(record->schemeKind) && (record->pageFlags & LINK_PAGE_OUTSIDE)
                            ? std::string(record->schemeKind == LINK_SCHEME_HTTPS ? "https://" : "http://") +
                                  record->host + record->path
                            : std::string(record->path);
      snprintf(line, sizeof line, "Server response to %s on: %s\r\n", method == kMethodGet ? "GET" : "HEAD",
               url.c_str());
      LinkHttp_DebugLog(data, line, static_cast<int>(strlen(line)), 0);
      LinkHttp_DebugLog(data, answer, std::min(length, 1023), 1);
    }
    char value[4096];
    // The local-file reader writes "HTTP/: 200" as its first line, which passes this test too, so
    // files and web answers share this code.
    if (LinkHttp_FindHeader(answer, head, "HTTP/", value, sizeof value) && isdigit(static_cast<unsigned char>(value[0]))) {
      record->status = atoi(value);
    } else {
      // Not an HTTP answer.
      record->status = kStatusReceive;
      result = 0;
      break;
    }
    char target[1024] = {};
    bool redirect = LinkHttp_FindHeader(answer, head, "URI:", target, sizeof target) ||
                    LinkHttp_FindHeader(answer, head, "Location:", target, sizeof target);
    if (redirect) {
      // The path and status from before the first redirect are kept; later hops just raise the
      // count.
      if (record->redirectCount++ == 0) {
        vxw::CopyBounded(block->text.preRedirectUrl, record->path);
        block->text.changed |= kTextPreRedirect;
        record->redirectStatus = record->status;
      }
    }
    if (record->status == 200) {
      if (method == kMethodHead) {
        Count(data, kCountHead200);
        record->pageFlags |= LINK_PAGE_HEAD_200;
      } else {
        Count(data, kCountGet200);
        record->pageFlags |= LINK_PAGE_CONTENT;
      }
    } else {
      Count(data, method == kMethodHead ? kCountHeadOther : kCountGetOther);
      // Without a redirect target an error answer ends here, before length, date, cookies and body
      // are looked at.
      if (!redirect) break;
    }
    int content_length = -1;
    if (LinkHttp_FindHeader(answer, head, "Content-length:", value, sizeof value)) {
      content_length = atoi(value);
      // A negative length is no length.
      if (content_length < 0) content_length = -1;
    }
    // Without a stated length the record keeps the value it had, unless the body search below
    // finds one.
    if (content_length >= 0) record->contentLength = content_length;
    record->lastModified = 0;
    // Limited to 64 bytes, the size of the buffer that ParseLastModified works in.
    if (LinkHttp_FindHeader(answer, head, "Last-Modified:", value, 64))
      record->lastModified = ParseLastModified(value);
    bool cookie_failed = false;
    ForEachHeader(answer, head, "Set-Cookie:", [&](const char* from, const char* to) {
      char cookie[kCookieTextLen];
      CopySpan(cookie, sizeof cookie, from, to);
      // After one failure the remaining cookies are not tried, since memory has run out.
      if (!cookie_failed && !LinkCookie_Add(data, record, cookie)) cookie_failed = true;
    });
    if (cookie_failed) {
      result = 0;
      break;
    }
    bool body_found = false;
    // With no length given, a known start of a body is looked for in the first 1024 bytes, and
    // what came from there on is the length: with 5000 bytes received and "<HTML>" at offset 200
    // it is 4800.
    if (content_length < 0) {
      const char* scan_end = answer + std::min(length, 1024);
      const char* blank = nullptr;
      for (const char* mark : {"\r\n\r\n", "\r\r", "\n\n"})
        if ((blank = VXUI_FindString(answer, scan_end, mark))) break;
      if (blank) {
        const char* body = nullptr;
        for (const char* mark : {"<HTML>", "GIF", "JFIF"})
          if ((body = VXUI_FindString(answer, scan_end, mark))) break;
        if (body) {
          record->contentLength = static_cast<int32_t>(end - body);
          record->pageFlags |= LINK_PAGE_CONTENT;
          body_found = true;
        }
      }
    }
    if (redirect && record->status != 200) {
      // The count already includes this redirect, so with a cutoff of 3 the third one is not
      // followed and the record ends as 200.
      if (record->contentClass == 13 || record->redirectCount >= data->redirectCutoff) {
        record->status = 200;
      } else {
        const bool was_outside = record->pageFlags & LINK_PAGE_OUTSIDE;
        char base_host[256];
        vxw::CopyBounded(base_host, record->host);
        vxw::CopyBounded(record->path, target);
        uint32_t flags = record->pageFlags;
        int kind = 0, port = 0;
        char host[256] = {};
        // Flags, scheme and port go through locals, so the record takes them over only after a
        // successful split.
        if (!LinkUrl_Split(data, base_host, host, record->path, &flags, &kind, &port, block->text.user,
                           block->text.password)) {
          result = 0;
          break;
        }
        block->text.changed |= kTextUser | kTextPassword;
        vxw::CopyBounded(record->host, host);
        record->schemeKind = kind;
        record->port = port;
        // A page outside the site stays outside even if the redirect points back in. The redirect
        // mark lasts until the next fetch of the record clears it.
        record->pageFlags = flags | LINK_PAGE_REDIRECT | (was_outside ? LINK_PAGE_OUTSIDE : 0);
      }
    }
    if (record->pageFlags & LINK_PAGE_CONTENT) {
      const char* body = answer + head_end;
      char* after = nullptr;
      const char* base = VXUI_FindEnclosedString(body, end, "<base", "href", &after);
      // A ">" between the two finds means the href belongs to a later tag and not to the base tag.
      if (base && after && !memchr(base, '>', after - base)) {
        int remaining = static_cast<int>(end - after), status = 0;
        const char* v = LinkUrl_FindAttributeValue(data, after, &remaining, true, &status);
        char url[1024] = {};
        LinkUrl_CopyAttributeValue(data, v, &remaining, url, sizeof url, &status, '"', '\'');
        if (status == 0 && url[0]) {
          char host[1024] = {}, path[1024] = {};
          LinkUrl_SplitHostPath(url, host, path, false);
          // A base without a host changes the folder and leaves the record's host alone.
          if (host[0]) vxw::CopyBounded(record->host, 64, host);
          // Cuts after the last slash: "/docs/index.htm" becomes "/docs/".
          if (char* slash = strrchr(path, '/')) slash[1] = 0;
          vxw::CopyBounded(block->text.baseFolder, path);
          block->text.changed |= kTextBaseFolder;
        }
      }
      // A HEAD request normally brings no body, so its answer is searched only if a body start was
      // seen above.
      if (record->contentClass == 1 && (method == kMethodGet || body_found)) {
        char* close = nullptr;
        // The find runs from the opening tag to just past the closing one, so 7 and 8, the lengths
        // of the two tags, are taken off to leave the title itself.
        if (const char* t = VXUI_FindEnclosedString(body, end, "<TITLE>", "</TITLE>", &close))
          SetText(block, block->text.title, sizeof block->text.title, t + 7, close - 8, kTextTitle);
        if (const char* m = VXUI_FindString(body, end, "META ")) {
          const char* gt = static_cast<const char*>(memchr(m, '>', end - m));
          SetText(block, block->text.metaText, sizeof block->text.metaText, m, gt ? gt : end, kTextMeta);
        }
      }
    }
  } while (false);
  if (result) data->currentTimeout = data->generalPurposeTimeout;
  LeaveCriticalSection(&block->lock);
  return result;
}

int WriteDataFile(LinkAnalysisDataStruct* data, const LinkPageRecord* record, const LinkWorkerBlock* block) {
  uint32_t head = block->headerLength ? block->headerLength : HeaderEnd(block->receive, block->bytesReceived);
  // The smaller value is subtracted, because a header longer than the received bytes would wrap
  // the unsigned result.
  uint32_t body = block->bytesReceived - std::min(head, block->bytesReceived);
  // The server's length is believed only as far as bytes came.
  if (record->contentLength >= 0 && static_cast<uint32_t>(record->contentLength) < body) body = record->contentLength;
  char file[MAX_PATH] = {};
  // Without a file name nothing is written, and the 0 makes the whole fetch count as failed.
  if (!VXLA_ComputeSaveFilename(data, record, file) || !file[0]) return 0;
  return VXUI_WriteEntireFile(file, block->receive + head, body) ? 1 : 0;
}

}  // namespace vxlink
