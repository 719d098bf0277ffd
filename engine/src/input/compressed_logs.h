// Zip and gzip logs: the compression test, and unpacking into the profile's
// unpack folder with an index ("VX_ZIP.INI") that lets later runs reuse the
// unpacked files. Each unpacked file becomes a log source under the zip
// marker.
#pragma once

#include <windows.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "dunzip.h"

enum LogCompression { LOG_PLAIN = 0, LOG_ZIP = 1, LOG_GZIP = 3 };

// What an unpacking hands to the log-source list for one unpacked file.
struct UnpackedLog {
  std::string path;  // the zip marker followed by the unpacked file's path
  uint64_t size = 0;
  time_t fileTime = 0;  // last write
};

// The compression of a file; a file that does not open counts as plain.
LogCompression GetLogCompressionType(const char* path);

// Unpacks every member of the archive (or reuses what an earlier run
// unpacked) and appends one entry per member to list. False, with list
// unchanged, when the archive cannot be read or unpacking fails or is
// cancelled; the user is told unless it was cancelled.
bool UnzipLogFile(const char* profileFileName, HWND progress, const char* archive, std::vector<UnpackedLog>& list);
// The same for a gzip file: one entry.
bool GunzipLogFile(const char* profileFileName, HWND progress, const char* gzipPath, std::vector<UnpackedLog>& list);

// Unpack folder of a profile, ending in '\': the data folder, the profile
// file's base name and ".ZIP\". Empty when the name has no usable base.
std::string BuildUnzipFolder(const char* profileFileName);

// 1 with the file the index records for the member (the key is the member
// name followed by its index) when that file still exists and the archive
// is current (unchanged since it was unpacked). Otherwise 0 with the file to
// unpack into: the recorded one of a changed archive, else the next free
// file name ("UNZIP<n>.LOG"), which is recorded only once the unpacking has
// finished (RecordUnpackedFile), so a broken or cancelled unpacking is redone
// next time. -1 when there is no unpack folder.
int FindUnpackedFile(const char* profileFileName, const char* archive, const char* member, std::string* unpackedPath,
                     int index, bool current);
bool RecordUnpackedFile(const char* profileFileName, const char* archive, const char* member, int index,
                        const std::string& unpackedPath);

// The archive's size and last write as text; empty when it cannot be read.
std::string ArchiveStamp(const char* archive);
// Whether the index holds this stamp for the archive: its members were
// unpacked from the archive as it is now.
bool IsArchiveCurrent(const char* profileFileName, const char* archive, const std::string& stamp);
// Records the stamp once every member of the archive is unpacked.
bool RecordArchiveStamp(const char* profileFileName, const char* archive, const std::string& stamp);

// The unzip library's entry point, loaded by full path from the program
// folder at first use; null when it does not load.
DUNZIP_PROC Engine_Dunzip();

// Whether a name is one the unpacking gives its files ("UNZIP<n>.LOG").
bool IsUnpackedFileName(const char* name);
