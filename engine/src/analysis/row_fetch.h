// Reading a table row's counting fields ahead of its count.
#pragma once

#include <cstddef>
#include <cstdint>

#include "table_items.h"

// Reads the first and last byte of the fields every count writes (the
// totals and the few slots' counters), so that a miss on them starts now.
// Rows read one after another miss at once, where counts a step apart miss
// in turn. The sum means nothing; KeepRead only keeps the reads.
inline uint32_t TouchCountingFields(const NameTable* row) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(row);
  return bytes[offsetof(NameTable, vxTotalByHits)] +
         bytes[offsetof(NameTable, vxIntervals) + sizeof(IntervalCounters) - 1];
}
inline void KeepRead(uint32_t value) { __asm__ volatile("" : : "r"(value)); }
