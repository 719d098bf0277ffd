// The one remote-log transfer of the process (download or upload) and its
// hidden window "URL Window": state shared by the FTP and HTTP halves.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "download_list.h"
#include "http_client.h"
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
  bool chunked = false;
  ChunkedBody chunks;
  uint64_t bodyReceived = 0;              // body bytes of the current answer
  uint64_t firstStart = 0, firstComplete = 0;  // the tail answer's range, for the second
  DWORD requestTick = 0;                  // when the current request went out
  int rangeMode = 0;                      // what the current request asked for
  int refusedStatus = 0;                  // the status of an answer not taken
  SOCKET connecting = INVALID_SOCKET;     // a request whose connect is under way

  HANDLE localFile = INVALID_HANDLE_VALUE;
  uint64_t localSize = 0;
  std::string fetching;  // local copy being fetched; empty when none
  std::string temp;      // where it arrives; moved over the copy once whole
  std::string where;     // "ftp://host:port" or "http://host:port", for messages
  bool listing = false;  // the listing steps run (on a worker thread)
  int mode = 0;
  bool filesReady = false;  // local copies are available to a report
  FILETIME firstDownload{};
  DownloadList current, previous;
  std::string listFile;
  std::string folder;  // the profile's download folder, with its backslash
  char error[104] = "";
};

UrlTransfer& Url();

// The engine's own codes beside the FTP library's: what went wrong with an
// HTTP answer, and a URL that does not fit.
enum UrlErrorCode : int {
  kUrlNothingToFetch = 1010,
  kUrlTimeout = 2007,
  kUrlHttpRefused = 2103,
  kUrlHttpCut = 2104,
  kUrlHttpBadRange = 2105,
  kUrlHttpNoAnswer = 2106,
  kUrlHttpTimeout = 2107,
  kUrlTooLong = 2108,
  kUrlHttpStatus = 2109,  // the answer's status, in its own text
  kUrlFtpCut = 2110,
  kUrlHttpConnectTimeout = 2111,
  kUrlCannotResolve = 2001,
  kUrlCannotWrite = 1005,
};
// Sets the error text from an FTP library result code or the engine's own
// codes; other codes leave it.
void SetURLErrorText(int code);
// The same followed by the server and path it concerns ("where" of the
// transfer and path), cut to the field.
void SetURLErrorAt(int code, const std::string& path);
// "HTTP server answered <status>." and the server and path.
void SetURLHttpStatusError(int status, const std::string& path);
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

// Ends the fetch as failed: code's text (with path) as the error, the
// connection closed, the copy being fetched left as it was, and no local
// copies offered to a report.
void FailFetch(int code, const std::string& path);
// The path of the file being fetched, for messages.
std::string CurrentRemote();

// HTTP half.
void HttpSocketEvent(SOCKET s, WORD event, WORD error);
// The current request's connect has not completed yet.
bool HttpConnectPending();
// The request has had the transfer time-out to bring a whole head, or
// kHttpBodyTimeOutFactor times it to bring the whole answer: a server that
// trickles a byte now and then never lets the idle count grow.
bool HttpRequestOverdue(DWORD now, DWORD limit_ms);
constexpr DWORD kHttpBodyTimeOutFactor = 20;
// Starts connecting for the current HTTP entry; the request goes out once
// the connect completes (HttpSocketEvent). False on failure (the socket
// closed).
bool HttpStartRequest(SOCKET* s, int range_mode);
// The HTTP download ended before its body was whole.
void HttpDownloadFailed(int code);

// Ends every transfer and fetch in flight; the network libraries are about
// to go.
void UrlTransfer_Shutdown();

// The listing steps (login, directory listings) are blocking calls of the
// FTP library. They run on a worker thread so that the caller's thread keeps
// its messages moving, sees a cancel, and ends a step that has taken the
// transfer time-out in all: a server that trickles a byte now and then never
// trips the library's time-out of one read.
struct ListingSteps {
  std::atomic<DWORD> stepStart{0};
  std::atomic<bool> stop{false};
  std::atomic<bool> broken{false};
  void Begin() { stepStart = GetTickCount(); }
};
// Runs work (listing steps, each starting with steps.Begin()) on a worker
// thread while this thread pumps. 0 when it ended by itself; kUrlTimeout
// when a step ran over the transfer time-out, -1 when the run was
// cancelled, in both cases after stopping it.
int RunListingStep(ListingSteps& steps, const std::function<void()>& work);
// Closes the FTP library's connection, locally when the server does not
// answer.
void CloseFtpConnection();

// A remote log source as an engine's profile names it.
struct RemoteSource {
  int protocol = 0;      // LOGPROTOCOL_FTP or LOGPROTOCOL_HTTP
  std::string location;  // "ftp://host[:port]/path[|path...]", or http://
  std::string user, password;
  int mode = 0;          // kDownloadEveryTime, kDownloadDetect or kDownloadOnce
};
// Starts an open or an upload: false while another transfer runs (one at
// a time); otherwise the last transfer's state is cleared and status kept.
bool UrlTransfer_Begin(HWND status);
// The handle a caller gets: a movable block holding the status window.
HGLOBAL UrlTransfer_NewHandle(HWND status);
// Fetches what the source names into the download folder of profile_file
// ("name.ext" in the data folder). 0 with *handle when the transfer runs or
// nothing needs fetching; 0xFFFF when it cannot start (error text set).
WORD UrlTransfer_OpenRemote(HWND status, const std::string& profile_file, const RemoteSource& source,
                            HGLOBAL* handle);
// Ends a transfer and frees the handle; protocol is the profile's (0 local),
// odbc an "odbc:" log. A transfer still running leaves the copies not ready.
void UrlTransfer_Close(HWND status, HGLOBAL handle, int protocol, bool odbc);
// The local copies of the last fetch are whole and may be read.
bool UrlTransfer_FilesReady();
void UrlTransfer_SetFilesReady(bool ready);
