// The exports of vx_logstat.dll.
#include "vx_logstat.h"

#include <cstdlib>
#include <ctime>
#include <memory>

#include "log_reader.h"
#include "log_writer.h"
#include "vx_win_barrier.h"

namespace {

// Marks a state that holds a live reader: Startup sets it last and Cleanup clears it, so a read or
// second Cleanup after that finds no reader.
constexpr uint32_t kStateMagic = 0x53524C56;  // "VLRS"

vxls::LogReader* ReaderOf(VXLS_READER_STATE* state) {
  if (state == nullptr || state->magic != kStateMagic) return nullptr;
  return static_cast<vxls::LogReader*>(state->reader);
}

}  // namespace

extern "C" BOOL WINAPI VXLS_WriteEntryIntoLogStatusFile(int, const VXLS_WRITE_FIELD* fields, int count, int,
                                                        const char* path, int) try {
  // Checked before the log is opened, because opening it for an append creates a missing file.
  if (fields == nullptr || count < 1 || count > VXLS_MAX_FIELDS || path == nullptr || *path == '\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  vxw::WinError error;
  if (!vxls::AppendEntry(path, fields, count, static_cast<int64_t>(std::time(nullptr)), &error)) {
    // Set again here: unlocking and closing the file as AppendEntry returns may have changed the
    // last error.
    SetLastError(error.code);
    return FALSE;
  }
  return TRUE;
} VXW_BARRIER(FALSE)

extern "C" BOOL WINAPI VXLS_LogStatusFileStartup(const char* path, VXLS_READER_STATE* state) try {
  if (state == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The caller's state may be uninitialised memory; clearing it first keeps stale bytes from
  // passing as a reader if the allocation below throws.
  state->magic = 0;
  state->reserved = 0;
  state->reader = nullptr;
  auto reader = std::make_unique<vxls::LogReader>();
  const bool open = path != nullptr && reader->Open(path);
  // The state owns the reader even when the open failed, so Cleanup is due after FALSE too; reads
  // then answer null.
  state->reader = reader.release();
  state->magic = kStateMagic;
  return open ? TRUE : FALSE;
} VXW_BARRIER(FALSE)

extern "C" VXLS_READ_FIELD* WINAPI VXLS_ReadEntryFromLogStatusFile(HWND, VXLS_READER_STATE* state, int, void*, int,
                                                                   int* field_count, char*) try {
  // Next sets the count only on success, so zero it here for every null answer.
  if (field_count != nullptr) *field_count = 0;
  vxls::LogReader* reader = ReaderOf(state);
  if (reader == nullptr || field_count == nullptr) return nullptr;
  return reader->Next(field_count);
} VXW_BARRIER(nullptr)

extern "C" BOOL WINAPI VXLS_FreeMemory(VXLS_READ_FIELD** entry, int) {
  if (entry == nullptr) return FALSE;
  // Pairs with the calloc in LogReader::Next. The array is separate from the reader, so it may be
  // freed after Cleanup.
  std::free(*entry);
  *entry = nullptr;
  return TRUE;
}

extern "C" BOOL WINAPI VXLS_LogStatusFileCleanup(VXLS_READER_STATE* state) try {
  vxls::LogReader* reader = ReaderOf(state);
  if (reader == nullptr) return FALSE;
  state->magic = 0;
  state->reader = nullptr;
  delete reader;
  return TRUE;
} VXW_BARRIER(FALSE)
