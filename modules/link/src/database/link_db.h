// The link database of a running scan: the page table, the reference lists
// and the pages' texts in memory, shared by the spider's workers under the
// scan's locks, and saved to DOZAZADO.DAT, .REF and .DYD when it stops.
//
// A record's string and list words are four bytes wide, too narrow for an
// address of this build, so during a scan they hold handles into the side
// tables here (0: none): a string word the number of an entry of the text
// table, a list word the record's own index + 1 when the list is not empty.
// LinkDb_Save turns them into the files' offsets. Records are handed out and
// written back by index and copied; nobody keeps a record's address outside
// the database lock, because the table moves when it grows.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "link_db_format.h"
#include "link_lock.h"
#include "spider_http.h"
#include "vxla.h"

namespace vxlink {

struct LinkDbTables {
  std::vector<LinkPageRecord> pages;  // capacity grows in steps of 1000
  struct Lists {
    std::vector<LinkReference> list[2];  // 0 parents, 1 children
  };
  std::vector<Lists> refs;             // parallel to pages
  std::vector<std::string> texts;      // string handle h is texts[h - 1]
  // Records by URL hash, in index order: first and last of each chain, and
  // each record's next record of the same hash.
  std::unordered_map<uint32_t, std::pair<uint32_t, uint32_t>> byHash;
  std::vector<uint32_t> nextSameHash;
  uint32_t firstUntaken = 0;  // every record before it is taken
};

// Everything one scan shares between its threads. Made by the engine's
// start-up, hung on LinkAnalysisDataStruct::scan.
struct LinkScanState {
  ScanLock database, reference;  // the cookie, name look-up and debug locks are the client's
  LinkDbTables db;
  bool live = false;                 // the tables hold the scan's database
  CONDITION_VARIABLE recordAdded;    // with the database lock
  std::atomic<bool> outOfMemory{false};

  // The engine's part: the workers, the event a stop sets for every wait of
  // theirs, and the URL last handed to a worker for the status line.
  std::vector<std::unique_ptr<LinkWorkerBlock>> workers;
  HANDLE stopEvent = nullptr;
  CRITICAL_SECTION urlLock;
  char currentUrl[1024] = "";
  LinkScanState() { InitializeCriticalSection(&urlLock); }
  ~LinkScanState() {
    DeleteCriticalSection(&urlLock);
    if (stopEvent) CloseHandle(stopEvent);
  }
  LinkScanState(const LinkScanState&) = delete;
  LinkScanState& operator=(const LinkScanState&) = delete;
};

constexpr uint32_t kNoNext = 0xFFFFFFFFu;
constexpr uint32_t kBlockRecords = 1000;

inline LinkScanState* ScanOf(const LinkAnalysisDataStruct* data) {
  return data ? static_cast<LinkScanState*>(data->scan) : nullptr;
}
inline bool InMemory(const LinkAnalysisDataStruct* data) {
  LinkScanState* scan = ScanOf(data);
  return scan && scan->live;
}
// Counter n of the structure (LinkCounter), as the dialog shows it.
inline void CountUp(LinkAnalysisDataStruct* data, int n, LONG by = 1) {
  InterlockedExchangeAdd(reinterpret_cast<volatile LONG*>(&data->counters[n]), by);
}

// Makes a scan state with an empty database of one block and puts its
// database and reference locks into the structure's first two lock slots.
// False when memory ran out.
bool LinkDb_Create(LinkAnalysisDataStruct* data);
// Frees the tables and the scan state (after a save, or when a scan ends
// without one); the lock slots are cleared.
void LinkDb_Destroy(LinkAnalysisDataStruct* data);

// Stores text as the record copy's string in `field` (replacing what it
// held; an empty text clears it). Takes the database lock. False when the
// lock was not taken or memory ran out.
bool LinkDb_SetString(LinkAnalysisDataStruct* data, LinkPageRecord* record, uint32_t LinkPageRecord::* field,
                      const char* text);
// The text of a string word, cut to size - 1 characters; "" when it holds
// none. From the side table during a scan, else from DOZAZADO.DYD.
bool LinkDb_GetString(LinkAnalysisDataStruct* data, uint32_t word, char* out, size_t size);

// Turns one link found in parent's page into a record or a reference. text
// points at the link's attribute, length bytes to the end of the page.
// base_url is the page's own absolute URL (LinkDb_PageUrl), worked out once
// per page; null: worked out here. 1 when the link was handled (added,
// merged, filtered out, ignored), 0 when the lock was lost or memory ran
// out.
int LinkDb_AddLink(LinkAnalysisDataStruct* data, const LinkPageRecord* parent, const char* text, int length,
                   uint32_t tag_flags, int tag_kind, int* out_port, const char* base_url = nullptr);
// The absolute URL of a page (its path against its host and scheme) into
// out (1024 bytes); false when it does not resolve.
bool LinkDb_PageUrl(const LinkPageRecord* page, char* out);
// Adds `other` to record's parents (which 0) or children (which 1), or
// counts one more occurrence. 0 when memory ran out or the lock was lost.
int LinkDb_AddReference(LinkAnalysisDataStruct* data, uint32_t record, uint32_t other, int which);
// The first record not yet taken that is to be fetched, copied into buffer
// and marked taken; -1 when a stop came first. While there is none the
// worker sleeps until a record is added or the scan stops (no polling).
// The worker's `busy` word is set before the lock is released, so the scan
// never looks finished while a record is on its way to a worker.
int LinkDb_NextLinkToCheck(LinkAnalysisDataStruct* data, LinkPageRecord* buffer, volatile LONG* busy);
// Wakes every worker waiting for a record (a stop).
void LinkDb_WakeAll(LinkAnalysisDataStruct* data);
// True when every record has been taken: with no worker busy, the scan is
// complete.
bool LinkDb_AllTaken(LinkAnalysisDataStruct* data);
// Stores a record copy back into the table by index, also after a stop
// was requested (a worker's interrupted record). False when the index is
// out of range.
bool LinkDb_StoreRecord(LinkAnalysisDataStruct* data, uint32_t index, const LinkPageRecord* record);
// Writes the scan's database to the three files and frees the tables.
// complete is 0 for an interrupted scan. 1 when written.
int LinkDb_Save(LinkAnalysisDataStruct* data, BOOL complete);

// The module's serial of faulty links (never reset while it is loaded).
uint32_t NextErrorSerial();

}  // namespace vxlink
