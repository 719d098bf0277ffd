// The caches of an analysis, made at the first hit and freed with the tables.
#include "analysis_run_caches.h"

#include <new>

#include "analysis_tables.h"
#include "run_context.h"

void CompanyAnswers::Forget() {
  decltype(answers)().swap(answers);
  file = INVALID_HANDLE_VALUE;
  size = -1;
}

AnalysisRunCaches* AnalysisRunCaches_Of(AnalysisTables* tables) {
  if (!tables->RunCaches) tables->RunCaches = new (std::nothrow) AnalysisRunCaches;
  return tables->RunCaches;
}

void AnalysisRunCaches_Free(AnalysisTables* tables) {
  delete tables->RunCaches;
  tables->RunCaches = nullptr;
  if (tables->Run == tables->OwnRun) tables->Run = nullptr;
  delete tables->OwnRun;
  tables->OwnRun = nullptr;
}

RunContext& AnalysisTables_Run(AnalysisTables* tables) {
  if (!tables->Run) tables->Run = tables->OwnRun = new RunContext;
  return *tables->Run;
}

RowHint* AnalysisRunCaches_Hint(std::vector<RowHint>& rows, uint32_t number) {
  try {
    if (rows.size() <= number) rows.resize(number + 1 + number / 2, RowHint{0, 0});
    return &rows[number];
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

uint32_t AnalysisRunCaches_FoldedCount(AnalysisTables* tables, int section) {
  if (!tables || !tables->RunCaches) return 0;
  auto at = tables->RunCaches->folded.find(section);
  return at == tables->RunCaches->folded.end() ? 0 : static_cast<uint32_t>(at->second.labels.size());
}
