// Files that the File and Log File monitors watch on FTP and web servers,
// and the share connection of a file on another computer. The profile's
// credentials go only to the host the URL names: every request runs on a
// connection to that host, and redirects are not followed.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "monitor_config.h"

namespace vxalrt {

enum RemoteScheme { kLocalFile, kHttpFile, kFtpFile };

// The scheme of a watched file's name ("http:" and "ftp:" in any case).
RemoteScheme RemoteSchemeOf(const char* name);

struct RemoteUrl {
  RemoteScheme scheme = kLocalFile;
  std::string host;
  uint16_t port = 0;
  std::string path;  // after the host's slash, without it
};

// Backslashes read as slashes; the host runs to the next slash, a colon
// and a number after it give the port (else 80 or 21).
RemoteUrl ParseRemoteUrl(const char* name);

// What a server tells of a file without sending it.
struct RemoteFileInfo {
  bool reached = false;    // answered, with a 2xx status for HTTP
  bool has_time = false;   // Last-Modified, or the listing's time
  uint64_t time = 0;       // as a file time
  bool has_size = false;   // Content-Length, or the listing's size
  uint64_t size = 0;
};

// One session with the URL's server, for a look at the file and a copy.
class RemoteFileSession {
 public:
  // timeout_ms bounds each connect, send and receive.
  RemoteFileSession(const RemoteUrl& url, const MonitorConfig& config, DWORD timeout_ms);
  ~RemoteFileSession();
  RemoteFileSession(const RemoteFileSession&) = delete;
  RemoteFileSession& operator=(const RemoteFileSession&) = delete;

  // HTTP: a HEAD request; FTP: a listing of the path.
  RemoteFileInfo Look();
  // Copies the file into local_path (created anew); false when it could not
  // be fetched whole (an HTTP status outside 2xx included).
  bool Download(const char* local_path);

 private:
  void* Request(const char* verb);

  RemoteUrl url_;
  DWORD timeout_ms_;
  void* root_ = nullptr;
  void* connection_ = nullptr;
};

// A file name for the local copy of a remote file ("dlt" in the folder);
// empty when none could be made.
std::string MakeDownloadName(const std::string& folder);

// The connection to "\\server" of a share path, made when both the user
// name and the password are given, and cancelled with the object.
class ShareConnection {
 public:
  ShareConnection(const char* path, const MonitorConfig& config);
  ~ShareConnection();
  ShareConnection(const ShareConnection&) = delete;
  ShareConnection& operator=(const ShareConnection&) = delete;

 private:
  char remote_[MAX_PATH] = "";
  bool connected_ = false;
};

inline uint64_t FileTimeValue(const FILETIME& t) {
  return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

}  // namespace vxalrt
