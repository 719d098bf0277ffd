// The day update of the real-time analysis: loads a day's stored tables
// into a session of its own, counts the log records newer than the day
// holds into them through the record queue, and saves the day.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "common_parsing_functions.h"
#include "checked_format.h"
#include "analysis_run_caches.h"
#include "analysis_settings.h"
#include "dns_lookup.h"
#include "dns_queue.h"
#include "engine_register.h"
#include "engine_settings.h"
#include "engine_text_cache.h"
#include "file_info.h"
#include "filter_eval.h"
#include "folders.h"
#include "host_classify.h"
#include "progress_hub.h"
#include "realtime_update.h"
#include "report_session.h"
#include "report_sections.h"
#include "report_writer.h"
#include "text_field.h"
#include "top_lists.h"

namespace {

constexpr DWORD kDrainPollMs = 10;
constexpr uint32_t kStatusEvery = 500;
// The host hears how far the day is, and may stop it, at the first record
// counted, then after kProgressEvery more records read once the hub's
// interval has passed, and at the day's last record. The program's
// callback redraws its lines and pumps its queue, a few hundred
// microseconds under Wine, which per 500 records cost the update a
// quarter of its time.
constexpr long kProgressEvery = 500;
constexpr DWORD kRateEveryMs = 500;
constexpr uint16_t kHourlyIntervalKind = 19;

// Referrer-only and agent-only lines carry no time of their own; they take
// the time of the last timed record any pass accepted since the engine
// was loaded.
time_t g_lastTimedRecord = 0;
std::string g_announcedDay;

// The label indexes of the last saved day's tables, by table (the top-users
// table last), and its run's text indexes, emptied: the next day's tables
// start with their arrays, so a day's big indexes are not faulted in afresh
// from nothing. Also the day's page facts, which hold while the page-name
// settings do, and its host-name answers, which hold while the
// engine texts do: a day meets most hosts of the day before. Held until the
// update has no day left (ReleaseKeptDayIndexes).
class KeptDayIndexes {
 public:
  ~KeptDayIndexes() { Release(); }

  void Keep(AnalysisTables* tables, DnsQueueSession* queue) {
    std::lock_guard<std::mutex> hold(lock_);
    if (queue->hostNames) {
      hostNames_ = std::move(queue->hostNames);
      hostNamesGeneration_ = Engine_TextGeneration();
    }
    AnalysisRunCaches_KeepRoom(tables, &room_);
    TemplateTable* summary = &tables->Template;
    for (uint32_t i = 0; i < kTables; ++i) {
      SummaryTable* table = TableOf(summary, i);
      if (!table || !table->Lookup) continue;
      DeleteTopListIndex(kept_[i]);
      kept_[i] = DetachTopListIndex(table);
    }
  }

  // Only tables that start the day empty take one.
  void Lend(AnalysisTables* tables, DnsQueueSession* queue) {
    std::lock_guard<std::mutex> hold(lock_);
    if (hostNames_ && !queue->hostNames && hostNamesGeneration_ == Engine_TextGeneration())
      queue->hostNames = std::move(hostNames_);
    hostNames_.reset();
    AnalysisRunCaches_LendRoom(tables, &room_);
    TemplateTable* summary = &tables->Template;
    for (uint32_t i = 0; i < kTables; ++i) {
      SummaryTable* table = TableOf(summary, i);
      if (!kept_[i] || !table || table->Lookup || table->vxCount || table->DeleteCount) continue;
      AttachTopListIndex(table, kept_[i]);
      kept_[i] = nullptr;
    }
  }

  void Release() {
    std::lock_guard<std::mutex> hold(lock_);
    for (TopListIndex*& index : kept_) {
      DeleteTopListIndex(index);
      index = nullptr;
    }
    room_ = RunIndexRoom{};
    hostNames_.reset();
  }

 private:
  static constexpr uint32_t kTables = REPORT_SECTION_COUNT + 1;
  static SummaryTable* TableOf(TemplateTable* summary, uint32_t i) {
    if (i == REPORT_SECTION_COUNT) return summary->TopUsersPtr;
    return summary->TopTablesPtr && i < summary->TopTablesCount ? &summary->TopTablesPtr[i] : nullptr;
  }
  std::mutex lock_;
  TopListIndex* kept_[kTables] = {};
  RunIndexRoom room_;
  std::unique_ptr<HostNameCache> hostNames_;
  unsigned hostNamesGeneration_ = 0;
};
KeptDayIndexes g_keptIndexes;

// A record leaving the queue: the profile's filters, then the count.
int DispatchDayRecord(void* context, RirRecord* record) {
  auto* session = static_cast<ReportSession*>(context);
  if (!HitPassesFilters(session->profile->lpFilters, record)) return 1;
  return AnalyzeSessionHit(session, record) ? 1 : 0;
}

bool Cancelled() { return ProgressHub_StopFlag() != 0; }

// The session of one day update; its tables go with it.
struct DaySession {
  ReportSession session;
  ~DaySession() {
    if (auto* tables = static_cast<AnalysisTables*>(session.tables)) FreeTemplateTables(&tables->Template);
    ReleaseSessionTables(&session);
  }
};

// Stops what is still queued for the session: its records are dropped
// instead of counted into tables about to be freed.
void StopLookups() { DNSFifo_OrphanEntries(); }

class Progress {
 public:
  Progress(void* key, const FileInfo* sources, int divisor, int base)
      : key_(key), sources_(sources), divisor_(divisor > 0 ? divisor : 1), base_(base), begun_(GetTickCount()),
        last_(begun_) {}

  // False when the host asked to stop.
  bool report(const char* label, long count) {
    int percent = FileInfo_GetDonePercent(sources_) / divisor_ + base_ * 100 / divisor_;
    if (percent > 100) percent = 100;
    DWORD now = GetTickCount();
    if (now - last_ >= kRateEveryMs) {
      DWORD elapsed = now - begun_;
      if (elapsed) rate_ = static_cast<long>(FileInfo_GetBytesRead(sources_) * 1000 / elapsed);
      last_ = now;
    }
    return ReportProgressToHost(0, key_, label, count, percent, rate_) != kHubStop;
  }

 private:
  void* key_;
  const FileInfo* sources_;
  int divisor_, base_;
  DWORD begun_, last_;
  long rate_ = 0;
};

// The language's progress text, or the English one when its conversions
// are not a %s and then a %d.
const char* StatusFormat() {
  return CheckedFormat(LoadEngineString(5673), "Collecting data for %s, %d lines processed.");
}

}  // namespace

void ReleaseKeptDayIndexes() { g_keptIndexes.Release(); }

void Realtime_AnnounceDay(const char* label) { g_announcedDay = label ? label : ""; }

void SetRealtimeIntervals(int, AnalysisTables* tables, uint32_t dayStart) {
  if (!tables) return;
  tables->IntervalCount = 24;
  tables->IntervalLength = 3600;
  tables->IntervalKind = kHourlyIntervalKind;
  tables->IntervalBase = dayStart;
}

uint32_t LastTimeToTake(FileInfo* sources, AnalysisProfile* profile, uint32_t currentTime, uint32_t startTime,
                        uint32_t endTime, int* newerData) {
  *newerData = 0;
  time_t first = 0, newest = 0;
  if (!FileInfo_GetTimeRange(sources, profile, &first, &newest)) return 0;
  uint32_t stored = currentTime ? currentTime : startTime;
  if (newest <= static_cast<time_t>(stored)) return 0;
  *newerData = 1;
  if (newest <= static_cast<time_t>(endTime)) return static_cast<uint32_t>(newest - 1);
  return endTime;
}

int AddNewLogRecords(void* key, const MasterRecord* record, int labelKind, FileInfo* sources, ReportSession* session,
                     int divisor, int base, RealtimeStatusProc status, uint32_t* lastTime, int* newerData,
                     const std::function<bool()>& loadDay) {
  *newerData = 0;
  // A day with nothing stored takes its very first second too, so a hit at
  // 00:00:00 is not lost; afterwards CurrentTime itself is already stored.
  const uint32_t window = record->CurrentTime ? record->CurrentTime : record->StartTime;
  const time_t after = record->CurrentTime ? static_cast<time_t>(record->CurrentTime)
                                           : static_cast<time_t>(record->StartTime) - 1;
  *lastTime = record->CurrentTime;
  if (FileInfo_Open(sources, session->profile, window, record->EndTime, nullptr, nullptr, nullptr) == 0)
    return kRecordsError;

  const uint32_t last = LastTimeToTake(sources, session->profile, record->CurrentTime, record->StartTime,
                                       record->EndTime, newerData);
  const std::string label = FormatDayLabel(labelKind, record->StartTime);
  Progress progress(key, sources, divisor, base);
  auto stop = [&](int answer) {
    FileInfo_CloseAll(sources);
    if (answer == kRecordsCancelled) ProgressHub_SetStop();
    return answer;
  };
  if (!progress.report(label.c_str(), 0)) {
    StopLookups();
    return stop(kRecordsCancelled);
  }
  // No record newer than the day holds may be taken yet (the host's timer
  // calls while the log does not grow, or only its newest second grew): the
  // day stays as stored, unread.
  if (static_cast<time_t>(last) <= after) return stop(kRecordsNone);
  if (loadDay && !loadDay()) return stop(kRecordsError);
  SetRealtimeIntervals(labelKind, static_cast<AnalysisTables*>(session->tables), record->StartTime);
  session->kind = REPORT_KIND_ANALYSIS;
  session->queue.dnsTimeoutMs = GetDNSTimeoutMs();

  int result = kRecordsNone;
  long count = 0;
  long taken = 0;     // count at the last record queued
  long reported = 0;  // the count the host last heard
  ULONGLONG lastTold = GetTickCount64();
  auto tell = [&](long n) {
    reported = n;
    return progress.report(label.c_str(), n);
  };
  for (;;) {
    RirRecord* hit = nullptr;
    WORD state = FileInfo_ReadRecord(sources, session->profile, &hit);
    if (!hit) {
      if (state != FILEINFO_END) continue;
      // A failed read must not pass for the end: the day would miss its
      // later hits for good.
      if (vxw::WinError error = FileInfo_ReadFailure(sources)) {
        SetSummaryError("Error reading log file: " + error.Text());
        return stop(kRecordsError);
      }
      break;
    }
    ++count;
    if (hit->wLogFormat == 7 || hit->wLogFormat == 8) {
      if (g_lastTimedRecord) hit->tHitTime = hit->tTimeCopy = g_lastTimedRecord;
    } else if (hit->tHitTime <= after) {
      RirRecord_Free(hit);
      continue;
    } else if (hit->tHitTime > static_cast<time_t>(last)) {
      RirRecord_Free(hit);
      *lastTime = last;
      break;
    } else {
      g_lastTimedRecord = hit->tHitTime;
    }
    // The reader has already copied the record's server into szServerName.
    time_t when = hit->tHitTime;
    // The queue keeps the reader's block once it takes it.
    if (!QueueSessionRecordBlock(&session->queue, hit)) {
      RirRecord_Free(hit);
      return stop(kRecordsError);
    }
    if (CheckDNS(&session->queue) == kDnsDispatchFailed) return stop(kRecordsError);
    // Look-ups and RIR_AbortRealtimeAnalysis may set it any time.
    if (Cancelled()) return stop(kRecordsCancelled);
    if (when > static_cast<time_t>(*lastTime)) *lastTime = static_cast<uint32_t>(when);
    result = kRecordsAdded;
    taken = count;
    if ((!reported || (count - reported >= kProgressEvery && ProgressHub_Due(lastTold))) && !tell(count))
      return stop(kRecordsCancelled);
    if (status && count % kStatusEvery == 0) {
      char text[300];
      snprintf(text, sizeof text, StatusFormat(), g_announcedDay.c_str(), static_cast<int>(count));
      status(0, text, 0);
    }
  }
  // The host hears the day's last count as well.
  if (taken != reported && !tell(taken)) return stop(kRecordsCancelled);
  if (*lastTime < last) *lastTime = last;
  FileInfo_CloseAll(sources);
  return result;
}

int AddToCurrentDatabase(AnalysisProfile* profile, ServerList*, MasterRecord* record, MasterDB* db, void* key,
                         DWORD* outWord, int divisor, int base, DWORD dnsLookupMode, const char* profilePath,
                         WORD* dayResult, RealtimeStatusProc status) {
  if (outWord) *outWord = 0;
  WORD ignored = 0;
  if (!dayResult) dayResult = &ignored;
  auto day = std::make_unique<DaySession>();
  ReportSession& session = day->session;
  session.profile = profile;
  session.overrideMultiHome = profile->OverrideMultiHome;
  session.queue.dnsLookupMode = dnsLookupMode;
  session.queue.dispatch = DispatchDayRecord;
  session.queue.context = &session;
  session.kind = REPORT_KIND_ANALYSIS;
  session.startTime = record->StartTime;
  session.endTime = record->EndTime;
  SessionFolders folders = Engine_SessionFolders(Engine_DataFolder());
  CopyTextField(session.reportPath, folders.data.c_str());
  CopyTextField(session.upperFolder, folders.parent.c_str());
  CopyTextField(session.topFolder, folders.grandparent.c_str());
  CopyTextField(session.profileFileName, profilePath);
  CopyTextField(session.language, "ENGLISH");

  if (!LoadAnalysisSettings(&session, 0) || !session.tables) {
    *dayResult = kDayError;
    return 0;
  }
  // The stored day is read only once the log holds a record to add to it.
  auto loadDay = [&] {
    auto* tables = static_cast<AnalysisTables*>(session.tables);
    if (!LoadIntervalOrInit(record, db, tables)) return false;
    g_keptIndexes.Lend(tables, &session.queue);
    return true;
  };

  uint32_t lastTime = 0;
  int newer = 0;
  int status_ = AddNewLogRecords(key, record, 0, &profile->LogSources, &session, divisor, base, status, &lastTime,
                                 &newer, loadDay);
  *dayResult = static_cast<WORD>(status_);
  if (status_ == kRecordsError || status_ == kRecordsCancelled) {
    StopLookups();
    return 0;
  }

  // The last records may still wait for their host names.
  for (;;) {
    WORD answer = CheckDNS(&session.queue);
    if (answer != kDnsHeadWaits && answer != kDnsQueueFull) {
      if (answer == kDnsDispatchFailed) {
        StopLookups();
        *dayResult = kDayError;
        return 0;
      }
      break;
    }
    Sleep(kDrainPollMs);
    if (Cancelled()) {
      StopLookups();
      *dayResult = kDayCancelled;
      return 0;
    }
  }

  // The caller's record moves on only once the day is safely stored.
  MasterRecord advanced = *record;
  if (lastTime == record->EndTime) {
    advanced.CurrentTime = record->EndTime + 1;
    if (newer) *dayResult = kDayComplete;
  } else {
    advanced.CurrentTime = lastTime;
  }

  if (status_ == kRecordsAdded) {
    g_keptIndexes.Keep(static_cast<AnalysisTables*>(session.tables), &session.queue);
    int saved = SaveIntervalData(&advanced, db, static_cast<AnalysisTables*>(session.tables));
    // A mirror write that failed (its transaction rolled back) is a failed
    // save, not a cancel: a caller that took it for one would call again at
    // once, and fail again for as long as the connection stays lost.
    if (saved == kIntervalOdbcError) saved = Cancelled() ? kDayCancelled : kDaySaveFailed;
    if (saved == kDaySaveFailed || saved == kDayCancelled) {
      *dayResult = static_cast<WORD>(saved);
      return 0;
    }
    *dayResult = static_cast<WORD>(newer && advanced.CurrentTime > record->EndTime ? int{kDayComplete} : saved);
  }
  *record = advanced;
  return 1;
}
