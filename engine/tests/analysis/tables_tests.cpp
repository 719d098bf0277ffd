// Analysis tables: block life, stored layouts, counters, visitor entries and
// the report section list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "analysis_tables.h"
#include "report_sections.h"
#include "run_context.h"
#include "table_memory.h"
#include "top_lists.h"
#include "vx_testkit.h"

namespace {

// Takes the analysis tables from allocation to freeing: stored record layouts, interval counters,
// server counts, visitor entry lists, the memory tables keep for items and labels, and the
// starting section list. The counter tests feed the same counts to a real item and to plain arrays
// and compare the two, because an item may hold its counts in a few cells of its own, in a block,
// or in cells still waiting to be added to the block. Tests on a whole block use this holder,
// which allocates and locks at construction, and unlocks before it frees; the pointer is null if
// allocation failed, so they assert on it first.
struct LockedTables {
  HGLOBAL handle = AllocAnalysisTables();
  // Reads the handle, so it must stay declared after it: members are initialised in order of
  // declaration.
  AnalysisTables* tables = handle ? static_cast<AnalysisTables*>(GlobalLock(handle)) : nullptr;
  ~LockedTables() {
    if (handle) {
      GlobalUnlock(handle);
      FreeAnalysisTables(handle);
    }
  }
};

// Copies onto the C heap with room for the terminator, for labels and texts that the code under
// test is expected to release itself.
char* Dup(const char* s) {
  char* c = static_cast<char*>(malloc(strlen(s) + 1));
  strcpy(c, s);
  return c;
}

NameTable* NewItem(const char* label) {
  auto* item = static_cast<NameTable*>(calloc(1, sizeof(NameTable)));
  item->vxString = Dup(label);
  return item;
}

// Hands the item and both arrays over to the table, which owns them from then on. Room for four
// rows with one in use keeps capacity and count different.
void GiveOneItem(SummaryTable* table, NameTable* item) {
  table->ChunkSize = 4;
  table->ItemArray = static_cast<NameTable**>(calloc(4, sizeof(NameTable*)));
  table->SortIndex = static_cast<uint32_t*>(calloc(4, sizeof(uint32_t)));
  table->ItemArray[0] = item;
  table->vxCount = 1;
}

TEST(AnalysisTables, FreshBlockHoldsOnlyItsSizesAndVersions) {
  LockedTables t;
  ASSERT_NE(t.tables, nullptr);
  EXPECT_EQ(t.tables->size, 31889u);
  EXPECT_EQ(t.tables->version, 769u);
  EXPECT_EQ(t.tables->Template.size, 1840u);
  EXPECT_EQ(t.tables->Template.version, 769u);

  // Comparing the whole struct covers the fields not named here: a value left over in any of them
  // makes the bytes differ from a value-initialised one.
  AnalysisTables blank{};
  blank.size = 31889;
  blank.version = 769;
  blank.Template.size = 1840;
  blank.Template.version = 769;
  EXPECT_EQ(memcmp(t.tables, &blank, sizeof(blank)), 0);
}

// Sizes and offsets are written as plain numbers so that an added field, a changed type or other
// packing shows up against data already stored. The top-name record shows that packing matters:
// its 4-byte value starts at offset 10 of 14, where natural alignment would put it at 12.
TEST(AnalysisTables, StoredRecordsKeepTheirOffsets) {
  struct Case {
    const char* field;
    size_t actual, expected;
  } cases[] = {
      {"TemplateTable size", sizeof(TemplateTableRecord), 1840},
      {"Today", offsetof(TemplateTableRecord, Today), 12},
      {"QuietestVisitsDayVisits", offsetof(TemplateTableRecord, QuietestVisitsDayVisits), 368},
      {"IntervalVisits", offsetof(TemplateTableRecord, IntervalVisits), 372},
      {"DocumentHits", offsetof(TemplateTableRecord, DocumentHits), 884},
      {"IntervalBytes", offsetof(TemplateTableRecord, IntervalBytes), 1272},
      {"IntervalOtherMethodHits", offsetof(TemplateTableRecord, IntervalOtherMethodHits), 1656},
      {"Failed400", offsetof(TemplateTableRecord, Failed400), 1808},
      {"TopTablesPtr", offsetof(TemplateTableRecord, TopTablesPtr), 1832},
      {"SummaryTable size", sizeof(SummaryTableRecord), 60},
      {"ChunkSize", offsetof(SummaryTableRecord, ChunkSize), 40},
      {"SortIndex", offsetof(SummaryTableRecord, SortIndex), 56},
      {"NameTable size", sizeof(NameTableRecord), 348},
      {"vxTotalByUsers", offsetof(NameTableRecord, vxTotalByUsers), 168},
      {"vxTotalBytes", offsetof(NameTableRecord, vxTotalBytes), 304},
      {"vxString", offsetof(NameTableRecord, vxString), 332},
      {"vxBanned", offsetof(NameTableRecord, vxBanned), 344},
      {"TopNameTable size", sizeof(TopNameTableRecord), 14},
      {"TopNameTable values", offsetof(TopNameTableRecord, values), 10},
      {"search detail size", sizeof(SearchDetailRecord), 20},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.field;
}

TEST(AnalysisTables, RecordsConvertWithPointersAsOffsets) {
  NameTable item{};
  item.vxPrevLink = -1;
  SetIntervalHits(&item, 31, 7);
  item.vxTotalBytes = 1234.5;
  item.vxTimeOnPagesCount = 3;
  char label[] = "page";
  item.vxString = label;
  item.vxTopNamesCount = 12;
  item.vxBanned = 1;

  NameTableRecord record;
  // The two offsets are chosen by the caller and written where the pointers would be: 0x1000 for
  // the label at byte 332 and 0x2000 for the top names at byte 340.
  NameTableToRecord(item, 0x1000, 0x2000, true, &record);
  auto* bytes = reinterpret_cast<const unsigned char*>(&record);
  // Reads the raw bytes at fixed offsets rather than the record's fields, so a field that moved
  // cannot hide behind its own name. memcpy works at an offset of any alignment.
  auto u32 = [&](size_t at) {
    uint32_t v;
    memcpy(&v, bytes + at, 4);
    return v;
  };
  // The test set neither size nor version on the item; the conversion writes both.
  EXPECT_EQ(u32(0), 348u);
  EXPECT_EQ(u32(4), 769u);
  // The link of -1 keeps its bits when stored as an unsigned word.
  EXPECT_EQ(u32(20), 0xFFFFFFFFu);
  // 40 + 31 * 4 = 164, the last of the 32 hit slots, directly before the user total at 168.
  EXPECT_EQ(u32(40 + 31 * 4), 7u);
  double bytesTotal;
  memcpy(&bytesTotal, bytes + 304, 8);
  EXPECT_EQ(bytesTotal, 1234.5);
  EXPECT_EQ(u32(328), 3u);
  EXPECT_EQ(u32(332), 0x1000u);
  EXPECT_EQ(u32(336), 12u);
  EXPECT_EQ(u32(340), 0x2000u);
  EXPECT_EQ(u32(344), 1u);

  NameTable back;
  NameTableFromRecord(record, true, &back);
  EXPECT_EQ(IntervalHits(&back, 31), 7u);
  EXPECT_EQ(back.vxBanned, 1u);
  EXPECT_EQ(back.vxTopNamesCount, 12u);
  // A stored offset is no pointer, so both come back null and the label and names have to be
  // attached separately. The count of 12 is kept all the same, so until then it does not describe
  // an array that exists.
  EXPECT_EQ(back.vxString, nullptr);
  EXPECT_EQ(back.vxTopNames, nullptr);
  // Any word but 0 in a stored flag sets it.
  record.vxTopFlag = 0x100;
  record.vxDeleted = 2;
  NameTable flagged;
  NameTableFromRecord(record, true, &flagged);
  // 0x100 has a zero low byte and would be lost if the word were cut to a byte; testing against 0
  // gives 1. The 2 in the deleted flag becomes 1 in the same way.
  EXPECT_EQ(flagged.vxTopFlag, 1u);
  EXPECT_EQ(flagged.vxDeleted, 1u);
  EXPECT_EQ(flagged.vxOverflow, 0u);
  ReleaseIntervals(&flagged);

  TemplateTable summary{};
  summary.size = TEMPLATE_TABLE_SIZE;
  summary.IntervalBytes[0] = 2.0;
  summary.Failed404 = 9;
  summary.TopTablesCount = 45;
  TemplateTableRecord stored;
  TemplateTableToRecord(summary, 512, 0, &stored);
  EXPECT_EQ(stored.IntervalBytes[0], 2.0);
  EXPECT_EQ(stored.Failed404, 9u);
  EXPECT_EQ(stored.TopTablesCount, 45u);
  EXPECT_EQ(stored.TopTablesPtr, 512u);
  TemplateTable again;
  TemplateTableFromRecord(stored, &again);
  EXPECT_EQ(again.Failed404, 9u);
  // The record held 512 as the offset of the section tables; reading it back leaves the pointer
  // null, as with the item's label.
  EXPECT_EQ(again.TopTablesPtr, nullptr);

  SummaryTable table{};
  table.vxCount = 5;
  table.DateListTail = -1;
  table.ChunkSize = 102;
  SummaryTableRecord tableRecord;
  // The offsets come from the arguments, not from the table, whose own array pointers are null
  // here.
  SummaryTableToRecord(table, 60, 408, &tableRecord);
  EXPECT_EQ(tableRecord.vxCount, 5u);
  EXPECT_EQ(tableRecord.DateListTail, -1);
  EXPECT_EQ(tableRecord.ItemArray, 60u);
  EXPECT_EQ(tableRecord.SortIndex, 408u);
}

TEST(Counters, HitAndUserSlots) {
  NameTable item{};
  // The last argument says whether this hit also counts a user: with 0 the user total and the user
  // slot both stay at 0.
  CountIntervalHitAndUser(&item, 3, 0);
  EXPECT_EQ(item.vxTotalByHits, 1u);
  EXPECT_EQ(IntervalHits(&item, 3), 1u);
  EXPECT_EQ(item.vxTotalByUsers, 0u);
  EXPECT_EQ(IntervalUsers(&item, 3), 0u);

  CountIntervalHitAndUser(&item, 31, 1);
  EXPECT_EQ(item.vxTotalByHits, 2u);
  EXPECT_EQ(IntervalUsers(&item, 31), 1u);
  EXPECT_EQ(item.vxTotalByUsers, 1u);

  // A slot past the 32 counts nothing rather than writing beside the array.
  NameTable before = item;
  CountIntervalHitAndUser(&item, 32, 1);
  // Comparing the whole item also catches a total that was raised although the slot was refused.
  EXPECT_EQ(memcmp(&before, &item, sizeof(item)), 0);
}

// An item's interval counters beside a plain 32-slot model of them.
struct SlotModel {
  NameTable item{};
  uint32_t hits[INTERVAL_SLOTS] = {};
  uint32_t users[INTERVAL_SLOTS] = {};

  SlotModel() = default;
  // The item may own a counter block that the destructor releases; a copy would share the block
  // and release it a second time.
  SlotModel(const SlotModel&) = delete;
  ~SlotModel() { ReleaseIntervals(&item); }
  // Slot s gets s + 1 hits and, every other slot, a user.
  void Count(const std::vector<uint16_t>& slots) {
    for (uint16_t s : slots) {
      // The amount differs from slot to slot, so counts that land in the wrong slot show: slot 3
      // gets 4 hits and no user, slot 4 gets 5 hits and one user.
      for (uint16_t k = 0; k <= s; ++k) CountIntervalHit(&item, s);
      if (s % 2 == 0) CountIntervalUser(&item, s);
      hits[s] += s + 1;
      users[s] += s % 2 == 0;
    }
  }
  bool Dense() const { return HasIntervalBlock(item.vxIntervals); }
  // Checks the two ways of reading against the model, all slots expanded at once and each slot on
  // its own, since they have to agree in every form the counts can take.
  void ExpectSame(const char* at) const {
    uint32_t h[INTERVAL_SLOTS], u[INTERVAL_SLOTS];
    ExpandIntervals(&item, h, u);
    for (uint32_t s = 0; s < INTERVAL_SLOTS; ++s) {
      EXPECT_EQ(h[s], hits[s]) << at << " slot " << s;
      EXPECT_EQ(u[s], users[s]) << at << " slot " << s;
      EXPECT_EQ(IntervalHits(&item, s), hits[s]) << at << " slot " << s;
      EXPECT_EQ(IntervalUsers(&item, s), users[s]) << at << " slot " << s;
    }
  }
};

// The first n slots of a spread-out order.
std::vector<uint16_t> DistinctSlots(uint32_t n) {
  // 13 shares no factor with 32, so the first 32 values are all different: 31, 12, 25, 6, 19, 0
  // and so on. A larger n would repeat slots, and a shorter list is the start of any longer one.
  std::vector<uint16_t> slots;
  for (uint32_t k = 0; k < n; ++k) slots.push_back(static_cast<uint16_t>((k * 13 + 31) % INTERVAL_SLOTS));
  return slots;
}

TEST(Counters, FewSlotsInTheItemMoreInABlock) {
  struct Case {
    std::vector<uint16_t> slots;
    bool dense;
  } cases[] = {
      {{}, false},
      {{7}, false},
      {{3, 3, 9, 3}, false},
      {DistinctSlots(kFewIntervalSlots), false},  // the few, full
      {DistinctSlots(kFewIntervalSlots + 1), true},  // one more slot spills
      {DistinctSlots(INTERVAL_SLOTS), true},
      {DistinctSlots(kFewIntervalSlots + 2), true},  // back to pending cells, below
      {DistinctSlots(kFewIntervalSlots + 6), true},  // each slot again, below: block and cells add up
  };
  // Full, then counted again in the same slots.
  cases[3].slots.insert(cases[3].slots.end(), {cases[3].slots[0], cases[3].slots.back()});
  std::vector<uint16_t>& pending = cases[6].slots;
  // With kFewIntervalSlots + 2 slots these are the last two, counted again in turn. The values are
  // copied into the list before the insert, so growth of the vector cannot disturb them.
  pending.insert(pending.end(), {pending[kFewIntervalSlots], pending.back(), pending[kFewIntervalSlots]});
  // A separate copy, because a vector may not insert a range of its own elements into itself.
  const std::vector<uint16_t> once = cases[7].slots;
  cases[7].slots.insert(cases[7].slots.end(), once.begin(), once.end());
  for (const Case& c : cases) {
    SlotModel m;
    m.Count(c.slots);
    std::string at = std::to_string(c.slots.size()) + " counts";
    m.ExpectSame(at.c_str());
    EXPECT_EQ(m.Dense(), c.dense) << at;
    // The running total has to match the sum over the slots whatever form the counts are in: slots
    // 3, 3, 9, 3 give 4 + 4 + 10 + 4 = 22 hits.
    uint32_t total = 0;
    for (uint32_t h : m.hits) total += h;
    EXPECT_EQ(m.item.vxTotalByHits, total) << at;
  }
}

TEST(Counters, MergeAcrossForms) {
  // One list that fits in the item and one that needs a block; the shapes pair them both ways
  // round. In the last pair both sides are small but share no slot, so the target must take in new
  // slots.
  const std::vector<uint16_t> few = {4, 30}, many = DistinctSlots(kFewIntervalSlots + 3);
  const std::vector<uint16_t> shapes[][2] = {{few, few}, {few, many}, {many, few}, {many, many}, {{1, 2, 3}, {5, 6}}};
  for (const auto& shape : shapes) {
    SlotModel into, from;
    into.Count(shape[0]);
    from.Count(shape[1]);
    AddItemIntervals(&into.item, &from.item);
    for (uint32_t s = 0; s < INTERVAL_SLOTS; ++s) {
      into.hits[s] += from.hits[s];
      into.users[s] += from.users[s];
    }
    std::string at = std::to_string(shape[0].size()) + " into " + std::to_string(shape[1].size());
    into.ExpectSame(at.c_str());
    // Merging only reads the source, so its counts must be the same afterwards, even if it had
    // cells waiting.
    from.ExpectSame(("source of " + at).c_str());
  }
}

TEST(Counters, ExpandAndLoadRoundTrip) {
  for (uint32_t counted : {0u, 1u, kFewIntervalSlots, kFewIntervalSlots + 1, uint32_t{INTERVAL_SLOTS}}) {
    SlotModel m;
    m.Count({2});  // whatever the item had goes
    // The model forgets the count in slot 2 as well, so that count must be gone after the load
    // unless the loop below gives slot 2 a value.
    for (uint32_t s = 0; s < INTERVAL_SLOTS; ++s) m.hits[s] = m.users[s] = 0;
    for (uint32_t k = 0; k < counted; ++k) {
      // 7 shares no factor with 32, so the slots differ: 3, 10, 17, 24, 31, 6 and on. The first
      // gets 100 hits and 0 users, which covers a slot with hits alone.
      uint32_t s = (k * 7 + 3) % INTERVAL_SLOTS;
      m.hits[s] = 100 + k;
      m.users[s] = k;
    }
    LoadIntervals(&m.item, m.hits, m.users);
    std::string at = std::to_string(counted) + " slots";
    m.ExpectSame(at.c_str());
    // The form depends on how many slots hold a count: exactly kFewIntervalSlots still fit in the
    // item, one more needs a block.
    EXPECT_EQ(m.Dense(), counted > kFewIntervalSlots) << at;

    NameTableCommonRecord record;
    ItemToCommonRecord(m.item, &record, true);
    NameTable back{};
    ItemFromCommonRecord(record, &back, true);
    uint32_t h[INTERVAL_SLOTS], u[INTERVAL_SLOTS];
    ExpandIntervals(&back, h, u);
    EXPECT_EQ(memcmp(h, m.hits, sizeof h), 0) << at;
    EXPECT_EQ(memcmp(u, m.users, sizeof u), 0) << at;
    // This is a plain item without the model's destructor, so a block it was given has to be
    // released by hand.
    ReleaseIntervals(&back);
  }
}

TEST(Counters, SlotsPastTheLastAreIgnored) {
  for (bool dense : {false, true}) {
    SlotModel m;
    m.Count(DistinctSlots(dense ? kFewIntervalSlots + 1 : 2));
    uint32_t hitsBefore = m.item.vxTotalByHits, usersBefore = m.item.vxTotalByUsers;
    // 32 is the first slot past the end and 65535 the largest that the type can hold.
    for (uint16_t slot : {uint16_t{32}, uint16_t{255}, uint16_t{65535}}) {
      CountIntervalHitAndUser(&m.item, slot, 1);
      CountIntervalHit(&m.item, slot);
      CountIntervalUser(&m.item, slot);
      AddIntervalCounts(&m.item, slot, 5, 5);
      SetIntervalHits(&m.item, slot, 9);
      EXPECT_EQ(IntervalHits(&m.item, slot), 0u);
      EXPECT_EQ(IntervalUsers(&m.item, slot), 0u);
    }
    EXPECT_EQ(m.item.vxTotalByHits, hitsBefore);
    EXPECT_EQ(m.item.vxTotalByUsers, usersBefore);
    // A slot wrapped into range would show here: 32 taken modulo 32 would add to slot 0.
    m.ExpectSame(dense ? "dense" : "few");
  }
}

TEST(Counters, SettingZeroTakesNoEntry) {
  SlotModel m;
  m.Count({1, 2});
  // Ten different slots set to 0. If each took an entry, they would not fit beside slots 1 and 2
  // and the item would move to a block.
  for (uint32_t s = 10; s < 20; ++s) SetIntervalUsers(&m.item, s, 0);
  EXPECT_FALSE(m.Dense());
  // This slot already holds 3 hits, so here the zero does have to be written.
  SetIntervalHits(&m.item, 2, 0);
  m.hits[2] = 0;
  // A slot may hold users without any hits, and a nonzero value does take an entry.
  SetIntervalUsers(&m.item, 20, 6);
  m.users[20] = 6;
  m.ExpectSame("set");
}

// An item with a block whose last full pending cells are still waiting to
// be added into it: five distinct slots fill the pending cells at least
// once more.
void CountUntilCellsWait(SlotModel& m) {
  m.Count(DistinctSlots(kFewIntervalSlots + 1));
  // The same slots again, now that a block exists. Slot 31 leads both lists and ends with 32 + 32
  // = 64 hits, part of which may sit outside the block.
  m.Count(DistinctSlots(kFewIntervalSlots));
}

TEST(Counters, WaitingCountsReachEveryReader) {
  // Each reader gets an item with waiting counts and reads or changes it in one way, keeping the
  // model in step, so that the common check after it applies to all of them.
  struct Reader {
    const char* name;
    void (*read)(SlotModel& m);
  } readers[] = {
      {"read by slot",
       [](SlotModel& m) {
         for (uint32_t s = 0; s < INTERVAL_SLOTS; ++s) {
           EXPECT_EQ(IntervalHits(&m.item, s), m.hits[s]) << "slot " << s;
           EXPECT_EQ(IntervalUsers(&m.item, s), m.users[s]) << "slot " << s;
         }
       }},
      {"expanded", [](SlotModel& m) { m.ExpectSame("expanded"); }},
      {"merged into another item",
       [](SlotModel& m) {
         // The target starts with a count in slot 1 only, so the block and the waiting counts of
         // the source must both be added to it.
         SlotModel into;
         into.Count({1});
         AddItemIntervals(&into.item, &m.item);
         for (uint32_t s = 0; s < INTERVAL_SLOTS; ++s) {
           into.hits[s] += m.hits[s];
           into.users[s] += m.users[s];
         }
         into.ExpectSame("merged");
       }},
      {"stored",
       [](SlotModel& m) {
         NameTableCommonRecord record;
         ItemToCommonRecord(m.item, &record, true);
         EXPECT_EQ(memcmp(record.vxIntervalHits, m.hits, sizeof m.hits), 0);
         EXPECT_EQ(memcmp(record.vxIntervalUsers, m.users, sizeof m.users), 0);
       }},
      {"set, then counted again",
       [](SlotModel& m) {
         uint16_t slot = DistinctSlots(1)[0];
         // Slot 31 can have counts both in the block and in cells. Setting it replaces their sum,
         // so a waiting count added later would show: after the next two rounds it must hold 1 +
         // 64 = 65.
         SetIntervalHits(&m.item, slot, 1);
         m.hits[slot] = 1;
         CountUntilCellsWait(m);
         m.ExpectSame("set");
       }},
      {"freed, its memory counted into by the next item",
       [](SlotModel& m) {
         // Cells of the freed item must not be added later to memory that another item has taken
         // over; the next item makes a block at once to show it.
         ReleaseIntervals(&m.item);
         SlotModel next;
         next.Count(DistinctSlots(kFewIntervalSlots + 1));
         next.ExpectSame("next");
         // The released item reads as 0 in every slot, so the model is cleared for the check that
         // follows each reader.
         memset(m.hits, 0, sizeof m.hits);
         memset(m.users, 0, sizeof m.users);
       }},
  };
  for (const Reader& r : readers) {
    SCOPED_TRACE(r.name);
    SlotModel m;
    CountUntilCellsWait(m);
    ASSERT_TRUE(m.Dense());
    r.read(m);
    // Checked once more after the reader, because a read that adds waiting cells to the block must
    // do so exactly once.
    m.ExpectSame("after");
  }

  // Many items at once: their waiting cells outnumber the room for them.
  std::vector<SlotModel> many(64);
  for (int round = 0; round < 4; ++round)
    for (SlotModel& m : many) CountUntilCellsWait(m);
  for (size_t i = 0; i < many.size(); ++i) many[i].ExpectSame(("item " + std::to_string(i)).c_str());
}

// A block starts with 16-bit cells; a count that could pass 65,535 moves
// the item to a block of 32-bit cells first, and nothing is lost or wraps.
constexpr uint16_t kFullSlot = 3;  // none of DistinctSlots(kFewIntervalSlots)

// An item whose 16-bit block holds 65,535 hits and users in kFullSlot.
void LoadFullCell(SlotModel& m) {
  // Slots 1, 6, 11 and so on, one more than fit in the item, which forces a block. None of them is
  // kFullSlot, whose value is set next.
  for (uint32_t k = 0; k <= kFewIntervalSlots; ++k) m.hits[k * 5 + 1] = m.users[k * 5 + 1] = 1;
  m.hits[kFullSlot] = m.users[kFullSlot] = 65535;
  LoadIntervals(&m.item, m.hits, m.users);
}

bool Wide(const SlotModel& m) { return HasWideIntervalBlock(m.item.vxIntervals); }

// Four new slots beside a pending cell send the pending cells on their way
// into the block.
void SettlePending(SlotModel& m) { m.Count(DistinctSlots(kFewIntervalSlots)); }

// Each case starts at a full cell that still fits in 16 bits and raises a count past it in its own
// way. Values must be right at once, while the wider block is required only after the pending
// cells have been sent on.
TEST(Counters, FullSixteenBitCellWidensTheBlock) {
  struct Case {
    const char* name;
    void (*count)(SlotModel& m);
  } cases[] = {
      {"a hit",
       [](SlotModel& m) {
         // 65,535 + 1 = 65,536, the first value that a 16-bit cell would wrap to 0.
         CountIntervalHit(&m.item, kFullSlot);
         ++m.hits[kFullSlot];
       }},
      {"a user",
       [](SlotModel& m) {
         CountIntervalUser(&m.item, kFullSlot);
         ++m.users[kFullSlot];
       }},
      {"counts added",
       [](SlotModel& m) {
         // Slot 30 was empty, so this single addition passes 16 bits without the full cell being
         // involved.
         AddIntervalCounts(&m.item, 30, 70000, 1);
         m.hits[30] += 70000;
         m.users[30] += 1;
       }},
      {"a slot set past 16 bits",
       [](SlotModel& m) {
         SetIntervalUsers(&m.item, 9, 65536);
         m.users[9] = 65536;
       }},
      {"merged from a wide item",
       [](SlotModel& m) {
         SlotModel from;
         LoadFullCell(from);
         // Adds 4 hits to the full cell, giving 65,539, so the source is wide before the merge.
         // The target's slot then holds 65,535 + 65,539 = 131,074 hits.
         from.Count({kFullSlot});
         SettlePending(from);
         AddItemIntervals(&m.item, &from.item);
         for (uint32_t s = 0; s < INTERVAL_SLOTS; ++s) {
           m.hits[s] += from.hits[s];
           m.users[s] += from.users[s];
         }
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SlotModel m;
    LoadFullCell(m);
    ASSERT_TRUE(m.Dense());
    ASSERT_FALSE(Wide(m));
    c.count(m);
    m.ExpectSame("pending");
    SettlePending(m);
    EXPECT_TRUE(Wide(m));
    m.ExpectSame("settled");
    // Counts have to keep arriving properly after the move, not only survive the move itself.
    SettlePending(m);
    m.ExpectSame("counted on in the wide block");
  }
}

TEST(Counters, WidenedWhileItsCountsWait) {
  SlotModel m;
  CountUntilCellsWait(m);
  ASSERT_FALSE(Wide(m));
  // The fixture holds: some of the item's counts are not in its block yet.
  const IntervalCounters& c = m.item.vxIntervals;
  bool waiting = false;
  for (uint32_t s = 0; s < INTERVAL_SLOTS; ++s) {
    // Adds up what the item itself can show for a slot: its cell in the 16-bit block plus its
    // pending cells in use for that slot. If this falls short of the model, the rest is waiting
    // elsewhere.
    uint32_t seen = c.small[s].hits;
    for (unsigned i = 0; i < IntervalCellsInUse(c); ++i)
      if (c.slot[i] == s) seen += c.pending[i].hits;
    waiting |= seen != m.hits[s];
  }
  ASSERT_TRUE(waiting);

  const uint16_t slot = DistinctSlots(1)[0];
  // Slot 31 held 64 hits, some perhaps still waiting, so it must come to 65,600. Counts that were
  // waiting for the 16-bit block have to reach the block that replaces it.
  AddIntervalCounts(&m.item, slot, 65536, 65536);
  m.hits[slot] += 65536;
  m.users[slot] += 65536;
  SettlePending(m);
  ASSERT_TRUE(Wide(m));
  m.ExpectSame("widened");

  // Freed, its memory taken again by the next wide block.
  ReleaseIntervals(&m.item);
  EXPECT_FALSE(m.Dense());
  SlotModel next;
  LoadFullCell(next);
  // Four more hits on a full cell make 65,539, so this item needs a wide block as well and may get
  // the one just released; old counts in it would show in the comparison.
  next.Count({kFullSlot});
  SettlePending(next);
  EXPECT_TRUE(Wide(next));
  next.ExpectSame("next");
}

TEST(Counters, LoadedCountsTakeTheBlockTheyNeed) {
  const uint32_t full = 65535, over = 65536, most = 0xFFFFFFFFu;
  // Hits and users are tried apart, because either one above 65,535 is enough to need the wide
  // block. The last case loads the largest 32-bit count.
  struct Case {
    uint32_t hits, users;
    bool wide;
  } cases[] = {{full, full, false}, {over, 0, true}, {0, over, true}, {most, most, true}};
  for (const Case& k : cases) {
    std::string at = std::to_string(k.hits) + " hits " + std::to_string(k.users) + " users";
    SlotModel m;
    // Multiples of 3 from 0 up, each with a small count. Slot 31 is not among them, and there are
    // enough to need a block whatever slot 31 holds.
    for (uint32_t s = 0; s <= kFewIntervalSlots; ++s) m.hits[s * 3] = s + 1;
    m.hits[31] = k.hits;
    m.users[31] = k.users;
    LoadIntervals(&m.item, m.hits, m.users);
    EXPECT_EQ(Wide(m), k.wide) << at;
    m.ExpectSame(at.c_str());

    NameTableCommonRecord record;
    ItemToCommonRecord(m.item, &record, true);
    EXPECT_EQ(record.vxIntervalHits[31], k.hits) << at;
    EXPECT_EQ(record.vxIntervalUsers[31], k.users) << at;
    SlotModel back;
    // The model is filled directly and only the item goes through the record, so a count lost on
    // the way shows as a difference.
    memcpy(back.hits, m.hits, sizeof m.hits);
    memcpy(back.users, m.users, sizeof m.users);
    ItemFromCommonRecord(record, &back.item, true);
    back.ExpectSame(("back: " + at).c_str());
  }
}

// Many items counted in turn, the first few with large additions now and
// then: blocks widen while other items' counts wait, and every count stays
// where it was put.
TEST(Counters, ManyItemsWidenBesideEachOther) {
  std::vector<SlotModel> items(24);
  const size_t large = 8;
  uint32_t seed = 12345;
  // A generator with a fixed seed, so each run makes the same operations and a failure comes back
  // at the same step. The unsigned product wraps by design, and the low 8 bits are dropped because
  // they repeat soonest.
  auto next = [&seed](uint32_t below) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % below;
  };
  for (int op = 0; op < 20000; ++op) {
    size_t i = next(24);
    SlotModel& m = items[i];
    uint16_t slot = static_cast<uint16_t>(next(INTERVAL_SLOTS));
    // The first eight items get a large addition or a set value in about 2 of 40 turns. The others
    // go straight to the default and draw no number for the choice.
    switch (i < large ? next(40) : 2) {
      case 0: {
        uint32_t hits = next(9000), users = next(9000);
        AddIntervalCounts(&m.item, slot, hits, users);
        m.hits[slot] += hits;
        m.users[slot] += users;
        break;
      }
      case 1: {
        uint32_t hits = next(70000);
        SetIntervalHits(&m.item, slot, hits);
        m.hits[slot] = hits;
        break;
      }
      default: {
        uint32_t user = next(2);
        CountIntervalHitAndUser(&m.item, slot, user);
        ++m.hits[slot];
        m.users[slot] += user;
      }
    }
    // Looks at one item every thousand operations, which also mixes reads in among the counts
    // still waiting.
    if (op % 1000 == 999) m.ExpectSame(("op " + std::to_string(op)).c_str());
  }
  // Both forms were exercised: items counted a few hundred times keep
  // their 16-bit blocks.
  unsigned wide = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    items[i].ExpectSame(("item " + std::to_string(i)).c_str());
    EXPECT_TRUE(items[i].Dense()) << "item " << i;
    // Items from 8 on gain at most one hit per operation, and 20,000 operations in all cannot take
    // a slot past 65,535.
    if (i >= large) EXPECT_FALSE(Wide(items[i])) << "item " << i;
    wide += Wide(items[i]);
  }
  EXPECT_GT(wide, 0u);
}

// The first hit gives the item one counter for each server known at that moment. Servers added
// later get none, so index 2 is refused rather than written past the end, and the array neither
// grows nor moves.
TEST(Counters, ServerArrayIsSizedOnce) {
  ServerList* servers = ServerList_New();
  ServerList_AddServer(servers, "a", "c:\\a.log", "", "");
  ServerList_AddServer(servers, "b", "c:\\b.log", "", "");
  NameTable item{};
  CountServerHit(&item, 1, servers);
  ASSERT_NE(item.vxTopNames, nullptr);
  EXPECT_EQ(item.vxTopNamesCount, 2u);
  void* array = item.vxTopNames;

  ServerList_AddServer(servers, "c", "c:\\c.log", "", "");
  CountServerHit(&item, 1, servers);
  CountServerHit(&item, 0, servers);
  CountServerHit(&item, 2, servers);  // beyond the array sized at the first hit
  EXPECT_EQ(item.vxTopNames, array);
  EXPECT_EQ(item.vxTopNamesCount, 2u);
  auto* counts = static_cast<uint32_t*>(item.vxTopNames);
  EXPECT_EQ(counts[0], 1u);
  // The hits on server 1 before and after the third server was added both count.
  EXPECT_EQ(counts[1], 2u);
  // The item is a local and nothing frees it as part of a table, so its array is released here.
  free(item.vxTopNames);
  ServerList_Free(servers);
}

TEST(VisitorEntries, NumbersCountOncePerType) {
  NameTable visitor{};
  // The first number creates the array of 12 entries, one for each type, and returns 1 as added. A
  // number already in the list of that type returns 0 and changes nothing.
  ASSERT_EQ(AddVisitorTopName(nullptr, &visitor, TOPNAME_FORMS, 7), 1);
  ASSERT_EQ(visitor.vxTopNamesCount, 12u);
  auto* entries = static_cast<TopNameTable*>(visitor.vxTopNames);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(entries[i].size, 14u);
    EXPECT_EQ(entries[i].version, 769u);
  }
  EXPECT_EQ(AddVisitorTopName(nullptr, &visitor, TOPNAME_FORMS, 9), 1);
  EXPECT_EQ(AddVisitorTopName(nullptr, &visitor, TOPNAME_FORMS, 7), 0);
  ASSERT_EQ(entries[TOPNAME_FORMS].count, 2);
  EXPECT_EQ(entries[TOPNAME_FORMS].itemNumbers[0], 7);
  EXPECT_EQ(entries[TOPNAME_FORMS].itemNumbers[1], 9);
  // The same number on another type is another list.
  EXPECT_EQ(AddVisitorTopName(nullptr, &visitor, TOPNAME_DOCUMENTS, 7), 1);
  // The path entry holds 32-bit steps and is not filled here.
  EXPECT_EQ(AddVisitorTopName(nullptr, &visitor, VISITOR_PATH_ENTRY, 7), 0);
  // Calling it on a visitor that already has entries succeeds and keeps the array, so lists
  // gathered so far are not lost.
  EXPECT_EQ(InitTopNames(nullptr, &visitor), 1);
  EXPECT_EQ(visitor.vxTopNames, entries);
  FreeEntryArray(nullptr, &visitor);
  EXPECT_EQ(visitor.vxTopNames, nullptr);
  EXPECT_EQ(visitor.vxTopNamesCount, 0u);
}

// A visitor's entries live in the memory of the visitors table: numbers
// keep while their list grows past the rooms the table keeps (into the C
// heap), lists read from a file (C heap, exactly their count) are taken over
// when they grow, and the room of an ended visit serves the next visitor.
TEST(VisitorEntries, LiveInTheVisitorsTable) {
  LockedTables t;
  ASSERT_NE(t.tables, nullptr);
  auto* users = static_cast<SummaryTable*>(calloc(1, sizeof(SummaryTable)));
  // Hung on the block, the visitors table is freed along with it when the holder goes out of
  // scope, so the test does not free it.
  t.tables->Template.TopUsersPtr = users;
  for (const char* host : {"192.0.2.1", "192.0.2.2", "192.0.2.3"}) ASSERT_NE(InsertTopItem(users, host), 0u);
  NameTable* first = users->ItemArray[0];
  for (uint32_t n = 0; n < 600; ++n) {
    ASSERT_EQ(AddVisitorTopName(t.tables, first, TOPNAME_DOCUMENTS, 1000 + n), 1);
    // Looked up anew in each round, and the whole list is compared each time, because growth may
    // move the numbers and a bad move could lose early ones while the newest looks right.
    const TopNameTable& entry = static_cast<TopNameTable*>(first->vxTopNames)[TOPNAME_DOCUMENTS];
    ASSERT_EQ(entry.count, n + 1);
    for (uint32_t k = 0; k <= n; ++k) ASSERT_EQ(entry.itemNumbers[k], 1000 + k) << n;
  }
  EXPECT_EQ(AddVisitorTopName(t.tables, first, TOPNAME_DOCUMENTS, 1000), 0);

  NameTable* second = users->ItemArray[1];
  ASSERT_EQ(InitTopNames(t.tables, second), 1);
  auto* entries = static_cast<TopNameTable*>(second->vxTopNames);
  TopNameTable& forms = entries[TOPNAME_FORMS];
  // Exactly three numbers with nothing to spare, as a loaded list would have, so adding a fourth
  // must first move them to larger room.
  forms.itemNumbers = static_cast<uint16_t*>(malloc(3 * sizeof(uint16_t)));
  for (uint16_t k = 0; k < 3; ++k) forms.itemNumbers[k] = static_cast<uint16_t>(5 + k);
  forms.count = 3;
  TopNameTable& path = entries[VISITOR_PATH_ENTRY];
  path.pathSteps = static_cast<uint32_t*>(malloc(sizeof(uint32_t)));
  // The kind of a step is in the upper 16 bits and the item number in the lower: 0x10002 is item 2
  // of kind 1. A document step has kind 0, so item 3 is stored as plain 3.
  path.pathSteps[0] = 0x10002;
  path.count = 1;
  ASSERT_EQ(AddVisitorTopName(t.tables, second, TOPNAME_FORMS, 8), 1);
  ASSERT_EQ(AppendPathStep(t.tables, &path.count, &path.pathSteps, 3, PATH_KIND_DOCUMENT), 1);
  EXPECT_EQ(std::vector<uint16_t>(forms.itemNumbers, forms.itemNumbers + forms.count),
            (std::vector<uint16_t>{5, 6, 7, 8}));
  EXPECT_EQ(std::vector<uint32_t>(path.pathSteps, path.pathSteps + path.count),
            (std::vector<uint32_t>{0x10002, 3}));

  // Kept only for comparing addresses; the memory is given back in the next step.
  void* ended = first->vxTopNames;
  FreeItemTopNames(users, 0);
  EXPECT_EQ(first->vxTopNames, nullptr);
  NameTable* third = users->ItemArray[2];
  ASSERT_EQ(AddVisitorTopName(t.tables, third, TOPNAME_DIRECTORIES, 4), 1);
  EXPECT_EQ(third->vxTopNames, ended);
  const auto* fresh = static_cast<TopNameTable*>(third->vxTopNames);
  for (int i = 0; i < VISITOR_TOP_NAMES; ++i) {
    // The reused room still held the first visitor's 600 numbers, so sizes and counts must be set
    // afresh: only the type just added may show a number.
    EXPECT_EQ(fresh[i].size, 14u);
    EXPECT_EQ(fresh[i].count, i == TOPNAME_DIRECTORIES ? 1 : 0) << i;
  }
}

TEST(VisitorEntries, PathKeepsSixStepsWithoutRepeats) {
  // The list starts as a null pointer with count 0, and the function allocates and grows it
  // through the two addresses. Without a table the steps are on the C heap, so the test frees
  // them.
  uint16_t count = 0;
  uint32_t* steps = nullptr;
  EXPECT_EQ(AppendPathStep(nullptr, &count, &steps, 4, PATH_KIND_DOCUMENT), 1);
  EXPECT_EQ(AppendPathStep(nullptr, &count, &steps, 4, PATH_KIND_DOCUMENT), 0);  // same as the last
  EXPECT_EQ(AppendPathStep(nullptr, &count, &steps, 4, PATH_KIND_FORM), 1);      // other kind
  EXPECT_EQ(AppendPathStep(nullptr, &count, &steps, 5, PATH_KIND_DOCUMENT), 1);
  EXPECT_EQ(AppendPathStep(nullptr, &count, &steps, 4, PATH_KIND_DOCUMENT), 1);  // earlier, not last
  EXPECT_EQ(AppendPathStep(nullptr, &count, &steps, 6, PATH_KIND_DOCUMENT), 1);
  EXPECT_EQ(AppendPathStep(nullptr, &count, &steps, 7, PATH_KIND_DOCUMENT), 1);
  EXPECT_EQ(AppendPathStep(nullptr, &count, &steps, 8, PATH_KIND_DOCUMENT), 0);  // a seventh
  ASSERT_EQ(count, 6);
  std::vector<uint32_t> got(steps, steps + count);
  // The second step is the form, 0x10000 + 4. Item 4 appears again as the fourth step, because
  // only the step directly before is compared.
  EXPECT_EQ(got, (std::vector<uint32_t>{4, 0x10004, 5, 4, 6, 7}));
  free(steps);
}

TEST(AnalysisTables, FreeingABlockWithoutTables) {
  // Both calls accept a null handle, as a caller has after a failed allocation.
  FreeAnalysisTables(nullptr);
  TouchGlobalBlock(nullptr);
  HGLOBAL handle = AllocAnalysisTables();
  ASSERT_NE(handle, nullptr);
  TouchGlobalBlock(handle);
  FreeAnalysisTables(handle);
}

// Fills the block with one of each kind of thing that it owns, then frees it. The top-names
// pointer means something different by section, so items are placed in the sections that match
// their arrays.
TEST(AnalysisTables, FreeingReleasesEverythingHungOnTheBlock) {
  vxtest::TempFolder dir;
  std::string templatePath = dir.write("work.tpl", "[TopDocuments]\r\n");
  std::string companyPath = dir.file("COMPANY.SML");
  HANDLE company = CreateFileA(companyPath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                               CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(company, INVALID_HANDLE_VALUE);

  HGLOBAL handle = AllocAnalysisTables();
  auto* tables = static_cast<AnalysisTables*>(GlobalLock(handle));
  strcpy(tables->TemplatePath, templatePath.c_str());
  tables->CompanyFile = company;
  tables->USDomainsCount = 2;
  // Two places with one text, so the freeing loop has to cope with a null entry inside the counted
  // range.
  tables->USDomains = static_cast<char**>(calloc(2, sizeof(char*)));
  tables->USDomains[0] = Dup("com");  // entry 1 stays null
  tables->SuffixCount = 1;
  // Keys and names are two arrays of the same length that share one count.
  tables->SuffixKeys = static_cast<char**>(calloc(1, sizeof(char*)));
  tables->SuffixNames = static_cast<char**>(calloc(1, sizeof(char*)));
  tables->SuffixKeys[0] = Dup("gov");
  tables->SuffixNames[0] = Dup("Government");
  tables->IntranetCount = 1;
  tables->Intranet = static_cast<IntranetEntry**>(calloc(1, sizeof(IntranetEntry*)));
  tables->Intranet[0] = static_cast<IntranetEntry*>(calloc(1, sizeof(IntranetEntry)));
  tables->Intranet[0]->name = Dup("Head office");
  tables->Intranet[0]->labels = Dup("intra");
  FilterStringToStruct("index.html default.htm", &tables->DefaultPages, 1);

  TemplateTable& summary = tables->Template;
  summary.TopTablesCount = REPORT_SECTION_COUNT;
  summary.TopTablesPtr = static_cast<SummaryTable*>(calloc(REPORT_SECTION_COUNT, sizeof(SummaryTable)));
  ServerList* servers = ServerList_NewWithOnePath(LOGPROTOCOL_FILE, "c:\\a.log");
  NameTable* country = NewItem("France");
  CountServerHit(country, 0, servers);
  GiveOneItem(&summary.TopTablesPtr[SECTION_TopCountries], country);
  NameTable* server = NewItem("LocalMachine");
  // A row of the bandwidth section keeps 32 doubles here, one plain allocation with no pointers
  // inside.
  server->vxTopNames = calloc(32, sizeof(double));
  server->vxTopNamesCount = 32;
  GiveOneItem(&summary.TopTablesPtr[SECTION_TopBandwidth], server);
  NameTable* word = NewItem("vexlane");
  // A search row keeps an array of pointers, each to a detail with its own text, so three levels
  // have to be released: text, detail and array.
  auto** details = static_cast<SearchDetail**>(calloc(1, sizeof(SearchDetail*)));
  details[0] = static_cast<SearchDetail*>(calloc(1, sizeof(SearchDetail)));
  details[0]->Text = Dup("Finder");
  word->vxTopNames = details;
  word->vxTopNamesCount = 1;
  GiveOneItem(&summary.TopTablesPtr[SECTION_TopSearchEngines], word);
  summary.TopUsersPtr = static_cast<SummaryTable*>(calloc(1, sizeof(SummaryTable)));
  NameTable* visitor = NewItem("192.0.2.7");
  AddVisitorTopName(tables, visitor, TOPNAME_DOCUMENTS, 3);
  GiveOneItem(summary.TopUsersPtr, visitor);

  // The lock is given up before the block is freed, and the pointer into it must not be used after
  // this.
  GlobalUnlock(handle);
  FreeAnalysisTables(handle);
  // The block only used the server list to size the counters; the list belongs to the test.
  ServerList_Free(servers);

  // Two effects can be seen from outside: the template file named in the block is deleted, and the
  // company file's handle is closed, so asking for its information fails.
  EXPECT_EQ(GetFileAttributesA(templatePath.c_str()), INVALID_FILE_ATTRIBUTES);
  DWORD flags;
  EXPECT_FALSE(GetHandleInformation(company, &flags)) << "company-name file left open";
}

// Items and labels live in the table's own memory; a label an item drops
// serves a later one, and a caller's own label or item in the same table is
// freed on its own.
TEST(TableMemory, DroppedLabelsServeLaterOnesAndCallersMemoryIsFreedApart) {
  SummaryTable table{};
  std::vector<std::string> labels;
  for (int i = 0; i < 400; ++i) {
    char label[16];
    snprintf(label, sizeof label, "host%03d", i);
    labels.push_back(label);
    // The result is the row's position plus one, which leaves 0 free to mean that nothing was
    // inserted.
    ASSERT_EQ(InsertTopItem(&table, label), static_cast<uint32_t>(i + 1));
  }
  // Renaming through the alternative label drops every other first label.
  for (int i = 0; i < 400; i += 2) {
    char alt[16];
    snprintf(alt, sizeof alt, "name%03d", i);
    // Finds the row by its old label and gives it the alternative one. The row number stays the
    // same, and the room of the old label becomes free for later labels.
    ASSERT_EQ(InsertTopItemEx(0, nullptr, nullptr, &table, labels[i].c_str(), alt, 0, 0, 0, 0),
              static_cast<uint32_t>(i + 1));
    labels[i] = alt;
  }
  for (int i = 0; i < 200; ++i) {
    char label[16];
    snprintf(label, sizeof label, "late%03d", i);
    labels.push_back(label);
    // These labels have 7 characters like the 200 dropped ones, so both take 8 bytes and the freed
    // rooms fit them.
    ASSERT_EQ(InsertTopItem(&table, label), static_cast<uint32_t>(401 + i));
  }
  // A caller's own label and item among the table's.
  NameTable* own = table.ItemArray[5];
  own->vxString = Dup(labels[5].c_str());
  // The item is copied field by field to the C heap and then given a label of its own, so the copy
  // and the item left in the table do not share one label.
  auto* copy = static_cast<NameTable*>(malloc(sizeof(NameTable)));
  *copy = *table.ItemArray[7];
  copy->vxString = Dup(labels[7].c_str());
  table.ItemArray[7] = copy;
  UpdateSortIndex(&table);
  FreeTopListIndex(&table);
  for (size_t i = 0; i < labels.size(); ++i) {
    ASSERT_STREQ(table.ItemArray[i]->vxString, labels[i].c_str()) << i;
    // Each label must lead to its old row, whether it was renamed, placed in a reused room or
    // replaced by the caller. A lookup that missed would add a row and raise the count above 400 +
    // 200 = 600.
    EXPECT_EQ(InsertTopItem(&table, labels[i].c_str()), static_cast<uint32_t>(i + 1)) << labels[i];
  }
  EXPECT_EQ(table.vxCount, 600u);
  FreeSummaryTableItems(&table);
  EXPECT_EQ(table.ItemArray, nullptr);
  EXPECT_EQ(table.Memory, nullptr);
}

// Labels and detail arrays share the table's blocks: a label takes its
// length + 1 in steps of 4 (at least 8), an array steps of 8 starting on 8.
// A dropped label serves only a later label of its size, never an array,
// and no two live rooms overlap.
TEST(TableMemory, LabelAndDetailRoomsKeepTheirSizesApart) {
  SummaryTable table{};
  constexpr size_t kLengths = 40;
  auto text = [](size_t length) { return std::string(length, static_cast<char>('a' + length % 26)); };
  std::vector<char*> labels;
  for (size_t length = 0; length < kLengths; ++length) {
    labels.push_back(CopyTableLabel(&table, text(length).c_str()));
    ASSERT_NE(labels.back(), nullptr);
  }
  for (size_t length = 0; length + 1 < kLengths; ++length) {
    // Length + 1 rounded up to a multiple of 4 and at least 8: length 0 takes 8 bytes, length 7
    // takes 8 and length 8 takes 12. The check holds because fresh labels are placed one after
    // another.
    const size_t room = std::max<size_t>((length + 4) / 4 * 4, 8);
    EXPECT_EQ(static_cast<size_t>(labels[length + 1] - labels[length]), room) << "label of length " << length;
  }
  std::vector<std::pair<unsigned char*, size_t>> arrays;
  auto newArray = [&](size_t bytes) {
    auto* room = static_cast<unsigned char*>(NewDetailRoom(&table, bytes));
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(room) % 8, 0u) << bytes << "-byte array";
    // Each array gets its own byte value from 0x80 up, apart from the letters of the labels, so an
    // overlap with another array or a label shows at the end. The 80 arrays reach 0xCF, so no
    // value repeats.
    memset(room, static_cast<int>(0x80 + arrays.size()), bytes);
    arrays.emplace_back(room, bytes);
  };
  for (size_t length = 0; length < kLengths; ++length) {
    // The label's room is free while the array is made, which gives the array a chance to take it,
    // and then a label of the same length is placed again.
    ReleaseTableLabel(&table, labels[length]);
    newArray(length % 3 ? 12 : 4);  // arrays between labels, after rooms ending off 8
    labels[length] = CopyTableLabel(&table, text(length).c_str());
    ASSERT_NE(labels[length], nullptr);
  }
  // Keeps the addresses before all labels are released, to tell reused rooms from new ones later.
  std::vector<char*> dropped(labels);
  for (char* label : labels) ReleaseTableLabel(&table, label);
  for (size_t bytes = 1; bytes <= kLengths; ++bytes) newArray(bytes);
  for (const auto& array : arrays)
    EXPECT_EQ(std::count(dropped.begin(), dropped.end(), reinterpret_cast<char*>(array.first)), 0);
  // Longest first, so each length must find a room of its own size again; exactly one match means
  // the room came from the dropped ones and no address was listed twice.
  for (size_t length = kLengths; length-- > 0;) {
    labels[length] = CopyTableLabel(&table, text(length).c_str());
    EXPECT_EQ(std::count(dropped.begin(), dropped.end(), labels[length]), 1) << "label of length " << length;
  }
  // Contents are compared only after everything is placed, so a later write into an earlier room
  // is caught too.
  for (size_t length = 0; length < kLengths; ++length) EXPECT_EQ(labels[length], text(length)) << length;
  for (size_t i = 0; i < arrays.size(); ++i) {
    auto [room, bytes] = arrays[i];
    EXPECT_EQ(std::count(room, room + bytes, static_cast<unsigned char>(0x80 + i)), static_cast<ptrdiff_t>(bytes)) << i;
  }
  FreeTableItems(&table);
}

// A new table's items are all zero, whether their blocks are new or were left, scribbled over, by a freed table, and
// after the run's end gave the blocks back, also while another table still
// held its own.
TEST(TableMemory, ItemsOnBlocksAFreedTableLeftComeZeroed) {
  constexpr int kItems = 1500;  // several blocks
  NameTable zero{};
  SummaryTable held{};
  for (int pass = 0; pass < 5; ++pass) {
    // Passes 0 and 1 run before any release, pass 1 on blocks that pass 0 left behind. Pass 2
    // starts after a release, pass 3 takes one item for the held table, and pass 4 releases while
    // that table still has its block.
    if (pass == 2 || pass == 4) TableBlocks_Release();
    if (pass == 3) {
      ASSERT_NE(NewTableItem(&held), nullptr);
    }
    SummaryTable table{};
    for (int i = 0; i < kItems; ++i) {
      NameTable* item = NewTableItem(&table);
      ASSERT_NE(item, nullptr);
      ASSERT_EQ(memcmp(item, &zero, sizeof zero), 0) << "pass " << pass << " item " << i;
      // Leaves garbage for the next pass to find. The label is then set to null so that freeing
      // the table does not follow a made-up pointer.
      memset(item, 0xA5, sizeof(NameTable));
      item->vxString = nullptr;
      memset(&item->vxIntervals, 0, sizeof item->vxIntervals);  // no counter block to free
    }
    FreeTableItems(&table);
  }
  FreeTableItems(&held);
}

TEST(AnalysisTables, SettingsListsLeaveCountsAtZero) {
  AnalysisTables tables{};
  tables.FetchTitleTypesCount = 1;
  tables.FetchTitleTypes = static_cast<char**>(calloc(1, sizeof(char*)));
  tables.FetchTitleTypes[0] = Dup("htm");
  tables.AdViewCount = 1;
  tables.AdViews = static_cast<AdViewEntry**>(calloc(1, sizeof(AdViewEntry*)));
  tables.AdViews[0] = static_cast<AdViewEntry*>(calloc(1, sizeof(AdViewEntry)));
  strcpy(tables.TemplatePath, "c:\\no\\such\\template.tpl");
  // Each freed list leaves a null pointer and a count of 0, so the settings can be filled again
  // and a second freeing finds nothing to release.
  FreeAnalysisSettingsLists(&tables, 0);
  EXPECT_EQ(tables.FetchTitleTypes, nullptr);
  EXPECT_EQ(tables.FetchTitleTypesCount, 0);
  EXPECT_EQ(tables.AdViews, nullptr);
  EXPECT_EQ(tables.AdViewCount, 0);
  EXPECT_STREQ(tables.TemplatePath, "c:\\no\\such\\template.tpl");  // kept without the flag
  // No file was opened here, yet the handle ends as the invalid value, which marks it as closed.
  EXPECT_EQ(tables.CompanyFile, INVALID_HANDLE_VALUE);
}

TEST(ReportSections, FortyFiveNamedSectionsInTheirInitialState) {
  static_assert(REPORT_SECTION_COUNT == 45);
  const RunContext run;  // each run starts from this state
  struct {
    int number;
    const char* name;
  } names[] = {{0, "TopWeekdays"},       {9, "TopCompanies"},       {16, "TopVisitors"},
               {20, "GeneralStats"},     {23, "TopReferingSites"},  {28, "ObsoleteTopPaths"},
               {37, "TopBandwidth"},     {41, "Top404Errors"},      {44, "TopSearchPhraseEngines"}};
  // Section numbers index the array directly, so a name out of place would mean that results are
  // shown under another section.
  for (const auto& n : names) EXPECT_STREQ(run.sections[n.number].Name, n.name);
  for (int i = 0; i < REPORT_SECTION_COUNT; ++i) {
    const ReportSection& s = run.sections[i];
    // Only sections 20 to 22 start selected; the others wait to be chosen. All of them start
    // marked empty with a top count of 0.
    EXPECT_EQ(s.Selected, (i >= 20 && i <= 22) ? 1u : 0u) << s.Name;
    EXPECT_EQ(s.Empty, 1u) << s.Name;
    EXPECT_EQ(s.RowCount, 0);
    EXPECT_EQ(s.Unused, 0);
    EXPECT_EQ(s.TopCount, 0u);
  }
}

}  // namespace
