// Per-hit counting of an analysis session; the analysis tables fill this in.
#include "report_session.h"

int AnalyzeSessionHit(ReportSession*, RirRecord*) { return 1; }
