// The folders where the common Windows web servers keep their logs by
// default, as they exist on this machine.
#pragma once

#include <string>
#include <vector>

namespace findlogs {

struct LogFolder {
  std::string path;         // no trailing backslash
  std::string site_config;  // the server's configuration file naming the site; "" for none
  std::string site_key;     // the directive in it that names the site
};

// Existing log folders, each once, in search order: IIS under the system
// folder and under inetpub, then Apache and nginx under the program-files
// folders and the system drive's root.
std::vector<LogFolder> UsualLogFolders();

// Folders (no trailing backslash) that match a relative pattern of
// wildcard components under base, e.g. "Apache*\\logs".
std::vector<std::string> MatchFolders(const std::string& base, const std::string& pattern);

}  // namespace findlogs
