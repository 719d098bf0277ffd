// URL splitting, resolving, joining, hashing and encoding, and the HTML
// attribute reader.
#include "link_url.h"

#include <wininet.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "link_tables.h"
#include "vx_win_text.h"

namespace vxlink {

namespace {

// Takes links apart and puts them together again, and reads attribute values out of HTML.
// LinkUrl_Split classifies a link, strips scheme, credentials and port in place, and decides
// whether it lies inside the site; LinkUrl_Join is the way back, and the comparisons build on it.
// LinkUrl_Resolve makes a relative link absolute through WinINet. For attributes,
// LinkUrl_FindAttributeValue comes first and LinkUrl_CopyAttributeValue second, sharing the
// remaining length and the status. URL buffers are expected to hold kUrlLen characters.
inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// Folds ASCII letters only, whatever the locale, so a hash does not depend on the machine's
// settings.
inline unsigned char Lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

// Unlike kSchemeTable, this list has no bare "//". Such a link counts as having no scheme, so
// LinkUrl_Resolve still combines it with the base.
const char* const kSchemes[] = {"http://",   "ftp://",    "file:///", "file://", "https://", "telnet://",
                                "gopher://", "mailto:",   "news://",  "news:",   "snews://"};

void CopyUrl(char* out, const std::string& text) { vxw::CopyBounded(out, kUrlLen, text.c_str()); }

bool IsInsideRecord(const LinkPageRecord* record) { return record && !(record->pageFlags & LINK_PAGE_OUTSIDE); }

}  // namespace

int LinkUrl_HasScheme(const char* text) {
  for (const char* s : kSchemes)
    if (StartsWithNoCase(text, s)) return 1;
  return 0;
}

// kind is read as well as written, so the caller must set it first; LinkUrl_Join passes 0. The
// first matching prefix decides.
void LinkUrl_Classify(const char* text, int* kind, uint32_t* flags) {
  for (const SchemeRow& row : kSchemeTable)
    for (const char* prefix : row.prefixes)
      if (prefix && StartsWithNoCase(text, prefix)) {
        if (*kind != LINK_SCHEME_HTTPS) *kind = row.kind;
        *flags |= LINK_PAGE_OUTSIDE;
        return;
      }
  // Text without a known prefix is a relative link: it stays HTTPS if the caller passed that and
  // is otherwise HTTP.
  if (*kind != LINK_SCHEME_HTTPS) *kind = LINK_SCHEME_HTTP;
  *flags &= ~LINK_PAGE_OUTSIDE;
}

// Compares only the first prefix of each row. Text that matches none, such as a relative link,
// counts as 2, HTTP.
int LinkUrl_SchemeClass(const char* text) {
  for (const SchemeRow& row : kSchemeTable)
    if (StartsWithNoCase(text, row.prefixes[0])) return row.destinationKind;
  return 2;
}

void LinkUrl_StripScheme(char* out, const char* text, int* port) {
  const char* rest = text;
  for (const char* prefix : {"http://", "//", "https://"})
    if (StartsWithNoCase(text, prefix)) {
      rest = text + strlen(prefix);
      break;
    }
  // out may be the same buffer as text, so the move must allow overlap. The terminator goes to the
  // last place of out, which must therefore hold kUrlLen characters.
  if (out != rest) memmove(out, rest, std::min<size_t>(strlen(rest), kUrlLen - 1) + 1), out[kUrlLen - 1] = 0;
  if (port) LinkUrl_TakePort(out, port);
}

// Looks for a colon only before the first slash, so one in the path is left alone. "h:8080/a"
// gives port 8080 and leaves "h/a". Without a colon, port keeps its value.
void LinkUrl_TakePort(char* text, int* port) {
  char* slash = strchr(text, '/');
  char* end = slash ? slash : text + strlen(text);
  char* colon = static_cast<char*>(memchr(text, ':', end - text));
  if (!colon || end - colon - 1 > 4) return;
  *port = atoi(std::string(colon + 1, end).c_str());
  memmove(colon, end, strlen(end) + 1);
}

int LinkUrl_Split(const LinkAnalysisDataStruct* data, const char* base_host, char* host, char* url, uint32_t* flags,
                  int* kind, int* port, char* user, char* password) {
  *port = 0;
  user[0] = password[0] = 0;
  LinkUrl_Classify(url, kind, flags);
  bool web = *kind == LINK_SCHEME_HTTP || *kind == LINK_SCHEME_HTTPS;
  if (web) {
    LinkUrl_StripScheme(url, url, port);
  } else if (*kind == LINK_SCHEME_FTP && StartsWithNoCase(url, "ftp://")) {
    memmove(url, url + 6, strlen(url + 6) + 1);
  }
  if (web || *kind == LINK_SCHEME_FTP) {
    char* slash = strchr(url, '/');
    char* at = strchr(url, '@');
    char* colon = strchr(url, ':');
    // The order colon, "@", slash is required, so that an "@" or a colon inside the path is not
    // taken for credentials: "h/a:b@c" stays whole.
    if (slash && at && colon && colon < at && at < slash) {
      // The fields hold 40 characters; longer credentials are cut.
      vxw::CopyBounded(user, LINK_USER_LEN, std::string(url, colon).c_str());
      vxw::CopyBounded(password, LINK_USER_LEN, std::string(colon + 1, at).c_str());
      memmove(url, at + 1, strlen(at + 1) + 1);
    }
    // With the credentials gone, the first colon can be the port's. For FTP this is the first look
    // for a port, as LinkUrl_StripScheme runs only for web links.
    LinkUrl_TakePort(url, port);
  }
  if (web) {
    if (*flags & LINK_PAGE_OUTSIDE) {
      const char* key = data->siteKey;
      // The key is tried at the start and after each dot, so key "bb" matches both "bb.c/x" and
      // "a.bb.c/x". The test for an empty key is needed because an empty prefix matches
      // everything.
      bool inside = key[0] && StartsWithNoCase(url, key);
      for (const char* dot = strchr(url, '.'); dot && !inside && key[0]; dot = strchr(dot + 1, '.'))
        inside = StartsWithNoCase(dot + 1, key);
      if (inside) *flags &= ~LINK_PAGE_OUTSIDE;
      const char* slash2 = strchr(url, '/');
      size_t host_len = slash2 ? static_cast<size_t>(slash2 - url) : strlen(url);
      vxw::CopyBounded(host, kHostLen, std::string(url, host_len).c_str());
      // The path is copied first because slash2 points into url, which the next line overwrites.
      std::string path = slash2 ? slash2 : "/";
      CopyUrl(url, path);
    } else {
      vxw::CopyBounded(host, kHostLen, base_host);
    }
    if (url[0] != '/') CopyUrl(url, "/" + std::string(url));
    // An inside link that names no port is on the start page's port. An outside link keeps 0.
    if (!(*flags & LINK_PAGE_OUTSIDE) && *port == 0) *port = data->startPort;
  } else {
    vxw::CopyBounded(host, kHostLen, base_host);
    *flags |= LINK_PAGE_OUTSIDE;
  }
  return 1;
}

// Cracking the URL also serves as a validity check, so it runs into a local structure when the
// caller wants no parts. WinINet fails if a part does not fit its buffer. Returns out, or null
// when either step fails; parts may then already be filled.
char* LinkUrl_Canonicalize(const char* url, LinkUrlParts* parts, char* out) {
  LinkUrlParts local;
  LinkUrlParts& p = parts ? *parts : local;
  URL_COMPONENTSA c = {};
  c.dwStructSize = sizeof c;
  c.lpszScheme = p.scheme;
  c.dwSchemeLength = sizeof p.scheme;
  c.lpszHostName = p.host;
  c.dwHostNameLength = sizeof p.host;
  c.lpszUserName = p.user;
  c.dwUserNameLength = sizeof p.user;
  c.lpszPassword = p.password;
  c.dwPasswordLength = sizeof p.password;
  c.lpszUrlPath = p.path;
  c.dwUrlPathLength = sizeof p.path;
  c.lpszExtraInfo = p.extra;
  c.dwExtraInfoLength = sizeof p.extra;
  if (!InternetCrackUrlA(url, 0, ICU_DECODE, &c)) return nullptr;
  p.port = c.nPort;
  DWORD size = kUrlLen;
  if (!InternetCanonicalizeUrlA(url, out, &size, ICU_NO_ENCODE | ICU_DECODE)) return nullptr;
  return out;
}

char* LinkUrl_Resolve(char* relative, const char* base, int base_kind, char* out) {
  if (!LinkUrl_HasScheme(relative)) {
    std::string full;
    if (LinkUrl_HasScheme(base)) {
      full = base;
    } else {
      const char* prefix;
      switch (base_kind) {
        case -1: prefix = ""; break;
        case 2: prefix = "ftp://"; break;
        case 3: prefix = "mailto:"; break;
        case 4: prefix = "file://"; break;
        case 5: prefix = "gopher://"; break;
        case 6: prefix = "news:"; break;
        case 7: prefix = "telnet://"; break;
        case 8: prefix = "https://"; break;
        default: prefix = "http://"; break;
      }
      full = std::string(prefix) + base;
    }
    char combined[kUrlLen];
    DWORD size = kUrlLen;
    if (!InternetCombineUrlA(full.c_str(), relative, combined, &size, ICU_NO_ENCODE | ICU_DECODE)) return nullptr;
    CopyUrl(relative, combined);
  }
  return LinkUrl_Canonicalize(relative, nullptr, out);
}

// Returns the scheme kind and writes the link to out. Mode 1 leaves the host off a web link, so
// only the path remains. The port is added only when a record is given and with_port is set.
int LinkUrl_Join(const LinkAnalysisDataStruct* data, const LinkPageRecord* record, const char* host,
                 const char* path, char* out, int mode, bool with_port) {
  int kind = 0;
  uint32_t flags = 0;
  LinkUrl_Classify(host[0] ? host : path, &kind, &flags);
  if (LinkUrl_HasScheme(path)) {
    CopyUrl(out, path);
    return kind;
  }
  std::string prefix;
  bool web = kind == LINK_SCHEME_HTTP || kind == LINK_SCHEME_HTTPS;
  if (web && mode != 1) {
    if (!LinkUrl_HasScheme(host)) prefix = "http://";
    prefix += host;
    if (record && with_port) {
      int port = record->port;
      // A record inside the site without a port of its own uses the start port; an outside one
      // gets none.
      if (!port && IsInsideRecord(record)) port = data->startPort;
      if (port) {
        // A slash at the end of the host must go before the port is added, or "h/" would become
        // "h/:81".
        if (!prefix.empty() && (prefix.back() == '/' || prefix.back() == '\\')) prefix.pop_back();
        prefix += ":" + std::to_string(port);
      }
    }
  } else if (kind == LINK_SCHEME_FILE) {
    prefix = StartsWithNoCase(host, "file://") ? host : std::string("file://") + host;
  } else if (!web) {
    CopyUrl(out, path);
    return kind;
  }
  std::string joined = prefix;
  if (path[0] && !prefix.empty()) {
    bool lead = path[0] == '/' || path[0] == '\\';
    bool trail = prefix.back() == '/' || prefix.back() == '\\';
    // Leaves exactly one separator between the parts: "h/" with "/a" and "h" with "a" both end in
    // "h/a".
    if (lead && trail) joined.pop_back();
    else if (!lead && !trail) joined += '/';
  }
  joined += path;
  CopyUrl(out, joined);
  return kind;
}

// Either output may be null. An empty url returns at once and leaves the outputs as they were.
void LinkUrl_SplitHostPath(char* url, char* scheme_host, char* path, bool with_scheme) {
  if (!url[0]) return;
  int kind = 0;
  uint32_t flags = 0;
  LinkUrl_Classify(url, &kind, &flags);
  const char* rest = url;
  std::string scheme;
  if (kind == LINK_SCHEME_HTTP || kind == LINK_SCHEME_HTTPS) {
    for (const char* prefix : {"http://", "//", "https://"})
      if (StartsWithNoCase(url, prefix)) {
        rest = url + strlen(prefix);
        break;
      }
    scheme = "http://";
  } else {
    // Indexing by kind works only while each row of kSchemeTable stands at the position of its
    // kind.
    for (const char* prefix : kSchemeTable[kind].prefixes)
      if (prefix && StartsWithNoCase(url, prefix)) {
        rest = url + strlen(prefix);
        scheme = prefix;
        break;
      }
  }
  const char* slash = strchr(rest, '/');
  if (!slash) {
    size_t n = strlen(url);
    // Changes the caller's url: "h" becomes "h/", if there is room, so that the path is found as
    // "/".
    if (n + 1 < static_cast<size_t>(kUrlLen)) url[n] = '/', url[n + 1] = 0;
    slash = strchr(rest, '/');
  }
  std::string host = slash ? std::string(rest, slash) : std::string(rest);
  if (scheme_host) CopyUrl(scheme_host, (with_scheme ? scheme : std::string()) + host);
  if (path) CopyUrl(path, slash ? slash : "/");
}

int LinkUrl_IsBelow(const LinkAnalysisDataStruct* data, const char* host_a, const char* path_a, const char* host_b,
                    const char* path_b) {
  char a[kUrlLen], b[kUrlLen];
  LinkUrl_Join(data, nullptr, host_a, path_a, a, data->searchMode, false);
  LinkUrl_Join(data, nullptr, host_b, path_b, b, 0, false);
  char* last = strrchr(a, '/');
  if (last) last[1] = 0;
  size_t n = strlen(a);
  bool case_sensitive = data->flags & LINK_CASE_SENSITIVE;
  return (case_sensitive ? strncmp(b, a, n) : _strnicmp(b, a, n)) == 0;
}

// Compares without ports and without queries: "/a?x=1" and "/a?x=2" are the same, and had_query is
// set to 1 to tell the caller that a query was cut off.
int LinkUrl_IsSame(const LinkAnalysisDataStruct* data, const char* host_a, const char* path_a, const char* host_b,
                   const char* path_b, int* had_query) {
  char a[kUrlLen], b[kUrlLen];
  LinkUrl_Join(data, nullptr, host_a, path_a, a, 0, false);
  LinkUrl_Join(data, nullptr, host_b, path_b, b, 0, false);
  *had_query = 0;
  for (char* s : {a, b})
    if (char* q = strchr(s, '?')) *q = 0, *had_query = 1;
  bool case_sensitive = data->flags & LINK_CASE_SENSITIVE;
  return (case_sensitive ? strcmp(a, b) : _stricmp(a, b)) == 0;
}

// Leaves out the query and ignores case, so URLs that differ only there hash alike, as they may in
// LinkUrl_IsSame. Host "a" with path "/" gives 0 + 0 for the weighted characters, 2 for the length
// and 2 for the counts: 4. Host "b" gives 4 as well, because the first character has weight 0, so
// equal hashes still need a full comparison.
uint32_t LinkUrl_Hash(const char* host, const char* path) {
  uint32_t hash = 0;
  uint32_t counts[256] = {};
  size_t host_len = strnlen(host, 63);
  size_t path_len = strcspn(path, "?");
  for (size_t i = 0; i < host_len; ++i) {
    unsigned char c = Lower(static_cast<unsigned char>(host[i]));
    hash += c * static_cast<uint32_t>(i);
    ++counts[c];
  }
  for (size_t i = 0; i < path_len; ++i) {
    unsigned char c = Lower(static_cast<unsigned char>(path[i]));
    hash += c * static_cast<uint32_t>(i);
    ++counts[c];
  }
  hash += static_cast<uint32_t>(host_len + path_len);
  for (uint32_t n : counts) hash += n % 256;
  return hash;
}

// Works in two passes: entities are decoded first, then blanks, control characters and bytes from
// 0x80 up become %XX. "a&amp;b c" gives "a&b%20c". A "%" is not escaped, so existing escapes stay
// as they are. Returns 0 when out is too small.
int LinkUrl_Encode(const char* text, int length, char* out, int out_size) {
  if (out_size <= 0) return 0;
  out[0] = 0;
  std::string decoded;
  const EntityRow* entities = EntityRows();
  for (int i = 0; i < length;) {
    if (text[i] == '&') {
      const EntityRow* hit = nullptr;
      for (int e = 0; e < 100 && !hit; ++e) {
        size_t n = strlen(entities[e].name);
        if (static_cast<size_t>(length - i) >= n && _strnicmp(text + i, entities[e].name, n) == 0) hit = &entities[e];
      }
      if (hit) {
        decoded += static_cast<char>(hit->character);
        // Skipping the whole entity keeps its result from being decoded again: "&amp;lt;" becomes
        // "&lt;", not "<".
        i += static_cast<int>(strlen(hit->name));
        continue;
      }
    }
    decoded += text[i++];
  }
  // Escaping never shortens the text, so this case cannot fit, and out stays empty. When the loop
  // below runs out of room, out keeps the part that fitted, without a broken escape.
  if (decoded.size() > static_cast<size_t>(out_size - 1)) return 0;
  int k = 0;
  for (unsigned char c : decoded) {
    bool escape = c <= 0x20 || c >= 0x80;
    if (k + (escape ? 3 : 1) > out_size - 1) {
      out[k] = 0;
      return 0;
    }
    if (escape) {
      snprintf(out + k, 4, "%%%.02X", c);
      k += 3;
    } else {
      out[k++] = static_cast<char>(c);
    }
  }
  out[k] = 0;
  return 1;
}

// Returns the first character of the value, after any opening quote, and sets remaining to match:
// in ="a.htm"> it points to the "a" with 7 characters left. A missing quote is not fatal; it
// leaves 50011 in status for LinkUrl_CopyAttributeValue. A quoted value does not clear status, so
// the caller must do that before.
const char* LinkUrl_FindAttributeValue(const LinkAnalysisDataStruct*, const char* text, int* remaining,
                                       bool seek_equals, int* status) {
  const char* p = text;
  int n = *remaining;
  auto fail = [&](int code) {
    *status = code;
    *remaining = n;
    return p;
  };
  if (n <= 0) return fail(50014);
  if (seek_equals) {
    while (n > 0 && *p != '=') {
      if (*p == '<' || *p == '>') return fail(50010);
      ++p, --n;
    }
    if (n == 0) return fail(50010);
    ++p, --n;
    if (n == 0) return fail(50010);
  }
  while (n > 0 && IsBlank(*p)) ++p, --n;
  if (n == 0) return fail(50014);
  if (*p == '"' || *p == '\'') {
    ++p, --n;
  } else {
    *status = 50011;
  }
  int left = n;
  // Looks ahead without moving p, only to reject data that holds nothing but blanks.
  const char* q = p;
  while (left > 0 && IsBlank(*q)) ++q, --left;
  if (left == 0) return fail(50014);
  *remaining = n;
  return p;
}

// A status of 50011 on entry means an unquoted value, which a ">" or a space followed by more text
// ends normally, clearing status. In a quoted value the same two give 50012. On success the result
// points to the ending character, not past it; on an error it is text again and remaining is
// unchanged.
const char* LinkUrl_CopyAttributeValue(const LinkAnalysisDataStruct*, const char* text, int* remaining, char* out,
                                       int out_size, int* status, char end1, char end2) {
  const char* p = text;
  int n = *remaining;
  int k = 0;
  bool blank = false;
  auto error = [&](int code, bool only_when_clear) {
    if (!only_when_clear || !*status) *status = code;
    if (out_size > 0) out[std::min(k, out_size - 1)] = 0;
    return text;
  };
  auto done = [&]() {
    out[k] = 0;
    *remaining = n;
    return p;
  };
  if (out_size <= 0) return error(50015, true);
  for (;;) {
    if (n <= 0) {
      // At the end of the data the partial value is thrown away, whereas the other errors keep
      // what was copied.
      k = 0;
      return error(50014, true);
    }
    // Keeps k below out_size - 1, so the next character and the terminator both fit.
    if (k >= out_size - 1) return error(50015, true);
    unsigned char c = static_cast<unsigned char>(*p);
    if (c == static_cast<unsigned char>(end1) || c == static_cast<unsigned char>(end2)) {
      if (*status == 50011) return error(50011, false);
      return done();
    }
    if (c == '>') {
      if (*status == 50011) {
        *status = 0;
        return done();
      }
      return error(50012, false);
    }
    if (c == '<' || c > 127) return error(50013, false);
    if (IsBlank(static_cast<char>(c))) {
      // Only a space can end a value. Tabs and line breaks are dropped, so a value broken over two
      // lines is joined, and spaces before the closing quote vanish.
      if (c == ' ') blank = true;
      ++p, --n;
      continue;
    }
    if (c < 0x20 || c == 0x7F) return error(50013, false);
    if (blank) {
      if (*status == 50011) {
        *status = 0;
        return done();
      }
      return error(50012, false);
    }
    out[k++] = static_cast<char>(c);
    ++p, --n;
  }
}

// Stops at length, at kUrlLen - 1 or at the end of text, whichever comes first. With terminate
// false nothing follows the copied characters, so part of a longer text can be changed in place.
void LinkUrl_ReplaceChar(const char* text, char from, char to, int length, char* out, bool terminate) {
  int n = std::min(length, kUrlLen - 1);
  int i = 0;
  for (; i < n && text[i]; ++i) out[i] = text[i] == from ? to : text[i];
  if (terminate) out[i] = 0;
}

int LinkUrl_IsValidMailto(const char* address) {
  std::string a = address;
  a = a.substr(0, a.find('?'));
  size_t at = a.find('@');
  size_t dot = a.rfind('.');
  return at != std::string::npos && at > 0 && dot != std::string::npos && dot > at + 1 && dot + 1 < a.size();
}

// Tests the characters only, not the number of parts or their range; an empty host also gives 1.
int LinkUrl_IsDottedNumber(const char* host) {
  for (const char* p = host; *p; ++p)
    if (!(*p == '.' || (*p >= '0' && *p <= '9'))) return 0;
  return 1;
}

// Uses the built-in table when data is null or has none. A replacement table must also have 59
// rows. An unknown code gives null.
const LinkStatus* LinkStatus_Find(const LinkAnalysisDataStruct* data, int code) {
  const LinkStatus* table = data && data->statusTable ? data->statusTable : kStatusTable;
  for (int i = 0; i < 59; ++i)
    if (table[i].code == code) return &table[i];
  return nullptr;
}

// Takes the label between the first two dots, or the one before a single dot, or the whole name:
// "a.bb.c" and "bb.c" both give "bb". key must hold 64 characters.
void LinkUrl_SiteKey(const char* server, char* key) {
  const char* first = strchr(server, '.');
  std::string k;
  if (!first) {
    k = server;
  } else if (const char* second = strchr(first + 1, '.')) {
    k.assign(first + 1, second);
  } else {
    k.assign(server, first);
  }
  vxw::CopyBounded(key, 64, k.c_str());
}

}  // namespace vxlink
