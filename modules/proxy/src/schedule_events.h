// The module's scheduled reports: one INI file "prxNNNN.pas" per event in
// the data-files folder, read into a list on the first enumeration and
// handed to the host's scheduler, which runs a due one through function 11
// (Create Report, hidden, started by itself). GUI thread only.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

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

}  // namespace vxprox

extern "C" {
__declspec(dllexport) INT_PTR WINAPI LogFindScheduleEvent(HWND, SCHEDULE_EVENT* previous, SCHEDULE_EVENT** out);
INT_PTR WINAPI PSL_StartScheduledEvent(HWND owner, SCHEDULE_EVENT* host);
// Module function 8: forgets the event and frees both records; its file is
// deleted when it lies in the module's data folder. Always MR_Done.
INT_PTR WINAPI PSL_DeleteScheduledEvent(HWND owner, SCHEDULE_EVENT* host);
}
