// The page writer: copies the working template into the report page,
// answers every "%%name%%" variable through the run's resolver and obeys
// the layout markers that answers may be (keep or remove a block, a line or
// a column; split the page). Both engines write their pages with it; each
// answers the variables of its own templates.
#pragma once

#include <cstdint>
#include <string>

#include "report_frame_page.h"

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

// What a template's variables stand for. An answer is a text for the page
// or, with *markerFlag set, one of the marker texts (an empty flagged
// answer takes the line back).
class PageVariableResolver {
 public:
  virtual ~PageVariableResolver() = default;
  virtual void Resolve(const std::string& name, std::string& out, int* markerFlag) = 0;
};

// One run of the page writer: the page and the writer's state. Lives for
// one report.
struct PageRun {
  PageVariableResolver* resolver = nullptr;
  // At a "%%TopOfFile%%" marker: may start a new page or stop the writer;
  // false when a page could not be created. Null ignores the marker.
  bool (*splitPage)(PageRun& run) = nullptr;
  // '\' 'n' in the template stands for a line end.
  bool lineEndEscapes = true;
  ReportPage page;

  int64_t lineCount = 0;
  uint64_t bookmark = 0, lineBookmark = 0, columnBookmark = 0, chapterBookmark = 0;
  bool skipLine = false;
  bool stopped = false;
  bool cancelled = false;  // the host answered stop to a progress report
};

// The code of a marker text (case ignored); Keep for any other text.
uint32_t MarkerCode(const std::string& answer);

// Answers one variable: writes the answer to the page, or, for a marker,
// stores its code. Bytes written; -1 when the write failed.
int InterpretTemplateVariable(PageRun& run, const std::string& name, uint32_t* markerFlag, uint32_t* markerCode);

// Writes the template into run.page. false on failure (last error text
// set); true also when a marker stopped the writer.
bool RunPageWriter(PageRun& run, std::string& text);
