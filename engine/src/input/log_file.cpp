// Line access to a log source: buffer fill and shift, the periodic reopen,
// over-long lines, and the backward line-start search.
#include "log_file.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common_parsing_functions.h"
#include "engine_settings.h"
#include "export_barrier.h"
#include "record_blocks.h"
#include "text_scan.h"

namespace {

bool IsOpen(const LogFile* f) { return f && f->handle != LOG_INVALID_HANDLE && f->handle; }

DWORD AccessHint(uint32_t mode) {
  return FILE_ATTRIBUTE_NORMAL | (mode == LOGFILE_SEQUENTIAL ? FILE_FLAG_SEQUENTIAL_SCAN : FILE_FLAG_RANDOM_ACCESS);
}

// Servers keep writing, rotating and deleting their logs while we read.
LogHandle* OpenHandle(const char* path, uint32_t mode) {
  return LogHandle_Open(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, AccessHint(mode), nullptr);
}

void DropBuffer(LogFile* f) {
  f->bufferStart = kNothingBuffered;
  f->buffered = 0;
  f->remaining = 0;
  f->linePointer = f->buffer;
}

// Keeps the first failure; what follows it is its consequence.
void NoteFailure(LogFile* f, const char* call, DWORD error) {
  if (f->failedError) return;
  f->failedCall = call;
  f->failedError = error ? error : ERROR_READ_FAULT;
}

// Reads count bytes at pos into dst with the result of one ReadFile of that
// count there. A sequential file is served from its read-ahead block; once
// a block read fails, the source is read directly, so that the failure is
// met and reported by the same read as without the block.
BOOL ReadSource(LogFile* f, uint64_t pos, char* dst, uint32_t count, DWORD* got) {
  *got = 0;
  if (f->mode == LOGFILE_SEQUENTIAL && !f->blockOff && f->handle->kind == LOGHANDLE_FILE) {
    if (!f->block) f->block = new (std::nothrow) char[kLogBlockSize];
    uint32_t done = 0;
    while (f->block) {
      if (f->blockHeld && pos + done >= f->blockStart && pos + done < f->blockStart + f->blockHeld) {
        const uint32_t off = static_cast<uint32_t>(pos + done - f->blockStart);
        const uint32_t n = std::min(count - done, f->blockHeld - off);
        memcpy(dst + done, f->block + off, n);
        done += n;
      }
      if (done == count) break;
      // The next block starts where the copied bytes end: there the handle
      // already stands, so no seek is needed, and nothing is read twice.
      const uint64_t at = pos + done;
      // A reopen drops the block: what it held past that point is read
      // again through the new handle.
      uint32_t want = std::max(count - done, kLogBlockSize);
      if (at < f->blockLimit && f->blockLimit - at < want)
        want = std::max(count - done, static_cast<uint32_t>(f->blockLimit - at));
      LogHandle_Seek(f->handle, static_cast<int64_t>(at), FILE_BEGIN);
      DWORD n = 0;
      f->blockHeld = 0;
      if (!LogHandle_TryRead(f->handle, f->block, want, &n)) {
        f->blockOff = 1;
        break;
      }
      f->blockStart = at;
      f->blockHeld = n;
      if (n == 0) break;
    }
    if (f->block && !f->blockOff) {
      *got = done;
      return TRUE;
    }
  }
  LogHandle_Seek(f->handle, static_cast<int64_t>(pos), FILE_BEGIN);
  return LogHandle_Read(f->handle, dst, count, got, nullptr);
}

void DropBlock(LogFile* f) {
  delete[] f->block;
  f->block = nullptr;
  f->blockHeld = 0;
}

// What the file behind the handle looks like now, to tell later whether
// the path still names it unchanged. Size and times only: the whole
// handle information also asks for the volume's serial number, which Wine
// fetches from its mount manager in another process on every open.
void NoteHeldFile(LogFile* f) {
  LARGE_INTEGER size;
  f->heldKnown = 0;
  if (f->handle->kind != LOGHANDLE_FILE || !GetFileSizeEx(f->handle->file, &size) ||
      !GetFileTime(f->handle->file, &f->heldCreated, nullptr, &f->heldWritten))
    return;
  f->heldSize = static_cast<uint64_t>(size.QuadPart);
  f->heldKnown = 1;
}

bool SameTime(const FILETIME& a, const FILETIME& b) {
  return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

// True when the path still names the held file with nothing written since
// it was opened. A server that grew, renamed or recreated its log changes
// its size or times.
bool PathShowsHeldFile(const LogFile* f) {
  if (!f->heldKnown) return false;
  const char* path = f->path;
  if (strncmp(path, kZipMarker, sizeof kZipMarker - 1) == 0) path += sizeof kZipMarker - 1;
  WIN32_FILE_ATTRIBUTE_DATA now;
  if (!GetFileAttributesExA(path, GetFileExInfoStandard, &now)) return false;
  const uint64_t size = (static_cast<uint64_t>(now.nFileSizeHigh) << 32) | now.nFileSizeLow;
  return size == f->heldSize && SameTime(now.ftLastWriteTime, f->heldWritten) &&
         SameTime(now.ftCreationTime, f->heldCreated);
}

// After many bytes read through one handle the path is looked at again, so
// that a server that renames, recreates or extends its log is followed. The
// handle is kept while the path shows the same file unchanged: reopening it
// would read the same bytes again.
bool ReopenIfDue(LogFile* f) {
  if (f->bytesSinceOpen <= f->reloadSize) return true;
  if (PathShowsHeldFile(f)) {
    f->bytesSinceOpen = 0;
    return true;
  }
  LogHandle_Close(f->handle);
  f->blockHeld = 0;
  f->handle = OpenHandle(f->path, f->mode);
  if (f->handle == LOG_INVALID_HANDLE) {
    NoteFailure(f, "CreateFileA", GetLastError());
    return false;
  }
  f->bytesSinceOpen = 0;
  NoteHeldFile(f);
  LogFile_ScanW3CHeader(f);
  return true;
}

// Makes position p the current line start, reading from the source when p
// is not buffered.
bool Fill(LogFile* f, uint64_t p) {
  if (f->bufferStart != kNothingBuffered && p >= f->bufferStart && p < f->bufferStart + f->buffered) {
    uint32_t off = static_cast<uint32_t>(p - f->bufferStart);
    f->linePointer = f->buffer + off;
    f->remaining = f->buffered - off;
    return true;
  }
  if (p >= f->size) return false;
  DropBuffer(f);
  if (!ReopenIfDue(f)) return false;
  DWORD got = 0;
  if (!ReadSource(f, p, f->buffer, f->bufferSize, &got)) {
    NoteFailure(f, "ReadFile", f->handle->readError);
    return false;
  }
  if (got == 0) return false;
  f->bufferStart = p;
  f->buffered = f->remaining = got;
  f->bytesSinceOpen += got;
  return true;
}

// Drops the consumed bytes before linePointer and reads behind the kept ones
// until the buffer is full. Returns the count read; 0 when nothing more.
DWORD Refill(LogFile* f) {
  uint32_t consumed = static_cast<uint32_t>(f->linePointer - f->buffer);
  uint32_t keep = f->remaining;
  if (consumed) {
    memmove(f->buffer, f->linePointer, keep);
    f->bufferStart += consumed;
    f->buffered = keep;
    f->linePointer = f->buffer;
  }
  uint32_t room = f->bufferSize - keep;
  if (room == 0) return 0;
  if (!ReopenIfDue(f)) {
    DropBuffer(f);
    return 0;
  }
  DWORD got = 0;
  if (!ReadSource(f, f->bufferStart + keep, f->buffer + keep, room, &got)) {
    NoteFailure(f, "ReadFile", f->handle->readError);
    got = 0;
  }
  f->buffered = keep + got;
  f->remaining = f->buffered;
  f->bytesSinceOpen += got;
  return got;
}

// Zero and other control bytes; a line feed is never met here.
bool IsControl(char c) { return static_cast<unsigned char>(c) < 32; }

// Offset of the first byte that is no control byte, or n.
uint32_t ControlRun(const char* p, uint32_t n) {
  uint32_t i = 0;
  while (i < n && IsControl(p[i])) ++i;
  return i;
}

// The line at `start` fills the whole buffer without a line feed. Reads on
// to its line feed and reports the whole line as skipped, so one overlong
// line costs that line only, not the rest of the source. A run of control
// bytes (the zero fill a crash leaves) that ends in text is skipped alone:
// a server that restarted wrote its next line right behind it.
WORD SkipLongLine(LogFile* f, uint64_t start, char** line, DWORD* length) {
  constexpr uint64_t kMaxReport = 0x7FFFFFFF;
  bool controlOnly = ControlRun(f->buffer, f->buffered) == f->buffered;
  uint64_t pos = f->bufferStart + f->buffered;
  for (;;) {
    DropBuffer(f);
    // No line feed before the end: like any last line without one, it is
    // not delivered.
    if (!Fill(f, pos)) return LOGREAD_END;
    const char* lf = static_cast<const char*>(memchr(f->buffer, '\n', f->buffered));
    const uint32_t scan = lf ? static_cast<uint32_t>(lf - f->buffer) : f->buffered;
    if (controlOnly) {
      const uint32_t run = ControlRun(f->buffer, scan);
      if (run < scan) {
        *length = static_cast<DWORD>(std::min<uint64_t>(pos + run - start, kMaxReport));
        return LOGREAD_SKIPPED;
      }
    }
    if (lf) {
      *length = static_cast<DWORD>(std::min<uint64_t>(pos + (lf - f->buffer) + 1 - start, kMaxReport));
      return LOGREAD_SKIPPED;
    }
    pos += f->buffered;
    if (pos - start > kMaxReport) {
      *length = static_cast<DWORD>(pos - start);
      return LOGREAD_SKIPPED;
    }
  }
}

// The line at the current line start, through its line feed, refilling the
// buffer as it goes. With mark given, the same pass notes where the first
// '#', zero byte or CR stands in the line (left as it is when none does).
WORD ReadBufferedLine(LogFile* f, uint64_t position, char** line, DWORD* length, DWORD* mark) {
  uint32_t scanned = 0;
  for (;;) {
    const char* from = f->linePointer + scanned;
    const uint32_t left = f->remaining - scanned;
    const char* lf;
    if (mark && *mark == kNoLineMark) {
      const size_t at = textscan::FirstOf(from, left, '\n', '#', '\0', '\r');
      if (at < left && from[at] != '\n') {
        *mark = static_cast<DWORD>(scanned + at);
        scanned += static_cast<uint32_t>(at) + 1;
        continue;
      }
      lf = at < left ? from + at : nullptr;
    } else {
      lf = FindByte(from, '\n', left);
    }
    if (lf) {
      *line = f->linePointer;
      *length = static_cast<DWORD>(lf - f->linePointer + 1);
      return LOGREAD_LINE;
    }
    if (f->remaining >= f->bufferSize) return SkipLongLine(f, position, line, length);
    scanned = f->remaining;
    if (Refill(f) == 0) return LOGREAD_END;
  }
}

}  // namespace

WORD LogFile_ReadLineMarked(LogFile* f, ULONGLONG position, char** line, DWORD* length, DWORD* mark) {
  *mark = kNoLineMark;
  if (!IsOpen(f) || f->handle->kind == LOGHANDLE_ODBC) return LogFile_ReadLine(f, position, line, length);
  *line = nullptr;
  *length = 0;
  if (!Fill(f, position)) return LOGREAD_END;
  const WORD status = ReadBufferedLine(f, position, line, length, mark);
  if (status != LOGREAD_LINE) *mark = kNoLineMark;
  return status;
}

extern "C" {

LogFile* WINAPI LogFile_New(void) try {
  auto* f = static_cast<LogFile*>(::operator new(sizeof(LogFile), std::nothrow));
  if (f) LogFile_Init(f);
  return f;
} QUILLAN_BARRIER(nullptr)

void WINAPI LogFile_Init(LogFile* f) try {
  if (!f) return;
  memset(f, 0, sizeof *f);
  f->handle = LOG_INVALID_HANDLE;
  f->linePointer = f->buffer;
} QUILLAN_BARRIER()

void WINAPI LogFile_Delete(LogFile* f) try {
  if (!f) return;
  LogFile_Close(f);
  ::operator delete(f);
} QUILLAN_BARRIER()

}  // extern "C"

namespace {

// What a close drops besides the handle.
void DropReadState(LogFile* f) {
  DropBuffer(f);
  DropBlock(f);
  LineBuffer_GiveRoom(f->spareLine, f->spareRoom);
  f->spareLine = nullptr;
  f->spareRoom = 0;
  // A field map can also come from data lines of a file without a header.
  if (f->w3cFields) W3C_FreeState(f);
}

// A fresh read of the file behind f->handle, as an open starts it.
void StartReadState(LogFile* f, DWORD headerFormat, DWORD mode) {
  f->size = LogHandle_GetSize(f->handle);
  DropBuffer(f);
  f->bufferSize = kLogBufferSize;
  f->bytesSinceOpen = 0;
  long reload = Engine_Settings().logFileReloadSize;
  f->reloadSize = reload > 0 ? static_cast<uint32_t>(reload) : 1000000;
  f->headerFormat = headerFormat;
  f->dates = LogDates{};
  SetForcedDateOrder(f->dates, static_cast<int>(headerFormat));
  f->recordFormat = 0;
  f->mode = mode;
  f->w3cFields = nullptr;
  f->failedCall = nullptr;
  f->failedError = 0;
  f->blockHeld = 0;
  f->blockOff = 0;
  f->blockLimit = 0;
  NoteHeldFile(f);
  LogFile_ScanW3CHeader(f);
}

// The handle is opened with the cache hint of hintMode, the reading is of mode.
int OpenLog(LogFile* f, const char* path, DWORD headerFormat, DWORD mode, DWORD hintMode) {
  if (!f || !path) return 0;
  // A cut path would reopen another file later on.
  if (strlen(path) >= sizeof f->path) return 0;
  if (IsOpen(f)) LogFile_Close(f);
  LogHandle* h = OpenHandle(path, hintMode);
  if (h == LOG_INVALID_HANDLE) return 0;
  f->handle = h;
  strcpy(f->path, path);
  StartReadState(f, headerFormat, mode);
  return 1;
}

}  // namespace

int LogFile_OpenToScan(LogFile* f, const char* path, DWORD headerFormat) {
  return OpenLog(f, path, headerFormat, LOGFILE_RANDOM, LOGFILE_SEQUENTIAL);
}

int LogFile_Restart(LogFile* f, DWORD headerFormat, DWORD mode) {
  if (!f || !IsOpen(f)) return 0;
  if (f->handle->kind != LOGHANDLE_FILE) {
    char path[sizeof f->path];
    strcpy(path, f->path);
    LogFile_Close(f);
    return LogFile_Open(f, path, headerFormat, mode);
  }
  // The handle keeps the cache hint it was opened with.
  DropReadState(f);
  f->handle->readError = 0;
  StartReadState(f, headerFormat, mode);
  return 1;
}

int LogFile_ReopenToScan(LogFile* f, const char* path, DWORD headerFormat) {
  // The kept handle has the cache hint it was opened with.
  if (f && path && IsOpen(f) && f->handle->kind == LOGHANDLE_FILE && strcmp(f->path, path) == 0 &&
      PathShowsHeldFile(f))
    return LogFile_Restart(f, headerFormat, LOGFILE_RANDOM);
  return LogFile_OpenToScan(f, path, headerFormat);
}

extern "C" {

int WINAPI LogFile_Open(LogFile* f, const char* path, DWORD headerFormat, DWORD mode) try {
  return OpenLog(f, path, headerFormat, mode, mode);
} QUILLAN_BARRIER(0)

void WINAPI LogFile_Close(LogFile* f) try {
  if (!f) return;
  if (IsOpen(f)) LogHandle_Close(f->handle);
  f->handle = LOG_INVALID_HANDLE;
  DropReadState(f);
} QUILLAN_BARRIER()

int WINAPI LogFile_IsOpen(const LogFile* f) try { return IsOpen(f) ? 1 : 0; } QUILLAN_BARRIER(0)

int WINAPI LogFile_GetKind(const LogFile* f) try { return f ? LogHandle_GetKind(f->handle) : -1; } QUILLAN_BARRIER(0)

ULONGLONG WINAPI LogFile_GetSize(const LogFile* f) try {
  if (!f) return ~0ull;
  return IsOpen(f) ? f->size : 0;
} QUILLAN_BARRIER(0)

ULONGLONG WINAPI LogFile_Seek(LogFile* f, LONGLONG offset, DWORD origin) try {
  if (!f) return ~0ull;
  return LogHandle_Seek(f->handle, offset, origin);
} QUILLAN_BARRIER(0)

BOOL WINAPI LogFile_ReadAt(LogFile* f, ULONGLONG position, void* buffer, DWORD count, DWORD* bytesRead) try {
  if (bytesRead) *bytesRead = 0;
  if (!IsOpen(f) || !buffer) return FALSE;
  LogHandle_Seek(f->handle, static_cast<int64_t>(position), FILE_BEGIN);
  return LogHandle_Read(f->handle, buffer, count, bytesRead, nullptr);
} QUILLAN_BARRIER(0)

WORD WINAPI LogFile_ReadLine(LogFile* f, ULONGLONG position, char** line, DWORD* length) try {
  char* dummyLine;
  DWORD dummyLength;
  if (!line) line = &dummyLine;
  if (!length) length = &dummyLength;
  *line = nullptr;
  *length = 0;
  if (!IsOpen(f)) return LOGREAD_END;

  if (f->handle->kind == LOGHANDLE_ODBC) {
    const LogOdbcOps* ops = LogHandle_OdbcOps();
    if (!ops || !ops->readLine) return LOGREAD_END;
    DropBuffer(f);
    WORD status = ops->readLine(f->handle, position, f->buffer, f->bufferSize);
    if (status == LOGREAD_LINE) {
      f->buffer[f->bufferSize - 1] = 0;
      *line = f->buffer;
      *length = static_cast<DWORD>(strlen(f->buffer));
    }
    return status;
  }

  if (!Fill(f, position)) return LOGREAD_END;
  return ReadBufferedLine(f, position, line, length, nullptr);
} QUILLAN_BARRIER(LOGREAD_END)

DWORD WINAPI LogFile_GetLines(LogFile* f, ULONGLONG position, DWORD wanted, char** first, DWORD* length) try {
  if (first) *first = nullptr;
  if (length) *length = ~0u;
  if (!IsOpen(f) || f->handle->kind == LOGHANDLE_ODBC || !Fill(f, position)) return 0;
  DWORD lines = 0;
  uint32_t end = 0;
  for (uint32_t i = 0; i < f->remaining && lines < wanted; ++i) {
    if (f->linePointer[i] == '\n') {
      ++lines;
      end = i + 1;
    }
  }
  if (first) *first = f->linePointer;
  if (length) *length = lines < wanted ? f->remaining : end;
  return lines;
} QUILLAN_BARRIER(0)

void WINAPI LogFile_Advance(LogFile* f, DWORD count) try {
  if (!f) return;
  count = std::min<DWORD>(count, f->remaining);
  f->linePointer += count;
  f->remaining -= count;
} QUILLAN_BARRIER()

ULONGLONG WINAPI LogFile_LineStartBefore(LogFile* f, ULONGLONG position) try {
  if (!IsOpen(f)) return 0;
  if (f->handle->kind == LOGHANDLE_ODBC) {
    const LogOdbcOps* ops = LogHandle_OdbcOps();
    return ops && ops->lineStartBefore ? ops->lineStartBefore(f->handle, position) : 0;
  }

  SYSTEM_INFO si;
  GetSystemInfo(&si);
  const uint64_t reach = static_cast<uint64_t>(si.dwAllocationGranularity) + 4096;
  constexpr uint32_t kBlock = 8192;
  char block[kBlock];

  uint64_t p = std::min<uint64_t>(position, LogHandle_GetSize(f->handle));
  for (int restarts = 0; restarts < 4; ++restarts) {
    const uint64_t limit = p > reach ? p - reach : 0;
    bool visible = false;
    bool shrunk = false;
    uint64_t end = p;
    char following = 0;  // the byte after the one looked at, below p
    while (end > limit && !shrunk) {
      uint64_t start = end > kBlock ? end - kBlock : 0;
      DWORD want = static_cast<DWORD>(end - start), got = 0;
      LogHandle_Seek(f->handle, static_cast<int64_t>(start), FILE_BEGIN);
      if (!LogHandle_Read(f->handle, block, want, &got, nullptr)) return 0;
      if (got < want) {  // the file was cut while we searched: start again from its end
        shrunk = true;
        break;
      }
      for (DWORD i = got; i-- > 0;) {
        uint64_t at = start + i;
        if (at < limit) return 0;
        char c = block[i];
        // The carriage return of a CR LF pair: the line starts after the LF.
        if (c == '\r' && following == '\n') {
          following = c;
          continue;
        }
        following = c;
        if (c == '\r' || c == '\n') {
          // A break right before p still belongs to the line that ends there.
          if (visible && at + 3 < p) return at + 1;
        } else if (c != ' ' && c != '\0') {
          visible = true;
        }
      }
      end = start;
    }
    if (!shrunk) return 0;
    p = std::min<uint64_t>(p, LogHandle_GetSize(f->handle));
  }
  return 0;
} QUILLAN_BARRIER(0)

DWORD WINAPI LogFile_GetHeaderFormat(const LogFile* f) try { return f ? f->headerFormat : 0; } QUILLAN_BARRIER(0)
void WINAPI LogFile_SetHeaderFormat(LogFile* f, DWORD format) try {
  if (f) f->headerFormat = format;
} QUILLAN_BARRIER()
DWORD WINAPI LogFile_GetRecordFormat(const LogFile* f) try { return f ? f->recordFormat : 0; } QUILLAN_BARRIER(0)
void WINAPI LogFile_SetRecordFormat(LogFile* f, DWORD format) try {
  if (f) f->recordFormat = format;
} QUILLAN_BARRIER()
void* WINAPI LogFile_GetW3CFields(const LogFile* f) try { return f ? f->w3cFields : nullptr; } QUILLAN_BARRIER(nullptr)
void WINAPI LogFile_SetW3CFields(LogFile* f, void* fields) try {
  if (f) f->w3cFields = fields;
} QUILLAN_BARRIER()

}  // extern "C"

vxw::WinError LogFile_ReadFailure(const LogFile* f) {
  vxw::WinError error;
  if (!f || !f->failedError) return error;
  error.call = f->failedCall;
  error.path = f->path;
  error.code = f->failedError;
  return error;
}
