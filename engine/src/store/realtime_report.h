// Real-time reports: the range of a named range kind, and the report tables
// of a range built from the profile's file database.
#pragma once

#include <windows.h>

#include <cstdint>
#include <ctime>

#include "analysis_tables.h"
#include "brisklane_db.h"
#include "quillan_realtime_report.h"
#include "quillan_report.h"

struct ReportSession;

// Range kinds with a fixed meaning here.
enum RealtimeRangeKind : uint16_t {
  kRangeAllOfLog = 0,
  kRangeSpecified = 1,
  kRangeLast15Minutes = 2,
  kRangeLastMonth = 14,
  kRangeThisAndLastYearByMonths = 24,
  kRangeFirstYearOfLogByMonths = 48,
};

// The range calculation with the current time given (the export passes
// time(nullptr)).
void CalculateRealtimeRange(uint16_t kind, uint32_t* start, uint32_t* end, time_t now);

// Answers of BuildRealtimeReport.
enum RealtimeBuildResult : uint16_t {
  kBuildDone = 0,
  kBuildDatabaseError = 2,
  kBuildNoDatabase = 4,
  kBuildDayUnreadable = 5,
  kBuildCancelled = 7,
  kBuildNoData = 22,
};

// Brings the incomplete days of the range up to date, then (unless
// checkOnly) merges the stored days into the session's tables.
uint16_t BuildRealtimeReport(AnalysisProfile* profile, const char* profilePath, time_t start, time_t end,
                             const char* reportPath, const char* styleName, ReportSession* session,
                             const ServerList* servers, RIR_STATUS_CALLBACK status, uint32_t checkOnly);
// One stored day into the day session, with the settings of the settings
// session. 0 loaded (or empty), 5 unreadable.
int LoadReportInterval(MasterDB* db, const MasterRecord* record, ReportSession* day, ReportSession* settings,
                       const char* profilePath, const char* reportPath);
// Report intervals of the session's range: hours up to a day, days up to
// two weeks, else the ordinary choice.
void SetRangeIntervals(ReportSession* session);
// Leaves out the sections a real-time report does not show.
void SelectSectionsForRealtime(ReportSession* session);
