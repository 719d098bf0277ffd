// The module's scheduled reports: one INI file "prxNNNN.pas" per event in
// the data-files folder, read into a list on the first enumeration and
// handed to the host's scheduler, which runs a due one through function 11
// (Create Report, hidden, started by itself). GUI thread only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "brokkan_profile.h"
#include "vx_protocol.h"

namespace vxprox {

// Remote: which kind of event.
enum ProxEventOrigin : uint8_t { kProxOrdinaryEvent = 0, kProxRemoteRequest = 1, kProxRealtimeUpdate = 2 };

struct ProxScheduleEvent {
  uint16_t Version;  // 256; a file without it is no event
  uint16_t Immediate;
  uint16_t Active;
  int32_t Time;  // next run
  uint16_t RepeatIncrement;
  uint16_t RepeatType;
  char Memorized[41];
  char Server[40];
  char SetName[15];
  char SetExtension[4];
  char SetDescription[80];
  char EventFile[260];  // not stored
  uint8_t Remote;
  char SaveAs[260];
  char SaveAsUsername[41];
  char SaveAsPassword[41];  // clear here; vx_ui's password form in the file
};

// Section "Main" of an event file; false when it holds no event.
bool ProxReadScheduleEvent(const char* file, ProxScheduleEvent* event);
// Writes every key of section "Main" (the password in vx_ui's password
// form); false when a write failed.
bool ProxWriteScheduleEvent(const char* file, const ProxScheduleEvent& event);

// The module's event list, loaded from the event files on first use (after
// converting an old prxsched.dat). Add keeps a copy and answers it (null
// when memory runs out); Remove frees the event, false when not listed.
ProxScheduleEvent* ProxEventList_Add(const ProxScheduleEvent& event);
bool ProxEventList_Remove(const ProxScheduleEvent* event);
// The profile descriptions of the scheduled events (in their files) that
// run the memorized report of this name (compared without regard to case).
std::vector<std::string> ProxSchedulesUsingMemorized(const char* name);
// Forgets the list (it is read again on next use).
void ProxEventList_FreeAll();

// The profile's real-time update event (Remote 2, kept in the list, never
// in a file) made or brought up to date from the profile, in a new host
// event for `owner` (found through the host when null); null when memory
// runs out.
SCHEDULE_EVENT* ProxMakeRealtimeUpdateEvent(ProxyProfile* profile, PROFILE* owner);

// Fills a host event from a module event that stays in the list.
void ProxFillScheduleEvent(ProxScheduleEvent* event, PROFILE* owner, SCHEDULE_EVENT* out);

// Splits vxm_prox\prxsched.dat into prxNNNN.pas files, each section to a
// free number (an existing event file is never replaced), keeps the old
// list as prxsched.dat.bak and then deletes it. Nothing without a list.
void ProxConvertOldScheduleList();

}  // namespace vxprox

extern "C" {
__declspec(dllexport) INT_PTR WINAPI LogFindScheduleEvent(HWND, SCHEDULE_EVENT* previous, SCHEDULE_EVENT** out);
INT_PTR WINAPI PSL_StartScheduledEvent(HWND owner, SCHEDULE_EVENT* host);
// Module function 8: forgets the event and frees both records; its file is
// deleted when it lies in the module's data folder. Always MR_Done.
INT_PTR WINAPI PSL_DeleteScheduledEvent(HWND owner, SCHEDULE_EVENT* host);
}
