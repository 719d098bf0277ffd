// The module's scheduled events: the list loaded from the .las files, the
// host records made from them, the real-time update event of a profile,
// and module functions 8 and 9.
#pragma once

#include "profile_list.h"
#include "schedule_event.h"

namespace vxlog {

// Appends a private copy of the event; the copy, or null when memory ran out.
// A remote request's event stays outside the list: it is allocated with
// calloc, and its one-shot run frees it.
LogScheduleEvent* ScheduleList_Add(const LogScheduleEvent& event);
// Builds the list from the files (once per module life, or after FreeAll).
void ScheduleList_Load();
void ScheduleList_FreeAll();
// Takes the event out of the list and frees it; false when it is not there.
bool ScheduleList_Remove(const LogScheduleEvent* event);
size_t ScheduleList_Count();

// A one-shot event's host record after its run: the host drops it from its
// array only once the run has returned, so it is freed at the next run
// (FreeRunHostEvents) or at shut-down.
void RetireHostEvent(SCHEDULE_EVENT* host);
void FreeRunHostEvents();

// Fills a host record from an event (flag 1: a real-time update event,
// whose next run the host computes at once).
void FillScheduleEvent(LogScheduleEvent* event, PROFILE* owner, int realtime, SCHEDULE_EVENT* out);
// The real-time update event of a profile (made or refreshed), or null.
SCHEDULE_EVENT* MakeRealtimeUpdateEvent(AnalysisProfile* profile, PROFILE* owner);

}  // namespace vxlog

extern "C" {
INT_PTR WINAPI LogFindScheduleEvent(HWND owner, SCHEDULE_EVENT* previous, SCHEDULE_EVENT** out);
INT_PTR WINAPI PSL_DeleteScheduledEvent(HWND owner, SCHEDULE_EVENT* event);
}
