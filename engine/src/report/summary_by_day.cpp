// The "SummaryByDay" variables, from the day fields that the analysis fills
// as it closes each day and from the weekday table.
#include "summary_by_day.h"

#include <cstring>

#include "report_frame.h"
#include "report_sections.h"
#include "report_vars.h"
#include "section_access.h"

namespace {

constexpr uint32_t kNoQuietestDay = 0xFFFFFFFF;  // no day with hits was closed
constexpr size_t kWeekdayLabelMax = 39;

std::string Thousands(uint32_t value) { return FormatThousands(value); }

// Whole-number division drops the fraction, so 7 hits over 2 days average 3; a count of zero
// answers 0 instead of dividing.
uint32_t Average(uint32_t total, uint32_t count) { return count ? total / count : 0; }

// A weekend is two days: three weekend days are two weekends, one is one.
uint32_t Weekends(uint32_t weekendDays) { return weekendDays == 1 ? 1 : (weekendDays + 1) / 2; }

// The label of the weekday row with the most (or fewest) hits; the first of
// equal rows wins.
std::string ExtremeWeekday(AnalysisTables* tables, bool most) {
  const SummaryTable* days = GetSummaryTable(tables, SECTION_TopWeekdays);
  if (!days || !days->ItemArray) return "";
  // A null pick means no row has been seen yet, so the first existing row is taken whatever its
  // hits, even 0. That lets one loop serve both directions without a starting maximum or minimum.
  const NameTable* pick = nullptr;
  for (uint32_t r = 0; r < days->vxCount; ++r) {
    const NameTable* row = days->ItemArray[r];
    if (!row) continue;
    if (!pick || (most ? row->vxTotalByHits > pick->vxTotalByHits : row->vxTotalByHits < pick->vxTotalByHits))
      pick = row;
  }
  if (!pick || !pick->vxString) return "";
  // Labels longer than kWeekdayLabelMax characters are cut there.
  return std::string(pick->vxString, strnlen(pick->vxString, kWeekdayLabelMax));
}

// N comes from the array type, so a day field filled to its last byte without a terminator is
// still read only to its end. It accepts arrays only, not plain pointers.
template <size_t N>
std::string DayText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

}  // namespace

int ResolveSummaryByDayVariable(AnalysisTables* tables, const char* name, std::string& out, int* markerFlag,
                                RIR_STATUS_CALLBACK) {
  if (!tables || !name) return 0;
  // The position of a name here is its case number in the switch below, and the last one is the
  // default branch. Insert or reorder names only together with the cases.
  static const char* const kNames[] = {
      "SummaryByDayAvgUsersOnWeekdays",  "SummaryByDayAvgHitsOnWeekdays",    "SummaryByDayAvgUsersOnWeekends",
      "SummaryByDayAvgHitsOnWeekends",   "SummaryByDayMostActiveDayOfWeek",  "SummaryByDayLeastActiveDayOfWeek",
      "SummaryByDayMostActiveDayEver",   "SummaryByDayMostActiveDayEverHits", "SummaryByDayLeastActiveDayEver",
      "SummaryByDayLeastActiveDayEverHits"};
  int which = -1;
  for (int k = 0; k < static_cast<int>(sizeof kNames / sizeof kNames[0]) && which < 0; ++k)
    if (Is(name, kNames[k])) which = k;
  if (which < 0) return 1;
  // This comes after the name look-up, so an unknown name never receives the removal marker.
  if (tables->LogFormatCode == 7 || tables->LogFormatCode == 8) {
    out = "%%Remove%%";
    if (markerFlag) *markerFlag = 1;
    return 1;
  }
  const TemplateTable& t = tables->Template;
  switch (which) {
    case 0: out = Thousands(Average(t.WeekdayVisits, t.WeekdayCount)); break;
    case 1: out = Thousands(Average(t.WeekdayHits, t.WeekdayCount)); break;
    // The divisor is weekends, not weekend days: 300 visits on 4 weekend days give Weekends(4) = 2
    // and an average of 150. Weekends(0) would be 0, so the count is tested before the division.
    case 2: out = Thousands(t.WeekendCount ? t.WeekendVisits / Weekends(t.WeekendCount) : 0); break;
    case 3: out = Thousands(t.WeekendCount ? t.WeekendHits / Weekends(t.WeekendCount) : 0); break;
    case 4: out = PageText(tables, ExtremeWeekday(tables, true)); break;
    case 5: out = PageText(tables, ExtremeWeekday(tables, false)); break;
    case 6: out = PageText(tables, DayText(t.BusiestHitsDay)); break;
    case 7: out = Thousands(t.BusiestHitsDayHits); break;
    case 8: out = PageText(tables, DayText(t.QuietestHitsDay)); break;
    // The sentinel has to be caught before formatting, or the report would print 4294967295 as a
    // hit count.
    default: out = t.QuietestHitsDayHits == kNoQuietestDay ? "N/A" : Thousands(t.QuietestHitsDayHits); break;
  }
  return 1;
}
