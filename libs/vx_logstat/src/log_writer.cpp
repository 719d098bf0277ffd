// Appending to a status log: one encoded entry, one write, under the
// process's lock and the file's lock.
#include "log_writer.h"

#include <mutex>
#include <string>
#include <vector>

#include "entry_format.h"
#include "file_lock.h"
#include "vx_win_file.h"
#include "vx_win_handle.h"

namespace vxls {
namespace {

// Threads of this process queue here before they ask for the file's lock:
// two handles of one process would otherwise wait on each other's range.
std::mutex g_write_lock;

bool SeekTo(HANDLE file, uint64_t at) {
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(at);
  return SetFilePointerEx(file, to, nullptr, FILE_BEGIN) != FALSE;
}

// Reads exactly n bytes at `at`; false on any failure or a short read.
bool ReadAt(HANDLE file, uint64_t at, char* buffer, size_t n) {
  if (!SeekTo(file, at)) return false;
  size_t done = 0;
  while (done < n) {
    DWORD got = 0;
    if (!ReadFile(file, buffer + done, static_cast<DWORD>(n - done), &got, nullptr) || got == 0) return false;
    done += got;
  }
  return true;
}

bool WholeEntryAt(HANDLE file, uint64_t at, uint64_t file_size, std::vector<char>& buffer, size_t* size) {
  char head[8];
  if (file_size - at < kMinEntrySize || !ReadAt(file, at, head, sizeof head)) return false;
  const size_t announced = AnnouncedSize(head, sizeof head);
  if (announced == 0 || announced > file_size - at) return false;
  buffer.resize(announced);
  DecodedEntry entry;
  if (!ReadAt(file, at, buffer.data(), announced) ||
      DecodeEntry(buffer.data(), announced, entry) != DecodeResult::kOk) {
    return false;
  }
  *size = announced;
  return true;
}

// Whether the file ends with a whole entry (or right after its header).
bool TailIsWhole(HANDLE file, uint64_t file_size) {
  if (file_size == kFileHeaderSize) return true;
  if (file_size < kFileHeaderSize + kMinEntrySize) return false;
  char trailer[kTrailerSize];
  if (!ReadAt(file, file_size - kTrailerSize, trailer, sizeof trailer)) return false;
  const uint32_t size = static_cast<uint8_t>(trailer[0]) | static_cast<uint8_t>(trailer[1]) << 8 |
                        static_cast<uint8_t>(trailer[2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(trailer[3])) << 24;
  if (size < kMinEntrySize || size > kMaxEntrySize || size > file_size - kFileHeaderSize) return false;
  std::vector<char> buffer;
  size_t whole = 0;
  return WholeEntryAt(file, file_size - size, file_size, buffer, &whole) && whole == size;
}

// The end of the run of whole entries from the start of the file.
uint64_t WholePrefixEnd(HANDLE file, uint64_t file_size) {
  std::vector<char> buffer;
  uint64_t at = kFileHeaderSize;
  size_t size = 0;
  while (WholeEntryAt(file, at, file_size, buffer, &size)) at += size;
  return at;
}

bool Refuse(vxw::WinError* error, DWORD code, const char* call, const char* path) {
  SetLastError(code);
  return vxw::Fail(error, call, path);
}

}  // namespace

bool AppendEntry(const char* path, const VXLS_WRITE_FIELD* fields, int count, int64_t time, vxw::WinError* error) {
  std::string bytes;
  EncodeEntry(fields, count, time, bytes);

  std::lock_guard<std::mutex> hold(g_write_lock);
  vxw::FileHandle file(OpenShared(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS));
  if (!file) return vxw::Fail(error, "CreateFileA", path);
  FileLock lock(file.get(), true);
  if (!lock.locked()) return vxw::Fail(error, "LockFileEx", path);

  LARGE_INTEGER size_now;
  if (!GetFileSizeEx(file.get(), &size_now)) return vxw::Fail(error, "GetFileSizeEx", path);
  uint64_t end = static_cast<uint64_t>(size_now.QuadPart);

  if (end < kFileHeaderSize) {
    // A new log, or one whose creator died before its header was whole.
    char head[kFileHeaderSize];
    if (end > 0 && (!ReadAt(file.get(), 0, head, end) || !IsHeaderPrefix(head, end))) {
      return Refuse(error, ERROR_FILE_INVALID, "ReadFile", path);
    }
    bytes.insert(0, FileHeader());
    end = 0;
  } else {
    // Every append checks the header and the last entry: the file may have
    // been replaced or cut since this process last wrote, even to the same
    // size, and a check of one entry costs two short reads.
    char head[kFileHeaderSize];
    if (!ReadAt(file.get(), 0, head, sizeof head) || !IsHeaderPrefix(head, sizeof head)) {
      return Refuse(error, ERROR_FILE_INVALID, "ReadFile", path);
    }
    if (!TailIsWhole(file.get(), end)) {
      // Cut a torn last entry. Damage further back than one entry's length
      // is not a torn append: it stays for whoever looks into the file, and
      // readers stop in front of it.
      const uint64_t whole_end = WholePrefixEnd(file.get(), end);
      if (end - whole_end < kMaxEntrySize) {
        if (!SeekTo(file.get(), whole_end) || !SetEndOfFile(file.get())) return vxw::Fail(error, "SetEndOfFile", path);
        end = whole_end;
      }
    }
  }

  if (!SeekTo(file.get(), end)) return vxw::Fail(error, "SetFilePointerEx", path);
  return vxw::WriteAll(file.get(), bytes.data(), bytes.size(), error, path);
}

}  // namespace vxls
