// One ini file read whole, with a single open, when it is first asked about,
// and answered key by key as the profile calls answer. Each profile call
// opens the file and checks its time again, and the report language, the
// search-engine list and the settings of a run ask for hundreds of keys.
// An object answers from the file as it was at its first question: keep one
// for the length of one run or one reading, never across runs.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>

class IniSections {
 public:
  // A bare file name is looked for in the Windows folder, as the profile
  // calls look for it.
  explicit IniSections(std::string path);

  // What GetPrivateProfileStringA would leave in a buffer of `size` bytes
  // (size > 0). Throws std::bad_alloc.
  std::string Get(const char* section, const char* key, const char* fallback, size_t size);
  // What GetPrivateProfileIntA answers. Throws std::bad_alloc.
  int GetInt(const char* section, const char* key, int fallback);

 private:
  struct Entry {
    std::string value;
    bool hasValue;  // a line without '=' is a key that reads as missing
  };
  using Keys = std::unordered_map<std::string, Entry>;  // by folded name, the first of equal names

  void Load();
  void Parse(const char* text, size_t length);
  const Entry* Find(const char* section, const char* key) const;

  std::string path_;
  bool loaded_ = false;
  // Files this reading cannot answer exactly as the profile calls do (one
  // that cannot be opened, one the system maps to the registry, a UTF-16
  // file, other than ASCII text in a UTF-8 file or under a multi-byte code
  // page) are asked key by key.
  bool keyByKey_ = false;
  std::unordered_map<std::string, Keys> sections_;  // by folded name, the first of equal names
};
