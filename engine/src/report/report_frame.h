// The frame of an HTML report: the report switches and the style, the
// names of the report's files, the page head and tail, the page splits,
// the frame set and the table-of-contents script, the section selection a
// template makes, and the two number formats of every table cell.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "analysis_tables.h"
#include "quillan_report.h"
#include "report_frame_page.h"
#include "report_markers.h"
#include "report_numbers.h"
#include "report_templates.h"

// Whether page titles are switched off: the switch of the report at work,
// else the module INI's own (a call from outside a report).
bool PageTitlesOff();

// One run of the web engine's writer: the page writer's run with the
// session it answers from and the names of the report's files. One report
// at a time per engine.
struct ReportRun : PageRun {
  ReportSession* session = nullptr;
  AnalysisTables* tables = nullptr;
  RIR_STATUS_CALLBACK status = nullptr;

  std::string folder, name, extension;  // of the report path
  bool htmlFrames = false;              // HTML with a frame page
  std::string firstPage;                // content page of the frame set
  std::string tocPage;
  int pageCounter = 0;
  std::vector<std::string> pageList;    // content pages closed at splits
  std::vector<std::string> chartFiles;  // charts this run wrote
};
// The page writer at work, or null. The engine writes one report at a time:
// the look-ups that a page triggers reach the writer through this, and a
// debug build stops a second writer that starts while one is at work.
ReportRun* CurrentReportRun();

// 1 written; 0 failed with the last error text set. The host may stop the
// writing at any variable (its progress callback answers stop): then
// *cancelled is set and the pages of this run are gone.
uint32_t WriteHtmlReport(ReportSession* session, AnalysisTables* tables, RIR_STATUS_CALLBACK status,
                         bool* cancelled = nullptr);

// The three head lines, the page titled by the report's title (HTML-escaped;
// the product's name when it has none); answers their length (0 when the
// write failed).
size_t WritePageHead(ReportPage& page, const char* reportTitle);
bool WritePageTail(ReportPage& page);
// At a "%%TopOfFile%%" marker: may start a new page or stop the writer.
// false when a page could not be created (last error text set).
bool SplitReportPage(ReportRun& run);

// Names the temporary first page and writes the working template of the
// session's sections. 1 written (its text handed to onText when given).
int PrepareWorkingTemplate(ReportSession* session, AnalysisTables* tables, const TemplateTextSink& onText = {});
void ReadReportStyle(AnalysisTables* tables, const char* styleName);
// "Sort By" of a style; def when the style or the key is missing.
uint32_t ReadStyleSortBy(const char* styleName, int def);
void CopyProgramImage(const std::string& moduleFolder, const std::string& reportFolder, const char* name,
                      RIR_STATUS_CALLBACK status);
int IsSeparateFilesMode(const AnalysisTables* tables, const char* mode);
// The table-of-contents script of the pages (empty when a page cannot be
// read or holds no anchor).
void BuildTocScript(const std::vector<std::string>& pages, std::string& out);
void MapColumnHeaderId(void* session, const char* name, std::string& out);
struct RunContext;
void ForceSectionsForLogFormat(RunContext& run, uint16_t logFormat);

