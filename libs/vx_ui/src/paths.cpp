// Path and URL helpers.
#include <cstring>
#include <string>

#include "vx_ui.h"

namespace {
void append_if_missing(char* text, char c) {
  if (!text) return;
  size_t n = strnlen(text, VXUI_PATH_LEN);
  if (n > 0 && (text[n - 1] == c)) return;
  if (n + 1 >= VXUI_PATH_LEN) return;
  text[n] = c;
  text[n + 1] = '\0';
}

void put(char* out, const std::string& s) {
  if (out) VXUI_BufCopy(out, s.c_str(), VXUI_PATH_LEN);
}
}  // namespace

extern "C" {

void WINAPI VXUI_EnsureEndBackslash(char* text) { append_if_missing(text, '\\'); }
void WINAPI VXUI_EnsureEndSlash(char* text) { append_if_missing(text, '/'); }

void WINAPI VXUI_StripEndSlash(char* text) {
  if (!text) return;
  size_t n = strlen(text);
  if (n > 0 && text[n - 1] == '/') text[n - 1] = '\0';
}

void WINAPI VXUI_ParsePath(const char* path, void*, char* directory, char* file_name, char* extension) {
  std::string p = path ? path : "";
  // A query or fragment is not part of the file name.
  size_t q = p.find_first_of("?#");
  if (q != std::string::npos) p.erase(q);
  size_t slash = p.find_last_of("/\\");
  std::string dir = slash == std::string::npos ? "" : p.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
  size_t dot = name.find_last_of('.');
  std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  put(directory, dir);
  put(file_name, name);
  put(extension, ext);
}

BOOL WINAPI VXUI_ParseURL(const char* url, char* scheme, char* host, char* rest) {
  std::string u = url ? url : "";
  std::string sch, hst, tail;
  size_t sep = u.find("://");
  if (sep != std::string::npos && u.find_first_of("/?#") > sep) {
    sch = u.substr(0, sep);
    std::string after = u.substr(sep + 3);
    size_t end = after.find_first_of("/?#");
    std::string authority = after.substr(0, end);
    tail = end == std::string::npos ? "" : after.substr(end);
    size_t at = authority.find_last_of('@');
    if (at != std::string::npos) authority.erase(0, at + 1);
    size_t colon = authority.find(':');
    if (colon != std::string::npos) {
      tail = authority.substr(colon) + tail;
      authority.erase(colon);
    }
    hst = authority;
  } else {
    tail = u;
  }
  put(scheme, sch);
  put(host, hst);
  put(rest, tail);
  return !hst.empty();
}

}  // extern "C"
