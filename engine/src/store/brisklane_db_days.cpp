// Days of the file database (UTC calendar days), their file names, and the
// folders a profile's database lives in.
#include <stdio.h>
#include <string.h>

#include "brisklane_db.h"
#include "vx_ui.h"
#include "export_barrier.h"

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

extern "C" void WINAPI ConvertCyberFileToRealTimeDir(const AnalysisProfile* profile, const char* profilePath,
                                                     char* base, char* interval, WORD index) try {
  static const char* const kFolderWords[] = {"daily", "weekly", "monthly", "quartrly", "yearly"};
  if (!base) return;
  std::string folder;
  if (profile && profile->BrisklaneRepository[0]) {
    folder.assign(profile->BrisklaneRepository,
                  strnlen(profile->BrisklaneRepository, sizeof profile->BrisklaneRepository));
  } else {
    folder = profilePath ? profilePath : "";
    // The dot is looked for down to the second character only.
    size_t dot = folder.rfind('.');
    if (dot != std::string::npos && dot >= 1) folder = folder.substr(0, dot) + ".dat";
  }
  VXUI_BufCopy(base, folder.c_str(), MAX_PATH);
  if (interval) {
    const char* word = kFolderWords[index < 5 ? index : 0];
    VXUI_BufCopy(interval, (folder + "\\" + word).c_str(), MAX_PATH);
  }
} QUILLAN_BARRIER()
