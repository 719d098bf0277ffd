// Pages of a fresh block brought in at once: the block's bytes stay as they
// were, whatever its size and place, and pages beside it are not touched
// (here an unreadable one).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>

#include "page_prefault.h"

TEST(PagePrefault, KeepsEveryByteAndStaysInsideTheBlock) {
  constexpr size_t kPages = 6, kPage = 4096;
  auto* base =
      static_cast<unsigned char*>(VirtualAlloc(nullptr, kPages * kPage, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  ASSERT_NE(base, nullptr);
  for (size_t i = 0; i < (kPages - 1) * kPage; ++i) base[i] = static_cast<unsigned char>(i * 7 + 1);
  DWORD old = 0;
  ASSERT_TRUE(VirtualProtect(base + (kPages - 1) * kPage, kPage, PAGE_NOACCESS, &old));
  const size_t end = (kPages - 1) * kPage;
  struct Case {
    size_t start, bytes;
  } cases[] = {{0, 0}, {5, 100}, {0, kPage}, {kPage - 1, 2}, {3, end - 3}, {kPage, end - kPage}, {17, 2 * kPage + 9}};
  for (const Case& c : cases) {
    PrefaultPages(base + c.start, c.bytes);
    for (size_t i = 0; i < end; ++i)
      ASSERT_EQ(base[i], static_cast<unsigned char>(i * 7 + 1))
          << "byte " << i << " after " << c.start << "+" << c.bytes;
  }
  VirtualFree(base, 0, MEM_RELEASE);
}
