// Maintenance of a profile's file database: the days it holds and freeing
// chosen days. A freed day keeps its record in master.dat (its newest-hit
// time 0), so the file keeps its size and the days stay consecutive.
#include <string.h>

#include <string>
#include <vector>

#include "brisklane_master.h"
#include "quillan_db.h"
#include "vx_win_file.h"

namespace {

bool Chosen(uint32_t start, uint32_t first, uint32_t second, int rule) {
  switch (rule) {
    case RIR_DAYS_BEFORE: return start < first;
    case RIR_DAYS_AFTER: return start > first;
    case RIR_DAYS_BETWEEN: return first < start && start < second;
    case RIR_DAYS_EQUAL: return start == first;
    default: return false;
  }
}

}  // namespace

int ListStoredDays(const std::string& folder, uint32_t* days, int max) {
  // A pass of this process may hold the master open for writing.
  MasterDB_CloseCurrent();
  vxw::FileHandle master(CreateFileA((folder + "\\" MASTER_FILE_NAME).c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!master) return 0;
  MasterHeader header;
  DWORD got = 0;
  if (!ReadFile(master.get(), &header, sizeof header, &got, nullptr) || got != sizeof header) return 0;
  int count = 0;
  MasterRecord record;
  while (ReadFile(master.get(), &record, sizeof record, &got, nullptr) && got == sizeof record) {
    if (record.CurrentTime == 0) continue;
    if (days && count < max) days[count] = record.StartTime;
    ++count;
  }
  return count;
}

int FreeStoredDays(const std::string& folder, uint32_t first, uint32_t second, int rule) {
  MasterDB_CloseCurrent();
  vxw::FileHandle master(CreateFileA((folder + "\\" MASTER_FILE_NAME).c_str(), GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!master) return -1;
  MasterHeader header;
  DWORD got = 0;
  if (!ReadFile(master.get(), &header, sizeof header, &got, nullptr) || got != sizeof header) return -1;
  int freed = 0;
  LONGLONG at = sizeof header;
  MasterRecord record;
  for (; ReadFile(master.get(), &record, sizeof record, &got, nullptr) && got == sizeof record; at += sizeof record) {
    if (record.CurrentTime == 0 || !Chosen(record.StartTime, first, second, rule)) continue;
    // Only the file this database gives the day: the stored name is not
    // trusted to stay inside the folder.
    DeleteFileA((folder + "\\" + IntervalFileName(record.StartTime)).c_str());
    record.CurrentTime = 0;
    LARGE_INTEGER to;
    to.QuadPart = at;
    if (!SetFilePointerEx(master.get(), to, nullptr, FILE_BEGIN) || !vxw::WriteAll(master.get(), &record, sizeof record))
      return -1;
    ++freed;
  }
  return freed;
}
