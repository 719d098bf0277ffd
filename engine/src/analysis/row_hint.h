// A row that a caller keeps to find a label again without looking it up.
#pragma once

#include <cstdint>

// Item number + 1 (0 none) and the table's RowStamp when the row was last
// seen holding its label (0 none); see TableRowStamp in top_lists.h.
struct RowHint {
  uint32_t item;
  uint32_t stamp;
};
