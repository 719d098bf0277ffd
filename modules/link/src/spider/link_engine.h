// The spider engine: start-up and clean-up of a scan, its worker threads,
// and the stop that ends them. The scan dialog drives it; a scan can also
// run without one (the workers' LED windows are then absent).
//
// Life of a scan: VXLA_AnalysisEngineStartUp (tables, client, workers,
// the seed) -> workers take records until every one is taken and none is
// busy, or a stop -> LinkScan_StopWorkers -> VXLA_AnalysisEngineCleanUp ->
// LinkDb_Save -> LinkScan_Free.
#pragma once

#include <windows.h>

#include "vxla.h"

// VXLA_AnalysisEngineStartUp and VXLA_AnalysisEngineCleanUp (vxla.h) start
// and end the engine; the scan dialog's LED windows are its controls
// kLedFirst + worker index.

namespace vxlink {

constexpr int kLedFirst = 7000;  // control id of worker 0's LED

// Requests the stop, wakes every waiting worker and waits (pumping this
// thread's messages, so the LED windows still paint) until all have ended;
// each writes back the record it held. Clears "workers running".
void LinkScan_StopWorkers(LinkAnalysisDataStruct* data);
// True while the workers run and none is busy with a record and none is
// left untaken: the scan is complete.
bool LinkScan_IsComplete(LinkAnalysisDataStruct* data);
// True when the scan ran out of memory anywhere.
bool LinkScan_OutOfMemory(const LinkAnalysisDataStruct* data);
// The URL a worker took last (for the status line), into out.
void LinkScan_CurrentUrl(LinkAnalysisDataStruct* data, char* out, size_t size);
// Frees what is left of the scan (tables not saved, workers' blocks).
void LinkScan_Free(LinkAnalysisDataStruct* data);

// The LED window class, registered before the first scan (never while the
// module loads). False when it cannot be registered.
bool LinkLed_Register();
// Repaints the LEDs of the dialog whose worker's state changed.
void LinkLed_Refresh(HWND dialog, LinkAnalysisDataStruct* data);
extern const char kLedClass[];

}  // namespace vxlink
