// Download lists: which remote files a profile's remote log path names, where
// their local copies live in the profile's download folder, and the list
// file "<profile>.dir" that carries this from one run to the next.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr size_t kDownloadPathLen = 260;
constexpr size_t kDownloadListingLen = 100;

struct DownloadEntry {
  uint32_t skip = 0;      // 1: the local copy is current and is not fetched
  std::string local;      // full local path; empty until named
  std::string remote;     // "/dir/name" (FTP) or "host/path" (HTTP)
  std::string listing;    // long FTP listing line, "HTTP", or empty when never fetched whole
  bool complete = false;  // fetched whole in this run (not stored)
};

struct DownloadList {
  std::string base;  // the remote log path as the profile gives it
  std::vector<DownloadEntry> entries;
};

// Download modes (the profile's IncrementalUpdate for a remote source).
constexpr int kDownloadEveryTime = 0;
constexpr int kDownloadDetect = 1;
constexpr int kDownloadOnce = 2;
constexpr int kDownloadNothingLeft = -1;

// The list file; a missing or unreadable file reads as an empty list. Every
// skip flag reads as 0; an entry without its remote path line is dropped.
int ReadDownloadList(const std::string& path, DownloadList& list);
// Replaces the list file whole; false when it cannot be written.
bool WriteDownloadList(const std::string& path, const DownloadList& list);
void DownloadList_Free(DownloadList& list);

// "<data folder><profile>.ftp\" for a profile file name ("name.ext").
std::string DownloadFolderFor(const std::string& profile_file);
// The profile name: the file name up to its last '.'.
std::string ProfileNameOf(const std::string& profile_file);

// Gives every entry without a local path an 8.3 name inside the profile's
// download folder, made safe from the remote name and unique in the list.
void MakeDownloadFileName(const std::string& profile_file, DownloadList& list);

// The file size that a long FTP listing line gives (DOS or UNIX form); 0
// when the field is not a number.
uint64_t ListingLineSize(const char* line);

// Splits a remote log path at '|' and ' ' into its paths.
std::vector<std::string> SplitRemotePaths(const std::string& paths);

// What the FTP list builder asks of the logged-in connection.
struct FtpLister {
  virtual ~FtpLister() = default;
  virtual bool Pwd(std::string& dir) = 0;
  virtual void Cwd(const std::string& dir) = 0;
  // One line per matching file into local_file, names only or long form.
  virtual void Dir(const std::string& pattern, const std::string& local_file, bool long_form) = 0;
  // A step broke off (time-out, lost connection, stopped): the listing may
  // lack files that are still there.
  virtual bool Broken() const { return false; }
};

// Builds the list of an FTP source; returns 0.
int FtpBuildFileList(const std::string& profile_file, const std::string& remote_paths, DownloadList& list,
                     const DownloadList& previous, int mode, FtpLister& ftp);
// Builds the list of an HTTP source on host; returns 0.
int HttpBuildFileList(const std::string& profile_file, const std::string& host, const std::string& remote_paths,
                      DownloadList& list, const DownloadList& previous, int mode);

// True when path names a plain file directly inside the download folder
// (which ends with a backslash): the only files a download writes or deletes.
bool IsDownloadCopy(const std::string& path, const std::string& folder);
