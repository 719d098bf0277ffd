// What both engines' report writers share around their pages: the string
// ids of the report output's error texts (kept in the engine's last error
// text, summary_error.h) and the copy of a picture into the report folder.
#pragma once

#include <windows.h>

#include "summary_error.h"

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

// Copies a file from the folder of sourceRef into the folder of destRef.
// 1 copied; 0 failed with the last error text set and no partial copy left.
int CopyReportFile(const char* sourceRef, const char* fileName, const char* destRef);
