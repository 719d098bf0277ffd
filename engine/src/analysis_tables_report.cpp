// Stand-ins for the report output's side of the tables. The report output
// (visit closing, report-language texts) is linked in later and replaces this
// file; until then an ended visit records nothing and overflow items carry
// the built-in label.
#include "analysis_tables_report.h"

void FinishVisit(AnalysisTables*, uint32_t) {}

const char* AnalysisOthersLabel(const AnalysisTables*) { return "Others"; }
