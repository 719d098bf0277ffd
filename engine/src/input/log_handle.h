// The log handle layer: hides whether a log source is a file or an ODBC
// table, and reports failed reads and closes to the user.
#pragma once

#include <windows.h>

#include <cstdint>

enum LogHandleKind : int { LOGHANDLE_FILE = 0, LOGHANDLE_ZIP_MEMBER = 1, LOGHANDLE_ODBC = 2 };

struct LogHandle {
  uint16_t kind;
  HANDLE file;
  char name[1024];    // as opened; used in messages
  uint16_t member;    // zip member index (kind 1)
  uint32_t size;      // kinds 1 and 2
  uint32_t position;  // kinds 1 and 2
  void* odbc;         // ODBC source state (kind 2)
  int64_t filePos = -1;  // kind 0: where the file pointer stands, -1 unknown
  DWORD readError = 0;   // system error of the last failed read; 0 none
};

// No handle: the Win32 invalid handle value.
#define LOG_INVALID_HANDLE (reinterpret_cast<LogHandle*>(INVALID_HANDLE_VALUE))

// Paths that begin with this marker name an unpacked zip member; the marker
// is dropped before opening.
inline constexpr char kZipMarker[] = "<<e.g.ZIP>>";

// What the ODBC log source supplies to the handle layer. Installed by the
// ODBC source code; while none is installed, "odbc:" paths do not open.
struct LogOdbcOps {
  bool (*open)(LogHandle* handle, const char* connect);  // connect = text after "odbc:"
  uint64_t (*size)(LogHandle* handle);
  uint64_t (*seek)(LogHandle* handle, int64_t offset, DWORD origin);
  BOOL (*close)(LogHandle* handle);
  // The row at the position as text into buffer; the record reader's status.
  WORD (*readLine)(LogHandle* handle, uint64_t position, char* buffer, DWORD size);
  uint64_t (*lineStartBefore)(LogHandle* handle, uint64_t position);
};
void LogHandle_SetOdbcOps(const LogOdbcOps* ops);
const LogOdbcOps* LogHandle_OdbcOps();

LogHandle* LogHandle_Open(const char* path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                          DWORD disposition, DWORD flags, HANDLE templateFile);
int LogHandle_GetKind(const LogHandle* handle);
uint64_t LogHandle_GetSize(LogHandle* handle);
uint64_t LogHandle_Seek(LogHandle* handle, int64_t offset, DWORD origin);
// FALSE when the read failed: handle->readError keeps the system error.
BOOL LogHandle_Read(LogHandle* handle, void* buffer, DWORD count, DWORD* bytesRead, LPOVERLAPPED overlapped);
// A plain file read that tells nobody when it fails (the caller reads again
// the usual way); FALSE for other kinds.
BOOL LogHandle_TryRead(LogHandle* handle, void* buffer, DWORD count, DWORD* bytesRead);
// The call that reads a log file: ReadFile, or a stand-in that fails as a
// damaged disk would (tests). Null restores ReadFile.
using LogReadFunction = BOOL(WINAPI*)(HANDLE file, LPVOID buffer, DWORD count, LPDWORD bytesRead,
                                      LPOVERLAPPED overlapped);
void LogHandle_SetReadFunction(LogReadFunction read);
BOOL LogHandle_Close(LogHandle* handle);

// Checked read of a raw file handle, shared by every engine part that reads
// its own files: tells the user when the read fails; returns ReadFile's answer.
extern "C" BOOL ReadFileChecked(HANDLE file, void* buffer, DWORD count, DWORD* bytesRead, LPOVERLAPPED overlapped);
