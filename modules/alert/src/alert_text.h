// What the four alert kinds share: the file path rule, the "<mt>" form of an
// empty string, the escaped form of multi-line messages, and the test of a
// spool file that every key has been written to.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "ini_utils.h"

namespace vxalrt {

using OptString = std::optional<std::string>;

inline const char* CStr(const OptString& s) { return s ? s->c_str() : nullptr; }
inline OptString Opt(const char* text) { return text ? OptString(text) : std::nullopt; }

// Backslash-r stands for a line feed and backslash-n for a carriage return:
// stored files rely on this pairing. The escaped text is cut to 2047 characters.
std::string EscapeMessage(const std::string& text);
std::string UnescapeMessage(const std::string& stored);

// "<mt>" reads as no string; a missing key as the empty string.
OptString ReadAlertString(const char* section, const char* key, const char* file);
void WriteAlertString(IniWriter& out, const char* section, const char* key, const OptString& value);
int32_t ReadAlertInt(const char* section, const char* key, int32_t default_value, const char* file);

// True when every listed key is present in the file's section.
bool HasAllKeys(const char* file, const char* section, const char* const* string_keys, size_t string_count,
                const char* const* int_keys, size_t int_count);

class AlertBase {
 public:
  const char* GetFilePath() const { return CStr(file_path_); }
  const char* GetProfileName() const { return CStr(ProfileName); }
  void SetProfileName(const char* text) { ProfileName = Opt(text); }
  bool GetTestMode() const { return TestMode; }
  void SetTestMode(bool on) { TestMode = on; }
  void SetFilePath(const char* path) { file_path_ = Opt(path); }
  // Deletes the file the object was read from or written to, if any.
  void DeleteSpoolFile() const;

  OptString ProfileName;
  bool TestMode = false;

 protected:
  AlertBase() = default;
  // Copies leave the file path behind, so a copy never touches the original's file.
  AlertBase(const AlertBase& o) : ProfileName(o.ProfileName), TestMode(o.TestMode) {}
  AlertBase& operator=(const AlertBase&) = delete;
  // A non-empty path replaces the stored one; false without any path.
  bool TakePath(const char* path);
  OptString file_path_;
};

}  // namespace vxalrt
