/*
 * Reads and writes profile (INI) files, with small helpers for registry values, stored passwords,
 * computer names and dialog fonts. Numbers are kept as decimal text, and the integer readers share
 * ParseUnsigned32 and so its digit rules. IniWriter gathers keys per section in memory until Flush
 * writes whole sections. RewriteIniFile lets a callback change a temporary copy and moves it over
 * the target only when the callback succeeds.
 */
#include "ini_utils.h"

#include <algorithm>

#include <cstdio>
#include <cstring>

#include "vx_ui.h"

namespace vxalrt {

bool WritePrivateProfileInt(const char* section, const char* key, uint32_t value, const char* file) {
  char text[16];
  snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(value));
  return WritePrivateProfileStringA(section, key, text, file) != 0;
}

// Stored as the high and low 32-bit halves in decimal: 5,000,000,000 becomes "1;705032704".
bool WritePrivateProfileInt64(const char* section, const char* key, uint64_t value, const char* file) {
  char text[32];
  snprintf(text, sizeof text, "%lu;%lu", static_cast<unsigned long>(value >> 32),
           static_cast<unsigned long>(value & 0xFFFFFFFFu));
  return WritePrivateProfileStringA(section, key, text, file) != 0;
}

// Stops at the first character that is no digit and wraps at 32 bits: "12x" gives 12, "4294967297"
// gives 1, empty text gives 0.
uint32_t ParseUnsigned32(const char* text) {
  uint32_t v = 0;
  while (*text == ' ' || *text == '\t') ++text;
  for (; *text >= '0' && *text <= '9'; ++text) v = v * 10u + static_cast<uint32_t>(*text - '0');
  return v;
}

bool ReadPrivateProfileInt64(const char* section, const char* key, const uint64_t* default_value, uint64_t* value,
                             const char* file) {
  char text[256];
  // The odd default marks a missing key; an empty default would look the same as a key with an
  // empty value.
  GetPrivateProfileStringA(section, key, "\x01", text, sizeof text, file);
  if (strcmp(text, "\x01") == 0) {
    *value = default_value ? *default_value : 0;
    return true;
  }
  const char* semi = strchr(text, ';');
  // Text without ';' is taken as the low half alone.
  uint64_t high = semi ? ParseUnsigned32(text) : 0;
  uint64_t low = ParseUnsigned32(semi ? semi + 1 : text);
  *value = high << 32 | low;
  return true;
}

int32_t ReadProfileInt(const char* section, const char* key, int32_t default_value, const char* file) {
  char text[64];
  GetPrivateProfileStringA(section, key, "\x01", text, sizeof text, file);
  if (strcmp(text, "\x01") == 0) return default_value;
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  if (*p == '-') return -static_cast<int32_t>(ParseUnsigned32(p + 1));
  // Large unsigned text turns negative: 4294967295 reads as -1, which is how
  // WritePrivateProfileInt stores a -1 passed to it.
  return static_cast<int32_t>(ParseUnsigned32(p));
}

std::string ReadProfileString(const char* section, const char* key, const char* default_value, const char* file,
                              size_t max_chars) {
  std::string buffer(max_chars + 1, '\0');
  DWORD n = GetPrivateProfileStringA(section, key, default_value ? default_value : "", buffer.data(),
                                     static_cast<DWORD>(buffer.size()), file);
  buffer.resize(n);
  return buffer;
}

int CompareFileTime64(uint64_t a, uint64_t b) {
  uint32_t ah = static_cast<uint32_t>(a >> 32), bh = static_cast<uint32_t>(b >> 32);
  if (ah != bh) return ah < bh ? -1 : 1;
  uint32_t al = static_cast<uint32_t>(a), bl = static_cast<uint32_t>(b);
  if (al != bl) return al < bl ? -1 : 1;
  return 0;
}

bool IsValidComputerName(const char* name) {
  if (!name || name[0] != '\\') return true;
  // Just two leading backslashes are accepted: \\srv passes, \srv and \\\srv do not. The order
  // matters, as name[2] may be read only once name[1] is known not to be the terminator.
  return name[1] == '\\' && name[2] != '\\';
}

void SetControlBold(HWND dialog, int item) {
  HWND control = GetDlgItem(dialog, item);
  if (!control) return;
  SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(VXUI_GetBoldFaceFont(dialog)), TRUE);
  InvalidateRect(control, nullptr, TRUE);
}

// On entry `size` is the room in `data`, on success the bytes stored. A string may come back
// without a terminator, so the caller must add one.
LONG ReadRegistryValue(HKEY root, const char* subkey, const char* value_name, void* data, DWORD* size) {
  HKEY key = nullptr;
  LONG rc = RegOpenKeyExA(root, subkey, 0, KEY_READ, &key);
  if (rc != ERROR_SUCCESS) return rc;
  rc = RegQueryValueExA(key, value_name, nullptr, nullptr, static_cast<BYTE*>(data), size);
  RegCloseKey(key);
  return rc;
}

StringList ReadStringList(const char* section, const char* file) {
  StringList list;
  std::vector<char> keys(4096, '\0');
  DWORD n = GetPrivateProfileStringA(section, nullptr, "", keys.data(), static_cast<DWORD>(keys.size()), file);
  keys.resize(n);
  // The extra terminator makes the walk below end on an empty name, also when the section has no
  // keys.
  keys.push_back('\0');
  const char* key = keys.data();
  // WriteStringList marks an empty list with a key named like its section, for example
  // Hosts=Hosts.
  if (!*key || lstrcmpiA(key, section) == 0) return list;
  for (; *key; key += strlen(key) + 1) {
    std::string value = ReadProfileString(section, key, "", file, 4095);
    if (!value.empty()) list.push_back(std::move(value));
  }
  return list;
}

bool WriteStringList(const char* section, const StringList& list, const char* file) {
  // Deletes the section first, or a list shortened from three items to two would leave the old l2
  // behind.
  WritePrivateProfileStringA(section, nullptr, nullptr, file);
  if (list.empty()) return WritePrivateProfileStringA(section, section, section, file) != 0;
  bool ok = true;
  char key[16];
  for (size_t i = 0; i < list.size(); ++i) {
    snprintf(key, sizeof key, "l%d", static_cast<int>(i));
    ok &= WritePrivateProfileStringA(section, key, list[i].c_str(), file) != 0;
  }
  return ok;
}

std::string ScramblePassword(const std::string& plain) {
  if (plain.empty()) return std::string();
  std::string out(plain.size() * 2 + 8, '\0');
  if (!VXUI_EncryptPassword(plain.c_str(), out.data(), static_cast<int>(out.size()))) return std::string();
  out.resize(strlen(out.c_str()));
  return out;
}

std::string UnscramblePassword(const std::string& stored) {
  std::string out(stored.size() + 1, '\0');
  if (!VXUI_DecryptPassword(stored.c_str(), out.data(), static_cast<int>(out.size()))) return std::string();
  out.resize(strlen(out.c_str()));
  return out;
}

bool RewriteIniFile(const std::string& path, const std::function<bool(const char* temp_path)>& write) {
  // The temporary file goes into the target's own folder because the final move does not allow
  // copying to another volume.
  std::string folder = path;
  size_t slash = folder.find_last_of("\\/");
  folder = slash == std::string::npos ? "." : folder.substr(0, slash);
  char temp[MAX_PATH];
  // This call already creates the file, so each way out below has to delete it or move it.
  if (!GetTempFileNameA(folder.c_str(), "amp", 0, temp)) return false;
  // The copy keeps what other writers put into the file; a file not there
  // yet starts empty.
  if (!CopyFileA(path.c_str(), temp, FALSE) && GetLastError() != ERROR_FILE_NOT_FOUND) {
    DeleteFileA(temp);
    return false;
  }
  bool ok = write(temp);
  // Drops the cached copy of the temporary file before it moves.
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, temp);
  if (ok) ok = MoveFileExA(temp, path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  if (!ok) DeleteFileA(temp);
  return ok;
}

// Sections keep the order of their first use. Each key is appended as "key=value" plus a zero
// byte, the layout Flush passes on.
void IniWriter::Gather(const char* section, const char* key, const char* value) {
  auto it = std::find_if(sections.begin(), sections.end(), [&](const auto& s) { return s.first == section; });
  if (it == sections.end()) it = sections.insert(sections.end(), {section, std::string()});
  it->second.append(key).append("=").append(value).push_back('\0');
}

bool IniWriter::Flush() {
  for (auto& section : sections) {
    std::string body = section.second;
    body.push_back('\0');
    // Replaces all keys of the section, so any not gathered since the last Flush are lost. The
    // added zero byte ends the list, and one failure keeps ok false for the writes that follow.
    ok &= WritePrivateProfileSectionA(section.first.c_str(), body.c_str(), file) != 0;
  }
  sections.clear();
  return ok;
}

}  // namespace vxalrt
