// The scan's in-memory database: making and freeing it, the text table, the
// reference lists and handing out work.
#include <algorithm>
#include <cstring>
#include <new>

#include "link_db.h"
#include "link_profile.h"
#include "vx_win_text.h"

namespace vxlink {

LinkDatabaseHeader MakeDatabaseHeader(bool terminated) {
  LinkDatabaseHeader h = {};
  vxw::CopyBounded(h.title, kDatabaseTitle);
  h.terminated = terminated ? 1 : 0;
  h.version = kDatabaseVersion;
  h.stamp = kDatabaseStamp;
  h.recordSize = kRecordSize;
  h.referenceSize = sizeof(LinkReference);
  return h;
}

bool LinkDb_Create(LinkAnalysisDataStruct* data) try {
  LinkDb_Destroy(data);
  auto* scan = new LinkScanState;
  // Hung on the structure before the reserves: if one of them throws, LinkDb_Destroy can still
  // free the state, and live is still false.
  data->scan = scan;
  InitializeConditionVariable(&scan->recordAdded);
  scan->db.pages.reserve(kBlockRecords);
  scan->db.refs.reserve(kBlockRecords);
  scan->db.nextSameHash.reserve(kBlockRecords);
  scan->live = true;
  // Matches the one block reserved above; MakeRoom adds the next block when record 1001 arrives.
  data->capacityBlocks = 1;
  data->pageCount = 0;
  data->locks[kDatabaseLock] = &scan->database;
  data->locks[kReferenceLock] = &scan->reference;
  return true;
} catch (const std::bad_alloc&) {
  return false;
}

void LinkDb_Destroy(LinkAnalysisDataStruct* data) {
  if (!data) return;
  delete ScanOf(data);
  data->scan = nullptr;
  // Both slots point into the state just deleted, so they must not outlive it.
  data->locks[kDatabaseLock] = data->locks[kReferenceLock] = nullptr;
}

uint32_t NextErrorSerial() {
  static std::atomic<uint32_t> serial{0};
  // Atomic because Prepare draws serials before the database lock is taken; the first one is 1.
  return ++serial;
}

bool LinkDb_SetString(LinkAnalysisDataStruct* data, LinkPageRecord* record, uint32_t LinkPageRecord::* field,
                      const char* text) try {
  LinkScanState* scan = ScanOf(data);
  if (!scan || !record) return false;
  LockHold hold(data, kDatabaseLock);
  if (!hold.ok()) return false;
  uint32_t& word = record->*field;
  std::vector<std::string>& texts = scan->db.texts;
  if (!text || !*text) {
    // Only the word is cleared. The text keeps its place in the table, since removing it would
    // shift the handles of later entries.
    word = 0;
  } else if (word > 0 && word <= texts.size()) {
    texts[word - 1] = text;  // the record's own entry
  } else {
    texts.emplace_back(text);
    // The size after the append is the handle, so the first text gets 1 and 0 stays free to mean
    // none.
    word = static_cast<uint32_t>(texts.size());
  }
  return true;
} catch (const std::bad_alloc&) {
  if (LinkScanState* scan = ScanOf(data)) scan->outOfMemory = true;
  return false;
}

int LinkDb_AddReference(LinkAnalysisDataStruct* data, uint32_t record, uint32_t other, int which) try {
  LinkScanState* scan = ScanOf(data);
  if (!scan || which < 0 || which > 1) return 0;
  LockHold hold(data, kReferenceLock);
  // The index is checked under the lock because AddPage appends to this table under the same lock.
  if (!hold.ok() || record >= scan->db.refs.size()) return 0;
  std::vector<LinkReference>& list = scan->db.refs[record].list[which];
  // One entry per linked record: a page that links to the same target three times gets a single
  // child entry with occurrences 3.
  for (LinkReference& r : list)
    if (r.index == other) {
      ++r.occurrences;
      return 1;
    }
  list.push_back({other, 1});
  return 1;
} catch (const std::bad_alloc&) {
  ScanOf(data)->outOfMemory = true;
  return 0;
}

namespace {

bool StopRequested(const LinkAnalysisDataStruct* data) {
  // Exchanging 0 for 0 never changes the flags; it is an atomic read of a word other threads may
  // write.
  return InterlockedCompareExchange(reinterpret_cast<volatile LONG*>(const_cast<uint32_t*>(&data->flags)), 0, 0) &
         LINK_STOP_REQUESTED;
}

// Waits ms milliseconds unless a stop comes first (false then).
bool Delay(const LinkAnalysisDataStruct* data, int ms) {
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
  // ms.
  for (DWORD start = GetTickCount(); GetTickCount() - start < static_cast<DWORD>(ms);) {
    if (StopRequested(data)) return false;
    // Sleeps in slices of at most 50 ms so that a stop is noticed soon, even in a long delay.
    Sleep(std::min<DWORD>(50, ms - (GetTickCount() - start)));
  }
  return !StopRequested(data);
}

}  // namespace

int LinkDb_NextLinkToCheck(LinkAnalysisDataStruct* data, LinkPageRecord* buffer, volatile LONG* busy) {
  LinkScanState* scan = ScanOf(data);
  if (!scan || !buffer) return -1;
  for (;;) {
    if (StopRequested(data)) return -1;
    LockHold hold(data, kDatabaseLock);
    if (!hold.ok()) return -1;
    LinkDbTables& db = scan->db;
    const uint32_t count = static_cast<uint32_t>(db.pages.size());
    while (db.firstUntaken < count) {
      // The cursor only moves forward, so each record is looked at once. Records that AddPage
      // created as taken, such as those with a syntax error, are passed over here.
      uint32_t i = db.firstUntaken++;
      LinkPageRecord& r = db.pages[i];
      if (r.pageFlags & LINK_PAGE_TAKEN) continue;
      r.pageFlags |= LINK_PAGE_TAKEN;
      if (r.pageFlags & LINK_PAGE_OUTSIDE) {
        CountUp(data, kCountOutside);
        // An unwanted outside link stays marked as taken and counted, but is never handed out.
        if (!LinkSettings_IsServerLinkWanted(data, r.schemeKind)) continue;
      }
      if (data->inBetweenDelay > 0 && !Delay(data, data->inBetweenDelay)) return -1;
      if (!VXLA_ReadDatabaseItem(data, static_cast<int>(i), buffer)) return -1;
      InterlockedOr(busy, 1);
      return static_cast<int>(i);
    }
    // Nothing free: sleep until a record is added or the scan stops; the
    // stop flag is read again under the lock, which Stop's wake-up takes.
    if (StopRequested(data)) return -1;
    // After waking, the loop starts again from the stop check, because another worker may have
    // taken the new record first or the wake may be spurious.
    scan->database.SleepOn(&scan->recordAdded, INFINITE);
  }
}

void LinkDb_WakeAll(LinkAnalysisDataStruct* data) {
  LinkScanState* scan = ScanOf(data);
  if (!scan) return;
  // Without the lock, the wake could fall between a worker's last look at the stop flag and its
  // sleep, and that worker could sleep on. The stop flag must therefore be set before this call.
  scan->database.Enter();
  WakeAllConditionVariable(&scan->recordAdded);
  scan->database.Leave();
}

bool LinkDb_AllTaken(LinkAnalysisDataStruct* data) {
  LinkScanState* scan = ScanOf(data);
  if (!scan) return true;
  scan->database.Enter();
  LinkDbTables& db = scan->db;
  bool all = true;
  // Everything before the cursor is known to be taken, so the search starts there; an empty table
  // counts as all taken.
  for (size_t i = db.firstUntaken; i < db.pages.size() && all; ++i)
    all = (db.pages[i].pageFlags & LINK_PAGE_TAKEN) != 0;
  scan->database.Leave();
  return all;
}

}  // namespace vxlink
