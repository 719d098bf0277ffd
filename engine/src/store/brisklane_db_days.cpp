// Days of the file database (UTC calendar days), their file names and
// labels, the folder they live in, and the message of a failed write.
#include <stdio.h>
#include <string.h>
#include <time.h>

#include "brisklane_master.h"
#include "engine_settings.h"
#include "engine_text_cache.h"
#include "error_display.h"

uint32_t DayStart(uint32_t t) { return t - t % SECONDS_PER_DAY; }

// The last day that 32-bit times reach (in 2106) ends at the largest time.
uint32_t DayEnd(uint32_t t) {
  uint64_t end = uint64_t{DayStart(t)} + (SECONDS_PER_DAY - 1);
  return end > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(end);
}

// UTC has no leap seconds, so the next calendar date starts one day later.
// After the last day there is none: the answer stays on it.
uint32_t NextDayStart(uint32_t t) {
  uint64_t next = uint64_t{DayStart(t)} + SECONDS_PER_DAY;
  return next > UINT32_MAX ? DayStart(t) : static_cast<uint32_t>(next);
}

std::string IntervalFileName(uint32_t startTime) {
  char name[20];
  snprintf(name, sizeof name, "%08x.dat", static_cast<unsigned>(startTime));
  return name;
}

MasterRecord MakeDayRecord(uint32_t t) {
  MasterRecord record{};
  record.StartTime = DayStart(t);
  record.EndTime = DayEnd(t);
  std::string name = IntervalFileName(record.StartTime);
  memcpy(record.FileName, name.c_str(), name.size() + 1);
  return record;
}

bool IsOwnIntervalName(const MasterRecord& record) {
  if (memchr(record.FileName, '\0', sizeof record.FileName) == nullptr) return false;
  return IntervalFileName(record.StartTime) == record.FileName;
}

uint32_t ToStoredTime(time_t t) {
  if (t <= 0) return 0;
  if (static_cast<unsigned long long>(t) > UINT32_MAX) return UINT32_MAX;
  return static_cast<uint32_t>(t);
}

std::string DailyFolder(const std::string& folder) { return folder + "\\daily"; }

void ReportDiskWriteError() { Engine_ShowErrorIds(5675, 5675); }

std::string FormatDayLabel(int, uint32_t t) {
  static const char* const kEnglish[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  time_t when = t;
  struct tm tm {};
  if (gmtime_s(&tm, &when) != 0) return "";
  const char* month = LoadEngineString(5628 + static_cast<UINT>(tm.tm_mon));
  if (!month || !*month || strcmp(month, "String Not Found!") == 0) month = kEnglish[tm.tm_mon];
  char text[64];
  int year = tm.tm_year + 1900;
  switch (Engine_Settings().systemDateOrder) {
    case 1: snprintf(text, sizeof text, "%d/%s/%d", tm.tm_mday, month, year); break;
    case 2: snprintf(text, sizeof text, "%d/%s/%d", year, month, tm.tm_mday); break;
    default: snprintf(text, sizeof text, "%s/%d/%d", month, tm.tm_mday, year); break;
  }
  return text;
}
