// Month tables of a real-time report range reported by months, and the
// finders that place a hit time in a month slot. The range calculation
// fills them; the per-hit analysis and the day merge read them. One set per
// process, as one analysis runs at a time.
#pragma once

#include <cstdint>

struct RealtimeMonthTables {
  uint32_t byMonths = 0;      // 12 month slots (twelve[0..12] valid)
  uint32_t twoYears = 0;      // 24 month slots (twentyFour[0..24] valid)
  uint32_t twelve[13] = {};   // month starts, then the start of the next year
  uint32_t twentyFour[25] = {};
};

RealtimeMonthTables& Realtime_MonthTables();

// Slot 0-11 (0-23) of a time: 0 before the first month start, i within
// month i, the last slot for anything later.
uint16_t FindRealtimeSlot12(uint32_t time);
uint16_t FindRealtimeSlot24(uint32_t time);
