// Date and time layouts of the log formats and the local-clock form.
#include "log_dates.h"

#include <cstring>

#include "common_parsing_functions.h"
#include "engine_settings.h"
#include "safe_numbers.h"
#include "y2k_time.h"

namespace {

// Walks the tokens of a text without changing it: runs of separator
// characters split tokens, as strtok does.
class Tokens {
 public:
  Tokens(const char* text, const char* separators) : p_(text ? text : ""), seps_(separators) {}
  void setSeparators(const char* separators) { seps_ = separators; }
  // The next token copied into tok (cut to 31 characters); false at the end.
  bool next(char (&tok)[32]) {
    while (*p_ && isSeparator(*p_)) ++p_;
    if (!*p_) return false;
    size_t n = 0;
    while (*p_ && !isSeparator(*p_)) {
      if (n < sizeof tok - 1) tok[n++] = *p_;
      ++p_;
    }
    tok[n] = '\0';
    return true;
  }

 private:
  // strchr(seps_, c) != nullptr, inlined: the CRT call per character cost
  // more than the rest of the date.
  bool isSeparator(char c) const {
    for (const char* s = seps_; *s; ++s)
      if (*s == c) return true;
    return c == '\0';
  }

  const char* p_;
  const char* seps_;
};

bool IsUsableOrder(int code) { return code == 8 || code == 9 || code == 10 || code == 34 || code == 35 || code == 36; }

// The fields of "10/Oct/1998:13:55:36 -0700" or "Tue, 10 Mar 1998 10:00:00 +0100".
int TwoDigits(const char* p) { return (p[0] - '0') * 10 + (p[1] - '0'); }

uint64_t Word(const char* p) {
  uint64_t w;
  memcpy(&w, p, sizeof w);
  return w;
}

// Whether text holds the 27 bytes of last (its terminator included) but for
// the seconds' two bytes, by word loads; text must have 27 readable bytes.
// The last text has no zero before its end, so a shorter text differs.
bool SameMinuteBytes(const char* text, const char* last) {
  constexpr uint64_t kNotSeconds = ~uint64_t{0xFFFF0000};  // bytes 18 and 19 of the word at 16
  return Word(text) == Word(last) && Word(text + 8) == Word(last + 8) &&
         ((Word(text + 16) ^ Word(last + 16)) & kNotSeconds) == 0 && (Word(text + 19) ^ Word(last + 19)) >> 8 == 0;
}

// "10/Oct/1998:13:55:36 -0700" exactly, as nearly every common-log line has
// it, read at fixed places with the token walk's results: 1 or 0 as
// ReadCommonDate, -1 for any other text (the token walk then reads it).
// wide: 27 bytes of text can be read whatever its length.
int ReadUsualCommonDate(LogDates::Minute& last, const char* text, bool wide, struct tm& tm, bool& fromUTC) {
  auto d = [&](int i) { return text[i] >= '0' && text[i] <= '9'; };
  if (last.valid) {
    // The minute of the last date: equal bytes but for two digits of
    // seconds. The last text has no zero before its end, so the byte-wise
    // compare stops at a shorter text's end.
    bool same;
    if (wide) {
      same = SameMinuteBytes(text, last.text) && d(18) && d(19);
    } else {
      int i = 0;
      for (; i < 26; ++i) {
        if (i == 18 || i == 19) {
          if (!d(i)) break;
        } else if (text[i] != last.text[i]) {
          break;
        }
      }
      same = i == 26 && text[26] == '\0';
    }
    if (same) {
      tm = last.fields;
      tm.tm_sec = TwoDigits(text + 18);
      fromUTC = last.fromUTC;
      return 1;
    }
  }
  // "99/aaa/9999:99:99:99 s9999" (9 a digit, a a letter, s a sign), tested
  // left to right so that a shorter text is never read past its end.
  auto a = [&](int i) { return (text[i] >= 'a' && text[i] <= 'z') || (text[i] >= 'A' && text[i] <= 'Z'); };
  const bool usual = d(0) && d(1) && text[2] == '/' && a(3) && a(4) && a(5) && text[6] == '/' && d(7) && d(8) &&
                     d(9) && d(10) && text[11] == ':' && d(12) && d(13) && text[14] == ':' && d(15) && d(16) &&
                     text[17] == ':' && d(18) && d(19) && text[20] == ' ' && (text[21] == '+' || text[21] == '-') &&
                     d(22) && d(23) && d(24) && d(25) && text[26] == '\0';
  if (!usual) return -1;
  tm.tm_mday = TwoDigits(text);
  if ((tm.tm_mon = MonthFromName(text + 3)) < 0) return 0;
  if ((tm.tm_year = YearFromText(text + 7)) < 0) return 0;
  tm.tm_hour = TwoDigits(text + 12);
  tm.tm_min = TwoDigits(text + 15);
  tm.tm_sec = TwoDigits(text + 18);
  fromUTC = TwoDigits(text + 22) == 0 && TwoDigits(text + 24) == 0;
  last.valid = true;
  memcpy(last.text, text, sizeof last.text);
  last.fields = tm;
  last.fromUTC = fromUTC;
  return 1;
}

// Sets fromUTC when the zone is +0000 or missing.
bool ReadCommonDate(LogDates::Minute& last, const char* text, bool wide, struct tm& tm, bool& fromUTC) {
  const int usual = ReadUsualCommonDate(last, text, wide, tm, fromUTC);
  if (usual >= 0) return usual == 1;
  // The first ',' and the first '/', in one pass.
  const char* comma = nullptr;
  const char* slash = nullptr;
  for (const char* p = text; *p && !(comma && slash); ++p) {
    if (*p == ',' && !comma) comma = p;
    else if (*p == '/' && !slash) slash = p;
  }
  const bool weekdayForm = comma && (!slash || comma < slash);
  Tokens t(text, weekdayForm ? ",: " : "/: ");
  char tok[32];
  if (weekdayForm && !t.next(tok)) return false;
  enum { kDay, kMonth, kYear, kHour, kMinute, kSecond, kZone, kCount };
  long zone = 0;
  for (int field = kDay; field < kCount && t.next(tok); ++field) {
    switch (field) {
      case kDay: tm.tm_mday = FieldInt(tok); break;
      case kMonth:
        if ((tm.tm_mon = MonthFromName(tok)) < 0) return false;
        break;
      case kYear:
        if ((tm.tm_year = YearFromText(tok)) < 0) return false;
        break;
      case kHour: tm.tm_hour = FieldInt(tok); break;
      case kMinute: tm.tm_min = FieldInt(tok); break;
      case kSecond: tm.tm_sec = FieldInt(tok); break;
      case kZone: zone = FieldInt(tok[1] == '+' || tok[1] == '-' ? tok + 1 : tok); break;
    }
  }
  fromUTC = zone * 36 == 0;
  return true;
}

// "Mar 16 10:30:00 1998"
bool ReadRequestLogDate(const char* text, struct tm& tm) {
  Tokens t(text, ": ");
  char tok[32];
  enum { kMonth, kDay, kHour, kMinute, kSecond, kYear, kCount };
  for (int field = kMonth; field < kCount && t.next(tok); ++field) {
    switch (field) {
      case kMonth:
        if ((tm.tm_mon = MonthFromName(tok)) < 0) return false;
        break;
      case kDay: tm.tm_mday = FieldInt(tok); break;
      case kHour: tm.tm_hour = FieldInt(tok); break;
      case kMinute: tm.tm_min = FieldInt(tok); break;
      case kSecond: tm.tm_sec = FieldInt(tok); break;
      case kYear:
        if ((tm.tm_year = YearFromText(tok)) < 0) return false;
        break;
    }
  }
  return true;
}

// "YYMMDD?HHMMSS" at fixed places.
bool ReadFixedDate(const char* text, struct tm& tm) {
  char copy[14] = {};
  strncpy(copy, text, 13);
  auto number = [&](int at) {
    char d[3] = {copy[at], copy[at + 1], '\0'};
    return FieldInt(d);
  };
  char year[3] = {copy[0], copy[1], '\0'};
  if ((tm.tm_year = YearFromText(year)) < 0) return false;
  tm.tm_mon = number(2) - 1;
  tm.tm_mday = number(4);
  tm.tm_hour = number(7);
  tm.tm_min = number(9);
  tm.tm_sec = number(11);
  return true;
}

// Y2K_mkGMT of the fields, and the local-clock shift when fromUTC. The
// conversion is the same for every time of an hour, and most lines repeat
// the hour of the line before, so the read keeps the last hour's.
time_t MakeHitTime(LogDates::Hour& c, const struct tm& fields, bool fromUTC) {
  if (!c.valid || c.year != fields.tm_year || c.mon != fields.tm_mon || c.mday != fields.tm_mday ||
      c.hour != fields.tm_hour || c.zone != _timezone || c.daylight != _daylight) {
    struct tm hour = {};
    hour.tm_year = fields.tm_year;
    hour.tm_mon = fields.tm_mon;
    hour.tm_mday = fields.tm_mday;
    hour.tm_hour = fields.tm_hour;
    time_t start = Y2K_mkGMT(&hour);
    if (start == -1) return -1;
    c.valid = true;
    c.year = fields.tm_year;
    c.mon = fields.tm_mon;
    c.mday = fields.tm_mday;
    c.hour = fields.tm_hour;
    c.start = start;
    hour = {};
    hour.tm_year = fields.tm_year;
    hour.tm_mon = fields.tm_mon;
    hour.tm_mday = fields.tm_mday;
    hour.tm_hour = fields.tm_hour;
    c.shift = LocalClockShift(hour);
    c.zone = _timezone;  // read after the conversions ran the zone set-up
    c.daylight = _daylight;
  }
  time_t t = c.start + fields.tm_min * 60 + fields.tm_sec;
  return fromUTC ? t + c.shift : t;
}

// "1/2/24, 10:20:30" (one to four digits each, nothing after), as nearly
// every comma-layout line has it, read in one pass; at gives where month,
// day and year stand. False for any other text: the token walk, which gives
// the same fields for this layout, reads it.
bool ReadPlainNumericDate(const char* p, const int* at, struct tm* tm) {
  int n[6];
  static const char kAfter[6] = {'/', '/', ',', ':', ':', '\0'};
  for (int i = 0; i < 6; ++i) {
    int value = 0, digits = 0;
    for (; *p >= '0' && *p <= '9'; ++p, ++digits) {
      if (digits == 4) return false;
      value = value * 10 + (*p - '0');
    }
    if (digits == 0 || *p != kAfter[i]) return false;
    n[i] = value;
    if (i == 2) {
      if (p[1] != ' ') return false;
      ++p;
    }
    ++p;
  }
  int year = n[at[2]];
  year = year < 70 ? year + 100 : year < 100 ? year : year >= 1900 ? year - 1900 : -1;
  tm->tm_mon = n[at[0]] - 1;
  tm->tm_mday = n[at[1]];
  tm->tm_year = year;
  tm->tm_hour = n[3];
  tm->tm_min = n[4];
  tm->tm_sec = n[5];
  return true;
}

}  // namespace

int SetForcedDateOrder(LogDates& dates, int code) {
  dates.forcedOrder = IsUsableOrder(code) ? code : 0;
  return dates.forcedOrder ? 1 : 0;
}

int GetForcedDateOrder(const LogDates& dates) { return dates.forcedOrder; }

int ParseLogDate(const char* text, int defaultOrder, int forcedOrder, struct tm* tm) {
  memset(tm, 0, sizeof *tm);
  const char* separators = ", /";
  int order = defaultOrder;
  switch (forcedOrder) {
    case 8: case 34: separators = "., /-"; order = 0; break;
    case 9: case 35: separators = "., /-"; order = 1; break;
    case 10: case 36: separators = "., /-"; order = 2; break;
    default: break;
  }
  // Where month, day and year stand among the first three numbers.
  static const int kPositions[3][3] = {{0, 1, 2}, {1, 0, 2}, {1, 2, 0}};  // month, day, year
  const int* at = kPositions[order >= 0 && order <= 2 ? order : 0];
  if (ReadPlainNumericDate(text ? text : "", at, tm)) return IsValidLogTime(tm);

  char withColon[8];
  strcpy(withColon, separators);
  strcat(withColon, ":");

  char copy[50] = {};
  strncpy(copy, text ? text : "", 49);
  Tokens t(copy, separators);
  char tok[32];
  for (int i = 0; i < 6 && t.next(tok); ++i) {
    if (i == 2) t.setSeparators(withColon);
    if (i == at[0]) tm->tm_mon = FieldInt(tok) - 1;
    else if (i == at[1]) tm->tm_mday = FieldInt(tok);
    else if (i == at[2]) tm->tm_year = YearFromText(tok);
    else if (i == 3) tm->tm_hour = FieldInt(tok);
    else if (i == 4) tm->tm_min = FieldInt(tok);
    else if (i == 5) tm->tm_sec = FieldInt(tok);
  }
  return IsValidLogTime(tm);
}

time_t LocalHitTimeFromUTC(LogDates& dates, const struct tm& fields) { return MakeHitTime(dates.hour, fields, true); }

time_t LocalHitTime(LogDates& dates, const struct tm& fields) { return MakeHitTime(dates.hour, fields, false); }

int ParseRecordDateTime(LogDates& dates, int formatCode, RirRecord* record) {
  if (!record) return 0;
  const char* text = record->lpszDateTime ? record->lpszDateTime : "";
  struct tm tm = {};
  bool fromUTC = false;
  switch (formatCode) {
    case 2: {
      // A date cut in the line buffer, whose zero slack follows the line.
      const char* buffer = record->lpBuffer;
      const bool wide = buffer && text >= buffer && text + 27 <= buffer + record->dwBufferSize;
      if (!ReadCommonDate(dates.minute, text, wide, tm, fromUTC)) return 0;
      break;
    }
    case 3:
      if (!ParseLogDate(text, Engine_Settings().engineDateOrder, dates.forcedOrder, &tm)) return 0;
      break;
    case 5:
      if (!ParseLogDate(text, Engine_Settings().engineDateOrder, dates.forcedOrder, &tm)) return 0;
      if (dates.forcedOrder >= 8 && dates.forcedOrder <= 10) dates.forcedOrder += 26;
      fromUTC = true;
      break;
    case 4:
      if (!ReadRequestLogDate(text, tm)) return 0;
      break;
    case 12:
      if (!ReadFixedDate(text, tm)) return 0;
      fromUTC = true;
      break;
    default:
      return 0;
  }
  if (!IsValidLogTime(&tm)) return 0;
  time_t t = MakeHitTime(dates.hour, tm, fromUTC);
  if (t == -1) return 0;
  record->tHitTime = t;
  return 1;
}

void UTCToLocalClock(RirRecord* record) {
  if (!record) return;
  const struct tm* utc = gmtime(&record->tHitTime);
  if (!utc) return;
  struct tm fields = *utc;
  fields.tm_isdst = 0;
  struct tm probe = fields;
  if (Y2K_mkGMT(&probe) == -1) return;
  record->tHitTime += LocalClockShift(fields);
}
