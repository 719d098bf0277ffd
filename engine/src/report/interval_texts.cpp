// Texts of the interval slots and the report period (see interval_texts.h).
#include "interval_texts.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "report_language.h"
#include "y2k_time.h"

namespace {

// Turns slot numbers and session bounds of a ReportPeriod into UTC display text in caller buffers.
// The slot functions pass through slot_ok, which empties the output first, then compute a time,
// format it with format_utc and copy it with put. A null result here (no language, no kinds, or a
// kind number not below the count) gives empty pieces of text, not a failure.
const IntervalScale* kind_of(const ReportPeriod* t) {
  const ReportLanguage* lang = t->Language;
  if (!lang || !lang->intervals || t->IntervalKind >= lang->intervalCount) return nullptr;
  return &lang->intervals[t->IntervalKind];
}

// The UTC fields of t formatted with the language's names and intl order.
std::string format_utc(const ReportPeriod* t, const char* format, time_t when, int size) {
  if (!format) return "";
  std::string out(static_cast<size_t>(size), '\0');
  FormatIntlDateTime(out.data(), size, format, GetGmTm(&when), t->Language);
  out.resize(strlen(out.c_str()));
  return out;
}

// Cuts to size - 1 characters: with size 50, a 60-character text keeps 49 and the terminator goes
// to out[49].
void put(char* out, int size, const std::string& text) {
  size_t n = text.size() < static_cast<size_t>(size) ? text.size() : static_cast<size_t>(size) - 1;
  memcpy(out, text.data(), n);
  out[n] = '\0';
}

bool slot_ok(const ReportPeriod* t, int slot, char* out) {
  if (out) out[0] = '\0';
  return t && out && slot >= 0 && slot < t->IntervalCount;
}

}  // namespace

int FormatIntervalStart(const ReportPeriod* t, int slot, char* out) {
  if (!slot_ok(t, slot, out)) return 0;
  // Slot 0 starts at the session start, not at IntervalBase. With base 1000 and length 3600, slot
  // 2 starts at 1000 + 7200 = 8200.
  time_t start = slot == 0 ? static_cast<time_t>(t->StartTime)
                           : static_cast<time_t>(t->IntervalBase) + static_cast<time_t>(slot) * t->IntervalLength;
  const IntervalScale* kind = kind_of(t);
  put(out, kIntervalTextSize, format_utc(t, kind ? kind->pointFormat : nullptr, start, kIntervalTextSize));
  return 1;
}

int FormatIntervalLabel(const ReportPeriod* t, int slot, char* out) {
  if (!slot_ok(t, slot, out)) return 0;
  time_t start = static_cast<time_t>(t->IntervalBase) + static_cast<time_t>(slot) * t->IntervalLength;
  // Last second inside the slot: a length of 3600 gives start + 3599, so neighbours share no
  // boundary.
  time_t end = start + t->IntervalLength - 1;
  const char* format = t->IntervalLength < 60 ? "%M:%S" : t->IntervalLength < 86400 ? "%H:%M:%S" : "%m/%d";
  std::string a = format_utc(t, format, start, kIntervalTextSize);
  std::string b = format_utc(t, format, end, kIntervalTextSize);
  put(out, kIntervalTextSize, a == b ? a : a + " - " + b);
  return 1;
}

int FormatReportPeriod(const ReportPeriod* t, char* out) {
  if (!out) return 0;
  out[0] = '\0';
  if (!t) return 0;
  const IntervalScale* kind = kind_of(t);
  const char* format = kind ? kind->rangeFormat : nullptr;
  std::string a = format_utc(t, format, static_cast<time_t>(t->StartTime), 40);
  std::string b = format_utc(t, format, static_cast<time_t>(t->EndTime), 40);
  std::string name = kind && kind->name ? kind->name : "";
  // Longest result: 39 + 3 + 39 + 2 + 39 + 1 = 123 characters, within kReportPeriodSize.
  if (name.size() > 39) name.resize(39);
  put(out, kReportPeriodSize, a + " - " + b + " (" + name + ")");
  return 1;
}
