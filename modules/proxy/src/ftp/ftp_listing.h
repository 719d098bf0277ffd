// What the FTP browser makes of a server address and of a folder's two
// listings, apart from any window or connection.
#pragma once

#include <string>
#include <vector>

namespace vxprox {

// "host/folder/file": the host up to the first "/" (else "\"), the folder
// from that separator on without the file, and the file, the text after the
// folder's last separator. A leading "ftp://" is skipped. A folder of only
// "/" keeps it; without any separator everything is the host.
struct FtpLocation {
  std::string host, folder, file;
};
FtpLocation SplitFtpPath(const std::string& path);

// Folder, a "/" when the folder does not end with one and there is a file,
// and the file.
std::string FtpFolderAndFile(const std::string& folder, const std::string& file);
// The host in front of that.
std::string JoinFtpPath(const FtpLocation& location);

// The folder a double-click on ".." leads to, and the one a double-click on
// the folder row `name` leads to.
std::string FtpParentFolder(std::string folder);
std::string FtpChildFolder(std::string folder, const std::string& name);

// One row of a listed folder.
struct FtpEntry {
  std::string name;
  bool folder = false;
};
// The names of the short listing (one a line), each a folder when the first
// line of the long listing ending in its name says so (a DOS-style "<dir>",
// or a UNIX permission text starting with "d"); folders first, then files,
// each in listing order. "." and ".." entries of the server are left out:
// the browser makes its own way up.
std::vector<FtpEntry> ClassifyFtpListing(const std::string& short_listing, const std::string& long_listing);

}  // namespace vxprox
