// Profile file names: the plain-name check, paths in the data folder and
// new unique names.
#include "profile_file_names.h"

#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "engine_register.h"
#include "quillan_profile.h"
#include "vx_ui.h"

namespace {

// Works on its own copy, which it trims and upper-cases. Blanks and dots at the end go first
// because Windows ignores them, so "con " is still taken as CON.
bool IsDeviceName(std::string base) {
  while (!base.empty() && (base.back() == ' ' || base.back() == '.')) base.pop_back();
  for (char& c : base) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
  for (const char* d : kDevices)
    if (base == d) return true;
  // Covers COM0 to COM9 and LPT0 to LPT9. "COM10" has five characters and counts as an ordinary
  // name.
  return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
         base[3] >= '0' && base[3] <= '9';
}

// The hexadecimal value of a profile base name, or 0 when it is none.
unsigned long HexBaseValue(const char* file_name) {
  // Only the part before the first dot is looked at, so "0000001A.wlp" gives 26.
  const char* dot = strchr(file_name, '.');
  size_t len = dot ? static_cast<size_t>(dot - file_name) : strlen(file_name);
  // Eight hexadecimal digits are the most a 32-bit value holds, so the sum below cannot overflow.
  if (len == 0 || len > 8) return 0;
  unsigned long value = 0;
  for (size_t i = 0; i < len; ++i) {
    int c = static_cast<unsigned char>(file_name[i]);
    if (!isxdigit(c)) return 0;
    value = value * 16 + (isdigit(c) ? c - '0' : toupper(c) - 'A' + 10);
  }
  return value;
}

}  // namespace

bool IsPlainFileName(const char* name) {
  // The length must stay below MAX_PATH to leave room for the closing zero in a buffer of that
  // size.
  if (!name || !*name || strlen(name) >= MAX_PATH) return false;
  for (const char* p = name; *p; ++p) {
    // Without the unsigned cast, letters above 127 could turn negative and be refused as control
    // characters.
    auto c = static_cast<unsigned char>(*p);
    if (c < 32 || strchr("\\/:*?\"<>|", c)) return false;
  }
  if (strstr(name, "..")) return false;
  char last = name[strlen(name) - 1];
  if (last == '.' || last == ' ') return false;
  // Windows takes a device name with an extension for the device too, so the part before the first
  // dot is tested and "nul.wlp" is refused.
  const char* dot = strchr(name, '.');
  return !IsDeviceName(dot ? std::string(name, dot - name) : std::string(name));
}

std::string ProfileDataFolder() {
  std::string folder = Engine_DataFolder();
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  return folder;
}

std::string ProfileFilePath(const char* name, const char* ext) {
  std::string file = std::string(name ? name : "") + "." + (ext ? ext : "");
  // The check runs on the joined name, so a folder mark or ".." in either part is caught. An empty
  // extension leaves a dot at the end and is refused as well.
  if (!IsPlainFileName(file.c_str())) return {};
  std::string path = ProfileDataFolder() + file;
  return path.size() < MAX_PATH ? path : std::string();
}

std::string NextProfileBaseName(const char* ext) {
  const std::string pattern = ProfileDataFolder() + "*." + (ext ? ext : "");
  unsigned long largest = 0;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(pattern.c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      // In a do-while loop, continue goes on to the condition, so the search still moves to the
      // next entry.
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
      unsigned long value = HexBaseValue(found.cFileName);
      if (value > largest) largest = value;
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  char name[16];
  // With 0000001F as the largest name the result is "00000020". Nothing is reserved: two calls
  // with no file created in between give the same name.
  snprintf(name, sizeof name, "%08lX", (largest + 1) & 0xFFFFFFFFul);
  return name;
}

void __BuildUniqueCyberFileName(char* path_out, char* name_out, char* ext_out) {
  const std::string name = NextProfileBaseName("wlp");
  if (name_out) VXUI_BufCopy(name_out, name.c_str(), PROFILE_FILENAME_LEN);
  if (ext_out) VXUI_BufCopy(ext_out, "wlp", PROFILE_FILEEXT_LEN);
  if (path_out) VXUI_BufCopy(path_out, (ProfileDataFolder() + name + ".wlp").c_str(), MAX_PATH);
}
