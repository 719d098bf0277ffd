/*
 * The log-source state of an analysis: every log file, archive member or
 * ODBC source that a profile's servers lead to. Embedded in every
 * AnalysisProfile. Source entries are private to the engine.
 */
#ifndef QUILLAN_FILEINFO_H
#define QUILLAN_FILEINFO_H

#include <time.h>

#include "quillan_api.h"

#ifdef __cplusplus
extern "C" {
#endif

struct FileInfoSource;

typedef struct FileInfo {
  time_t earliestFileTime;    /* earliest last-write time of the files; 0 none */
  time_t latestFileTime;
  time_t firstRecordTime;     /* earliest first record of an opened source; all ones before any */
  time_t lastRecordTime;      /* latest last record; 0 before any */
  WORD firstRecordSource;     /* 65535 none */
  WORD lastRecordSource;
  struct FileInfoSource* current;
  struct FileInfoSource* next;
  WORD count;
  WORD wcNumOpen;
  UINT32 totalKB;
  UINT64 totalBytes;
  WORD sourceKind;            /* of the source added last */
  struct FileInfoSource** sources;
  UINT64 recordCount;
  WORD serverCount;
} FileInfo;

QUILLAN_API void WINAPI FileInfo_Init(FileInfo* info);
QUILLAN_API void WINAPI FileInfo_FreeContents(FileInfo* info);

#ifdef __cplusplus
}
#endif

#endif /* QUILLAN_FILEINFO_H */
