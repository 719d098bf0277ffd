/*
 * Moves the settings of an e-mail alert between the object and its INI section; reading and
 * writing both settle the path first and return false if that fails.
 */
#include "email_alert.h"

namespace vxalrt {

namespace {
const char kSection[] = "Email";
}

bool EmailAlert::Read(const char* path) {
  if (!TakePath(path)) return false;
  const char* f = GetFilePath();
  ProfileName = ReadAlertString(kSection, "ProfileName", f);
  Address = ReadAlertString(kSection, "Address", f);
  Subject = ReadAlertString(kSection, "Subject", f);
  Message = ReadAlertString(kSection, "Message", f);
  // Undoes the escaping that WriteTo applies, so the two must change together.
  if (Message) Message = UnescapeMessage(*Message);
  // Only the value 1 turns test mode on; 2 reads as off.
  TestMode = ReadAlertInt(kSection, "TestMode", 0, f) == 1;
  return true;
}

bool EmailAlert::WriteTo(IniWriter& out) const {
  // A message that is not set is passed on as not set, rather than as an empty text.
  WriteAlertString(out, kSection, "Message", Message ? OptString(EscapeMessage(*Message)) : std::nullopt);
  WriteAlertString(out, kSection, "Address", Address);
  WriteAlertString(out, kSection, "ProfileName", ProfileName);
  WriteAlertString(out, kSection, "Subject", Subject);
  out.Int(kSection, "TestMode", TestMode ? 1 : 0);
  return out.ok;
}

bool EmailAlert::Write(const char* path) {
  if (!TakePath(path)) return false;
  IniWriter out{GetFilePath()};
  return WriteTo(out);
}

bool EmailAlert::IsFileComplete(const char* path) {
  static const char* const kStrings[] = {"ProfileName", "Address", "Subject", "Message"};
  static const char* const kInts[] = {"TestMode"};
  return HasAllKeys(path, kSection, kStrings, 4, kInts, 1);
}

}  // namespace vxalrt
