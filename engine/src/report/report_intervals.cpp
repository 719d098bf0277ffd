// Report intervals, header texts and hour sums (see report_intervals.h).
#include "report_intervals.h"

#include <stdio.h>
#include <string.h>
#include <time.h>

#include <atomic>

#include "analysis_tables.h"
#include "quillan_ini.h"
#include "quillan_time.h"
#include "report_language.h"
#include "report_session.h"

namespace {

// Fits a report period into slots, writes the header texts and adds up hits by hour of day. The
// functions work on a ReportPeriod whose Language record supplies the scales, formats and hour
// lists, so it has to be attached first: without it a period that needs a language scale keeps its
// old intervals, and the hour sums are 0. The session variants only unpack times and tables and
// pass them on. The big-table cut-off stands apart and is kept in a static.
constexpr uint32_t kDay = 86400;
constexpr uint32_t kThirtyOneDays = 31 * kDay;
// Used when a language file lacks the month scales of the realtime ranges.
constexpr uint32_t kFallbackMonth = 30 * kDay;

// The count is clamped while still 32 bits wide, so a large one cannot wrap to a small 16-bit
// value.
void Take(ReportPeriod* tables, uint16_t kind, uint32_t count, uint32_t length) {
  tables->IntervalKind = kind;
  // The counters hold 32 slots; a language file cannot ask for more.
  tables->IntervalCount = static_cast<uint16_t>(count > INTERVAL_SLOTS ? INTERVAL_SLOTS : count);
  tables->IntervalLength = length;
}

void TakeRealtime(ReportPeriod* tables, uint16_t kind, uint32_t months) {
  const ReportLanguage* lang = tables->Language;
  // The kind doubles as index into the language's scales, so 12 months (kind 17) needs at least 18
  // of them; a shorter list or a zero step gives the fallback month.
  uint32_t length = lang && lang->intervals && kind < lang->intervalCount ? lang->intervals[kind].stepSeconds : 0;
  Take(tables, kind, months, length ? length : kFallbackMonth);
}

uint32_t SumHours(const SummaryTable* hours, const uint16_t* list, uint16_t count) {
  uint32_t sum = 0;
  if (!hours || !hours->ItemArray) return 0;
  for (uint16_t i = 0; i < count && i < 24; ++i) {
    char label[32];
    // Hour 8 gives "08:00-08:59", which the row's text must equal apart from case; the first such
    // row counts.
    snprintf(label, sizeof label, "%02d:00-%02d:59", list[i], list[i]);
    for (uint32_t r = 0; r < hours->vxCount; ++r) {
      const NameTable* row = hours->ItemArray[r];
      if (row && row->vxString && _stricmp(row->vxString, label) == 0) {
        sum += row->vxTotalByHits;
        break;
      }
    }
  }
  return sum;
}

}  // namespace

void ChooseIntervalsForPeriod(ReportPeriod* tables, uint32_t start, uint32_t end, int realtimeMonths) {
  if (!tables) return;
  if (realtimeMonths == 12) return TakeRealtime(tables, kIntervalKind12Months, 12);
  if (realtimeMonths == 24) return TakeRealtime(tables, kIntervalKind24Months, 24);

  const uint32_t dayStart = start - start % kDay;
  const uint32_t span = end - dayStart;
  // The signed comparison keeps an end before the start out of this branch.
  if (static_cast<int32_t>(end - start) > static_cast<int32_t>(kDay) && span < kThirtyOneDays) {
    uint32_t days = 0;
    // A started day counts as a whole one: start 90000 and end 180000 give dayStart 86400, steps
    // at 86400 and 172800, so 2 days and kind 9. The span limit keeps the count at 31 or less,
    // within the 32 slots.
    for (uint32_t t = dayStart; t < end; t += kDay) ++days;
    uint16_t kind = days <= 7    ? kIntervalKindUpTo7Days
                    : days <= 14 ? kIntervalKindUpTo14Days
                    : days <= 28 ? kIntervalKindUpTo28Days
                                 : kIntervalKindUpTo31Days;
    return Take(tables, kind, days, kDay);
  }

  const ReportLanguage* lang = tables->Language;
  if (!lang || !lang->intervals) return;
  for (uint16_t k = 0; k < lang->intervalCount; ++k) {
    const IntervalScale& scale = lang->intervals[k];
    // The first scale that fits wins, so their order in the language file matters. The product
    // needs 64 bits: 65535 steps of 86400 seconds exceed 32.
    if (static_cast<uint64_t>(scale.stepSeconds) * scale.stepCount >= span) {
      Take(tables, k, scale.stepCount, scale.stepSeconds);
      break;
    }
  }
  // No scale fits: the previous choice stands, unless there is none (fresh
  // tables) or the scale had no steps.
  if (tables->IntervalCount == 0 && lang->intervalCount > 0)
    Take(tables, 0, lang->intervals[0].stepCount, lang->intervals[0].stepSeconds);
}

void ChooseReportIntervals(ReportSession* session, int realtimeMonths) {
  if (!session) return;
  ChooseIntervalsForPeriod(static_cast<AnalysisTables*>(session->tables), static_cast<uint32_t>(session->startTime),
                           static_cast<uint32_t>(session->endTime), realtimeMonths);
}

void SetPeriodText(ReportPeriod* tables, uint32_t start, uint32_t end) {
  if (!tables) return;
  char a[REPORT_PERIOD_TEXT_LEN] = "", b[REPORT_PERIOD_TEXT_LEN] = "";
  time_t s = start, e = end;
  FormatIntlDateTime(a, sizeof a, "%D %T", GetGmTm(&s), tables->Language);
  FormatIntlDateTime(b, sizeof b, "%D %T", GetGmTm(&e), tables->Language);
  snprintf(tables->ReportPeriodText, sizeof tables->ReportPeriodText, "%s - %s", a, b);
}

void SetReportPeriodText(ReportSession* session) {
  if (!session) return;
  SetPeriodText(static_cast<AnalysisTables*>(session->tables), static_cast<uint32_t>(session->startTime),
                static_cast<uint32_t>(session->endTime));
}

void SetReportCreatedText(ReportPeriod* tables) {
  if (!tables) return;
  const char* format = tables->Language && tables->Language->intlTexts[2] ? tables->Language->intlTexts[2]
                                                                          : "%A %B %d, %Y - %T";
  time_t now = time(nullptr);
  FormatIntlDateTime(tables->ReportCreatedText, sizeof tables->ReportCreatedText, format, GetLocalTm(&now),
                     tables->Language);
}

uint32_t SumWorkHoursHits(const ReportPeriod* tables, const SummaryTable* hours) {
  if (!tables || !tables->Language) return 0;
  return SumHours(hours, tables->Language->workHours, tables->Language->workHourCount);
}

// The two hour lists are independent; an hour named in both is counted in both sums.
uint32_t SumAfterHoursHits(const ReportPeriod* tables, const SummaryTable* hours) {
  if (!tables || !tables->Language) return 0;
  return SumHours(hours, tables->Language->afterHours, tables->Language->afterHourCount);
}

uint32_t GetBigTableCutoff() {
  // -1 means not read yet; 64 bits leave every 32-bit setting distinct from it.
  static std::atomic<int64_t> kept{-1};
  int64_t value = kept.load();
  if (value < 0) {
    // The unsigned cast turns a negative setting into a large positive number, so it is not
    // mistaken for "not read yet".
    value = static_cast<uint32_t>(GetModuleProfileInt("Defaults", "BigTableCutoff", 10000));
    kept.store(value);
  }
  return static_cast<uint32_t>(value);
}
