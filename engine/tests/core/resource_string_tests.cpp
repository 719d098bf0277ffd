// The string-table reader against the window library's LoadStringA on this
// program's own texts (quillan_core_suite.rc): the same bytes and count for
// present, empty and missing strings, whatever the buffer cuts off.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "resource_string.h"

TEST(ResourceStrings, SameAsLoadStringA) {
  const HINSTANCE self = GetModuleHandleA(nullptr);
  // 7201 is missing from a block that exists, 7300 from a block that does not.
  const UINT ids[] = {7200, 7201, 7202, 7203, 7215, 7216, 7300};
  const int sizes[] = {1, 2, 6, 512};
  for (UINT id : ids) {
    for (int size : sizes) {
      SCOPED_TRACE("id " + std::to_string(id) + ", buffer " + std::to_string(size));
      char expected[512], got[512];
      memset(expected, 'x', sizeof expected);
      memset(got, 'x', sizeof got);
      const int expectedLength = LoadStringA(self, id, expected, size);
      const int length = LoadStringResource(self, id, got, size);
      EXPECT_EQ(length, expectedLength);
      ASSERT_GE(length, 0);
      // The text, its terminator and the untouched rest of the buffer.
      EXPECT_EQ(std::string(got, sizeof got), std::string(expected, sizeof expected));
    }
  }
}

TEST(ResourceStrings, FindsEachEntryOfABlock) {
  // Both readers agreeing on nothing found would pass the test above.
  const HINSTANCE self = GetModuleHandleA(nullptr);
  char text[64];
  EXPECT_EQ(LoadStringResource(self, 7200, text, sizeof text), 18);
  EXPECT_STREQ(text, "first of its block");
  EXPECT_EQ(LoadStringResource(self, 7215, text, sizeof text), 17);
  EXPECT_STREQ(text, "last of its block");
  EXPECT_EQ(LoadStringResource(self, 7216, text, sizeof text), 23);
  EXPECT_STREQ(text, "first of the next block");
  EXPECT_EQ(LoadStringResource(self, 7201, text, sizeof text), 0);
  EXPECT_STREQ(text, "");
}
