// Source entries of the log-source list, and the unpacker it hands zip and
// gzip files to. The list's operations are declared in quillan_fileinfo.h.
#pragma once

#include <cstdint>
#include <ctime>

#include "log_file.h"
#include "compressed_logs.h"
#include "quillan_fileinfo.h"

struct FileInfoSource {
  char path[FILEINFO_PATH_LEN];  // file path, or "odbc:" and the data source text
  uint64_t size;
  time_t fileTime;               // last write
  LogFile file;                  // open while the source is read
  uint64_t startPosition;        // first record inside the window
  uint64_t endPosition;          // line start of the last record inside the window
  time_t firstTime;              // of the window's first and last records
  time_t lastTime;
  uint64_t position;             // next line to read
  RirRecord* pending;            // read-ahead record, owned; null when none
  uint16_t serverIndex;
  uint16_t readState;            // FILEINFO_END or FILEINFO_RECORD
};

// Log compression of a file: 0 plain, 1 zip archive, 3 gzip file.
constexpr int LOGCOMPRESSION_PLAIN = LOG_PLAIN;
constexpr int LOGCOMPRESSION_ZIP = LOG_ZIP;
constexpr int LOGCOMPRESSION_GZIP = LOG_GZIP;

// A stand-in for the compressed-log code, for tests; without one the
// engine's own unpacking serves. An unpack call answers a list of
// zero-filled entries of which only path (the zip marker and the unpacked
// file), size and fileTime are filled, and its count; null when nothing was
// unpacked.
struct LogUnpackOps {
  int (*compressionType)(const char* path);  // null: the built-in test
  FileInfoSource** (*unzip)(const char* profileFileName, HWND progress, const char* path, FileInfoSource** list,
                            WORD* count);
  FileInfoSource** (*gunzip)(const char* profileFileName, HWND progress, const char* path, FileInfoSource** list,
                             WORD* count);
  void (*freeList)(FileInfoSource** list, WORD count);
};
void FileInfo_SetUnpackOps(const LogUnpackOps* ops);

// The compression test: the magic bytes at the start, and for "PK" or "MZ"
// files at least two "PK" signatures in the last 256 bytes. A file that does
// not open counts as plain.
int FileInfo_CompressionType(const char* path);
// The compression of a file by the installed unpacker's test, else the
// built-in one.
int FileInfo_TestCompression(const char* path);

// The failed read that ended the record stream of FileInfo_ReadRecord
// early (it then answers FILEINFO_END as at the end); false when none did.
vxw::WinError FileInfo_ReadFailure(const FileInfo* info);

// FileInfo_Open and FileInfo_GetTimeRange with the date-order code the
// sources' numeric dates are read by (the profile's log format in the web
// engine) in place of the profile.
WORD FileInfo_OpenByOrder(FileInfo* info, DWORD dateOrder, time_t windowStart, time_t windowEnd, char* firstPath,
                          BOOL* cancelFlag, LogCancelTest cancel);
int FileInfo_GetTimeRangeByOrder(FileInfo* info, DWORD dateOrder, time_t* start, time_t* end);

// Size in KB, rounded up to whole 1024-byte units.
inline uint32_t SizeInKB(uint64_t bytes) { return static_cast<uint32_t>((bytes + 1023) / 1024); }
