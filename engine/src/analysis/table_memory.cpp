// Items and labels of a SummaryTable: the one place that allocates and
// frees them.
#include "table_memory.h"

#include <stdlib.h>
#include <string.h>

#include "top_lists.h"

NameTable* NewTableItem(SummaryTable* /*table*/) {
  auto* item = static_cast<NameTable*>(calloc(1, sizeof(NameTable)));
  if (!item) return nullptr;
  item->size = NAME_TABLE_SIZE;
  item->version = TABLES_VERSION;
  return item;
}

char* CopyTableLabel(SummaryTable* /*table*/, const char* text, size_t length) {
  auto* copy = static_cast<char*>(malloc(length + 1));
  if (!copy) return nullptr;
  memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

char* CopyTableLabel(SummaryTable* table, const char* text) { return CopyTableLabel(table, text, strlen(text)); }

void ReleaseTableLabel(SummaryTable* /*table*/, char* label) { free(label); }

void FreeTableItems(SummaryTable* table) {
  if (!table) return;
  if (table->ItemArray) {
    uint32_t used = table->vxCount + table->DeleteCount;
    if (used > table->ChunkSize) used = table->ChunkSize;
    for (uint32_t i = 0; i < used; ++i) {
      NameTable* item = table->ItemArray[i];
      if (!item) continue;
      free(item->vxString);
      free(item);
      table->ItemArray[i] = nullptr;
    }
  }
  free(table->ItemArray);
  free(table->SortIndex);
  table->ItemArray = nullptr;
  table->SortIndex = nullptr;
  FreeTopListIndex(table);
}
