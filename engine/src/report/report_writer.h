// The report entry points' shared pieces: the engine's last error text of
// report output, and the copy of a picture into the report folder.
#pragma once

#include <windows.h>

#include <string>

#include "summary_error.h"

struct ReportSession;

// Copies a file from the folder of sourceRef into the folder of destRef.
// 1 copied; 0 failed with the last error text set and no partial copy left.
int CopyReportFile(const char* sourceRef, const char* fileName, const char* destRef);

// Ends the analysis of a session and hands out its tables' handle (the
// session forgets its pointer; the caller locks the block again); 0 when
// the session has no tables.
HGLOBAL FinishSessionTables(ReportSession* session);

// String ids of the client module's table.
enum : UINT {
  kTextFailedOpen = 5591,
  kTextFailedClose = 5592,
  kTextFailedRead = 5593,
  kTextFailedWrite = 5594,
  kTextOutOfMemory = 5595,
  kTextFailedCreate = 5596,
  kTextSection = 5598,
  kTextCancelledByUser = 9275,
};
