// Path and URL helpers.
#include <cstring>
#include <string>

#include "vx_ui.h"
#include "vx_win_barrier.h"

namespace {
// Builds and splits paths and URLs in caller buffers expected to hold VXUI_PATH_LEN characters.
// The builders and parsers assemble their pieces in std::string and hand them to put, which skips
// a null output and bounds the copy; the slash helpers edit the text in place. VXUI_ParseURL and
// VXUI_BuildURL fit together: the rest from the first, port included, can go back as the path of
// the second.
void append_if_missing(char* text, char c) {
  if (!text) return;
  size_t n = strnlen(text, VXUI_PATH_LEN);
  if (n > 0 && (text[n - 1] == c)) return;
  // The character and its terminator both need room, so a text of VXUI_PATH_LEN - 1 characters
  // stays unchanged.
  if (n + 1 >= VXUI_PATH_LEN) return;
  text[n] = c;
  text[n + 1] = '\0';
}

void put(char* out, const std::string& s) {
  if (out) VXUI_BufCopy(out, s.c_str(), VXUI_PATH_LEN);
}
}  // namespace

extern "C" {

void WINAPI VXUI_EnsureEndBackslash(char* text) try { append_if_missing(text, '\\'); } VXW_BARRIER()
void WINAPI VXUI_EnsureEndSlash(char* text) try { append_if_missing(text, '/'); } VXW_BARRIER()

void WINAPI VXUI_StripEndSlash(char* text) try {
  if (!text) return;
  size_t n = strlen(text);
  if (n > 0 && text[n - 1] == '/') text[n - 1] = '\0';
} VXW_BARRIER()

void WINAPI VXUI_ParsePath(const char* path, void*, char* directory, char* file_name, char* extension) try {
  std::string p = path ? path : "";
  // A query or fragment is not part of the file name.
  size_t q = p.find_first_of("?#");
  if (q != std::string::npos) p.erase(q);
  size_t slash = p.find_last_of("/\\");
  // "C:\a\b.txt" gives the folder "C:\a\" with its separator, the name "b.txt" and the extension
  // "txt" without its dot.
  std::string dir = slash == std::string::npos ? "" : p.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
  size_t dot = name.find_last_of('.');
  std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  put(directory, dir);
  put(file_name, name);
  put(extension, ext);
} VXW_BARRIER()

char* WINAPI VXUI_ConstructFullFilename(const char* folder, const char* name, char* out) try {
  if (!out) return out;
  std::string f = folder ? folder : "", n = name ? name : "";
  while (!n.empty() && (n[0] == '\\' || n[0] == '/')) n.erase(0, 1);
  std::string joined = f;
  if (!f.empty() && f.back() != '\\' && f.back() != '/' && !n.empty()) joined += '\\';
  joined += n;
  put(out, joined);  // copies through a temporary: out may be folder
  return out;
} VXW_BARRIER(nullptr)

char* WINAPI VXUI_GetLocalDirectory(HINSTANCE module, char* buffer) try {
  if (!buffer) return buffer;
  char path[MAX_PATH] = "";
  DWORD n = GetModuleFileNameA(module, path, sizeof path);
  // A count equal to the buffer size means the path was cut; it then counts as empty, not as a
  // wrong folder.
  std::string p(path, n < sizeof path ? n : 0);
  size_t slash = p.find_last_of("\\/:");
  put(buffer, slash == std::string::npos ? std::string() : p.substr(0, slash + 1));
  return buffer;
} VXW_BARRIER(nullptr)

BOOL WINAPI VXUI_BuildURL(char* out, const char* scheme, const char* host, const char* path, const char* rest) try {
  if (!out) return FALSE;
  std::string url;
  if (scheme && *scheme) url = std::string(scheme) + "://";
  if (host) url += host;
  std::string p = path ? path : "";
  // A leading ':' is a port, so "host" and ":8080/x" join without a slash between them.
  if (host && *host && !p.empty() && p[0] != '/' && p[0] != ':') url += '/';
  url += p;
  if (rest) url += rest;
  put(out, url);
  return url.size() < VXUI_PATH_LEN;
} VXW_BARRIER(0)

BOOL WINAPI VXUI_ParseURL(const char* url, char* scheme, char* host, char* rest) try {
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
} VXW_BARRIER(0)

}  // extern "C"
