// The record queue and the dispatch of the records that leave it.
#include "dns_queue.h"

#include <winsock2.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "common_parsing_functions.h"
#include "dns_cache.h"
#include "dns_lookup.h"
#include "engine_settings.h"
#include "engine_texts.h"
#include "error_display.h"
#include "progress_hub.h"
#include "record_reader.h"
#include "record_blocks.h"
#include "text_field.h"

namespace {

// The queue lives from registration to deregistration and outlives
// sessions: a closed session's slots drain in the next one, so its indexes
// stay with it, not with a run.
std::unique_ptr<DNSFifoEntry[]> g_slots;
uint32_t g_size = 0;
int32_t g_head = 0;
int32_t g_tail = -1;
void (*g_classify)(RirRecord*) = nullptr;
void (*g_server_name)(RirRecord*, const char*) = nullptr;

constexpr size_t kNameField = 100;
constexpr DWORD kRoomPollMs = 10;

int32_t next_index(int32_t i) { return static_cast<int32_t>((static_cast<uint32_t>(i) + 1) % g_size); }

bool ring_full() { return g_tail != -1 && next_index(g_tail) == g_head; }

uint32_t load_state(const DNSFifoEntry& slot) { return slot.state.load(std::memory_order_acquire); }

void copy_name(char* field, const char* text) {
  size_t len = strnlen(text, kNameField - 1);
  memmove(field, text, len);
  field[len] = '\0';
}

// Waits for the slot's look-up thread, which has already written its state,
// and closes it. A slot is never freed or reused while its thread runs.
void join_thread(DNSFifoEntry& slot) {
  if (slot.thread == INVALID_HANDLE_VALUE) return;
  WaitForSingleObject(slot.thread, INFINITE);
  CloseHandle(slot.thread);
  slot.thread = INVALID_HANDLE_VALUE;
}

// Releases every slot of the current array, ending its look-ups first.
void release_all() {
  if (!g_slots) return;
  DnsQueue_StopLookups();
  for (uint32_t i = 0; i < g_size; ++i) {
    free(g_slots[i].replyBuffer);
    g_slots[i].replyBuffer = nullptr;
    DNSFifo_ReleaseEntry(g_slots[i]);
  }
}

void ClassifyHost(DnsQueueSession* session, RirRecord* record) {
  if (g_classify != ClassifyHostName) {
    if (g_classify) g_classify(record);
    return;
  }
  if (!session->hostNames) session->hostNames = std::make_unique<HostNameCache>();
  session->hostNames->Classify(record);
}

void FinishHostFields(DnsQueueSession* session, uint32_t state, RirRecord* record) {
  const uint32_t mode = session->dnsLookupMode;
  if (state == kSlotNotNumeric) {
    ClassifyHost(session, record);
  } else if (mode == 0) {
    const EngineFixedTexts& texts = Engine_FixedTexts();
    CopyTextField(record->szDomain, texts.numericIP);
    CopyTextField(record->szDomainType, texts.none);
    CopyTextField(record->szCountry, texts.unknown);
  } else if ((state == kSlotResolved || state == kSlotCached || state == kSlotNumericOff) &&
             !IsItAnIPAddr(record->szHostName)) {
    ClassifyHost(session, record);
  }
}

int DispatchFifoRecord(DnsQueueSession* session, uint32_t state, RirRecord* record) {
  FinishHostFields(session, state, record);
  // A record its parser finished keeps its numbers: only what a second pass
  // would change is done again.
  if (record->dwRecordSize == sizeof(RirRecord) && RecordReader_SharedFinish()) RirRecord_Refinish(record);
  else RirRecord_Finish(record);
  return session->dispatch ? session->dispatch(session->context, record) : 1;
}

// The first earlier slot that does its own look-up of the same address and
// has started it. Compares the addresses, which look-up threads never write,
// so no name field is read while its thread may write it.
int32_t DNSFifo_FindDuplicate(uint32_t address) {
  for (int32_t i = g_head; i != g_tail; i = next_index(i)) {
    const DNSFifoEntry& s = g_slots[i];
    if (s.sharedIndex != -1) continue;
    uint32_t st = load_state(s);
    if ((st == kSlotWaiting || st == kSlotResolved || st == kSlotFailed || st == kSlotTimedOut) &&
        s.address == address)
      return i;
  }
  return -1;
}

void DNSFifo_StartLookup(DnsQueueSession* session, uint32_t which, int32_t index, char* text) {
  DNSFifoEntry& slot = g_slots[index];
  slot.whichField = which;
  slot.nameField = text;
  if (!IsItAnIPAddr(text)) {
    // A log of names: no point looking up the rest of an automatic run.
    if (session->dnsLookupMode == 2 && which == 0) session->dnsLookupMode = 0;
    slot.state.store(kSlotNotNumeric, std::memory_order_relaxed);
    return;
  }
  unsigned long address = inet_addr(text);
  int32_t dup = address == INADDR_NONE ? -1 : DNSFifo_FindDuplicate(static_cast<uint32_t>(address));
  if (dup >= 0) {
    slot.address = static_cast<uint32_t>(address);
    slot.sharedIndex = dup;
    slot.state.store(kSlotWaiting, std::memory_order_relaxed);
    return;
  }
  if (DNSCache_Lookup(text, &slot.address) != kDnsCacheMiss) {
    slot.state.store(kSlotCached, std::memory_order_relaxed);
    return;
  }
  DNSLookup_Start(session, slot);
}

// Drops the newest slot again (a server slot whose client copy failed).
void drop_tail() {
  DNSFifo_ReleaseEntry(g_slots[g_tail]);
  if (g_tail == g_head) {
    g_head = 0;
    g_tail = -1;
  } else {
    g_tail = g_tail == 0 ? static_cast<int32_t>(g_size) - 1 : g_tail - 1;
  }
}

WORD check_once(DnsQueueSession* session) {
  if (g_tail == -1) return kDnsQueueEmpty;
  uint32_t mode = session->dnsLookupMode;
  if (mode != 0) ProgressHub_IdleWhenDue();
  DnsLookup_ReportThreadFailures();

  DNSFifoEntry* head = &g_slots[g_head];
  if (g_head != 0 && load_state(*head) == kSlotWaiting && head->sharedIndex != -1)
    Engine_LogNote("CheckDNS", "Fifo is stuck with a duplicate at the start");

  for (;;) {
    DNSFifoEntry& slot = g_slots[g_head];
    uint32_t state = load_state(slot);
    if (state == kSlotWaiting || state == kSlotEmpty) break;
    if (mode != 0) ProgressHub_IdleWhenDue();

    bool failed = false;
    if (slot.whichField == 0) {
      if (slot.orphaned)
        FinishHostFields(session, state, slot.record);
      else
        failed = !DispatchFifoRecord(session, state, slot.record);
    } else if (g_head != g_tail) {
      // A server slot stands just before its client slot.
      RirRecord* client = g_slots[next_index(g_head)].record;
      if (client && IsItAnIPAddr(client->szServerName)) {
        if (g_server_name) g_server_name(client, slot.record->szServerName);
        CopyTextField(client->szServerName, slot.record->szServerName);
      }
    }

    if (slot.sharedIndex == -1) {
      if (state != kSlotCached) DNSCache_AddEntry(slot.nameField, slot.address);
      if (g_head != g_tail) {
        for (int32_t j = next_index(g_head);; j = next_index(j)) {
          DNSFifoEntry& later = g_slots[j];
          if (later.sharedIndex == g_head) {
            copy_name(later.nameField, slot.nameField);
            later.state.store(state, std::memory_order_relaxed);
          }
          if (j == g_tail) break;
        }
      }
    }
    join_thread(slot);
    DNSFifo_ReleaseEntry(slot);

    if (g_head == g_tail) {
      g_head = 0;
      g_tail = -1;
      return failed ? kDnsDispatchFailed : kDnsQueueEmpty;
    }
    g_head = next_index(g_head);
    // The failed slot has left, so the queue stays usable.
    if (failed) return kDnsDispatchFailed;
  }
  return DNSFifo_IsFull() ? kDnsQueueFull : kDnsHeadWaits;
}

}  // namespace

void DNSFifo_InitEntry(DNSFifoEntry& slot) {
  slot.requestHandle = INVALID_HANDLE_VALUE;
  slot.state.store(kSlotEmpty, std::memory_order_relaxed);
  slot.sharedIndex = -1;
  slot.record = nullptr;
  slot.replyBuffer = nullptr;
  slot.address = 0;
  slot.thread = INVALID_HANDLE_VALUE;
  slot.nameField = nullptr;
  slot.whichField = 0;
  slot.orphaned = 0;
}

void DNSFifo_ReleaseEntry(DNSFifoEntry& slot) {
  join_thread(slot);
  RirRecord_Free(slot.record);
  DNSFifo_InitEntry(slot);
}

bool DNSFifo_IsFull() {
  if (g_tail == -1) return false;
  if (ring_full()) return true;
  if (!DnsLookup_Threaded()) return false;
  int running = 0;
  for (int32_t i = g_head; i != g_tail; i = next_index(i)) {
    const DNSFifoEntry& s = g_slots[i];
    if (s.sharedIndex == -1 && load_state(s) == kSlotWaiting) ++running;
  }
  return running >= DnsLookup_MaxThreads();
}

namespace {

// Adds a slot at the tail holding the record: a copy, or with adopt the
// caller's own block.
int add_slot(DnsQueueSession* session, RirRecord* record, int32_t* slot_index, bool adopt) {
  if (!g_slots || g_size == 0 || !record) return 0;
  if (g_tail != -1) {
    // Wait for room while the head's look-up finishes, but not for ever.
    DWORD start = GetTickCount();
    while (DNSFifo_IsFull() && GetTickCount() - start <= session->dnsTimeoutMs) {
      Sleep(kRoomPollMs);
      if (check_once(session) == kDnsDispatchFailed) session->failurePending = 1;
    }
    // Too many threads alone is no reason to refuse; a full ring is: its
    // slots are all live.
    if (ring_full()) {
      Engine_ShowError("AddToDNSFifo", "Should have an empty slot in FIFO but we don't");
      return 0;
    }
  }
  int32_t index = g_tail == -1 ? 0 : next_index(g_tail);
  if (g_tail == -1) g_head = 0;
  RirRecord* copy = adopt ? record : RirRecord_Clone(record, 0, 0);
  if (!copy) return 0;
  DNSFifoEntry& slot = g_slots[index];
  DNSFifo_InitEntry(slot);
  slot.record = copy;
  g_tail = index;
  *slot_index = index;
  return 1;
}

int queue_record(DnsQueueSession* session, RirRecord* record, bool adopt) {
  if (!session || !record) return 0;
  int32_t client = -1;
  if (session->dnsLookupMode == 0 && adopt && g_tail == -1 && g_slots && g_size > 0) {
    // Nothing waits ahead of it and nothing is looked up: it leaves now, as
    // the next CheckDNS would let it, without a trip through a slot. A
    // failed dispatch is reported by that CheckDNS.
    const uint32_t state = IsItAnIPAddr(record->szHostName) ? kSlotNumericOff : kSlotNotNumeric;
    if (!DispatchFifoRecord(session, state, record)) session->failurePending = 1;
    RirRecord_Free(record);
    return 1;
  }
  if (session->dnsLookupMode == 0) {
    if (!add_slot(session, record, &client, adopt)) return 0;
    DNSFifoEntry& slot = g_slots[client];
    slot.whichField = 0;
    slot.nameField = slot.record->szHostName;
    slot.state.store(IsItAnIPAddr(slot.record->szHostName) ? kSlotNumericOff : kSlotNotNumeric,
                     std::memory_order_relaxed);
  } else {
    int32_t server = -1;
    if (!Engine_Settings().disableServerLookup && record->szServerName[0]) {
      if (!AddToDNSFifo(session, record, &server)) return 0;
    }
    if (!add_slot(session, record, &client, adopt)) {
      // Without its client slot the server slot would never start its
      // look-up, and it would hand its name to the wrong record.
      if (server >= 0) drop_tail();
      return 0;
    }
    if (server >= 0) DNSFifo_StartLookup(session, 1, server, g_slots[server].record->szServerName);
    DNSFifo_StartLookup(session, 0, client, g_slots[client].record->szHostName);
  }
  if (adopt) return 1;
  // The copies keep their own buffers.
  LineBuffer_Give(record->lpBuffer);
  record->lpBuffer = nullptr;
  return 1;
}

}  // namespace

int AddToDNSFifo(DnsQueueSession* session, RirRecord* record, int32_t* slot_index) {
  return add_slot(session, record, slot_index, false);
}

int QueueSessionRecord(DnsQueueSession* session, RirRecord* record) { return queue_record(session, record, false); }

int QueueSessionRecordBlock(DnsQueueSession* session, RirRecord* record) {
  return queue_record(session, record, true);
}

WORD CheckDNS(DnsQueueSession* session) {
  WORD answer = check_once(session);
  // A record that failed while a full queue made room is reported here.
  if (session->failurePending) {
    session->failurePending = 0;
    return kDnsDispatchFailed;
  }
  return answer;
}

void DNSFifo_OrphanEntries() {
  if (g_tail == -1) return;
  for (int32_t i = g_head;; i = next_index(i)) {
    g_slots[i].orphaned = 1;
    if (i == g_tail) break;
  }
}

void DnsQueue_SetHostClassifier(void (*classify)(RirRecord* record)) { g_classify = classify; }

void DnsQueue_SetServerNameHook(void (*hook)(RirRecord* record, const char* name)) { g_server_name = hook; }

void DnsQueue_StopLookups() {
  if (!g_slots) return;
  DnsLookup_SetStopping(true);
  for (uint32_t i = 0; i < g_size; ++i) join_thread(g_slots[i]);
  DnsLookup_SetStopping(false);
}

bool DnsQueue_Allocate(uint32_t slots) {
  std::unique_ptr<DNSFifoEntry[]> fresh(new (std::nothrow) DNSFifoEntry[slots]());
  if (!fresh) return false;
  release_all();
  g_slots = std::move(fresh);
  g_size = slots;
  g_head = 0;
  g_tail = -1;
  return true;
}

void DnsQueue_Free() {
  release_all();
  g_slots.reset();
  g_size = 0;
  g_head = 0;
  g_tail = -1;
}

uint32_t DnsQueue_Size() { return g_size; }
DNSFifoEntry* DnsQueue_Slots() { return g_slots.get(); }
int32_t DnsQueue_Head() { return g_head; }
int32_t DnsQueue_Tail() { return g_tail; }
