/*
 * Converts alert values between memory and profile text, and keeps the path rule of the alert base
 * class. Messages are escaped to fit on one line, and absent strings are stored as a marker, which
 * lets HasAllKeys tell a written key from a missing one.
 */
#include "alert_text.h"

#include <windows.h>

#include <cstring>

namespace vxalrt {

namespace {
const char kEmpty[] = "<mt>";
}

std::string EscapeMessage(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 16);
  for (char c : text) {
    if (c == '\n') out += "\\r";
    else if (c == '\r') out += "\\n";
    else if (c == '\\') out += "\\\\";
    else out += c;
  }
  // Matches the read limit in ReadAlertString. The cut may split an escape pair; UnescapeMessage
  // then keeps the lone backslash.
  if (out.size() > 2047) out.resize(2047);
  return out;
}

std::string UnescapeMessage(const std::string& stored) {
  std::string out;
  out.reserve(stored.size());
  for (size_t i = 0; i < stored.size(); ++i) {
    char c = stored[i];
    // A lone or unknown escape (a hand-edited or cut text) keeps its backslash.
    if (c == '\\' && i + 1 < stored.size()) {
      char n = stored[i + 1];
      if (n == 'r' || n == 'n' || n == '\\') {
        // Taking both characters at once keeps an escaped backslash followed by n from turning
        // into a carriage return.
        out += n == 'r' ? '\n' : n == 'n' ? '\r' : '\\';
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

OptString ReadAlertString(const char* section, const char* key, const char* file) {
  std::string value = ReadProfileString(section, key, "", file, 2047);
  if (value == kEmpty) return std::nullopt;
  return value;
}

void WriteAlertString(IniWriter& out, const char* section, const char* key, const OptString& value) {
  // Null and empty are stored alike, so an empty string comes back as no string.
  out.Str(section, key, value && !value->empty() ? value->c_str() : kEmpty);
}

int32_t ReadAlertInt(const char* section, const char* key, int32_t default_value, const char* file) {
  return ReadProfileInt(section, key, default_value, file);
}

// Each read uses a default that stands for a missing key, so a stored "<err>" or -1 also counts as
// missing.
bool HasAllKeys(const char* file, const char* section, const char* const* string_keys, size_t string_count,
                const char* const* int_keys, size_t int_count) {
  if (!file || !*file) return false;
  for (size_t i = 0; i < string_count; ++i)
    if (ReadProfileString(section, string_keys[i], "<err>", file, 2047) == "<err>") return false;
  for (size_t i = 0; i < int_count; ++i)
    if (ReadProfileInt(section, int_keys[i], -1, file) == -1) return false;
  return true;
}

void AlertBase::DeleteSpoolFile() const {
  if (file_path_ && !file_path_->empty()) DeleteFileA(file_path_->c_str());
}

bool AlertBase::TakePath(const char* path) {
  if (path && *path) file_path_ = path;
  return file_path_ && !file_path_->empty();
}

}  // namespace vxalrt
