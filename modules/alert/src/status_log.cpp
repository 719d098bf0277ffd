/*
 * Gathers an entry's fields in a fixed array and hands them to a function looked up in a DLL at
 * run time; until Bind succeeds and a path is set, Write does nothing.
 */
#include "status_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace vxalrt {

void StatusLogEntry::Add(uint32_t id, const char* text) {
  if (count >= kMaxFields) return;
  VXLS_WRITE_FIELD& f = fields[count++];
  f.id = id;
  lstrcpynA(f.text, text ? text : "", sizeof f.text);
}

void StatusLogEntry::Addf(uint32_t id, const char* format, ...) {
  char text[sizeof(VXLS_WRITE_FIELD::text)];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  Add(id, text);
}

StatusLog::~StatusLog() { Unbind(); }

bool StatusLog::Bind(const char* dll_path) {
  // Drops the earlier library first, so a failed rebind leaves the log unbound.
  Unbind();
  // With this flag Windows looks for the DLL's own dependencies in its folder, which requires
  // dll_path to be absolute.
  library_ = LoadLibraryExA(dll_path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!library_) return false;
  write_ = reinterpret_cast<WriteProc>(
      reinterpret_cast<void*>(GetProcAddress(library_, "VXLS_WriteEntryIntoLogStatusFile")));
  if (!write_) Unbind();
  return write_ != nullptr;
}

void StatusLog::Unbind() {
  write_ = nullptr;
  if (library_) FreeLibrary(library_);
  library_ = nullptr;
}

void StatusLog::Write(const StatusLogEntry& entry) const {
  if (write_ && !path_.empty() && entry.count > 0) write_(0, entry.fields, entry.count, 0, path_.c_str(), 0);
}

}  // namespace vxalrt
