// The FTP browser's address splitting and listing rules (ftp_listing.h).
#include "ftp_listing.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <sstream>

namespace vxprox {
namespace {

// A last line without a line feed still counts, and the CR of a CRLF ending is dropped, as it
// would otherwise defeat the comparison of line ends with names.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Takes its own copy to lower-case, so "<DIR>" matches too. Otherwise the first ten characters
// must all be type or permission letters: "drwxr-xr-x" is a folder, "-rw-r--r--" a file, and a
// shorter line or another letter means a file.
bool IsFolderLine(std::string line) {
  std::transform(line.begin(), line.end(), line.begin(), [](unsigned char c) { return static_cast<char>(tolower(c)); });
  if (line.find("<dir>") != std::string::npos) return true;
  if (line.size() < 10) return false;
  for (size_t i = 0; i < 10; ++i)
    if (!strchr("drwx-", line[i])) return false;
  return line[0] == 'd';
}

}  // namespace

FtpLocation SplitFtpPath(const std::string& path) {
  std::string text = path;
  if (text.size() >= 6 && _strnicmp(text.c_str(), "ftp://", 6) == 0) text.erase(0, 6);
  FtpLocation out;
  size_t split = text.find('/');
  if (split == std::string::npos) split = text.find('\\');
  if (split == std::string::npos) {
    out.host = text;
    return out;
  }
  out.host = text.substr(0, split);
  out.folder = text.substr(split);
  size_t last = out.folder.rfind('/');
  if (last == std::string::npos) last = out.folder.rfind('\\');
  if (last + 1 < out.folder.size()) {
    out.file = out.folder.substr(last + 1);
    // For "host/a.log" the last separator is the folder's first character and is kept, so the
    // folder is "/" rather than empty.
    out.folder.resize(last == 0 ? 1 : last);
  }
  return out;
}

std::string FtpFolderAndFile(const std::string& folder, const std::string& file) {
  const bool separator = !file.empty() && (folder.empty() || folder.back() != '/');
  return folder + (separator ? "/" : "") + file;
}

std::string JoinFtpPath(const FtpLocation& location) {
  return location.host + FtpFolderAndFile(location.folder, location.file);
}

// A closing "/" is dropped first, so "/pub/logs/" and "/pub/logs" both lead to "/pub". From "/pub"
// nothing is left, which becomes "/".
std::string FtpParentFolder(std::string folder) {
  if (!folder.empty() && folder.back() == '/') folder.pop_back();
  const size_t last = folder.rfind('/');
  folder.resize(last == std::string::npos ? 0 : last);
  return folder.empty() ? "/" : folder;
}

// An empty folder gets no "/" in front, so the result is then the bare name.
std::string FtpChildFolder(std::string folder, const std::string& name) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + name;
}

std::vector<FtpEntry> ClassifyFtpListing(const std::string& short_listing, const std::string& long_listing) {
  const std::vector<std::string> details = Lines(long_listing);
  std::vector<FtpEntry> folders, files;
  for (const std::string& line : Lines(short_listing)) {
    // A line of the short listing may carry a path, of which only the part after the last
    // separator is the name.
    const size_t cut = line.find_last_of("/\\");
    const std::string name = cut == std::string::npos ? line : line.substr(cut + 1);
    if (name.empty() || name == "." || name == "..") continue;
    FtpEntry entry{name, false};
    // The first line that matches settles the kind, and a name without a match stays a file.
    for (const std::string& detail : details)
      if (EndsWith(detail, name)) {
        entry.folder = IsFolderLine(detail);
        break;
      }
    (entry.folder ? folders : files).push_back(entry);
  }
  folders.insert(folders.end(), files.begin(), files.end());
  return folders;
}

}  // namespace vxprox
