// Reading a day back from its interval file: the whole file is read once
// and the tables are rebuilt from the image by following the stored
// offsets (block order: brisklane_db_write.cpp).
//
// Nothing read from the file is trusted: every offset must lie after the
// 512-byte header with its whole block inside the image, every text must
// end inside it, and item numbers and list links must name items of their
// table. A file that breaks any of this is a read error (24).
#include <stdlib.h>
#include <string.h>


#include "brisklane_db.h"
#include "day_file_image.h"
#include "odbc_mirror.h"
#include "report_sections.h"
#include "run_context.h"
#include "search_engines.h"
#include "table_memory.h"

namespace {

// Interval files older than this keep the bandwidth of table 37's first
// item in the TemplateTable's byte intervals.
const uint32_t kBandwidthInItemsVersion = 769;

class Image {
 public:
  Image(const uint8_t* base, size_t size) : base_(base), size_(size) {}

  // Whether a block of `bytes` at `offset` lies wholly in the image, after
  // the header.
  bool Has(uint32_t offset, uint64_t bytes) const {
    return offset >= sizeof(IntervalFileHeader) && offset <= size_ && bytes <= size_ - offset;
  }

  template <class T>
  bool Read(uint32_t offset, T* out) const {
    if (!Has(offset, sizeof(T))) return false;
    memcpy(out, base_ + offset, sizeof(T));
    return true;
  }

  // A fresh copy of the block, at least `minimum` bytes with the rest zero.
  void* Copy(uint32_t offset, size_t bytes, size_t minimum = 0) const {
    size_t size = bytes > minimum ? bytes : minimum;
    void* copy = calloc(size ? size : 1, 1);
    if (copy) memcpy(copy, base_ + offset, bytes);
    return copy;
  }

  // A fresh copy of the NUL-terminated text at offset into *out; offset 0
  // gives null. False when the text does not end inside the image or
  // memory ran out.
  bool Text(uint32_t offset, char** out) const {
    *out = nullptr;
    size_t length = 0;
    if (offset == 0) return true;
    if (!Length(offset, &length)) return false;
    *out = static_cast<char*>(Copy(offset, length + 1));
    return *out != nullptr;
  }

  // The same for an item's label, copied into its table's memory.
  bool Label(uint32_t offset, SummaryTable* table, char** out) const {
    *out = nullptr;
    size_t length = 0;
    if (offset == 0) return true;
    if (!Length(offset, &length)) return false;
    *out = CopyTableLabel(table, reinterpret_cast<const char*>(base_ + offset), length);
    return *out != nullptr;
  }

 private:
  bool Length(uint32_t offset, size_t* length) const {
    if (!Has(offset, 1)) return false;
    const void* end = memchr(base_ + offset, 0, size_ - offset);
    if (!end) return false;
    *length = static_cast<size_t>(static_cast<const uint8_t*>(end) - (base_ + offset));
    return true;
  }

  const uint8_t* base_;
  size_t size_;
};


bool IsSearchSection(uint32_t section) {
  return section == SECTION_TopSearchEngines || section == SECTION_TopSearchKeywords ||
         section == SECTION_TopSearchKeyPhrases || section == SECTION_TopSearchPhraseEngines;
}

bool IsServerCountSection(uint32_t section) {
  return section == SECTION_TopCountries || section == SECTION_TopServerErrors ||
         section == SECTION_TopClientErrors || section == SECTION_Top404Errors;
}

// Entries padded to this many when read back.
const uint32_t kTopNameEntries = VISITOR_TOP_NAMES;

bool CopyTopNameArray(const Image& image, uint32_t offset, uint32_t count, NameTable* item) {
  if (!image.Has(offset, uint64_t{count} * sizeof(TopNameTableRecord))) return false;
  uint32_t slots = count > kTopNameEntries ? count : kTopNameEntries;
  auto* entries = static_cast<TopNameTable*>(calloc(slots, sizeof(TopNameTable)));
  if (!entries) return false;
  item->vxTopNames = entries;
  item->vxTopNamesCount = slots;
  for (uint32_t i = 0; i < slots; ++i) {
    entries[i].size = TOP_NAME_TABLE_SIZE;
    entries[i].version = TABLES_VERSION;
  }
  for (uint32_t i = 0; i < count; ++i) {
    TopNameTableRecord record{};
    image.Read(offset + i * sizeof(TopNameTableRecord), &record);
    TopNameTableFromRecord(record, &entries[i]);
    uint32_t units = record.count;
    if (units == 0 || record.values == 0) {
      entries[i].count = 0;
      continue;
    }
    if (!image.Has(record.values, units * 2u)) return false;
    entries[i].values = image.Copy(record.values, units * 2u);
    if (!entries[i].values) return false;
    // The path entry holds u32 steps and is stored with its count doubled.
    if (i == VISITOR_PATH_ENTRY) entries[i].count = static_cast<uint16_t>(units / 2);
  }
  return true;
}

bool CopySearchDetails(const Image& image, uint32_t offset, uint32_t count, NameTable* item) {
  if (!image.Has(offset, uint64_t{count} * sizeof(SearchDetailRecord))) return false;
  auto* details = static_cast<SearchDetail**>(calloc(count, sizeof(SearchDetail*)));
  if (!details) return false;
  item->vxTopNames = details;
  item->vxTopNamesCount = count;
  for (uint32_t i = 0; i < count; ++i) {
    SearchDetailRecord record{};
    image.Read(offset + i * sizeof(SearchDetailRecord), &record);
    auto* detail = static_cast<SearchDetail*>(calloc(1, sizeof(SearchDetail)));
    if (!detail) return false;
    details[i] = detail;
    detail->reserved[0] = record.reserved[0];
    detail->reserved[1] = record.reserved[1];
    detail->Hits = record.Hits;
    detail->Sessions = record.Sessions;
    if (!image.Text(record.Text, &detail->Text)) return false;
    if (!detail->Text && !(detail->Text = static_cast<char*>(calloc(1, 1)))) return false;
  }
  return true;
}

// The detail array of an item whose record says `count` entries at
// `offset`. An array that was never written reads back as none.
bool CopyDetailArray(const Image& image, uint32_t offset, uint32_t count, uint32_t section, bool visitors,
                     NameTable* item) {
  item->vxTopNames = nullptr;
  item->vxTopNamesCount = 0;
  if (offset == 0 || count == 0) return true;
  if (visitors) return CopyTopNameArray(image, offset, count, item);
  if (IsSearchSection(section)) return CopySearchDetails(image, offset, count, item);
  size_t width = IsServerCountSection(section) ? sizeof(uint32_t) : section == SECTION_TopBandwidth ? sizeof(double) : 0;
  if (!width) return CopyTopNameArray(image, offset, count, item);
  if (!image.Has(offset, uint64_t{count} * width)) return false;
  // Bandwidth arrays are indexed by interval slot: never fewer than 32.
  size_t minimum = section == SECTION_TopBandwidth ? INTERVAL_SLOTS * sizeof(double) : 0;
  item->vxTopNames = image.Copy(offset, count * width, minimum);
  if (!item->vxTopNames) return false;
  item->vxTopNamesCount = count;
  return true;
}


// One SummaryTable with its items, into *out (zeroed by the caller, and
// freed by the caller on failure: everything allocated hangs on it).
bool RebuildTable(const Image& image, const SummaryTableRecord& record, uint32_t section, bool visitors,
                  SummaryTable* out) {
  SummaryTableFromRecord(record, out);
  out->ChunkSize = 0;
  uint64_t used = uint64_t{record.vxCount} + record.DeleteCount;
  for (int32_t link : {record.DeleteListHead, record.DateListHead, record.DateListTail, record.TopTableListHead,
                       record.TopTableListTail})
    if (!IsStoredLink(link, used)) return false;
  if (used == 0) return true;
  if (record.ItemArray == 0 || !image.Has(record.ItemArray, used * sizeof(NameTableRecord))) return false;

  uint32_t capacity = StoredTableCapacity(record.ChunkSize, used);
  out->ItemArray = static_cast<NameTable**>(calloc(capacity, sizeof(NameTable*)));
  out->SortIndex = static_cast<uint32_t*>(calloc(capacity, sizeof(uint32_t)));
  if (!out->ItemArray || !out->SortIndex) return false;
  out->ChunkSize = capacity;

  // An index that was not stored reads back zeroed.
  if (record.SortIndex != 0 && record.vxCount != 0) {
    if (!image.Has(record.SortIndex, uint64_t{record.vxCount} * sizeof(uint32_t))) return false;
    for (uint32_t i = 0; i < record.vxCount; ++i) {
      uint32_t number = 0;
      image.Read(record.SortIndex + i * 4, &number);
      if (number >= used) return false;
      out->SortIndex[i] = number;
    }
  }

  const bool details = TableItemsHaveDetails(out);
  for (uint32_t i = 0; i < used; ++i) {
    NameTableRecord stored{};
    image.Read(record.ItemArray + i * sizeof(NameTableRecord), &stored);
    NameTable* item = NewTableItem(out);
    if (!item) return false;
    NameTableFromRecord(stored, details, item);
    out->ItemArray[i] = item;
    if (!IsStoredLink(item->vxPrevLink, used) || !IsStoredLink(item->vxNextLink, used)) return false;
    if (!image.Label(stored.vxString, out, &item->vxString)) return false;
    if (visitors && !item->vxString && !(item->vxString = CopyTableLabel(out, "", 0))) return false;
    if (details && !CopyDetailArray(image, stored.vxTopNames, stored.vxTopNamesCount, section, visitors, item))
      return false;
  }
  return true;
}

void EmptyTable(SummaryTable* table) {
  *table = SummaryTable{};
  table->size = SUMMARY_TABLE_SIZE;
  table->version = TABLES_VERSION;
}

bool RebuildSummaryTables(const Image& image, const TemplateTableRecord& record, TemplateTable* out) {
  uint32_t stored = record.TopTablesPtr ? record.TopTablesCount : 0;
  if (stored > REPORT_SECTION_COUNT) return false;
  if (stored && !image.Has(record.TopTablesPtr, uint64_t{stored} * sizeof(SummaryTableRecord))) return false;
  // Files with fewer tables get empty ones for the rest.
  out->TopTablesPtr = static_cast<SummaryTable*>(calloc(REPORT_SECTION_COUNT, sizeof(SummaryTable)));
  if (!out->TopTablesPtr) return false;
  out->TopTablesCount = REPORT_SECTION_COUNT;
  for (uint32_t i = 0; i < REPORT_SECTION_COUNT; ++i) EmptyTable(&out->TopTablesPtr[i]);
  for (uint32_t i = 0; i < stored; ++i) {
    SummaryTableRecord table{};
    image.Read(record.TopTablesPtr + i * sizeof(SummaryTableRecord), &table);
    if (!RebuildTable(image, table, i, false, &out->TopTablesPtr[i])) return false;
  }
  return true;
}

bool RebuildTopUsersTable(const Image& image, const TemplateTableRecord& record, TemplateTable* out) {
  out->TopUsersPtr = static_cast<SummaryTable*>(calloc(1, sizeof(SummaryTable)));
  if (!out->TopUsersPtr) return false;
  EmptyTable(out->TopUsersPtr);
  if (!record.TopUsersPtr) return true;
  SummaryTableRecord table{};
  if (!image.Read(record.TopUsersPtr, &table)) return false;
  return RebuildTable(image, table, 0, true, out->TopUsersPtr);
}

// Older files: table 37's first item takes the 32 byte counts that the
// TemplateTable kept in its interval bytes.
bool MoveOldBandwidth(const TemplateTableRecord& record, TemplateTable* out) {
  SummaryTable& bandwidth = out->TopTablesPtr[SECTION_TopBandwidth];
  if (!bandwidth.ItemArray || !bandwidth.ItemArray[0]) return true;
  NameTable* first = bandwidth.ItemArray[0];
  auto* values = static_cast<double*>(malloc(INTERVAL_SLOTS * sizeof(double)));
  if (!values) return false;
  memcpy(values, record.IntervalBytes, INTERVAL_SLOTS * sizeof(double));
  free(first->vxTopNames);
  first->vxTopNames = values;
  first->vxTopNamesCount = INTERVAL_SLOTS;
  if (first->vxString) first->vxString[0] = '\0';
  return true;
}

}  // namespace

bool IsStoredLink(int32_t link, uint64_t used) {
  // A table that never received an item keeps its list heads at 0.
  return link == -1 || (link >= 0 && static_cast<uint64_t>(link) < used) || (used == 0 && link == 0);
}

uint32_t StoredTableCapacity(uint32_t chunkSize, uint64_t used) {
  uint64_t capacity = chunkSize;
  // Tables of older files grew by hundreds.
  if (chunkSize == 100) capacity = ((used + 1) / 100 + 1) * 100;
  if (capacity < used) capacity = used;
  // A stored capacity far beyond what the analysis ever grows to is damage,
  // not a reason to allocate it.
  if (capacity > used * 2 + 256) capacity = used * 2 + 256;
  return static_cast<uint32_t>(capacity);
}

int RebuildTemplateTables(const uint8_t* data, size_t size, TemplateTable* out) {
  Image image(data, size);
  IntervalFileHeader header;
  TemplateTableRecord record;
  if (size < sizeof header) return 0;
  memcpy(&header, data, sizeof header);
  if (!image.Read(header.TemplateOffset, &record)) return 0;

  TemplateTable rebuilt;
  TemplateTableFromRecord(record, &rebuilt);
  bool ok = RebuildSummaryTables(image, record, &rebuilt) && RebuildTopUsersTable(image, record, &rebuilt) &&
            (record.version >= kBandwidthInItemsVersion || MoveOldBandwidth(record, &rebuilt));
  if (!ok) {
    FreeTemplateTables(&rebuilt);
    return 0;
  }
  *out = rebuilt;
  return 1;
}

int LoadIntervalFile(const MasterRecord* record, MasterDB* db, AnalysisTables* tables) {
  if (!record || !db || !tables) return kIntervalReadError;
  // Database work counts and merges every section.
  if (tables->Run) tables->Run->SelectAll();
  if (record->CurrentTime == 0) return kIntervalNothingStored;
  if (db->kind == BRISKLANE_ODBC) return OdbcMirror_LoadDay(db, record, tables);
  if (db->kind != BRISKLANE_FILES) return kIntervalNoFile;

  DayFileImage image;
  const int read = image.Read(std::string(db->intervalFolder) + "\\" + IntervalFileName(record->StartTime));
  // A day file that is there but cannot be opened (another program holds
  // it) is a day unread, not a day without a file: the update would count
  // the new records alone and save them over it.
  if (read == kIntervalNoFile && image.present()) return kIntervalReadError;
  if (read != kIntervalLoaded) return read;
  TemplateTable rebuilt;
  if (!RebuildTemplateTables(image.data(), image.size(), &rebuilt)) return kIntervalReadError;
  FreeTemplateTables(&tables->Template);
  tables->Template = rebuilt;
  return kIntervalLoaded;
}

int LoadIntervalOrInit(const MasterRecord* record, MasterDB* db, AnalysisTables* tables) {
  int result = LoadIntervalFile(record, db, tables);
  if (result == kIntervalNoFile || result == kIntervalNothingStored) return InitEmptyTables(tables);
  return result == kIntervalLoaded ? 1 : 0;
}
