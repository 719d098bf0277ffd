// The day a real-time pass saved last (see proxy_kept_day.h). The engine
// makes one run at a time, so one slot serves.
#include "proxy_kept_day.h"

#include <windows.h>

#include <memory>
#include <string>

#include "proxy_run.h"

namespace {

struct FileStamp {
  uint64_t size = 0;
  FILETIME written{};
  bool operator==(const FileStamp& o) const {
    return size == o.size && written.dwLowDateTime == o.written.dwLowDateTime &&
           written.dwHighDateTime == o.written.dwHighDateTime;
  }
};

bool StampOf(const std::string& path, FileStamp* stamp) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return false;
  stamp->size = (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
  stamp->written = data.ftLastWriteTime;
  return true;
}

std::string DayFile(const MasterDB* db, const MasterRecord& record) {
  return std::string(db->intervalFolder) + "\\" + IntervalFileName(record.StartTime);
}

struct KeptDay {
  std::unique_ptr<ProxAnalysisTables, ProxTablesDeleter> tables;
  std::string file;
  uint32_t startTime = 0, currentTime = 0;
  FileStamp stamp;
};

KeptDay g_kept;

}  // namespace

ProxAnalysisTables* ProxTakeKeptDay(const MasterDB* db, const MasterRecord& record) {
  KeptDay kept = std::move(g_kept);
  g_kept = KeptDay{};
  if (!kept.tables || !db || db->kind != BRISKLANE_FILES || record.CurrentTime == 0) return nullptr;
  FileStamp now;
  const std::string file = DayFile(db, record);
  if (kept.file != file || kept.startTime != record.StartTime || kept.currentTime != record.CurrentTime ||
      !StampOf(file, &now) || !(now == kept.stamp))
    return nullptr;
  return kept.tables.release();
}

void ProxKeepDay(const MasterDB* db, const MasterRecord& record, ProxAnalysisTables* tables) {
  std::unique_ptr<ProxAnalysisTables, ProxTablesDeleter> owned(tables);
  g_kept = KeptDay{};
  if (!owned || !db || db->kind != BRISKLANE_FILES || record.CurrentTime == 0) return;
  KeptDay kept;
  kept.file = DayFile(db, record);
  if (!StampOf(kept.file, &kept.stamp)) return;
  kept.tables = std::move(owned);
  kept.startTime = record.StartTime;
  kept.currentTime = record.CurrentTime;
  g_kept = std::move(kept);
}

void ProxReleaseKeptDay() { g_kept = KeptDay{}; }
