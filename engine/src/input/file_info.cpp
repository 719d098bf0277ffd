// The log-source list of an analysis: a profile's servers expanded into
// sources, the sources opened for a time window, and their records merged
// into one stream in time order.
#include "file_info.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common_parsing_functions.h"
#include "compressed_logs.h"
#include "w3c_directives.h"
#include "log_handle.h"
#include "record_blocks.h"
#include "record_reader.h"
#include "export_barrier.h"

namespace {

// A missing list is a caller's bug, never bad input: stop at once.
[[noreturn]] void AssertFailed(const char* expression, int line) {
  char text[200];
  snprintf(text, sizeof text, "Assertion failed: %s, file FileInfo, line %d\n", expression, line);
  OutputDebugStringA(text);
  fputs(text, stderr);
  abort();
}
#define FI_ASSERT(e) ((e) ? (void)0 : AssertFailed(#e, __LINE__))

constexpr DWORD kReadWindow = 100000;

// A stand-in installed by tests; null in the product.
const LogUnpackOps* g_unpack = nullptr;

// Record times are compared as the unsigned 32-bit times they once were, so
// an unset first time (all ones) is later than any.
uint64_t U(time_t t) { return static_cast<uint64_t>(t); }

time_t FromFileTime(const FILETIME& ft) {
  constexpr uint64_t kEpoch = 116444736000000000ull;  // 1970-01-01 in 100 ns units
  uint64_t v = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return v < kEpoch ? 0 : static_cast<time_t>((v - kEpoch) / 10000000ull);
}

bool IsSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }

// Length of the folder part of path, its last separator included.
size_t FolderLength(const char* path) {
  size_t n = 0;
  for (size_t i = 0; path[i]; ++i)
    if (IsSeparator(path[i])) n = i + 1;
  return n;
}

FileInfoSource* NewEntry(const char* path, time_t fileTime, uint64_t size, WORD serverIndex) {
  auto* e = static_cast<FileInfoSource*>(calloc(1, sizeof(FileInfoSource)));
  if (!e) return nullptr;
  LogFile_Init(&e->file);
  strcpy(e->path, path);
  e->fileTime = fileTime;
  e->size = size;
  e->serverIndex = serverIndex;
  e->readState = FILEINFO_RECORD;
  return e;
}

void FreeEntry(FileInfoSource* e) {
  if (!e) return;
  LogFile_Close(&e->file);
  RirRecord_Free(e->pending);
  free(e);
}

bool Append(FileInfo* info, FileInfoSource* e) {
  if (info->count == 0xFFFF) return false;
  auto** grown = static_cast<FileInfoSource**>(realloc(info->sources, (info->count + 1u) * sizeof(FileInfoSource*)));
  if (!grown) return false;
  info->sources = grown;
  info->sources[info->count++] = e;
  return true;
}

bool IsOpen(const FileInfoSource* e) { return LogFile_IsOpen(&e->file) != 0; }

bool HasPending(const FileInfoSource* e) {
  return IsOpen(e) && e->readState == FILEINFO_RECORD && e->pending;
}

// Among the sources other than skip that hold a pending record, the one with
// the earliest; the lowest index wins ties.
FileInfoSource* Earliest(const FileInfo* info, const FileInfoSource* skip) {
  FileInfoSource* best = nullptr;
  for (WORD i = 0; i < info->count; ++i) {
    FileInfoSource* e = info->sources[i];
    if (e == skip || !HasPending(e)) continue;
    if (!best || U(e->pending->tHitTime) < U(best->pending->tHitTime)) best = e;
  }
  return best;
}

// A record block for the next read; while the source holds no spare line
// buffer, one is taken with the block for the reader.
RirRecord* TakeRecord(LogFile* f) {
  if (f->spareLine) return RecordBlock_Take();
  return RecordBlock_TakeWithBuffer(&f->spareLine, &f->spareRoom);
}

// Reads the next record from the entry's position as its new pending
// record. A source without one is closed. The read window bounds the search
// for one record: damage longer than it (an endless line, a block of zero
// bytes, thousands of bad lines) is read past, and
// what gave no record is counted into the list.
void ReadAhead(FileInfo* info, FileInfoSource* e) {
  RirRecord* rec = nullptr;
  if (e->position > e->endPosition) {
    e->readState = FILEINFO_END;
  } else if (!(rec = TakeRecord(&e->file))) {
    e->readState = FILEINFO_END;
  } else {
    ULONGLONG next = e->position;
    RecordSkips skips;
    // Read from at or before the last record's line, the first record met
    // is at the latest that one.
    e->readState = ReadLogRecordOnward(&e->file, e->position, rec, &next, kReadWindow, FALSE, &skips);
    e->position = next;
    info->skippedLines += skips.lines;
    info->skippedBytes += skips.bytes;
  }
  if (e->readState == FILEINFO_RECORD) {
    rec->wServerIndex = e->serverIndex;
    e->pending = rec;
  } else {
    // Anything but a record ends the source, so the merge cannot stall.
    e->readState = FILEINFO_END;
    RirRecord_Free(rec);
    LogFile_Close(&e->file);
  }
}

bool Cancelled(BOOL* flag, LogCancelTest cancel) {
  if (!flag || !cancel) return false;
  *flag = cancel() != 0;
  return *flag != FALSE;
}

// One AddServerList call: the list being filled, and every file met so far
// so that a file matched twice becomes one source.
struct Adding {
  FileInfo* info;
  FileInfo found;
  HWND progress;
  const char* profileFileName;
  const char* odbcSource;
  BOOL open;
  FileInfoPathCallback expand;
};

void AddUnpacked(Adding& a, int kind, const char* path, WORD serverIndex) {
  if (!g_unpack) {
    std::vector<UnpackedLog> unpacked;
    if (kind == LOGCOMPRESSION_ZIP)
      UnzipLogFile(a.profileFileName, a.progress, path, unpacked);
    else
      GunzipLogFile(a.profileFileName, a.progress, path, unpacked);
    for (const UnpackedLog& u : unpacked)
      if (!FileInfo_ContainsPath(a.info, u.path.c_str()))
        FileInfo_AddSource(a.info, u.path.c_str(), u.fileTime, u.size, serverIndex);
    return;
  }
  auto unpack = kind == LOGCOMPRESSION_ZIP ? g_unpack->unzip : g_unpack->gunzip;
  if (!unpack) return;
  WORD count = 0;
  FileInfoSource** list = unpack(a.profileFileName, a.progress, path, nullptr, &count);
  if (!list) return;
  for (WORD i = 0; i < count; ++i)
    if (list[i] && !FileInfo_ContainsPath(a.info, list[i]->path))
      FileInfo_AddSource(a.info, list[i]->path, list[i]->fileTime, list[i]->size, serverIndex);
  if (g_unpack->freeList) g_unpack->freeList(list, count);
}

// The files matching one pattern, in the order of the directory search.
void AddFiles(Adding& a, const char* pattern, WORD serverIndex) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA(pattern, &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  const size_t folder = FolderLength(pattern);
  do {
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    const size_t nameLen = strlen(fd.cFileName);
    // A cut path would name another file.
    if (folder + nameLen >= FILEINFO_PATH_LEN) continue;
    char full[FILEINFO_PATH_LEN];
    memcpy(full, pattern, folder);
    memcpy(full + folder, fd.cFileName, nameLen + 1);
    if (FileInfo_ContainsPath(&a.found, full)) continue;
    const time_t fileTime = FromFileTime(fd.ftLastWriteTime);
    const uint64_t size = (static_cast<uint64_t>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
    FileInfo_AddSource(&a.found, full, fileTime, size, serverIndex);

    int kind = LOGCOMPRESSION_PLAIN;
    if (a.open) kind = FileInfo_TestCompression(full);
    if (kind == LOGCOMPRESSION_ZIP || kind == LOGCOMPRESSION_GZIP) {
      a.info->sourceKind = kind == LOGCOMPRESSION_ZIP ? FILEINFO_KIND_ZIP : FILEINFO_KIND_GZIP;
      AddUnpacked(a, kind, full, serverIndex);
    } else {
      a.info->sourceKind = FILEINFO_KIND_PLAIN;
      FileInfo_AddSource(a.info, full, fileTime, size, serverIndex);
    }
  } while (FindNextFileA(h, &fd));
  FindClose(h);
}

void AddOdbc(Adding& a, WORD serverIndex) {
  if (!a.open) return;
  std::string path = std::string("odbc:") + (a.odbcSource ? a.odbcSource : "");
  if (path.size() >= FILEINFO_PATH_LEN || FileInfo_ContainsPath(a.info, path.c_str())) return;
  LogFile* probe = LogFile_New();
  if (!probe) return;
  const bool opens = LogFile_Open(probe, path.c_str(), 0, LOGFILE_RANDOM) != 0;
  LogFile_Delete(probe);
  if (!opens) return;
  a.info->sourceKind = FILEINFO_KIND_ODBC;
  FileInfo_AddSource(a.info, path.c_str(), 0, 0, serverIndex);
}

// One server's path: several paths separated by "|", later ones without a
// folder of their own taken in the folder of the first.
void AddServerPaths(Adding& a, const char* serverPath, UINT32 protocol, WORD serverIndex) {
  std::vector<std::string> paths;
  std::string all = serverPath;
  size_t at = 0;
  while (at <= all.size()) {
    size_t bar = all.find('|', at);
    if (bar == std::string::npos) bar = all.size();
    if (bar > at) paths.push_back(all.substr(at, bar - at));
    at = bar + 1;
  }
  if (paths.empty()) return;
  const std::string prefix = paths[0].substr(0, FolderLength(paths[0].c_str()));
  for (size_t i = 0; i < paths.size(); ++i) {
    if (protocol == LOGPROTOCOL_ODBC) {
      AddOdbc(a, serverIndex);
      continue;
    }
    std::string p = paths[i];
    const bool ownFolder = p[0] == '\\' || p[0] == '/' || (p.size() > 1 && p[1] == ':');
    if (i > 0 && !ownFolder) p = prefix + p;
    if (p.size() >= MAX_PATH) continue;
    char expanded[MAX_PATH];
    if (a.expand) {
      a.expand(expanded, p.c_str());
    } else {
      memcpy(expanded, p.c_str(), p.size() + 1);
    }
    expanded[MAX_PATH - 1] = '\0';
    AddFiles(a, expanded, serverIndex);
  }
}

}  // namespace

void FileInfo_SetUnpackOps(const LogUnpackOps* ops) { g_unpack = ops; }

int FileInfo_TestCompression(const char* path) {
  return g_unpack && g_unpack->compressionType ? g_unpack->compressionType(path) : FileInfo_CompressionType(path);
}

int FileInfo_CompressionType(const char* path) { return GetLogCompressionType(path); }

extern "C" {

FileInfo* WINAPI FileInfo_New(void) try {
  auto* info = static_cast<FileInfo*>(calloc(1, sizeof(FileInfo)));
  if (info) FileInfo_Init(info);
  return info;
} QUILLAN_BARRIER(nullptr)

void WINAPI FileInfo_Init(FileInfo* info) try {
  if (!info) return;
  memset(info, 0, sizeof *info);
  info->firstRecordTime = static_cast<time_t>(-1);
  info->firstRecordSource = FILEINFO_NO_SOURCE;
  info->lastRecordSource = FILEINFO_NO_SOURCE;
} QUILLAN_BARRIER()

void WINAPI FileInfo_FreeContents(FileInfo* info) try {
  if (!info) return;
  for (WORD i = 0; i < info->count; ++i) FreeEntry(info->sources[i]);
  free(info->sources);
  FileInfo_Init(info);
} QUILLAN_BARRIER()

void WINAPI FileInfo_Free(FileInfo* info) try {
  if (!info) return;
  FileInfo_FreeContents(info);
  free(info);
} QUILLAN_BARRIER()

void WINAPI FileInfo_Copy(FileInfo* dst, const FileInfo* src) try {
  if (!dst || dst == src) return;
  FileInfo_FreeContents(dst);
  if (!src) return;
  for (WORD i = 0; i < src->count; ++i) {
    const FileInfoSource* s = src->sources[i];
    FileInfoSource* e = NewEntry(s->path, s->fileTime, s->size, s->serverIndex);
    if (!e) break;
    e->startPosition = s->startPosition;
    e->endPosition = s->endPosition;
    e->firstTime = s->firstTime;
    e->lastTime = s->lastTime;
    if (!Append(dst, e)) {
      FreeEntry(e);
      break;
    }
  }
  dst->serverCount = src->serverCount;
  // The listing's summary goes along, so that a copy tells the same kind
  // and totals as the list it came from.
  dst->sourceKind = src->sourceKind;
  dst->totalKB = src->totalKB;
  dst->earliestFileTime = src->earliestFileTime;
  dst->latestFileTime = src->latestFileTime;
} QUILLAN_BARRIER()

FileInfo* WINAPI FileInfo_AddSource(FileInfo* info, const char* path, time_t fileTime, UINT64 size,
                                    WORD serverIndex) try {
  if (!info || !path || strlen(path) >= FILEINFO_PATH_LEN) return nullptr;
  FileInfoSource* e = NewEntry(path, fileTime, size, serverIndex);
  if (!e) return nullptr;
  if (!Append(info, e)) {
    FreeEntry(e);
    return nullptr;
  }
  return info;
} QUILLAN_BARRIER(nullptr)

int WINAPI FileInfo_ContainsPath(const FileInfo* info, const char* path) try {
  if (!info || !path) return 0;
  for (WORD i = 0; i < info->count; ++i)
    if (_stricmp(info->sources[i]->path, path) == 0) return 1;
  return 0;
} QUILLAN_BARRIER(0)

void WINAPI FileInfo_AddServerList(HWND progress, const char* profileFileName, const char* odbcSource,
                                   const ServerList* servers, FileInfo* info, BOOL openFlag,
                                   FileInfoPathCallback expand) try {
  FI_ASSERT(info);
  FileInfo_FreeContents(info);
  if (!servers) return;
  Adding a{info, {}, progress, profileFileName, odbcSource, openFlag, expand};
  FileInfo_Init(&a.found);
  for (UINT32 i = 0; i < servers->count && info->serverCount < 0xFFFF; ++i) {
    const ServerInfo* s = servers->servers ? servers->servers[i] : nullptr;
    if (s) {
      char path[SERVERINFO_PATH_LEN];
      memcpy(path, s->path, sizeof path);
      path[sizeof path - 1] = '\0';
      AddServerPaths(a, path, servers->protocol, info->serverCount);
    }
    // A server without files still takes its index.
    ++info->serverCount;
  }
  FileInfo_FreeContents(&a.found);
  if (info->count == 0) return;
  info->totalKB = 0;
  for (WORD i = 0; i < info->count; ++i) {
    const FileInfoSource* e = info->sources[i];
    info->totalKB += SizeInKB(e->size);
    if (e->fileTime == 0) continue;
    if (info->earliestFileTime == 0 || e->fileTime < info->earliestFileTime) info->earliestFileTime = e->fileTime;
    if (info->latestFileTime == 0 || e->fileTime > info->latestFileTime) info->latestFileTime = e->fileTime;
  }
} QUILLAN_BARRIER()

void WINAPI FileInfo_AddLogPath(HWND progress, const char* profileFileName, const char* odbcSource,
                                const char* logPath, FileInfo* info, BOOL openFlag, FileInfoPathCallback expand) try {
  FI_ASSERT(info);
  static const struct {
    const char* prefix;
    UINT32 protocol;
  } kPrefixes[] = {{"file:///", LOGPROTOCOL_FILE},
                   {"ftp://", LOGPROTOCOL_FTP},
                   {"http://", LOGPROTOCOL_HTTP},
                   {"odbc:", LOGPROTOCOL_ODBC},
                   {kZipMarker, LOGPROTOCOL_FILE}};
  const char* path = logPath ? logPath : "";
  UINT32 protocol = LOGPROTOCOL_FILE;
  for (const auto& p : kPrefixes) {
    size_t n = strlen(p.prefix);
    if (_strnicmp(path, p.prefix, n) == 0) {
      protocol = p.protocol;
      path += n;
      break;
    }
  }
  if (strlen(path) >= SERVERINFO_PATH_LEN) {
    FileInfo_FreeContents(info);
    return;
  }
  ServerList one;
  ServerList_Init(&one);
  one.protocol = protocol;
  ServerList_AddServer(&one, "", path, "", "");
  FileInfo_AddServerList(progress, profileFileName, odbcSource, &one, info, openFlag, expand);
  ServerList_FreeContents(&one);
} QUILLAN_BARRIER()

}  // extern "C"

WORD FileInfo_OpenByOrder(FileInfo* info, DWORD dateOrder, time_t windowStart, time_t windowEnd, char* firstPath,
                          BOOL* cancelFlag, LogCancelTest cancel) {
  FI_ASSERT(info && info->wcNumOpen == 0);
  info->recordCount = 0;
  info->skippedLines = info->skippedBytes = 0;
  info->totalBytes = 0;
  info->firstRecordTime = static_cast<time_t>(-1);
  info->lastRecordTime = 0;
  info->firstRecordSource = FILEINFO_NO_SOURCE;
  info->lastRecordSource = FILEINFO_NO_SOURCE;
  info->current = info->next = nullptr;
  const DWORD format = dateOrder;

  for (WORD i = 0; i < info->count; ++i) {
    if (Cancelled(cancelFlag, cancel)) {
      FileInfo_CloseAll(info);
      return 0;
    }
    FileInfoSource* e = info->sources[i];
    e->startPosition = e->endPosition = e->position = 0;
    e->firstTime = e->lastTime = 0;
    RirRecord_Free(e->pending);
    e->pending = nullptr;
    e->readState = FILEINFO_END;
    if (!LogFile_ReopenToScan(&e->file, e->path, format)) continue;
    if (LogFile_GetSize(&e->file) == 0) {
      LogFile_Close(&e->file);
      continue;
    }

    RirRecord* first = nullptr;
    RirRecord* last = nullptr;
    ULONGLONG at, start = 0, end = 0;
    time_t firstTime = 0, lastTime = 0;
    bool located = LogFile_ReadFirstRecord(&e->file, &first, &at) && LogFile_ReadLastRecord(&e->file, &last, &at) &&
                   LogFile_FindRange(&e->file, windowStart, windowEnd, &start, &end, &firstTime, &lastTime,
                                     cancelFlag, cancel);
    // The format settled at the window's start carries over: a damaged first
    // line there reads as the lines before it did, not by detection alone.
    const DWORD startFormat = LogFile_GetRecordFormat(&e->file);
    if (!located) LogFile_Close(&e->file);
    // Read sequentially from here on, through the same handle: the file
    // read is the one the range was found in.
    if (located && LogFile_Restart(&e->file, format, LOGFILE_SEQUENTIAL)) {
      if (start > 0) LogFile_SetRecordFormat(&e->file, startFormat);
      // The window's records end at its end line; a day of a long log is
      // read without fetching a block of the days after it.
      e->file.blockLimit = end + 2 * kLogBufferSize;
      if (U(first->tHitTime) < U(info->firstRecordTime)) {
        info->firstRecordTime = first->tHitTime;
        info->firstRecordSource = i;
      }
      if (U(last->tHitTime) > U(info->lastRecordTime)) {
        info->lastRecordTime = last->tHitTime;
        info->lastRecordSource = i;
      }
      e->startPosition = start;
      e->endPosition = end;
      e->firstTime = firstTime;
      e->lastTime = lastTime;
      if (end > start) info->totalBytes += end - start;
      ++info->wcNumOpen;

      int cancelled = 0;
      if (!W3C_CheckRecordAt(&e->file, start, &cancelled, cancel, nullptr, nullptr)) LogFile_Close(&e->file);
      if (cancelled && cancelFlag) *cancelFlag = TRUE;
      e->position = start;
      ReadAhead(info, e);
    }
    RirRecord_Free(first);
    RirRecord_Free(last);
    if (cancelFlag && *cancelFlag) {
      FileInfo_CloseAll(info);
      return 0;
    }
  }

  if (info->wcNumOpen > 0) {
    if (firstPath) {
      strncpy(firstPath, info->sources[0]->path, FILEINFO_PATH_LEN - 1);
      firstPath[FILEINFO_PATH_LEN - 1] = '\0';
    }
    info->current = Earliest(info, nullptr);
    info->next = Earliest(info, info->current);
  }
  return info->wcNumOpen;
}

extern "C" {

WORD WINAPI FileInfo_ReadRecord(FileInfo* info, AnalysisProfile*, RirRecord** record) try {
  FI_ASSERT(info != NULL);
  if (record) *record = nullptr;
  FileInfoSource* cur = info->current;
  if (!cur || !IsOpen(cur)) return FILEINFO_END;

  RirRecord* out = cur->pending;
  WORD status = cur->readState;
  cur->pending = nullptr;
  ReadAhead(info, cur);
  if (cur->file.failedError) {
    // A source that cannot be read ends the stream: going on would count a
    // part of the logs as if it were all of them.
    info->current = info->next = nullptr;
  } else if (cur->readState != FILEINFO_RECORD) {
    if (info->next) {
      info->current = info->next;
      info->next = Earliest(info, info->current);
    }
  } else if (info->next && U(cur->pending->tHitTime) > U(info->next->pending->tHitTime)) {
    // On equal times the current source goes on.
    info->current = info->next;
    info->next = Earliest(info, info->current);
  }
  if (status == FILEINFO_RECORD) ++info->recordCount;
  if (record) {
    *record = out;
  } else {
    RirRecord_Free(out);
  }
  return status;
} QUILLAN_BARRIER(FILEINFO_END)

}  // extern "C"

vxw::WinError FileInfo_ReadFailure(const FileInfo* info) {
  for (WORD i = 0; info && i < info->count; ++i)
    if (vxw::WinError error = LogFile_ReadFailure(&info->sources[i]->file)) return error;
  return {};
}

extern "C" {

void WINAPI FileInfo_CloseAll(FileInfo* info) try {
  if (!info) return;
  for (WORD i = 0; i < info->count; ++i) {
    FileInfoSource* e = info->sources[i];
    RirRecord_Free(e->pending);
    e->pending = nullptr;
    LogFile_Close(&e->file);
  }
  info->wcNumOpen = 0;
  info->current = info->next = nullptr;
} QUILLAN_BARRIER()

WORD WINAPI FileInfo_GetSourceCount(const FileInfo* info) try { return info ? info->count : 0; } QUILLAN_BARRIER(0)

WORD WINAPI FileInfo_GetServerCount(const FileInfo* info) try {
  return info ? info->serverCount : 0;
} QUILLAN_BARRIER(0)

WORD WINAPI FileInfo_GetServerIndex(const FileInfo* info, WORD index) try {
  if (!info || index >= info->count) return FILEINFO_NO_SOURCE;
  return info->sources[index]->serverIndex;
} QUILLAN_BARRIER(FILEINFO_NO_SOURCE)

LogFile* WINAPI FileInfo_GetLogFile(FileInfo* info, WORD index) try {
  if (!info || index >= info->count) return nullptr;
  return &info->sources[index]->file;
} QUILLAN_BARRIER(nullptr)

int WINAPI FileInfo_IsSourceOpen(const FileInfo* info, WORD index) try {
  if (!info || index >= info->count) return 0;
  return IsOpen(info->sources[index]) ? 1 : 0;
} QUILLAN_BARRIER(0)

WORD WINAPI FileInfo_GetPendingRecord(const FileInfo* info, WORD index, RirRecord** record) try {
  if (!info || index >= info->count) {
    if (record) *record = nullptr;
    return FILEINFO_END;
  }
  if (record) *record = info->sources[index]->pending;
  return info->sources[index]->readState;
} QUILLAN_BARRIER(0)

UINT64 WINAPI FileInfo_GetBytesRead(const FileInfo* info) try {
  FI_ASSERT(info && info->wcNumOpen > 0);
  UINT64 bytes = 0;
  for (WORD i = 0; i < info->count; ++i) {
    const FileInfoSource* e = info->sources[i];
    if (e->endPosition == 0) continue;
    // The last read of a source ends past its end position: count up to
    // the end only, so that a finished run is 100 per cent.
    uint64_t at = std::min(e->position, e->endPosition);
    if (at > e->startPosition) bytes += at - e->startPosition;
  }
  return bytes;
} QUILLAN_BARRIER(0)

WORD WINAPI FileInfo_GetDonePercent(const FileInfo* info) try {
  FI_ASSERT(info && info->wcNumOpen > 0);
  if (info->totalBytes == 0) return 100;
  return static_cast<WORD>(FileInfo_GetBytesRead(info) * 100 / info->totalBytes);
} QUILLAN_BARRIER(0)

UINT64 WINAPI FileInfo_GetRecordCount(const FileInfo* info) try {
  return info ? info->recordCount : 0;
} QUILLAN_BARRIER(0)

}  // extern "C"

int FileInfo_GetTimeRangeByOrder(FileInfo* info, DWORD dateOrder, time_t* start, time_t* end) {
  FI_ASSERT(info);
  if (info->wcNumOpen > 0) {
    if (start) *start = info->firstRecordTime;
    if (end) *end = info->lastRecordTime;
    return 1;
  }
  const DWORD format = dateOrder;
  LogFile* f = LogFile_New();
  if (!f) return 0;
  bool found = false;
  uint64_t first = ~0ull, last = 0;
  for (WORD i = 0; i < info->count; ++i) {
    if (!LogFile_Open(f, info->sources[i]->path, format, LOGFILE_RANDOM)) continue;
    if (LogFile_GetSize(f) > 0) {
      RirRecord* rec = nullptr;
      ULONGLONG at;
      if (LogFile_ReadFirstRecord(f, &rec, &at)) {
        found = true;
        first = std::min(first, U(rec->tHitTime));
        RirRecord_Free(rec);
        rec = nullptr;
      }
      if (LogFile_ReadLastRecord(f, &rec, &at)) {
        last = std::max(last, U(rec->tHitTime));
        RirRecord_Free(rec);
      }
    }
    LogFile_Close(f);
  }
  LogFile_Delete(f);
  if (!found) return 0;
  if (start) *start = static_cast<time_t>(first);
  if (end) *end = static_cast<time_t>(last);
  return 1;
}

extern "C" {

void WINAPI FileInfo_CheckOverlap(const FileInfo* info, WORD* serverCount, BOOL* overlap, DWORD toleranceSeconds) try {
  if (overlap) *overlap = FALSE;
  if (serverCount) *serverCount = info ? info->serverCount : 0;
  if (!info) return;
  std::vector<const FileInfoSource*> mine;
  for (WORD s = 0; s < info->serverCount; ++s) {
    mine.clear();
    for (WORD i = 0; i < info->count; ++i)
      if (info->sources[i]->serverIndex == s && IsOpen(info->sources[i])) mine.push_back(info->sources[i]);
    std::stable_sort(mine.begin(), mine.end(),
                     [](const FileInfoSource* a, const FileInfoSource* b) { return U(a->firstTime) < U(b->firstTime); });
    for (size_t k = 0; k + 1 < mine.size(); ++k) {
      if (U(mine[k]->lastTime) > U(mine[k + 1]->firstTime) + toleranceSeconds) {
        if (overlap) *overlap = TRUE;
        return;
      }
    }
  }
} QUILLAN_BARRIER()

}  // extern "C"
