// TEMPORARY: the record reader, expected from its own branch.
#pragma once
#include <windows.h>
#include "quillan_logfile.h"
#include "quillan_record.h"
extern "C" WORD WINAPI ReadLogRecord(LogFile*, ULONGLONG, RirRecord*, ULONGLONG*, DWORD, BOOL);
