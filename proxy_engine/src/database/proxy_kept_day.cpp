// The days real-time passes saved last (see proxy_kept_day.h): a few slots,
// one per database, so profiles whose passes take turns each keep theirs.
#include "proxy_kept_day.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "proxy_run.h"

namespace {

// Days kept at once; the one used longest ago goes first.
constexpr size_t kSlots = 4;

// Stands in for the file's content: a rewrite that leaves the size alone still shows in the write
// time.
struct FileStamp {
  uint64_t size = 0;
  FILETIME written{};
  bool operator==(const FileStamp& o) const {
    return size == o.size && written.dwLowDateTime == o.written.dwLowDateTime &&
           written.dwHighDateTime == o.written.dwHighDateTime;
  }
};

// Reads the attributes without opening the file; on failure stamp is left as it was.
bool StampOf(const std::string& path, FileStamp* stamp) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return false;
  // The high half is widened before the shift, as a 32-bit value cannot be shifted by 32: high 1
  // and low 5 give 4294967301.
  stamp->size = (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
  stamp->written = data.ftLastWriteTime;
  return true;
}

// The database's folder of days: what a kept day belongs to.
std::string DaysFolder(const MasterDB* db) { return std::string(db->intervalFolder) + "\\"; }

struct KeptDay {
  std::unique_ptr<ProxAnalysisTables, ProxTablesDeleter> tables;
  std::string folder, file;
  uint32_t startTime = 0, currentTime = 0;
  FileStamp stamp;
};

// Newest last.
std::vector<KeptDay> g_kept;

// Takes out the slot of the database's folder.
KeptDay TakeSlot(const std::string& folder) {
  for (auto it = g_kept.begin(); it != g_kept.end(); ++it) {
    if (it->folder != folder) continue;
    // Moved out before the erase, so the tables survive it; a caller that ignores the result
    // thereby frees them.
    KeptDay kept = std::move(*it);
    g_kept.erase(it);
    return kept;
  }
  return KeptDay{};
}

bool Keeps(const MasterDB* db, const MasterRecord& record) {
  return db && db->kind == BRISKLANE_FILES && record.CurrentTime != 0;
}

}  // namespace

ProxAnalysisTables* ProxTakeKeptDay(const MasterDB* db, const MasterRecord& record) {
  if (!db) return nullptr;
  const std::string folder = DaysFolder(db);
  // The slot is emptied before the checks, so a day that no longer fits is freed on return.
  KeptDay kept = TakeSlot(folder);
  if (!kept.tables || !Keeps(db, record)) return nullptr;
  FileStamp now;
  const std::string file = folder + IntervalFileName(record.StartTime);
  if (kept.file != file || kept.startTime != record.StartTime || kept.currentTime != record.CurrentTime ||
      !StampOf(file, &now) || !(now == kept.stamp))
    return nullptr;
  return kept.tables.release();
}

// Call it once the day's file is written, because the stamp is read from the file as it stands
// now. Ownership is taken first, so the early returns free tables.
void ProxKeepDay(const MasterDB* db, const MasterRecord& record, ProxAnalysisTables* tables) {
  std::unique_ptr<ProxAnalysisTables, ProxTablesDeleter> owned(tables);
  if (!db) return;
  KeptDay kept;
  kept.folder = DaysFolder(db);
  // Dropped even if the new day turns out not to be keepable, so no older day outlives this call.
  TakeSlot(kept.folder);
  if (!owned || !Keeps(db, record)) return;
  kept.file = kept.folder + IntervalFileName(record.StartTime);
  if (!StampOf(kept.file, &kept.stamp)) return;
  kept.tables = std::move(owned);
  kept.startTime = record.StartTime;
  kept.currentTime = record.CurrentTime;
  // This database's own slot is already out, so a full list holds four others and the front one,
  // the oldest, goes.
  if (g_kept.size() >= kSlots) g_kept.erase(g_kept.begin());
  g_kept.push_back(std::move(kept));
}

void ProxReleaseKeptDays(const std::string& databaseFolder) {
  // The closing backslash keeps a sibling out: "C:\db" covers "C:\db\days\" but not "C:\db2\".
  const std::string within = databaseFolder + "\\";
  for (auto it = g_kept.begin(); it != g_kept.end();)
    it = it->folder.compare(0, within.size(), within) == 0 ? g_kept.erase(it) : it + 1;
}

void ProxReleaseKeptDay() { g_kept.clear(); }
