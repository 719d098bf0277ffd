// The page writer: copies the working template into the report page,
// answers every "%%name%%" variable and obeys the layout markers that
// answers may be (keep or remove a block, a line or a column; split the
// page).
#pragma once

#include <cstdint>
#include <string>

#include "report_frame.h"

enum LayoutMarker : uint32_t {
  kMarkerKeep = 0,
  kMarkerBookMark = 1,
  kMarkerRemove = 2,
  kMarkerBookMarkLine = 3,
  kMarkerRemoveLine = 4,
  kMarkerBookMarkColumn = 5,
  kMarkerRemoveColumn = 6,
  kMarkerBookMarkChapter = 7,
  kMarkerRemoveChapter = 8,
  kMarkerTopOfFile = 9,
};

// The code of a marker text (case ignored); Keep for any other text.
uint32_t MarkerCode(const std::string& answer);

// Answers one variable: writes the answer to the page, or, for a marker,
// stores its code. Bytes written; -1 when the write failed.
int InterpretTemplateVariable(ReportRun& run, const std::string& name, uint32_t* markerFlag, uint32_t* markerCode);

// The whole working template; false when it cannot be read.
bool ReadTemplateText(const char* path, std::string& text);

// Writes the template into run.page. false on failure (last error text
// set); true also when a marker stopped the writer.
bool RunPageWriter(ReportRun& run, std::string& text);
