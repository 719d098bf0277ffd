// The advanced event filter and the record texts, on records built in the
// platform's layout and message texts read from the test message library
// (built with windmc and windres, registered in the test prefix).
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "event_log_feeder.h"
#include "event_log_filter.h"
#include "event_record_text.h"

namespace {

using namespace vxalrt;
using alerttest::BuildRecord;
using alerttest::RecordSpec;

// The pointer borrows the vector's bytes. Wrapping a temporary, as in AsRecord(BuildRecord(spec)),
// works only while the same full expression runs, so a test that uses a record in several
// statements keeps the vector in a variable.
const EVENTLOGRECORD* AsRecord(const std::vector<char>& bytes) {
  return reinterpret_cast<const EVENTLOGRECORD*>(bytes.data());
}

// Takes the month as 1 to 12 and the full year, while struct tm wants months from 0 and years
// since 1900: March 2026 is stored as 2 and 126. mktime reads the fields as local time, so the
// expected texts do not depend on the machine's time zone.
DWORD LocalTime(int year, int month, int day, int hour, int minute, int second) {
  struct tm local {};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  // A negative value lets mktime work out whether daylight saving applies on that date. A fixed 0
  // would move summer dates by an hour in zones that observe it.
  local.tm_isdst = -1;
  return static_cast<DWORD>(mktime(&local));
}

class EventTexts : public ::testing::Test {
 protected:
  // gtest runs this once before the first test of the suite, so every test here shares one
  // registration.
  static void SetUpTestSuite() { alerttest::RegisterTestSources(); }
};

TEST_F(EventTexts, TimeSourceAndTypeNames) {
  // The rows sit on the edges of the 12-hour clock: hour 0 prints as 12 with "a", 12:30 stays 12
  // with "p", and 23 becomes 11 with "p". Single digits are padded to two.
  struct {
    DWORD time;
    const char* text;
  } times[] = {
      {LocalTime(2026, 3, 7, 0, 5, 9), "03/07/2026 12:05:09a"},
      {LocalTime(2026, 3, 7, 12, 30, 0), "03/07/2026 12:30:00p"},
      {LocalTime(2026, 11, 23, 23, 59, 1), "11/23/2026 11:59:01p"},
      {LocalTime(2026, 11, 23, 9, 0, 0), "11/23/2026 09:00:00a"},
  };
  for (const auto& c : times) {
    RecordSpec spec;
    spec.time = c.time;
    EXPECT_EQ(FormatEventTime(AsRecord(BuildRecord(spec))), c.text);
  }
  // Type 3 has the bits of both Error and Warning yet must give an empty name, so the value is
  // matched whole and not bit by bit. 0 and 32 check the values just outside the named ones.
  struct {
    WORD type;
    const char* name;
  } types[] = {{1, "Error"}, {2, "Warning"}, {4, "Information"}, {8, "Audit Success"}, {16, "Audit Failure"},
               {0, ""}, {3, ""}, {32, ""}};
  for (const auto& c : types) {
    RecordSpec spec;
    spec.type = c.type;
    spec.source = "Disk Watch";
    std::vector<char> record = BuildRecord(spec);
    EXPECT_EQ(GetEventTypeName(AsRecord(record)), c.name) << c.type;
    EXPECT_EQ(GetEventSourceName(AsRecord(record)), "Disk Watch");
  }
}

TEST_F(EventTexts, CategoryAndDescriptionComeFromTheRegisteredMessageFiles) {
  RecordSpec spec;
  spec.category = 2;
  spec.strings = {"Spooler", "HOSTA", "noon"};
  // Both sources have to lead to the same texts. The identifier stays at the spec's default, which
  // yields the same sentence as identifier 1000 in a later test.
  for (const char* source : {"VexTestDisk", "VexTestList"}) {
    spec.source = source;
    std::vector<char> record = BuildRecord(spec);
    // The line ending belongs to the message text and is kept. The fallback texts carry none,
    // which tells the two kinds apart.
    EXPECT_EQ(GetEventCategoryText(AsRecord(record), "Application"), "Network Events\r\n") << source;
    EXPECT_EQ(GetEventMessageText(AsRecord(record), "Application"),
              "The service Spooler stopped on HOSTA at noon.\r\n")
        << source;
  }
  // The System log has its own key for the same source.
  spec.source = "VexTestDisk";
  // Only one string is supplied, so the place after "code" comes out empty and the sentence ends
  // in "code .".
  spec.id = 1002;
  spec.strings = {"C:\\data"};
  EXPECT_EQ(GetEventMessageText(AsRecord(BuildRecord(spec)), "System"),
            "Backup of C:\\data finished with code .\r\n");
}

TEST_F(EventTexts, MissingMessageFilesGiveTheFallbackTexts) {
  RecordSpec spec;
  spec.source = "VexTestPlain";
  spec.category = 3;
  // The fallback text prints all 32 bits as a signed number: 0xC0000064 is 3221225572, and less
  // 4294967296 that gives -1073741724.
  spec.id = 0xC0000064;  // an error identifier with the top bits set
  std::vector<char> record = BuildRecord(spec);
  EXPECT_EQ(GetEventCategoryText(AsRecord(record), "Application"), "Unknown ID ( 3 ) in Source ( VexTestPlain )");
  EXPECT_EQ(GetEventMessageText(AsRecord(record), "Application"),
            "The description for Event ID ( -1073741724 ) in Source ( VexTestPlain ) could not be found.");
  // A source the log has never registered reads the same as one without files.
  spec.source = "VexTestNobody";
  spec.id = 7;
  EXPECT_EQ(GetEventMessageText(AsRecord(BuildRecord(spec)), "Security"),
            "The description for Event ID ( 7 ) in Source ( VexTestNobody ) could not be found.");
  // A known identifier missing from the library: no description text at all
  // would hide the record, so it reads as not found too.
  spec.source = "VexTestDisk";
  spec.id = 4242;
  EXPECT_EQ(GetEventMessageText(AsRecord(BuildRecord(spec)), "Application"),
            "The description for Event ID ( 4242 ) in Source ( VexTestDisk ) could not be found.");
  // No category and no source: no texts.
  spec.category = 0;
  // The source is still VexTestDisk here, so category 0 alone produces the empty text.
  EXPECT_EQ(GetEventCategoryText(AsRecord(BuildRecord(spec)), "Application"), "");
  spec.source = "";
  // Identifier 4242 is still set, but an empty source gives an empty text in place of the "could
  // not be found" sentence.
  EXPECT_EQ(GetEventMessageText(AsRecord(BuildRecord(spec)), "Application"), "");
}

// Template 1001 is "%1|%2|...|%99".
std::string Joined(const std::vector<std::string>& values) {
  // Always writes 99 places with 98 bars between them, whatever the number of values. {"a", "",
  // "c"} gives "a||c" followed by 96 more bars and the line ending; values past the 99th are left
  // out.
  std::string out;
  for (size_t i = 0; i < 99; ++i) out += (i ? "|" : "") + (i < values.size() ? values[i] : std::string());
  return out + "\r\n";
}

TEST_F(EventTexts, EveryInsertionStringCountsAndTheArgumentsReachNinetyNine) {
  struct {
    std::vector<std::string> strings;
    const char* why;
  } cases[] = {
      {{"a", "", "c"}, "an empty string in the middle keeps the later ones in place"},
      {{"", "", "", "d"}, "leading empty strings"},
      {{}, "no strings: every sequence reads empty"},
      {std::vector<std::string>(70, "x"), "more than 64 strings"},
  };
  for (const auto& c : cases) {
    RecordSpec spec;
    spec.id = 1001;
    spec.strings = c.strings;
    EXPECT_EQ(GetEventMessageText(AsRecord(BuildRecord(spec)), "Application"), Joined(c.strings)) << c.why;
  }
  std::vector<std::string> all;
  // Each value is different, so a string that lands in the wrong place changes the result. The 70
  // equal strings above could only reveal a wrong count.
  for (int i = 1; i <= 99; ++i) all.push_back("s" + std::to_string(i));
  RecordSpec spec;
  spec.id = 1001;
  spec.strings = all;
  EXPECT_EQ(GetEventMessageText(AsRecord(BuildRecord(spec)), "Application"), Joined(all));
  spec.id = 1000;
  // The empty second string leaves two spaces after "on", and "noon" must still land in the third
  // place.
  spec.strings = {"Spooler", "", "noon"};
  EXPECT_EQ(GetEventMessageText(AsRecord(BuildRecord(spec)), "Application"),
            "The service Spooler stopped on  at noon.\r\n");
}

TEST_F(EventTexts, MessageFilesAreReadAsDataAndNeverRun) {
  RecordSpec spec;
  spec.category = 1;
  spec.strings = {"Spooler", "HOSTA", "noon"};
  std::vector<char> record = BuildRecord(spec);
  // These two lookups have to succeed first, hence ASSERT: the missing event below proves
  // something only once texts have really been read from the library.
  ASSERT_EQ(GetEventMessageText(AsRecord(record), "Application"), "The service Spooler stopped on HOSTA at noon.\r\n");
  ASSERT_EQ(GetEventCategoryText(AsRecord(record), "Application"), "Disk Events\r\n");
  // OpenEventA only opens an existing event and returns null if there is none. The check must come
  // before LoadLibraryA below, which makes the event appear.
  HANDLE ran = OpenEventA(SYNCHRONIZE, FALSE, "vx_event_messages_ran");
  EXPECT_EQ(ran, nullptr) << "the message library's code ran";
  if (ran) CloseHandle(ran);
  // The marker works: loading the library as code sets it.
  HMODULE code = LoadLibraryA(alerttest::MessageLibrary().c_str());
  ASSERT_NE(code, nullptr);
  ran = OpenEventA(SYNCHRONIZE, FALSE, "vx_event_messages_ran");
  EXPECT_NE(ran, nullptr);
  if (ran) CloseHandle(ran);
  FreeLibrary(code);
}

// One row of the filter table. The members up to param2 are copied into an EventLogFilter,
// with_category chooses between category 1 and none, and why is printed if the result differs from
// accepted.
struct FilterCase {
  int32_t enabled, bool_op, op1, field1;
  const char* param1;
  int32_t op2, field2;
  const char* param2;
  bool with_category;
  bool accepted;
  const char* why;
};

TEST_F(EventTexts, FilterTable) {
  // Description: "The service Spooler stopped on HOSTA at noon.\r\n";
  // category 1: "Disk Events\r\n" (or none).
  const char* whole = "The service Spooler stopped on HOSTA at noon.\r\n";
  const char* other_case = "THE SERVICE SPOOLER STOPPED ON HOSTA AT NOON.\r\n";
  // Values such as 99 and 7 fit no operator or field and show whether condition 2 was consulted:
  // after a true condition 1, "and" rejects because of them while "or" accepts without needing
  // them. "Unless" means condition 1 holds and condition 2 does not: "Spooler" with "Disk" is
  // rejected, with "Net" it is accepted, since "Disk Events" lacks "Net".
  const FilterCase cases[] = {
      {0, 77, 99, 9, "", 99, 9, "", true, true, "a disabled filter accepts whatever it holds"},
      {1, 1, kOpContains, kFieldDescription, "Spooler", 0, 0, "", true, true, "contains"},
      {1, 1, kOpContains, kFieldDescription, "spooler", 0, 0, "", true, false, "contains minds the case"},
      {1, 1, kOpNotContains, kFieldDescription, "spooler", 0, 0, "", true, true, "does not contain, other case"},
      {1, 1, kOpEquals, kFieldDescription, other_case, 0, 0, "", true, true, "equals ignores the case"},
      {1, 1, kOpNotEquals, kFieldDescription, other_case, 0, 0, "", true, false, "does not equal ignores the case"},
      {1, 1, kOpStartsWith, kFieldDescription, whole, 0, 0, "", true, true, "starts with the whole text"},
      {1, 1, kOpStartsWith, kFieldDescription, "the SERVICE", 0, 0, "", true, true, "starts with, other case"},
      {1, 1, kOpEndsWith, kFieldDescription, whole, 0, 0, "", true, false, "ends with the whole text"},
      {1, 1, kOpEndsWith, kFieldDescription, "NOON.\r\n", 0, 0, "", true, true, "ends with, other case"},
      {1, 1, kOpContains, kFieldCategory, "Disk", 0, 0, "", true, true, "category contains"},
      {1, 1, kOpContains, kFieldCategory, "Disk", 0, 0, "", false, false, "empty category: contains is false"},
      {1, 1, kOpNotContains, kFieldCategory, "Disk", 0, 0, "", false, true, "empty category: does not contain"},
      {1, 1, kOpContains, kFieldCategory, "", 0, 0, "", false, true, "empty category, empty text: contains"},
      {1, 1, kOpNotEquals, kFieldCategory, "", 0, 0, "", false, false, "empty category, empty text: not equal"},
      {1, 1, kOpContains, kFieldDescription, "Spooler", 99, 7, "x", true, true, "BoolOp 1 ignores condition 2"},
      {1, 1, kOpContains, kFieldDescription, "nothing", 99, 7, "x", true, false, "BoolOp 1 is condition 1"},
      {1, kJoinAnd, kOpContains, kFieldDescription, "Spooler", 99, kFieldDescription, "x", true, false,
       "and: an invalid condition 2 rejects"},
      {1, kJoinAnd, kOpContains, kFieldDescription, "Spooler", kOpContains, kFieldCategory, "Disk", true, true, "and"},
      {1, kJoinAnd, kOpContains, kFieldDescription, "nothing", 99, 7, "x", true, false,
       "and: a false condition 1 decides"},
      {1, kJoinOr, kOpContains, kFieldDescription, "nothing", kOpContains, kFieldCategory, "Disk", true, true,
       "or: condition 2"},
      {1, kJoinOr, kOpContains, kFieldDescription, "Spooler", 99, 7, "x", true, true,
       "or: a true condition 1 decides"},
      {1, kJoinUnless, kOpContains, kFieldDescription, "Spooler", kOpContains, kFieldCategory, "Disk", true, false,
       "unless: both true"},
      {1, kJoinUnless, kOpContains, kFieldDescription, "Spooler", kOpContains, kFieldCategory, "Net", true, true,
       "unless: condition 2 false"},
      {1, 3, kOpContains, kFieldDescription, "Spooler", kOpContains, kFieldCategory, "Disk", true, false,
       "a BoolOp outside the table rejects"},
      {1, 1, 3, kFieldDescription, "Spooler", 0, 0, "", true, false, "an operator outside the table rejects"},
      {1, 1, kOpContains, 3, "Spooler", 0, 0, "", true, false, "a field outside the table rejects"},
  };
  for (const FilterCase& c : cases) {
    // A new filter for each row keeps settings from one row out of the next.
    EventLogFilter filter;
    filter.Enabled = c.enabled;
    filter.BoolOp = c.bool_op;
    filter.StrOp1 = c.op1;
    filter.DataField1 = c.field1;
    // lstrcpynA cuts the text to the buffer and always ends it with a null. The rows that compare
    // the whole description rely on it fitting into the buffer uncut.
    lstrcpynA(filter.Param1, c.param1, sizeof filter.Param1);
    filter.StrOp2 = c.op2;
    filter.DataField2 = c.field2;
    lstrcpynA(filter.Param2, c.param2, sizeof filter.Param2);
    RecordSpec spec;
    spec.category = c.with_category ? 1 : 0;
    spec.strings = {"Spooler", "HOSTA", "noon"};
    EXPECT_EQ(filter.MatchEventFilters(AsRecord(BuildRecord(spec)), "Application"), c.accepted) << c.why;
  }
}

// A record at the very end of readable memory: any read past its length
// faults at once.
class GuardedRecord {
 public:
  // Reserves three pages and closes the last one, leaving two for the record. Protection works on
  // whole pages, so the real page size must replace the default of 4096.
  GuardedRecord() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    page_ = info.dwPageSize;
    base_ = static_cast<char*>(VirtualAlloc(nullptr, page_ * 3, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old;
    VirtualProtect(base_ + page_ * 2, page_, PAGE_NOACCESS, &old);
  }
  // MEM_RELEASE requires size 0 and the address VirtualAlloc returned; it frees all three pages
  // together.
  ~GuardedRecord() { VirtualFree(base_, 0, MEM_RELEASE); }
  // Puts the last byte right against the closed page: with 4096-byte pages, a 100-byte record
  // starts at offset 8092. The bytes must fit in two pages, and each call may overwrite the record
  // placed before. Reads ahead of the record's start do not fault.
  const EVENTLOGRECORD* Place(const std::vector<char>& bytes) {
    char* at = base_ + page_ * 2 - bytes.size();
    memcpy(at, bytes.data(), bytes.size());
    return reinterpret_cast<const EVENTLOGRECORD*>(at);
  }

 private:
  size_t page_ = 4096;
  char* base_ = nullptr;
};

TEST_F(EventTexts, DamagedRecordsNeverReadPastTheirLength) {
  // The seeds cover a short record with an empty string, one with twelve strings for the 99-place
  // template, and one whose source has no message files.
  std::vector<std::vector<char>> seeds;
  RecordSpec spec;
  spec.category = 1;
  spec.strings = {"Spooler", "", "noon"};
  seeds.push_back(BuildRecord(spec));
  spec.id = 1001;
  spec.strings = std::vector<std::string>(12, "word");
  seeds.push_back(BuildRecord(spec));
  spec.source = "VexTestPlain";
  seeds.push_back(BuildRecord(spec));
  EventLogFilter filter;
  filter.Enabled = 1;
  // "zzz" occurs in none of the intact texts, so condition 1 fails and "or" has to go on to
  // condition 2. That way one call reads both the category and the description.
  filter.BoolOp = kJoinOr;
  filter.StrOp1 = kOpContains;
  filter.DataField1 = kFieldCategory;
  lstrcpynA(filter.Param1, "zzz", sizeof filter.Param1);
  filter.StrOp2 = kOpEndsWith;
  filter.DataField2 = kFieldDescription;
  lstrcpynA(filter.Param2, "zzz", sizeof filter.Param2);

  GuardedRecord guard;
  // A fixed seed makes the generator give the same sequence on each run, so a failing round can be
  // repeated.
  std::mt19937 random(54);
  for (int round = 0; round < 3000; ++round) {
    std::vector<char> bytes = seeds[round % seeds.size()];
    int flips = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < flips; ++i) {
      size_t at = random() % bytes.size();
      // Offsets and counts are where damage hurts: aim there half the time.
      if (random() % 2) at = random() % sizeof(EVENTLOGRECORD);
      bytes[at] = static_cast<char>(random());
    }
    // The reader hands over only what it has: the claimed length, cut to
    // the bytes there are.
    DWORD claimed;
    memcpy(&claimed, bytes.data(), sizeof claimed);
    // A length too small to hold its own field, or larger than the buffer, falls back to the full
    // size.
    if (claimed < sizeof(DWORD) || claimed > bytes.size()) claimed = static_cast<DWORD>(bytes.size());
    // A quarter of the rounds are also cut short, down to four bytes at the least. With claimed at
    // 100 the result lies between 4 and 100; the + 1 includes the full length and keeps the
    // divisor above zero when claimed is 4.
    if (random() % 4 == 0) claimed = sizeof(DWORD) + random() % (claimed - sizeof(DWORD) + 1);
    bytes.resize(claimed);
    // Writes the final length back so that the record claims exactly the bytes it has. A larger
    // claim would send even a correct reader into the closed page.
    memcpy(bytes.data(), &claimed, sizeof claimed);
    const EVENTLOGRECORD* record = guard.Place(bytes);
    // With three seeds, the System rounds are the ones that start from the first seed.
    const char* log = round % 3 == 0 ? "System" : "Application";
    // Results are dropped where only the reading matters: a read past the end shows up as an
    // access violation. The sizes checked below must stay within their limits however damaged the
    // counts and offsets are.
    GetEventSourceName(record);
    FormatEventTime(record);
    GetEventTypeName(record);
    EXPECT_LE(GetEventCategoryText(record, log).size(), kEventTextLimit);
    EXPECT_LE(GetEventMessageText(record, log).size(), kEventTextLimit);
    EXPECT_LE(GetEventInsertionStrings(record).size(), kEventArgumentCount);
    filter.MatchEventFilters(record, log);
  }
}

}  // namespace
