// Merging a stored day into a real-time report: summary, interval slots,
// section items by label, and the path labels of TopPaths.
//
// Tables kept with a time-out are stored with their free lists, so a live
// item may have a number at or beyond vxCount: every merge walks all
// vxCount + DeleteCount items and skips the deleted ones.
#include "day_merge.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "analysis_tables_report.h"
#include "folders.h"
#include "progress_hub.h"
#include "report_intervals.h"
#include "report_sections.h"
#include "run_context.h"
#include "search_engines.h"
#include "table_memory.h"
#include "top_lists.h"
#include "visit_book.h"

namespace {

const uint16_t kIntervalKindMonths = 17;    // 12 month slots
const uint16_t kIntervalKindTwoYears = 18;  // 24 month slots
const uint32_t kHoursPerDay = 24;
// A group with this bit set already holds a report number, so RemapPathLabels passes over it and
// ClearPathMarks knows which groups to restore to plain form.
const uint32_t kStepMarked = 0x80000000u;
const uint32_t kStepForm = 0x10000u;
// "%08x" of a 32-bit value is exactly eight digits, so a group can be overwritten in place without
// moving the groups after it.
const size_t kGroupWidth = 8;

MonthSlotFinder g_twelve = nullptr;
MonthSlotFinder g_twentyFour = nullptr;

uint32_t ModuleIniNumber(const char* key, int fallback) {
  char path[MAX_PATH];
  GetModuleIniPath(path);
  return static_cast<uint32_t>(GetPrivateProfileIntA("Defaults", key, fallback, path));
}

// Deleted items still occupy numbers, so both counts are added, in 64 bits so that the sum cannot
// wrap. The result is capped at ChunkSize: vxCount 90 with DeleteCount 20 and ChunkSize 100 gives
// 100. A table without an item array gives 0, which makes the loops over it do nothing.
uint32_t ItemsInUse(const SummaryTable* table) {
  uint64_t used = uint64_t{table->vxCount} + table->DeleteCount;
  if (!table->ItemArray) return 0;
  return static_cast<uint32_t>(used < table->ChunkSize ? used : table->ChunkSize);
}

// Answers null alike for a number out of range, an empty place and a deleted item, so callers need
// only one test. Numbers here count from 0.
NameTable* LiveItem(const SummaryTable* table, uint32_t number) {
  if (number >= ItemsInUse(table)) return nullptr;
  NameTable* item = table->ItemArray[number];
  return item && !item->vxDeleted ? item : nullptr;
}

// Rounds up: 3600 seconds give 1, 5400 give 2, and a length of 0 gives 0.
uint32_t HoursPerInterval(const AnalysisTables* tables) { return (tables->IntervalLength + 3599) / 3600; }

// The interval arrays hold INTERVAL_SLOTS entries, so a report with a larger IntervalCount is
// still cut off there.
uint32_t SlotCount(const AnalysisTables* tables) {
  return tables->IntervalCount < INTERVAL_SLOTS ? tables->IntervalCount : INTERVAL_SLOTS;
}

// What earlier days have merged stays in the section's table; only the run's flags change.
void TurnSectionOff(RunContext& run, uint32_t section) {
  run.sections[section].Selected = 0;
  run.sections[section].Empty = 1;
}

// Hours of the day in report slots: calls add(slot, hour) for each hour
// from h0 until a slot falls beyond the report.
template <class Add>
void ForEachHourSlot(const AnalysisTables* report, uint32_t dayNumber, uint32_t h0, uint32_t firstHour,
                     uint32_t dayTime, Add add) {
  uint32_t hours = HoursPerInterval(report);
  for (uint32_t h = h0; h < kHoursPerDay; ++h) {
    // The slot is reckoned from the first hour merged, while h itself still indexes the day's own
    // arrays. With h0 = 5 on day 0 of an hourly report, hour 5 goes to slot 0.
    uint32_t slot = GetIntervalSlot(report, hours, dayNumber, h - h0, firstHour, dayTime);
    // Stopping at the first slot too far is enough: hourly slots rise with h, and for longer
    // intervals the slot is the same for the whole day.
    if (slot >= SlotCount(report)) break;
    add(slot, h);
  }
}

void MergeSearchDetails(NameTable* reportItem, const NameTable* dayItem) {
  if (!dayItem->vxTopNames) return;
  // vxTopNames is untyped and the section decides what it points to: SearchDetail pointers here,
  // uint32_t counts in MergeServerCounts, doubles in MergeBandwidth. Calling the wrong helper for
  // a section would misread the memory.
  auto* const* details = static_cast<SearchDetail* const*>(dayItem->vxTopNames);
  for (uint32_t i = 0; i < dayItem->vxTopNamesCount; ++i) {
    const SearchDetail* detail = details[i];
    if (!detail || !detail->Text) continue;
    SearchDetail* into = FindOrAddSearchDetail(&reportItem->vxTopNamesCount, &reportItem->vxTopNames, detail->Text);
    // A detail that could not be added is dropped, and the remaining ones are still merged.
    if (!into) continue;
    into->Hits += detail->Hits;
    into->Sessions += detail->Sessions;
  }
}

// Writes *value only when all eight characters are hex digits of either case. A label that ends
// early fails at its NUL, so nothing past the end is read.
bool ParseGroup(const char* text, uint32_t* value) {
  uint32_t v = 0;
  for (size_t i = 0; i < kGroupWidth; ++i) {
    char c = text[i];
    uint32_t digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return false;
    // Eight digits of four bits fill the 32 bits exactly. "00010005" becomes 0x10005, which is
    // form item 5.
    v = v << 4 | digit;
  }
  *value = v;
  return true;
}

// Formats into a local buffer first, because snprintf also writes a NUL, which would cut the label
// off at the start of the next group.
void WriteGroup(char* text, uint32_t value) {
  char group[kGroupWidth + 1];
  snprintf(group, sizeof group, "%08x", static_cast<unsigned>(value));
  memcpy(text, group, kGroupWidth);
}

}  // namespace

// Either finder may be null; GetIntervalSlot then falls through to its hour and day rules for that
// kind.
void DayMerge_SetMonthSlotFinders(MonthSlotFinder twelve, MonthSlotFinder twentyFour) {
  g_twelve = twelve;
  g_twentyFour = twentyFour;
}

// A length of 5400 becomes 7200 and the answer is 2. Whole hours are left alone, so calling it
// again for each merged day changes nothing.
uint32_t RoundIntervalToHours(AnalysisTables* tables) {
  uint32_t hours = HoursPerInterval(tables);
  if (tables->IntervalLength % 3600 != 0) tables->IntervalLength = hours * 3600;
  return hours;
}

uint32_t GetIntervalSlot(const AnalysisTables* report, uint32_t hours, uint32_t dayNumber, uint32_t hourOffset,
                         uint32_t firstHour, uint32_t dayTime) {
  // The finder is given only the day's time, so all hours of a day share one month slot.
  if (report->IntervalKind == kIntervalKindMonths && g_twelve) return g_twelve(dayTime);
  if (report->IntervalKind == kIntervalKindTwoYears && g_twentyFour) return g_twentyFour(dayTime);
  if (hours == 1) {
    // Day 0 starts at the report's first hour; later days follow on.
    if (dayNumber == 0) return hourOffset;
    // With firstHour 5, day 0 fills slots 0 to 18 for hours 5 to 23, and hour 0 of day 1 gets 0 +
    // 24 - 5 = 19, the next one.
    return hourOffset + dayNumber * kHoursPerDay - firstHour;
  }
  uint32_t daysPerSlot = hours / kHoursPerDay;
  // A 168-hour interval is 7 days, so day 9 falls in slot 1. Intervals of 2 to 23 hours divide to
  // 0 above; 1 takes its place to avoid dividing by zero, giving each day a slot of its own.
  return dayNumber / (daysPerSlot ? daysPerSlot : 1);
}

void GetIntervalOffset(const AnalysisTables* tables, const AnalysisTables* other, uint32_t* count) {
  if (!count) return;
  *count = 24;
  for (uint32_t n = 1; n <= 24; ++n) {
    // Added in 64 bits, so a late base plus 24 long intervals cannot wrap. With other's base 0,
    // length 3600 and tables' base 7200, n = 2 is the first to reach it and the count is 1.
    uint64_t end = uint64_t{other->IntervalBase} + uint64_t{n} * other->IntervalLength;
    if (end >= tables->IntervalBase) {
      *count = n - 1;
      return;
    }
  }
}

// The counts are matched by position, not by name, which is why both arrays must have the same
// length before they are added.
void MergeServerCounts(NameTable* reportItem, const NameTable* dayItem) {
  if (!dayItem->vxTopNames || !dayItem->vxTopNamesCount) return;
  if (!reportItem->vxTopNames) {
    // Zeroed memory lets the loop below serve the first day as well: adding to zeros is a copy.
    reportItem->vxTopNames = calloc(dayItem->vxTopNamesCount, sizeof(uint32_t));
    if (!reportItem->vxTopNames) return;
    reportItem->vxTopNamesCount = dayItem->vxTopNamesCount;
  }
  // Days counted against a different server list do not add up.
  if (reportItem->vxTopNamesCount != dayItem->vxTopNamesCount) return;
  auto* into = static_cast<uint32_t*>(reportItem->vxTopNames);
  auto* from = static_cast<const uint32_t*>(dayItem->vxTopNames);
  for (uint32_t i = 0; i < dayItem->vxTopNamesCount; ++i) into[i] += from[i];
}

void MergeBandwidth(NameTable* reportItem, const NameTable* dayItem, uint32_t reportSlot, uint32_t daySlot) {
  if (!dayItem->vxTopNames) return;
  if (!reportItem->vxTopNames) {
    // Sized for every report slot rather than by the day's count, because a later day's hours land
    // in slots far beyond the day's own 24.
    reportItem->vxTopNames = calloc(INTERVAL_SLOTS, sizeof(double));
    if (!reportItem->vxTopNames) return;
    reportItem->vxTopNamesCount = dayItem->vxTopNamesCount;
  }
  // The day's array may be shorter than INTERVAL_SLOTS, so daySlot is checked against its stored
  // count too.
  if (reportSlot >= INTERVAL_SLOTS || daySlot >= INTERVAL_SLOTS || daySlot >= dayItem->vxTopNamesCount) return;
  static_cast<double*>(reportItem->vxTopNames)[reportSlot] += static_cast<const double*>(dayItem->vxTopNames)[daySlot];
}

void MergeKeywordDetails(NameTable* reportItem, const NameTable* dayItem) { MergeSearchDetails(reportItem, dayItem); }

void MergeEngineDetails(NameTable* reportItem, const NameTable* dayItem) { MergeSearchDetails(reportItem, dayItem); }

// `details`: both items have visit fields (TableItemsHaveDetails).
void MergeItemCounts(AnalysisTables* report, NameTable* reportItem, const NameTable* dayItem, uint32_t dayNumber,
                     uint32_t h0, uint32_t firstHour, uint32_t dayTime, uint32_t section, bool details) {
  ForEachHourSlot(report, dayNumber, h0, firstHour, dayTime, [&](uint32_t slot, uint32_t h) {
    AddIntervalCounts(reportItem, slot, IntervalHits(dayItem, h), IntervalUsers(dayItem, h));
    if (section == SECTION_TopBandwidth) MergeBandwidth(reportItem, dayItem, slot, h);
  });
  reportItem->vxTotalByHits += dayItem->vxTotalByHits;
  reportItem->vxTotalByUsers += dayItem->vxTotalByUsers;
  if (details) {
    reportItem->vxTimeOnPages += dayItem->vxTimeOnPages;
    reportItem->vxTimeOnPagesCount += dayItem->vxTimeOnPagesCount;
  }
  reportItem->vxNonCachedTotalByHits += dayItem->vxNonCachedTotalByHits;
  reportItem->vxTotalBytes += dayItem->vxTotalBytes;
}

void MergeTable(AnalysisTables* report, SummaryTable* reportTable, SummaryTable* dayTable, uint32_t dayNumber,
                uint32_t h0, uint32_t firstHour, uint32_t dayTime, uint32_t section) {
  uint32_t used = ItemsInUse(dayTable);
  // The larger item fields are read from one table and written to the other, so both must have
  // them; one check per table pair covers all its items.
  const bool details = TableItemsHaveDetails(reportTable) && TableItemsHaveDetails(dayTable);
  for (uint32_t n = 0; n < used; ++n) {
    NameTable* dayItem = LiveItem(dayTable, n);
    if (!dayItem || !dayItem->vxString) continue;
    // The number returned counts from 1 so that 0 can mean failure; the array index is one less.
    uint32_t number = InsertTopItem(reportTable, dayItem->vxString);
    if (!number) return;  // out of memory: this table stays as far as it got
    NameTable* reportItem = reportTable->ItemArray[number - 1];
    MergeItemCounts(report, reportItem, dayItem, dayNumber, h0, firstHour, dayTime, section, details);
    if (!details) continue;
    // Bandwidth has no case here because its values go in hour by hour within MergeItemCounts. A
    // new section that keeps its own vxTopNames list needs a case that matches the list's type.
    switch (section) {
      case SECTION_TopCountries:
      case SECTION_TopServerErrors:
      case SECTION_TopClientErrors:
      case SECTION_Top404Errors:
        MergeServerCounts(reportItem, dayItem);
        break;
      case SECTION_TopSearchEngines:
      case SECTION_TopSearchKeyPhrases:
        MergeEngineDetails(reportItem, dayItem);
        break;
      case SECTION_TopSearchKeywords:
      case SECTION_TopSearchPhraseEngines:
        MergeKeywordDetails(reportItem, dayItem);
        break;
      default:
        break;
    }
  }
}

// A top item and its active twin share a label; both land on the same
// report item, which is what folding them first would give.
void MergeTopTable(AnalysisTables* report, SummaryTable* reportTable, SummaryTable* dayTable, uint32_t dayNumber,
                   uint32_t h0, uint32_t firstHour, uint32_t dayTime, uint32_t section) {
  WebTableOwner owner(report);
  // A table holding only deleted items has already been set up, so DeleteCount is tested as well
  // as vxCount. A CachedTime of 0 is replaced by 1800.
  if (reportTable->vxCount == 0 && reportTable->DeleteCount == 0 &&
      !InitSummaryTableItems(&owner, reportTable, report->CachedTime ? report->CachedTime : 1800))
    return;
  uint32_t used = ItemsInUse(dayTable);
  const bool details = TableItemsHaveDetails(reportTable) && TableItemsHaveDetails(dayTable);
  for (uint32_t n = 0; n < used; ++n) {
    NameTable* dayItem = LiveItem(dayTable, n);
    if (!dayItem || !dayItem->vxString || dayItem->vxOverflow) continue;
    uint32_t number = InsertTopItem(reportTable, dayItem->vxString);
    if (!number) return;
    MergeItemCounts(report, reportTable->ItemArray[number - 1], dayItem, dayNumber, h0, firstHour, dayTime, section,
                    details);
  }
}

// Replacing 0x10003 by number 5 with form set writes "80010005". The mark keeps that group from
// matching a later call for an unmarked old value of 0x10005. Only the low 16 bits of newNumber
// fit in a step.
void ReplacePathStep(SummaryTable* paths, uint32_t fromItem, uint32_t oldValue, uint32_t newNumber, int form) {
  uint32_t value = (newNumber & 0xFFFF) | kStepMarked | (form ? kStepForm : 0);
  uint32_t used = ItemsInUse(paths);
  for (uint32_t n = fromItem; n < used; ++n) {
    NameTable* item = LiveItem(paths, n);
    if (!item || !item->vxString) continue;
    size_t groups = strlen(item->vxString) / kGroupWidth;
    for (size_t g = 0; g < groups; ++g) {
      char* text = item->vxString + g * kGroupWidth;
      uint32_t step;
      if (ParseGroup(text, &step) && step == oldValue) WriteGroup(text, value);
    }
  }
}

// Turns "80010005" back into "00010005"; groups that do not parse or carry no mark keep their
// text.
void ClearPathMarks(SummaryTable* paths) {
  uint32_t used = ItemsInUse(paths);
  for (uint32_t n = 0; n < used; ++n) {
    NameTable* item = LiveItem(paths, n);
    if (!item || !item->vxString) continue;
    size_t groups = strlen(item->vxString) / kGroupWidth;
    for (size_t g = 0; g < groups; ++g) {
      char* text = item->vxString + g * kGroupWidth;
      uint32_t step;
      if (ParseGroup(text, &step) && (step & kStepMarked)) WriteGroup(text, step & ~kStepMarked);
    }
  }
}

// Finds each step's page in the day's table by number, then finds the same label in the report's
// table to get the new number. The report's documents and forms must therefore be merged before
// this is called.
void RemapPathLabels(AnalysisTables* report, AnalysisTables* day, SummaryTable* dayPaths) {
  SummaryTable* dayTables = day->Template.TopTablesPtr;
  SummaryTable* reportTables = report->Template.TopTablesPtr;
  // A step's new value depends on its old value alone, so each distinct
  // step is looked up once and every group is rewritten in one pass: the
  // same groups as replacing each step's later copies path by path, which
  // rescanned every later path for every step.
  std::unordered_map<uint32_t, uint32_t> remapped;  // old value -> marked value, 0: no report item
  uint32_t used = ItemsInUse(dayPaths);
  for (uint32_t n = 0; n < used; ++n) {
    NameTable* path = LiveItem(dayPaths, n);
    if (!path || !path->vxString) continue;
    size_t groups = strlen(path->vxString) / kGroupWidth;
    for (size_t g = 0; g < groups; ++g) {
      char* text = path->vxString + g * kGroupWidth;
      uint32_t step;
      if (!ParseGroup(text, &step) || (step & kStepMarked)) continue;
      // The entry starts at 0, so a failed lookup is remembered too and not repeated. Real values
      // have bit 31 set and cannot be 0; a step left at 0 keeps its old text.
      auto [at, fresh] = remapped.try_emplace(step, 0);
      if (fresh) {
        // Only kind 1 is looked up among the forms; every other kind goes to the documents.
        bool form = (step >> 16 & 0x7FFF) == 1;
        uint32_t section = form ? SECTION_TopForms : SECTION_TopDocuments;
        NameTable* page = LiveItem(&dayTables[section], step & 0xFFFF);
        // FindItemByName gives a place in the sorted order, not an item number; SortIndex turns
        // the one into the other.
        uint32_t position = 0;
        if (page && page->vxString && FindItemByName(page->vxString, &reportTables[section], 0, &position))
          at->second = (reportTables[section].SortIndex[position] & 0xFFFF) | kStepMarked | (form ? kStepForm : 0);
      }
      if (at->second) WriteGroup(text, at->second);
    }
  }
  // Paths are merged by label text, so the marks must be gone by then: a marked label would not
  // match the same path stored in the report by an earlier day.
  ClearPathMarks(dayPaths);
}

// A null visitors table counts as nothing to end. Deleted rows are passed over, and the item
// number is what FinishVisit takes.
int FinishAllVisits(AnalysisTables* tables, SummaryTable* visitors) {
  if (!visitors) return 1;
  SyncVisitorRows(tables);
  uint32_t used = ItemsInUse(visitors);
  for (uint32_t n = 0; n < used; ++n)
    if (LiveItem(visitors, n)) FinishVisit(tables, n);
  return 1;
}

// The order matters: visits are ended before the day's figures are read, the other sections are
// merged before TopPaths, and the path labels are rewritten last. The report's interval length may
// be rounded on the way.
int MergeIntervalTables(AnalysisTables* report, AnalysisTables* day, uint32_t dayNumber, int progressFrom,
                        int progressTo, int firstHourFlag, uint32_t /*unused*/, uint32_t firstHour, uint32_t dayTime) {
  TemplateTable& into = report->Template;
  TemplateTable& from = day->Template;
  // Without section tables on either side nothing is added, not even the summary, and the answer
  // is still 1.
  if (!into.TopTablesPtr || !from.TopTablesPtr) return 1;
  uint32_t h0 = firstHourFlag ? firstHour : 0;
  RoundIntervalToHours(report);
  FinishAllVisits(day, from.TopUsersPtr);
  MergeDaySummary(&into, &from);

  // Uses the same slot rule as the items in MergeItemCounts, so the summary's intervals and each
  // section's line up.
  ForEachHourSlot(report, dayNumber, h0, firstHour, dayTime, [&](uint32_t slot, uint32_t h) {
    into.IntervalVisits[slot] += from.IntervalVisits[h];
    into.IntervalDomesticVisits[slot] += from.IntervalDomesticVisits[h];
    into.IntervalInternationalVisits[slot] += from.IntervalInternationalVisits[h];
    into.IntervalUnresolvedVisits[slot] += from.IntervalUnresolvedVisits[h];
    into.IntervalHits[slot] += from.IntervalHits[h];
    into.IntervalHomePageHits[slot] += from.IntervalHomePageHits[h];
    into.IntervalCachedHits[slot] += from.IntervalCachedHits[h];
    into.IntervalBytes[slot] += from.IntervalBytes[h];
    into.IntervalFailedHits[slot] += from.IntervalFailedHits[h];
    into.IntervalOtherMethodHits[slot] += from.IntervalOtherMethodHits[h];
  });

  RunContext& run = AnalysisTables_Run(report);
  if (run.sections[SECTION_TopServerErrors].Selected) {
    into.Failed500 += from.Failed500;
    into.Failed501 += from.Failed501;
    into.Failed502 += from.Failed502;
    into.Failed503 += from.Failed503;
  }
  if (run.sections[SECTION_TopClientErrors].Selected) {
    into.Failed400 += from.Failed400;
    into.Failed401 += from.Failed401;
    into.Failed402 += from.Failed402;
    into.Failed403 += from.Failed403;
    into.Failed404 += from.Failed404;
  }
  into.FormHits += from.FormHits;
  into.FailedFormHits += from.FailedFormHits;
  into.DocumentHits += from.DocumentHits;
  into.UserSessionsTime += from.UserSessionsTime;
  into.UserSessionsTimeCount += from.UserSessionsTimeCount;

  uint32_t cutoff = GetBigTableCutoff();
  // Takes the smallest of the three counts, so that i stays within both table arrays and the known
  // report sections.
  uint32_t sections = from.TopTablesCount;
  if (sections > into.TopTablesCount) sections = into.TopTablesCount;
  if (sections > REPORT_SECTION_COUNT) sections = REPORT_SECTION_COUNT;
  for (uint32_t i = 0; i < sections; ++i) {
    SummaryTable* reportTable = &into.TopTablesPtr[i];
    SummaryTable* dayTable = &from.TopTablesPtr[i];
    if (i == SECTION_TopCompanies || i == SECTION_TopUsers) {
      // Tests the report's size before this day is added: a table exactly at the cutoff is still
      // merged and may grow past it, and the section is then turned off at the next day.
      if (reportTable->vxCount > cutoff)
        TurnSectionOff(run, i);
      else
        MergeTopTable(report, reportTable, dayTable, dayNumber, h0, firstHour, dayTime, i);
    } else if (i != SECTION_TopPaths) {
      // TopPaths is held back until after the loop, as its labels need the report's final document
      // and form numbers for this day.
      MergeTable(report, reportTable, dayTable, dayNumber, h0, firstHour, dayTime, i);
    }
    // From 20 to 60 with 10 sections, section 5 reports 20 + 5 * 40 / 10 = 40. The last section
    // stays short of progressTo when the range is wide enough.
    int percent = progressFrom + static_cast<int>(i) * (progressTo - progressFrom) / static_cast<int>(sections);
    // A stop comes after section i has been added in full; later sections and the paths are then
    // left out for this day.
    if (ReportProgressToHost(0, nullptr, "", 0, percent, 0) == kHubStop) return 0;
  }

  // With so few sections there is no TopPaths table to index.
  if (sections <= SECTION_TopPaths) return 1;
  SummaryTable* reportPaths = &into.TopTablesPtr[SECTION_TopPaths];
  SummaryTable* dayPaths = &from.TopTablesPtr[SECTION_TopPaths];
  if (reportPaths->vxCount > cutoff || ModuleIniNumber("DisableTopPathsThroughSite", 0) == 1) {
    TurnSectionOff(run, SECTION_TopPaths);
    return 1;
  }
  // The day's labels are rewritten to report numbers for the merge only.
  uint32_t used = ItemsInUse(dayPaths);
  // Indexed by item number, with empty strings for items that are deleted or have no label.
  std::vector<std::string> kept(used);
  for (uint32_t n = 0; n < used; ++n)
    if (NameTable* item = LiveItem(dayPaths, n); item && item->vxString) kept[n] = item->vxString;
  TableRowsChanged(dayPaths);
  RemapPathLabels(report, day, dayPaths);
  // If memory runs out, MergeTable just returns early, so the loop below still puts the day's
  // labels back.
  MergeTable(report, reportPaths, dayPaths, dayNumber, h0, firstHour, dayTime, SECTION_TopPaths);
  // Remapping overwrites whole groups in place, so each label has kept its length; the saved bytes
  // fit exactly and the terminator need not be copied.
  for (uint32_t n = 0; n < used; ++n)
    if (NameTable* item = LiveItem(dayPaths, n); item && item->vxString) memcpy(item->vxString, kept[n].c_str(), kept[n].size());
  return 1;
}
