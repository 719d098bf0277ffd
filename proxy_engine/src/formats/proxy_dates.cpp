// Dates of proxy log lines and the step that ends the parsers of formats 2,
// 3 and 12. Bracketed dates with no zone or a zone of "+0000" are GMT and
// turned into the local-clock form through the read's date state; a
// bracketed date with any other zone, and every comma-format date, is
// taken as the local time it shows. The C library's time zone is never
// changed.
#include <cstring>
#include <initializer_list>

#include "brokkan_reader.h"
#include "common_parsing_functions.h"
#include "engine_settings.h"
#include "export_barrier.h"
#include "proxy_formats.h"

namespace {

// Splits a copy of a text at any of the separators, runs counting as one.
class Tokens {
 public:
  Tokens(const char* text, const char* separators) : separators_(separators) {
    const size_t n = TextLength(text ? text : "", sizeof copy_ - 1);
    memcpy(copy_, text ? text : "", n);
    copy_[n] = '\0';
  }
  // The next token, or null.
  const char* next() {
    while (*at_ && IsSeparator(*at_)) ++at_;
    if (!*at_) return nullptr;
    const char* start = at_;
    while (*at_ && !IsSeparator(*at_)) ++at_;
    if (*at_) *at_++ = '\0';
    return start;
  }

 private:
  // strchr over the few separators, without a CRT call per character.
  bool IsSeparator(char c) const {
    for (const char* s = separators_; *s; ++s)
      if (*s == c) return true;
    return false;
  }

  char copy_[64];
  char* at_ = copy_;
  const char* separators_;
};

// "01/Feb/1999:10:20:30 -0800" or "Mon, 01 Feb 1999 10:20:30 +0100" into
// tm; *zone the zone's hhmm times 36 (0 when none). 1, or 0 for a bad date.
int ParseBracketedDate(const char* text, struct tm* tm, long* zone) {
  memset(tm, 0, sizeof *tm);
  *zone = 0;
  const char* slash = strchr(text, '/');
  const char* comma = strchr(text, ',');
  const bool weekday = comma && (!slash || comma < slash);
  Tokens t(text, weekday ? ", :" : "/: ");
  if (weekday && !t.next()) return 0;  // the weekday itself
  const char* day = t.next();
  const char* month = t.next();
  const char* year = t.next();
  const char* hour = t.next();
  const char* minute = t.next();
  const char* second = t.next();
  const char* zoneText = t.next();
  if (!day || !month || !year) return 0;
  tm->tm_mday = FieldInt(day);
  tm->tm_mon = MonthFromName(month);
  if (tm->tm_mon < 0) return 0;
  tm->tm_year = YearFromText(year);
  if (tm->tm_year < 0) return 0;
  if (hour) tm->tm_hour = FieldInt(hour);
  if (minute) tm->tm_min = FieldInt(minute);
  if (second) tm->tm_sec = FieldInt(second);
  if (zoneText) {
    if (zoneText[0] && (zoneText[1] == '+' || zoneText[1] == '-')) ++zoneText;
    *zone = SafeAtol(zoneText) * 36;
  }
  return 1;
}

enum DateLayout { kCommaDate = 1, kBracketDate = 2 };

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
int TwoDigits(const char* p) { return (p[0] - '0') * 10 + (p[1] - '0'); }

// Where the two digits of seconds stand in a date text whose other bytes
// alone decide its other fields, or -1 for any other text: the comma
// layout's plain "1/2/24, 10:20:30" (the numeric reader's one-pass form,
// whatever the order) and the bracketed "01/Feb/1999:10:20:30" and
// "Mon, 01 Feb 1999 10:20:30", each then ending or going on after a blank.
long SecondsPlace(int layout, const char* t, size_t length) {
  if (layout == kCommaDate) {
    size_t i = 0;
    for (char after : {'/', '/', ',', ':', ':'}) {
      size_t digits = 0;
      while (i < length && IsDigit(t[i])) ++i, ++digits;
      if (digits == 0 || digits > 4 || i >= length || t[i] != after) return -1;
      if (after == ',' && (++i >= length || t[i] != ' ')) return -1;
      ++i;
    }
    return i + 2 == length && IsDigit(t[i]) && IsDigit(t[i + 1]) ? static_cast<long>(i) : -1;
  }
  for (const char* shape : {"99/aaa/9999:99:99:99", "aaa, 99 aaa 9999 99:99:99"}) {
    const size_t n = strlen(shape);
    if (length < n || (length > n && t[n] != ' ')) continue;
    size_t i = 0;
    for (; i < n; ++i) {
      const char c = t[i];
      if (!(shape[i] == '9' ? IsDigit(c) : shape[i] == 'a' ? IsLetter(c) : c == shape[i])) break;
    }
    if (i == n) return static_cast<long>(n - 2);
  }
  return -1;
}

// The time of a date text from the read's recent dates: true and *t when
// one is the same text but for its seconds.
bool RecentDate(LogDates& dates, int layout, int order, int forced, const char* text, time_t* t) {
  constexpr size_t kNotMeasured = ~size_t{0};
  size_t length = kNotMeasured;
  for (int n = 0; n < 2; ++n) {
    const LogDates::Recent& r = dates.recent[n];
    if (!r.valid || r.layout != layout || r.defaultOrder != order || r.forcedOrder != forced || r.zone != _timezone ||
        r.daylight != _daylight)
      continue;
    // Of the same length, the text then holds the bytes the compares read.
    if (length == kNotMeasured) length = TextLength(text, sizeof r.text);
    const size_t at = r.secondsAt;
    if (length != r.length || !ProxSameBytes(text, r.text, at) || !IsDigit(text[at]) || !IsDigit(text[at + 1]) ||
        !ProxSameBytes(text + at + 2, r.text + at + 2, length - at - 2))
      continue;
    const int seconds = TwoDigits(text + r.secondsAt);
    if (seconds > 59) return false;  // the full read refuses it
    *t = r.minute + seconds;
    dates.recentLast = n;
    return true;
  }
  return false;
}

// Keeps a date text just turned into t, in place of the entry used less
// recently, when its layout lets the seconds alone vary.
void RememberDate(LogDates& dates, int layout, int order, int forced, const char* text, int seconds, time_t t) {
  const size_t length = TextLength(text, sizeof dates.recent[0].text);
  if (length >= sizeof dates.recent[0].text) return;
  const long at = SecondsPlace(layout, text, length);
  if (at < 0 || TwoDigits(text + at) != seconds) return;
  const int n = 1 - dates.recentLast;
  LogDates::Recent& r = dates.recent[n];
  r.valid = true;
  r.layout = layout;
  r.defaultOrder = order;
  r.forcedOrder = forced;
  r.zone = _timezone;  // read after the conversion ran the zone set-up
  r.daylight = _daylight;
  r.length = length;
  r.secondsAt = static_cast<size_t>(at);
  memcpy(r.text, text, length + 1);
  r.minute = t - seconds;
  dates.recentLast = n;
}

}  // namespace

int ProxParseNumericDate(const char* text, const LogDates& dates, struct tm* tm) {
  return ParseLogDate(text, Engine_Settings().engineDateOrder, GetForcedDateOrder(dates), tm);
}

int ProxCompleteRecord(LogDates& dates, WORD format, RirRecord* rec) {
  const char* text = rec->lpszDateTime ? rec->lpszDateTime : "";
  const int layout = format == PROXFMT_COMMA ? kCommaDate : kBracketDate;
  // Only the comma layout reads by the date orders.
  const int order = layout == kCommaDate ? Engine_Settings().engineDateOrder : 0;
  const int forced = layout == kCommaDate ? GetForcedDateOrder(dates) : 0;
  time_t t;
  if (!RecentDate(dates, layout, order, forced, text, &t)) {
    struct tm tm {};
    long zone = 0;
    if (layout == kCommaDate) {
      if (!ProxParseNumericDate(text, dates, &tm)) return 0;
      zone = 1;
    } else if (!ParseBracketedDate(text, &tm, &zone)) {
      return 0;
    }
    if (!IsValidLogTime(&tm)) return 0;
    t = zone == 0 ? LocalHitTimeFromUTC(dates, tm) : LocalHitTime(dates, tm);
    if (t == static_cast<time_t>(-1)) return 0;
    RememberDate(dates, layout, order, forced, text, tm.tm_sec, t);
  }
  rec->tHitTime = t;
  if (!ParseHttpMethod(rec, rec->lpszMethod)) return 0;
  RirRecord_FillDefaults(rec);
  ProxFinishRecord(rec);
  return 1;
}

extern "C" BROKKAN_API int WINAPI ParseProxyDate(const char* text, WORD order, struct tm* tm) try {
  if (!tm) return 0;
  // Only a read has a forced order; this form reads by the order given.
  return ParseLogDate(text ? text : "", order, 0, tm);
} QUILLAN_BARRIER(0)
