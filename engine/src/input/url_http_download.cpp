// The HTTP half of a remote log download: one request (or two, when the
// local copy turns out not to be a prefix of the remote file or the remote
// file has become shorter than it) and the
// response read into a temporary copy as socket events arrive. The copy
// replaces the current one only once every byte the server announced is in.
#include <cstring>

#include "http_client.h"
#include "network_libs.h"
#include "report_session.h"
#include "url_transfer.h"

namespace {

// ReadHead's answer when the tail cannot be had: the file on the server is
// shorter than the kept copy (a rotated log), so the whole of it is asked for.
constexpr int kFetchWhole = -1;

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
  t.bodyReceived += written;
  t.fill = 0;
  return ok;
}

// Where the range of a 206 answer must start: 1024 bytes before the end of
// the current copy for the tail, 0 for the head portion.
uint64_t AskedStart() {
  return Url().rangeMode == 2 ? static_cast<uint64_t>(static_cast<uint32_t>(Http_Download().localFileSize - 1024)) : 0;
}

// Reads the response head once it is whole. 0 while it is still coming or
// when it was taken, else the failure's code.
int ReadHead() {
  UrlTransfer& t = Url();
  const size_t length = HttpHeaderLength(t.buffer);
  const int code = HttpDownloadStatus(t.buffer);
  if (length == 0) return t.fill < sizeof t.buffer - 1 ? 0 : kUrlHttpNoAnswer;  // a head larger than the buffer
  if (code < 0) return kUrlHttpNoAnswer;
  const bool tail = t.rangeMode == 2 && !t.secondPortion;
  if (code == 416 && tail) return kFetchWhole;
  if (code != 200 && code != 206) {
    t.refusedStatus = code;
    return kUrlHttpStatus;
  }
  const HttpHeadFields fields = ReadHttpHeadFields(t.buffer, length);
  t.chunked = fields.chunked;
  t.chunks = ChunkedBody{};
  t.bodyReceived = 0;
  if (code == 200) {
    t.hasBodyLength = fields.hasLength && !fields.chunked;
    t.bodyLength = fields.contentLength;
    if (t.hasBodyLength) t.total = fields.contentLength;
    SetLocalPosition(0);
    SetEndOfFile(t.localFile);
  } else {
    if (tail && fields.hasRange && fields.rangeComplete < t.localSize) return kFetchWhole;
    // A range must lie inside the file it names and start where it was
    // asked to; anything else would put bytes in the wrong place.
    if (t.rangeMode == 0 || !fields.hasRange || fields.rangeFirst > fields.rangeLast ||
        fields.rangeLast >= fields.rangeComplete || fields.rangeFirst != AskedStart())
      return kUrlHttpBadRange;
    if (t.secondPortion &&
        (fields.rangeComplete != t.firstComplete || fields.rangeLast + 1 < t.firstStart))
      return kUrlHttpBadRange;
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
    if (!t.secondPortion) {
      t.compare = 0;
      t.firstStart = t.rangeStart;
      t.firstComplete = fields.rangeComplete;
    }
  }
  t.httpStatus = code;
  memmove(t.buffer, t.buffer + length, t.fill - length);
  t.fill -= length;
  t.buffer[t.fill] = '\0';
  return 0;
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

// Every byte the current answer announced is in.
bool AnswerWhole() {
  const UrlTransfer& t = Url();
  if (t.chunked) return t.chunks.Done();
  if (t.httpStatus == 206) return t.bodyReceived == t.rangeLength;
  return !t.hasBodyLength || t.bodyReceived == t.bodyLength;
}

// Asks again for the whole file on a new connection; the temporary copy is
// emptied once the answer's head is in, and replaces the kept copy only
// when whole.
bool RequestWholeFile(SOCKET old) {
  UrlTransfer& t = Url();
  t.httpStatus = 0;
  t.fill = 0;
  t.buffer[0] = '\0';
  t.compare = 0;
  // The new socket is made before the old one goes, so no late event of the
  // old one can pass for the new one's.
  const bool ok = HttpStartRequest(&t.http, 0);
  Engine_Winsock().closesocket(old);
  return ok;
}

// Writes what the buffer holds; 0, or the failure's code.
int TakeBody() {
  UrlTransfer& t = Url();
  if (t.httpStatus == 200 || t.secondPortion) return WriteBuffered() ? 0 : kUrlCannotWrite;
  if (t.compare == 0) ComparePortion();
  if (t.compare == 0) return 0;
  if (!WriteBuffered()) return kUrlCannotWrite;
  if (t.compare == 1 && t.bodyReceived >= t.rangeLength && t.http2 == INVALID_SOCKET)
    return RequestSecondPortion() ? 0 : kUrlHttpRefused;
  return 0;
}

// The copy is whole: it replaces the current one.
void Finish() {
  UrlTransfer& t = Url();
  const uint64_t size = LocalFileSize();
  // Once the last answer is whole the copy must be as long as the file the
  // server described.
  if (t.httpStatus == 206 && size != t.bodyLength) {
    HttpDownloadFailed(kUrlHttpCut);
    return;
  }
  const std::string remote = CurrentRemote();
  t.running = false;
  CloseURLTransfer();
  if (t.http2 != INVALID_SOCKET) Engine_Winsock().closesocket(t.http2);
  t.http2 = INVALID_SOCKET;
  CloseHandle(t.localFile);
  t.localFile = INVALID_HANDLE_VALUE;
  if (!MoveFileExA(t.temp.c_str(), t.fetching.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    FailFetch(kUrlCannotWrite, remote);
    return;
  }
  t.temp.clear();
  t.fetching.clear();
  t.total = t.done = size;
  if (t.index < t.current.entries.size()) t.current.entries[t.index].complete = true;
  SaveDownloadProgress();
}

// The answer on s has ended: the server closed it, or all it announced is in.
void AnswerEnded(SOCKET s) {
  UrlTransfer& t = Url();
  if (!t.running) return;
  if (s == t.http && t.secondPortion) {
    // The tail is in; the head portion comes on the second connection.
    CloseURLTransfer();
    t.connectionOpen = true;
    return;
  }
  if (t.httpStatus == 0) {
    HttpDownloadFailed(kUrlHttpNoAnswer);
    return;
  }
  // A tail that never filled its comparison window was cut short.
  if (!AnswerWhole() || (t.httpStatus == 206 && !t.secondPortion && t.compare == 0)) {
    HttpDownloadFailed(t.chunked && t.chunks.Failed() ? kUrlHttpNoAnswer : kUrlHttpCut);
    return;
  }
  Finish();
}

// Moves what has arrived on s into the buffer and on to the file; false
// when nothing more can be read now.
bool ReceiveSome(SOCKET s) {
  UrlTransfer& t = Url();
  const WinsockApi& ws = Engine_Winsock();
  // Bytes of the first answer that arrive after the second was asked for
  // are none of the body's.
  if (t.secondPortion && s == t.http) {
    char sink[512];
    return ws.recv(s, sink, sizeof sink, 0) > 0;
  }
  size_t decoded = t.fill;
  int n = ws.recv(s, t.buffer + t.fill, static_cast<int>(sizeof t.buffer - 1 - t.fill), 0);
  if (n == 0) return false;
  if (n < 0) {
    int error = ws.WSAGetLastError();
    if (error == WSAEWOULDBLOCK) return false;
    if (error == WSAENOTSOCK) OutputDebugStringA("Socket already closed\r\n");
    HttpDownloadFailed(kUrlHttpCut);
    return false;
  }
  t.fill += static_cast<size_t>(n);
  t.buffer[t.fill] = '\0';
  if (t.httpStatus == 0) {
    if (int code = ReadHead()) {
      if (code == kFetchWhole) {
        if (!RequestWholeFile(s)) HttpDownloadFailed(kUrlHttpRefused);
        return false;
      }
      HttpDownloadFailed(code);
      return false;
    }
    if (t.httpStatus == 0) return true;
    decoded = 0;
  }
  if (t.chunked) {
    t.fill = decoded + t.chunks.Feed(t.buffer + decoded, t.fill - decoded);
    t.buffer[t.fill] = '\0';
    if (t.chunks.Failed()) {
      HttpDownloadFailed(kUrlHttpNoAnswer);
      return false;
    }
  }
  if (int code = TakeBody()) {
    HttpDownloadFailed(code);
    return false;
  }
  // A server that keeps the connection after the last byte is not waited for.
  if (t.httpStatus != 0 && (t.httpStatus == 200 || t.compare != 0) && AnswerWhole() &&
      (t.chunked || t.hasBodyLength)) {
    AnswerEnded(s);
    return false;
  }
  return true;
}

}  // namespace

bool HttpStartRequest(SOCKET* s, int range_mode) {
  UrlTransfer& t = Url();
  const WinsockApi& ws = Engine_Winsock();
  t.connecting = INVALID_SOCKET;
  *s = ws.socket(AF_INET, SOCK_STREAM, 0);
  if (*s == INVALID_SOCKET) return false;
  t.requestTick = GetTickCount();
  t.rangeMode = range_mode;
  // The connect does not block: a server whose backlog is full never
  // completes it, and the window's timer ends it with the head's time-out.
  const int started = StartHttpConnect(*s, t.server, t.window, kUrlSocketMessage, FD_READ | FD_CLOSE);
  bool ok = started >= 0;
  if (started == 0)
    ok = BuildHttpRequest(*s, t.httpRemote.c_str(), range_mode) != SOCKET_ERROR;
  else if (started == 1)
    t.connecting = *s;
  if (!ok) {
    ws.closesocket(*s);
    *s = INVALID_SOCKET;
    t.connecting = INVALID_SOCKET;
  }
  return ok;
}

bool HttpConnectPending() {
  const UrlTransfer& t = Url();
  return t.connecting != INVALID_SOCKET && (t.connecting == t.http || t.connecting == t.http2);
}

bool HttpRequestOverdue(DWORD now, DWORD limit_ms) {
  const UrlTransfer& t = Url();
  const uint64_t elapsed = now - t.requestTick;
  return elapsed > static_cast<uint64_t>(limit_ms) * (t.httpStatus == 0 ? 1 : kHttpBodyTimeOutFactor);
}

void HttpDownloadFailed(int code) {
  const std::string remote = CurrentRemote();
  FailFetch(code, remote);
  if (code == kUrlHttpStatus) SetURLHttpStatusError(Url().refusedStatus, remote);
}

void HttpSocketEvent(SOCKET s, WORD event, WORD error) {
  UrlTransfer& t = Url();
  if (!t.running || (s != t.http && s != t.http2)) return;
  if (event == FD_CONNECT) {
    if (s != t.connecting) return;
    t.connecting = INVALID_SOCKET;
    if (error != 0 || BuildHttpRequest(s, t.httpRemote.c_str(), t.rangeMode) == SOCKET_ERROR)
      HttpDownloadFailed(kUrlHttpRefused);
  } else if (event == FD_READ) {
    ReceiveSome(s);
  } else if (event == FD_CLOSE) {
    // Whatever the server sent before closing is still to be read.
    for (int k = 0; k < 100000 && t.running && ReceiveSome(s); ++k) {
    }
    // A socket given up for a new request has no answer to end.
    if (t.running && (s == t.http || s == t.http2)) AnswerEnded(s);
  }
}
