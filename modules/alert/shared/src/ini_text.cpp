// Report files' keys in and out.
#include "ini_text.h"

#include <windows.h>

#include "vx_ui.h"
#include "vx_win_file.h"
#include "vx_win_text.h"

namespace vxrep {

// Reads keys of report files into fixed-size fields, and builds a new report file in memory before
// it is written. Reading goes through a local buffer and a bounded copy, with passwords decrypted
// on the way. IniWriter only appends to text_, so Section has to come before the keys that belong
// to it, and nothing reaches the disk until Commit.
void ReadIniText(const char* section, const char* key, char* field, size_t size, const char* file) {
  char text[2048];
  GetPrivateProfileStringA(section, key, "", text, sizeof text, file);
  vxw::CopyBounded(field, size, text);
}

void ReadIniPassword(const char* section, const char* key, char* field, size_t size, const char* file) {
  char stored[VXUI_PASSWORD_LEN];
  GetPrivateProfileStringA(section, key, "", stored, sizeof stored, file);
  char plain[VXUI_PASSWORD_LEN];
  // A password that cannot be decrypted reads as empty, not as its stored form.
  if (!VXUI_DecryptPassword(stored, plain, sizeof plain)) plain[0] = 0;
  vxw::CopyBounded(field, size, plain);
  SecureZeroMemory(plain, sizeof plain);
}

void IniWriter::Section(const char* name) {
  if (!text_.empty()) text_ += "\r\n";
  text_ += "[";
  text_ += name;
  text_ += "]\r\n";
}

void IniWriter::Text(const char* key, const char* value) {
  text_ += key;
  text_ += '=';
  // A line break would end the value and let the rest pass for another key, so each CR or LF
  // becomes a space. Null is written as an empty value.
  for (const char* p = value ? value : ""; *p; ++p) text_ += (*p == '\r' || *p == '\n') ? ' ' : *p;
  text_ += "\r\n";
}

void IniWriter::Int(const char* key, long long value) { Text(key, std::to_string(value).c_str()); }

void IniWriter::Password(const char* key, const char* plain) {
  char stored[VXUI_PASSWORD_LEN] = "";
  // If encryption fails the key is written empty; the plain text does not go into the file.
  if (plain && plain[0] && !VXUI_EncryptPassword(plain, stored, sizeof stored)) stored[0] = 0;
  Text(key, stored);
}

bool IniWriter::Commit(const char* path) const { return vxw::ReplaceFileWhole(path, text_); }

}  // namespace vxrep
