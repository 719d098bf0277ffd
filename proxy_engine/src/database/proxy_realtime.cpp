// The real-time database of a proxy profile: the day update, the pass of
// RIR_UpdateRealtime and the report drawn from the stored days.
#include "proxy_realtime.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "checked_format.h"
#include "day_file_image.h"
#include "dns_lookup.h"
#include "dns_queue.h"
#include "engine_register.h"
#include "engine_text_cache.h"
#include "error_display.h"
#include "file_info.h"
#include "log_paths.h"
#include "progress_hub.h"
#include "proxy_database.h"
#include "proxy_date_order.h"
#include "proxy_day_merge.h"
#include "proxy_hit_dispatch.h"
#include "proxy_kept_day.h"
#include "proxy_report_run.h"
#include "proxy_run.h"
#include "proxy_session.h"
#include "realtime_slots.h"
#include "summary_error.h"
#include "text_field.h"

namespace {

constexpr uint32_t kHour = 3600;
constexpr uint32_t kDay = 86400;
constexpr uint32_t kDaySlots = 24;
// Interval kinds that ProxChooseRealtimeIntervals gives to spans of up to one day, 7 days and 14
// days.
constexpr uint16_t kKindHours = 8;
constexpr uint16_t kKindWeekByDays = 9;
constexpr uint16_t kKindTwoWeeksByDays = 10;
// Counted in lines over all days of the call, while kProgressEvery counts the records of one
// session.
constexpr uint32_t kStatusEvery = 300;
constexpr uint32_t kProgressEvery = 500;
constexpr DWORD kRateEveryMs = 500;

// The module's texts when its language library has them, else the English
// ones (also when a translation's conversions differ).
const char* CollectingFormat() {
  return CheckedFormat(LoadEngineString(5673), "Collecting data for %s, %d lines processed.");
}
const char* BuildingFormat() { return CheckedFormat(LoadEngineString(5674), "Building report for %s"); }

// "Jan/5/2024" of the UTC day of t.
std::string DayText(uint32_t t) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  time_t tt = static_cast<time_t>(t);
  struct tm parts {};
  gmtime_s(&parts, &tt);
  char text[32];
  snprintf(text, sizeof text, "%s/%d/%d", kMonths[parts.tm_mon % 12], parts.tm_mday, parts.tm_year + 1900);
  return text;
}

// Does nothing without a callback. A format with a single %s, such as BuildingFormat, simply
// leaves the line count unused. Text beyond the buffer is cut by snprintf.
void SayStatus(PROX_STATUS_CALLBACK status, const char* format, const std::string& day, long lines) {
  if (!status) return;
  char text[200];
  snprintf(text, sizeof text, format, day.c_str(), static_cast<int>(lines));
  status(0, text, 0);
}

// Lines read by the passes of this call, shown to the host.
long g_lines = 0;
// The highest percent told so far. It keeps the shown progress from going back and is set to 0
// when a pass or a report starts.
int g_percentFloor = 0;

// A day's tables count every section, whatever a report later shows, in 24
// slots of an hour from the day's start.
void SetDaySlots(ProxRun& run, const MasterRecord& record) {
  // The same slots go into Settings and into the tables themselves; keep the two in step. 24 slots
  // of 3600 seconds cover the 86400 seconds of the day.
  ProxAnalysisTables* t = run.tables.get();
  ProxAnalysisSettings& s = t->Settings;
  for (ProxSectionEntry& e : s.sections.entries) e.selected = 1;
  s.intervalKind = 0;
  s.intervalCount = kDaySlots;
  s.intervalLength = kHour;
  s.dayStart = record.StartTime;
  s.reportStart = record.StartTime;
  s.reportEnd = record.EndTime;
  t->IntervalKind = 0;
  t->IntervalCount = kDaySlots;
  t->IntervalLength = kHour;
  t->IntervalBase = record.StartTime;
  t->StartTime = record.StartTime;
  t->EndTime = record.EndTime;
}

// An empty block for a day's tables, in the day's 24 hours.
ProxAnalysisTables* NewDayTables(const MasterRecord& record) {
  // The caller owns the block and gets null when there is no memory for it.
  ProxAnalysisTables* t = ProxAllocAnalysisTables();
  if (!t) return nullptr;
  t->IntervalKind = 0;
  t->IntervalCount = kDaySlots;
  t->IntervalLength = kHour;
  t->IntervalBase = t->StartTime = record.StartTime;
  t->EndTime = record.EndTime;
  return t;
}

struct SourcesClose {
  FileInfo* sources;
  ~SourcesClose() { FileInfo_CloseAll(sources); }
};

// Reads the profile's records of [from, upTo] into the session's run;
// *bytes: the stretch read of each source, the position of its last record
// less that of its first, plus one.
int ReadStretch(ProxReportSession& session, uint32_t from, uint32_t upTo, void* key, uint32_t count,
                uint32_t number, const std::string& day, PROX_STATUS_CALLBACK status, uint64_t* bytes) {
  *bytes = 0;
  // The result tells the caller how to go on: an error, a cancel, no record found, or records
  // added. *bytes stays 0 except in the last case.
  ProxyProfile* profile = session.profile;
  FileInfo* sources = &profile->logSources;
  if (sources->count == 0 || !sources->sources) return kProxDayError;
  // Sources left open by an earlier step, such as the date order check, are closed first, so that
  // the open below starts afresh for this stretch.
  if (sources->wcNumOpen) FileInfo_CloseAll(sources);
  // The guard stands before the open, so the sources are closed on every way out, also when the
  // open finds nothing.
  SourcesClose close{sources};
  if (FileInfo_OpenByOrder(sources, ProxDateOrderCode(profile->LogFileFormat), from, upTo, nullptr, nullptr,
                           nullptr) == 0)
    return kProxDayNothingNew;
  // Taken while the sources are open. wcNumOpen adds the one byte per source: two sources with
  // totalBytes of 1000 give 1002.
  const uint64_t stretch = sources->totalBytes + sources->wcNumOpen;
  DWORD lookups = profile->DNSLookup && Engine_NetworkStarted() ? 1 : 0;
  session.queue.dnsTimeoutMs = GetDNSTimeoutMs();
  session.queue.dnsLookupMode = lookups;
  // Resolved hits are dispatched with the session as context, so the session must outlive its
  // queue entries. That is why a cancel inside the loop orphans them before it returns.
  session.queue.dispatch = ProxDispatchResolvedHit;
  session.queue.context = &session;
  if (lookups) ProxStartLookups();

  const std::string text = "Processing " + day;
  // Each day gets an equal part of the 100 percent. For the third of four days, number 2, share is
  // 25 and base is 50. A count of 0 gives the day the whole range.
  const int share = count ? static_cast<int>(100 / count) : 100;
  const int base = count ? static_cast<int>(number * 100 / count) : 0;
  // Reports a percent that never falls and never passes 100: with the floor at 40, a value of 35
  // is told as 40. False means that the host or the stop flag asks for an end.
  auto tell = [&](int percent, long rate) {
    if (percent < g_percentFloor) percent = g_percentFloor;
    if (percent > 100) percent = 100;
    g_percentFloor = percent;
    return ReportProgressToHost(0, key, text.c_str(), g_lines, percent, rate) != kHubStop &&
           !ProgressHub_StopFlag();
  };
  if (!tell(base, 0)) return kProxDayCancelled;
  DWORD lastTick = GetTickCount();
  ULONGLONG lastTold = GetTickCount64();
  uint32_t lastCount = 0;
  long rate = 0;
  int added = 0;
  for (;;) {
    WORD read = 0;
    // The answer and the record are separate results of one call, so a record is counted before
    // the answer can end the loop.
    const WORD answer = RIR_PeekReport(&session, nullptr, &read);
    if (read == PROX_STATUS_RECORD) {
      ++g_lines;
      added = 1;
      if (status && g_lines % kStatusEvery == 0) SayStatus(status, CollectingFormat(), day, g_lines);
      // The host's panel redraws and pumps on each call: it hears from the
      // day at most once per hub interval.
      if (session.recordCount % kProgressEvery == 0 && ProgressHub_Due(lastTold)) {
        const DWORD now = GetTickCount();
        // The wait makes the divisor non-zero and the rate steady. 1500 records in 750 ms give
        // 2000 per second. The unsigned subtraction also holds when the tick count wraps, and the
        // product is made in 64 bits so it does not overflow.
        if (now - lastTick > kRateEveryMs) {
          rate = static_cast<long>(uint64_t(session.recordCount - lastCount) * 1000 / (now - lastTick));
          lastTick = now;
          lastCount = session.recordCount;
        }
        const int within = static_cast<int>(FileInfo_GetDonePercent(sources));
        // With base 50, share 25 and 60 percent of the sources done, this tells 50 + 15 = 65.
        if (!tell(base + within * share / 100, rate)) {
          DNSFifo_OrphanEntries();
          return kProxDayCancelled;
        }
      }
    }
    if (answer == PROX_PEEK_DONE) break;
    if (answer == PROX_PEEK_FAILED) return kProxDayError;
  }
  if (!added) return kProxDayNothingNew;
  *bytes = stretch;
  return kProxDayAdded;
}

// One try at bringing a day up to the log: it finds the unread stretch, reads it into a run of its
// own, joins the result with what the day already holds and saves the whole. *rebuild is set only
// when the stored day could not be loaded; the caller then starts the day again.
int UpdateDayOnce(ProxyProfile* profile, MasterDB* db, MasterRecord* record, void* key, uint32_t count,
                  uint32_t number, PROX_STATUS_CALLBACK status, bool* rebuild, uint64_t* bytes) {
  *rebuild = false;
  *bytes = 0;
  // CurrentTime is the last second already read, and 0 marks a day not read yet, which starts at
  // its first second.
  const uint32_t from = record->CurrentTime ? record->CurrentTime + 1 : record->StartTime;
  const uint32_t logLast = ToStoredTime(profile->lastLogTime);
  // A day is complete only when the log goes beyond its end. For an EndTime of 86399, a log ending
  // at 90000 gives complete and an upTo of 86399, while one ending at 50000 gives an upTo of
  // 49999. An unknown log end gives 0.
  const bool complete = logLast > record->EndTime;
  // The newest second of a log still inside the day may yet grow: it waits
  // for the next pass.
  const uint32_t upTo = complete ? record->EndTime : (logLast ? logLast - 1 : 0);
  // No unread second is left. If the log has moved past the day, the record still has to be
  // closed, and a CurrentTime of EndTime + 1 is the mark for that; no tables are saved.
  if (upTo == 0 || upTo < from) {
    if (!complete) return kProxDayNothingNew;
    record->CurrentTime = record->EndTime + 1;
    return kProxDayComplete;
  }

  auto session = std::unique_ptr<ProxReportSession>(new (std::nothrow) ProxReportSession);
  if (!session) return kProxDayError;
  session->profile = profile;
  // The session reads only the unread stretch, while the run below spans the whole day, so that
  // its slots fit those of the stored day.
  session->startTime = from;
  session->endTime = upTo;
  ProxRunSource source;
  source.profile = profile;
  source.start = record->StartTime;
  source.end = record->EndTime;
  source.report = false;
  session->run = ProxNewRun(source);
  if (!session->run) return kProxDayError;
  // Declared after the session and so destroyed before it: the run is ended on each later return
  // while the session still exists.
  struct EndRun {
    ProxReportSession* s;
    ~EndRun() { ProxEndRun(s->run); }
  } endRun{session.get()};
  SetDaySlots(*session->run, *record);

  const std::string day = DayText(record->StartTime);
  const int read = ReadStretch(*session, from, upTo, key, count, number, day, status, bytes);
  if (read == kProxDayCancelled || read == kProxDayError) return read;
  if (read == kProxDayNothingNew) {
    if (!complete) {
      // A day with a stored file is known up to here; one without stays
      // unread, so a report never looks for its file.
      if (record->CurrentTime) {
        // The kept tables are taken with the record as it was and kept again after CurrentTime has
        // moved, so that they go with the record the next pass will bring.
        ProxAnalysisTables* kept = ProxTakeKeptDay(db, *record);
        record->CurrentTime = upTo;
        if (kept) ProxKeepDay(db, *record, kept);
      }
      return kProxDayNothingNew;
    }
    record->CurrentTime = record->EndTime + 1;
    return kProxDayComplete;
  }
  ProxFinishSessionAnalysis(*session->run);

  // The day's tables live in a block of their own (the finished run's
  // tables are in report order and take no more items), kept for the next
  // pass over the day, which then adds to it without reading the file back.
  const ProxAnalysisTables* added = session->run->tables.get();
  std::string error = kProxAnalysisNoMemory;
  // A kept block already holds the earlier passes of the day. Without one, a new block is made and
  // the stored day, if there is one, is merged into it first.
  std::unique_ptr<ProxAnalysisTables, ProxTablesDeleter> joined(ProxTakeKeptDay(db, *record));
  bool merged = true;
  if (!joined) {
    joined.reset(NewDayTables(*record));
    if (!joined) {
      Engine_ShowError("Error", error.c_str());
      return kProxDayError;
    }
    ProxAnalysisTables* stored = nullptr;
    const int loaded = ProxLoadDay(db, *record, &stored);
    if (loaded == kIntervalLoaded) {
      merged = ProxMergeIntervalTables(joined.get(), stored, record->StartTime, kHour, ProxSlotOfTime, true, &error);
      // The stored block is freed whether or not the merge succeeded; merged carries the result
      // on.
      ProxFreeAnalysisTables(stored, 0);
    } else if (loaded != kIntervalNothingStored) {
      // A damaged or missing day is read again from the log.
      *rebuild = true;
      return kProxDayError;
    }
  }
  // Skipped when the stored day failed to merge, so a partly filled block never reaches the save.
  merged = merged && ProxMergeIntervalTables(joined.get(), added, record->StartTime, kHour, ProxSlotOfTime, true, &error);
  if (!merged) {
    Engine_ShowError("Error", error.c_str());
    return kProxDayError;
  }
  // The day's new record goes with the save: an ODBC day writes its master
  // row in the same transaction.
  MasterRecord saved = *record;
  saved.CurrentTime = complete ? record->EndTime + 1 : upTo;
  // On failure *record is still unchanged, so the same stretch is read again by a later pass. The
  // joined block is freed here, and that pass has to load the day from storage.
  if (ProxSaveDay(db, saved, joined.get()) != kIntervalSaved) return kProxDaySaveFailed;
  *record = saved;
  // A complete day takes no more records, so only an unfinished one is kept. release hands the
  // block over to ProxKeepDay.
  if (!complete) ProxKeepDay(db, *record, joined.release());
  return complete ? kProxDayComplete : kProxDaySaved;
}

// Slot finder for the merge in a report of twelve periods. A slot at or beyond IntervalCount
// becomes -1, so no index outside the report's slots is returned.
int MonthSlot12(const ProxAnalysisTables* report, uint32_t time) {
  const uint16_t slot = FindRealtimeSlot12(time);
  return slot < report->IntervalCount ? slot : -1;
}
int MonthSlot24(const ProxAnalysisTables* report, uint32_t time) {
  const uint16_t slot = FindRealtimeSlot24(time);
  return slot < report->IntervalCount ? slot : -1;
}

std::string LocalLogPath(const char* logSource) {
  char path[MAX_PATH] = "";
  const char* text = logSource ? logSource : "";
  if (strncmp(text, "file:///", 8) == 0) text += 8;
  CopyTextField(path, text);
  NormalizeLogPath(path, Engine_DataFolder().c_str());
  return path;
}

void UpdateSpan(ProxyProfile* profile, const MasterRecord& record) {
  if (!record.CurrentTime) return;
  // The span only grows, and a databaseFirstTime of 0 counts as not set yet.
  if (!profile->databaseFirstTime || record.StartTime < profile->databaseFirstTime)
    profile->databaseFirstTime = record.StartTime;
  // A closed day has a CurrentTime one second past its end, so the end of the span is held to
  // EndTime.
  const uint32_t last = record.CurrentTime > record.EndTime ? record.EndTime : record.CurrentTime;
  if (last > profile->databaseLastTime) profile->databaseLastTime = last;
}

}  // namespace

int ProxUpdateDay(ProxyProfile* profile, MasterDB* db, MasterRecord* record, void* key, uint32_t count,
                  uint32_t number, PROX_STATUS_CALLBACK status, uint64_t* bytesAdded) {
  // The day is tried at most twice. If the stored day cannot be loaded, the second try works on a
  // copy with CurrentTime 0 and so reads the log from the day's first second. The copy replaces
  // *record only after success, so a failed rebuild leaves the caller's record alone.
  uint64_t bytes = 0;
  if (bytesAdded) *bytesAdded = 0;
  if (!profile || !db || !record) return kProxDayError;
  bool rebuild = false;
  int result = UpdateDayOnce(profile, db, record, key, count, number, status, &rebuild, &bytes);
  if (rebuild) {
    MasterRecord fresh = *record;
    fresh.CurrentTime = 0;
    result = UpdateDayOnce(profile, db, &fresh, key, count, number, status, &rebuild, &bytes);
    if (result == kProxDaySaved || result == kProxDayComplete) *record = fresh;
  }
  // A result other than saved or complete reports 0 bytes, even if some of the log was read.
  if (bytesAdded && (result == kProxDaySaved || result == kProxDayComplete)) *bytesAdded = bytes;
  return result;
}

int ProxRealtimeUpdate(const char* logSource, ProxyProfile* profile, void* key, uint64_t* bytesAdded,
                       DWORD* nothingNew) {
  *bytesAdded = 0;
  *nothingNew = 0;
  // Each call works on one day at most. A profile without real-time analysis returns 0 with both
  // outputs at zero.
  if (!profile || !profile->RealtimeAnalysis) return 0;
  // The check's open files serve the pass's read; none outlives the pass.
  SourcesClose close{&profile->logSources};
  // A log without a first or last time, or one that fails the order check, is not an error: the
  // call succeeds and reports nothing new.
  if (!profile->firstLogTime || !profile->lastLogTime ||
      !ProxCheckLogDateOrder(nullptr, profile, logSource, true)) {
    *nothingNew = 1;
    return 1;
  }
  MasterDB* db = ProxMasterDB_Open(profile, ToStoredTime(profile->firstLogTime), ToStoredTime(profile->lastLogTime), 1);
  if (!db) {
    *nothingNew = 1;
    return 0;
  }
  MasterDB_SeekRecord(db, 0);
  MasterRecord record{};
  if (!MasterDB_FindUpdateRecord(db, ToStoredTime(profile->firstLogTime), &record)) {
    *nothingNew = 1;
    MasterDB_Close(db);
    return 0;
  }
  g_percentFloor = 0;
  g_lines = 0;
  uint64_t bytes = 0;
  // One day, number 0 of 1, so its progress runs over the full 0 to 100 percent.
  const int day = ProxUpdateDay(profile, db, &record, key, 1, 0, nullptr, &bytes);
  switch (day) {
    case kProxDayCancelled:
      // The end of the call closes the database.
      return 1;
    case kProxDayError:
    case kProxDaySaveFailed:
      *nothingNew = 1;
      MasterDB_Close(db);
      return 0;
    default:
      break;
  }
  *nothingNew = day == kProxDayComplete ? 0 : 1;
  // The record is written after a pass without new records too, because UpdateDayOnce may have
  // moved CurrentTime. *nothingNew is 0 here only for a day just completed, after which the log
  // may go on into the next day; a day merely saved gives 1.
  if (!MasterDB_WriteRecord(db, &record)) {
    ReportDiskWriteError();
    *nothingNew = 1;
    MasterDB_Close(db);
    return 0;
  }
  // The span is widened only once the record is written, so the profile does not claim time the
  // database failed to record.
  UpdateSpan(profile, record);
  *bytesAdded = bytes;
  MasterDB_Close(db);
  return 1;
}

ProxRealtimeIntervals ProxChooseRealtimeIntervals(uint32_t start, uint32_t end) {
  ProxRealtimeIntervals r;
  // A reversed range is taken as the single second at start.
  if (end < start) end = start;
  const uint64_t span = uint64_t(end) - start + 1;
  // Hours for a span of up to one day, whole days beyond that. For 3700 to 9000 the unit is 3600,
  // the start moves back to 3600, the end moves on to 10799, and the count is 2.
  const uint32_t unit = span <= kDay ? kHour : kDay;
  r.start = start - start % unit;
  // The period ends at the last second of its hour or day, never in the
  // next one.
  r.end = (uint64_t(end) + 1) % unit ? static_cast<uint32_t>((uint64_t(end) / unit + 1) * unit - 1) : end;
  r.length = unit;
  const uint32_t count = static_cast<uint32_t>((uint64_t(r.end) - r.start + 1) / unit);
  if (span <= kDay) {
    r.kind = kKindHours;
  } else if (span <= 7 * uint64_t(kDay)) {
    r.kind = kKindWeekByDays;
  } else if (span <= 14 * uint64_t(kDay)) {
    r.kind = kKindTwoWeeksByDays;
  } else {
    return r;
  }
  // Widening to whole units can add one: 1800 to 88199 is exactly one day long but touches 25
  // hours. The count is therefore held to INTERVAL_SLOTS. Spans over 14 days have returned above
  // without setting a kind, a count or chosen.
  r.count = static_cast<uint16_t>(count > INTERVAL_SLOTS ? INTERVAL_SLOTS : count);
  r.chosen = true;
  return r;
}

int ProxBuildRealtimeReport(ProxyProfile* profile, const ProxRealtimeRequest& request) {
  // The work goes in three steps: the range is cut to what log and database hold, its days are
  // brought up to the log, and the stored days are merged into one run, which is then written or
  // handed to the caller.
  if (!profile || profile->Brisklane == BRISKLANE_NONE) return kProxBuildNoDatabase;
  uint32_t start = request.start;
  uint32_t end = request.end;
  // An end exactly at midnight belongs to the next day, so 86400 becomes 86399 and does not draw
  // in that day. 0 is left alone, since it would wrap to the largest value.
  if (end && end % kDay == 0) --end;
  const std::string log = LocalLogPath(request.logSource);
  uint32_t logFirst = 0, logLast = 0;
  // If the log check fails, both log times stay 0; the update loop then passes over each day and
  // the report comes from the stored days alone.
  if (ProxCheckLogDateOrder(nullptr, profile, log.c_str())) {
    logFirst = ToStoredTime(profile->firstLogTime);
    logLast = ToStoredTime(profile->lastLogTime);
  }
  ProxGetDatabaseTimeSpan(profile);
  const uint32_t dbFirst = ToStoredTime(profile->databaseFirstTime);
  const uint32_t dbLast = ToStoredTime(profile->databaseLastTime);
  // 0 means unknown. With both times known the smaller one counts; with one missing, the bitwise
  // or yields the other, as 0 | 500 is 500.
  uint32_t first = logFirst && dbFirst ? (logFirst < dbFirst ? logFirst : dbFirst) : (logFirst | dbFirst);
  uint32_t last = logLast > dbLast ? logLast : dbLast;
  if (first && start < first) start = first;
  if (last && last < end) end = last;
  if (end < start) return kProxBuildNoData;

  MasterDB* db = ProxMasterDB_Open(profile, logFirst, logLast, 1);
  if (!db) return kProxBuildDatabaseError;
  struct Close {
    MasterDB* db;
    ~Close() { MasterDB_Close(db); }
  } close{db};

  std::vector<uint32_t> days;
  MasterRecord record{};
  MasterDB_SeekRecord(db, 0);
  // Any day that overlaps the range is noted by its record number, not by a copy, because the
  // update below changes records and the later steps must read them afresh.
  for (uint32_t n = 0; MasterDB_ReadRecord(db, &record); ++n)
    if (record.EndTime >= start && record.StartTime <= end) days.push_back(n);
  g_percentFloor = 0;
  g_lines = 0;

  // The days of the range are brought up to the log first.
  for (uint32_t i = 0; i < days.size(); ++i) {
    MasterDB_SeekRecord(db, days[i]);
    if (!MasterDB_ReadRecord(db, &record)) return kProxBuildDatabaseError;
    // Days the log does not touch cannot gain records. Those with a CurrentTime past their end are
    // already closed and are skipped next.
    if (!logFirst || logFirst > record.EndTime || record.StartTime > logLast) continue;
    if (record.CurrentTime > record.EndTime) continue;
    SayStatus(request.status, CollectingFormat(), DayText(record.StartTime), g_lines);
    const int day = ProxUpdateDay(profile, db, &record, nullptr, static_cast<uint32_t>(days.size()), i,
                                  request.status);
    if (day == kProxDayCancelled) {
      DNSFifo_OrphanEntries();
      return kProxBuildCancelled;
    }
    if (day == kProxDaySaved || day == kProxDayComplete || day == kProxDayNothingNew) {
      // Reading moved the position to the next record, so it is set back before the write. A day
      // without new records is written too, as its CurrentTime may have moved.
      MasterDB_SeekRecord(db, days[i]);
      if (!MasterDB_WriteRecord(db, &record)) {
        ReportDiskWriteError();
        break;
      }
    }
  }
  if (request.updateOnly) return kProxBuildDone;
  if (ProgressHub_StopFlag()) return kProxBuildCancelled;

  const ProxRealtimeIntervals intervals = ProxChooseRealtimeIntervals(start, end);
  const int periods = ProxRunPeriodsFromRange();
  ProxRunSource source;
  source.profile = profile;
  source.language = request.language && request.language[0] ? request.language : "ENGLISH";
  source.style = request.style;
  source.reportPath = request.reportPath;
  source.title = request.title;
  source.start = intervals.start;
  source.end = intervals.end;
  source.contentList = request.contentList;
  source.contentCount = request.contentCount;
  source.realtimePeriods = periods;
  std::unique_ptr<ProxRun> run = ProxNewRun(source);
  if (!run) {
    SetSummaryError(kProxAnalysisNoMemory);
    return kProxBuildDatabaseError;
  }
  // Holds a reference to the run variable, not the run itself, because the run moves into a
  // session for writing and back again. Whatever the variable holds at the return is ended.
  struct EndRun {
    std::unique_ptr<ProxRun>& run;
    ~EndRun() { ProxEndRun(run); }
  } endRun{run};
  ProxAnalysisTables* tables = run->tables.get();
  // The chosen intervals replace the run's own only when no month periods are asked for; with
  // periods set, the slots of ProxNewRun stay.
  if (intervals.chosen && !periods) {
    ProxAnalysisSettings& s = tables->Settings;
    s.intervalKind = intervals.kind;
    s.intervalCount = intervals.count;
    s.intervalLength = intervals.length;
    s.dayStart = intervals.start;
    tables->IntervalKind = intervals.kind;
    tables->IntervalCount = intervals.count;
    tables->IntervalLength = intervals.length;
    tables->IntervalBase = intervals.start;
  }
  // The finder assigns the hours of a stored day to the report's slots and must match the slots
  // set up above.
  const ProxSlotFinder finder = periods == 12 ? MonthSlot12 : periods == 24 ? MonthSlot24 : ProxSlotOfTime;

  uint32_t withData = 0;
  // Every day of the range is read in turn: one image buffer serves them all.
  KeepDayImages keepImages;
  for (uint32_t i = 0; i < days.size(); ++i) {
    const int percent = static_cast<int>(i * 100 / days.size());
    if (ReportProgressToHost(0, nullptr, nullptr, 0, percent, 0) == kHubStop || ProgressHub_StopFlag())
      return kProxBuildCancelled;
    MasterDB_SeekRecord(db, days[i]);
    if (!MasterDB_ReadRecord(db, &record)) return kProxBuildDatabaseError;
    // A day never read has no stored tables to load.
    if (record.CurrentTime == 0) continue;
    SayStatus(request.status, BuildingFormat(), DayText(record.StartTime), 0);
    ProxAnalysisTables* day = nullptr;
    const int loaded = ProxLoadDay(db, record, &day);
    // A day the log passed without a record has no file.
    if (loaded == kIntervalNothingStored || loaded == kIntervalNoFile) continue;
    if (loaded != kIntervalLoaded) {
      // A damaged or lost day is left out and read again from the log by
      // the next pass.
      record.CurrentTime = 0;
      MasterDB_SeekRecord(db, days[i]);
      MasterDB_WriteRecord(db, &record);
      Engine_ShowError("Error", ("The stored day " + DayText(record.StartTime) +
                                 " could not be read; it is left out and will be built again from the log.")
                                    .c_str());
      continue;
    }
    std::string error;
    const int merged = ProxMergeIntervalTables(tables, day, record.StartTime, kHour, finder, false, &error);
    // Freed before the result is looked at, so the failing way out does not leak the day.
    ProxFreeAnalysisTables(day, 0);
    if (!merged) {
      Engine_ShowError("Error", error.c_str());
      SetSummaryError(error);
      return kProxBuildCancelled;
    }
    ++withData;
  }
  // Days in the range are not enough: at least one must have been loaded and merged, or there is
  // no report.
  if (!withData) return kProxBuildNoData;
  // Only after the last merge, since tables put into report order take no more items.
  ProxMarkMergedSections(tables);
  ProxSortAllTables(tables, 1);
  run->finished = true;
  ReportProgressToHost(0, nullptr, nullptr, 0, 0, 0);
  if (!request.write) {
    // release passes the tables to the caller, who must free them. If the caller gave no place for
    // them, they stay with the run and go when it ends.
    if (request.tables) *request.tables = run->tables.release();
    return kProxBuildDone;
  }
  ProxReportSession session;
  session.profile = profile;
  CopyTextField(session.style, request.style ? request.style : "");
  // source.language already holds the ENGLISH fallback, so the session and the run use the same
  // language.
  CopyTextField(session.language, source.language);
  CopyTextField(session.reportPath, request.reportPath ? request.reportPath : "");
  session.contentList = request.contentList;
  session.contentCount = request.contentCount;
  session.run = std::move(run);
  if (request.beforeWrite) request.beforeWrite();
  const int written = ProxWriteSessionReport(session, request.status);
  // The run comes back out of the session so that endRun, which watches this variable, ends it
  // after the session is gone.
  run = std::move(session.run);
  return written ? kProxBuildDone : kProxBuildDatabaseError;
}
