// Reading a report file's keys into fixed fields, and writing a section of
// keys as one whole file. Values are single lines: a line break inside a
// value would start a new key, so it is turned into a blank on writing.
#pragma once

#include <string>

namespace vxrep {

// [section] key of file into the field, cut to fit.
void ReadIniText(const char* section, const char* key, char* field, size_t size, const char* file);
template <size_t N>
void ReadIniText(const char* section, const char* key, char (&field)[N], const char* file) {
  ReadIniText(section, key, field, N, file);
}
// A stored password: the scrambled form is unscrambled, any other value is
// a password written in the clear and taken as it is.
void ReadIniPassword(const char* section, const char* key, char* field, size_t size, const char* file);
template <size_t N>
void ReadIniPassword(const char* section, const char* key, char (&field)[N], const char* file) {
  ReadIniPassword(section, key, field, N, file);
}

// Collects keys in the order written, then replaces the file whole.
class IniWriter {
 public:
  explicit IniWriter(const char* section) { Section(section); }
  void Section(const char* name);
  void Text(const char* key, const char* value);
  void Int(const char* key, long long value);
  // Scrambled with the library's password form.
  void Password(const char* key, const char* plain);
  // False when the file could not be written (the old file then stays).
  bool Commit(const char* path) const;

 private:
  std::string text_;
};

}  // namespace vxrep
