// TEMPORARY: names expected from sibling branches; replaced on merge.
#pragma once
#include <windows.h>
#include "quillan_logfile.h"
#include "quillan_record.h"
WORD ReadLogRecord(LogFile*, ULONGLONG, RirRecord*, ULONGLONG*, DWORD, BOOL);
void Engine_ShowErrorIds(UINT, UINT);
