// A log source opened for reading: lines by 64-bit byte position through
// one 16384-byte buffer, and the line-start search backwards. The exported
// operations are declared in quillan_logfile.h.
#pragma once

#include <cstdint>

#include "log_dates.h"
#include "log_handle.h"
#include "quillan_logfile.h"
#include "vx_win_error.h"

inline constexpr uint32_t kLogBufferSize = 16384;
inline constexpr uint64_t kNothingBuffered = ~0ull;
// A sequential source is fetched from the system in blocks of this size
// (each read is a trip to the system under Wine); the buffer is filled from
// the block as if read directly.
inline constexpr uint32_t kLogBlockSize = 256 * 1024;

struct LogFile {
  LogHandle* handle;        // LOG_INVALID_HANDLE while closed
  char path[520];
  uint64_t size;            // taken at open
  uint64_t bufferStart;     // source position of buffer[0]; kNothingBuffered
  char* linePointer;        // start of the current line in buffer
  char buffer[kLogBufferSize];
  uint32_t remaining;       // bytes from linePointer to the end of the data
  uint32_t buffered;        // bytes held in buffer
  uint32_t bufferSize;
  uint32_t bytesSinceOpen;  // through the current OS handle
  uint32_t reloadSize;      // look at the path again after this many bytes
  uint32_t headerFormat;    // format given at open; 11 once a W3C header is seen
  uint32_t recordFormat;    // current record format of the source; 0 until settled
  uint32_t mode;            // LOGFILE_SEQUENTIAL or random access
  void* w3cFields;          // W3C field table of the source, or null
  // The first read of the source that failed: the readers answer the end
  // of the source, and this tells the two apart. Null and 0 while none.
  const char* failedCall;
  uint32_t failedError;
  // Read-ahead of a sequential source: blockHeld bytes from blockStart,
  // read through the current OS handle. Null until the first block.
  char* block;
  uint64_t blockStart;
  uint32_t blockHeld;
  uint32_t blockOff;  // nonzero once a block read failed: read directly
  // A block read that starts before this position ends there (reads past
  // it take whole blocks): a source read only up to a known point need not
  // fetch a whole block beyond it. 0 while none.
  uint64_t blockLimit;
  // What the held handle's file showed when it was opened; the path is
  // opened again only when it no longer names that file as it was.
  uint64_t heldSize;
  FILETIME heldWritten;
  FILETIME heldCreated;
  uint32_t heldKnown;  // 0 when the handle could not be asked
  // A line buffer the next record read from this source may take
  // (LineBuffer_Take's kind, of spareRoom bytes), taken with the record
  // block in one hold of the cache's lock; null while none. Given back at
  // close.
  char* spareLine;
  size_t spareRoom;
  // The date state of this read: its forced order comes from the format
  // given at open (the profile's log format, which may be a date-order code).
  LogDates dates;
};

// LogFile_ReadLine that also answers, in *mark, where the first '#', zero
// byte or CR stands in a line of a file, found in the same pass as its line
// feed; kNoLineMark when it holds none, and for an ODBC row (not looked at).
inline constexpr DWORD kNoLineMark = ~DWORD{0};
WORD LogFile_ReadLineMarked(LogFile* lpFile, ULONGLONG position, char** line, DWORD* length, DWORD* mark);

// Opens a log for a few random reads before it is read through from one
// point (LogFile_Restart to LOGFILE_SEQUENTIAL): the handle is asked for
// the sequential read, the reading is random.
int LogFile_OpenToScan(LogFile* lpFile, const char* path, DWORD headerFormat);
// Starts the open file's reading afresh in mode, as a close and an open of
// its path would, but through the handle it has (an open is several trips
// to the system under Wine); 0 when it is not open or cannot be opened
// again.
int LogFile_Restart(LogFile* lpFile, DWORD headerFormat, DWORD mode);
// LogFile_OpenToScan of path, taken through the handle the file already
// holds when that is of path and the path still shows it unchanged (size,
// write and creation times): a check that just read the file hands it on.
int LogFile_ReopenToScan(LogFile* lpFile, const char* path, DWORD headerFormat);

// The failed read of the source (call, path, system error); false while
// every read succeeded.
vxw::WinError LogFile_ReadFailure(const LogFile* lpFile);

// The W3C layer: looks at the start of a source for a field header (may set
// headerFormat to 11 and attach a field table; 0 when the header is invalid),
// and frees that table.
int LogFile_ScanW3CHeader(LogFile* lpFile);
void W3C_FreeState(LogFile* lpFile);
