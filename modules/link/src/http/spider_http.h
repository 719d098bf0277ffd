// The spider's HTTP/1.0 client: one page record at a time, HEAD to verify,
// GET for the pages that are parsed, directly or through the proxy; mail
// addresses checked without the network, ftp/gopher/news by a connection,
// local-folder mode from files. Also the scan's cookies, the debug copy of
// requests and answers, and the tag scanner the workers parse pages with.
//
// Sockets are non-blocking, each tied to the worker's own event
// (WSAEventSelect). The worker waits on that event and on the scan's stop
// event with the inactivity time-out, and does its own reads; no window
// messages and no polling. The LED window only paints ledState.
#pragma once

#include <cstdint>

#include "vxla.h"

namespace vxlink {

// LED states; setting one repaints the worker's LED window.
enum LinkLedState {
  kLedAborted = -1,
  kLedWaiting = 1,
  kLedResolved = 2,
  kLedConnected = 3,
  kLedSending = 4,
  kLedReceiving = 5,
  kLedDisconnected = 6,
};

// Socket event bits of a worker.
constexpr uint32_t kEventResolved = 0x1;
constexpr uint32_t kEventConnected = 0x2;
constexpr uint32_t kEventWritable = 0x4;
constexpr uint32_t kEventData = 0x8;
constexpr uint32_t kEventClosed = 0x10;
constexpr uint32_t kEventError = 0x8000;

// Methods of LinkHttp_FetchPage and LinkHttp_ProcessResponse.
constexpr int kMethodHead = 0;
constexpr int kMethodGet = 1;

// What LinkHttp_Connect answers for a mail address or a local file that is
// fine: there is no socket, but the check passed.
constexpr uintptr_t kPseudoSocket = 1234;
constexpr uintptr_t kNoSocket = ~uintptr_t(0);

constexpr uint32_t kReceiveStart = 65536;  // receive buffer at start and read size
// A fetch keeps at most this much of an answer (header and body); past it
// the record ends with kStatusReceive and the scan goes on.
constexpr uint32_t kBodyCap = 8u << 20;
// A whole fetch may last at most this many inactivity time-outs, so that a
// server that drips bytes for ever cannot hold a worker.
constexpr int kFetchTimeoutFactor = 10;
constexpr int kWorkBufferSize = 8192;
constexpr int kPathBufferSize = 1024;
constexpr int kCookieTextLen = 512;

// Status codes the client leaves in a record.
constexpr int kStatusNotResolved = 50000;
constexpr int kStatusNoSocket = 50001;
constexpr int kStatusNoConnection = 50002;
constexpr int kStatusNotSent = 50003;
constexpr int kStatusReceive = 50004;  // receive error, unreadable file, answer past kBodyCap
constexpr int kStatusMemory = 50006;
constexpr int kStatusBadMailto = 50007;
constexpr int kStatusAsyncRefused = 50008;
constexpr int kStatusFileMissing = 404;
// Time-out statuses (LinkPageRecord.timeoutStatus).
constexpr int kTimeoutFinish = 50017;
constexpr int kTimeoutConnect = 50018;
constexpr int kTimeoutSend = 50019;
constexpr int kTimeoutResolve = 50020;

// LinkAnalysisDataStruct.counters, in the structure's order.
enum LinkCounter {
  kCountLinksFound = 0,   // item 1003
  kCountPagesParsed = 1,  // item 1004
  kCountBroken = 2,       // item 1006
  kCountExplored = 3,     // item 1005
  kCountOutside = 4,      // item 1009
  kCountHeadSent = 5,
  kCountHead200 = 6,
  kCountHeadOther = 7,
  kCountGetSent = 8,
  kCountGet200 = 9,
  kCountGetOther = 10,
  kCountKBReceived = 11,  // item 1007; whole KB, so that it cannot overflow
  kCountDownloadMs = 12,
};

// LinkAnalysisDataStruct.locks: the database and reference locks belong to
// the database; the cookie, name look-up and debug-log locks to the client
// (LinkHttp_ScanStart makes them).
enum LinkLockSlot { kLockDatabase = 0, kLockInlist = 1, kLockCookie = 2, kLockDns = 3, kLockDebug = 4 };

// One cookie of the scan (LinkAnalysisDataStruct.cookies / cookieCount).
struct LinkCookie {
  char domain[64];
  char path[1024];
  char text[kCookieTextLen];  // the Set-Cookie value up to its first ";"
};

// The record's strings that live in the database's side tables. The worker
// fills user and password from the record it takes (and clears the rest);
// the client sets what an answer brings and marks it in `changed`; the
// worker stores the marked ones before it writes the record back.
enum LinkTextBit : uint32_t {
  kTextPreRedirect = 0x1,
  kTextTitle = 0x2,
  kTextMeta = 0x4,
  kTextBaseFolder = 0x8,
  kTextUser = 0x10,
  kTextPassword = 0x20,
};
struct LinkFetchText {
  char preRedirectUrl[1024];
  char title[128];
  char metaText[256];
  char baseFolder[1024];
  char user[LINK_USER_LEN];
  char password[LINK_USER_LEN];
  uint32_t changed;
};

// One worker. The engine allocates and zeroes it, sets data, index,
// ledWindow and stopEvent, and calls LinkHttp_WorkerInit before its thread
// starts and LinkHttp_WorkerFree after it ended.
struct LinkWorkerBlock {
  LinkAnalysisDataStruct* data;
  LinkPageRecord* record;  // the page being worked on (the worker's copy)
  int index;
  HANDLE thread;
  DWORD threadId;
  volatile LONG ledState;
  volatile LONG eventBits;
  HWND ledWindow;
  HFONT font;
  volatile LONG state;  // 1 busy with a page, 2 running
  char host[64];
  char path[kPathBufferSize];
  int schemeKind;
  uint32_t pageFlags;

  // Set by the engine: a manual-reset event that Stop signals after it set
  // LINK_STOP_REQUESTED. The client's socket waits look at the flag at
  // least every 100 ms instead.
  HANDLE stopEvent;

  // The client's own state.
  uintptr_t socket;     // kNoSocket when none
  char* receive;        // the answer as received (header and body)
  uint32_t receiveCapacity;
  uint32_t bytesReceived;
  uint32_t headerLength;  // bytes up to and including the blank line; 0 before
  char work[kWorkBufferSize];  // the request text
  uint8_t serverAddress[16];   // sockaddr_in
  DWORD lastActivity;          // tick of the last socket activity
  DWORD fetchStart;
  volatile LONG receiving;
  CRITICAL_SECTION lock;       // guards the receive buffer
  LinkFetchText text;
};

// The scan's out-of-memory flag: set by any failed allocation of the scan
// (the client's included); the scan dialog reports it and stops.
extern volatile LONG g_linkOutOfMemory;

// Scan start: marks the address cache invalid, resets the byte total,
// makes the client's locks, starts WinSock. 0 on success, 1 when a lock
// could not be made ("Couldn't create a mutex object."), 2 when WinSock
// did not start ("Couldn't load the Windows Sockets DLL.").
int LinkHttp_ScanStart(LinkAnalysisDataStruct* data);
// Scan end: frees the cookie table and the client's locks, stops WinSock.
void LinkHttp_ScanEnd(LinkAnalysisDataStruct* data);
// 1 when the receive buffer (kReceiveStart) exists.
int LinkHttp_WorkerInit(LinkWorkerBlock* block);
void LinkHttp_WorkerFree(LinkWorkerBlock* block);
// Stores the LED state and repaints the worker's LED window.
void LinkWorker_SetLed(LinkWorkerBlock* block, int state);

// The one entry of the worker: method kMethodHead or kMethodGet. 1 when the
// answer was received and processed; the answer stays in block->receive
// (block->bytesReceived bytes, zero-terminated) for the tag scanner.
int LinkHttp_FetchPage(LinkAnalysisDataStruct* data, LinkPageRecord* record, LinkWorkerBlock* block, int method);

uintptr_t LinkHttp_Connect(LinkAnalysisDataStruct* data, LinkPageRecord* record, LinkWorkerBlock* block);
int LinkHttp_SendRequest(LinkAnalysisDataStruct* data, LinkPageRecord* record, LinkWorkerBlock* block,
                         const char* method);
// One read into the receive buffer: > 0 bytes read, 0 the peer closed,
// -1 nothing to read yet, -2 an error or the cap (status set).
int LinkHttp_Receive(LinkAnalysisDataStruct* data, LinkWorkerBlock* block);
int LinkHttp_ProcessResponse(LinkAnalysisDataStruct* data, LinkPageRecord* record, LinkWorkerBlock* block,
                             int method);
int LinkHttp_Resolve(LinkAnalysisDataStruct* data, LinkPageRecord* record, LinkWorkerBlock* block,
                     const char* host, const char* path);
// 1 when a wanted event bit is set; 0 on time-out (timeout_status in the
// record), error, stop or an unwanted close. The time-out counts
// inactivity.
int LinkHttp_WaitEvent(LinkAnalysisDataStruct* data, LinkPageRecord* record, LinkWorkerBlock* block,
                       uint32_t wanted, int timeout_status);
void LinkHttp_CloseSocket(LinkWorkerBlock* block);

// Finds name in length bytes of data (letter case ignored), skips the word
// that holds it and the blanks after it, copies the rest of the line into
// out (at most out_size - 1 characters). 0 when absent or nothing follows.
int LinkHttp_FindHeader(const char* data, int length, const char* name, char* out, int out_size);
int LinkCookie_Add(LinkAnalysisDataStruct* data, LinkPageRecord* record, const char* value);
// Base64 of text into out (RFC 2045 alphabet, "=" fill, no line breaks);
// 0 when out_size is too small.
int LinkHttp_Base64(const char* text, char* out, int out_size);
// Appends length bytes to the debug log (data->debugFile) under the debug
// lock; 1 without doing anything when DebugMode is off. normalise writes
// every line end as "\r\n" and "\r\n\r\n" after the text.
int LinkHttp_DebugLog(LinkAnalysisDataStruct* data, const char* text, int length, int normalise);

// Tag scanning over [start, end) of a page, letters compared without case
// and NUL bytes read as blanks; nothing is read at or past end. Returns the
// position after the start text, or null when the start text is absent.
// found is 1 only when the start text lies in a tag, the second text after
// it lies in a tag too and, in mode 1, no "<" comes between them.
const char* LinkScan_TagScan(int nested, const char* start, const char* end, const char* start_text,
                             const char* second_text, const char* terminator, const char** second_pos,
                             const char** terminator_pos, int* length, int* found, int mode);
// A skipped region of a page: [from, to).
struct LinkRegion {
  const char* from;
  const char* to;
};
int LinkScan_InRegion(const char* position, int count, const LinkRegion* regions);

// The tag table, scanned in this order. Kinds 3 and 4 are skip regions
// (comments, scripts), the others link kinds.
struct LinkTagRow {
  const char* start;
  const char* second;
  const char* terminator;  // null: none
  int kind;
  int mode;
};
constexpr int kTagRowCount = 14;
extern const LinkTagRow kLinkTagTable[kTagRowCount];
constexpr int kTagKindImage = 1, kTagKindBody = 5, kTagKindInput = 8, kTagKindMeta = 9, kTagKindTable = 10;
// Tag flags of a link whose tag lacks ALT, WIDTH or HEIGHT.
constexpr uint32_t kTagNoAlt = 1, kTagNoWidth = 2, kTagNoHeight = 4;

// Called for each link found: the link's text from position (the
// attribute; remaining bytes up to the end of the page), its tag flags and
// tag kind. 0 ends the scan (LinkDb_AddLink failed).
typedef int (*LinkFoundFn)(void* context, const char* position, int remaining, uint32_t tag_flags, int tag_kind);
// Scans length bytes of page row by row of the tag table, skipping the
// links inside comments and scripts, and hands each link to found. block,
// when given, animates its LED. 1 when the page was scanned to its end;
// 0 when a stop was requested or found failed.
int LinkScan_FindLinks(LinkAnalysisDataStruct* data, LinkWorkerBlock* block, const char* page, int length,
                       LinkFoundFn found, void* context);

}  // namespace vxlink
