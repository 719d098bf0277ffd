// Maps the path of a request's URL to a file under the server's wwwroot or
// under the users' report root, refusing every spelling that could leave
// them (dot segments, encoded or back slashes, drives, UNC names, device
// names, streams, trailing dots and blanks).
#pragma once

#include <string>
#include <string_view>

struct RemoteUserSession;

namespace vxh::remote {

// A name that may stand as one folder or file name: no separators, no ":",
// no control characters, not only dots, no trailing dot or blank, not a
// device name with or without an extension.
bool IsPlainName(std::string_view name);

struct PathRoots {
  std::string wwwroot;     // no trailing backslash
  std::string users_root;  // no trailing backslash
};

// The lower-case full path of the file that path (the URL's path, still
// encoded, without its query) names, or "" when it is refused. session is
// the one that a leading token segment names, null when none does; a plain
// user reaches only their own folder under the users root.
std::string MapUrlToFile(std::string_view path, const PathRoots& roots, bool token_segment,
                         const RemoteUserSession* session);

// True when path lies strictly inside root (both full paths), after making
// path canonical.
bool IsInsideFolder(const std::string& path, const std::string& root);

}  // namespace vxh::remote
