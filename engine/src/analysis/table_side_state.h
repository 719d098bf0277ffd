// What a table's user may hang on a table in memory beside its rows; it
// goes with the table's items, so a replaced or reloaded table never sees
// another table's state.
#pragma once

#include "table_items.h"

struct TableSideState {
  virtual ~TableSideState() = default;
};

inline void FreeTableSideState(SummaryTable* table) {
  delete table->SideState;
  table->SideState = nullptr;
}
