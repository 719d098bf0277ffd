// The report output's side of the tables. Visit closing belongs to the
// report output, which is not linked in yet: until it is, an ended visit
// records nothing.
#include "analysis_tables_report.h"

#include "analysis_tables.h"
#include "report_language.h"

void FinishVisit(AnalysisTables*, uint32_t) {}

const char* AnalysisOthersLabel(const AnalysisTables* tables) {
  const int others = 2;  // [Generic] Others, in the language record's order
  if (tables && tables->Language && tables->Language->genericTexts[others])
    return tables->Language->genericTexts[others];
  return "Others";
}
