// The record queue: a ring of fixed slots through which every hit record of
// a session passes, so that reverse look-ups run while later records are
// read, yet records leave strictly in read order. Engine-wide; it lives from
// registration to deregistration and outlives sessions.
//
// Threads: the GUI thread owns head, tail and every slot field except two.
// A look-up thread writes its slot's name field and then its state (release);
// the GUI thread reads the name field only after it has seen the state leave
// 1 (acquire), and frees or reuses a slot only after its thread has ended.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>

#include "host_classify.h"
#include "quillan_record.h"

// Slot states.
enum DnsSlotState : uint32_t {
  kSlotWaiting = 1,      // look-up runs, or waits for the slot it shares
  kSlotResolved = 2,     // name field holds the host name
  kSlotFailed = 3,       // look-up failed, or the address is 0.0.0.0
  kSlotCached = 4,       // name from the cache, or a text that is no address
  kSlotNumericOff = 5,   // look-ups off, the field is a numeric address
  kSlotEmpty = 6,        // free, or queued and its look-up not started
  kSlotTimedOut = 7,     // slow-mode look-up took too long
  kSlotNotNumeric = 8,   // a name from the log: nothing to look up
};

// One queue slot. In memory only.
struct DNSFifoEntry {
  HANDLE requestHandle = INVALID_HANDLE_VALUE;  // pending asynchronous look-up
  std::atomic<uint32_t> state{kSlotEmpty};
  int32_t sharedIndex = -1;   // earlier slot whose look-up this one waits for
  RirRecord* record = nullptr;  // the slot's own copy
  char* replyBuffer = nullptr;  // 1024 bytes while a slow-mode look-up runs
  uint32_t address = 0;         // network order; 0 when not taken
  HANDLE thread = INVALID_HANDLE_VALUE;  // threaded-mode look-up
  char* nameField = nullptr;    // szHostName or szServerName of the copy
  uint32_t whichField = 0;      // 0 client host, 1 server name
  uint32_t orphaned = 0;        // the session that queued it has closed
};

// What the queue needs of a report session; the session holds one.
struct DnsQueueSession {
  uint32_t dnsLookupMode = 0;  // 0 off, 1 on, 2 automatic (a name turns it off)
  DWORD dnsTimeoutMs = 25000;  // one slow-mode look-up; also bounds a wait for room
  // Takes a record that leaves the queue, host fields and numbers complete:
  // filters it, then analyses it or writes its text. 1 done, 0 failed.
  int (*dispatch)(void* context, RirRecord* record) = nullptr;
  void* context = nullptr;
  uint32_t failurePending = 0;  // a dispatch failed while waiting for room
  // The run's host-name answers, made on the first name met.
  std::unique_ptr<HostNameCache> hostNames;
};

// Answers of CheckDNS.
enum CheckDnsAnswer : WORD { kDnsHeadWaits = 1, kDnsQueueFull = 2, kDnsDispatchFailed = 3, kDnsQueueEmpty = 4 };

// Queues copies of the record (and of its server name when that is looked
// up too) and starts their look-ups. Frees the caller's line buffer; the
// caller frees its record. 1 queued, 0 not (no memory, no queue, or no room
// came free in time).
int QueueSessionRecord(DnsQueueSession* session, RirRecord* record);
// The same for a record block of the heap (RirRecord_Free) that the queue
// takes over when it answers 1: the client slot keeps the block itself, so
// a session's records are not copied once more. The caller still owns it
// on 0.
int QueueSessionRecordBlock(DnsQueueSession* session, RirRecord* record);
// Adds a copy of the record at the tail; 1, or 0 when not added. *slot
// receives its index.
int AddToDNSFifo(DnsQueueSession* session, RirRecord* record, int32_t* slot);
// Lets every ready slot at the head leave, dispatching client records.
WORD CheckDNS(DnsQueueSession* session);
void DNSFifo_OrphanEntries();
bool DNSFifo_IsFull();

// Host-name classification of a record that leaves with a name; null keeps
// the fields as the parser left them.
void DnsQueue_SetHostClassifier(void (*classify)(RirRecord* record));
// Called when a record's server-name look-up ends, before the name is put
// into the record: the engine may take the name for more of the record's
// fields. name is the resolved name, or the address when the look-up
// failed. Null (the default) does nothing more.
void DnsQueue_SetServerNameHook(void (*hook)(RirRecord* record, const char* name));

// Registration's calls. Allocate replaces the queue with `slots` empty
// slots (false, old queue kept, when there is no memory); both end the old
// queue's look-ups and free its records first.
bool DnsQueue_Allocate(uint32_t slots);
void DnsQueue_Free();
// Ends the running look-ups and waits for their threads; called before the
// network libraries are released.
void DnsQueue_StopLookups();
uint32_t DnsQueue_Size();
DNSFifoEntry* DnsQueue_Slots();
int32_t DnsQueue_Head();
int32_t DnsQueue_Tail();

void DNSFifo_InitEntry(DNSFifoEntry& slot);
void DNSFifo_ReleaseEntry(DNSFifoEntry& slot);
