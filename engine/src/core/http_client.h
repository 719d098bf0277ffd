// What every HTTP user of the engine shares: the resolver with its host-name
// cache, the proxy, Basic credentials, the user agent, the requests and the
// rules for reading a response head. HTTP/1.0, one connection per request,
// no redirect followed.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "base64.h"

// Socket events of RIR_HTTP_Get's window, and of the download and title
// windows.
constexpr UINT kHttpGetSocketMessage = WM_USER + 130;
constexpr UINT kHttpTransferSocketMessage = WM_USER + 120;

// The fixed Referer and From lines of the download and title requests.
constexpr char kHttpProductPage[] = "http://www.example.com/vexlane/";
constexpr char kHttpFromAddress[] = "vexlane@example.com";

// "Vexlanes/3.0 (WinNT)" or "Vexlanes/3.0 (Windows 95)", in a static buffer.
const char* GetHttpUserAgent();

// GetHostByName at a given tick count; a failed look-up is answered from the
// cache only for a while, then asked again.
void ResolveHostAt(const char* name, uint32_t* address, DWORD now);
constexpr DWORD kFailedLookupMemoryMs = 60 * 1000;
// Ends every RIR_HTTP_Get fetch in flight, telling each caller
// WSAECANCELLED; the network libraries are about to go.
void HttpGet_CancelAll();
// Forgets every cached name.
void ResetHostNameCache();

// Where a request for host:port goes: the configured proxy when it resolves,
// else the host itself. False when neither resolves.
bool ChooseHttpTarget(const char* host, unsigned short port, sockaddr_in* out, bool* via_proxy);

// The request of RIR_HTTP_Get into out (size bytes). False, with nothing
// usable in out, when it does not fit.
bool BuildGetRequestText(char* out, size_t size, const char* host, const char* path, bool via_proxy,
                         const char* user_agent, const char* referrer, const char* user, const char* password);

// The download request for "host/path" (the download list's form); range
// mode 0 none, 1 the head portion, 2 the tail portion of a local file of
// local_size bytes. credentials is Base64 text or empty. False when the
// request would not fit in size bytes.
bool BuildDownloadRequestText(char* out, size_t size, const char* host_and_path, int range_mode, uint32_t local_size,
                              bool via_proxy, const char* credentials);
constexpr size_t kDownloadRequestSize = 500;

// Set by the download before each request: the local file's size and the
// Base64 credentials for the server that the download list names.
struct HttpDownloadCredentials {
  uint32_t localFileSize = 0;
  char credentials[400] = "";
};
HttpDownloadCredentials& Http_Download();

// Starts connecting s to `to` without blocking, the socket's events
// (which include FD_CONNECT) going to window as message: a peer that never
// answers holds no one, and the caller's timer ends the wait. 1 while the
// connect is under way (FD_CONNECT tells how it ended), 0 when it completed
// at once, -1 on failure.
int StartHttpConnect(SOCKET s, const sockaddr_in& to, HWND window, UINT message, long events);

// Builds the download request and sends it on s with one send; send's
// result, or SOCKET_ERROR when the request cannot be built.
int BuildHttpRequest(SOCKET s, const char* host_and_path, int range_mode);

// Response heads. The download reader's status code: the number after
// "HTTP/d.d " anywhere in the buffer; -1 when there is none yet.
int HttpDownloadStatus(const char* buffer);
// The title reader's: the buffer begins with "HTTP" (any case) and the code
// follows the first space; -1 when the buffer is not an HTTP answer.
int HttpTitleStatus(const char* buffer);
// Length of the header block up to and with the blank line that ends it
// (CR LF CR LF, or LF LF, or CR CR); 0 while no end has arrived.
size_t HttpHeaderLength(const char* buffer);

struct HttpHeadFields {
  bool chunked = false;  // Transfer-Encoding: chunked
  bool hasLength = false;
  uint64_t contentLength = 0;
  bool hasRange = false;
  uint64_t rangeFirst = 0;
  uint64_t rangeLast = 0;
  uint64_t rangeComplete = 0;
};
// Content-Length and Content-Range of the header block's first header_length
// bytes.
HttpHeadFields ReadHttpHeadFields(const char* buffer, size_t header_length);

// A chunked body decoded as it arrives, in place: the chunk-size lines,
// their extensions, the line ends after each chunk and the trailer go.
class ChunkedBody {
 public:
  // Decodes size bytes at data into data; the number of body bytes now at
  // data. Bytes after the end or after damage are dropped.
  size_t Feed(char* data, size_t size);
  // The last chunk and the trailer have arrived.
  bool Done() const { return state_ == kDone; }
  // The framing was broken: the body cannot be trusted.
  bool Failed() const { return state_ == kBad; }

 private:
  enum State { kSize, kExtension, kSizeLf, kData, kDataCr, kDataLf, kTrailerStart, kTrailerLine, kTrailerLf, kDone, kBad };
  State state_ = kSize;
  uint64_t remaining_ = 0;
  int digits_ = 0;
};
