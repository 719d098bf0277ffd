/*
 * Turns the path of a request's URL into a lower-case file path under one of two roots, or into an
 * empty string when a step refuses it. MapUrlToFile searches the raw text for forbidden escapes,
 * decodes once, splits at the slashes and passes each segment through IsPlainName. The session
 * then decides the root and the leading folder. IsInsideFolder has the last word, comparing the
 * joined path with the form Windows gives it.
 */
#include "remote_paths.h"

#include <windows.h>

#include <cctype>
#include <vector>

#include "remote_text.h"
#include "vx_remote_request.h"

namespace vxh::remote {

namespace {

// Only the part before the first dot counts, less its trailing blanks, so "nul .txt" is tested as
// "nul".
bool IsDeviceName(std::string_view name) {
  std::string_view base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  static const char* const kDevices[] = {"con", "prn", "aux", "nul", "conin$", "conout$", "clock$"};
  for (const char* device : kDevices) {
    if (EqualsNoCase(base, device)) return true;
  }
  if (base.size() == 4 && (StartsWithNoCase(base, "com") || StartsWithNoCase(base, "lpt")) &&
      base[3] >= '0' && base[3] <= '9') {
    return true;
  }
  return false;
}

// The result has at least one element, which the caller's back() relies on: "" gives one empty
// part, and "a/b/" gives "a", "b" and "".
std::vector<std::string> SplitSegments(const std::string& path) {
  std::vector<std::string> parts;
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t end = path.find('/', pos);
    if (end == std::string::npos) end = path.size();
    parts.push_back(path.substr(pos, end - pos));
    pos = end + 1;
  }
  return parts;
}

std::string Lower(std::string text) {
  // The inner cast keeps bytes above 127 from reaching tolower as negative values, which would be
  // undefined.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

bool IsPlainName(std::string_view name) {
  if (name.empty() || name.size() > 200) return false;
  bool only_dots = true;
  for (char c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || std::string_view("\\/:*?\"<>|%").find(c) != std::string_view::npos) return false;
    if (c != '.') only_dots = false;
  }
  if (only_dots) return false;
  // Windows drops trailing dots and blanks, so "a.htm." would be a second spelling of "a.htm".
  if (name.back() == '.' || name.back() == ' ' || name.front() == ' ') return false;
  return !IsDeviceName(name);
}

bool IsInsideFolder(const std::string& path, const std::string& root) {
  char full[MAX_PATH * 2];
  DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  if (n == 0 || n >= sizeof full) return false;
  std::string canonical(full, n);
  if (canonical != path && Lower(canonical) != Lower(path)) return false;  // it moved: refuse
  // With root "c:\www" the backslash test keeps out "c:\www2\a"; the size test demands at least
  // one character after that backslash.
  return canonical.size() > root.size() + 1 && StartsWithNoCase(canonical, root) && canonical[root.size()] == '\\';
}

std::string MapUrlToFile(std::string_view raw, const PathRoots& roots, bool token_segment,
                         const RemoteUserSession* session) {
  if (raw.empty() || raw.front() != '/') return {};
  // Separators may only be written as "/": a back slash or an encoded
  // separator in any case is refused before decoding.
  if (raw.find('\\') != std::string_view::npos) return {};
  for (size_t i = 0; i + 2 < raw.size(); ++i) {
    if (raw[i] == '%' && raw[i + 1] == '2' && (raw[i + 2] == 'f' || raw[i + 2] == 'F')) return {};
    if (raw[i] == '%' && raw[i + 1] == '5' && (raw[i + 2] == 'c' || raw[i + 2] == 'C')) return {};
    if (raw[i] == '%' && raw[i + 1] == '0' && raw[i + 2] == '0') return {};
  }
  std::string decoded;
  decoded.reserve(raw.size());
  // "+" is a plus in a path; only percent escapes are decoded.
  for (size_t i = 0; i < raw.size(); ++i) {
    // The digit tests keep stoi from throwing. A broken escape such as "%zz" stays as written, and
    // IsPlainName later refuses its "%".
    if (raw[i] == '%' && i + 2 < raw.size() && std::isxdigit(static_cast<unsigned char>(raw[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(raw[i + 2]))) {
      decoded += static_cast<char>(std::stoi(std::string(raw.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      decoded += raw[i];
    }
  }
  if (decoded.find('/') != 0 || decoded.find('\\') != std::string::npos) return {};
  std::vector<std::string> segments = SplitSegments(decoded.substr(1));
  bool folder = segments.back().empty();
  if (folder) segments.pop_back();
  for (const std::string& segment : segments) {
    // Because decoding runs once, "%252f" arrives here as "%2f" and fails on its "%". An empty
    // segment, as in "/a//b", fails too.
    if (!IsPlainName(segment)) return {};
  }

  const std::string* root = &roots.wwwroot;
  std::vector<std::string> rel;
  if (token_segment && !segments.empty()) {
    std::vector<std::string> rest(segments.begin() + 1, segments.end());
    if (!session) {
      rel.push_back("unknown");
      rel.insert(rel.end(), rest.begin(), rest.end());
    } else {
      root = &roots.users_root;
      if (session->administrator) {
        rel = rest;
      } else {
        // "/<token>/<anyone>/<report>/<file>": a plain user always lands in
        // their own folder, whatever name the URL gives.
        rel.push_back(session->name);
        // For user "ann" and token "t", "/t/bob/12/a.htm" becomes ann\12\a.htm. A lone segment is
        // kept, so "/t/a.htm" becomes ann\a.htm.
        if (rest.size() > 1) rel.insert(rel.end(), rest.begin() + 1, rest.end());
        else rel.insert(rel.end(), rest.begin(), rest.end());
      }
    }
  } else if (!segments.empty() && EqualsNoCase(segments[0], "users")) {
    // Without a token, "/users/ann/a.htm" becomes unknown\ann\a.htm under wwwroot, not a path
    // under the users root.
    rel.push_back("unknown");
    rel.insert(rel.end(), segments.begin() + 1, segments.end());
  } else {
    rel = segments;
  }
  if (folder || rel.empty()) rel.push_back("default.htm");
  if (root->empty()) return {};
  std::string path = *root;
  for (const std::string& part : rel) {
    // Repeated because session->name did not pass through the segment loop above.
    if (!IsPlainName(part)) return {};
    path += '\\';
    path += part;
  }
  path = Lower(path);
  if (path.size() >= MAX_PATH || !IsInsideFolder(path, *root)) return {};
  return path;
}

}  // namespace vxh::remote
