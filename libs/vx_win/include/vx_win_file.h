// Files we own are replaced whole. The one rule for every writer: the new
// contents go to a fresh temporary file in the target's own folder (so the
// rename never crosses volumes), are flushed to the disk (FlushFileBuffers)
// and closed, and only then is the temporary file moved over the target
// with MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH. Any failure on
// the way deletes the temporary file and leaves the old target as it was.
#pragma once

#include <windows.h>

#include <string>

#include "vx_win_error.h"
#include "vx_win_handle.h"

namespace vxw {

// A scratch file that lives for one run of this process and is deleted with
// it is still replaced whole, but not flushed: nothing reads it after a
// crash, and a flush can cost more than the rest of a short run.
enum class Durability { kDisk, kRunScratch };

// A temporary file beside a target, for writers that stream or seek.
// Write through handle(); Commit() applies the rule above. A TempFile that
// dies uncommitted deletes its file.
class TempFile {
 public:
  TempFile() = default;
  ~TempFile() { Discard(); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  // Creates the temporary file in the folder of target; false (with the
  // failed call in *error) when it cannot.
  bool Create(const std::string& target, WinError* error = nullptr);
  HANDLE handle() const { return file_.get(); }
  const std::string& name() const { return name_; }
  // Flushes (unless a run's scratch), closes and moves the file over the
  // target.
  bool Commit(WinError* error = nullptr, Durability durability = Durability::kDisk);
  // Closes and deletes the file (nothing when there is none).
  void Discard();

 private:
  FileHandle file_;
  std::string name_;
  std::string target_;
};

// Replaces path with size bytes of data under the rule above.
bool ReplaceFileWhole(const std::string& path, const void* data, size_t size, WinError* error = nullptr,
                      Durability durability = Durability::kDisk);
inline bool ReplaceFileWhole(const std::string& path, const std::string& bytes, WinError* error = nullptr,
                             Durability durability = Durability::kDisk) {
  return ReplaceFileWhole(path, bytes.data(), bytes.size(), error, durability);
}

// Writes all count bytes at the file's position (in blocks the system takes
// whole); false with the call in *error when any block falls short.
bool WriteAll(HANDLE file, const void* data, size_t count, WinError* error = nullptr, const std::string& path = {});

// The folder part of a path, without the final separator ("." for a bare
// file name).
std::string FolderOf(const std::string& path);

}  // namespace vxw
