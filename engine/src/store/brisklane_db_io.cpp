// Whole writes and temporary-file replacement for the database files.
#include "brisklane_db_io.h"

// The folder from FolderOf goes to CreateTempFileIn, WriteAll fills the new file, and
// ReplaceWithTemp renames it over the target; the caller closes the handle in between, since it is
// opened without sharing and the move would fail.
std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

HANDLE CreateTempFileIn(const std::string& folder, std::string* name) {
  char temp[MAX_PATH];
  // GetTempFileName creates the file, so the name is ours alone.
  if (!GetTempFileNameA(folder.c_str(), "vxd", 0, temp)) return INVALID_HANDLE_VALUE;
  HANDLE file = CreateFileA(temp, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DeleteFileA(temp);
    return file;
  }
  *name = temp;
  return file;
}

bool WriteAll(HANDLE file, const void* data, DWORD count) {
  DWORD written = 0;
  return WriteFile(file, data, count, &written, nullptr) && written == count;
}

bool ReplaceWithTemp(const std::string& temp, const std::string& path) {
  // Copying is not allowed here, so the move works only within one volume.
  if (MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
  DeleteFileA(temp.c_str());
  return false;
}
