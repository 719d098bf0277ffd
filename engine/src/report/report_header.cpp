// Report variables of the header, the general, activity and technical
// statistics, forms and status codes, weekday and working-hour splits,
// bandwidth per interval, run time and debug totals, and the style.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "company_names.h"
#include "interval_texts.h"
#include "report_frame.h"
#include "report_language.h"
#include "report_language_paths.h"
#include "report_sections.h"
#include "report_vars.h"
#include "report_writer_pending.h"
#include "section_driver.h"
#include "summary_by_day.h"
#include "section_access.h"

namespace {

const char* const kRemove = "%%Remove%%";
const char* const kKeep = "%%Keep%%";

// Puts a marker in place of a value and raises the flag. The constant 1 lets a handler end with
// "return Marker(...)" and still count as having answered.
int Marker(std::string& out, int* flag, const char* marker) {
  out = marker;
  *flag = 1;
  return 1;
}

// Log formats 7 and 8 have their visit, report range, home page path and technical count variables
// answered with the remove marker instead of a figure.
bool RefOrAgentLog(const AnalysisTables* t) { return t->LogFormatCode == 7 || t->LogFormatCode == 8; }

// The language's step count for the interval kind takes precedence over the count in the tables,
// which serves when there is no language or the kind is out of its range. The cap keeps loops over
// the slots below INTERVAL_SLOTS.
uint32_t IntervalCount(const AnalysisTables* t) {
  uint32_t n = t->IntervalCount;
  const ReportLanguage* lang = t->Language;
  if (lang && lang->intervals && t->IntervalKind < lang->intervalCount) n = lang->intervals[t->IntervalKind].stepCount;
  return n > INTERVAL_SLOTS ? INTERVAL_SLOTS : n;
}

uint32_t SumSlots(const AnalysisTables* t, const uint32_t* slots) {
  uint32_t sum = 0;
  for (uint32_t i = 0; i < IntervalCount(t); ++i) sum += slots[i];
  return sum;
}

// Days of the period up to now, a started day counting as a whole one. A span of 90000 seconds is
// 1 full day and 3600 seconds over, so 2 days; 172800 seconds is exactly 2. An end time in the
// future is cut to the present, so days still to come do not lower the averages.
uint32_t PeriodDays(const AnalysisTables* t) {
  uint32_t now = static_cast<uint32_t>(time(nullptr));
  uint32_t end = t->EndTime < now ? t->EndTime : now;
  uint32_t span = end - t->StartTime;
  return span / 86400 + (span % 86400 ? 1 : 0);
}

std::string Thousands(double v) { return FormatThousands(v); }

// Row index of an interval variable; slots beyond 31 answer empty.
bool Slot(const char* name, uint32_t* slot) {
  *slot = ParseBracketNumber(name);
  // On false the callers leave their output as it came and still answer 1, so an index out of
  // range is not reported as an unknown name.
  return *slot < INTERVAL_SLOTS;
}

// A missing table counts as zero hits.
uint32_t TotalHits(const SummaryTable* table) { return table ? SumHits(table, table->vxCount, 0) : 0; }

}  // namespace

namespace {

// One header variable and what its handlers need.
struct HeaderVar {
  AnalysisTables* t;
  const char* name;
  // The caller's own string: a handler that does not assign it answers with whatever it held
  // before.
  std::string& out;
  int* flag;
  RIR_STATUS_CALLBACK status;
  // Refers to t->Template itself, not a copy, so what a handler stores there is seen through both.
  const TemplateTable& s;
};

// Answers 1; a handler answers through Marker when it removes its block.
int Set(HeaderVar& v, const std::string& text) {
  v.out = text;
  return 1;
}

// The text is built by the caller before the format is tested, so its expression must also be
// valid for formats 7 and 8, where it is thrown away.
int RemovedOr(HeaderVar& v, const std::string& text) {
  return RefOrAgentLog(v.t) ? Marker(v.out, v.flag, kRemove) : Set(v, text);
}

// The subtraction is unsigned and relies on the failed hits being counted among the hits.
uint32_t SuccessfulHits(const HeaderVar& v) {
  return SumSlots(v.t, v.s.IntervalHits) - SumSlots(v.t, v.s.IntervalFailedHits);
}

// Takes the folder of the temporary page, or of a fixed name below the program folder while no
// temporary page is set. The cut falls after the last backslash or colon and a trailing backslash
// goes: "C:\Work\TEMP0.HTM" gives "C:\Work", "C:TEMP0.HTM" gives "C:", and a bare file name gives
// an empty text.
int VexlanesPathRow(HeaderVar& v) {
  std::string path = v.t->TempPagePath[0] ? v.t->TempPagePath : ReportFiles_ProgramFolder() + "Base\\Images\\TEMP0.HTM";
  size_t cut = path.find_last_of(":\\");
  path = cut == std::string::npos ? "" : path.substr(0, cut + 1);
  if (!path.empty() && path.back() == '\\') path.pop_back();
  return Set(v, PageText(v.t, path));
}

// The host supplies the text by filling the buffer through its status callback. The first byte is
// cleared beforehand so that no callback, or one that writes nothing, gives an empty text; the
// last byte is cleared afterwards so that a completely filled buffer still ends.
int ProgressWindowRow(HeaderVar& v) {
  char text[8192];
  text[0] = '\0';
  if (v.status) v.status(0, text, 1);
  text[sizeof text - 1] = '\0';
  return Set(v, text);
}

int UsersPercentRow(HeaderVar& v, const uint32_t* part) {
  if (RefOrAgentLog(v.t)) return Marker(v.out, v.flag, kRemove);
  return Set(v, FormatPercent(SumSlots(v.t, part), SumSlots(v.t, v.s.IntervalVisits)));
}

// The averages per day of the period; the period's days are noted in the
// tables for the other day figures.
int PerDayRow(HeaderVar& v, uint32_t total, bool visits) {
  uint32_t days = PeriodDays(v.t);
  // Stored before the format test, so the day count is there even when the row itself is removed.
  v.t->Template.DaysCounted = days;
  if (visits && RefOrAgentLog(v.t)) return Marker(v.out, v.flag, kRemove);
  // Whole-number division drops the remainder: 1000 hits over 3 days show 333. The test for zero
  // days also guards the division.
  return Set(v, days ? Thousands(total / days) : "0");
}

struct HeaderRow {
  const char* name;
  bool prefix;  // the name begins with it (an interval row), else is it
  int (*handler)(HeaderVar& v);
};

// Searched from the top, and the first match answers. A prefix row takes any name that starts with
// it, so a more specific name with the same start has to stand above it. The handlers capture
// nothing, which is what lets the lambdas convert to plain function pointers.
const HeaderRow kHeaderRows[] = {
    {"VexlanesPath", false, VexlanesPathRow},
    {"VexlanesINIFile", false, [](HeaderVar& v) { return Set(v, PageText(v.t, ReportFiles_ModuleIniPath())); }},
    {"MSWordAutoExitOrNot", false, [](HeaderVar& v) { return Set(v, ""); }},
    {"MSWordAutoPrintOrNot", false, [](HeaderVar& v) { return *v.flag = 1, 1; }},
    {"MSWordProgressWindow", false, ProgressWindowRow},
    {"TitleLogDescription", false, [](HeaderVar& v) { return Set(v, PageText(v.t, v.t->LogDescription)); }},
    {"HeaderWebDomain", false, [](HeaderVar& v) { return Set(v, PageText(v.t, v.t->WebDomain)); }},
    {"HeaderGeneratedOn", false, [](HeaderVar& v) { return Set(v, PageText(v.t, v.t->ReportCreatedText)); }},
    {"HeaderReportRange", false, [](HeaderVar& v) { return RemovedOr(v, PageText(v.t, v.t->ReportPeriodText)); }},
    {"HeaderHomePagePath", false, [](HeaderVar& v) { return RemovedOr(v, PageText(v.t, v.t->HomePageURL)); }},
    {"HeaderCountry", false,
     [](HeaderVar& v) { return Set(v, PageText(v.t, LookupCountryName(v.t->Language, v.t->HomeCountry))); }},
    {"HeaderHomePageHits", false,
     [](HeaderVar& v) {
       uint32_t sum = SumSlots(v.t, v.s.IntervalHomePageHits);
       return Set(v, sum ? Thousands(sum) : "N/A");
     }},
    {"HeaderPageTotalPageImpressions", false, [](HeaderVar& v) { return Set(v, Thousands(v.s.DocumentHits)); }},
    {"HeaderTotalHits", false, [](HeaderVar& v) { return Set(v, Thousands(SuccessfulHits(v))); }},
    {"HeaderIntervalHits", true,
     [](HeaderVar& v) {
       uint32_t i;
       // Failed hits are taken off slot by slot, in line with the total, which subtracts the same
       // two sums.
       if (Slot(v.name, &i)) v.out = Thousands(v.s.IntervalHits[i] - v.s.IntervalFailedHits[i]);
       return 1;
     }},
    {"HeaderTotalUsers", false, [](HeaderVar& v) { return RemovedOr(v, Thousands(SumSlots(v.t, v.s.IntervalVisits))); }},
    {"HeaderIntervalUsers", true,
     [](HeaderVar& v) {
       // Tested before the index is read, so for formats 7 and 8 even a row with an index out of
       // range is removed.
       if (RefOrAgentLog(v.t)) return Marker(v.out, v.flag, kRemove);
       uint32_t i;
       if (Slot(v.name, &i)) v.out = Thousands(v.s.IntervalVisits[i]);
       return 1;
     }},
    {"HeaderUSAUsersPercent", false, [](HeaderVar& v) { return UsersPercentRow(v, v.s.IntervalDomesticVisits); }},
    {"HeaderInternationalUsersPercent", false,
     [](HeaderVar& v) { return UsersPercentRow(v, v.s.IntervalInternationalVisits); }},
    {"HeaderOriginUnknownUsersPercent", false,
     [](HeaderVar& v) { return UsersPercentRow(v, v.s.IntervalUnresolvedVisits); }},
    {"HeaderAveragePageImprPerDay", false, [](HeaderVar& v) { return PerDayRow(v, v.s.DocumentHits, false); }},
    {"HeaderAverageHitsPerDay", false, [](HeaderVar& v) { return PerDayRow(v, SuccessfulHits(v), false); }},
    {"HeaderAverageUsersPerDay", false,
     [](HeaderVar& v) { return PerDayRow(v, SumSlots(v.t, v.s.IntervalVisits), true); }},
    {"CurrentTime", false, [](HeaderVar& v) { return Set(v, std::to_string(static_cast<long>(time(nullptr)))); }},
    {"HeaderAverageUsersTime", false,
     [](HeaderVar& v) {
       const TemplateTable& s = v.s;
       // Both figures must be nonzero, which guards the division. 600 over 4 sessions gives 150; 3
       // over 5 gives 0 in whole numbers and is shown as "N/A", like a period without sessions.
       uint32_t average = s.UserSessionsTime && s.UserSessionsTimeCount ? s.UserSessionsTime / s.UserSessionsTimeCount : 0;
       return RemovedOr(v, average ? FormatDuration(average) : "N/A");
     }},
};

}  // namespace

// Answers -1 when no row matches, which tells the caller that the name is not a header variable.
int ResolveHeaderVariable(ReportSession*, AnalysisTables* t, const char* name, std::string& out, int* flag,
                          RIR_STATUS_CALLBACK status) {
  HeaderVar v{t, name, out, flag, status, t->Template};
  for (const HeaderRow& row : kHeaderRows)
    if (row.prefix ? Starts(name, row.name) : Is(name, row.name)) return row.handler(v);
  return -1;
}

// Names are sorted by prefix first, then compared in full. An unlisted "GeneralStats" name still
// answers 1 with the output unchanged, while unlisted "ActivityStats" and "TechnicalStats" names
// go on to the section resolver. Only a name outside all groups answers -1.
int ResolveStatisticsVariable(ReportSession* session, AnalysisTables* t, const char* name, std::string& out,
                              int* flag, RIR_STATUS_CALLBACK status) {
  const TemplateTable& s = t->Template;
  // The comma drops the section resolver's own result, so a chapter variable counts as answered
  // whatever it returned.
  auto chapter = [&](const char* section) {
    return ResolveSectionVariable(session, t, out, name, section, nullptr, 0, 0, flag, status), 1;
  };
  if (Starts(name, "GeneralStats")) {
    if (Is(name, "GeneralStatsHeaderSearchEnginesHits")) out = Thousands(TotalHits(GetSummaryTable(t, 40)));
    else if (Is(name, "GeneralStatsSearchKeywordsHits")) out = Thousands(TotalHits(GetSummaryTable(t, 39)));
    else if (Is(name, "GeneralStatsHeaderSearchPhraseEnginesHits")) out = Thousands(TotalHits(GetSummaryTable(t, 44)));
    else if (Is(name, "GeneralStatsSearchKeyPhrasesHits")) out = Thousands(TotalHits(GetSummaryTable(t, 43)));
    else if (Is(name, "GeneralStatsEndChapter") || Is(name, "GeneralStatsEndSection")) return Marker(out, flag, kKeep);
    else if (Is(name, "GeneralStatsBeginChapter")) return chapter("GeneralStats");
    return 1;
  }
  if (Starts(name, "SummaryByDay")) return ResolveSummaryByDayVariable(t, name, out, flag, status);
  if (Starts(name, "ActivityStats")) {
    if (Is(name, "ActivityStatsEndChapter") || Is(name, "ActivityStatsEndSection")) return Marker(out, flag, kKeep);
    return chapter("ActivityStats");
  }
  if (Is(name, "SummaryByHourMostActiveHour") || Is(name, "SummaryByHourLeastActiveHour")) {
    const SummaryTable* hours = GetSummaryTable(t, SECTION_TopHours);
    const bool most = Is(name, "SummaryByHourMostActiveHour");
    const NameTable* best = nullptr;
    // The strict comparison keeps the earlier row on a tie: with hits 5, 9, 9 the most active is
    // the second row. Only rows present in the table compete, so an hour without a row cannot come
    // out as the least active.
    for (uint32_t r = 0; hours && hours->ItemArray && r < hours->vxCount; ++r) {
      const NameTable* i = hours->ItemArray[r];
      if (i && (!best || (most ? i->vxTotalByHits > best->vxTotalByHits : i->vxTotalByHits < best->vxTotalByHits)))
        best = i;
    }
    if (best && best->vxString) out = PageText(t, best->vxString);
    return 1;
  }
  if (Starts(name, "TechnicalStats")) {
    const uint32_t hits = SumSlots(t, s.IntervalHits), failed = SumSlots(t, s.IntervalFailedHits),
                   cached = SumSlots(t, s.IntervalCachedHits);
    // The position in this list is the case number in the switch below, so the two must be changed
    // together.
    static const char* const kCounts[] = {"TechnicalStatsTotalHits",  "TechnicalStatsSuccessfulHits",
                                          "TechnicalStatsFailedHits", "TechnicalStatsFailedHitsAsPercent",
                                          "TechnicalStatsCachedHits", "TechnicalStatsCachedHitsAsPercent"};
    for (int k = 0; k < 6; ++k) {
      if (!Is(name, kCounts[k])) continue;
      if (RefOrAgentLog(t)) return Marker(out, flag, kRemove);
      switch (k) {
        case 0: out = Thousands(hits); break;
        case 1: out = Thousands(hits - failed); break;
        case 2: out = Thousands(failed); break;
        // The share is of all hits, failed ones included: 50 failed among 200 hits is a quarter,
        // not 50 out of 150.
        case 3: out = FormatPercent(failed, hits); break;
        case 4: out = Thousands(cached); break;
        default: out = FormatPercent(cached, hits); break;
      }
      return 1;
    }
    if (Is(name, "TechnicalStatsEndChapter") || Is(name, "TechnicalStatsEndSection")) return Marker(out, flag, kKeep);
    return chapter("TechnicalStats");
  }
  const struct {
    const char* name;
    uint32_t value;
  } counters[] = {{"FormsSubmittedSuccess", s.FormHits}, {"FormsSubmittedFailed", s.FailedFormHits},
                  {"WebServerError_500", s.Failed500},   {"WebServerError_501", s.Failed501},
                  {"WebServerError_502", s.Failed502},   {"WebServerError_503", s.Failed503},
                  {"WebClientError_400", s.Failed400},   {"WebClientError_401", s.Failed401},
                  {"WebClientError_402", s.Failed402},   {"WebClientError_403", s.Failed403},
                  {"WebClientError_404", s.Failed404}};
  for (const auto& c : counters)
    if (Is(name, c.name)) {
      out = Thousands(c.value);
      return 1;
    }
  if (Is(name, "FormsSubmittedFailedAsPercent")) {
    out = FormatPercent(s.FailedFormHits, s.FormHits);
    return 1;
  }
  return -1;
}

// Weekday and weekend splits of table 0, work hours and after hours of
// table 1. Answers -1 for names that are not among them.
int ResolveWeekdayHoursVariable(AnalysisTables* t, const char* name, std::string& out, bool weekdays) {
  // The positions here are the values of kind tested when the answer is formatted.
  const char* const kinds[] = {"Hits", "AsPercent", "Users"};
  // The first index picks the table (weekdays or hours), the second the half of it; the same half
  // also selects the days or hours that are added up.
  const char* const prefixes[2][2] = {{"TopWeekdaysWeekday", "TopWeekdaysWeekend"},
                                      {"TopHoursWorkHours", "TopHoursAfterHours"}};
  const int group = weekdays ? 0 : 1;
  for (int half = 0; half < 2; ++half)
    for (int kind = 0; kind < 3; ++kind) {
      std::string full = std::string(prefixes[group][half]) + kinds[kind];
      if (!Is(name, full.c_str())) continue;
      const SummaryTable* table = GetSummaryTable(t, weekdays ? SECTION_TopWeekdays : SECTION_TopHours);
      std::vector<std::string> labels;
      const ReportLanguage* lang = t->Language;
      if (weekdays && lang) {
        // Indexes into the language's weekday names: 1 to 5 for the weekday half, 0 and 6 for the
        // weekend. The -1 entries only fill the row and are skipped.
        const int days[2][5] = {{1, 2, 3, 4, 5}, {0, 6, -1, -1, -1}};
        for (int d : days[half])
          if (d >= 0 && lang->shortWeekdays[d]) labels.push_back(lang->shortWeekdays[d]);
      } else if (lang) {
        const uint16_t count = half == 0 ? lang->workHourCount : lang->afterHourCount;
        const uint16_t* hours = half == 0 ? lang->workHours : lang->afterHours;
        for (uint16_t k = 0; k < count && k < 24; ++k) {
          char label[32];
          // The rows are looked up by this text, so it must match the hour labels of the table
          // exactly; hour 9 gives "09:00-09:59".
          snprintf(label, sizeof label, "%02d:00-%02d:59", hours[k], hours[k]);
          labels.push_back(label);
        }
      }
      uint32_t hits = 0, users = 0;
      for (const std::string& l : labels) {
        hits += HitsOfLabel(table, l.c_str());
        users += UsersOfLabel(table, l.c_str());
      }
      // The percentage is measured against the hits of the whole table, both halves together.
      // Without a language no labels were gathered, so hits and users are zero and the percentage
      // is a plain "0".
      if (kind == 0) out = Thousands(hits);
      else if (kind == 2) out = Thousands(users);
      else out = hits ? FormatPercent(hits, TotalHits(table)) : "0";
      return 1;
    }
  return -1;
}

int ResolveBandwidthVariable(AnalysisTables* t, const char* name, std::string& out, int* flag) {
  // With this few tables the name counts as answered and the output stays as it came.
  if (t->Template.TopTablesCount <= 37) return 1;
  uint32_t i = ParseBracketNumber(name);
  if (Starts(name, "TopBandwidthInterval")) {
    // For the 12 and 24 month ranges the index stands for a month, so a month name replaces the
    // interval label.
    if (RealtimeRangeIs12Months() || RealtimeRangeIs24Months()) {
      CopyMonthName(static_cast<int>(i), t, out);
    } else {
      char label[kIntervalTextSize] = "";
      FormatIntervalLabel(t, static_cast<int>(i), label);
      out = label;
    }
    // An interval without a label raises the flag but still answers 1.
    if (out.empty()) *flag = 1;
    out = PageText(t, out);
    return 1;
  }
  if (Starts(name, "TopBandwidthBandwidth") || Starts(name, "TopBandwidthViews")) {
    // Bytes are rounded up to whole units of 1024: 1 byte gives 1, 1024 gives 1, 1025 gives 2, and
    // 0 stays 0.
    if (i < INTERVAL_SLOTS) out = Thousands((t->Template.IntervalBytes[i] + 1023) / 1024);
    return 1;
  }
  return -1;
}

// Three answers are possible: 1 when resolved, -1 when the name belongs to none of these groups,
// and 0 for a "Style_" name that is not known.
int ResolveTailVariable(ReportSession*, AnalysisTables* t, const char* name, std::string& out, int*) {
  if (Is(name, "ReportProcessTime")) {
    out = FormatDuration(static_cast<uint32_t>(time(nullptr)) - t->CreationTime);
    return 1;
  }
  if (Starts(name, "TopTotalsDebugElem")) {
    uint64_t count = 0, names = 0;
    auto add = [&](const SummaryTable* table) {
      if (!table) return;
      count += table->vxCount;
      // Each name is counted with its terminating zero, so "abc" adds 4. Empty slots and rows
      // without a name add nothing here, although vxCount has already counted them as elements.
      for (uint32_t r = 0; table->ItemArray && r < table->vxCount; ++r)
        if (table->ItemArray[r] && table->ItemArray[r]->vxString) names += strlen(table->ItemArray[r]->vxString) + 1;
    };
    for (uint32_t n = 0; n < REPORT_SECTION_COUNT; ++n) add(GetSummaryTable(t, n));
    // The users table is added separately, after the tables reached by section number.
    add(t->Template.TopUsersPtr);
    if (Starts(name, "TopTotalsDebugElemCount")) out = Thousands(static_cast<double>(count));
    else if (Starts(name, "TopTotalsDebugElemNameSize")) out = Thousands(static_cast<double>(names));
    else if (Starts(name, "TopTotalsDebugElemSize")) out = Thousands(348.0 * count);
    else return -1;
    return 1;
  }
  if (!Starts(name, "Style_")) return -1;
  const ReportStyle& st = t->Report.style;
  if (Starts(name, "Style_RepeatRowTextColor") || Starts(name, "Style_RepeatRowBackgroundColor")) {
    // Row indexes start at 0 but the colours count from 1: index 0 is row 1 and takes the odd
    // colours, index 1 is row 2 and takes the even ones.
    const bool even = (ParseBracketNumber(name) + 1) % 2 == 0;
    const bool text = Starts(name, "Style_RepeatRowTextColor");
    out = st.colours[even ? (text ? kColourEvenRowText : kColourEvenRowBackground)
                          : (text ? kColourOddRowText : kColourOddRowBackground)];
  } else if (Is(name, "Style_FrameWidth")) {
    // The signed cast shows a width that was stored as a negative number with its minus sign.
    out = std::to_string(static_cast<int32_t>(st.frameWidth));
  } else {
    // In the order of StyleColour, because the position found here indexes st.colours directly. A
    // colour added to the enum needs its name at the same place.
    static const char* const kColourNames[kStyleColourCount] = {
        "Style_BackgroundColor",        "Style_StandardTextColor",  "Style_SectionBackgroundColor",
        "Style_SectionTextColor",       "Style_TitleBackgroundColor", "Style_TitleTextColor",
        "Style_SubTitleBackgroundColor", "Style_SubTitleTextColor", "Style_OddRowBackgroundColor",
        "Style_OddRowTextColor",        "Style_EvenRowBackgroundColor", "Style_EvenRowTextColor",
        "Style_TableFrameColor"};
    // Bound to the order of StyleFont in the same way.
    static const char* const kFontNames[kStyleFontCount] = {"Style_StandardFontName", "Style_SectionFontName",
                                                            "Style_TitleFontName", "Style_SubTitleFontName",
                                                            "Style_TableFontName"};
    const char* value = nullptr;
    for (int k = 0; k < kStyleColourCount; ++k)
      if (Is(name, kColourNames[k])) value = st.colours[k];
    for (int k = 0; k < kStyleFontCount; ++k)
      if (Is(name, kFontNames[k])) value = st.fonts[k];
    if (Is(name, "Style_BackgroundPicture")) value = st.backgroundPicture;
    else if (Is(name, "Style_LogoPicture") || Is(name, "Style_LogoFile")) value = st.logoPicture;
    else if (Is(name, "Style_NumberAlignment")) value = st.numberAlignment;
    if (!value) return 0;
    out = value;
  }
  // Every style value passes through PageText here, the row colours and the frame width included.
  out = PageText(t, out);
  return 1;
}
