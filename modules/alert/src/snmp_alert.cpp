/*
 * Loads and saves a profile's SNMP settings in the [SNMP] section of an INI file. Read and Write
 * take the path first and return false when TakePath refuses it; WriteTo fills a writer the caller
 * supplies. The message is unescaped on reading and escaped on writing, so those two steps must
 * stay each other's inverse.
 */
#include "snmp_alert.h"

#include <windows.h>

namespace vxalrt {

namespace {
const char kSection[] = "SNMP";

void ReadField(const char* key, char* field, int size, const char* file) {
  OptString v = ReadAlertString(kSection, key, file);
  lstrcpynA(field, v ? v->c_str() : "", size);
}
}  // namespace

void SnmpAlert::SetAddress(const char* text) { lstrcpynA(Address, text ? text : "", sizeof Address); }

bool SnmpAlert::Read(const char* path) {
  if (!TakePath(path)) return false;
  const char* f = GetFilePath();
  ProfileName = ReadAlertString(kSection, "ProfileName", f);
  ReadField("Address", Address, sizeof Address, f);
  ReadField("Community", Community, sizeof Community, f);
  Message = ReadAlertString(kSection, "Message", f);
  if (Message) Message = UnescapeMessage(*Message);
  // Exactly 1 switches test mode on; a 2 in the file reads as off and is written back as 0.
  TestMode = ReadAlertInt(kSection, "TestMode", 0, f) == 1;
  return true;
}

bool SnmpAlert::WriteTo(IniWriter& out) const {
  WriteAlertString(out, kSection, "Message", Message ? OptString(EscapeMessage(*Message)) : std::nullopt);
  WriteAlertString(out, kSection, "Address", OptString(Address));
  WriteAlertString(out, kSection, "ProfileName", ProfileName);
  WriteAlertString(out, kSection, "Community", OptString(Community));
  out.Int(kSection, "TestMode", TestMode ? 1 : 0);
  return out.ok;
}

bool SnmpAlert::Write(const char* path) {
  if (!TakePath(path)) return false;
  IniWriter out{GetFilePath()};
  return WriteTo(out);
}

bool SnmpAlert::IsFileComplete(const char* path) {
  static const char* const kStrings[] = {"ProfileName", "Address", "Community", "Message"};
  static const char* const kInts[] = {"TestMode"};
  // The 4 and the 1 are the lengths of the two lists, so a key added above needs its count raised.
  return HasAllKeys(path, kSection, kStrings, 4, kInts, 1);
}

}  // namespace vxalrt
