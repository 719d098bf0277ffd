// Temporary files beside their target and the one way they replace it.
#include "vx_win_file.h"

#include <utility>

namespace vxw {

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool TempFile::Create(const std::string& target, WinError* error) {
  Discard();
  const std::string folder = FolderOf(target);
  char temp[MAX_PATH];
  // GetTempFileName creates the file, so the name is ours alone.
  if (!GetTempFileNameA(folder.c_str(), "vxt", 0, temp)) return Fail(error, "GetTempFileNameA", folder);
  FileHandle file(CreateFileA(temp, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    Fail(error, "CreateFileA", temp);
    DeleteFileA(temp);
    return false;
  }
  file_ = std::move(file);
  name_ = temp;
  target_ = target;
  return true;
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
