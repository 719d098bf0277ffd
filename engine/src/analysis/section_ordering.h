// Report order of the web engine's section tables, from the primitives of
// table_ordering.h.
#pragma once

#include "analysis_tables.h"
#include "table_ordering.h"

// Orders every section table with the top counts of the run's section list;
// merge 1 folds duplicate company rows first (end of an analysis), 0 leaves
// them (tables built from the file database).
void SortSectionTables(AnalysisTables* tables, int merge);
