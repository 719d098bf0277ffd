// The web engine's report entry points' own piece: the hand-over of a
// session's tables to its report.
#pragma once

#include <windows.h>

#include <string>

#include "report_output.h"

struct ReportSession;

// Ends the analysis of a session and hands out its tables' handle (the
// session forgets its pointer; the caller locks the block again); 0 when
// the session has no tables.
HGLOBAL FinishSessionTables(ReportSession* session);
