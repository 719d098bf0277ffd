/*
 * Keeps a pair of day and hour bit masks as two integers in an INI section named after the alert
 * kind, and tests a local time against both.
 */
#include "time_range.h"

#include <windows.h>

#include <cstdio>
#include <string>

#include "ini_utils.h"

namespace vxalrt {

namespace {
std::string SectionOf(const char* kind) {
  char section[128];
  snprintf(section, sizeof section, "%s_TimeRange", kind);
  return section;
}
}  // namespace

void TimeRange::Read(const char* file, const char* kind) {
  std::string section = SectionOf(kind);
  Days = static_cast<uint32_t>(ReadProfileInt(section.c_str(), "Days", 127, file));
  Hours = static_cast<uint32_t>(ReadProfileInt(section.c_str(), "Hours", 16777215, file));
}

bool TimeRange::Write(const char* file, const char* kind) const {
  std::string section = SectionOf(kind);
  bool ok = WritePrivateProfileInt(section.c_str(), "Days", Days, file);
  // The write stands before ok so that Hours is stored even when Days failed.
  return WritePrivateProfileInt(section.c_str(), "Hours", Hours, file) && ok;
}

bool TimeRange::IsActive(const tm& local) const {
  // An out-of-range weekday skips this test. With Days 62, bits 1 to 5, Sunday (0) and Saturday
  // (6) are refused.
  if (local.tm_wday >= 0 && local.tm_wday <= 6 && !(Days >> local.tm_wday & 1)) return false;
  if (local.tm_hour > 23 || local.tm_hour < 0) return true;
  return (Hours >> local.tm_hour & 1) != 0;
}

bool TimeRange::IsActiveAt(time_t when) const {
  tm local{};
  if (localtime_s(&local, &when) != 0) return true;
  return IsActive(local);
}

}  // namespace vxalrt
