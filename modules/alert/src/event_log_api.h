// The four event-log calls the NT Event monitor makes, behind one table of
// entry points: the system's by default, a feeder of recorded logs in the
// tests (the records in the platform's EVENTLOGRECORD layout).
#pragma once
#include <windows.h>

namespace vxalrt {

struct EventLogApi {
  HANDLE(WINAPI* Open)(LPCSTR machine, LPCSTR log);
  BOOL(WINAPI* Count)(HANDLE log, PDWORD count);
  // Sequential and backwards reads, as ReadEventLogA.
  BOOL(WINAPI* Read)(HANDLE log, DWORD flags, DWORD offset, LPVOID buffer, DWORD size, DWORD* read,
                     DWORD* needed);
  BOOL(WINAPI* Close)(HANDLE log);
};

// The table in force; never null.
const EventLogApi& CurrentEventLogApi();
// Replaces the table; null restores the system's. Set while no monitor polls.
void SetEventLogApi(const EventLogApi* api);

}  // namespace vxalrt
