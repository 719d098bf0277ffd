// Address space reserved and committed in whole pages, and bringing in
// the pages of a fresh block in one call.
//
// A block that is about to be filled item by item would otherwise take one
// page fault per page as the items reach it; under Wine on our machines a
// fault costs about as much as writing the page many times over, and one
// call that maps them all costs half as much per page.
#pragma once

#include <cstddef>
#include <vector>

// Maps in the whole pages inside [block, block + bytes), which the caller
// owns and is going to write. Changes no byte; where the system refuses
// (a locking quota), the pages come in one by one as before.
void PrefaultPages(void* block, size_t bytes);

// Address space for blocks to be committed later, `bytes` (whole 64 KB
// steps, the system's allocation step); null when the system refuses.
// Under Wine a new mapping per block costs a system call that flushes every
// processor's address cache (some 300 us on our machines); committing pages
// inside a reservation costs a few microseconds.
void* ReservePages(size_t bytes);
// Commits [at, at + bytes) of a reservation: readable, writable, all zero,
// each page coming in as it is first written. False when memory ran out.
bool CommitPages(void* at, size_t bytes);
// Gives the pages back to the system; the address space stays reserved.
void DecommitPages(void* at, size_t bytes);
// Frees a whole reservation, committed pages and all.
void ReleasePages(void* reservation);

// `count` copies of `value` in an array whose pages were brought in at once
// before the fill: a growing index array, filled slot by slot, otherwise
// takes a page fault per page of every size it passes through. Throws as
// the vector's own constructor does.
template <class T>
std::vector<T> PrefaultedVector(size_t count, const T& value = T{}) {
  std::vector<T> array;
  array.reserve(count);
  PrefaultPages(array.data(), count * sizeof(T));
  array.assign(count, value);
  return array;
}
