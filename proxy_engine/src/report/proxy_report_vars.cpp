// The header and statistics variables of a proxy report (see
// proxy_report_vars.h).
#include "proxy_report_vars.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "company_names.h"
#include "interval_texts.h"
#include "proxy_report_sections.h"
#include "report_numbers.h"
#include "report_intervals.h"
#include "report_language.h"
#include "report_language_paths.h"
#include "table_access.h"

namespace {

// The comparison stops at the end of the prefix, so "TopHours" also accepts
// "TopHoursWorkHoursHits". A name shorter than the prefix fails. Where one prefix begins another,
// the order of the tests therefore decides the answer.
bool Starts(const char* name, const char* prefix) { return _strnicmp(name, prefix, strlen(prefix)) == 0; }
// Matches the whole name, so a longer name with the same beginning goes on to the later tests.
bool Is(const char* name, const char* text) { return _stricmp(name, text) == 0; }

std::string Number(long long v) { return std::to_string(v); }

// Follows run.tables without a test. ProxExpandReportVariable turns away a run without tables
// before this is reached.
const ProxTemplateTable& Tmpl(const ProxReportRun& run) { return run.tables->Template; }

// Sum of slots 0 to N-1, N the slot count of the report's interval kind.
template <typename T>
double IntervalSum(const ProxReportRun& run, const T (&slots)[INTERVAL_SLOTS]) {
  // The count comes from the tables and is held to the array's size, so a larger one cannot read
  // past the slots.
  uint32_t n = run.tables->IntervalCount;
  if (n > INTERVAL_SLOTS) n = INTERVAL_SLOTS;
  double sum = 0;
  for (uint32_t k = 0; k < n; ++k) sum += slots[k];
  return sum;
}
// The slot sum as a whole number, for the counts that are subtracted, divided by days or set
// against each other as percentages.
uint32_t USum(const ProxReportRun& run, const uint32_t (&slots)[INTERVAL_SLOTS]) {
  return static_cast<uint32_t>(IntervalSum(run, slots));
}

// Gives null for a number outside the section list. The helpers below accept that, because
// ItemCount turns a null table into zero items.
const SummaryTable* Section(const ProxReportRun& run, int n) {
  return n >= 0 && n < PROX_SectionCount ? &run.tables->Sections[n] : nullptr;
}

// A table without an item array counts as empty whatever its vxCount says. The loops over
// ItemArray in this file take their bound from here, which is what keeps them off a null array.
uint32_t ItemCount(const SummaryTable* t) { return t && t->ItemArray ? t->vxCount : 0; }

// Label of the item with the most (or fewest) hits; the first of equals.
std::string ActiveLabel(const SummaryTable* t, bool most) {
  const uint32_t n = ItemCount(t);
  // Leaves before ItemArray[0] is touched; an empty section shows an empty text.
  if (n == 0) return "";
  uint32_t best = 0;
  // The search starts with item 0 as the best, and the strict comparison below keeps the earlier
  // item on a tie. With hits 5, 9, 9 the most active is item 1 and the least active item 0. Only
  // items present in the table compete, so a day or hour without an item cannot be the least
  // active.
  for (uint32_t i = 1; i < n; ++i) {
    const uint32_t a = t->ItemArray[i]->vxTotalByHits, b = t->ItemArray[best]->vxTotalByHits;
    if (most ? a > b : a < b) best = i;
  }
  const char* label = t->ItemArray[best]->vxString;
  // The label is cut to 39 characters, and an item without a label gives an empty text.
  return label ? std::string(label).substr(0, 39) : "";
}

// Linear search without regard to case that returns the first match. Items without a text are
// passed over, but the label looked for must not be null; SumLabels tests that before it calls.
const NameTable* FindLabel(const SummaryTable* t, const char* label) {
  for (uint32_t i = 0; i < ItemCount(t); ++i)
    if (t->ItemArray[i]->vxString && _stricmp(t->ItemArray[i]->vxString, label) == 0) return t->ItemArray[i];
  return nullptr;
}

struct HitsUsers {
  uint32_t hits = 0, users = 0;
};

// Adds up the items found under the given labels. Null labels and labels the table does not hold
// add nothing, so a missing weekday or hour counts as zero. A label listed twice is counted twice.
HitsUsers SumLabels(const SummaryTable* t, const char* const* labels, size_t count) {
  HitsUsers s;
  for (size_t k = 0; k < count; ++k)
    if (labels[k])
      if (const NameTable* item = FindLabel(t, labels[k])) {
        s.hits += item->vxTotalByHits;
        s.users += item->vxTotalByUsers;
      }
  return s;
}

HitsUsers SumHours(const SummaryTable* t, const uint16_t* hours, uint16_t count) {
  HitsUsers s;
  // At most 24 entries of the list are used, whatever its count says.
  for (uint16_t k = 0; k < count && k < 24; ++k) {
    char label[16];
    // Rebuilds the text under which the hours table is searched, so it has to agree with the
    // labels of that table: hour 9 becomes "09:00-09:59". A change of format on one side alone
    // would turn the sums to zero.
    snprintf(label, sizeof label, "%02d:00-%02d:59", hours[k], hours[k]);
    const char* p = label;
    HitsUsers one = SumLabels(t, &p, 1);
    s.hits += one.hits;
    s.users += one.users;
  }
  return s;
}

// The whole for the weekday and hour percentages: the hits of the section's own items, not the
// template's hit slots.
uint32_t AllHits(const SummaryTable* t) {
  uint32_t sum = 0;
  for (uint32_t i = 0; i < ItemCount(t); ++i) sum += t->ItemArray[i]->vxTotalByHits;
  return sum;
}

// A zero part is answered before FormatPercent is called. That also covers an empty table, where
// part and whole are both 0.
std::string PercentOrZero(uint32_t part, uint32_t whole) { return part == 0 ? "0" : FormatPercent(part, whole); }

// The column switches of "Table Columns" a ColumnCount_ name counts.
std::string ColumnCount(const ProxReportRun& run, const char* name) {
  const uint32_t* c = run.style.columns;
  // The number in the brackets is the count with all columns shown; the switched-off columns that
  // the name's letters stand for are taken off it. "ColumnCount_HPU[5]" with the percent column
  // off gives 4. The bracket belongs to the prefixes below, so "HP[" does not take an "HPU[" name,
  // and a name with none of the four prefixes keeps its number unchanged.
  int n = ParseBracketNumber(name);
  auto off = [&](int k) { return c[k] ? 0 : 1; };
  if (Starts(name, "ColumnCount_HPU["))
    n -= off(kProxColumnHits) + off(kProxColumnPercent) + off(kProxColumnUsers);
  else if (Starts(name, "ColumnCount_HP["))
    n -= off(kProxColumnHits) + off(kProxColumnPercent);
  else if (Starts(name, "ColumnCount_HU["))
    n -= off(kProxColumnHits) + off(kProxColumnUsers);
  else if (Starts(name, "ColumnCount_PU["))
    n -= off(kProxColumnPercent) + off(kProxColumnUsers);
  return Number(n);
}

// An entry uses either the colour or the font index and sets the other to -1. StyleValue tests the
// colour first and takes the font when it is negative, so an entry with both at -1 would index the
// fonts with -1.
struct StyleName {
  const char* name;
  int colour;  // or -1
  int font;    // or -1
};
// Matched as whole names. The names that depend on a row number are handled before this table is
// searched.
const StyleName kStyleNames[] = {
    {"Style_BackgroundColor", kProxPageBackground, -1},
    {"Style_StandardTextColor", kProxPageText, -1},
    {"Style_SectionBackgroundColor", kProxSectionBackground, -1},
    {"Style_SectionTextColor", kProxSectionText, -1},
    {"Style_TitleBackgroundColor", kProxTitleBackground, -1},
    {"Style_TitleTextColor", kProxTitleText, -1},
    {"Style_SubTitleBackgroundColor", kProxSubTitleBackground, -1},
    {"Style_SubTitleTextColor", kProxSubTitleText, -1},
    {"Style_OddRowBackgroundColor", kProxOddRowBackground, -1},
    {"Style_OddRowTextColor", kProxOddRowText, -1},
    {"Style_EvenRowBackgroundColor", kProxEvenRowBackground, -1},
    {"Style_EvenRowTextColor", kProxEvenRowText, -1},
    {"Style_TableFrameColor", kProxTableFrame, -1},
    {"Style_StandardFontName", -1, kProxStandardFont},
    {"Style_SectionFontName", -1, kProxSectionFont},
    {"Style_TitleFontName", -1, kProxTitleFont},
    {"Style_SubTitleFontName", -1, kProxSubTitleFont},
    {"Style_TableFontName", -1, kProxTableFont},
};

// Text from outside (log, profile, title) for the page.
std::string Page(const ProxReportRun& run, const std::string& text) { return run.html ? HtmlText(text) : text; }

// 1 with the value of a Style_ name; 0 for one the style does not have.
int StyleValue(const ProxReportRun& run, const char* name, std::string& v) {
  const ProxReportStyle& s = run.style;
  // The row number in the name counts from 0, so row 0 is the first row and takes the odd-row
  // colours, row 1 the even-row ones. The number matters only for the two RepeatRow names.
  const uint16_t row = ParseBracketNumber(name);
  if (Starts(name, "Style_RepeatRowTextColor")) {
    v = s.colours[row % 2 == 0 ? kProxOddRowText : kProxEvenRowText];
    return 1;
  }
  if (Starts(name, "Style_RepeatRowBackgroundColor")) {
    v = s.colours[row % 2 == 0 ? kProxOddRowBackground : kProxEvenRowBackground];
    return 1;
  }
  for (const StyleName& n : kStyleNames)
    if (Is(name, n.name)) {
      v = n.colour >= 0 ? s.colours[n.colour] : s.fonts[n.font];
      return 1;
    }
  if (Is(name, "Style_BackgroundPicture")) v = s.backgroundPicture;
  else if (Is(name, "Style_LogoPicture") || Is(name, "Style_LogoFile")) v = s.logoPicture;
  else if (Is(name, "Style_FrameWidth")) v = Number(s.frameWidth);
  else if (Is(name, "Style_NumberAlignment")) v = s.numberAlignment;
  else return 0;
  return 1;
}


// The hours are not wrapped into days: 90061 seconds give "25:01:01".
std::string HourMinSec(uint32_t seconds) {
  char out[40];
  snprintf(out, sizeof out, "%02lu:%02lu:%02lu", static_cast<unsigned long>(seconds / 3600),
           static_cast<unsigned long>(seconds % 3600 / 60), static_cast<unsigned long>(seconds % 60));
  return out;
}

// The "HeaderAverage" family; false for a name outside it.
bool HeaderAverage(const ProxReportRun& run, const char* name, std::string& v) {
  const ProxTemplateTable& t = Tmpl(run);
  // The day count depends on the current time, so a report on a period still running is divided by
  // the days begun so far.
  const uint32_t days = ProxReportDays(run.tables, time(nullptr));
  // Whole-number division drops the remainder: 100 hits over 3 days show 33. A report of 0 days
  // shows 0 instead of dividing by it.
  auto perDay = [&](uint32_t value) { return Number(days ? value / days : 0); };
  if (Is(name, "HeaderAverageHitsPerDay")) v = perDay(USum(run, t.Hits) - USum(run, t.OtherSourceHits));
  else if (Is(name, "HeaderAveragePageImprPerDay")) v = perDay(t.DocumentHits);
  else if (Is(name, "HeaderAverageUsersPerDay")) v = perDay(USum(run, t.NewSessions));
  else if (Is(name, "HeaderAverageUsersTime")) {
    // Total time over the number of timed sessions, with no sessions giving 0. An average below
    // one second also comes out as 0, and both cases show "N/A".
    const uint32_t average = t.UserSessionsTimeCount ? t.UserSessionsTime / t.UserSessionsTimeCount : 0;
    v = average ? HourMinSec(average) : "N/A";
  } else return false;
  return true;
}

// The "SummaryByDay" family; false for a name outside it.
bool SummaryByDay(const ProxReportRun& run, const char* name, std::string& v) {
  const ProxTemplateTable& t = Tmpl(run);
  // Weekend days are paired into weekends, rounding up: 5 weekend days make 3 weekends. The
  // weekend averages are therefore per weekend, while the weekday ones are per day. One weekend
  // day already makes one weekend, so the tests of WeekendCount below also guard the division by
  // this value.
  const uint32_t weekends = (t.WeekendCount + 1) / 2;
  if (Is(name, "SummaryByDayAvgUsersOnWeekdays")) v = Number(t.WeekdayCount ? t.WeekdayVisits / t.WeekdayCount : 0);
  else if (Is(name, "SummaryByDayAvgHitsOnWeekdays")) v = Number(t.WeekdayCount ? t.WeekdayHits / t.WeekdayCount : 0);
  else if (Is(name, "SummaryByDayAvgUsersOnWeekends")) v = Number(t.WeekendCount ? t.WeekendVisits / weekends : 0);
  else if (Is(name, "SummaryByDayAvgHitsOnWeekends")) v = Number(t.WeekendCount ? t.WeekendHits / weekends : 0);
  else if (Is(name, "SummaryByDayMostActiveDayOfWeek")) v = Page(run, ActiveLabel(Section(run, PROX_TopWeekdays), true));
  else if (Is(name, "SummaryByDayLeastActiveDayOfWeek")) v = Page(run, ActiveLabel(Section(run, PROX_TopWeekdays), false));
  else if (Is(name, "SummaryByDayMostActiveDayEver")) v = Page(run, t.BusiestHitsDay);
  else if (Is(name, "SummaryByDayMostActiveDayEverHits")) v = Number(t.BusiestHitsDayHits);
  else if (Is(name, "SummaryByDayLeastActiveDayEver")) v = Page(run, t.QuietestHitsDay);
  else if (Is(name, "SummaryByDayLeastActiveDayEverHits"))
    v = t.QuietestHitsDayHits == 0xFFFFFFFFu ? "N/A" : Number(t.QuietestHitsDayHits);
  else return false;
  return true;
}

// Weekday and hour statistics; false for other names.
bool WeekdaysAndHours(const ProxReportRun& run, const char* name, std::string& v) {
  const ReportLanguage* lang = run.tables->Language;
  const SummaryTable* days = Section(run, PROX_TopWeekdays);
  const SummaryTable* hours = Section(run, PROX_TopHours);
  if (Starts(name, "TopWeekdaysWeek")) {
    // The lists start out as nulls and stay so without a language. SumLabels skips nulls, so the
    // figures are then 0 and not a crash.
    const char* weekday[5] = {};
    const char* weekend[2] = {};
    for (int k = 0; k < 5 && lang; ++k) weekday[k] = lang->shortWeekdays[k + 1];
    // Entries 0 and 6 of shortWeekdays form the weekend and 1 to 5 the working week. The texts are
    // compared with the labels of the weekday section, so both have to come from the same
    // language.
    if (lang) weekend[0] = lang->shortWeekdays[0], weekend[1] = lang->shortWeekdays[6];
    const HitsUsers wd = SumLabels(days, weekday, 5), we = SumLabels(days, weekend, 2);
    if (Is(name, "TopWeekdaysWeekdayHits")) v = Number(wd.hits);
    else if (Is(name, "TopWeekdaysWeekdayAsPercent")) v = PercentOrZero(wd.hits, AllHits(days));
    else if (Is(name, "TopWeekdaysWeekdayUsers")) v = Number(wd.users);
    else if (Is(name, "TopWeekdaysWeekendHits")) v = Number(we.hits);
    else if (Is(name, "TopWeekdaysWeekendAsPercent")) v = PercentOrZero(we.hits, AllHits(days));
    else if (Is(name, "TopWeekdaysWeekendUsers")) v = Number(we.users);
    else return false;
    return true;
  }
  // Without a language there are no hour lists, and the name goes on to the section table as an
  // ordinary "TopHours" name. The same happens to a name that none of the six tests below takes,
  // such as one for a single row of the section.
  if (Starts(name, "TopHours") && lang) {
    const HitsUsers work = SumHours(hours, lang->workHours, lang->workHourCount);
    const HitsUsers after = SumHours(hours, lang->afterHours, lang->afterHourCount);
    if (Is(name, "TopHoursWorkHoursHits")) v = Number(work.hits);
    else if (Is(name, "TopHoursWorkHoursAsPercent")) v = PercentOrZero(work.hits, AllHits(hours));
    else if (Is(name, "TopHoursWorkHoursUsers")) v = Number(work.users);
    else if (Is(name, "TopHoursAfterHoursHits")) v = Number(after.hits);
    else if (Is(name, "TopHoursAfterHoursAsPercent")) v = PercentOrZero(after.hits, AllHits(hours));
    else if (Is(name, "TopHoursAfterHoursUsers")) v = Number(after.users);
    else return false;
    return true;
  }
  return false;
}

// The sections in their order of testing: prefix and section number.
struct SectionName {
  // The first prefix that fits wins, so a longer one stands before the shorter one that begins it:
  // "TopUsersSiteDetail" before "TopUsers", "TopVisitedSitesUserDetail" before "TopVisitedSites".
  // The matched prefix is handed to ProxExpandSection along with the full name, so a wrong order
  // would also change what counts as the rest of the name.
  const char* prefix;
  int section;
};
// The numbers index tables->Sections directly and without a range test, so they must stay below
// PROX_SectionCount. Several prefixes may share a section, as the three visited-sites names do
// with section 10.
const SectionName kSections[] = {
    {"ProxyStatus", 32},        {"DetailedProxyStatus", 32},  {"SummaryProxyStatus", 33},
    {"TopWeekdays", 0},         {"TopHours", 1},              {"TopExtensions", 2},
    {"TopBandwidth", 28},       {"TopSearchEngines", 31},     {"TopSearchKeywords", 30},
    {"TopSuffixes", 3},         {"TopCities", 14},            {"TopStates", 15},
    {"TopVisitors", 16},        {"TopServerErrors", 17},      {"TopClientErrors", 18},
    {"TopAuthUsersSiteDetail", 27}, {"TopUsersSiteDetail", 29}, {"TopAuthUsers", 27},
    {"TopUsers", 29},           {"TopVisitedSitesAuthUsersDetail", 10}, {"TopVisitedSitesUserDetail", 10},
    {"TopVisitedSites", 10},    {"TopBrowsers", 12},          {"TopPlatforms", 13},
    {"TopCompanies", 9},        {"TopCountries", 4},          {"TopDownloads", 6},
    {"TopDocuments", 7},        {"TopDirectory", 8},          {"TopSpiders", 23},
    {"TopNetscape", 24},        {"TopExplorer", 25},          {"TopUploads", 26},
};

// The label of bandwidth slot n: a month in the real-time modes, else the
// interval's start; empty past the report's slots.
std::string IntervalLabel(const ProxReportRun& run, uint16_t n) {
  const ProxAnalysisTables* t = run.tables;
  if (run.realtimePeriods == 12 || run.realtimePeriods == 24) {
    // Slots beyond the 12 or 24 months, or a run without a language, give an empty label; the
    // caller sets the marker flag for it.
    if (n >= run.realtimePeriods || !t->Language) return "";
    // The second year starts the month names again: slot 14 of a 24-month run takes
    // shortMonths[2].
    const char* month = t->Language->shortMonths[n >= 12 ? n - 12 : n];
    return month ? month : "";
  }
  // The buffer starts empty, so a slot for which FormatIntervalStart writes nothing yields an
  // empty label.
  char start[kIntervalTextSize] = "";
  FormatIntervalStart(t, n, start);
  return start;
}

// Bandwidth slots, the sections, the table sizes, the style, the column
// markers and the report title: the vocabulary after the statistics.
int SectionsAndLayout(const ProxReportRun& run, const char* name, std::string& v, int* markerFlag) {
  ProxAnalysisTables* tables = run.tables;
  // Puts the text in the value, raises the caller's flag if there is one, and returns 1 so that a
  // branch can return the call itself.
  auto marker = [&](const char* text) {
    v = text;
    if (markerFlag) *markerFlag = 1;
    return 1;
  };
  if (Starts(name, "TopBandwidth")) {
    // Only a template with the bandwidth table answers the group.
    if (tables->Template.TopTablesCount <= PROX_TopBandwidth) return 1;
    const uint16_t n = ParseBracketNumber(name);
    if (Starts(name, "TopBandwidthInterval")) {
      v = IntervalLabel(run, n);
      // An empty label raises the flag although the value holds no marker text, so a caller has to
      // look at the flag and not just at the value.
      if (v.empty() && markerFlag) *markerFlag = 1;
      return 1;
    }
    // Both bounds are needed: IntervalCount for the slots in use, INTERVAL_SLOTS for the array.
    // The bytes are rounded up to whole kilobytes, so 1025 bytes show as 2 and a slot with little
    // traffic does not show 0. Other "TopBandwidth" names fall through to the section table.
    if (Starts(name, "TopBandwidthBandwidth")) {
      // Past the report's slots there is nothing to show.
      if (n < INTERVAL_SLOTS && n < tables->IntervalCount)
        v = FormatThousands((tables->Template.InternetBytes[n] + 1023) / 1024);
      return 1;
    }
  }
  // Compared without regard to case, "TopUserSessions" begins with
  // "TopUsers", whose section has no suffix starting "essions": tested
  // first, its names reach the surf-session table.
  if (Starts(name, "TopUserSessions"))
    return ProxExpandSection(run, name, "TopUserSessions", &tables->SurfSessions, 0, 0, v, markerFlag);
  // The search ends at the first matching prefix, and the result of ProxExpandSection is final: a
  // name it refuses is not tried against later prefixes or the layout names below.
  for (const SectionName& s : kSections)
    if (Starts(name, s.prefix))
      return ProxExpandSection(run, name, s.prefix, &tables->Sections[s.section], static_cast<uint16_t>(s.section),
                               s.section == PROX_TopCompanies ? 1 : 0, v, markerFlag);
  if (Is(name, "ReportProcessTime")) {
    const time_t now = time(nullptr), from = tables->Settings.runStart;
    // A clock that now stands before the start of the run gives 00:00:00; the subtraction would
    // otherwise turn into a huge unsigned number.
    v = HourMinSec(now > from ? static_cast<uint32_t>(now - from) : 0);
    return 1;
  }
  if (Starts(name, "TopTotalsDebugElem")) {
    // The items of all sections and of the surf-session table are counted together. Name sizes
    // include the closing zero of each text, so "abc" counts 4, and items without a text add
    // nothing to them.
    uint64_t count = 0, names = 0;
    auto add = [&](const SummaryTable& t) {
      count += ItemCount(&t);
      for (uint32_t i = 0; i < ItemCount(&t); ++i)
        if (t.ItemArray[i]->vxString) names += strlen(t.ItemArray[i]->vxString) + 1;
    };
    for (const SummaryTable& t : tables->Sections) add(t);
    add(tables->SurfSessions);
    if (Starts(name, "TopTotalsDebugElemCount")) v = Number(static_cast<long long>(count));
    else if (Starts(name, "TopTotalsDebugElemNameSize")) v = Number(static_cast<long long>(names));
    else if (Starts(name, "TopTotalsDebugElemSize")) v = Number(static_cast<long long>(count * 400));
    else return 0;
    return 1;
  }
  if (Starts(name, "Style_")) {
    // Style texts are the user's entries: escaped like any outside text.
    const int known = StyleValue(run, name, v);
    // When the style does not know the name, the value is still the empty text set at the start of
    // ProxExpandReportVariable, so the escaping changes nothing.
    v = Page(run, v);
    return known;
  }
  if (Starts(name, "BeginShortDescription") || Starts(name, "BeginLongDescription") || Starts(name, "BeginColumn_"))
    return marker("%%BookMarkColumn%%");
  // When nothing is to be cut, the name still counts as known: the value stays empty and the flag
  // is left alone.
  auto removeWhen = [&](bool cut) {
    if (cut) return marker("%%RemoveColumn%%");
    return 1;
  };
  // The two description tests are opposites, so exactly one of the short and long descriptions
  // gets the remove marker. The Begin names answer with the same bookmark whatever the style says;
  // the decision falls at the End name.
  if (Starts(name, "EndShortDescription")) return removeWhen(run.style.longDescription != 0);
  if (Starts(name, "EndLongDescription")) return removeWhen(run.style.longDescription == 0);
  if (Starts(name, "EndColumn_Hits")) return removeWhen(!run.style.columns[kProxColumnHits]);
  if (Starts(name, "EndColumn_PercentOfTotal")) return removeWhen(!run.style.columns[kProxColumnPercent]);
  if (Starts(name, "EndColumn_UserSessions")) return removeWhen(!run.style.columns[kProxColumnUsers]);
  // Comes after the three switched columns, so an unknown column's end is accepted with an empty
  // value and that column stays.
  if (Starts(name, "EndColumn_")) return 1;
  if (Starts(name, "ColumnCount_")) {
    v = ColumnCount(run, name);
    return 1;
  }
  if (Starts(name, "ReportHeader")) {
    v = Page(run, run.title);
    return 1;
  }
  return 0;
}

}  // namespace

uint32_t ProxReportDays(const ProxAnalysisTables* tables, time_t now) {
  const time_t start = tables->Settings.reportStart;
  time_t end = tables->Settings.reportEnd;
  // The end is held to the current time, so days still to come do not lower the averages. The
  // rounding below counts a started day whole: a period begun 30 hours ago covers 2 days.
  if (now < end) end = now;
  // Covers a period that has not begun or has no length. Callers must be ready for 0 before they
  // divide.
  if (end <= start) return 0;
  return static_cast<uint32_t>((end - start + 86399) / 86400);
}

// Has to run before the "HeaderTotal" and "HeaderAvg" figures taken from run.totals are expanded,
// since ProxExpandReportVariable just reads them. It needs filled tables; later hits do not show
// until it is called again.
void ProxComputeReportTotals(ProxReportRun& run) {
  ProxReportTotals& r = run.totals;
  // Cleared first because the sums below are added to the fields; a second call would otherwise
  // double them. Without tables the totals remain zero.
  r = ProxReportTotals{};
  const ProxAnalysisTables* t = run.tables;
  if (!t) return;
  const SummaryTable& users = t->Sections[PROX_TopUsers];
  r.TotalSitesVisited = ItemCount(&t->Sections[PROX_TopVisitedSites]);
  r.TotalUniqueUsers = ItemCount(&users);
  // Runs over all slots and not just the report's IntervalCount, unlike USum.
  for (int k = 0; k < INTERVAL_SLOTS; ++k) {
    r.TotalBytes += t->Template.InternetBytes[k];
    r.TotalSurfSessions += t->Template.NewSessions[k];
  }
  for (uint32_t i = 0; i < ItemCount(&users); ++i) {
    const ProxNameTable* user = ProxItem(&users, i);
    // Hits are summed from the site links of each user, so this total can differ from the
    // template's own hit slots that the technical statistics use.
    for (uint32_t k = 0; k < user->sites.count; ++k) r.TotalHits += user->sites.links[k]->vxHits;
  }
  const uint32_t days = ProxReportDays(t, time(nullptr));
  // The totals are already set and the averages stay 0, so a report without days divides nothing.
  // The averages below drop their remainder.
  if (days == 0) return;
  r.AvgSurfSessions = r.TotalSurfSessions / days;
  r.AvgUniqueUsers = r.TotalUniqueUsers / days;
  r.AvgSitesVisited = r.TotalSitesVisited / days;
  r.AvgHits = r.TotalHits / days;
  r.AvgBytes = r.TotalBytes / days;
}

int ProxExpandReportVariable(const ProxReportRun& run, const char* name, std::string& v, int* markerFlag) {
  // Emptied before any test, so a refused name and a known name without a text both leave an empty
  // value; the return value tells them apart.
  v.clear();
  if (!run.tables || !name) return 0;
  const ProxTemplateTable& t = Tmpl(run);
  const ProxReportTotals& r = run.totals;
  const ProxAnalysisSettings& settings = run.tables->Settings;
  auto marker = [&](const char* text) {
    v = text;
    if (markerFlag) *markerFlag = 1;
    return 1;
  };

  // Paths and Word control.
  if (Is(name, "VexlanesPath")) {
    v = settings.imagePagePath;
    // Cuts the file name off the path: "C:\Rep\a.gif" gives "C:\Rep". If the last separator is a
    // colon it is kept, so "C:a.gif" gives "C:". A path with neither is returned whole.
    const size_t cut = v.find_last_of(":\\");
    if (cut != std::string::npos) v.resize(v[cut] == '\\' ? cut : cut + 1);
    return 1;
  }
  if (Is(name, "VexlanesINIFile")) {
    // No separator is put between the two parts, so the folder text has to bring its own.
    v = ReportFiles_ModuleFolder() + "vxm_prox.ini";
    return 1;
  }
  if (Is(name, "MSWordAutoExitOrNot")) return 1;
  // Empty text with the flag raised, unlike the exit name above, which leaves the flag alone.
  if (Is(name, "MSWordAutoPrintOrNot")) return marker("");
  if (Is(name, "MSWordProgressWindow")) {
    // The status callback is optional; the name is answered with an empty value either way.
    if (run.status) run.status(0, "", 1);
    return 1;
  }
  // Header texts.
  if (Is(name, "TitleLogDescription")) v = Page(run, settings.description);
  else if (Is(name, "HeaderWebDomain")) v.clear();
  else if (Is(name, "HeaderGeneratedOn")) v = Page(run, run.tables->ReportCreatedText);
  else if (Is(name, "HeaderReportRange")) v = Page(run, run.tables->ReportPeriodText);
  else if (Is(name, "HeaderCountry"))
    v = Page(run, LookupCountryName(run.tables->Language, settings.country.c_str()));
  // Report totals.
  else if (Is(name, "HeaderTotalSurfSessions")) v = Number(r.TotalSurfSessions);
  else if (Is(name, "HeaderTotalUniqueUsers")) v = Number(r.TotalUniqueUsers);
  else if (Is(name, "HeaderTotalSitesVisited")) v = Number(r.TotalSitesVisited);
  else if (Is(name, "HeaderTotalHits")) v = Number(r.TotalHits);
  else if (Is(name, "HeaderTotalBytesTransferred")) v = FormatThousands(r.TotalBytes / 1024);
  else if (Is(name, "HeaderAvgSurfSessions")) v = Number(r.AvgSurfSessions);
  else if (Is(name, "HeaderAvgUniqueUsers")) v = Number(r.AvgUniqueUsers);
  else if (Is(name, "HeaderAvgSitesVisited")) v = Number(r.AvgSitesVisited);
  else if (Is(name, "HeaderAvgHits")) v = Number(r.AvgHits);
  else if (Is(name, "HeaderAvgBytesTransferred")) v = FormatThousands(r.AvgBytes / 1024);
  // Template figures.
  else if (Is(name, "HeaderPageTotalPageImpressions")) v = Number(t.DocumentHits);
  else if (Is(name, "HeaderTotalUsers")) v = Number(USum(run, t.NewSessions));
  else if (Is(name, "HeaderUSAUsersPercent")) v = FormatPercent(USum(run, t.HomeSessions), USum(run, t.NewSessions));
  else if (Is(name, "HeaderInternationalUsersPercent"))
    v = FormatPercent(USum(run, t.ForeignSessions), USum(run, t.NewSessions));
  else if (Is(name, "HeaderOriginUnknownUsersPercent"))
    v = FormatPercent(USum(run, t.UnknownSessions), USum(run, t.NewSessions));
  // A name of the family that none of its names takes gives the empty text.
  else if (Starts(name, "HeaderAverage")) HeaderAverage(run, name, v);
  else if (Starts(name, "SummaryByDay")) SummaryByDay(run, name, v);
  else if (Is(name, "SummaryByHourMostActiveHour")) v = Page(run, ActiveLabel(Section(run, PROX_TopHours), true));
  else if (Is(name, "SummaryByHourLeastActiveHour")) v = Page(run, ActiveLabel(Section(run, PROX_TopHours), false));
  else if (Is(name, "TechnicalStatsTotalHits")) v = Number(USum(run, t.Hits));
  else if (Is(name, "TechnicalStatsSuccessfulHits")) v = Number(USum(run, t.Hits) - USum(run, t.OtherSourceHits));
  else if (Is(name, "TechnicalStatsFailedHits")) v = Number(USum(run, t.OtherSourceHits));
  else if (Is(name, "TechnicalStatsFailedHitsAsPercent"))
    v = FormatPercent(USum(run, t.OtherSourceHits), USum(run, t.Hits));
  else if (Is(name, "TechnicalStatsCachedHits")) v = Number(USum(run, t.CachedHits));
  else if (Is(name, "TechnicalStatsCachedHitsAsPercent")) v = FormatPercent(USum(run, t.CachedHits), USum(run, t.Hits));
  else if (Starts(name, "WebServerError_") && strlen(name) == 18 && name[15] == '5' && name[16] == '0' &&
           name[17] >= '0' && name[17] <= '5')
    v = Number(t.FailedServer[name[17] - '0']);
  else if (Starts(name, "WebClientError_") && strlen(name) == 18 && name[15] == '4' && name[16] == '0' &&
           name[17] >= '0' && name[17] <= '7')
    v = Number(t.FailedClient[name[17] - '0']);
  else if (WeekdaysAndHours(run, name, v)) {
  } else {
    // Reached when no test above took the name. The result is passed on as it is, so a 0 from here
    // means that the name is no variable of the report.
    return SectionsAndLayout(run, name, v, markerFlag);
  }
  return 1;
}
