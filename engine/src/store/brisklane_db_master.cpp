// The master file of the database and the open-database handle: creating
// and widening master.dat, reading and rewriting its day records, the
// database's time span, and deleting a whole file database.
#include <string.h>

#include <new>
#include <vector>

#include "brisklane_master.h"
#include "error_display.h"
#include "log_handle.h"
#include "progress_hub.h"
#include "vx_ui.h"
#include "vx_win_file.h"

namespace {

MasterDB* g_current = nullptr;

const DWORD kHeaderSize = sizeof(MasterHeader);
const DWORD kRecordSize = sizeof(MasterRecord);

std::string MasterPath(const char* intervalFolder) { return std::string(intervalFolder) + "\\" MASTER_FILE_NAME; }

// The bytes of master.dat: the header as given, then the records.
std::string MasterBytes(const std::string& header, const std::vector<MasterRecord>& records) {
  std::string bytes = header;
  bytes.append(reinterpret_cast<const char*>(records.data()), records.size() * kRecordSize);
  return bytes;
}

std::string NewHeader() {
  MasterHeader header{};
  header.version = MASTER_VERSION;
  return std::string(reinterpret_cast<const char*>(&header), sizeof header);
}

// Reads the header and the whole records of an existing master.dat through
// held (read from its start) or, without one, a handle of its own. False
// when it cannot be opened or holds no whole first record.
bool ReadMaster(const std::string& path, HANDLE held, std::string* header, std::vector<MasterRecord>* records) {
  HANDLE file = held != INVALID_HANDLE_VALUE
                    ? held
                    : CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  bool ok = GetFileSizeEx(file, &size) && size.QuadPart >= kHeaderSize + kRecordSize && size.QuadPart < 0x40000000;
  std::string bytes;
  if (ok) {
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    ok = ReadFileChecked(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) &&
         got == bytes.size();
  }
  if (file != held) CloseHandle(file);
  if (!ok) return false;
  header->assign(bytes, 0, kHeaderSize);
  // A torn record at the end is not a day.
  size_t count = (bytes.size() - kHeaderSize) / kRecordSize;
  records->resize(count);
  memcpy(records->data(), bytes.data() + kHeaderSize, count * kRecordSize);
  return true;
}

void SetCloseHook() { ProgressHub_SetCloseDatabaseHook(&MasterDB_CloseCurrent); }

// The two below; *records becomes what master.dat then holds.
bool CreateMaster(const char* path, uint32_t firstTime, uint32_t lastTime, std::vector<MasterRecord>* records) {
  records->clear();
  if (lastTime != 0) {
    for (uint32_t t = firstTime;; t = NextDayStart(t)) {
      records->push_back(MakeDayRecord(t));
      if (records->back().EndTime >= lastTime) break;
    }
  }
  return vxw::ReplaceFileWhole(path, MasterBytes(NewHeader(), *records));
}

// *held: an open handle of master.dat to read it through, or none; closed
// (and none) before the file is replaced, since the replacement cannot
// take the place of a file held open.
bool EnsureMasterRange(const char* path, uint32_t firstTime, uint32_t lastTime, std::vector<MasterRecord>* records,
                       HANDLE* held) {
  auto release = [held] {
    if (held && *held != INVALID_HANDLE_VALUE) CloseHandle(*held);
    if (held) *held = INVALID_HANDLE_VALUE;
  };
  std::string header;
  std::vector<MasterRecord> old;
  if (!ReadMaster(path, held ? *held : INVALID_HANDLE_VALUE, &header, &old)) {
    release();
    return CreateMaster(path, firstTime, lastTime, records);
  }

  // A time of 0 is no time: nothing is added at that end.
  records->clear();
  for (uint32_t t = DayStart(firstTime); firstTime && t < old.front().StartTime; t = NextDayStart(t)) {
    records->push_back(MakeDayRecord(t));
    if (records->back().EndTime == UINT32_MAX) break;
  }
  bool changed = !records->empty();
  records->insert(records->end(), old.begin(), old.end());
  while (lastTime > records->back().EndTime) {
    uint32_t next = NextDayStart(records->back().EndTime);
    if (next <= records->back().StartTime) break;  // no day after the last one
    records->push_back(MakeDayRecord(next));
    changed = true;
  }
  if (!changed) return true;
  release();
  return vxw::ReplaceFileWhole(path, MasterBytes(header, *records));
}

}  // namespace

int MasterDB_CreateFile(const char* path, uint32_t firstTime, uint32_t lastTime) {
  std::vector<MasterRecord> records;
  return CreateMaster(path, firstTime, lastTime, &records) ? 1 : 0;
}

int MasterDB_EnsureRange(const char* path, uint32_t firstTime, uint32_t lastTime) {
  std::vector<MasterRecord> records;
  return EnsureMasterRange(path, firstTime, lastTime, &records, nullptr) ? 1 : 0;
}

MasterDB* MasterDB_Current() { return g_current; }

void MasterDB_Close(MasterDB* db) {
  if (!db) return;
  if (db->kind == BRISKLANE_ODBC && db->owner.odbcOps) db->owner.odbcOps->close(db);
  if (db->master && db->master != INVALID_HANDLE_VALUE) CloseHandle(db->master);
  if (g_current == db) g_current = nullptr;
  delete db;
}

void MasterDB_CloseCurrent() { MasterDB_Close(g_current); }

namespace {

MasterDB* OpenOdbcDatabase(const DatabaseOwner& owner, uint32_t firstTime, uint32_t lastTime, int ensure) {
  auto* db = new (std::nothrow) MasterDB{};
  if (!db) return nullptr;
  db->kind = BRISKLANE_ODBC;
  db->owner = owner;
  db->master = INVALID_HANDLE_VALUE;
  if (!owner.odbcOps || !owner.odbcOps->open(db, firstTime, lastTime, ensure)) {
    delete db;
    return nullptr;
  }
  g_current = db;
  SetCloseHook();
  return db;
}

}  // namespace

MasterDB* MasterDB_Open(const DatabaseOwner& owner, uint32_t firstTime, uint32_t lastTime, int ensure) {
  MasterDB_CloseCurrent();
  if (owner.kind == BRISKLANE_ODBC) return OpenOdbcDatabase(owner, firstTime, lastTime, ensure);
  if (owner.kind != BRISKLANE_FILES) return nullptr;

  auto* db = new (std::nothrow) MasterDB{};
  if (!db) return nullptr;
  db->kind = BRISKLANE_FILES;
  db->owner = owner;
  db->master = INVALID_HANDLE_VALUE;
  g_current = db;
  SetCloseHook();

  VXUI_BufCopy(db->intervalFolder, DailyFolder(owner.folder).c_str(), MAX_PATH);
  std::string path = MasterPath(db->intervalFolder);
  auto openMaster = [&path] {
    return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  // An existing master is read through the handle the database keeps, and
  // the folders are made only when it is missing: a real-time pass opens
  // the database every time.
  db->master = openMaster();
  if (db->master == INVALID_HANDLE_VALUE) {
    CreateDirectoryA(owner.folder.c_str(), nullptr);
    CreateDirectoryA(db->intervalFolder, nullptr);
  }
  // The master is made to cover the span whatever the ensure flag says.
  if (!EnsureMasterRange(path.c_str(), firstTime, lastTime, &db->records, &db->master)) {
    MasterDB_Close(db);
    return nullptr;
  }
  if (db->master == INVALID_HANDLE_VALUE) db->master = openMaster();
  if (db->master == INVALID_HANDLE_VALUE) {
    MasterDB_Close(db);
    return nullptr;
  }
  db->at = 0;
  return db;
}

int MasterDB_ReadRecord(MasterDB* db, MasterRecord* record) {
  if (db && db->kind == BRISKLANE_ODBC) return db->owner.odbcOps->readNext(db, record);
  if (!db || db->kind != BRISKLANE_FILES || !record || db->at >= db->records.size()) return 0;
  *record = db->records[db->at++];
  return 1;
}

void MasterDB_SeekRecord(MasterDB* db, uint32_t n) {
  if (db && db->kind == BRISKLANE_ODBC) return db->owner.odbcOps->seek(db, n);
  if (!db || db->kind != BRISKLANE_FILES) return;
  db->at = n;
}

void MasterDB_StepBack(MasterDB* db) {
  if (db && db->kind == BRISKLANE_ODBC) return db->owner.odbcOps->stepBack(db);
  if (!db || db->kind != BRISKLANE_FILES) return;
  // Never into the header.
  if (db->at > 0) --db->at;
}

int MasterDB_WriteRecord(MasterDB* db, const MasterRecord* record) {
  if (db && db->kind == BRISKLANE_ODBC) return db->owner.odbcOps->writeRecord(db, record);
  if (!db || db->kind != BRISKLANE_FILES || !record) return 0;
  LARGE_INTEGER at;
  at.QuadPart = kHeaderSize + static_cast<LONGLONG>(kRecordSize) * db->at;
  if (!SetFilePointerEx(db->master, at, nullptr, FILE_BEGIN) || !vxw::WriteAll(db->master, record, kRecordSize))
    return 0;
  // A record written past the end extends the file as the days would.
  if (db->at >= db->records.size()) db->records.resize(db->at + 1, MasterRecord{});
  db->records[db->at++] = *record;
  return 1;
}

int MasterDB_RewriteRecord(MasterDB* db, const MasterRecord* record) {
  // The day's master row is found by its StartTime.
  if (db && db->kind == BRISKLANE_ODBC) return db->owner.odbcOps->writeRecord(db, record);
  if (!db || db->kind != BRISKLANE_FILES) return 0;
  MasterDB_StepBack(db);
  return MasterDB_WriteRecord(db, record);
}

int MasterDB_FindUpdateRecord(MasterDB* db, uint32_t logStart, MasterRecord* record) {
  if (!db || !record) return 0;
  while (MasterDB_ReadRecord(db, record)) {
    bool reaches = record->EndTime >= logStart;
    bool open = record->CurrentTime == 0 || record->CurrentTime <= record->EndTime;
    if (reaches && open) {
      // Back onto the record, so that a plain write lands on it.
      MasterDB_StepBack(db);
      return 1;
    }
  }
  return 0;
}

void DeleteDatabaseFolder(const DatabaseOwner& owner) {
  if (owner.kind != BRISKLANE_FILES) return;
  MasterDB* db = MasterDB_Open(owner, owner.logFirst, owner.logLast, 0);
  if (!db) return;
  std::string folder = db->intervalFolder;
  MasterRecord record;
  MasterDB_SeekRecord(db, 0);
  while (MasterDB_ReadRecord(db, &record)) {
    // The name this database gives the day, whatever the record says: a
    // damaged record must neither point the deletion elsewhere nor leave
    // its day behind.
    DeleteFileA((folder + "\\" + IntervalFileName(record.StartTime)).c_str());
  }
  MasterDB_Close(db);
  DeleteFileA(MasterPath(folder.c_str()).c_str());
  // Both stay when something else is in them (a shared repository).
  RemoveDirectoryA(folder.c_str());
  RemoveDirectoryA(owner.folder.c_str());
}

DatabaseSpan GetDatabaseTimeSpan(const DatabaseOwner& owner) {
  DatabaseSpan span;
  if (owner.kind == BRISKLANE_NONE) return span;
  MasterDB* db = MasterDB_Open(owner, owner.logFirst, owner.logLast, 1);
  if (!db) return span;
  ReadDatabaseTimeSpan(db, &span);
  MasterDB_Close(db);
  return span;
}

void ReadDatabaseTimeSpan(MasterDB* db, DatabaseSpan* span) {
  MasterRecord record;
  bool first = true;
  while (MasterDB_ReadRecord(db, &record)) {
    if (record.CurrentTime == 0) continue;
    if (first) {
      span->first = record.StartTime;
      span->last = record.CurrentTime;
      first = false;
    } else if (record.CurrentTime > span->last) {
      span->last = record.CurrentTime;
    }
  }
}

void UpdateDatabaseTimeSpan(DatabaseSpan* span, const MasterRecord* record) {
  if (!span || !record || record->CurrentTime == 0) return;
  time_t last = record->CurrentTime < record->EndTime ? record->CurrentTime : record->EndTime;
  if (span->first == 0 || (record->StartTime != 0 && record->StartTime < span->first)) span->first = record->StartTime;
  if (span->last == 0 || last > span->last) span->last = last;
}
