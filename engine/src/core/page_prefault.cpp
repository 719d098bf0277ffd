// Reserved and committed pages, and the pages of a fresh block brought in
// at once (page_prefault.h).
#include "page_prefault.h"

#include <windows.h>

#include <cstdint>

void PrefaultPages(void* block, size_t bytes) {
  constexpr uintptr_t kPage = 4096;
  // Only pages wholly inside the block: unlocking a page that a neighbour
  // shares would undo a lock that is not ours.
  uintptr_t start = (reinterpret_cast<uintptr_t>(block) + kPage - 1) & ~(kPage - 1);
  uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(kPage - 1);
  if (end <= start) return;
  // Locking maps every page in one system call; the lock itself is not
  // wanted, so it goes at once. On our machines a locked page's first
  // access still stalls once, outside the system's page faults; read back
  // to back here, those stalls cost less than when the writes that come
  // later meet them one by one.
  void* first = reinterpret_cast<void*>(start);
  if (VirtualLock(first, end - start)) VirtualUnlock(first, end - start);
  for (uintptr_t page = start; page < end; page += kPage) *reinterpret_cast<volatile const char*>(page);
}

void* ReservePages(size_t bytes) { return VirtualAlloc(nullptr, bytes, MEM_RESERVE, PAGE_NOACCESS); }

bool CommitPages(void* at, size_t bytes) { return VirtualAlloc(at, bytes, MEM_COMMIT, PAGE_READWRITE) != nullptr; }

void DecommitPages(void* at, size_t bytes) { VirtualFree(at, bytes, MEM_DECOMMIT); }

void ReleasePages(void* reservation) { VirtualFree(reservation, 0, MEM_RELEASE); }
