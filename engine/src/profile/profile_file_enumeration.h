// Listing the profile files of the data folder one per call, as the
// engines' profile enumerations hand them out.
#pragma once

#include <windows.h>

#include <string>

class ProfileFileEnumeration {
 public:
  // `pattern` names the files, such as "*.wlp"; it is searched for in the
  // data folder when a listing starts.
  explicit ProfileFileEnumeration(const char* pattern) : pattern_(pattern) {}

  // The next plain file's name, starting a listing when none runs; false
  // at the end, when the listing is over.
  bool Next(std::string& name);
  void End();

 private:
  const char* pattern_;
  HANDLE search_ = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAA pending_{};  // the entry not yet handed out
  bool has_pending_ = false;
};
