// The report variables: every "%%name%%" of a template is answered here.
// An answer is a text or, with *markerFlag set, a layout marker (an empty
// flagged answer keeps the block). Names are matched without case.
#pragma once

#include <cstdint>
#include <string>

#include "analysis_tables.h"
#include "quillan_report.h"
#include "report_markers.h"

// 1 handled (also with an empty answer); 0 unknown name or no tables.
int ResolveReportVariable(ReportSession* session, AnalysisTables* tables, const char* name, std::string& out,
                          int* markerFlag, RIR_STATUS_CALLBACK status);

// The page writer's answers for a web report: the dispatcher over the
// session and its tables.
class WebVariableResolver : public PageVariableResolver {
 public:
  WebVariableResolver(ReportSession* session, AnalysisTables* tables, RIR_STATUS_CALLBACK status)
      : session_(session), tables_(tables), status_(status) {}
  void Resolve(const std::string& name, std::string& out, int* markerFlag) override {
    ResolveReportVariable(session_, tables_, name.c_str(), out, markerFlag, status_);
  }

 private:
  ReportSession* session_;
  AnalysisTables* tables_;
  RIR_STATUS_CALLBACK status_;
};

// The groups the dispatcher tries in order; each answers -1 when the name
// is not its own, else the dispatcher's result.
int ResolveHeaderVariable(ReportSession* session, AnalysisTables* tables, const char* name, std::string& out,
                          int* markerFlag, RIR_STATUS_CALLBACK status);
int ResolveStatisticsVariable(ReportSession* session, AnalysisTables* tables, const char* name, std::string& out,
                              int* markerFlag, RIR_STATUS_CALLBACK status);
int ResolveWeekdayHoursVariable(AnalysisTables* tables, const char* name, std::string& out, bool weekdays);
int ResolveBandwidthVariable(AnalysisTables* tables, const char* name, std::string& out, int* markerFlag);
int ResolveSectionRowVariable(ReportSession* session, AnalysisTables* tables, const char* name, std::string& out,
                              int* markerFlag, RIR_STATUS_CALLBACK status);
int ResolveTailVariable(ReportSession* session, AnalysisTables* tables, const char* name, std::string& out,
                        int* markerFlag);
int ResolveLayoutMarkerVariable(ReportSession* session, AnalysisTables* tables, const char* name, std::string& out,
                                int* markerFlag);

// The name begins with prefix, case ignored.
inline bool Starts(const char* name, const char* prefix) { return _strnicmp(name, prefix, strlen(prefix)) == 0; }
inline bool Is(const char* name, const char* text) { return _stricmp(name, text) == 0; }
// A label for the page: escaped unless the report is a Word or Excel text.
std::string PageText(const AnalysisTables* tables, const std::string& text, bool wordBreaks = false);
// The ZAZidiro row state of the two joins; reset at every report.
void ResetZAZidiroRowState();
