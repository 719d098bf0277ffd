// The HTTP half of a remote log download: one request (or two, when the
// local copy turns out not to be a prefix of the remote file) and the
// response read into the local copy as socket events arrive.
#include <cstring>

#include "http_client.h"
#include "network_libs.h"
#include "report_session.h"
#include "url_transfer.h"

namespace {

void SetLocalPosition(uint64_t at) {
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(at);
  SetFilePointerEx(Url().localFile, to, nullptr, FILE_BEGIN);
}

uint64_t LocalFileSize() {
  LARGE_INTEGER size{};
  if (Url().localFile == INVALID_HANDLE_VALUE || !GetFileSizeEx(Url().localFile, &size)) return 0;
  return static_cast<uint64_t>(size.QuadPart);
}

bool WriteBuffered() {
  UrlTransfer& t = Url();
  DWORD written = 0;
  bool ok = t.fill == 0 ||
            (WriteFile(t.localFile, t.buffer, static_cast<DWORD>(t.fill), &written, nullptr) && written == t.fill);
  t.done += written;
  t.fill = 0;
  return ok;
}

void EndTransfer() {
  UrlTransfer& t = Url();
  t.running = false;
  CloseURLTransfer();
}

// Reads the response head once it is whole; false when the answer is not
// one the download can use.
bool ReadHead() {
  UrlTransfer& t = Url();
  const size_t length = HttpHeaderLength(t.buffer);
  const int code = HttpDownloadStatus(t.buffer);
  if (length == 0) return t.fill < sizeof t.buffer - 1;  // a head larger than the buffer never ends
  if (code != 200 && code != 206) return false;
  const HttpHeadFields fields = ReadHttpHeadFields(t.buffer, length);
  if (code == 200) {
    t.hasBodyLength = fields.hasLength;
    t.bodyLength = fields.contentLength;
    if (fields.hasLength) t.total = fields.contentLength;
    SetLocalPosition(0);
    SetEndOfFile(t.localFile);
  } else {
    if (!fields.hasRange) return false;
    if (fields.rangeComplete < t.localSize) {
      SetLocalPosition(fields.rangeComplete);
      SetEndOfFile(t.localFile);
    }
    t.total = fields.rangeComplete;
    t.hasBodyLength = true;
    t.bodyLength = fields.rangeComplete;
    t.rangeStart = fields.rangeFirst;
    t.rangeLength = fields.rangeLast - fields.rangeFirst + 1;
    SetLocalPosition(t.rangeStart);
    if (!t.secondPortion) t.compare = 0;
  }
  t.httpStatus = code;
  memmove(t.buffer, t.buffer + length, t.fill - length);
  t.fill -= length;
  t.buffer[t.fill] = '\0';
  return true;
}

// The first 1024 bytes of a tail answer decide whether the local copy is a
// prefix of the remote file.
void ComparePortion() {
  UrlTransfer& t = Url();
  const uint64_t need = t.rangeLength < 1024 ? t.rangeLength : 1024;
  if (t.fill < need) return;
  t.compare = 1;
  if (t.rangeLength >= 1024 && t.localSize <= t.total) {
    char local[1024];
    DWORD read = 0;
    SetLocalPosition(t.rangeStart);
    if (ReadFile(t.localFile, local, sizeof local, &read, nullptr) && read == sizeof local &&
        memcmp(local, t.buffer, sizeof local) == 0) {
      t.done += t.localSize - 1024;
      t.compare = 2;
    }
    SetLocalPosition(t.rangeStart);
  }
}

// The rest of a copy that differed: bytes 0 to the old size less 1024.
bool RequestSecondPortion() {
  UrlTransfer& t = Url();
  t.secondPortion = true;
  t.httpStatus = 0;
  t.fill = 0;
  return HttpStartRequest(&t.http2, 1);
}

bool TakeBody() {
  UrlTransfer& t = Url();
  if (t.httpStatus == 200 || t.secondPortion) return WriteBuffered();
  if (t.compare == 0) ComparePortion();
  if (t.compare == 0) return true;
  if (!WriteBuffered()) return false;
  if (t.compare == 1 && t.done >= t.rangeLength) return RequestSecondPortion();
  return true;
}

// Moves what has arrived on s into the buffer and on to the file; false
// when nothing more can be read now.
bool ReceiveSome(SOCKET s) {
  UrlTransfer& t = Url();
  const WinsockApi& ws = Engine_Winsock();
  int n = ws.recv(s, t.buffer + t.fill, static_cast<int>(sizeof t.buffer - 1 - t.fill), 0);
  if (n == 0) return false;
  if (n < 0) {
    int error = ws.WSAGetLastError();
    if (error == WSAEWOULDBLOCK) return false;
    if (error == WSAENOTSOCK) {
      OutputDebugStringA("Socket already closed\r\n");
      EndTransfer();
      t.done = t.total;
    } else {
      HttpDownloadFailed();
    }
    return false;
  }
  t.fill += static_cast<size_t>(n);
  t.buffer[t.fill] = '\0';
  if (t.httpStatus == 0 && !ReadHead()) {
    HttpDownloadFailed();
    return false;
  }
  if (t.httpStatus != 0 && !TakeBody()) {
    HttpDownloadFailed();
    return false;
  }
  return true;
}

// The server closed s after its answer.
void Closed(SOCKET s) {
  UrlTransfer& t = Url();
  if (!t.running) return;
  if (s == t.http && t.http2 != INVALID_SOCKET) {
    // The first answer is done; the second is still coming.
    CloseURLTransfer();
    t.connectionOpen = true;
    return;
  }
  if (t.httpStatus == 0) {
    // Closed before a usable answer: there is nothing to wait for.
    HttpDownloadFailed();
    return;
  }
  if (t.compare == 0 && t.httpStatus == 206 && !t.secondPortion) {
    // A short tail that never filled the comparison window.
    t.compare = 1;
    WriteBuffered();
  }
  if (s == t.http2) {
    Engine_Winsock().closesocket(t.http2);
    t.http2 = INVALID_SOCKET;
  }
  const uint64_t size = LocalFileSize();
  // A body that stopped short of its announced length is not a log copy.
  if (t.hasBodyLength && size != t.bodyLength) {
    HttpDownloadFailed();
    return;
  }
  EndTransfer();
  t.total = t.done = size;
  t.fetching.clear();
  if (t.index < t.current.entries.size()) t.current.entries[t.index].complete = true;
  SaveDownloadProgress();
}

}  // namespace

bool HttpStartRequest(SOCKET* s, int range_mode) {
  UrlTransfer& t = Url();
  const WinsockApi& ws = Engine_Winsock();
  *s = ws.socket(AF_INET, SOCK_STREAM, 0);
  if (*s == INVALID_SOCKET) return false;
  bool ok = ws.connect(*s, reinterpret_cast<const sockaddr*>(&t.server), sizeof t.server) == 0 &&
            ws.WSAAsyncSelect(*s, t.window, kUrlSocketMessage, FD_READ | FD_CLOSE) == 0 &&
            BuildHttpRequest(*s, t.httpRemote.c_str(), range_mode) != SOCKET_ERROR;
  if (!ok) {
    ws.closesocket(*s);
    *s = INVALID_SOCKET;
  }
  return ok;
}

void HttpDownloadFailed() {
  UrlTransfer& t = Url();
  EndTransfer();
  if (t.http2 != INVALID_SOCKET) {
    Engine_Winsock().closesocket(t.http2);
    t.http2 = INVALID_SOCKET;
  }
  if (t.localFile != INVALID_HANDLE_VALUE) CloseHandle(t.localFile);
  t.localFile = INVALID_HANDLE_VALUE;
  t.filesReady = false;
  RemoteLog_SetDownloadReady(false);
  t.fetching.clear();
  t.done = t.total;
}

void HttpSocketEvent(SOCKET s, WORD event, WORD) {
  UrlTransfer& t = Url();
  if (!t.running || (s != t.http && s != t.http2)) return;
  if (event == FD_READ) {
    ReceiveSome(s);
  } else if (event == FD_CLOSE) {
    // Whatever the server sent before closing is still to be read.
    for (int k = 0; k < 100000 && t.running && ReceiveSome(s); ++k) {
    }
    if (t.running) Closed(s);
  }
}
