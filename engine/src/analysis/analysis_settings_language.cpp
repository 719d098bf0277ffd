// Copy of the report-language texts for a session that clones another's
// settings.
#include <stdlib.h>
#include <string.h>

#include "analysis_settings.h"
#include "report_language.h"

namespace {

// Duplicates the strings slot by slot. A null source slot is skipped without writing to[i], so the
// target must already be zeroed: {"a", null, "b"} fills slots 0 and 2 and leaves slot 1 as it was.
// When memory runs out, the copies made so far stay in the target for its owner to free.
bool CopySlots(char* const* from, char** to, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (!from[i]) continue;
    to[i] = _strdup(from[i]);
    if (!to[i]) return false;
  }
  return true;
}

template <size_t N>
bool CopyArray(char* const (&from)[N], char* (&to)[N]) {
  return CopySlots(from, to, N);
}

// An empty list counts as success and leaves the target's pointer and count untouched, which in a
// zeroed copy means null and 0.
bool CopyCountries(const CountryEntry* from, uint16_t count, CountryEntry** to, uint16_t* toCount) {
  if (!from || !count) return true;
  *to = static_cast<CountryEntry*>(calloc(count, sizeof(CountryEntry)));
  if (!*to) return false;
  *toCount = count;
  // The count is already stored and the array is zeroed, so a failure here leaves a consistent
  // list: if the name of entry 3 of 50 fails, entries 3 to 49 have null names.
  for (uint16_t i = 0; i < count; ++i) {
    memcpy((*to)[i].code, from[i].code, sizeof from[i].code);
    if (from[i].name && !((*to)[i].name = _strdup(from[i].name))) return false;
  }
  return true;
}

}  // namespace

// Returns 1 when everything was copied, else 0. The copy is handed out through out before it is
// filled, so after a failure *out can hold a partly filled copy that the caller still has to free;
// it is null only if source was null or the first allocation failed.
int CopyReportLanguage(const ReportLanguage* source, ReportLanguage** out) {
  *out = nullptr;
  if (!source) return 0;
  auto* copy = static_cast<ReportLanguage*>(calloc(1, sizeof(ReportLanguage)));
  if (!copy) return 0;
  *out = copy;
  copy->dateOrder = source->dateOrder;
  copy->workHourCount = source->workHourCount;
  memcpy(copy->workHours, source->workHours, sizeof copy->workHours);
  copy->afterHourCount = source->afterHourCount;
  memcpy(copy->afterHours, source->afterHours, sizeof copy->afterHours);
  if (!CopyArray(source->shortWeekdays, copy->shortWeekdays) || !CopyArray(source->longWeekdays, copy->longWeekdays) ||
      !CopyArray(source->shortMonths, copy->shortMonths) || !CopyArray(source->longMonths, copy->longMonths) ||
      !CopyArray(source->returnCodeTexts, copy->returnCodeTexts) ||
      !CopyArray(source->genericTexts, copy->genericTexts) || !CopyArray(source->ipTypeTexts, copy->ipTypeTexts) ||
      !CopyArray(source->suffixTexts, copy->suffixTexts) || !CopyArray(source->legendTexts, copy->legendTexts) ||
      !CopyArray(source->proxyDetailedTexts, copy->proxyDetailedTexts) ||
      !CopyArray(source->proxySummaryTexts, copy->proxySummaryTexts) || !CopyArray(source->intlTexts, copy->intlTexts))
    return 0;
  if (source->intervals && source->intervalCount) {
    copy->intervals = static_cast<IntervalScale*>(calloc(source->intervalCount, sizeof(IntervalScale)));
    if (!copy->intervals) return 0;
    // Set only once the array exists, so the count never describes a null array.
    copy->intervalCount = source->intervalCount;
    for (uint16_t i = 0; i < source->intervalCount; ++i) {
      const IntervalScale& from = source->intervals[i];
      IntervalScale& to = copy->intervals[i];
      to.stepSeconds = from.stepSeconds;
      to.stepCount = from.stepCount;
      char* const texts[3] = {from.pointFormat, from.name, from.rangeFormat};
      char* made[3] = {};
      bool ok = CopySlots(texts, made, 3);
      // The three results are attached before ok is tested, so texts duplicated ahead of a failure
      // belong to the copy and are not lost with the local array.
      to.pointFormat = made[0];
      to.name = made[1];
      to.rangeFormat = made[2];
      if (!ok) return 0;
    }
  }
  return CopyCountries(source->countries, source->countryCount, &copy->countries, &copy->countryCount) &&
                 CopyCountries(source->usStates, source->usStateCount, &copy->usStates, &copy->usStateCount)
             ? 1
             : 0;
}
