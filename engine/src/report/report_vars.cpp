// The dispatcher of the report variables: the groups are tried in a fixed
// order, the first that owns a name answers it.
#include "report_vars.h"

#include <cstring>

#include "report_frame.h"
#include "report_writer_pending.h"
#include "section_access.h"

std::string PageText(const AnalysisTables* tables, const std::string& text, bool wordBreaks) {
  if (tables && tables->Report.page.notHtml) return text;
  return HtmlText(text, wordBreaks);
}

int ResolveReportVariable(ReportSession* session, AnalysisTables* tables, const char* name, std::string& out,
                          int* markerFlag, RIR_STATUS_CALLBACK status) {
  if (!tables || !name) return 0;
  out.clear();
  int result = ResolveHeaderVariable(session, tables, name, out, markerFlag, status);
  if (result >= 0) return result;
  result = ResolveStatisticsVariable(session, tables, name, out, markerFlag, status);
  if (result >= 0) return result;
  result = ResolveSectionRowVariable(session, tables, name, out, markerFlag, status);
  if (result >= 0) return result;
  result = ResolveTailVariable(session, tables, name, out, markerFlag);
  if (result >= 0) return result;
  result = ResolveLayoutMarkerVariable(session, tables, name, out, markerFlag);
  if (result >= 0) return result;
  if (Starts(name, "ReportHeader")) {
    out = PageText(tables, tables->ReportTitle);
    return 1;
  }
  if (Starts(name, "TableOfContentsData")) {
    // The script is text inside a SCRIPT element: labels in it come from
    // the report language and the pages' own anchors.
    ReportRun* run = CurrentReportRun();
    if (run && run->htmlFrames) BuildTocScript(run->pageList, out);
    return 1;
  }
  out.clear();
  return 0;
}
