// A real-time report from the file database: the incomplete days of the
// range are brought up to date, then the stored days are merged one by one
// into the report's tables.
#include "realtime_report.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "analysis_settings.h"
#include "day_file_image.h"
#include "day_merge.h"
#include "dns_queue.h"
#include "engine_text_cache.h"
#include "checked_format.h"
#include "progress_hub.h"
#include "quillan_fileinfo.h"
#include "quillan_profile_file.h"
#include "realtime_update.h"
#include "report_intervals.h"
#include "report_sections.h"
#include "report_session.h"
#include "section_access.h"
#include "y2k_time.h"
#include "export_barrier.h"

namespace {

// The day update reports through a callback without an answer; the
// caller's callback is held for the length of the update pass.
RIR_STATUS_CALLBACK g_status = nullptr;
// A status that arrives while no StatusForUpdate is alive is dropped.
void WINAPI ForwardStatus(int zero, const char* text, int zero2) {
  if (g_status) g_status(zero, text, zero2);
}
// The callback sits in one global, so a second holder replaces the first, and its end clears the
// global instead of restoring the earlier callback. Holders must not nest.
struct StatusForUpdate {
  explicit StatusForUpdate(RIR_STATUS_CALLBACK status) { g_status = status; }
  ~StatusForUpdate() { g_status = nullptr; }
};

void Tell(RIR_STATUS_CALLBACK status, const std::string& text) {
  if (status) status(0, text.c_str(), 0);
}

// Drops what the look-up threads still hold for a run that ends early.
void StopLookups() { DNSFifo_OrphanEntries(); }

// Posts the percentage and reads the host's answer in the same call, so a progress report doubles
// as a cancellation point.
bool HubSaysStop(int percent) { return ReportProgressToHost(0, nullptr, nullptr, 0, percent, 0) == kHubStop; }

// Closes the database on every way out.
struct OpenDb {
  MasterDB* db = nullptr;
  ~OpenDb() { Close(); }
  // Clearing the pointer lets an early Close() be followed by the destructor without closing
  // twice. Copies of the pointer taken before are dead after this.
  void Close() {
    if (db) MasterDB_Close(db);
    db = nullptr;
  }
};

// Holds the settings each day's session is cloned from, so it has to outlive the merge loop; its
// tables go when the build returns.
struct SettingsOnly {
  ReportSession session;
  ~SettingsOnly() { ReleaseSessionTables(&session); }
};

// A null source gives an empty string, and a text too long for the buffer is cut but still
// terminated.
void CopyText(char* to, size_t size, const char* from) { snprintf(to, size, "%s", from ? from : ""); }

// Narrows the range to what the log and the database cover together, with 0 meaning a bound is not
// known. With a log from 1000 to 5000 and a database from 3000 to 8000, the range is held within
// 1000 to 8000.
void ClampRange(const AnalysisProfile* profile, uint32_t* start, uint32_t* end) {
  uint32_t logStart = ToStoredTime(profile->tLogStart), logEnd = ToStoredTime(profile->tLogEnd);
  uint32_t dbStart = ToStoredTime(profile->tDatabaseStart), dbEnd = ToStoredTime(profile->tDatabaseEnd);
  uint32_t lower = logStart;
  if (logStart == 0 || (dbStart != 0 && dbStart < logStart)) lower = dbStart;
  if (*start < lower) *start = lower;
  uint32_t upper = logEnd;
  // The database's end may extend a known log end only when it lies after the database's start. If
  // both ends are 0, the caller's end stays as it is.
  if (logEnd == 0 || (dbEnd > dbStart && dbEnd > logEnd)) upper = dbEnd;
  if (upper != 0 && *end > upper) *end = upper;
}

}  // namespace

// Fills a fresh day session from one stored record: settings first, since the clone provides the
// tables, then the stored counts. Returns 0 or kBuildDayUnreadable; after a failure the day may
// already own tables, which the caller still has to release.
int LoadReportInterval(MasterDB* db, const MasterRecord* record, ReportSession* day, ReportSession* settings,
                       const char* /*profilePath*/, const char* reportPath) {
  if (!CloneAnalysisSettings(day, settings, 0) || !day->tables) return kBuildDayUnreadable;
  auto* tables = static_cast<AnalysisTables*>(day->tables);
  int loaded = LoadIntervalFile(record, db, tables);
  // A day with no file or nothing stored is an empty day, not an error: it gets empty tables so
  // that the merge can treat it like the others.
  if (loaded == kIntervalNoFile || loaded == kIntervalNothingStored) {
    if (!InitEmptyTables(tables)) return kBuildDayUnreadable;
  } else if (loaded != kIntervalLoaded) {
    return kBuildDayUnreadable;
  }
  CopyText(tables->ReportPath, sizeof tables->ReportPath, reportPath);
  day->startTime = record->StartTime;
  day->endTime = record->EndTime;
  SetPeriodText(tables, record->StartTime, record->EndTime);
  SetRealtimeIntervals(0, tables, record->StartTime);
  SetReportCreatedText(tables);
  day->styleName[0] = '\0';
  tables->IntervalBase = record->StartTime;
  tables->StartTime = record->StartTime;
  tables->EndTime = record->EndTime;
  return 0;
}

// Widens the session's range outwards to whole hours or whole days and sets the interval length
// and count to match. A range from 10:20:00 to 13:05:00 becomes 10:00:00 to 13:59:59, four
// intervals of 3600 seconds.
void SetRangeIntervals(ReportSession* session) {
  auto* tables = static_cast<AnalysisTables*>(session->tables);
  if (!tables) return;
  uint32_t start = static_cast<uint32_t>(session->startTime), end = static_cast<uint32_t>(session->endTime);
  // Both ends are inclusive, hence the 1: seconds 0 to 86399 make 86400 and still count as one
  // day. The span is taken before rounding and is not recomputed, so the rounding cannot push a
  // range into the next class.
  uint32_t span = end - start + 1;
  if (span <= 86400) {
    start -= start % 3600;
    // Moves the end to the last second of its hour: 7300 is 100 seconds into its hour, so 3499 is
    // added, giving 10799.
    if (end % 3600 != 3599) end += 3599 - end % 3600;
    tables->IntervalLength = 3600;
    // A full day that does not start on the hour gives 25 intervals: 10:30:00 to 10:29:59 the next
    // day is widened to 10:00:00 to 10:59:59.
    tables->IntervalCount = static_cast<uint16_t>((end - start + 1) / 3600);
    tables->IntervalKind = 8;
  } else {
    start -= start % 86400;
    if (end % 86400 != 86399) end += 86399 - end % 86400;
    session->startTime = start;  // the general choice reads the moved span
    session->endTime = end;
    // The limits are 14 and 7 days plus one second, so exactly 14 or 7 days still fall in the
    // smaller class. The kind follows the unrounded span: seven days from noon to noon are kind
    // "up to 7" but have eight intervals.
    if (span < 1209601) {
      tables->IntervalLength = 86400;
      tables->IntervalCount = static_cast<uint16_t>((end - start + 1) / 86400);
      tables->IntervalKind = span < 604801 ? kIntervalKindUpTo7Days : kIntervalKindUpTo14Days;
    } else {
      ChooseReportIntervals(session);
    }
  }
  // The rounded bounds go into both the session and the tables, which must agree; the hourly
  // branch has not stored them in the session before this point.
  session->startTime = start;
  session->endTime = end;
  tables->IntervalBase = start;
  tables->StartTime = start;
  tables->EndTime = end;
}

// Turns sections on or off by the number of items in the merged tables, so it has to run after the
// last day is merged. A section without a summary table counts as 0 items and is turned off.
void SelectSectionsForRealtime(ReportSession* session) {
  auto* tables = static_cast<AnalysisTables*>(session->tables);
  uint32_t cutoff = GetBigTableCutoff();
  for (uint32_t n = 0; n < REPORT_SECTION_COUNT; ++n) {
    ReportSection& section = session->run->sections[n];
    section.Selected = 1;
    section.Empty = 0;
    const SummaryTable* table = tables ? GetSummaryTable(tables, n) : nullptr;
    uint32_t count = table ? table->vxCount : 0;
    bool big = n == SECTION_TopCompanies || n == SECTION_TopUsers || n == SECTION_TopPaths;
    bool single = n == SECTION_TopReferers || n == SECTION_TopBrowsers || n == SECTION_TopPlatforms ||
                  n == SECTION_TopReferingSites;
    // A count equal to the cutoff still keeps a big table; only a larger one drops it.
    if (count == 0 || (big && count > cutoff) || (single && count == 1)) {
      section.Selected = 0;
      section.Empty = 1;
    }
  }
}

uint16_t BuildRealtimeReport(AnalysisProfile* profile, const char* profilePath, time_t startTime, time_t endTime,
                             const char* reportPath, const char* styleName, ReportSession* session,
                             const ServerList* servers, RIR_STATUS_CALLBACK status, uint32_t checkOnly) {
  if (!profile || !session) return kBuildNoDatabase;
  uint32_t start = ToStoredTime(startTime), end = ToStoredTime(endTime);
  // An end at exactly midnight means the day before it: 172800 becomes 172799, so the following
  // day is not drawn in.
  if (end % SECONDS_PER_DAY == 0 && end != 0) --end;
  if (profile->BrisklaneFlag == BRISKLANE_NONE) return kBuildNoDatabase;
  if (!session->language[0]) CopyText(session->language, sizeof session->language, "english");
  ClampRange(profile, &start, &end);

  OpenDb open;
  open.db = MasterDB_Open(profile, profilePath, ToStoredTime(profile->tLogStart), ToStoredTime(profile->tLogEnd), 1);
  MasterDB* db = open.db;
  if (!db) return kBuildDatabaseError;

  // Days f to l: the first ending at or after the start, through the first
  // ending at or after the end (or the last day stored).
  MasterRecord record{};
  uint32_t f = 0;
  MasterDB_SeekRecord(db, 0);
  for (;; ++f) {
    // Running out of records here means that no stored day reaches the start, which also covers a
    // database without records.
    if (!MasterDB_ReadRecord(db, &record)) return kBuildDatabaseError;
    if (record.EndTime >= start) break;
  }
  uint32_t l = f;
  if (record.EndTime < end)
    while (MasterDB_ReadRecord(db, &record)) {
      ++l;
      if (record.EndTime >= end) break;
    }
  // At least 1, since l starts at f, so the percentages below never divide by zero.
  const uint32_t days = l - f + 1;

  // Update pass: days not yet complete take the new log records.
  uint32_t logStart = ToStoredTime(profile->tLogStart), logEnd = ToStoredTime(profile->tLogEnd);
  const std::string collecting =
      CheckedFormat(LoadEngineString(5673), "Collecting data for %s, %d lines processed.");
  StatusForUpdate forward(status);
  // What the days hand on to a next day goes when the build ends, as at
  // the end of an update: nothing here comes back for it.
  struct ReleaseKept {
    ~ReleaseKept() { ReleaseKeptDayIndexes(); }
  } releaseKept;
  // Every day of the range is read in turn: one image buffer serves them all.
  KeepDayImages keepImages;
  for (uint32_t i = f; i <= l; ++i) {
    MasterDB_SeekRecord(db, i);
    if (!MasterDB_ReadRecord(db, &record)) break;
    // Skips days outside the log's span and days already read up to their end.
    if (record.EndTime < logStart || record.StartTime > logEnd || record.CurrentTime >= record.EndTime) continue;
    std::string label = FormatDayLabel(0, record.StartTime);
    char text[300];
    snprintf(text, sizeof text, collecting.c_str(), label.c_str(), static_cast<int>(session->recordCount));
    Tell(status, text);
    Realtime_AnnounceDay(label.c_str());
    DWORD outWord = 0;
    WORD dayResult = 0;
    int done = AddToCurrentDatabase(profile, const_cast<ServerList*>(servers), &record, db, nullptr, &outWord,
                                    static_cast<int>(days), static_cast<int>(i - f), profile->DNSLookup,
                                    profilePath, &dayResult, status ? ForwardStatus : nullptr);
    if (done) {
      // Puts the position just past record i, where reading it left it, whatever the update did
      // with the database in between.
      MasterDB_SeekRecord(db, i + 1);
      if (!MasterDB_RewriteRecord(db, &record)) {
        open.Close();
        StopLookups();
        return kBuildDatabaseError;
      }
      UpdateDatabaseTimeSpan(profile, &record);
    } else if (dayResult == kDayCancelled) {
      open.Close();
      StopLookups();
      return kBuildCancelled;
    } else if (dayResult == kDaySaveFailed && db->kind == BRISKLANE_ODBC) {
      // The mirror's transaction was rolled back after its error was shown;
      // the next days and the report would only meet the same connection.
      open.Close();
      StopLookups();
      return kBuildDatabaseError;
    }
    // Any other failure leaves the day as stored; its record still says
    // how far the stored file reaches, so a later pass adds nothing twice.
  }

  // A check-only call ends after the update pass, before the session's settings and tables are
  // loaded.
  if (checkOnly) return kBuildDone;
  if (ProgressHub_StopFlag() || HubSaysStop(0)) {
    open.Close();
    StopLookups();
    return kBuildCancelled;
  }

  // The report session, a settings-only copy and one stored day at a time.
  session->startTime = start;
  session->endTime = end;
  CopyText(session->styleName, sizeof session->styleName, styleName);
  if (!LoadAnalysisSettings(session, 0) || !session->tables) return kBuildDatabaseError;
  auto* report = static_cast<AnalysisTables*>(session->tables);
  SettingsOnly settings;
  CopyText(settings.session.topFolder, sizeof settings.session.topFolder, session->topFolder);
  if (!CloneAnalysisSettings(&settings.session, session, 0) || !InitEmptyTables(report))
    return kBuildDatabaseError;
  CopyText(report->ReportPath, sizeof report->ReportPath, reportPath);
  // Has to come before the period text, because it moves the session's start and end.
  if (session->realtimeOption == 1) SetRangeIntervals(session);
  SetPeriodText(report, static_cast<uint32_t>(session->startTime), static_cast<uint32_t>(session->endTime));

  const std::string building = CheckedFormat(LoadEngineString(5674), "Building report for %s");
  bool anyData = false;
  uint32_t firstHour = 0;
  for (uint32_t i = f; i <= l; ++i) {
    // Each day gets its own slice of the progress: three days give 0 to 32, 33 to 65 and 66 to 99.
    // Beyond 100 days a slice can be empty, and the next check keeps its end from falling below
    // its start.
    int from = static_cast<int>((i - f) * 100 / days);
    int to = static_cast<int>((i - f + 1) * 100 / days) - 1;
    if (to < from) to = from;
    if (HubSaysStop(from)) {
      open.Close();
      StopLookups();
      return kBuildCancelled;
    }
    MasterDB_SeekRecord(db, i);
    if (!MasterDB_ReadRecord(db, &record)) return kBuildDatabaseError;
    std::string label = FormatDayLabel(0, record.StartTime);
    char text[300];
    snprintf(text, sizeof text, building.c_str(), label.c_str());
    Tell(status, text);
    // A day that has taken no log records is left out; if all are, the result is kBuildNoData.
    if (record.CurrentTime == 0) continue;

    ReportSession day;
    CopyText(day.topFolder, sizeof day.topFolder, session->topFolder);
    int loaded = LoadReportInterval(db, &record, &day, &settings.session, profilePath, reportPath);
    auto* dayTables = static_cast<AnalysisTables*>(day.tables);
    struct FreeDay {
      ReportSession* day;
      ~FreeDay() {
        // The template's tables are reached through the day's tables, so they go first.
        if (auto* t = static_cast<AnalysisTables*>(day->tables)) FreeTemplateTables(&t->Template);
        ReleaseSessionTables(day);
      }
    } freeDay{&day};
    if (loaded != 0 || !dayTables) return kBuildDayUnreadable;
    // Worked out from the first day only and then passed unchanged to the merge of each later day.
    if (i == f) GetIntervalOffset(report, dayTables, &firstHour);
    if (!MergeIntervalTables(report, dayTables, i - f, from, to, i == f, i == l, firstHour, record.StartTime)) {
      open.Close();
      StopLookups();
      return kBuildCancelled;
    }
    anyData = true;
  }

  open.Close();
  SelectSectionsForRealtime(session);
  // The answer is ignored, as the report is already complete.
  HubSaysStop(100);
  return anyData ? kBuildDone : kBuildNoData;
}

// Returns 1 with the time range of the server list's log files, or 0 with the outputs untouched
// when there is none. Either output may be null.
extern "C" QUILLAN_API DWORD WINAPI GetLogFileStartAndEndTimes(AnalysisProfile* profile, ServerList* servers,
                                                               DWORD* start, DWORD* end) try {
  if (!profile || !servers) return 0;
  char profilePath[MAX_PATH] = "";
  GenerateCyberFilePath(profilePath, profile);
  FileInfo info{};
  FileInfo_AddServerList(nullptr, profilePath, "", servers, &info, FALSE, nullptr);
  time_t first = 0, last = 0;
  int found = FileInfo_GetSourceCount(&info) ? FileInfo_GetTimeRange(&info, profile, &first, &last) : 0;
  // Closed and freed before the result is looked at, so a failed search releases its files too.
  FileInfo_CloseAll(&info);
  FileInfo_FreeContents(&info);
  if (!found) return 0;
  if (start) *start = ToStoredTime(first);
  if (end) *end = ToStoredTime(last);
  return 1;
} QUILLAN_BARRIER(0)
