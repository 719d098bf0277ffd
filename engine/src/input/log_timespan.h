// The time span of a web profile's logs and the order of numeric dates in
// them, kept in the profile (log_timespan_profile.cpp), over the shared
// check of log_time_order.h.
#pragma once

#include <windows.h>

#include <ctime>

#include "quillan_fileinfo.h"
#include "log_time_order.h"
#include "quillan_profile.h"

// What the span code needs of the profile file and the profile database.
// Without hooks the profile file writer saves the profile and the database
// span is left as it is (tests install their own).
struct TimeSpanHooks {
  int (*updateProfile)(AnalysisProfile* profile);      // writes the profile file; 0 or -1
  void (*databaseTimeSpan)(AnalysisProfile* profile);  // sets tDatabaseStart and tDatabaseEnd
};
void TimeSpan_SetHooks(const TimeSpanHooks* hooks);

// Finds the date order of the profile's logs (trying the other two orders
// unless the profile forces one) and their span, storing both in the
// profile and saving it when the order changed. 1 when the list yielded
// sources, else 0 with the profile unchanged. Later reads take the order
// from the profile's log format.
int DetectLogDateOrder(HWND progress, AnalysisProfile* profile, const ServerList* servers);
// The same without the database span, for a caller that reads the span from
// the database it opens next.
int DetectLogDateOrderOnly(HWND progress, AnalysisProfile* profile, const ServerList* servers);

// The profile's log size, and its span from the first record of the earliest
// file and the last of the latest (plain files only). 1 when both were
// found.
int RefreshLogSet(AnalysisProfile* profile, const ServerList* servers);
