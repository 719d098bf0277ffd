// Label translation of tables built from the file database.
#include "label_translation.h"

#include <stdlib.h>
#include <string.h>

#include <string>

#include "report_intervals.h"
#include "report_language.h"
#include "report_sections.h"
#include "table_memory.h"
#include "top_lists.h"

namespace {

// Puts labels of loaded tables into the current language by comparing them with the stored
// language's texts. TranslateTableLabels pairs each section with its old and new text lists,
// TranslateTableItemLabels matches the rows, and SetItemLabel swaps one label. The two day texts
// are fixed char fields instead, so TranslateMonthNames edits them in place.
constexpr size_t kDayTextSize = sizeof(TemplateTable::BusiestHitsDay);

SummaryTable* SectionTable(AnalysisTables* tables, uint32_t section) {
  TemplateTable& t = tables->Template;
  if (!t.TopTablesPtr || section >= t.TopTablesCount) return nullptr;
  SummaryTable* table = &t.TopTablesPtr[section];
  // An empty table counts as absent, so the caller skips it without failing.
  return table->ItemArray && table->vxCount ? table : nullptr;
}

}  // namespace

int SetItemLabel(SummaryTable* table, NameTable* row, const char* text) {
  if (!table || !row || !text) return 0;
  // The copy comes before the release, so a failed copy leaves the row with its old label.
  char* copy = CopyTableLabel(table, text);
  if (!copy) return 0;
  TableRowsChanged(table);
  ReleaseTableLabel(table, row->vxString);
  row->vxString = copy;
  return 1;
}

int TranslateTableItemLabels(SummaryTable* table, char* const* oldTexts, char* const* newTexts, int count) {
  if (!table || !table->ItemArray) return 1;
  // The label index knows the labels as they were.
  UpdateSortIndex(table);
  FreeTopListIndex(table);
  for (uint32_t r = 0; r < table->vxCount; ++r) {
    NameTable* row = table->ItemArray[r];
    if (!row || !row->vxString) continue;
    for (int k = 0; k < count; ++k) {
      if (!oldTexts[k] || _stricmp(row->vxString, oldTexts[k]) != 0) continue;
      if (newTexts[k] && !SetItemLabel(table, row, newTexts[k])) return 0;
      // A row is translated at most once: going on could match its new label against a later old
      // text. A null new text also ends the search and keeps the label.
      break;
    }
  }
  return 1;
}

void TranslateMonthNames(char* dayText, const ReportLanguage* current, const ReportLanguage* stored) {
  if (!dayText || !current || !stored) return;
  for (int k = 0; k < 12; ++k) {
    const char* old = stored->longMonths[k];
    if (!old || !*old) continue;
    const char* at = strstr(dayText, old);
    if (!at) continue;
    std::string result(dayText, static_cast<size_t>(at - dayText));
    if (current->longMonths[k]) result += current->longMonths[k];
    // With "March" stored and "mars" current, "3 March 2001" becomes "3 " + "mars" + " 2001". The
    // rest starts at the first space after the match; without one, nothing follows the month.
    if (const char* rest = strchr(at + 1, ' ')) result += rest;
    // A longer month name must not run past the field.
    size_t n = result.size() < kDayTextSize ? result.size() : kDayTextSize - 1;
    memcpy(dayText, result.data(), n);
    dayText[n] = '\0';
    return;
  }
}

int TranslateTableLabels(AnalysisTables* tables, const ReportLanguage* stored) {
  if (!tables || !stored || !tables->Language) return 0;
  const ReportLanguage* now = tables->Language;
  struct Step {
    uint32_t section;
    char* const* oldTexts;
    char* const* newTexts;
    int count;
  } steps[] = {
      {SECTION_TopVisitors, stored->legendTexts, now->legendTexts, 4},
      {SECTION_TopWeekdays, stored->shortWeekdays, now->shortWeekdays, 7},
      {SECTION_TopServerErrors, stored->returnCodeTexts, now->returnCodeTexts, 21},
      {SECTION_TopClientErrors, stored->returnCodeTexts, now->returnCodeTexts, 21},
      {SECTION_TopFormErrors, stored->genericTexts, now->genericTexts, 5},
      {SECTION_TopSuffixes, stored->suffixTexts, now->suffixTexts, 9},
  };
  for (const Step& s : steps) {
    SummaryTable* table = SectionTable(tables, s.section);
    // A failed copy returns before the creation text and the day texts are touched.
    if (table && !TranslateTableItemLabels(table, s.oldTexts, s.newTexts, s.count)) return 0;
  }
  SetReportCreatedText(tables);
  TranslateMonthNames(tables->Template.BusiestHitsDay, now, stored);
  TranslateMonthNames(tables->Template.QuietestHitsDay, now, stored);
  return 1;
}
