/*
 * Holds one process-wide slot array with its count, replaced or dropped together.
 */
#include "dns_queue.h"

#include <memory>
#include <new>
#include <utility>

namespace {
std::unique_ptr<DNSFifoEntry[]> g_slots;
uint32_t g_size = 0;
}  // namespace

bool DnsQueue_Allocate(uint32_t slots) {
  std::unique_ptr<DNSFifoEntry[]> fresh(new (std::nothrow) DNSFifoEntry[slots]());
  if (!fresh) return false;
  // The move frees the previous array, so pointers taken earlier from DnsQueue_Slots dangle from
  // here on.
  g_slots = std::move(fresh);
  g_size = slots;
  return true;
}

void DnsQueue_Free() {
  g_slots.reset();
  g_size = 0;
}

uint32_t DnsQueue_Size() { return g_size; }
DNSFifoEntry* DnsQueue_Slots() { return g_slots.get(); }
