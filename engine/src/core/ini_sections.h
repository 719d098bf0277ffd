// The sections of one ini file, each read with a single call when first
// asked for. Reading key by key opens and checks the file once per key, and
// the report language and the search-engine list ask for hundreds.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>

class IniSections {
 public:
  explicit IniSections(std::string path);

  // What GetPrivateProfileStringA would leave in a buffer of `size` bytes
  // (size > 0): the first of equal keys, names without case, enclosing
  // quotes dropped, the fallback for a missing key. Throws std::bad_alloc.
  std::string Get(const char* section, const char* key, const char* fallback, size_t size);

 private:
  using Values = std::unordered_map<std::string, std::string>;  // lower-case key: value
  const Values& Section(const char* section);

  std::string path_;
  bool exists_;
  std::unordered_map<std::string, Values> sections_;  // by lower-case name
};
