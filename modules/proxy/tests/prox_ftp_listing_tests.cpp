// The FTP browser's rules apart from a server: how an address splits into
// host, folder and file and joins again, where ".." and a folder row lead,
// and which listed names are folders.
#include <gtest/gtest.h>

#include <string>

#include "ftp_listing.h"

namespace {

using vxprox::FtpEntry;
using vxprox::FtpLocation;

TEST(FtpBrowserPath, SplitsAndJoinsAServerAddress) {
  const struct {
    const char* path;
    const char* host;
    const char* folder;
    const char* file;
    const char* joined;  // what choosing the same file gives back
  } cases[] = {
      {"ftp.example.com/logs/access.log", "ftp.example.com", "/logs", "access.log", "ftp.example.com/logs/access.log"},
      {"ftp://127.0.0.1:2121/logs/", "127.0.0.1:2121", "/logs/", "", "127.0.0.1:2121/logs/"},
      {"FTP://host/x.log", "host", "/", "x.log", "host/x.log"},  // the root keeps its "/", no doubled one back
      {"host", "host", "", "", "host"},
      {"host\\logs\\a.log", "host", "\\logs", "a.log", "host\\logs/a.log"},
  };
  for (const auto& c : cases) {
    const FtpLocation at = vxprox::SplitFtpPath(c.path);
    EXPECT_EQ(at.host, c.host) << c.path;
    EXPECT_EQ(at.folder, c.folder) << c.path;
    EXPECT_EQ(at.file, c.file) << c.path;
    EXPECT_EQ(vxprox::JoinFtpPath(at), c.joined) << c.path;
  }
}

TEST(FtpBrowserPath, FolderRowsAndTheUpRowLeadWhereTheyName) {
  EXPECT_EQ(vxprox::FtpParentFolder("/logs/2024"), "/logs");
  EXPECT_EQ(vxprox::FtpParentFolder("/logs/2024/"), "/logs");
  EXPECT_EQ(vxprox::FtpParentFolder("/logs"), "/");
  EXPECT_EQ(vxprox::FtpChildFolder("/", "logs"), "/logs");
  EXPECT_EQ(vxprox::FtpChildFolder("/logs", "2024"), "/logs/2024");
  EXPECT_EQ(vxprox::FtpChildFolder("", "logs"), "logs");
}

TEST(FtpBrowserListing, FoldersComeFirstEachInTheServersOrder) {
  const std::string names = "b.log\r\nzeta\r\npub/a.log\r\n.\r\n..\r\nAlpha\r\nmissing.txt\r\n\r\n";
  const std::string lines =
      "-rw-r--r--   1 owner group  120 Jan 01 10:00 b.log\r\n"
      "drwxr-xr-x   2 owner group 4096 Jan 01 10:00 zeta\r\n"
      "-rw-r--r--   1 owner group   12 Jan 01 10:00 a.log\r\n"
      "01-01-24  10:00AM       <DIR>          Alpha\r\n";
  const std::vector<FtpEntry> rows = vxprox::ClassifyFtpListing(names, lines);
  const std::vector<std::pair<std::string, bool>> expected = {
      {"zeta", true}, {"Alpha", true}, {"b.log", false}, {"a.log", false}, {"missing.txt", false}};
  ASSERT_EQ(rows.size(), expected.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].name, expected[i].first) << i;
    EXPECT_EQ(rows[i].folder, expected[i].second) << rows[i].name;
  }
  // Neither a "d" past the permission text nor a set-id letter in it makes
  // a folder; the name is compared with its case.
  const std::vector<FtpEntry> odd = vxprox::ClassifyFtpListing(
      "notes\nsticky\nCase\n", "-rw-r--r-- 1 o g 1 Jan 01 10:00 dnotes\ndrwxrwxrwt 1 o g 1 Jan 01 sticky\n"
                               "drwxr-xr-x 2 o g 1 Jan 01 case\n");
  ASSERT_EQ(odd.size(), 3u);
  for (const FtpEntry& e : odd) EXPECT_FALSE(e.folder) << e.name;
}

}  // namespace
