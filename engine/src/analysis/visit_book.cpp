// The visit book of the visitors table: one record per row, reused by the
// row's next visits, and the write of live records into their rows.
#include "visit_book.h"

#include <string.h>

#include <new>

#include "table_memory.h"
#include "table_side_state.h"

namespace {

// Keeps the entries of open visits in per-row records and copies them into the table's rows on
// demand. The first VisitBook_Start hangs the book on the table's SideState and makes a row's
// record live; VisitRecord_AddPage and VisitRecord_AppendPathStep then fill it. VisitBook_End
// drops a record without writing it, while SyncVisitorRows writes the live ones out and ends them.
class VisitBook : public TableSideState {
 public:
  std::vector<VisitRecord> records;  // by row number
};

// The visitors table carries no other side state.
VisitBook* BookOf(const SummaryTable* visitors) {
  return visitors ? static_cast<VisitBook*>(visitors->SideState) : nullptr;
}

}  // namespace

// Counts by scanning the pages; `first` is left untouched when none is of the type.
uint32_t VisitRecord::Count(uint32_t type, uint32_t* first) const {
  uint32_t n = 0;
  for (uint32_t i = 0; i < pageCount; ++i) {
    uint32_t page = PageAt(i);
    if (page >> 16 != type) continue;
    if (n++ == 0 && first) *first = page & 0xFFFF;
  }
  return n;
}

VisitRecord* VisitBook_Start(SummaryTable* visitors, uint32_t number) {
  if (!visitors) return nullptr;
  VisitRecord* visit = nullptr;
  try {
    if (!visitors->SideState) visitors->SideState = new VisitBook;
    auto& records = BookOf(visitors)->records;
    // Growing by half spares a resize per new row: number 100 gives 151 records, the new ones
    // zeroed and so not live. A resize can move the records, so a pointer from an earlier Start or
    // Find must not be kept across a Start.
    if (records.size() <= number) records.resize(number + 1 + number / 2);
    visit = &records[number];
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  visit->entriesMade = 0;
  visit->pathCount = 0;
  visit->pageCount = 0;
  visit->more.clear();
  // A row that already holds entries keeps counting in them.
  const NameTable* row = number < visitors->ChunkSize && visitors->ItemArray ? visitors->ItemArray[number] : nullptr;
  visit->live = row && !row->vxTopNames;
  return visit->live ? visit : nullptr;
}

VisitRecord* VisitBook_Find(const SummaryTable* visitors, uint32_t number) {
  VisitBook* book = BookOf(visitors);
  if (!book || number >= book->records.size()) return nullptr;
  VisitRecord* visit = &book->records[number];
  return visit->live ? visit : nullptr;
}

void VisitBook_Prefetch(const SummaryTable* visitors, uint32_t number) {
  VisitBook* book = BookOf(visitors);
  if (book && number < book->records.size()) __builtin_prefetch(&book->records[number]);
}

void VisitBook_End(const SummaryTable* visitors, uint32_t number) {
  if (VisitRecord* visit = VisitBook_Find(visitors, number)) visit->live = 0;
}

int VisitRecord_AddPage(VisitRecord* visit, uint32_t type, uint32_t number) {
  // Sixteen bits for the number keep it out of the type's bits: type 2, number 5 packs to 0x20005.
  if (type >= VISITOR_PATH_ENTRY || number > UINT16_MAX) return 0;
  visit->entriesMade = 1;
  const uint32_t page = type << 16 | number;
  uint32_t ofType = 0;
  for (uint32_t i = 0; i < visit->pageCount; ++i) {
    uint32_t kept = visit->PageAt(i);
    if (kept == page) return 0;
    ofType += kept >> 16 == type;
  }
  // The row stores each type's count in 16 bits, so a type stops at 65535 pages.
  if (ofType == UINT16_MAX) return 0;
  if (visit->pageCount < VisitRecord::kInlinePages) {
    visit->pages[visit->pageCount++] = page;
    return 1;
  }
  try {
    // The count goes up only after the push, since PageAt trusts it to index `more`.
    visit->more.push_back(page);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  ++visit->pageCount;
  return 1;
}

int VisitRecord_AppendPathStep(VisitRecord* visit, uint32_t number, uint32_t kind) {
  // Set ahead of the checks, so a refused step still gives the row its entries.
  visit->entriesMade = 1;
  if (visit->pathCount >= VISITOR_PATH_MAX_STEPS || number > UINT16_MAX) return 0;
  uint32_t step = (number & 0xFFFF) | (kind << 16);
  // Only a repeat of the last step is dropped: A, B, A keeps three steps.
  if (visit->pathCount > 0 && visit->path[visit->pathCount - 1] == step) return 0;
  visit->path[visit->pathCount++] = step;
  return 1;
}

namespace {

// The record's entries into its row, which holds none.
bool WriteEntries(AnalysisTables* tables, SummaryTable* visitors, const VisitRecord& visit, NameTable* row) {
  if (!visit.entriesMade) return true;
  // Runs even without pages or steps, so the row then holds entries that are empty.
  if (!InitTopNames(tables, row)) return false;
  auto* entries = static_cast<TopNameTable*>(row->vxTopNames);
  for (uint32_t type = 0; type < VISITOR_PATH_ENTRY; ++type) {
    uint32_t count = visit.Count(type);
    if (count == 0) continue;
    auto* numbers = static_cast<uint16_t*>(NewDetailRoom(visitors, count * sizeof(uint16_t)));
    if (!numbers) return false;
    uint32_t n = 0;
    for (uint32_t i = 0; i < visit.pageCount; ++i)
      if (uint32_t page = visit.PageAt(i); page >> 16 == type) numbers[n++] = static_cast<uint16_t>(page);
    entries[type].itemNumbers = numbers;
    entries[type].count = static_cast<uint16_t>(count);
  }
  if (visit.pathCount) {
    auto* steps = static_cast<uint32_t*>(NewDetailRoom(visitors, visit.pathCount * sizeof(uint32_t)));
    if (!steps) return false;
    memcpy(steps, visit.path, visit.pathCount * sizeof(uint32_t));
    entries[VISITOR_PATH_ENTRY].pathSteps = steps;
    entries[VISITOR_PATH_ENTRY].count = visit.pathCount;
  }
  return true;
}

}  // namespace

int SyncVisitorRows(AnalysisTables* tables) {
  SummaryTable* visitors = tables ? tables->Template.TopUsersPtr : nullptr;
  VisitBook* book = BookOf(visitors);
  if (!book) return 1;
  int ok = 1;
  // Deleted rows keep their numbers, so they count too: 90 rows and 10 deleted reach number 99.
  uint32_t used = visitors->vxCount + visitors->DeleteCount;
  for (uint32_t n = 0; n < book->records.size(); ++n) {
    VisitRecord& visit = book->records[n];
    if (!visit.live) continue;
    // Cleared before the row is checked, so a record that is skipped or fails to write ends as
    // well.
    visit.live = 0;
    NameTable* row = n < used && n < visitors->ChunkSize ? visitors->ItemArray[n] : nullptr;
    // A row freed without its end has no visit to keep.
    if (!row || row->vxDeleted || row->vxTopNames) continue;
    // A failure is remembered for the result, and the remaining rows are still written.
    if (!WriteEntries(tables, visitors, visit, row)) ok = 0;
  }
  return ok;
}
