// vx_logstat.dll: the alerting module's status log. Writers append entries
// (arrays of numbered text fields) from any thread or process; a reader walks
// them back oldest first while writers go on appending.
//
// Read: VXLS_LogStatusFileStartup, then VXLS_ReadEntryFromLogStatusFile until
// it returns null, then VXLS_LogStatusFileCleanup. Each entry returned is the
// caller's until it hands it to VXLS_FreeMemory, before or after Cleanup.
#pragma once

#include <windows.h>

#include <cstdint>

#pragma pack(push, 1)
// One field as a writer hands it over (264 bytes):
//   0   4  field id
//   4 260  text, zero-terminated; at most 259 characters are kept
struct VXLS_WRITE_FIELD {
  uint32_t id;
  char text[260];
};
static_assert(sizeof(VXLS_WRITE_FIELD) == 264, "writer field record");

// One field as a reader receives it (264 bytes, the same stride):
//   0   4  field id
//   4 256  text, zero-terminated; at most 255 characters come back, since
//          the last four bytes of the writer's text area hold the time
// 260   4  the entry's time (seconds since 1970, UTC)
struct VXLS_READ_FIELD {
  int32_t id;
  char text[256];
  int32_t time;
};
static_assert(sizeof(VXLS_READ_FIELD) == 264, "reader field record");
#pragma pack(pop)

// The reader state a caller keeps between Startup and Cleanup. Startup fills
// it whatever it held before; Cleanup empties it, and a second Cleanup does
// nothing.
struct VXLS_READER_STATE {
  uint32_t magic;
  uint32_t reserved;
  void* reader;
};

// Most fields one entry may carry.
constexpr int VXLS_MAX_FIELDS = 256;

#ifdef __cplusplus
extern "C" {
#endif

// Appends one entry of `count` fields with the current time to the log at
// `path` (created when missing). TRUE when the entry is in the file; FALSE
// with GetLastError otherwise (ERROR_INVALID_PARAMETER for no fields, more
// than VXLS_MAX_FIELDS or a null path). The zero arguments are unused.
BOOL WINAPI VXLS_WriteEntryIntoLogStatusFile(int zero1, const VXLS_WRITE_FIELD* fields, int count, int zero2,
                                             const char* path, int zero3);

// Opens the log at `path` for reading from its first entry. TRUE when open;
// FALSE when the file is missing or not a status log (reads then end at once).
BOOL WINAPI VXLS_LogStatusFileStartup(const char* path, VXLS_READER_STATE* state);

// The next entry as a new array of *field_count fields (each time word holds
// the entry's time), or null at the end of the log, at a damaged or torn
// entry, or on failure. An entry still being written reads as the end; a
// later call picks it up once it is whole. out_word and scratch are unused.
VXLS_READ_FIELD* WINAPI VXLS_ReadEntryFromLogStatusFile(HWND window, VXLS_READER_STATE* state, int zero,
                                                        void* out_word, int out_size, int* field_count,
                                                        char* scratch);

// Releases the entry held in *entry (returned by a read with `count` fields)
// and sets *entry to null. A null entry is ignored.
BOOL WINAPI VXLS_FreeMemory(VXLS_READ_FIELD** entry, int count);

// Ends the read that Startup began.
BOOL WINAPI VXLS_LogStatusFileCleanup(VXLS_READER_STATE* state);

#ifdef __cplusplus
}
#endif
