/*
 * Hands out the names of the files that match a pattern in the profile data folder, one per Next
 * call, skipping directories and reading one entry ahead.
 */
#include "profile_file_enumeration.h"

#include "profile_file_names.h"

bool ProfileFileEnumeration::Next(std::string& name) {
  if (search_ == INVALID_HANDLE_VALUE) {
    search_ = FindFirstFileA((ProfileDataFolder() + pattern_).c_str(), &pending_);
    has_pending_ = search_ != INVALID_HANDLE_VALUE;
  }
  while (has_pending_) {
    WIN32_FIND_DATAA found = pending_;
    has_pending_ = FindNextFileA(search_, &pending_) != FALSE;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    name = found.cFileName;
    return true;
  }
  End();
  return false;
}

void ProfileFileEnumeration::End() {
  if (search_ != INVALID_HANDLE_VALUE) FindClose(search_);
  // With the handle reset, a later Next starts the search afresh.
  search_ = INVALID_HANDLE_VALUE;
  pending_ = WIN32_FIND_DATAA{};
  has_pending_ = false;
}
