// Loading the texts of one report language into memory (see
// report_language.h).
#include "report_language.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine_hooks.h"
#include "ini_sections.h"
#include "language_vars.h"
#include "safe_numbers.h"
#include "y2k_time.h"
#include "vx_win_text.h"

// Real reason phrases: a report must not call a 503 a gateway time-out.
const LanguageKeyRow kReturnCodeRows[21] = {
    {"200", "200 OK"},
    {"201", "201 Created"},
    {"202", "202 Accepted"},
    {"203", "203 Non-Authoritative Information"},
    {"204", "204 No Content"},
    {"205", "205 Reset Content"},
    {"300", "300 Multiple Choices"},
    {"301", "301 Moved Permanently"},
    {"302", "302 Found"},
    {"303", "303 See Other"},
    {"304", "304 Not Modified"},
    {"400", "400 Bad Request"},
    {"401", "401 Unauthorized"},
    {"402", "402 Payment Required"},
    {"403", "403 Forbidden"},
    {"404", "404 Not Found"},
    {"500", "500 Internal Server Error"},
    {"501", "501 Not Implemented"},
    {"502", "502 Bad Gateway"},
    {"503", "503 Service Unavailable"},
    {"UK", "%03d Incomplete / Undefined"},
};
// The position of a row is its index in genericTexts and in LanguageGenericText; NoExtension has
// to stay at 5 to match kGenericNoExtension.
const LanguageKeyRow kGenericRows[6] = {
    {"NoReferrer", "No Referrer"}, {"UnknownBrowser", "Unknown Browser"}, {"Others", "Others"},
    {"FailedForms", "Failed Forms Submitted"}, {"SuccessfulForms", "Successful Forms Submitted"},
    {"NoExtension", "No Extension"},
};
const LanguageKeyRow kIpTypeRows[4] = {
    {"NumericIP", "Numeric IP"}, {"None", "None"}, {"Unknown", "Unknown"}, {"CountryCode", "Country Code"},
};
const LanguageKeyRow kSuffixRows[9] = {
    {"gov", "Government (.gov)"}, {"mil", "Military (.mil)"}, {"net", "Network (.net)"},
    {"org", "Organization (.org)"}, {"int", "Company (.int)"}, {"arpa", "Arpanet (.arpa)"},
    {"edu", "Education (.edu)"}, {"com", "Company (.com)"}, {"us", "United States (.us)"},
};
const LanguageKeyRow kLegendRows[9] = {
    {"Total", "Total"}, {"Unknown", "Unknown"}, {"International", "International"},
    {"Domestic", "Domestic"}, {"UserSessions", "User Sessions"}, {"Percent", "Percent of Total Hits"},
    {"Hits", "Total Hits"}, {"Bytes", "Total K Bytes"}, {"TopItems", "Top Items"},
};
// SetReportCreatedText takes its format from slot 2, so the row order here is fixed.
const LanguageKeyRow kIntlRows[4] = {
    {"sDate", "/"}, {"sTime", ":"}, {"ReportGeneratedOnTimeFmt", "%A %B %d, %Y - %T"},
    {"ReportActivityTimeFmt", "%B %d, %Y"},
};

namespace {

// Buffer size including the terminator, which leaves 299 characters for a value.
constexpr size_t kValueSize = 300;

// The copies belong to the record and are released with free() in FreeReportLanguage.
char* heap_copy(const std::string& text) { return vxw::DuplicateText(text.c_str()); }

// REPORT.INI, read a section at a time, and whether its references can be
// expanded.
struct LanguageSource {
  IniSections ini;
  // No language file could be read where one is optional: a value that
  // names variables would expand to nothing, so it takes its built-in text.
  bool varsMissing = false;
};

// Reads a REPORT.INI value and expands its references.
std::string read_expanded(LanguageSource& src, const char* section, const char* key, const char* fallback,
                          size_t max = kValueSize - 1) {
  char value[kValueSize];
  // The limit handed over counts the terminator; the memcpy below needs a text of at most 299
  // characters to stay inside the buffer.
  const std::string text = src.ini.Get(section, key, fallback, max + 1);
  // One "<" is enough to drop the whole value for its built-in text, which is returned without
  // expansion. Values without references are still used.
  if (src.varsMissing && text.find('<') != std::string::npos) return std::string(fallback).substr(0, max);
  memcpy(value, text.c_str(), text.size() + 1);
  // Only the raw text is held to max; the expanded one may grow until it fills the buffer.
  ExpandLanguageVars(value, sizeof value);
  return value;
}

// The raw value is limited to 249 characters, but expansion can lengthen it to 299.
int language_string(char** out, const LanguageKeyRow& row, LanguageSource& src, const char* section) {
  std::string value = read_expanded(src, section, row.key, row.text, 249);
  *out = heap_copy(value);
  return *out ? 1 : 0;
}

// Runs of separators yield no empty words: "Sun, Mon" split at blanks and commas gives "Sun" and
// "Mon". For the interval scales this means that an empty field vanishes and the fields after it
// move up one place.
std::vector<std::string> split(const std::string& text, const char* separators) {
  std::vector<std::string> words;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of(separators, pos);
    if (end == std::string::npos) end = text.size();
    if (end > pos) words.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return words;
}

// Strips blanks, tabs and double quotes from both ends only; those inside the field stay. A field
// made of nothing else becomes empty.
std::string strip_field(const std::string& field) {
  size_t b = field.find_first_not_of(" \t\"");
  if (b == std::string::npos) return std::string();
  size_t e = field.find_last_not_of(" \t\"");
  return field.substr(b, e - b + 1);
}

// Fills up to `slots` names from a day or month list; 0 when memory ran out.
int read_names(LanguageSource& ini, const char* section, const char* key, const char* fallback, char** slots,
               size_t count) {
  // A blank separates names just as a comma does. Surplus words are ignored, and slots without a
  // word stay null.
  std::vector<std::string> words = split(read_expanded(ini, section, key, fallback), " ,");
  for (size_t i = 0; i < words.size() && i < count; ++i)
    if (!(slots[i] = heap_copy(words[i]))) return 0;
  return 1;
}

void read_hours(LanguageSource& ini, const char* key, const char* fallback, uint16_t* hours, uint16_t* count) {
  std::vector<std::string> words = split(read_expanded(ini, "intl", key, fallback), " ;,");
  *count = 0;
  for (const std::string& w : words) {
    if (*count >= 24) break;  // the record holds one entry per hour of the day
    hours[(*count)++] = static_cast<uint16_t>(SafeAtoi(w.c_str()));
  }
}

// Fills a group's slots from the engine's rows; a group larger than its
// slots is cut to them.
template <size_t N>
void read_table(LanguageSource& ini, const char* section, const LanguageKeyGroup& group, char* (&slots)[N]) {
  // A failed copy is not reported: the slot stays null and the load goes on. An engine without a
  // group passes a null row pointer with count 0, which the loop never touches.
  for (size_t i = 0; i < group.count && i < N; ++i) language_string(&slots[i], group.rows[i], ini, section);
}

// Reads a counted list of "name,code" items. A count of zero or less is no error and leaves the
// table null. Table and count are stored in the record before the first item is read, and calloc
// leaves the unread names null, so FreeReportLanguage can clear up after a failure halfway.
int read_countries(LanguageSource& ini, const char* section, uint16_t* count, CountryEntry** table) {
  int n = SafeAtoi(read_expanded(ini, section, "Count", "0").c_str());
  if (n <= 0) return 1;
  // The record keeps the count in 16 bits; without the cut the table and its count would disagree.
  if (n > 0xFFFF) n = 0xFFFF;
  *table = static_cast<CountryEntry*>(calloc(n, sizeof(CountryEntry)));
  if (!*table) return 0;
  *count = static_cast<uint16_t>(n);
  for (int i = 0; i < n; ++i) {
    char key[32];
    snprintf(key, sizeof key, "Item%d", i + 1);
    std::string item = read_expanded(ini, section, key, "");
    CountryEntry& entry = (*table)[i];
    // The last comma separates the code, so a name may contain commas itself: "Korea, Republic
    // of,kr" gives the name "Korea, Republic of" and the code "kr". Without a comma the whole item
    // is the name and the code stays empty.
    size_t comma = item.rfind(',');
    std::string code;
    if (comma != std::string::npos) {
      // Takes at most 9 characters, leaving room for the terminator in the 10-byte field, and must
      // run before the item is shortened.
      code = item.substr(comma + 1, sizeof entry.code - 1);
      item.resize(comma);
    }
    if (!(entry.name = heap_copy(item))) return 0;
    memcpy(entry.code, code.c_str(), code.size() + 1);
  }
  return 1;
}

// Keys count from 1 and the array from 0, so Scale10 lands at index 9, the interval kind for up to
// 7 days. Inserting a scale before the fixed ones would shift their meaning.
int read_intervals(LanguageSource& ini, ReportLanguage* lang) {
  int n = SafeAtoi(read_expanded(ini, "Interval", "Count", "0").c_str());
  if (n <= 0) return 1;
  if (n > 0xFFFF) n = 0xFFFF;
  lang->intervals = static_cast<IntervalScale*>(calloc(n, sizeof(IntervalScale)));
  if (!lang->intervals) return 0;
  lang->intervalCount = static_cast<uint16_t>(n);
  for (int i = 0; i < n; ++i) {
    char key[32];
    snprintf(key, sizeof key, "Scale%d", i + 1);
    // Splitting at commas alone keeps blanks inside names and formats, but a format cannot contain
    // a comma.
    std::vector<std::string> fields = split(read_expanded(ini, "Interval", key, ""), ",");
    IntervalScale& scale = lang->intervals[i];
    // The fields are name, step count, step seconds, point format and range format. "Hour, 24,
    // 3600, %T, %T" gives 24 steps of 3600 seconds, enough for a span of 86400. Fields a short
    // line lacks stay zero or null from calloc.
    for (size_t f = 0; f < fields.size() && f < 5; ++f) {
      std::string v = strip_field(fields[f]);
      switch (f) {
        case 0: if (!(scale.name = heap_copy(v))) return 0; break;
        case 1: scale.stepCount = static_cast<uint16_t>(SafeAtoi(v.c_str())); break;
        case 2: scale.stepSeconds = static_cast<uint32_t>(SafeAtol(v.c_str())); break;
        case 3: if (!(scale.pointFormat = heap_copy(v))) return 0; break;
        case 4: if (!(scale.rangeFormat = heap_copy(v))) return 0; break;
      }
    }
  }
  return 1;
}

}  // namespace

int GetLanguageString(char** out, const LanguageKeyRow& row, const char* reportIniPath, const char* section) {
  // varsMissing keeps its default of false here, so references are expanded from whatever
  // variables are loaded at the time of the call.
  LanguageSource src{IniSections(reportIniPath ? reportIniPath : "win.ini")};
  return language_string(out, row, src, section);
}

// Scans the text once and builds the result apart from the buffer, so a value longer than its
// reference cannot overwrite text not yet read. Inserted values are not scanned again. A stray ">"
// is dropped, and an unclosed "<" drops everything after it.
int ExpandLanguageVars(char* text, size_t capacity) {
  if (!text || capacity == 0) return 1;
  const std::string source = text;
  std::string result, name, value;
  bool open = false;
  for (char c : source) {
    if (c == '<') {
      open = true;  // a later "<" starts the name again
      name.clear();
    } else if (c == '>') {
      if (open) {
        LanguageVars_Get(name, value);
        result += value;
        open = false;
      }
    } else if (open) {
      name += c;
    } else {
      result += c;
    }
  }
  size_t n = result.size() < capacity - 1 ? result.size() : capacity - 1;
  result.copy(text, n);
  text[n] = '\0';
  return 1;
}

// The index is not checked and must lie between 0 and 5; a null record is fine.
const char* LanguageGenericText(const ReportLanguage* lang, int index) {
  if (lang && lang->genericTexts[index]) return lang->genericTexts[index];
  return kGenericRows[index].text;
}

int LoadReportLanguage(const std::string& moduleFolder, const std::string& language, ReportLanguage** out) {
  // Zeroed memory makes every text pointer null, which is what lets FreeReportLanguage take the
  // record at any stage of loading.
  ReportLanguage* lang = static_cast<ReportLanguage*>(calloc(1, sizeof(ReportLanguage)));
  *out = lang;
  if (!lang) return 0;

  const std::string iniPath = moduleFolder + "REPORT.INI";
  char rpl[MAX_PATH] = "";
  snprintf(rpl, sizeof rpl, "%sTemplate\\%s.RPL", moduleFolder.c_str(), language.c_str());
  const ReportLanguageKeys& keys = EngineHook_ReportLanguageKeys();
  // Without it every reference expands to nothing.
  const bool varsLoaded = LanguageVars_Load(rpl, keys.languageFileOptional);
  // The variables have to be loaded before this point, since each read below expands its
  // references at once. The built-in texts step in only where the engine declares its language
  // file optional.
  LanguageSource ini{IniSections(iniPath), keys.languageFileOptional && !varsLoaded};

  if (!read_names(ini, "Weekdays", "Short", "Sun, Mon, Tue, Wed, Thu, Fri, Sat", lang->shortWeekdays, 7) ||
      !read_names(ini, "Weekdays", "Long", "Sunday, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday",
                  lang->longWeekdays, 7) ||
      !read_names(ini, "Months", "Short", "Jan, Feb, Mar, Apr, May, Jun, Jul, Aug, Sep, Oct, Nov, Dec",
                  lang->shortMonths, 12) ||
      !read_names(ini, "Months", "Long",
                  "January, February, March, April, May, June, July, August, September, October, November, December",
                  lang->longMonths, 12))
    return 0;

  read_table(ini, "ReturnCodes", keys.returnCodes, lang->returnCodeTexts);
  read_table(ini, "Generic", keys.generic, lang->genericTexts);
  read_table(ini, "IP Types", keys.ipTypes, lang->ipTypeTexts);
  read_table(ini, "Suffixes", keys.suffixes, lang->suffixTexts);
  read_table(ini, "Legends", keys.legends, lang->legendTexts);
  read_table(ini, "proxydetailed", keys.proxyDetailed, lang->proxyDetailedTexts);
  read_table(ini, "proxysummary", keys.proxySummary, lang->proxySummaryTexts);
  read_table(ini, "intl", keys.intl, lang->intlTexts);

  lang->dateOrder = static_cast<uint16_t>(SafeAtoi(read_expanded(ini, "intl", "iDate", "0").c_str()));
  // The built-in lists split the day without overlap: 15 after hours and 9 work hours make 24.
  read_hours(ini, "AfterHours", "1,2,3,4,5,6,7,17,18,19,20,21,22,23,0", lang->afterHours, &lang->afterHourCount);
  read_hours(ini, "WorkHours", "8,9,10,11,12,13,14,15,16", lang->workHours, &lang->workHourCount);

  if (!read_intervals(ini, lang)) return 0;
  if (!read_countries(ini, "Countries", &lang->countryCount, &lang->countries)) return 0;
  if (!read_countries(ini, "US States", &lang->usStateCount, &lang->usStates)) return 0;
  return 1;
}

// Relies on free() accepting null, so a half-built record needs no special care. The slot counts
// here must follow the array sizes in ReportLanguage, or texts would leak or be read past the end.
void FreeReportLanguage(ReportLanguage* lang) {
  if (!lang) return;
  auto free_all = [](char** slots, size_t n) {
    for (size_t i = 0; i < n; ++i) free(slots[i]);
  };
  free_all(lang->shortWeekdays, 7);
  free_all(lang->longWeekdays, 7);
  free_all(lang->shortMonths, 12);
  free_all(lang->longMonths, 12);
  free_all(lang->returnCodeTexts, kReturnCodeSlots);
  free_all(lang->genericTexts, kGenericSlots);
  free_all(lang->ipTypeTexts, 4);
  free_all(lang->suffixTexts, 9);
  free_all(lang->legendTexts, 9);
  free_all(lang->proxyDetailedTexts, kProxyDetailedSlots);
  free_all(lang->proxySummaryTexts, kProxySummarySlots);
  free_all(lang->intlTexts, 4);
  if (lang->intervals) {
    for (uint16_t i = 0; i < lang->intervalCount; ++i) {
      free(lang->intervals[i].pointFormat);
      free(lang->intervals[i].name);
      free(lang->intervals[i].rangeFormat);
    }
    free(lang->intervals);
  }
  for (CountryEntry* table : {lang->countries, lang->usStates}) {
    // The count is picked by comparing pointers; if both tables are null the comparison cannot
    // tell them apart, but then the null check skips both.
    uint16_t n = table == lang->countries ? lang->countryCount : lang->usStateCount;
    if (!table) continue;
    for (uint16_t i = 0; i < n; ++i) free(table[i].name);
    free(table);
  }
  // The list is opaque to this code and is released only through the function stored with it,
  // before the record holding both goes away.
  if (lang->searchEngines && lang->freeSearchEngines) lang->freeSearchEngines(lang->searchEngines);
  free(lang);
}

// The date formatter reads a report language through ReportLanguageDateView;
// both must lay out the date texts alike.
static_assert(offsetof(ReportLanguage, shortMonths) == offsetof(ReportLanguageDateView, shortMonths));
// intlTexts lies behind all the keyed groups, so changing a slot count of any of them moves it and
// trips this check.
static_assert(offsetof(ReportLanguage, intlTexts) == offsetof(ReportLanguageDateView, intlTexts));
static_assert(offsetof(ReportLanguage, dateOrder) == offsetof(ReportLanguageDateView, dateOrder));
