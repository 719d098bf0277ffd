// The state of one report run: which sections the report holds, which of
// them received data, how far each is shown, what the writer announced.
// The session that runs the report owns it and hands it down with its
// tables, so nothing of a run is left in the engine for the next one. The
// engine still runs one report at a time: the page writer at work is one
// for the whole engine (CurrentReportRun, report_frame.h).
#pragma once

#include "report_sections.h"

// The report switches, read afresh at the start of every report.
struct ReportSwitches {
  int noHtmlTitles = 0;  // module INI [Defaults] NoHTMLTitles
  int debug = 0;         // base INI [Main] Debug
  int fullPaths = 0;     // base INI [Report] Full Path
  int graphType = 0;     // module INI [Report] Graph Type: 0 GIF, 1 JPEG, 2 metafile
};

struct RunContext {
  // Only the three statistics sections start selected; every section starts
  // empty.
  RunContext();

  void SelectAll();
  // Unselects every section and marks it empty, the row counts cleared.
  void ClearSelection();

  ReportSection sections[REPORT_SECTION_COUNT];
  // The section the writer last named in a status line: each is named once
  // as the writer reaches it.
  char announced[128] = "";
  ReportSwitches switches;
};

struct AnalysisTables;
// The run the tables count for: the one their session handed down, else one
// the tables own, made at the first call and freed with the tables.
RunContext& AnalysisTables_Run(AnalysisTables* tables);
