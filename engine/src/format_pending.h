// TEMPORARY: names expected from sibling branches; replaced on merge.
#pragma once
#include <time.h>
#include <windows.h>
#include "quillan_record.h"
extern const char g_RirEmptyText[1];
inline char* RirEmpty() { return const_cast<char*>(g_RirEmptyText); }
int RirRecord_InitFromLine(RirRecord*, const char*, DWORD);
char* RirRecord_SetBuffer(RirRecord*, char*, DWORD, int);
void RirRecord_Free(RirRecord*);
int ParseHttpMethod(RirRecord*, const char*);
void RirRecord_FillDefaults(RirRecord*);
void RirRecord_Finish(RirRecord*);
int RirRecord_CommonEnd(RirRecord*, int);
void EndFieldAt(char*, int);
int SkipBlankRun(const char*, int);
int DashToEmpty(const char*, char**);
void LimitURLLength(char*);
void UnescapeURL(char*);
int SplitLineAtBreak(char*, int);
int YearFromText(const char*);
int IsValidLogTime(const struct tm*);
int ParseRecordDateTime(int, RirRecord*);
void UTCToLocalClock(RirRecord*);
extern "C" time_t WINAPI Y2K_mkGMT(struct tm*);
long LocalClockShift(const struct tm&);
void Engine_ShowErrorIds(UINT, UINT);
#include "quillan_logfile.h"
WORD ReadLogRecord(LogFile*, ULONGLONG, RirRecord*, ULONGLONG*, DWORD, BOOL);
