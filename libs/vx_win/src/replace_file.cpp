// Temporary files beside their target and the one way they replace it.
#include "vx_win_file.h"

#include <atomic>
#include <cstdio>
#include <utility>

namespace vxw {

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool TempFile::Create(const std::string& target, WinError* error) {
  Discard();
  const std::string folder = FolderOf(target);
  // Named as GetTempFileName names them, but created once, open: it would
  // create the file, close it, and have it opened again (each a trip to the
  // system under Wine). CREATE_NEW makes the name ours alone.
  constexpr size_t kNameLength = 12;  // "\vxtXXXX.tmp"
  if (folder.size() + kNameLength >= MAX_PATH) {
    if (error) *error = WinError{"CreateFileA", folder, ERROR_BUFFER_OVERFLOW};
    return false;
  }
  static std::atomic<unsigned> next{GetTickCount()};
  char temp[MAX_PATH];
  for (unsigned tries = 0; tries < 0x10000; ++tries) {
    const unsigned n = next.fetch_add(1) & 0xFFFF;
    if (n == 0) continue;
    snprintf(temp, sizeof temp, "%s\\vxt%04x.tmp", folder.c_str(), n);
    FileHandle file(CreateFileA(temp, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file) {
      file_ = std::move(file);
      name_ = temp;
      target_ = target;
      return true;
    }
    const DWORD code = GetLastError();
    if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) {
      if (error) *error = WinError{"CreateFileA", folder, code};
      return false;
    }
  }
  if (error) *error = WinError{"CreateFileA", folder, ERROR_FILE_EXISTS};
  return false;
}

bool TempFile::Commit(WinError* error, Durability durability) {
  if (!file_) {
    if (error) *error = WinError{"CreateFileA", target_, ERROR_INVALID_HANDLE};
    return false;
  }
  const bool disk = durability == Durability::kDisk;
  bool ok = !disk || FlushFileBuffers(file_.get()) || Fail(error, "FlushFileBuffers", name_);
  ok = (file_.close() || Fail(error, "CloseHandle", name_)) && ok;
  const DWORD move = MOVEFILE_REPLACE_EXISTING | (disk ? MOVEFILE_WRITE_THROUGH : 0);
  if (ok && !MoveFileExA(name_.c_str(), target_.c_str(), move)) ok = Fail(error, "MoveFileExA", target_);
  if (ok) {
    name_.clear();
    return true;
  }
  Discard();
  return false;
}

void TempFile::Discard() {
  file_.reset();
  if (!name_.empty()) DeleteFileA(name_.c_str());
  name_.clear();
}

bool WriteAll(HANDLE file, const void* data, size_t count, WinError* error, const std::string& path) {
  // One WriteFile takes at most a DWORD; large buffers go in blocks.
  constexpr size_t kBlock = 1u << 30;
  const char* p = static_cast<const char*>(data);
  while (count) {
    const DWORD want = static_cast<DWORD>(count < kBlock ? count : kBlock);
    DWORD done = 0;
    if (!WriteFile(file, p, want, &done, nullptr)) return Fail(error, "WriteFile", path);
    if (done != want) {
      if (error) *error = WinError{"WriteFile", path, ERROR_HANDLE_DISK_FULL};
      return false;
    }
    p += done;
    count -= done;
  }
  return true;
}

bool ReplaceFileWhole(const std::string& path, const void* data, size_t size, WinError* error,
                      Durability durability) {
  TempFile temp;
  if (!temp.Create(path, error)) return false;
  if (!WriteAll(temp.handle(), data, size, error, temp.name())) return false;
  return temp.Commit(error, durability);
}

}  // namespace vxw
