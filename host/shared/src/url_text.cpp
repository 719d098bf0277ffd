/*
 * Adds URL prefixes to texts and takes them off again, names the program's user agent and checks
 * file names against the short 8.3 lengths. MakeUrl and SplitUrl share kPrefixes, and both use the
 * URL kind as an index into it.
 */
#include "vx_url_text.h"

#include <windows.h>

#include <cstring>

#include "vx_windows_version.h"

namespace vxh {
namespace {

// The order must follow the kUrl constants, from kUrlFile to kUrlOdbc.
const char* const kPrefixes[] = {"file:///", "ftp://", "http://", "mailto:", "odbc:"};

bool starts_with(const std::string& text, const char* prefix, bool any_case) {
  size_t n = std::strlen(prefix);
  if (text.size() < n) return false;
  return any_case ? _strnicmp(text.c_str(), prefix, n) == 0 : text.compare(0, n, prefix) == 0;
}

// The part after the last '\' or ':'.
std::string file_part(const std::string& path) {
  size_t at = path.find_last_of("\\:");
  return at == std::string::npos ? path : path.substr(at + 1);
}

// The extension with its dot, or "" (a dot before the file part does not count).
std::string extension_of(const std::string& path) {
  std::string name = file_part(path);
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? "" : name.substr(dot);
}

}  // namespace

int MakeUrl(int kind, const std::string& text, std::string* out) {
  // A text that already starts with one of the prefixes, in exactly this case, is kept whatever
  // the kind.
  for (const char* p : kPrefixes)
    if (starts_with(text, p, false)) {
      *out = text;
      return 1;
    }
  if (kind == kUrlFile || kind == kUrlOdbc) {
    *out = kPrefixes[kind] + text;
    return 1;
  }
  if (kind < kUrlFtp || kind > kUrlMail) {
    *out = text;
    return 1;
  }
  *out = kPrefixes[kind];
  char needed = kind == kUrlMail ? '@' : '/';
  if (text.find(needed) == std::string::npos || text.find('\\') != std::string::npos ||
      (!text.empty() && text[0] == '/'))
    return 0;
  *out += text;
  return 1;
}

int SplitUrl(std::string* out, const std::string& url) {
  // Drive paths, network paths and relative ".." paths are files already and are returned
  // unchanged.
  if ((url.size() > 1 && (url[1] == ':' || url[1] == '\\')) || starts_with(url, "..", false)) {
    *out = url;
    return kUrlFile;
  }
  for (int kind = kUrlFile; kind <= kUrlOdbc; ++kind) {
    if (!starts_with(url, kPrefixes[kind], true)) continue;
    *out = url.substr(std::strlen(kPrefixes[kind]));
    if (kind == kUrlFile && out->size() > 1 && (*out)[1] == '|') {
      (*out)[1] = ':';
      for (char& c : *out)
        if (c == '/') c = '\\';
    }
    return kind;
  }
  *out = url;
  return kUrlFile;
}

const char* GetUserAgent() {
  static char text[64];
  lstrcpynA(text, IsWindowsNtPlatform() ? "Vexlanes/3.0 (WinNT;)" : "Vexlanes/3.0 (Windows 95;)", sizeof text);
  return text;
}

// The default extension is added to the caller's name even if the check then fails: "report" with
// "htm" passes as "report.htm", while "quarterly" with "html" makes 14 characters and returns 0.
int CheckShortFileName(std::string* name, const char* default_extension) {
  if (extension_of(*name).empty()) {
    if (!default_extension || !default_extension[0]) return 0;
    if (name->empty() || name->back() != '.') *name += '.';
    *name += default_extension;
  }
  if (file_part(*name).size() > 12) return 0;
  return extension_of(*name).size() <= 4 ? 1 : 0;
}

}  // namespace vxh
