// Month-slot look-up of real-time ranges reported by months.
#include "realtime_slots.h"

RealtimeMonthTables& Realtime_MonthTables() {
  static RealtimeMonthTables tables;
  return tables;
}

namespace {

// starts holds months + 1 ascending times; the last slot takes everything
// from its start on.
uint16_t FindSlot(const uint32_t* starts, uint16_t months, uint32_t time) {
  for (uint16_t i = 0; i + 1 < months; ++i)
    if (time < starts[i + 1]) return i;
  return static_cast<uint16_t>(months - 1);
}

}  // namespace

uint16_t FindRealtimeSlot12(uint32_t time) { return FindSlot(Realtime_MonthTables().twelve, 12, time); }

uint16_t FindRealtimeSlot24(uint32_t time) { return FindSlot(Realtime_MonthTables().twentyFour, 24, time); }
