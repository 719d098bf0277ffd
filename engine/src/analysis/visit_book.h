// The detail entries of the visits open on the visitors table, kept beside
// the table instead of in its rows while the analysis counts hits.
//
// Nearly every successful hit opens a visit and ends an older one, so an
// open visit's entries (the pages a user was counted on once, and the path)
// live in a record of the table's visit book that its row's next visit
// reuses, instead of twelve entries and their arrays from the table's memory.
// The rows are the stored form: SyncVisitorRows writes every live record
// into its row and ends it, and must run before anything reads or writes a
// visitor's entries (a day file's save, the last ends of an analysis). A row
// without a live record (loaded from a day file, or begun while the book
// could not grow) keeps its entries in the row until its visit ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis_tables.h"

// A visit that counts no more than kInlinePages rows is read from its first
// cache line only.
struct alignas(64) VisitRecord {
  static constexpr uint32_t kInlinePages = 8;

  uint8_t live;         // the row's visit is kept here
  uint8_t entriesMade;  // the row would hold its entries
  uint8_t pathCount;
  uint32_t pageCount;
  uint32_t path[VISITOR_PATH_MAX_STEPS];  // row | kind << 16, as stored
  // type << 16 | row, in the order they were counted; past the inline ones
  // in `more`, whose room stays for the row's next visits.
  uint32_t pages[kInlinePages];
  std::vector<uint32_t> more;

  uint32_t PageAt(uint32_t i) const { return i < kInlinePages ? pages[i] : more[i - kInlinePages]; }
  // How many rows of entry type `type` the visit holds, and the first one.
  uint32_t Count(uint32_t type, uint32_t* first = nullptr) const;
};
static_assert(offsetof(VisitRecord, more) == 64, "the inline pages fill the first line");

// A new record for the visit just opened on visitor row `number` (0-based);
// null when the book cannot grow (the row then keeps its own entries).
VisitRecord* VisitBook_Start(SummaryTable* visitors, uint32_t number);
// The live record of row `number`, or null.
VisitRecord* VisitBook_Find(const SummaryTable* visitors, uint32_t number);
// Asks for row `number`'s record ahead of its visit's end.
void VisitBook_Prefetch(const SummaryTable* visitors, uint32_t number);
// Ends row `number`'s record, if any.
void VisitBook_End(const SummaryTable* visitors, uint32_t number);

// Row `number` of entry type `type` counted in the visit: 1 when it is new
// to the visit (a user to count), 0 when it was there, when its number or
// the entry would pass 16 bits, or when memory ran out. Marks the entries as
// made wherever the row's entries would have been made.
int VisitRecord_AddPage(VisitRecord* visit, uint32_t type, uint32_t number);
// A step of the path (dropped when equal to the last, or past the sixth, or
// past 16 bits): 1 when added.
int VisitRecord_AppendPathStep(VisitRecord* visit, uint32_t number, uint32_t kind);

// Writes each live record of the visitors table into its row as the row's
// entries and ends it. 0 when memory ran out for a row's entries.
int SyncVisitorRows(AnalysisTables* tables);
