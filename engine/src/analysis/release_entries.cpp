// Release of section sub-entries.
#include "release_entries.h"

#include <stdlib.h>

#include "search_engines.h"

namespace {

// Walks the rows of a section table and frees the array each row holds in vxTopNames, either as
// one flat block or as separate records with their own texts. The exported functions choose
// between the two, and the shared walk then clears pointer and count, so a repeated call finds
// nothing to free.
template <class F>
void ForEachRow(SummaryTable* table, F release) {
  if (!table || !table->ItemArray) return;
  // Deleted rows still occupy slots: with vxCount 5 and DeleteCount 2, slots 0 to 6 are visited,
  // or only 0 to 3 if ChunkSize is 4.
  uint32_t used = table->vxCount + table->DeleteCount;
  for (uint32_t i = 0; i < used && i < table->ChunkSize; ++i) {
    NameTable* row = table->ItemArray[i];
    if (!row) continue;
    // Must run before the count is cleared, because FreeDetails reads it to know how many records
    // to free.
    release(row);
    row->vxTopNames = nullptr;
    row->vxTopNamesCount = 0;
  }
}

void FreeDetailArray(void* details, uint32_t count) {
  if (!details) return;
  auto** records = static_cast<SearchDetail**>(details);
  for (uint32_t i = 0; i < count; ++i) {
    if (!records[i]) continue;
    free(records[i]->Text);
    free(records[i]);
  }
  free(records);
}

void FreeDetails(SummaryTable* table) {
  ForEachRow(table, [](NameTable* row) { FreeDetailArray(row->vxTopNames, row->vxTopNamesCount); });
}

void FreePlainArrays(SummaryTable* table) {
  ForEachRow(table, [](NameTable* row) { FreeServerCounts(&row->vxTopNames); });
}

}  // namespace

// The pointer arrives by value, so the caller's own copy dangles afterwards and must be cleared
// there.
void FreeEngineDetailArray(void* details, uint32_t count) { FreeDetailArray(details, count); }
void FreeKeywordDetailArray(void* details, uint32_t count) { FreeDetailArray(details, count); }
void FreeEngineDetails(SummaryTable* table) { FreeDetails(table); }
void FreeKeywordDetails(SummaryTable* table) { FreeDetails(table); }

void FreeServerCounts(void** array) {
  if (!array || !*array) return;
  free(*array);
  *array = nullptr;
}
void FreeBandwidthCounts(void** array) { FreeServerCounts(array); }

void FreeCountryServerCounts(SummaryTable* table) { FreePlainArrays(table); }
void FreeServerErrorServerCounts(SummaryTable* table) { FreePlainArrays(table); }
void FreeClientErrorServerCounts(SummaryTable* table) { FreePlainArrays(table); }
void Free404ErrorServerCounts(SummaryTable* table) { FreePlainArrays(table); }
void FreeBandwidthItemCounts(SummaryTable* table) { FreePlainArrays(table); }
