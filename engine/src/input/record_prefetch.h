// Reading ahead for an analysis run: a thread of its own reads and parses the
// next records of the run's log sources (FileInfo_ReadRecord) while the
// session's thread counts the ones before, and hands them over in order with
// what the session's thread would have seen of the sources' progress just
// before each read. Errors the reading raises are shown on the session's
// thread when it takes the next record.
//
// While it runs, the FileInfo belongs to the read-ahead: nothing else may
// touch it until RecordPrefetch_Stop.
#pragma once

#include <windows.h>

#include <cstdint>

#include "quillan_fileinfo.h"

class RecordPrefetch;

// What one FileInfo_ReadRecord call answered, with the record count before
// it and, when progressDue, the done percent at that moment.
struct PrefetchedRead {
  WORD state;
  RirRecord* record;
  UINT64 countBefore;
  bool progressDue;
  bool percentKnown;
  WORD percent;
};

// Whether a run refreshes its progress before the read that follows `count`
// records: at the first and then every 500th.
inline bool ProgressDueAt(UINT64 count) { return count == 0 || count % 500 == 499; }

// A running read-ahead, or null when no thread could be had.
RecordPrefetch* RecordPrefetch_Start(FileInfo* info, struct AnalysisProfile* profile);
// The next read, in order; waits for it.
void RecordPrefetch_Next(RecordPrefetch* prefetch, PrefetchedRead* read);
// Ends the thread and frees the records it read that were not taken (null
// ignored). Errors it deferred are shown.
void RecordPrefetch_Stop(RecordPrefetch* prefetch);
