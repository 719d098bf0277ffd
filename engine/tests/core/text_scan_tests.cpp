// The byte scanners and short copies of the parsing path: the first stop
// wherever it stands, and no read outside a counted span (spans here end
// where an unreadable page begins).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>

#include "short_copy.h"
#include "text_scan.h"

namespace {
struct GuardedPage {
  char* base = static_cast<char*>(VirtualAlloc(nullptr, 8192, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  GuardedPage() {
    DWORD old = 0;
    VirtualProtect(base + 4096, 4096, PAGE_NOACCESS, &old);
  }
  ~GuardedPage() { VirtualFree(base, 0, MEM_RELEASE); }
  char* end() const { return base + 4096; }
};
}  // namespace

TEST(TextScan, CountedSpansGiveTheFirstStopAndReadNothingPastTheirEnd) {
  GuardedPage page;
  ASSERT_NE(page.base, nullptr);
  for (size_t n = 0; n <= 70; ++n) {
    char* p = page.end() - n;
    memset(p, 'a', n);
    EXPECT_EQ(textscan::FirstOf(p, n, '\n', '"'), n) << n;
    for (size_t at = 0; at < n; ++at) {
      p[at] = '"';
      if (at + 1 < n) p[at + 1] = '\n';
      EXPECT_EQ(textscan::FirstOf(p, n, '\n', '"'), at) << n << " " << at;
      memset(p, 'a', n);
    }
  }
}

TEST(TextScan, BackwardsTheLastStopAndNothingBeforeTheSpan) {
  GuardedPage page;
  ASSERT_NE(page.base, nullptr);
  // The span starts right after an unreadable page.
  DWORD old = 0;
  ASSERT_TRUE(VirtualProtect(page.end(), 4096, PAGE_READWRITE, &old));
  ASSERT_TRUE(VirtualProtect(page.base, 4096, PAGE_NOACCESS, &old));
  for (size_t n = 0; n <= 70; ++n) {
    char* p = page.end();
    memset(p, 'a', n);
    EXPECT_EQ(textscan::LastOf(p, n, '#'), n) << n;
    for (size_t at = 0; at < n; ++at) {
      p[at] = '#';
      p[0] = '#';
      EXPECT_EQ(textscan::LastOf(p, n, '#'), at) << n << " " << at;
      memset(p, 'a', n);
    }
  }
}

TEST(TextScan, TerminatedTextsStopAtTheirZeroAStopOrTheLimit) {
  alignas(16) char text[80];
  for (size_t shift = 0; shift < 16; ++shift) {
    memset(text, 'x', sizeof text);
    if (shift) text[shift - 1] = '\0';  // before the text: not its end
    char* t = text + shift;
    t[40] = '\0';
    EXPECT_EQ(textscan::FirstOfTerminated(t, SIZE_MAX), 40u) << shift;
    EXPECT_EQ(textscan::FirstOfTerminated(t, 17), 17u) << shift;
    t[33] = '%';
    EXPECT_EQ(textscan::FirstOfTerminated(t, SIZE_MAX, '%'), 33u) << shift;
    EXPECT_EQ(textscan::FirstOfTerminated(t, SIZE_MAX), 40u) << shift;
  }
}

TEST(TextScan, PositionsListTheStopsBeforeTheZeroInOrder) {
  alignas(16) char text[80];
  for (size_t shift = 0; shift < 16; ++shift) {
    memset(text, 'x', sizeof text);
    if (shift) text[shift - 1] = ',';  // before the text: not one of its own
    char* t = text + shift;
    for (size_t at : {0, 15, 16, 17, 31, 38}) t[at] = ',';
    t[40] = '\0';
    t[41] = ',';  // after the zero
    size_t found[8] = {};
    ASSERT_EQ(textscan::Positions(t, ',', found, 8), 6) << shift;
    const size_t expected[] = {0, 15, 16, 17, 31, 38};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(found[i], expected[i]) << shift << " " << i;
    // No more than asked for.
    ASSERT_EQ(textscan::Positions(t, ',', found, 3), 3) << shift;
    EXPECT_EQ(found[2], 16u) << shift;
  }
}

TEST(TextScan, StopsComeInOrderAsFarAsAskedAndNoneAfterTheZero) {
  alignas(16) char text[112];
  const size_t blanks[] = {0, 15, 16, 17, 31, 38, 70};
  for (size_t shift = 0; shift < 16; ++shift) {
    memset(text, 'x', sizeof text);
    if (shift) text[shift - 1] = ' ';  // before the text: not one of its own
    char* t = text + shift;
    for (size_t at : blanks) t[at] = ' ';
    t[80] = '\0';
    t[81] = ' ';  // after the zero
    textscan::Stops stops(t, ' ');
    const char* p = t;
    for (size_t at : blanks) {
      p = stops.Next(p);
      ASSERT_EQ(p, t + at) << shift;
      // A stop passed may be overwritten, as a parser ends its field there.
      *const_cast<char*>(p) = '\0';
      ++p;
    }
    EXPECT_EQ(stops.Next(p), nullptr) << shift;
    // Asked from a later place, past whole blocks, the next one after it.
    for (size_t at : blanks) t[at] = ' ';
    textscan::Stops again(t, ' ');
    EXPECT_EQ(again.Next(t + 39), t + 70) << shift;
    EXPECT_EQ(again.Next(t + 71), nullptr) << shift;
  }
}

// The pair search against the byte loop it stands for, with pairs, single
// blanks and zeros on both sides of each block edge, at every alignment.
TEST(TextScan, FirstPairIsTheFirstDoubledByteOrTheZero) {
  const char* cases[] = {"",
                         "a",
                         "Mozilla/5.0 (X11; Linux) rv:1",
                         "a b c d e f g h i j k l m n o p q r s t",
                         "fifteen bytes. tail",
                         "fifteen bytes.  tail",
                         "sixteen bytes..  tail",
                         "single at 15  ..",
                         "  leading",
                         "trailing  ",
                         "one trailing "};
  alignas(16) char text[112];
  for (const char* c : cases) {
    for (size_t shift = 0; shift < 16; ++shift) {
      memset(text, ' ', sizeof text);  // blanks before the text and after its zero
      char* t = text + shift;
      memcpy(t, c, strlen(c) + 1);
      size_t expected = 0;
      while (t[expected] && !(t[expected] == ' ' && t[expected + 1] == ' ')) ++expected;
      EXPECT_EQ(textscan::FirstPairOfTerminated(t, ' '), expected) << '"' << c << "\" " << shift;
    }
  }
}

TEST(TextScan, ShortCopiesMoveExactlyTheBytesAskedFromASpanAtAPageEnd) {
  GuardedPage page;
  ASSERT_NE(page.base, nullptr);
  for (size_t n = 0; n <= 300; ++n) {
    char* src = page.end() - n;
    for (size_t i = 0; i < n; ++i) src[i] = static_cast<char>('A' + i % 26);
    char dst[320];
    memset(dst, '#', sizeof dst);
    ShortCopy(dst + 3, src, n);
    EXPECT_EQ(memcmp(dst + 3, src, n), 0) << n;
    for (size_t i = 0; i < sizeof dst; ++i) {
      if (i < 3 || i >= 3 + n) {
        ASSERT_EQ(dst[i], '#') << n << " " << i;
      }
    }
  }
}

TEST(TextScan, SameBytesSeesADifferenceAnywhereAndReadsOnlyTheSpans) {
  GuardedPage first, second;
  ASSERT_NE(first.base, nullptr);
  ASSERT_NE(second.base, nullptr);
  for (size_t n = 0; n <= 70; ++n) {
    char* a = first.end() - n;
    char* b = second.end() - n;
    for (size_t i = 0; i < n; ++i) a[i] = b[i] = static_cast<char>('a' + i % 26);
    EXPECT_TRUE(textscan::SameBytes(a, b, n)) << n;
    for (size_t at = 0; at < n; ++at) {
      b[at] ^= 0x20;
      EXPECT_FALSE(textscan::SameBytes(a, b, n)) << n << " " << at;
      b[at] ^= 0x20;
    }
  }
}
