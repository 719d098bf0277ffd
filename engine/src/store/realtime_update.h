// The real-time update: one pass adds the new log records of the first day
// of a profile's file database that is not complete, counting them into
// that day's stored tables with the ordinary analysis and writing the day
// and its master record back. The report builder uses the day update too.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "brisklane_db.h"
#include "quillan_realtime.h"
#include "vx_protocol.h"

struct ReportSession;

// Day results of AddToCurrentDatabase.
enum RealtimeDayResult : WORD {
  kDayNothingNew = 1,  // no new record for the day
  kDayError = 3,       // tables unreadable, sources unopenable, or a record not queued
  kDayCancelled = 4,   // cancelled
  kDayComplete = 5,    // the logs reach past the day's end
  kDaySaveFailed = 6,  // the day could not be written (file or ODBC mirror); the old one stays
  kDaySaved = 7,       // new records saved, the day not complete
};

// Answers of AddNewLogRecords.
enum NewRecordsResult { kRecordsNone = 1, kRecordsAdded = 2, kRecordsError = 3, kRecordsCancelled = 4 };

// Status callback of the report builder: called as (0, text, 0).
typedef void(WINAPI* RealtimeStatusProc)(int zero, const char* text, int zero2);

// One day of one profile. host may be null (no host record: the profile's
// own settings decide); key goes to the progress callback. *upToDate
// becomes 1 when there is nothing more to add now. 1, or 0 on failure or
// nothing to do.
int RealtimeUpdatePass(ServerList* servers, AnalysisProfile* profile, const PROFILE* host, void* key, DWORD* outWord,
                       DWORD* upToDate);

// Adds the new records of the day of *record. On success (1) *record holds
// the advanced CurrentTime; on failure (0) it is left as it was, so a day
// whose save failed is neither lost nor marked as further filled.
int AddToCurrentDatabase(AnalysisProfile* profile, ServerList* servers, MasterRecord* record, MasterDB* db, void* key,
                         DWORD* outWord, int divisor, int base, DWORD dnsLookupMode, const char* profilePath,
                         WORD* dayResult, RealtimeStatusProc status);

// Reads the records of the sources newer than the day holds, up to the last
// time to take, into the session. *lastTime: how far the day now reaches
// (the record's CurrentTime when nothing was reached). loadDay, when given,
// fills the session's tables with the stored day before the first record
// is read; it is not called when no record may be taken (kRecordsNone), and
// its failure is kRecordsError.
int AddNewLogRecords(void* key, const MasterRecord* record, int labelKind, FileInfo* sources, ReportSession* session,
                     int divisor, int base, RealtimeStatusProc status, uint32_t* lastTime, int* newerData,
                     const std::function<bool()>& loadDay = nullptr);

// The newest second that may be taken now, or 0 for none. The log's newest
// second is left for a later pass while the log is still inside the day,
// as more lines of that second may follow.
uint32_t LastTimeToTake(FileInfo* sources, AnalysisProfile* profile, uint32_t currentTime, uint32_t startTime,
                        uint32_t endTime, int* newerData);

// 24 hourly intervals (kind 19) from the day's start.
void SetRealtimeIntervals(int labelKind, AnalysisTables* tables, uint32_t dayStart);
// Frees the label indexes that saved days left for the next day's tables;
// called when the update has no day left.
void ReleaseKeptDayIndexes();
// The day label the report builder announced last, used in its status text.
void Realtime_AnnounceDay(const char* label);
