// Log path expansion (relative prefixes, date tokens) and log URL splitting.
#include "log_paths.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "engine_register.h"
#include "y2k_time.h"



namespace {

constexpr size_t kServerPathLen = 300;
constexpr size_t kServerNameLen = 256;

bool starts_with_nocase(const char* s, const char* prefix) { return _strnicmp(s, prefix, strlen(prefix)) == 0; }

std::string format_time(const char* conversion, time_t t) {
  char out[20] = {};
  FormatIntlDateTime(out, sizeof out, conversion, GetLocalTm(&t), nullptr);
  return out;
}

std::string lower(std::string s) {
  // The cast to unsigned char comes first because tolower is undefined for negative values, which
  // a plain char holds for letters above 127.
  for (auto& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}
std::string upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return s;
}

// Applies the relative prefix of path against base; the working text.
std::string apply_prefix(const char* path, const char* base) {
  // A null base counts as an empty one, so a relative prefix is then simply dropped.
  std::string b = base ? base : "";
  if (strncmp(path, "..\\", 3) == 0 || strncmp(path, "../", 3) == 0) {
    while (!b.empty() && (b.back() == '\\' || b.back() == '/')) b.pop_back();
    // The cut keeps the separator: base "C:\data\logs\" loses its trailing slash, is cut after
    // "C:\data\", and "..\x.log" becomes "C:\data\x.log". One level is taken per call; a second
    // "..\" stays in the text.
    size_t cut = b.find_last_of("\\/:");
    std::string parent = cut == std::string::npos ? "" : b.substr(0, cut + 1);
    return parent + (path + 3);
  }
  // Nothing is put between base and the rest, so base has to end with its own separator.
  if (strncmp(path, ".\\", 2) == 0 || strncmp(path, "./", 2) == 0) return b + (path + 2);
  return path;
}

// Tries the date tokens at text[i] (a '%'). On a match sets the replacement
// and the token length; "%date-N%" also moves the base time.
bool match_token(const std::string& text, size_t i, time_t now, time_t& base, std::string& repl, size_t& len) {
  const char* p = text.c_str() + i;
  if (starts_with_nocase(p, "%date-")) {
    // Without a closing '%' the token reaches to the end of the text.
    size_t end = text.find('%', i + 6);
    len = (end == std::string::npos ? text.size() : end + 1) - i;
    // Counted from now, not from the current base: a second "%date-N%" replaces the first shift
    // instead of adding to it. The token itself leaves no text; it only affects the tokens to its
    // right.
    base = now - static_cast<time_t>(atol(p + 6)) * 86400;
    repl.clear();
    return true;
  }
  struct Token {
    const char* name;
    bool exact_case;
    const char* conversion;
    int transform;  // 0 as formatted, 1 lower, 2 upper
    bool yesterday;
  };
  // Order matters for the month name: the three exact-case spellings must stand before the
  // caseless "%mon%", which would otherwise match them all and lose the lower and upper forms. The
  // closing '%' is part of each name, so "%mon%" cannot match the start of "%month%".
  static const Token tokens[] = {
      {"%hour%", false, "%H", 0, false},   {"%minute%", false, "%M", 0, false}, {"%second%", false, "%S", 0, false},
      {"%month%", false, "%m", 0, false},  {"%mm%", false, "%m", 0, false},     {"%Mon%", true, "%b", 0, false},
      {"%mon%", true, "%b", 1, false},     {"%MON%", true, "%b", 2, false},     {"%mon%", false, "%b", 0, false},
      {"%day%", false, "%d", 0, false},    {"%dd%", false, "%d", 0, false},     {"%year%", false, "%y", 0, false},
      {"%yy%", false, "%y", 0, false},     {"%yyyy%", false, "%Y", 0, false},   {"%ymonth%", false, "%m", 0, true},
      {"%yday%", false, "%d", 0, true},    {"%yyear%", false, "%y", 0, true},
  };
  for (const auto& t : tokens) {
    size_t n = strlen(t.name);
    bool hit = t.exact_case ? strncmp(p, t.name, n) == 0 : _strnicmp(p, t.name, n) == 0;
    if (!hit) continue;
    // The yesterday tokens start from now and ignore a shift made by "%date-N%".
    repl = format_time(t.conversion, t.yesterday ? now - 86400 : base);
    if (t.transform == 1) repl = lower(repl);
    if (t.transform == 2) repl = upper(repl);
    if (repl.size() > 19) repl.resize(19);
    len = n;
    return true;
  }
  return false;
}

}  // namespace

// Builds the result in a separate string, so replacement text is not searched for tokens again.
// path must have room for MAX_PATH characters, however short its present text is.
char* NormalizeLogPathAt(char* path, const char* base_folder, time_t now) {
  if (!path) return path;
  std::string work = apply_prefix(path, base_folder);
  // A path cut short would name another file: one too long is refused.
  if (work.size() > kLogPathWorkLen - 1) {
    path[0] = '\0';
    return nullptr;
  }

  std::string out;
  time_t base = now;
  size_t copied = 0;
  for (size_t i = 0; i < work.size(); ++i) {
    if (work[i] != '%') continue;
    std::string repl;
    size_t len = 0;
    // An unknown '%' stays as ordinary text: copied does not move, so a later append takes it
    // along.
    if (!match_token(work, i, now, base, repl, len)) continue;
    out.append(work, copied, i - copied);
    out += repl;
    copied = i + len;
    // The loop's increment then lands just behind the token, so adjacent tokens such as
    // "%yyyy%%mm%" are both found.
    i = copied - 1;
  }
  if (copied < work.size()) out.append(work, copied, std::string::npos);

  // The caller's buffer holds a path; never write past it, and never cut
  // a name short.
  if (out.size() > MAX_PATH - 1) {
    path[0] = '\0';
    return nullptr;
  }
  memcpy(path, out.data(), out.size());
  path[out.size()] = '\0';
  return path;
}

extern "C" char* WINAPI NormalizeLogPath(char* path, const char* base_folder) {
  // The clock is read once, so all tokens of a path describe the same moment.
  return NormalizeLogPathAt(path, base_folder, time(nullptr));
}

// The answer of the expansion is not passed on: a refused path shows as an empty out, as does a
// null path.
void ExpandLogPath(char* out, const char* path) {
  if (!out) return;
  size_t n = path ? strnlen(path, MAX_PATH - 1) : 0;
  memcpy(out, path ? path : "", n);
  out[n] = '\0';
  NormalizeLogPath(out, Engine_DataFolder().c_str());
}

// *out_port is written for http and ftp only; for other paths it keeps the caller's value.
int SplitLogURL(const char* path, char* out_path, size_t path_size, char* out_host, size_t host_size,
                unsigned short* out_port) {
  std::string out_p, out_h;
  int protocol = 0;
  std::string p = path ? path : "";
  // Must come first: the host parsing below would take the colon of "C:\logs" for the start of a
  // port.
  if ((p.size() > 1 && (p[1] == ':' || p[1] == '\\')) || p.rfind("..", 0) == 0) {
    out_p = p;
  } else if (starts_with_nocase(p.c_str(), "odbc:")) {
    out_p = p;
    protocol = 4;
  } else if (starts_with_nocase(p.c_str(), "file:///")) {
    std::string rest = p.substr(8);
    if (rest.size() > 1 && rest[1] == '|') {
      rest[1] = ':';
      for (auto& c : rest)
        if (c == '/') c = '\\';
    }
    out_p = rest;
  } else {
    std::string rest = p;
    if (starts_with_nocase(p.c_str(), "http://")) {
      protocol = 2;
      rest = p.substr(7);
      if (out_port) *out_port = 80;
    } else if (starts_with_nocase(p.c_str(), "ftp://")) {
      protocol = 1;
      rest = p.substr(6);
      if (out_port) *out_port = 21;
    }
    out_p.assign(1, '/');
    size_t sep = rest.find_first_of(":/\\");
    bool remote = protocol == 1 || protocol == 2;
    if (sep == std::string::npos || rest[sep] != ':') {
      if (remote) out_h = rest.substr(0, sep);
      if (sep != std::string::npos) out_p = rest.substr(sep);
    } else {
      if (remote) {
        if (out_port) *out_port = static_cast<unsigned short>(atoi(rest.c_str() + sep + 1));
        out_h = rest.substr(0, sep);
      }
      size_t slash = rest.find_first_of("/\\", sep + 1);
      if (slash != std::string::npos) out_p = rest.substr(slash);
    }
  }
  // Strictly less, to leave room for the ending zero.
  const bool fits = (!out_path || out_p.size() < path_size) && (!out_host || out_h.size() < host_size);
  if (!fits) {
    out_p.clear();
    out_h.clear();
    protocol = kLogUrlTooLong;
  }
  // After a refusal this still writes the empty string, so the size is tested to keep a zero-size
  // buffer untouched.
  if (out_path && path_size) memcpy(out_path, out_p.c_str(), out_p.size() + 1);
  if (out_host && host_size) memcpy(out_host, out_h.c_str(), out_h.size() + 1);
  return protocol;
}
