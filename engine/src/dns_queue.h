// The queue of reverse DNS look-ups: a fixed number of slots, allocated at
// registration and freed at deregistration.
#pragma once

#include <cstdint>

// One queue slot. The look-up code fills in its fields.
struct DNSFifoEntry {
  uint32_t inUse = 0;
};

// Replaces the queue with `slots` zeroed, initialised slots; false, with
// the old queue kept, when the memory cannot be had.
bool DnsQueue_Allocate(uint32_t slots);
void DnsQueue_Free();
uint32_t DnsQueue_Size();
DNSFifoEntry* DnsQueue_Slots();
