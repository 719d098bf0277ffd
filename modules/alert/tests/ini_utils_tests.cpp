// Time ranges, the profile-file number forms, the small helpers and the
// whole-file rewrite.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

#include "ini_utils.h"
#include "sync_objects.h"
#include "time_range.h"
#include "vx_testkit.h"

namespace {

using namespace vxalrt;

// Sets only the weekday, where 0 is Sunday, and the time of day; the date fields stay zero.
tm At(int wday, int hour, int minute, int second) {
  tm t{};
  t.tm_wday = wday;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}

TEST(TimeRanges, DaysAndHoursDecide) {
  TimeRange all;
  // Bit n of Days stands for weekday n: 62 is binary 0111110, so Monday to Friday are set and the
  // weekend bits 0 and 6 are clear. Hours works alike, and 1u << 9 covers 9:00:00 to 9:59:59.
  TimeRange weekdays;
  weekdays.Days = 62;
  TimeRange nine;
  nine.Hours = 1u << 9;
  struct Case {
    const TimeRange& range;
    tm when;
    bool active;
  } cases[] = {
      {all, At(0, 0, 0, 0), true},        {all, At(6, 23, 59, 59), true},
      {weekdays, At(0, 12, 0, 0), false}, {weekdays, At(6, 12, 0, 0), false},
      {weekdays, At(1, 12, 0, 0), true},  {nine, At(3, 8, 59, 59), false},
      {nine, At(3, 9, 0, 0), true},       {nine, At(3, 9, 59, 59), true},
      {nine, At(3, 10, 0, 0), false},     {nine, At(3, 24, 0, 0), true},
  };
  // The last row passes hour 24, beyond the 0 to 23 of a normal clock time, and expects it to be
  // active although only bit 9 is set.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.when.tm_wday) + " " + std::to_string(c.when.tm_hour));
    EXPECT_EQ(c.active, c.range.IsActive(c.when));
  }
  // Seconds since 1970 go through local time.
  time_t now = time(nullptr);
  tm local{};
  localtime_s(&local, &now);
  // Both masks come from the same instant that IsActiveAt gets, so an hour that turns during the
  // test does no harm.
  TimeRange only_now;
  only_now.Days = 1u << local.tm_wday;
  only_now.Hours = 1u << local.tm_hour;
  EXPECT_TRUE(only_now.IsActiveAt(now));
  // Clears today's bit and keeps the other six, for example 127 - 8 = 119 on a Wednesday. The hour
  // still fits, so the day alone has to refuse.
  only_now.Days = 127u & ~(1u << local.tm_wday);
  EXPECT_FALSE(only_now.IsActiveAt(now));
}

TEST(TimeRanges, ReadAndWriteTheirSection) {
  vxtest::TempFolder folder;
  // Hours is left out of the section so that it takes its default, 16777215 = 2^24 - 1, one bit
  // for each hour of the day.
  std::string file = folder.write("p.amp", "[Pager_TimeRange]\r\nDays=62\r\n");
  TimeRange r;
  r.Read(file.c_str(), "Pager");
  EXPECT_EQ(62u, r.Days);
  EXPECT_EQ(16777215u, r.Hours);
  r.Hours = 4294967295u;
  EXPECT_TRUE(r.Write(file.c_str(), "Pager"));
  char text[64];
  GetPrivateProfileStringA("Pager_TimeRange", "Hours", "", text, sizeof text, file.c_str());
  EXPECT_STREQ("4294967295", text);
}

TEST(ProfileNumbers, ThirtyTwoAndSixtyFourBitForms) {
  vxtest::TempFolder folder;
  // A 64-bit value is stored as high;low, so 1;5 is 1 * 2^32 + 5 = 4294967301. Without a semicolon
  // the number is the low half. In big, 4294967296 wraps to a high half of 0, which leaves 1.
  std::string file = folder.write("n.ini", "[S]\r\npair=1;5\r\nplain=7\r\nbig=4294967296;1\r\nneg=-2\r\n");
  const char* f = file.c_str();
  ASSERT_TRUE(WritePrivateProfileInt("S", "minus", static_cast<uint32_t>(-1), f));
  char text[64];
  GetPrivateProfileStringA("S", "minus", "", text, sizeof text, f);
  EXPECT_STREQ("4294967295", text);
  EXPECT_EQ(-1, ReadProfileInt("S", "minus", 0, f));
  EXPECT_EQ(-2, ReadProfileInt("S", "neg", 0, f));
  EXPECT_EQ(9, ReadProfileInt("S", "missing", 9, f));

  const uint64_t five = 5;
  struct Case {
    const char* key;
    const uint64_t* def;
    uint64_t expected;
  } cases[] = {
      {"pair", nullptr, 4294967301ull},
      {"plain", nullptr, 7},
      {"big", nullptr, 1},  // each half is taken modulo 2^32
      {"missing", nullptr, 0},
      {"missing", &five, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // Starts at a value that no case expects, so a read that leaves it untouched fails.
    uint64_t v = 99;
    EXPECT_TRUE(ReadPrivateProfileInt64("S", c.key, c.def, &v, f));
    EXPECT_EQ(c.expected, v);
  }
  ASSERT_TRUE(WritePrivateProfileInt64("S", "w", 4294967296ull, f));
  GetPrivateProfileStringA("S", "w", "", text, sizeof text, f);
  EXPECT_STREQ("1;0", text);
  ASSERT_TRUE(WritePrivateProfileInt64("S", "w", 0xFFFFFFFFFFFFFFFFull, f));
  GetPrivateProfileStringA("S", "w", "", text, sizeof text, f);
  EXPECT_STREQ("4294967295;4294967295", text);
}

TEST(SmallHelpers, CompareNamesHandlesAndRegistry) {
  // The high halves decide first: here 1 beats 0 although the low half 0 is the smaller one.
  EXPECT_EQ(1, CompareFileTime64(1ull << 32, 0xFFFFFFFFull));
  EXPECT_EQ(-1, CompareFileTime64(0xFFFFFFFFull, 1ull << 32));
  EXPECT_EQ(0, CompareFileTime64(5, 5));
  EXPECT_EQ(-1, CompareFileTime64(0x80000000ull, 0x80000001ull));  // unsigned halves

  struct Name {
    const char* name;
    bool valid;
  } names[] = {{"", true},           {"\\\\", true},     {"host", true},          {"\\\\host", true},
               {"\\host", false},    {"\\\\\\host", false}};
  for (const auto& n : names) EXPECT_EQ(n.valid, IsValidComputerName(n.name)) << n.name;

  EXPECT_FALSE(IsValidHandle(nullptr));
  EXPECT_FALSE(IsValidHandle(INVALID_HANDLE_VALUE));
  // The pseudo handle of the current thread is -2, so it is neither null nor INVALID_HANDLE_VALUE,
  // which is -1.
  EXPECT_TRUE(IsValidHandle(GetCurrentThread()));

  char data[64];
  DWORD size = sizeof data;
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, ReadRegistryValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
                                                    "vxalrt no such value", data, &size));
  EXPECT_NE(ERROR_SUCCESS, ReadRegistryValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\vxalrt no such key", "x", data, &size));
  // The failed calls had a pointer to size and may have changed it, so the capacity is set again.
  size = sizeof data;
  EXPECT_EQ(ERROR_SUCCESS, ReadRegistryValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
                                             "CurrentVersion", data, &size));
}

TEST(WholeFileRewrite, AFailedWriteLeavesTheOldFile) {
  vxtest::TempFolder folder;
  std::string file = folder.write("lert0001.amp", "[Keep]\r\nold=1\r\n");
  // The callback really changes the temporary file before it reports failure, so the old text
  // survives only if that file is thrown away.
  EXPECT_FALSE(RewriteIniFile(file, [](const char* temp) {
    WritePrivateProfileStringA("Keep", "old", "2", temp);
    return false;
  }));
  EXPECT_EQ("[Keep]\r\nold=1\r\n", folder.read("lert0001.amp"));
  // This callback writes nothing but the New section. That Keep can still be read afterwards shows
  // that the temporary file starts with the old contents.
  EXPECT_TRUE(RewriteIniFile(file, [](const char* temp) {
    return WritePrivateProfileStringA("New", "k", "v", temp) != 0;
  }));
  char text[16];
  GetPrivateProfileStringA("Keep", "old", "", text, sizeof text, file.c_str());
  EXPECT_STREQ("1", text);  // what others wrote into the file stays
  GetPrivateProfileStringA("New", "k", "", text, sizeof text, file.c_str());
  EXPECT_STREQ("v", text);
  // No temporary file is left behind either way.
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((folder.path() + "\\*.tmp").c_str(), &fd);
  EXPECT_EQ(INVALID_HANDLE_VALUE, h);
  if (h != INVALID_HANDLE_VALUE) FindClose(h);
}

}  // namespace
