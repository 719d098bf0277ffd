// Profile-file helpers used throughout the module: numbers as
// unsigned decimals, 64-bit values as "high;low" pairs, lists of strings,
// and the whole-file rewrite that leaves the old file when a write fails.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vxalrt {

bool WritePrivateProfileInt(const char* section, const char* key, uint32_t value, const char* file);
bool WritePrivateProfileInt64(const char* section, const char* key, uint64_t value, const char* file);
// A missing key gives *default_value, or 0 when none is given.
bool ReadPrivateProfileInt64(const char* section, const char* key, const uint64_t* default_value, uint64_t* value,
                             const char* file);
// An unsigned decimal, digits taken modulo 2^32, as the files' readers take them.
uint32_t ParseUnsigned32(const char* text);
// Reads an integer key through its decimal text, so that 4294967295 reads back as -1.
int32_t ReadProfileInt(const char* section, const char* key, int32_t default_value, const char* file);
std::string ReadProfileString(const char* section, const char* key, const char* default_value, const char* file,
                              size_t max_chars);
int CompareFileTime64(uint64_t a, uint64_t b);
bool IsValidComputerName(const char* name);
void SetControlBold(HWND dialog, int item);
LONG ReadRegistryValue(HKEY root, const char* subkey, const char* value_name, void* data, DWORD* size);

// A list section: keys l0, l1, ... in list order, or for an empty list the
// single key named like the section with the section's name as value.
using StringList = std::vector<std::string>;
StringList ReadStringList(const char* section, const char* file);
bool WriteStringList(const char* section, const StringList& list, const char* file);

// Passwords that the files keep scrambled; a stored value not in the
// scrambled form is taken as clear text.
std::string ScramblePassword(const std::string& plain);
std::string UnscramblePassword(const std::string& stored);

// Writes the keys of one file and remembers whether every write succeeded.
struct IniWriter {
  const char* file;
  bool ok = true;
  // Set: the text and number keys are kept and Flush writes each section
  // in one call (a new file's keys: one write instead of one per key).
  bool gather = false;
  std::vector<std::pair<std::string, std::string>> sections;  // name, "key=value\0..."
  void Str(const char* section, const char* key, const char* value) {
    if (gather) return Gather(section, key, value ? value : "");
    ok &= WritePrivateProfileStringA(section, key, value ? value : "", file) != 0;
  }
  void Int(const char* section, const char* key, uint32_t value) {
    if (gather) return Gather(section, key, std::to_string(value).c_str());
    ok &= WritePrivateProfileInt(section, key, value, file);
  }
  void Int64(const char* section, const char* key, uint64_t value) {
    ok &= WritePrivateProfileInt64(section, key, value, file);
  }
  void List(const char* section, const StringList& list) { ok &= WriteStringList(section, list, file); }
  // Writes the gathered sections; false when a write failed before.
  bool Flush();

 private:
  void Gather(const char* section, const char* key, const char* value);
};

// Rewrites a file we own: `write` fills a copy of it in the same folder,
// which then replaces the file. False, and the old file unchanged, when
// any step fails.
bool RewriteIniFile(const std::string& path, const std::function<bool(const char* temp_path)>& write);

}  // namespace vxalrt
