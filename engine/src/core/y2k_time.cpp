// Time conversions that accept two-digit years, shared broken-down records
// and the [intl] date formatter.
#include "y2k_time.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine_settings.h"
#include "engine_text_cache.h"
#include "export_barrier.h"

namespace {

struct tm g_exTm;     // Y2K_mktimeEx's record
struct tm g_localTm;  // GetLocalTm's record
struct tm g_gmTm;     // GetGmTm's record

struct tm* FillOrEpoch(struct tm* dst, const struct tm* src) {
  if (src) {
    *dst = *src;
  } else {
    memset(dst, 0, sizeof *dst);
    dst->tm_mday = 1;
    dst->tm_year = 70;
    dst->tm_wday = 4;
  }
  return dst;
}

// The engine's own name tables. They hold the English names the engine texts
// carry by default.
const char* const kShortDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kLongDays[7] = {"Sunday", "Monday", "Tuesday", "Wednesday",
                                  "Thursday", "Friday", "Saturday"};
const char* const kShortMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kLongMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};

// Name tables of the formatter, filled on first use from the engine texts
// (5628 short months, 5640 long months, 5652 short days, 5659 long days).
// Until a client's texts are available the English names serve, and the
// table is tried again next time.
struct NameTable {
  std::string names[12];
  const char* ptrs[12] = {};
  bool filled = false;
};

const char* const* engine_names(NameTable& table, UINT first_id, int count, const char* const* english) {
  if (table.filled) return table.ptrs;
  for (int i = 0; i < count; ++i) {
    const char* text = LoadEngineString(first_id + static_cast<UINT>(i));
    if (!text || !*text || strcmp(text, "String Not Found!") == 0) return english;
    table.names[i] = text;
  }
  for (int i = 0; i < count; ++i) table.ptrs[i] = table.names[i].c_str();
  table.filled = true;
  return table.ptrs;
}

// Constant tables, filled once from the system's names.
NameTable g_shortMonths, g_longMonths, g_shortDays, g_longDays;

// Bounded appender over a buffer of size > 0: at most size - 1 characters
// and a terminator.
class Out {
 public:
  Out(char* buf, int size) : buf_(buf), cap_(size - 1) {}
  void put(const char* s) {
    if (!s) return;
    while (*s && len_ < cap_) buf_[len_++] = *s++;
  }
  void putc(char c) {
    if (len_ < cap_) buf_[len_++] = c;
  }
  void num(const char* fmt, int v) {
    char tmp[24];
    snprintf(tmp, sizeof tmp, fmt, v);
    put(tmp);
  }
  int finish() {
    buf_[len_] = '\0';
    return len_;
  }

 private:
  char* buf_;
  int cap_;
  int len_ = 0;
};

int Pick(int v, int lo, int hi) { return v < lo || v > hi ? lo : v; }

}  // namespace

extern "C" time_t WINAPI Y2K_mktime(struct tm* tm) try {
  if (!tm) return static_cast<time_t>(-1);
  if (tm->tm_year < 70) tm->tm_year += 100;
  return mktime(tm);
} QUILLAN_BARRIER(-1)

extern "C" time_t WINAPI Y2K_mkGMT(struct tm* tm) try {
  time_t t = Y2K_mktime(tm);
  if (t == static_cast<time_t>(-1)) return t;
  // mktime has run the zone set-up, so _timezone is current.
  return t - _timezone;
} QUILLAN_BARRIER(-1)

extern "C" time_t WINAPI Y2K_mktimeEx(WORD hour, WORD minute, WORD second, WORD month, WORD day, WORD year,
                                      time_t* out) try {
  memset(&g_exTm, 0, sizeof g_exTm);
  g_exTm.tm_hour = hour;
  g_exTm.tm_min = minute;
  g_exTm.tm_sec = second;
  g_exTm.tm_mon = month;
  g_exTm.tm_mday = day;
  g_exTm.tm_year = year;
  g_exTm.tm_isdst = 0;
  time_t t = Y2K_mkGMT(&g_exTm);
  if (out) *out = t;
  return t;
} QUILLAN_BARRIER(-1)

extern "C" struct tm* WINAPI GetLocalTm(const time_t* t) try {
  return FillOrEpoch(&g_localTm, t ? localtime(t) : nullptr);
} QUILLAN_BARRIER(nullptr)

extern "C" struct tm* WINAPI GetGmTm(const time_t* t) try {
  return FillOrEpoch(&g_gmTm, t ? gmtime(t) : nullptr);
} QUILLAN_BARRIER(nullptr)

long LocalClockShift(const struct tm& utcFields) {
  struct tm probe = utcFields;
  probe.tm_isdst = 0;
  Y2K_mktime(&probe);  // also runs the zone set-up before _timezone is read
  return -_timezone + (probe.tm_isdst > 0 ? 3600 : 0);
}

extern "C" int WINAPI FormatIntlDateTime(char* out, int size, const char* format, const struct tm* tm,
                                         const struct ReportLanguage* language) try {
  if (!out || size <= 0) return 0;
  out[0] = '\0';
  if (!format || !tm) return 0;

  const char* const* shortDays = engine_names(g_shortDays, 5652, 7, kShortDays);
  const char* const* longDays = engine_names(g_longDays, 5659, 7, kLongDays);
  const char* const* shortMonths = engine_names(g_shortMonths, 5628, 12, kShortMonths);
  const char* const* longMonths = engine_names(g_longMonths, 5640, 12, kLongMonths);
  const EngineSettings& settings = Engine_Settings();
  int order = settings.systemDateOrder;
  char dateSep = settings.systemDateSeparator[0];
  char timeSep = settings.systemTimeSeparator[0];
  if (language) {
    auto* view = reinterpret_cast<const ReportLanguageDateView*>(language);
    shortDays = view->shortWeekdays;
    longDays = view->longWeekdays;
    shortMonths = view->shortMonths;
    longMonths = view->longMonths;
    order = view->dateOrder;
    dateSep = view->intlTexts[0] ? view->intlTexts[0][0] : '\0';
    timeSep = view->intlTexts[1] ? view->intlTexts[1][0] : '\0';
  }
  const char dateSepText[2] = {dateSep, '\0'};
  const char timeSepText[2] = {timeSep, '\0'};

  // Out-of-range fields pick the first name rather than read past a table.
  const int wday = Pick(tm->tm_wday, 0, 6);
  const int mon = Pick(tm->tm_mon, 0, 11);
  int year2 = tm->tm_year;
  if (year2 > 99) year2 -= 100;

  Out o(out, size);
  for (const char* p = format; *p; ++p) {
    if (*p != '%') {
      o.putc(*p);
      continue;
    }
    if (!*++p) break;  // a '%' at the end ends the text
    switch (*p) {
      case '%': o.putc('%'); break;
      case 'a': o.put(shortDays[wday]); break;
      case 'A': o.put(longDays[wday]); break;
      case 'b': o.put(shortMonths[mon]); break;
      case 'B': o.put(longMonths[mon]); break;
      case 'd': o.num("%02d", tm->tm_mday); break;
      case 'D': {
        int a, b, c;
        if (order == 0) { a = tm->tm_mon + 1; b = tm->tm_mday; c = year2; }
        else if (order == 1) { a = tm->tm_mday; b = tm->tm_mon + 1; c = year2; }
        else if (order == 2) { a = year2; b = tm->tm_mon + 1; c = tm->tm_mday; }
        else break;
        o.num("%02d", a); o.put(dateSepText); o.num("%02d", b); o.put(dateSepText); o.num("%02d", c);
        break;
      }
      case 'H': o.num("%02d", tm->tm_hour); break;
      case 'j': o.num("%03d", tm->tm_yday + 1); break;
      case 'm': o.num("%02d", tm->tm_mon + 1); break;
      case 'M': o.num("%02d", tm->tm_min); break;
      case 'p': o.put(tm->tm_hour < 12 ? "am" : "pm"); break;
      case 'S': o.num("%02d", tm->tm_sec); break;
      case 'T':
        if (order < 0 || order > 2) break;
        o.num("%02d", tm->tm_hour); o.put(timeSepText); o.num("%02d", tm->tm_min); o.put(timeSepText);
        o.num("%02d", tm->tm_sec);
        break;
      case 'y': o.num("%02d", year2); break;
      case 'Y': o.num("%04d", tm->tm_year + 1900); break;
      default: break;
    }
  }
  return o.finish();
} QUILLAN_BARRIER(0)
