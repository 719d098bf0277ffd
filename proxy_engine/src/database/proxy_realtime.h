// The real-time database of a proxy profile: a pass adds what is new in the
// profile's log to the first day of its database that is not complete, and
// a real-time report merges the stored days of its range.
#pragma once

#include <windows.h>

#include <cstdint>
#include <ctime>

#include "brisklane_master.h"
#include "brokkan_profile.h"
#include "brokkan_session.h"
#include "proxy_tables.h"

// How a day was handled.
enum ProxDayStatus : int {
  kProxDayNothingNew = 1,
  kProxDayAdded = 2,
  kProxDayError = 3,      // the log or the stored day could not be read
  kProxDayCancelled = 4,
  kProxDayComplete = 5,   // the log has passed the day's end: the next day may hold more
  kProxDaySaveFailed = 6, // the old day and its record stay as they were
  kProxDaySaved = 7,
};

// Brings the day of *record up to the log: the new records of the stored
// day's span are analysed and merged with what the day held, and the day
// saved. On kProxDaySaved and kProxDayComplete *record holds the advanced
// last added time (the caller writes it back); otherwise it is unchanged.
// key goes to the host's progress calls; count and number place the day in
// the caller's run for the percent. *bytesAdded (may be null): the size of
// the log stretch whose records the saved day took, 0 without one.
int ProxUpdateDay(ProxyProfile* profile, MasterDB* db, MasterRecord* record, void* key, uint32_t count,
                  uint32_t number, PROX_STATUS_CALLBACK status, uint64_t* bytesAdded = nullptr);

// One pass of RIR_UpdateRealtime: 1 done, 0 failed. *bytesAdded: as
// ProxUpdateDay's, once the day's record is written back. *nothingNew
// becomes 1 unless a day was completed and the next may hold more.
int ProxRealtimeUpdate(const char* logSource, ProxyProfile* profile, void* key, uint64_t* bytesAdded,
                       DWORD* nothingNew);

// Answers of ProxBuildRealtimeReport.
enum ProxBuildResult : int {
  kProxBuildDone = 0,
  kProxBuildDatabaseError = 2,
  kProxBuildNoDatabase = 4,
  kProxBuildCancelled = 7,
  kProxBuildNoData = 22,
};

// The report period of a real-time report: up to a day in hours, up to two
// weeks in days, longer as any report. The end is the last second of its
// hour or day.
struct ProxRealtimeIntervals {
  uint32_t start = 0, end = 0;
  uint16_t kind = 0, count = 0;
  uint32_t length = 0;
  bool chosen = false;  // false: the ordinary choice for longer spans
};
ProxRealtimeIntervals ProxChooseRealtimeIntervals(uint32_t start, uint32_t end);

struct ProxRealtimeRequest {
  const char* logSource = "";
  uint32_t start = 0, end = 0;
  const char* reportPath = "";
  const char* style = "";
  const char* language = "ENGLISH";
  const char* title = "";
  HGLOBAL contentList = nullptr;
  uint16_t contentCount = 0;
  PROX_STATUS_CALLBACK status = nullptr;
  PROX_BEFORE_WRITE_PROC beforeWrite = nullptr;  // called just before the pages are written
  bool updateOnly = false;
  // With write false the merged tables are handed to *tables (the caller
  // frees them with ProxFreeAnalysisTables(tables, 1)) and nothing is
  // written.
  bool write = true;
  ProxAnalysisTables** tables = nullptr;
};
int ProxBuildRealtimeReport(ProxyProfile* profile, const ProxRealtimeRequest& request);
