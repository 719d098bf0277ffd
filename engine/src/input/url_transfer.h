// The one remote-log transfer of the process (download or upload) and its
// hidden window "URL Window": state shared by the FTP and HTTP halves.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <string>

#include "download_list.h"
#include "quillan_serverlist.h"

constexpr UINT kUrlFtpReceiveMessage = WM_USER + 80;
constexpr UINT kUrlFtpSendMessage = WM_USER + 95;
constexpr UINT kUrlSocketMessage = WM_USER + 120;

struct UrlTransfer {
  HWND status = nullptr;
  int protocol = 0;
  bool running = false;
  bool connectionOpen = false;
  HWND window = nullptr;
  uint64_t total = 0, done = 0, lastReported = 0;
  int idleSeconds = 0;
  size_t index = 0;

  // HTTP
  SOCKET http = INVALID_SOCKET, http2 = INVALID_SOCKET;
  int httpStatus = 0;
  bool secondPortion = false;
  int compare = 0;  // 0 undecided, 1 the local tail differs, 2 it matches
  uint64_t rangeStart = 0, rangeLength = 0, bodyLength = 0;
  bool hasBodyLength = false;
  char buffer[1025] = "";
  size_t fill = 0;
  sockaddr_in server{};
  std::string httpRemote;

  HANDLE localFile = INVALID_HANDLE_VALUE;
  uint64_t localSize = 0;
  std::string fetching;  // local copy being written; empty when none
  int mode = 0;
  bool filesReady = false;  // local copies are available to a report
  FILETIME firstDownload{};
  DownloadList current, previous;
  std::string listFile;
  std::string folder;  // the profile's download folder, with its backslash
  char error[104] = "";
};

UrlTransfer& Url();

// Sets the error text from an FTP library result code or the engine's own
// codes (1010 nothing to fetch, 2007 time-out); other codes leave it.
void SetURLErrorText(int code);
// Sends a status message to the transfer's status window.
void UrlStatus(UINT message, LPARAM lparam = 0);
// "Retrieving: " and the like followed by at most 60 characters of path.
void UrlStatusLine(UINT text_id, const char* fallback, const std::string& path);

bool CreateURLWindow();
void DestroyURLWindow();
void CloseURLTransfer();
// The size of the file at path, 0 when it cannot be read.
uint64_t FileSizeOf(const std::string& path);
// Writes the list file: an entry's listing line only once its copy is whole,
// so an unfinished file is fetched again next time.
void SaveDownloadProgress();

// HTTP half.
void HttpSocketEvent(SOCKET s, WORD event, WORD error);
// Connects and sends the request for the current HTTP entry; false on
// failure (the socket closed).
bool HttpStartRequest(SOCKET* s, int range_mode);
// The HTTP download ended before its body was whole.
void HttpDownloadFailed();

// Ends every transfer and fetch in flight; the network libraries are about
// to go.
void UrlTransfer_Shutdown();
