// LogScheduleEvent: one scheduled report of the web-log module, kept as an
// INI file "logNNNN.las" (section "Main") in vxm_log\datfiles\ and handed
// to the host inside a SCHEDULE_EVENT that points back to it.
#pragma once

#include <windows.h>

#include <cstdint>

#include "fixed_field.h"
#include "report_request.h"
#include "vx_protocol.h"

namespace vxlog {

// The Remote byte.
enum EventOrigin : uint8_t { kOrdinaryEvent = 0, kRemoteRequest = 1, kRealtimeUpdate = 2 };

constexpr uint16_t kEventVersion = 256;

#pragma pack(push, 1)
/* offset size field
        0    2 Version          256
        2    2 Immediate        1: run at once
        4    2 Active           1: enabled
        6    4 Time             next run, time_t
       10    2 RepeatIncrement  units between runs, 0 once
       12    2 RepeatType       ScheduleUnit
       14   41 Memorized        memorized report's description
       55   40 Server
       95   15 SetName          profile file name
      110    4 SetExtension
      114   80 SetDescription
      194  260 EventFile        the .las path (not stored in it)
      454    1 Remote           EventOrigin
      455    2 ActivityType     ScheduleActivity
      457   41 SaveAsUsername
      498   43 SaveAsPassword
      541  262 SaveAsFilename   path or file:///, ftp://, mailto: address
      803    2 SaveAsFileType */
struct LogScheduleEvent {
  uint16_t Version;
  uint16_t Immediate;
  uint16_t Active;
  int32_t Time;
  uint16_t RepeatIncrement;
  uint16_t RepeatType;
  char Memorized[41];
  char Server[40];
  char SetName[15];
  char SetExtension[4];
  char SetDescription[80];
  char EventFile[260];
  uint8_t Remote;
  uint16_t ActivityType;
  char SaveAsUsername[41];
  char SaveAsPassword[43];
  char SaveAsFilename[262];
  uint16_t SaveAsFileType;
};
#pragma pack(pop)
static_assert(sizeof(LogScheduleEvent) == 805, "LogScheduleEvent is 805 bytes");

// The module's event inside a host record (its ModuleKey), or null.
inline LogScheduleEvent* EventOf(const SCHEDULE_EVENT* e) {
  return e ? reinterpret_cast<LogScheduleEvent*>(e->ModuleKey) : nullptr;
}

}  // namespace vxlog
