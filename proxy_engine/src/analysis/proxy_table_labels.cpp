// Read access to a table's rows for the report writer, and the fixed labels
// of tables drawn from the database: those were stored in English and are
// put into the report's language before the report is written.
#include "label_translation.h"
#include "proxy_tables.h"
#include "report_intervals.h"
#include "report_language.h"

namespace {

SummaryTable* TableWithItems(ProxAnalysisTables* tables, ProxSection section) {
  SummaryTable* table = &tables->Sections[section];
  return table->ItemArray && table->vxCount ? table : nullptr;
}

}  // namespace

NameTable** ProxGetCheckedItems(const SummaryTable* table, uint32_t index) {
  if (!table || !table->ItemArray || table->vxCount == 0 || index >= table->vxCount) return nullptr;
  return table->ItemArray;
}

int ProxTranslateItemLabels(SummaryTable* table, char* const* english, char* const* language, int count) {
  return TranslateTableItemLabels(table, english, language, count);
}

int ProxTranslateTableLabels(ProxAnalysisTables* tables, const ReportLanguage* english) {
  if (!tables || !english || !tables->Language) return 0;
  const ReportLanguage* now = tables->Language;
  struct Step {
    ProxSection section;
    char* const* english;
    char* const* language;
    int count;
  } steps[] = {
      // Total, Unknown, International, Domestic.
      {PROX_TopVisitors, english->legendTexts, now->legendTexts, 4},
      {PROX_TopWeekdays, english->shortWeekdays, now->shortWeekdays, 7},
      {PROX_TopServerErrors, english->returnCodeTexts, now->returnCodeTexts, static_cast<int>(kReturnCodeSlots)},
      {PROX_TopClientErrors, english->returnCodeTexts, now->returnCodeTexts, static_cast<int>(kReturnCodeSlots)},
      {PROX_TopSuffixes, english->suffixTexts, now->suffixTexts, 9},
  };
  for (const Step& s : steps) {
    SummaryTable* table = TableWithItems(tables, s.section);
    if (table && !ProxTranslateItemLabels(table, s.english, s.language, s.count)) return 0;
  }
  SetReportCreatedText(tables);
  TranslateMonthNames(tables->Template.BusiestHitsDay, now, english);
  TranslateMonthNames(tables->Template.QuietestHitsDay, now, english);
  return 1;
}
