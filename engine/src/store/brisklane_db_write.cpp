// Writing a day's tables as an interval file: one sequential stream from
// offset 512 on, every pointer replaced by the file offset of the block it
// points to (0 for none).
//
// Order of the blocks:
//   for each of the 45 section tables i:
//     the labels of its items (text and NUL each; an item without one
//     writes nothing), then each item's detail array in item order, then
//     its NameTableRecords, then its sort index (vxCount u32) when it has
//     one;
//   the 45 SummaryTableRecords;
//   the top-users table the same way (its detail arrays are TopNameTable
//   arrays), then its SummaryTableRecord;
//   the TemplateTableRecord, which ends the file.
//
// Detail arrays by section: 4, 17, 18, 41 u32 server counts; 37 doubles;
// 39, 40, 43, 44 the texts of the search details and then their 20-byte
// records; every other section and the visitors TopNameTable arrays: the
// value blocks of the entries with a count, then the 14-byte entries. The
// path entry (11) holds u32 steps and is stored with its count doubled, so
// that every block is count x 2 bytes.
#include <stdio.h>
#include <stdint.h>
#include <string.h>

#include <memory>
#include <mutex>
#include <vector>

#include "brisklane_db.h"
#include "top_lists.h"
#include "visit_book.h"
#include "vx_win_file.h"
#include "error_display.h"
#include "interval_blocks.h"
#include "odbc_mirror.h"
#include "report_sections.h"
#include "short_copy.h"
#include "table_memory.h"
#include "text_scan.h"

namespace {

// The stream's buffer outlives a save: a real-time update saves a day after
// every pass, and a buffer new each time took its pages' faults each time.
// One is kept; a save that finds it taken makes its own.
class KeptStreamBuffer {
 public:
  std::unique_ptr<char[]> Take(size_t size) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (kept_) return std::move(kept_);
    }
    return std::unique_ptr<char[]>(new char[size]);
  }
  void Give(std::unique_ptr<char[]> buffer) {
    std::lock_guard<std::mutex> hold(lock_);
    if (!kept_) kept_ = std::move(buffer);
  }
  void Release() {
    std::unique_ptr<char[]> going;
    std::lock_guard<std::mutex> hold(lock_);
    going = std::move(kept_);
  }

 private:
  std::mutex lock_;
  std::unique_ptr<char[]> kept_;
};
KeptStreamBuffer g_streamBuffer;

// A buffered writer that knows its file offset. The first failed write
// sticks: later puts do nothing and answer 0. Records are converted in
// place in its buffer (Claim), so a day costs no copy of its tables.
class IntervalStream {
 public:
  IntervalStream(HANDLE file, uint32_t offset)
      : file_(file), offset_(offset), buffer_(g_streamBuffer.Take(kBufferSize)) {}
  ~IntervalStream() { g_streamBuffer.Give(std::move(buffer_)); }
  IntervalStream(const IntervalStream&) = delete;
  IntervalStream& operator=(const IntervalStream&) = delete;

  // Room for `size` bytes (at most kClaimMax) at the end of the stream,
  // which the caller fills whole; *at becomes their offset. Null after a
  // failure.
  void* Claim(size_t size, uint32_t* at) {
    *at = 0;
    if (!ok_) return nullptr;
    if (uint64_t{offset_} + size > UINT32_MAX) {
      ok_ = false;  // offsets are 32-bit: the day does not fit a file
      return nullptr;
    }
    if (used_ + size > kBufferSize && !Flush()) return nullptr;
    char* room = buffer_.get() + used_;
    used_ += size;
    *at = offset_;
    offset_ += static_cast<uint32_t>(size);
    return room;
  }

  // Offset at which the bytes begin, or 0 after a failure.
  uint32_t Put(const void* data, size_t size) {
    if (!ok_) return 0;
    if (size > kClaimMax) {
      // A large block goes straight to the file.
      if (uint64_t{offset_} + size > UINT32_MAX) {
        ok_ = false;
        return 0;
      }
      if (!Flush()) return 0;
      ok_ = vxw::WriteAll(file_, data, static_cast<DWORD>(size));
      uint32_t at = offset_;
      offset_ += static_cast<uint32_t>(size);
      return ok_ ? at : 0;
    }
    uint32_t at = 0;
    void* room = Claim(size, &at);
    if (!room) return at;
    // Every label of a day is put here, most a few dozen bytes: a call
    // into the CRT's memcpy each cost more than the copy.
    if (size <= kShortPut)
      ShortCopy(static_cast<char*>(room), static_cast<const char*>(data), size);
    else
      memcpy(room, data, size);
    return at;
  }

  bool Flush() {
    if (ok_ && used_) ok_ = vxw::WriteAll(file_, buffer_.get(), static_cast<DWORD>(used_));
    used_ = 0;
    return ok_;
  }

  bool ok() const { return ok_; }

  static constexpr size_t kClaimMax = 1 << 16;

 private:
  static constexpr size_t kBufferSize = 1 << 18;
  static constexpr size_t kShortPut = 256;
  HANDLE file_;
  uint32_t offset_;
  std::unique_ptr<char[]> buffer_;
  size_t used_ = 0;
  bool ok_ = true;
};

// Writes `count` fixed-size records made by make(i, record), a batch at a
// time straight into the stream. Answers the offset of the first, 0 when
// there are none or the write failed. The records come zeroed, unless
// `zeroed` says make writes every byte itself.
enum class Zeroed { kYes, kMadeWhole };
template <class Record, class Make>
uint32_t PutRecords(IntervalStream& out, uint32_t count, Make make, Zeroed zeroed = Zeroed::kYes) {
  constexpr uint32_t kBatch = static_cast<uint32_t>(IntervalStream::kClaimMax / sizeof(Record));
  uint32_t first = 0;
  for (uint32_t done = 0; done < count;) {
    uint32_t n = count - done < kBatch ? count - done : kBatch;
    uint32_t at = 0;
    auto* records = static_cast<Record*>(out.Claim(n * sizeof(Record), &at));
    if (!records) return 0;
    if (done == 0) first = at;
    if (zeroed == Zeroed::kYes) memset(static_cast<void*>(records), 0, n * sizeof(Record));
    for (uint32_t i = 0; i < n; ++i) make(done + i, &records[i]);
    done += n;
  }
  return first;
}

enum class DetailForm { kServerCounts, kBandwidth, kSearch, kTopNames };

DetailForm FormOfSection(uint32_t section) {
  switch (section) {
    case SECTION_TopCountries:
    case SECTION_TopServerErrors:
    case SECTION_TopClientErrors:
    case SECTION_Top404Errors:
      return DetailForm::kServerCounts;
    case SECTION_TopBandwidth:
      return DetailForm::kBandwidth;
    case SECTION_TopSearchEngines:
    case SECTION_TopSearchKeywords:
    case SECTION_TopSearchKeyPhrases:
    case SECTION_TopSearchPhraseEngines:
      return DetailForm::kSearch;
    default:
      return DetailForm::kTopNames;
  }
}

// The CRT's strlen goes byte by byte under Wine, and every label of a day
// is measured here.
uint32_t WriteCountedString(IntervalStream& out, const char* text) {
  return text ? out.Put(text, textscan::FirstOfTerminated(text, SIZE_MAX) + 1) : 0;
}

uint32_t WriteTopNameArray(IntervalStream& out, const TopNameTable* entries, uint32_t count) {
  if (!entries || !count) return 0;
  // The value blocks first, then the entries that point at them.
  uint32_t local[VISITOR_TOP_NAMES];
  std::vector<uint32_t> more;
  uint32_t* values = local;
  if (count > VISITOR_TOP_NAMES) {
    more.resize(count);
    values = more.data();
  }
  for (uint32_t i = 0; i < count; ++i) {
    const TopNameTable& entry = entries[i];
    uint32_t units = i == VISITOR_PATH_ENTRY ? entry.count * 2u : entry.count;
    values[i] = units && units <= UINT16_MAX && entry.values ? out.Put(entry.values, units * 2u) : 0;
  }
  return PutRecords<TopNameTableRecord>(out, count, [&](uint32_t i, TopNameTableRecord* record) {
    const TopNameTable& entry = entries[i];
    uint32_t units = i == VISITOR_PATH_ENTRY ? entry.count * 2u : entry.count;
    TopNameTableToRecord(entry, values[i], record);
    record->count = values[i] ? static_cast<uint16_t>(units) : 0;
  });
}

uint32_t WriteSearchDetails(IntervalStream& out, SearchDetail* const* details, uint32_t count) {
  if (!details || !count) return 0;
  std::vector<uint32_t> texts(count);
  for (uint32_t i = 0; i < count; ++i)
    if (details[i]) texts[i] = WriteCountedString(out, details[i]->Text);
  return PutRecords<SearchDetailRecord>(out, count, [&](uint32_t i, SearchDetailRecord* record) {
    const SearchDetail* detail = details[i];
    if (!detail) return;
    record->reserved[0] = detail->reserved[0];
    record->reserved[1] = detail->reserved[1];
    record->Hits = detail->Hits;
    record->Sessions = detail->Sessions;
    record->Text = texts[i];
  });
}

uint32_t WriteDetailArray(IntervalStream& out, const NameTable& item, DetailForm form) {
  if (!item.vxTopNames || !item.vxTopNamesCount) return 0;
  switch (form) {
    case DetailForm::kServerCounts:
      return out.Put(item.vxTopNames, item.vxTopNamesCount * sizeof(uint32_t));
    case DetailForm::kBandwidth:
      return out.Put(item.vxTopNames, item.vxTopNamesCount * sizeof(double));
    case DetailForm::kSearch:
      return WriteSearchDetails(out, static_cast<SearchDetail* const*>(item.vxTopNames), item.vxTopNamesCount);
    case DetailForm::kTopNames:
      return WriteTopNameArray(out, static_cast<const TopNameTable*>(item.vxTopNames), item.vxTopNamesCount);
  }
  return 0;
}

const NameTable* ItemOf(const SummaryTable& table, uint32_t number) {
  if (!table.ItemArray || number >= table.ChunkSize) return nullptr;
  return table.ItemArray[number];
}

// Rows whose interval blocks are read together before their records are
// made: the blocks lie apart from their rows and from each other, and reads
// that do not wait on one another wait for their misses together.
constexpr uint32_t kWarmRows = 16;

void WarmIntervalBlocks(const SummaryTable& table, uint32_t from, uint32_t to) {
  uint32_t sum = 0;
  for (uint32_t i = from; i < to; ++i) {
    if (const NameTable* item = ItemOf(table, i)) sum += TouchIntervalBlock(item->vxIntervals);
  }
  asm volatile("" : : "r"(sum));  // the reads are what is wanted
}

// The items of one table: labels, detail arrays, records. Answers the
// offset of the first record, 0 when there are none.
uint32_t WriteNameTables(IntervalStream& out, const SummaryTable& table, DetailForm form, bool visitors) {
  uint32_t used = table.vxCount + table.DeleteCount;
  if (!used) return 0;
  const bool hasDetails = TableItemsHaveDetails(&table);
  std::vector<uint32_t> labels(used), details(used);
  // The items with a detail array, noted while their rows are at hand: a
  // big table's rows are far out of the caches by the second pass.
  std::vector<uint32_t> detailed;
  for (uint32_t i = 0; i < used; ++i) {
    const NameTable* item = ItemOf(table, i);
    if (!item) continue;
    if (visitors && !item->vxString && !item->vxTopFlag && !item->vxDeleted) {
      char text[64];
      snprintf(text, sizeof text, "String at index %u is NULL", static_cast<unsigned>(i));
      Engine_ShowError("Problem", text);
    }
    labels[i] = WriteCountedString(out, item->vxString);
    if (hasDetails && item->vxTopNames && item->vxTopNamesCount) detailed.push_back(i);
  }
  for (uint32_t i : detailed) details[i] = WriteDetailArray(out, *ItemOf(table, i), form);

  // NameTableToRecord writes the whole record; only an empty slot is
  // zeroed first.
  return PutRecords<NameTableRecord>(
      out, used,
      [&](uint32_t i, NameTableRecord* record) {
        if (i % kWarmRows == 0) WarmIntervalBlocks(table, i, used - i < kWarmRows ? used : i + kWarmRows);
        if (const NameTable* item = ItemOf(table, i)) {
          NameTableToRecord(*item, labels[i], details[i], hasDetails, record);
          if (!details[i]) record->vxTopNamesCount = 0;
          return;
        }
        memset(static_cast<void*>(record), 0, sizeof *record);
        record->size = NAME_TABLE_SIZE;
        record->version = TABLES_VERSION;
        record->vxDeleted = 1;
        record->vxPrevLink = record->vxNextLink = -1;
      },
      Zeroed::kMadeWhole);
}

SummaryTableRecord WriteTable(IntervalStream& out, const SummaryTable& table, DetailForm form, bool visitors) {
  UpdateSortIndex(&table);
  uint32_t items = WriteNameTables(out, table, form, visitors);
  uint32_t order = 0;
  if (table.SortIndex && table.vxCount) order = out.Put(table.SortIndex, table.vxCount * sizeof(uint32_t));
  SummaryTableRecord record;
  SummaryTableToRecord(table, items, order, &record);
  return record;
}

}  // namespace

void ReleaseIntervalStreamBuffer() { g_streamBuffer.Release(); }

int WriteTemplateTables(HANDLE file, const TemplateTable* summary, uint32_t* templateOffset) {
  // The blocks are read ahead of their items (WarmIntervalBlocks), so no
  // count may still be on its way into them.
  SettleWaitingCounts();
  IntervalStream out(file, sizeof(IntervalFileHeader));
  uint32_t count = summary->TopTablesPtr ? summary->TopTablesCount : 0;
  if (count > REPORT_SECTION_COUNT) count = REPORT_SECTION_COUNT;

  std::vector<SummaryTableRecord> tables;
  tables.reserve(count);
  for (uint32_t i = 0; i < count; ++i)
    tables.push_back(WriteTable(out, summary->TopTablesPtr[i], FormOfSection(i), false));
  uint32_t topTables = tables.empty() ? 0 : out.Put(tables.data(), tables.size() * sizeof(SummaryTableRecord));

  uint32_t topUsers = 0;
  if (summary->TopUsersPtr) {
    SummaryTableRecord users = WriteTable(out, *summary->TopUsersPtr, DetailForm::kTopNames, true);
    topUsers = out.Put(&users, sizeof users);
  }

  TemplateTableRecord record;
  TemplateTableToRecord(*summary, topTables, topUsers, &record);
  if (summary->TopTablesPtr) record.TopTablesCount = count;
  *templateOffset = out.Put(&record, sizeof record);
  return out.Flush() ? 1 : 0;
}

int SaveIntervalData(const MasterRecord* record, MasterDB* db, AnalysisTables* tables) {
  if (!db || !record || !tables) return kIntervalFileError;
  // Open visits are stored with their entries in their rows.
  SyncVisitorRows(tables);
  if (db->kind == BRISKLANE_ODBC) return OdbcMirror_SaveDay(db, record, &tables->Template);
  if (db->kind != BRISKLANE_FILES) return kIntervalSaved;

  // The day goes to a temporary file first: a failed save leaves the day's
  // old file as it was.
  std::string folder = db->intervalFolder;
  vxw::TempFile temp;
  bool ok = temp.Create(folder + "\\" + IntervalFileName(record->StartTime));
  if (ok) {
    HANDLE file = temp.handle();
    IntervalFileHeader header{};
    uint32_t offset = 0;
    ok = vxw::WriteAll(file, &header, sizeof header) && WriteTemplateTables(file, &tables->Template, &offset);
    header.TemplateOffset = offset;
    ok = ok && SetFilePointer(file, 0, nullptr, FILE_BEGIN) == 0 && vxw::WriteAll(file, &header.TemplateOffset, 4);
    ok = ok && temp.Commit();
    if (!ok) ReportDiskWriteError();
  }
  FreeTemplateTables(&tables->Template);
  return ok ? kIntervalSaved : kIntervalFileError;
}
