// Dates of proxy log lines and the step that ends the parsers of formats 2,
// 3 and 12. Bracketed dates with no zone or a zone of "+0000" are GMT and
// turned into the local-clock form through the read's date state; a
// bracketed date with any other zone, and every comma-format date, is
// taken as the local time it shows. The C library's time zone is never
// changed.
#include <cstring>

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

}  // namespace

int ProxParseNumericDate(const char* text, const LogDates& dates, struct tm* tm) {
  return ParseLogDate(text, Engine_Settings().engineDateOrder, GetForcedDateOrder(dates), tm);
}

int ProxCompleteRecord(LogDates& dates, WORD format, RirRecord* rec) {
  struct tm tm {};
  long zone = 0;
  if (format == PROXFMT_COMMA) {
    if (!ProxParseNumericDate(rec->lpszDateTime, dates, &tm)) return 0;
    zone = 1;
  } else if (!ParseBracketedDate(rec->lpszDateTime ? rec->lpszDateTime : "", &tm, &zone)) {
    return 0;
  }
  if (!IsValidLogTime(&tm)) return 0;
  const time_t t = zone == 0 ? LocalHitTimeFromUTC(dates, tm) : LocalHitTime(dates, tm);
  if (t == static_cast<time_t>(-1)) return 0;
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
