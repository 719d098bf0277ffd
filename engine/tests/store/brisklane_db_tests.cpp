// The file database: day names, the master file byte for byte, interval
// files written and read back, and damaged files refused with the read
// error (a good file is written with the real code, then broken at a known
// offset).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis_tables_report.h"
#include "brisklane_db.h"
#include "day_file_image.h"
#include "engine_register.h"
#include "progress_hub.h"
#include "quillan_register.h"
#include "report_sections.h"
#include "search_engines.h"
#include "table_memory.h"
#include "top_lists.h"
#include "run_context.h"
#include "vx_testkit.h"

namespace {

// Midnight UTC at the start of 1999-12-31, a whole number of days (10956 * 86400), so adding kDay
// gives the next stored day. In hexadecimal it is also the name of that day's file, 386bf200.dat.
const uint32_t k19991231 = 0x386bf200;
const uint32_t kDay = 86400;

std::vector<std::string> g_errors;
// Stands in for the host's error display. An error given as text is kept as "caption|message",
// with a missing half left blank; one given by resource numbers is kept as "5675|5675", so a test
// can compare either kind as a plain string.
void WINAPI CaptureError(HWND, const char* caption, const char* message, UINT caption_id, UINT message_id, BOOL) {
  g_errors.push_back(caption || message ? std::string(caption ? caption : "") + "|" + (message ? message : "")
                                        : std::to_string(caption_id) + "|" + std::to_string(message_id));
}

// Scope guard around the error hook. It empties g_errors first, so a test sees errors raised
// during its own scope, and it puts the hook back to null rather than to an earlier value, so two
// of these must not be nested.
struct ErrorCapture {
  ErrorCapture() {
    g_errors.clear();
    glpfnDisplayReportError = CaptureError;
  }
  ~ErrorCapture() { glpfnDisplayReportError = nullptr; }
};

// Reads a value in the machine's own byte order. The copy through memcpy matters because file
// offsets need not be aligned: entries are 14 bytes long, for instance. The caller must keep
// offset + sizeof(T) within the string.
template <class T>
T At(const std::string& bytes, size_t offset) {
  T value;
  memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

template <class T>
void Put(std::string& bytes, size_t offset, T value) {
  // Overwrites in place and never grows the string, so the bytes must already exist.
  memcpy(&bytes[offset], &value, sizeof value);
}

// A profile whose database lives in a temporary folder.
struct Database {
  // Declared first and so destroyed last. The destructor body closes the master file before the
  // folder object goes away, which matters on Windows, where an open file can block its own
  // deletion.
  vxtest::TempFolder dir;
  AnalysisProfile* profile = AnalysisProfile_New();

  Database() {
    // With a repository set, the folder comes from it and not from the profile's path, which is
    // why open() can pass the made-up name "x.wlp".
    profile->BrisklaneFlag = BRISKLANE_FILES;
    strcpy(profile->BrisklaneRepository, dir.file("db").c_str());
  }
  ~Database() {
    // Closes whichever database is still open, so a test may drop the handle from open() or leave
    // early through a failed ASSERT.
    MasterDB_CloseCurrent();
    AnalysisProfile_Free(profile);
  }
  MasterDB* open(uint32_t first, uint32_t last) { return MasterDB_Open(profile, "x.wlp", first, last, 1); }
  std::string day(const char* name) const { return "db\\daily\\" + std::string(name); }
  std::string master() const { return dir.read("db\\daily\\master.dat"); }
  // Splits the master file into its 64-byte records after the 448-byte header. A 640-byte file
  // gives (640 - 448) / 64 = 3 records, and a trailing partial record is dropped by the division.
  // The file must have at least the header, since the subtraction is unsigned.
  std::vector<MasterRecord> records() const {
    std::string bytes = master();
    std::vector<MasterRecord> out((bytes.size() - 448) / 64);
    memcpy(out.data(), bytes.data() + 448, out.size() * 64);
    return out;
  }
};

// Tables of one day with something in every detail form.
struct Tables {
  std::unique_ptr<AnalysisTables> t{new AnalysisTables()};

  Tables() { EXPECT_EQ(InitEmptyTables(t.get()), 1); }
  // Also runs after SaveIntervalData has taken the tables and left both table pointers null.
  ~Tables() { FreeTemplateTables(&t->Template); }
  SummaryTable& section(int i) { return t->Template.TopTablesPtr[i]; }
  NameTable* add(SummaryTable& table, const char* label) {
    // InsertTopItem returns the item's number counted from 1, with 0 meaning failure, hence the n
    // - 1 below. The check is an EXPECT because gtest's ASSERT macros need a function that returns
    // void.
    uint32_t n = InsertTopItem(&table, label);
    EXPECT_NE(n, 0u);
    return table.ItemArray[n - 1];
  }

  // Builds the same contents on each call. Tests rely on that: saving consumes the tables, so the
  // expected side of a comparison is a second Tables filled the same way. A failed ASSERT in here
  // leaves this function but not the test that called it.
  void fill() {
    TemplateTable& s = t->Template;
    s.size = TEMPLATE_TABLE_SIZE;
    s.version = TABLES_VERSION;
    strcpy(s.Today, "Fri Dec 31 1999");
    s.TodaysHits = 42;
    s.IntervalHits[5] = 7;
    s.IntervalBytes[2] = 1.5;
    s.Failed404 = 3;

    NameTable* page = add(section(SECTION_TopDocuments), "/index.html");
    page->vxTotalByHits = 5;
    SetIntervalHits(page, 3, 5);
    page->vxTotalBytes = 1234.5;
    add(section(SECTION_TopDocuments), "/about.html")->vxTotalByUsers = 2;

    NameTable* country = add(section(SECTION_TopCountries), "Germany");
    // Two 32-bit server counts in a malloc block. The item holds the pointer from here on, and
    // nothing in this struct frees it directly; cleanup goes through FreeTemplateTables.
    auto* servers = static_cast<uint32_t*>(malloc(2 * sizeof(uint32_t)));
    servers[0] = 3;
    servers[1] = 4;
    country->vxTopNames = servers;
    country->vxTopNamesCount = 2;

    NameTable* bytes = add(section(SECTION_TopBandwidth), "bandwidth");
    auto* values = static_cast<double*>(calloc(32, sizeof(double)));
    // The first and the last of the 32 values are set, so an array cut short or shifted on its way
    // through the file shows up in the comparison.
    values[0] = 10.25;
    values[31] = 2.0;
    bytes->vxTopNames = values;
    bytes->vxTopNamesCount = 32;

    NameTable* engine = add(section(SECTION_TopSearchEngines), "Google");
    // Count and array are passed by address because each new search text makes the array grow. The
    // two texts differ in their last argument, so the stored Sessions values can be told apart.
    CountSearchDetail(&engine->vxTopNamesCount, &engine->vxTopNames, "shoes", 1);
    CountSearchDetail(&engine->vxTopNamesCount, &engine->vxTopNames, "boots", 0);

    // A short entry array, as older files hold them.
    NameTable* browser = add(section(SECTION_TopBrowsers), "Mozilla");
    // Five entries are fewer than the 12 a loaded array has at least, so this item exercises the
    // padding: ExpectSameItem wants max(5, 12) = 12 entries back, with entries 5 to 11 empty.
    auto* entries = static_cast<TopNameTable*>(calloc(5, sizeof(TopNameTable)));
    for (int i = 0; i < 5; ++i) entries[i] = TopNameTable{TOP_NAME_TABLE_SIZE, TABLES_VERSION, 0, {nullptr}};
    entries[1].count = 2;
    // Four bytes hold the two 16-bit item numbers announced by count.
    entries[1].itemNumbers = static_cast<uint16_t*>(malloc(4));
    entries[1].itemNumbers[0] = 9;
    entries[1].itemNumbers[1] = 4;
    browser->vxTopNames = entries;
    browser->vxTopNamesCount = 5;

    // Top Users as an analysis makes it: items without details, between
    // items of other tables in memory.
    SummaryTable& clients = section(SECTION_TopUsers);
    // The item size is chosen while the table is still empty, before the first insert creates an
    // item of that size.
    EXPECT_TRUE(SetTableItemBytes(&clients, kCountItemBytes));
    for (const char* client : {"192.0.2.1", "192.0.2.20", "192.0.2.3"}) {
      NameTable* row = add(clients, client);
      row->vxTotalByHits = 3;
      row->vxTotalBytes = 512.0;
      SetIntervalHits(row, 7, 3);
    }

    // A table kept with a time-out: "a" and "b" expire onto the free list
    // and "c" takes b's place, so a live item lies beyond vxCount.
    SummaryTable& companies = section(SECTION_TopCompanies);
    // The inserts with a time-out go through this owner, which ties them to the tables being
    // filled.
    WebTableOwner owner(t.get());
    for (auto [label, time] : {std::pair{"a.example", 100u}, {"b.example", 200u}, {"c.example", 5000u}})
      ASSERT_NE(InsertTopItemEx(0, nullptr, &owner, &companies, label, nullptr, time, 1800, 4000, 0), 0u);
    // Slot 0 is the table's overflow item, slot 1 the expired "a.example" and slot 2 "c.example"
    // in b's old place. Two items count as live and one as deleted, yet the live c sits at index
    // 2, so a loop that stopped at vxCount would miss it.
    ASSERT_EQ(companies.vxCount, 2u);
    ASSERT_EQ(companies.DeleteCount, 1u);
    ASSERT_STREQ(companies.ItemArray[2]->vxString, "c.example");

    // The visitors live in a table of their own behind TopUsersPtr, apart from the 45 section
    // tables.
    SummaryTable& users = *t->Template.TopUsersPtr;
    NameTable* visitor = add(users, "192.0.2.7");
    // The entry array must exist before AddVisitorTopName or the path steps below can write into
    // it.
    ASSERT_EQ(InitTopNames(t.get(), visitor), 1);
    ASSERT_EQ(AddVisitorTopName(t.get(), visitor, TOPNAME_DOCUMENTS, 1), 1);
    // This one entry holds 4-byte path steps, a kind together with an item number, where the other
    // entries hold 2-byte item numbers.
    auto* path = &static_cast<TopNameTable*>(visitor->vxTopNames)[VISITOR_PATH_ENTRY];
    ASSERT_EQ(AppendPathStep(t.get(), &path->count, &path->pathSteps, 0, PATH_KIND_DOCUMENT), 1);
    ASSERT_EQ(AppendPathStep(t.get(), &path->count, &path->pathSteps, 3, PATH_KIND_FORM), 1);
  }
};

// `details`: whether each table's items have details (TableItemsHaveDetails);
// an item without them compares as one with none.
void ExpectSameItem(const NameTable& want, const NameTable& got, int section, bool visitors, bool wantDetails,
                    bool gotDetails) {
  SCOPED_TRACE(want.vxString ? want.vxString : "(no label)");
  // Items contain pointers, which differ between two equal sets, so both are turned into the
  // common record first. The records start uninitialized and are compared with memcmp, so the
  // conversion has to fill each byte.
  NameTableCommonRecord a, b;
  ItemToCommonRecord(want, &a, wantDetails);
  ItemToCommonRecord(got, &b, gotDetails);
  EXPECT_EQ(memcmp(&a, &b, sizeof a), 0);
  EXPECT_EQ(want.vxBanned, got.vxBanned);
  // Labels are compared when both sides have one. For visitors, a label present on one side alone
  // is accepted; for other tables the check below demands that both or neither have it.
  if (want.vxString && got.vxString) {
    EXPECT_STREQ(want.vxString, got.vxString);
  }
  if (!visitors) {
    EXPECT_EQ(!want.vxString, !got.vxString);
  }
  if (!wantDetails || !want.vxTopNames) {
    // vxTopNames may be looked at only when the loaded table's items have room for details. If
    // they do, an item saved without any must come back with a null pointer.
    if (gotDetails) {
      EXPECT_EQ(got.vxTopNames, nullptr);
    }
    return;
  }
  ASSERT_NE(got.vxTopNames, nullptr);
  if (section == SECTION_TopCountries) {
    ASSERT_EQ(got.vxTopNamesCount, want.vxTopNamesCount);
    EXPECT_EQ(memcmp(want.vxTopNames, got.vxTopNames, want.vxTopNamesCount * 4), 0);
  } else if (section == SECTION_TopBandwidth) {
    ASSERT_EQ(got.vxTopNamesCount, want.vxTopNamesCount);
    EXPECT_EQ(memcmp(want.vxTopNames, got.vxTopNames, want.vxTopNamesCount * 8), 0);
  } else if (section == SECTION_TopSearchEngines) {
    ASSERT_EQ(got.vxTopNamesCount, want.vxTopNamesCount);
    // The array holds pointers to separately stored texts, so the contents are compared one by
    // one; the raw pointers would differ even for equal data.
    auto** a = static_cast<SearchDetail**>(want.vxTopNames);
    auto** b = static_cast<SearchDetail**>(got.vxTopNames);
    for (uint32_t i = 0; i < want.vxTopNamesCount; ++i) {
      EXPECT_STREQ(a[i]->Text, b[i]->Text);
      EXPECT_EQ(a[i]->Hits, b[i]->Hits);
      EXPECT_EQ(a[i]->Sessions, b[i]->Sessions);
    }
  } else {
    // Entry arrays come back with at least 12 entries.
    ASSERT_EQ(got.vxTopNamesCount, std::max<uint32_t>(want.vxTopNamesCount, 12));
    auto* a = static_cast<TopNameTable*>(want.vxTopNames);
    auto* b = static_cast<TopNameTable*>(got.vxTopNames);
    for (uint32_t i = 0; i < got.vxTopNamesCount; ++i) {
      // Size and version are required of the padded entries too, so a loaded array can be used up
      // to its full length.
      EXPECT_EQ(b[i].size, 14u);
      EXPECT_EQ(b[i].version, 769u);
      // An entry beyond the saved array is expected to be empty, and a[i] must not be read there.
      uint16_t count = i < want.vxTopNamesCount ? a[i].count : 0;
      ASSERT_EQ(b[i].count, count) << "entry " << i;
      // Two path steps are compared over 8 bytes, two item numbers over 4. With the wrong width,
      // half of the path would go unchecked.
      size_t width = i == VISITOR_PATH_ENTRY ? 4 : 2;
      // An empty entry may have a null values pointer, so memcmp is kept away from it.
      if (count) {
        EXPECT_EQ(memcmp(a[i].values, b[i].values, count * width), 0) << "entry " << i;
      }
    }
  }
}

void ExpectSameTable(const SummaryTable& want, const SummaryTable& got, int section, bool visitors) {
  SCOPED_TRACE("section " + std::to_string(section));
  // Fields from ChunkSize on are left out of the byte comparison. The capacity may differ between
  // a grown table and a loaded one, and is checked below only for being large enough.
  EXPECT_EQ(memcmp(&want, &got, offsetof(SummaryTable, ChunkSize)), 0);
  // Live and deleted items together give the number of occupied slots. For the companies of fill()
  // that is 2 + 1 = 3, which brings the live item in slot 2 into the comparison.
  uint32_t used = want.vxCount + want.DeleteCount;
  if (!used) {
    EXPECT_EQ(got.ItemArray, nullptr);
    EXPECT_EQ(got.SortIndex, nullptr);
    return;
  }
  ASSERT_GE(got.ChunkSize, used);
  UpdateSortIndex(&want);  // the in-memory order is written out lazily
  // The order has one 4-byte number per live item and none for deleted ones, so its length is
  // vxCount and not used.
  EXPECT_EQ(memcmp(want.SortIndex, got.SortIndex, want.vxCount * 4), 0);
  for (uint32_t i = 0; i < used; ++i)
    ExpectSameItem(*want.ItemArray[i], *got.ItemArray[i], section, visitors, TableItemsHaveDetails(&want),
                   TableItemsHaveDetails(&got));
}

// Compares two whole sets: the fixed part of the template record by its bytes, then the 45
// sections, then the visitors. The count is an ASSERT because the loop after it indexes 45 tables.
void ExpectSameTables(const TemplateTable& want, const TemplateTable& got) {
  EXPECT_EQ(memcmp(&want, &got, TEMPLATE_TABLE_COMMON_BYTES), 0);
  ASSERT_EQ(got.TopTablesCount, 45u);
  for (int i = 0; i < 45; ++i) ExpectSameTable(want.TopTablesPtr[i], got.TopTablesPtr[i], i, false);
  // The 0 stands where a section number goes. Visitors carry entry arrays, so the value passed
  // must not be one of the three sections ExpectSameItem treats specially.
  ExpectSameTable(*want.TopUsersPtr, *got.TopUsersPtr, 0, true);
}

// A day record that counts as having data. CurrentTime 0 means nothing is stored and makes a load
// stop before it looks for the file, so it is set one hour into the day.
MasterRecord StoredDay(uint32_t start) {
  MasterRecord record = MakeDayRecord(start);
  record.CurrentTime = start + 3600;
  return record;
}

}  // namespace

TEST(Days, NamesAndBoundsInUtc) {
  // t is some moment in a day; start and end are that day's first and last second, and next is the
  // start of the following day. The cases cover a day's last second, a leap year, times beyond the
  // signed 32-bit range and time 0.
  struct Case {
    uint32_t t, start, end, next;
    const char* name;
  } cases[] = {
      {k19991231, k19991231, k19991231 + kDay - 1, k19991231 + kDay, "386bf200.dat"},
      {k19991231 + 86399, k19991231, k19991231 + kDay - 1, k19991231 + kDay, "386bf200.dat"},
      {951696000 + 43200, 951696000, 951782399, 951782400, "38b9ba80.dat"},      // 2000-02-28 -> 29
      {4107456000u + 1, 4107456000u, 4107542399u, 4107542400u, "f4d2ce00.dat"},  // 2100-02-28 -> 03-01
      {0, 0, 86399, 86400, "00000000.dat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MasterRecord r = MakeDayRecord(c.t);
    EXPECT_EQ(r.StartTime, c.start);
    EXPECT_EQ(r.EndTime, c.end);
    EXPECT_EQ(NextDayStart(c.t), c.next);
    EXPECT_STREQ(r.FileName, c.name);
    EXPECT_TRUE(IsOwnIntervalName(r));
  }
  MasterRecord foreign = MakeDayRecord(k19991231);
  // The times in the record stay right and just the name gains a path, so it is the name that gets
  // the record turned down. Deleting a database depends on this, to stay inside its own folder.
  strcpy(foreign.FileName, "..\\386bf200.dat");
  EXPECT_FALSE(IsOwnIntervalName(foreign));
}

TEST(Days, FoldersOfAProfile) {
  AnalysisProfile* profile = AnalysisProfile_New();
  // Without a repository, the text from the path's last dot on becomes ".dat", even when that dot
  // is in a folder name: "C:\v\p.x\name" gives "C:\v\p.dat". A path with no dot, or with nothing
  // before it, stays as it is. With a repository the path plays no part. The index picks the
  // subfolder, from 0 for daily to 4 for yearly.
  struct Case {
    const char* repository;
    const char* path;
    WORD index;
    const char* base;
    const char* interval;
  } cases[] = {
      {"", "C:\\v\\datfiles\\0a1b2c3d.wlp", 0, "C:\\v\\datfiles\\0a1b2c3d.dat", "C:\\v\\datfiles\\0a1b2c3d.dat\\daily"},
      {"", "C:\\v\\p.x\\name", 3, "C:\\v\\p.dat", "C:\\v\\p.dat\\quartrly"},
      {"", "noextension", 4, "noextension", "noextension\\yearly"},
      {"", ".wlp", 1, ".wlp", ".wlp\\weekly"},
      {"D:\\shared", "C:\\v\\a.wlp", 2, "D:\\shared", "D:\\shared\\monthly"},
  };
  for (const Case& c : cases) {
    strcpy(profile->BrisklaneRepository, c.repository);
    char base[MAX_PATH], interval[MAX_PATH];
    ConvertCyberFileToRealTimeDir(profile, c.path, base, interval, c.index);
    EXPECT_STREQ(base, c.base);
    EXPECT_STREQ(interval, c.interval);
  }
  AnalysisProfile_Free(profile);
}

TEST(Master, LaidOutByteForByte) {
  Database db;
  // From the middle of 1999-12-31 to two days later: three days.
  ASSERT_NE(db.open(k19991231 + 43200, k19991231 + 43200 + 2 * kDay), nullptr);
  std::string bytes = db.master();
  // Start and end both lie at noon, yet each day touched gets a whole record: 448 + 3 * 64 = 640
  // bytes.
  ASSERT_EQ(bytes.size(), 448u + 3 * 64);
  EXPECT_EQ(At<uint32_t>(bytes, 0), 4u);
  EXPECT_EQ(bytes.substr(4, 444), std::string(444, '\0'));
  for (uint32_t n = 0; n < 3; ++n) {
    size_t at = 448 + 64 * n;
    uint32_t start = k19991231 + n * kDay;
    char name[20] = {};
    snprintf(name, sizeof name, "%08x.dat", start);
    // The name field is 20 bytes wide, 12 for the name and 8 of zeros. Comparing the full width
    // catches stray bytes after the terminator.
    EXPECT_EQ(bytes.substr(at, 20), std::string(name, 20));
    EXPECT_EQ(At<uint32_t>(bytes, at + 20), start);
    EXPECT_EQ(At<uint32_t>(bytes, at + 24), start + kDay - 1);
    // CurrentTime: a new day has no data yet.
    EXPECT_EQ(At<uint32_t>(bytes, at + 28), 0u);
    EXPECT_EQ(bytes.substr(at + 32, 32), std::string(32, '\0'));
  }
  // Checks the name against a literal as well, independent of the snprintf pattern used in the
  // loop.
  EXPECT_EQ(bytes.substr(448, 12), "386bf200.dat");
}

TEST(Master, GrowsAtBothEndsKeepingWhatItHolds) {
  Database db;
  MasterDB* handle = db.open(k19991231, k19991231 + 10);
  ASSERT_NE(handle, nullptr);
  MasterRecord day;
  // Leaves the position on the record it found, so the WriteRecord below replaces that same day
  // instead of the one after it.
  ASSERT_EQ(MasterDB_FindUpdateRecord(handle, ToStoredTime(db.profile->tLogStart), &day), 1);
  day.CurrentTime = k19991231 + 500;
  ASSERT_EQ(MasterDB_WriteRecord(handle, &day), 1);
  MasterDB_Close(handle);

  // Asks for two days before and one day after the stored one, at odd seconds, which the day
  // boundaries must absorb.
  ASSERT_NE(db.open(k19991231 - 2 * kDay + 5, k19991231 + kDay + 5), nullptr);
  MasterDB_CloseCurrent();
  std::vector<MasterRecord> records = db.records();
  ASSERT_EQ(records.size(), 4u);
  // n - 2 wraps for n below 2, but unsigned arithmetic brings the sum back: n = 0 gives the start
  // two days before 1999-12-31. The day that was record 0 is now record 2 and must have kept its
  // CurrentTime.
  for (uint32_t n = 0; n < 4; ++n) EXPECT_EQ(records[n].StartTime, k19991231 + (n - 2) * kDay);
  EXPECT_EQ(records[2].CurrentTime, k19991231 + 500u);
  EXPECT_EQ(records[0].CurrentTime, 0u);
  EXPECT_EQ(At<uint32_t>(db.master(), 0), 4u);
}

TEST(Master, WithoutAWholeFirstRecordIsBuiltAnew) {
  Database db;
  ASSERT_NE(db.open(k19991231, k19991231 + 3 * kDay), nullptr);
  MasterDB_CloseCurrent();
  // Keeps the header and 63 of the 64 bytes of the first record. With no whole record there is no
  // stored range to widen, so the next open creates just the day it asks for, one record instead
  // of the earlier four.
  db.dir.write("db\\daily\\master.dat", db.master().substr(0, 448 + 63));
  ASSERT_NE(db.open(k19991231 + kDay, k19991231 + kDay + 1), nullptr);
  MasterDB_CloseCurrent();
  std::vector<MasterRecord> records = db.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].StartTime, k19991231 + kDay);
}

TEST(Master, AFailedWideningLeavesTheOldFile) {
  Database db;
  ASSERT_NE(db.open(k19991231, k19991231 + 1), nullptr);
  MasterDB_CloseCurrent();
  std::string before = db.master();
  std::string path = db.dir.file("db\\daily\\master.dat");
  // Another program holds the file without letting it be replaced.
  HANDLE reader = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  // The reader shares the file for reading alone, so it can be neither written nor replaced. The
  // call has to report 0 and leave the file's bytes untouched.
  EXPECT_EQ(MasterDB_EnsureRange(path.c_str(), k19991231, k19991231 + 5 * kDay), 0);
  CloseHandle(reader);
  EXPECT_EQ(db.master(), before);
  // Succeeds once the reader is gone. The range includes both ends, so a start and an end five
  // days apart give six records.
  EXPECT_EQ(MasterDB_EnsureRange(path.c_str(), k19991231, k19991231 + 5 * kDay), 1);
  EXPECT_EQ(db.records().size(), 6u);
}

TEST(Master, FindsTheFirstDayThatTakesData) {
  Database db;
  MasterDB* handle = db.open(k19991231, k19991231 + 2 * kDay);
  ASSERT_NE(handle, nullptr);
  // Day 0 complete, day 1 before the logs start, day 2 open.
  MasterRecord r;
  ASSERT_EQ(MasterDB_ReadRecord(handle, &r), 1);
  // A day counts as complete when CurrentTime lies past EndTime, not when it equals it.
  r.CurrentTime = r.EndTime + 1;
  // Goes back to the record just read and replaces it. WriteRecord would write at the current
  // position, which reading has already moved to the next day.
  ASSERT_EQ(MasterDB_RewriteRecord(handle, &r), 1);
  // Ten seconds into day 2, so day 1 ends before the logs begin and is passed over although it is
  // empty.
  db.profile->tLogStart = k19991231 + 2 * kDay + 10;
  // The search runs forward from the current position, so it is put back to the first record
  // before each try.
  MasterDB_SeekRecord(handle, 0);
  ASSERT_EQ(MasterDB_FindUpdateRecord(handle, ToStoredTime(db.profile->tLogStart), &r), 1);
  EXPECT_EQ(r.StartTime, k19991231 + 2 * kDay);
  r.CurrentTime = r.EndTime;
  ASSERT_EQ(MasterDB_WriteRecord(handle, &r), 1);
  // Still open at EndTime; complete only after it.
  MasterDB_SeekRecord(handle, 0);
  ASSERT_EQ(MasterDB_FindUpdateRecord(handle, ToStoredTime(db.profile->tLogStart), &r), 1);
  EXPECT_EQ(r.CurrentTime, r.EndTime);
  r.CurrentTime = r.EndTime + 1;
  ASSERT_EQ(MasterDB_WriteRecord(handle, &r), 1);
  MasterDB_SeekRecord(handle, 0);
  // With day 0 and day 2 complete and day 1 too early, no day takes data and the search returns 0.
  EXPECT_EQ(MasterDB_FindUpdateRecord(handle, ToStoredTime(db.profile->tLogStart), &r), 0);
}

// Records are served from what the opening read; every write still lands
// at its own place in the file at once, and never in the header.
TEST(Master, WritesLandAtTheirRecordsWhileOpen) {
  Database db;
  MasterDB* handle = db.open(k19991231, k19991231 + 2 * kDay);
  ASSERT_NE(handle, nullptr);
  std::string header = db.master().substr(0, 448);
  MasterRecord r;
  MasterDB_SeekRecord(handle, 2);
  ASSERT_EQ(MasterDB_ReadRecord(handle, &r), 1);
  r.CurrentTime = r.StartTime + 7;
  ASSERT_EQ(MasterDB_RewriteRecord(handle, &r), 1);
  // Read from disk while the handle is still open: record 2 begins at 448 + 128 = 576, and its
  // CurrentTime is 28 bytes further on, at 604.
  EXPECT_EQ(At<uint32_t>(db.master(), 448 + 2 * 64 + 28), r.StartTime + 7);
  EXPECT_EQ(MasterDB_ReadRecord(handle, &r), 0);  // past the last day

  MasterDB_SeekRecord(handle, 0);
  // Stepping back from the first record stays there. If the position went below 0, the write
  // further down would land in the header, which is compared with its earlier bytes at the end.
  MasterDB_StepBack(handle);
  ASSERT_EQ(MasterDB_ReadRecord(handle, &r), 1);
  EXPECT_EQ(r.StartTime, k19991231);
  r.CurrentTime = r.StartTime + 3;
  MasterDB_SeekRecord(handle, 0);
  MasterDB_StepBack(handle);
  ASSERT_EQ(MasterDB_WriteRecord(handle, &r), 1);
  MasterDB_Close(handle);
  EXPECT_EQ(db.master().substr(0, 448), header);
  std::vector<MasterRecord> records = db.records();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].CurrentTime, k19991231 + 3);
  EXPECT_EQ(records[2].CurrentTime, k19991231 + 2 * kDay + 7);
}

TEST(Master, TimeSpanOfTheStoredDays) {
  Database db;
  db.profile->tLogStart = k19991231;
  db.profile->tLogEnd = k19991231 + 2 * kDay;
  MasterDB* handle = db.open(k19991231, k19991231 + 2 * kDay);
  MasterRecord r;
  MasterDB_SeekRecord(handle, 1);
  ASSERT_EQ(MasterDB_ReadRecord(handle, &r), 1);
  // Day 1 alone receives data, so the span must run from the start of day 1 to its CurrentTime,
  // not over the three days of the log range.
  r.CurrentTime = r.StartTime + 100;
  ASSERT_EQ(MasterDB_RewriteRecord(handle, &r), 1);
  MasterDB_Close(handle);
  GetDatabaseTimeSpan(db.profile);
  EXPECT_EQ(db.profile->tDatabaseStart, k19991231 + kDay);
  EXPECT_EQ(db.profile->tDatabaseEnd, k19991231 + kDay + 100);

  MasterRecord complete = MakeDayRecord(k19991231 + 2 * kDay);
  // For a complete day CurrentTime is one second past the day, so the span has to end at EndTime
  // instead. Adding the day moves the end and leaves the earlier start alone.
  complete.CurrentTime = complete.EndTime + 1;
  UpdateDatabaseTimeSpan(db.profile, &complete);
  EXPECT_EQ(db.profile->tDatabaseStart, k19991231 + kDay);
  EXPECT_EQ(db.profile->tDatabaseEnd, complete.EndTime);
}

TEST(Interval, WrittenAndReadBack) {
  Database db;
  MasterDB* handle = db.open(k19991231, k19991231 + 1);
  ASSERT_NE(handle, nullptr);
  MasterRecord day = StoredDay(k19991231);
  {
    Tables saved;
    saved.fill();
    ASSERT_EQ(SaveIntervalData(&day, handle, saved.t.get()), kIntervalSaved);
    // The save consumes the tables.
    EXPECT_EQ(saved.t->Template.TopTablesPtr, nullptr);
    EXPECT_EQ(saved.t->Template.TopUsersPtr, nullptr);
  }
  std::string file = db.dir.read(db.day("386bf200.dat"));
  ASSERT_GT(file.size(), 512u + 1840);
  // The first four bytes hold the offset of the 1840-byte template record, which is the last thing
  // in the file.
  EXPECT_EQ(At<uint32_t>(file, 0), file.size() - 1840);
  EXPECT_EQ(file.substr(4, 508), std::string(508, '\0'));
  // An empty table is stored with both pointers 0.
  uint32_t tables = At<uint32_t>(file, file.size() - 8);
  size_t spiders = tables + 60 * SECTION_TopSpiders;
  EXPECT_EQ(At<uint32_t>(file, spiders + 52), 0u);
  EXPECT_EQ(At<uint32_t>(file, spiders + 56), 0u);

  Tables expected;
  expected.fill();
  Tables loaded;
  RunContext run;  // the loading run's: a day serves every section
  loaded.t->Run = &run;
  ASSERT_EQ(LoadIntervalFile(&day, handle, loaded.t.get()), kIntervalLoaded);
  ExpectSameTables(expected.t->Template, loaded.t->Template);
  EXPECT_EQ(loaded.section(SECTION_TopSpiders).ItemArray, nullptr);
  // The run starts with its own selection, and loading a day must switch each section on.
  for (const ReportSection& s : run.sections) EXPECT_EQ(s.Selected, 1u) << s.Name;
}

// A table larger than the writer's buffer: its records span many batches
// and its sort index goes to the file in one piece.
TEST(Interval, LargeTablesWrittenAndReadBack) {
  Database db;
  MasterDB* handle = db.open(k19991231, k19991231 + 1);
  ASSERT_NE(handle, nullptr);
  MasterRecord day = StoredDay(k19991231);
  auto fill = [](Tables& tables) {
    tables.fill();
    SummaryTable& pages = tables.section(SECTION_TopDocuments);
    char label[32];
    for (uint32_t i = 0; i < 20000; ++i) {
      // 7919 shares no factor with 20000, so the products modulo 20000 hit each number once: 7919,
      // 15838, 3757 and so on. That gives 20000 different labels in scattered order, which makes
      // the sort index differ from the item order. The largest product, about 158 million, fits in
      // 32 bits.
      snprintf(label, sizeof label, "/p/%u.html", (i * 7919u) % 20000u);
      tables.add(pages, label)->vxTotalByHits = i;
    }
  };
  {
    Tables saved;
    fill(saved);
    ASSERT_EQ(SaveIntervalData(&day, handle, saved.t.get()), kIntervalSaved);
  }
  Tables expected;
  fill(expected);
  Tables loaded;
  RunContext run;
  loaded.t->Run = &run;
  ASSERT_EQ(LoadIntervalFile(&day, handle, loaded.t.get()), kIntervalLoaded);
  ExpectSameTables(expected.t->Template, loaded.t->Template);
}

// Freeing a day's big tables still lets the host in now and then, so its
// window stays responsive; a stop answer changes nothing, the tables go.
int g_idleCalls = 0;
// Counts the calls with percent -1, the ones that just let the host run, and answers 7, a request
// to stop, to show that freeing carries on regardless.
int WINAPI CountIdle(void*, const char*, long, int percent, long) {
  if (percent == -1) ++g_idleCalls;
  return 7;
}

TEST(Interval, FreeingLargeTablesLetsTheHostIn) {
  Tables tables;
  SummaryTable& pages = tables.section(SECTION_TopDocuments);
  char label[32];
  for (uint32_t i = 0; i < 20000; ++i) {
    snprintf(label, sizeof label, "/p/%u.html", i);
    tables.add(pages, label);
  }
  g_idleCalls = 0;
  ProgressHub_InstallRealtime(CountIdle);
  FreeTemplateTables(&tables.t->Template);
  // Callbacks and the stop request are global. Both are cleared before the checks, so neither the
  // destructor of tables nor a later test meets them.
  Engine_Callbacks() = EngineCallbacks{};
  ProgressHub_ClearStop();
  EXPECT_GT(g_idleCalls, 0);
  EXPECT_EQ(tables.t->Template.TopTablesPtr, nullptr);
  EXPECT_EQ(tables.t->Template.TopUsersPtr, nullptr);
}

TEST(Interval, EmptyDaysLoadAsEmptyTables) {
  Database db;
  MasterDB* handle = db.open(k19991231, k19991231 + 1);
  MasterRecord day = StoredDay(k19991231);
  {
    Tables saved;
    saved.fill();
    ASSERT_EQ(SaveIntervalData(&day, handle, saved.t.get()), kIntervalSaved);
  }
  Tables tables;
  // Filled beforehand, so the zero counts below show that the old contents were really cleared.
  tables.fill();
  // CurrentTime 0: nothing stored, whatever the folder holds.
  day.CurrentTime = 0;
  // The file saved above is still there; the zero CurrentTime alone decides. LoadIntervalFile
  // reports this as its own result, and LoadIntervalOrInit turns it into empty tables and success.
  EXPECT_EQ(LoadIntervalFile(&day, handle, tables.t.get()), kIntervalNothingStored);
  ASSERT_EQ(LoadIntervalOrInit(&day, handle, tables.t.get()), 1);
  for (int i = 0; i < 45; ++i) EXPECT_EQ(tables.section(i).vxCount, 0u);
  EXPECT_EQ(tables.t->Template.TopUsersPtr->vxCount, 0u);
  // No file for the day.
  MasterRecord missing = StoredDay(k19991231 + kDay);
  // A day with a CurrentTime but no file gives a different result from a day with nothing stored.
  // LoadIntervalOrInit accepts both.
  EXPECT_EQ(LoadIntervalFile(&missing, handle, tables.t.get()), kIntervalNoFile);
  EXPECT_EQ(LoadIntervalOrInit(&missing, handle, tables.t.get()), 1);
}

TEST(Interval, OlderFilesGiveTheirBandwidthToTheFirstItem) {
  Database db;
  MasterDB* handle = db.open(k19991231, k19991231 + 1);
  MasterRecord day = StoredDay(k19991231);
  {
    Tables saved;
    saved.fill();
    ASSERT_EQ(SaveIntervalData(&day, handle, saved.t.get()), kIntervalSaved);
  }
  std::string file = db.dir.read(db.day("386bf200.dat"));
  uint32_t record = At<uint32_t>(file, 0);
  // The version field follows the 4-byte size in the template record. 768 is one below the 769 of
  // current tables and selects the older reading.
  Put<uint32_t>(file, record + 4, 768);
  // The older form has 32 doubles inside the template record itself, from offset 1272. The values
  // 0.5 to 31.5 differ from the 10.25 and 2.0 stored with the bandwidth item, so the result shows
  // which source was used.
  for (int i = 0; i < 32; ++i) Put<double>(file, record + 1272 + 8 * i, i + 0.5);
  db.dir.write(db.day("386bf200.dat"), file);

  Tables loaded;
  ASSERT_EQ(LoadIntervalFile(&day, handle, loaded.t.get()), kIntervalLoaded);
  NameTable* first = loaded.section(SECTION_TopBandwidth).ItemArray[0];
  ASSERT_EQ(first->vxTopNamesCount, 32u);
  auto* values = static_cast<double*>(first->vxTopNames);
  EXPECT_EQ(values[0], 0.5);
  EXPECT_EQ(values[31], 31.5);
  // The item's own label "bandwidth" is gone as well: the loader gives the first item an empty
  // one.
  EXPECT_STREQ(first->vxString, "");
}

TEST(Interval, AFailedSaveKeepsTheOldFile) {
  Database db;
  MasterDB* handle = db.open(k19991231, k19991231 + 1);
  MasterRecord day = StoredDay(k19991231);
  {
    Tables saved;
    saved.fill();
    ASSERT_EQ(SaveIntervalData(&day, handle, saved.t.get()), kIntervalSaved);
  }
  std::string before = db.dir.read(db.day("386bf200.dat"));
  // Sharing for reading alone lets the test read the file but stops the save from putting a new
  // one in its place.
  HANDLE holder = CreateFileA(db.dir.file(db.day("386bf200.dat")).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  ErrorCapture errors;
  Tables tables;
  EXPECT_EQ(SaveIntervalData(&day, handle, tables.t.get()), kIntervalFileError);
  CloseHandle(holder);
  EXPECT_EQ(db.dir.read(db.day("386bf200.dat")), before);
  // Exactly one error is reported, by number and without text, so CaptureError stores both
  // numbers.
  EXPECT_EQ(g_errors, std::vector<std::string>{"5675|5675"});
  // Nothing of ours is left behind.
  WIN32_FIND_DATAA found;
  // FindFirstFile returns INVALID_HANDLE_VALUE when nothing matches, so this value means that no
  // temporary file remains.
  HANDLE search = FindFirstFileA(db.dir.file("db\\daily\\*.tmp").c_str(), &found);
  EXPECT_EQ(search, INVALID_HANDLE_VALUE);
  if (search != INVALID_HANDLE_VALUE) FindClose(search);
}

// A good interval file, broken at a known place, is refused with the read
// error and leaves the tables as they were.
TEST(Interval, DamagedFilesAreReadErrors) {
  Database db;
  MasterDB* handle = db.open(k19991231, k19991231 + 1);
  MasterRecord day = StoredDay(k19991231);
  {
    Tables saved;
    saved.fill();
    ASSERT_EQ(SaveIntervalData(&day, handle, saved.t.get()), kIntervalSaved);
  }
  const std::string good = db.dir.read(db.day("386bf200.dat"));
  const uint32_t size = static_cast<uint32_t>(good.size());
  // The positions to damage are found by following the offsets in the good file itself, so they
  // stay right when the contents of fill() change.
  const uint32_t record = At<uint32_t>(good, 0);
  const uint32_t sections = At<uint32_t>(good, record + 1832);
  const uint32_t users = At<uint32_t>(good, record + 1836);
  auto table = [&](int i) { return sections + 60 * i; };
  const uint32_t documents = At<uint32_t>(good, table(SECTION_TopDocuments) + 52);
  const uint32_t documentOrder = At<uint32_t>(good, table(SECTION_TopDocuments) + 56);
  const uint32_t country = At<uint32_t>(good, table(SECTION_TopCountries) + 52);
  const uint32_t visitor = At<uint32_t>(good, users + 52);
  // An item record has the count of its details at 336 and their offset at 340.
  const uint32_t visitorEntries = At<uint32_t>(good, visitor + 340);

  struct Case {
    const char* name;
    // Works on a fresh copy of the good file. The values sit at the edges of what a reader must
    // check: a deleted count of 0xFFFFFFFF added to two items wraps to 1 and would look harmless,
    // and server counts at size - 4 have room for one of their two values. An empty file is the
    // exception, being nothing stored and not an error.
    std::function<void(std::string&)> damage;
    int expected;
  } cases[] = {
      {"empty file", [](std::string& f) { f.clear(); }, kIntervalNothingStored},
      {"header only", [](std::string& f) { f.resize(512); }, kIntervalReadError},
      {"short by one byte", [](std::string& f) { f.pop_back(); }, kIntervalReadError},
      {"cut in half", [&](std::string& f) { f.resize(size / 2); }, kIntervalReadError},
      {"template offset past the end", [&](std::string& f) { Put<uint32_t>(f, 0, size); }, kIntervalReadError},
      {"template offset into the header", [](std::string& f) { Put<uint32_t>(f, 0, 4); }, kIntervalReadError},
      {"template offset bit 30 set", [&](std::string& f) { Put<uint32_t>(f, 0, record | 0x40000000); },
       kIntervalReadError},
      {"section tables past the end", [&](std::string& f) { Put<uint32_t>(f, record + 1832, size - 100); },
       kIntervalReadError},
      {"46 section tables", [&](std::string& f) { Put<uint32_t>(f, record + 1828, 46); }, kIntervalReadError},
      {"top-users table past the end", [&](std::string& f) { Put<uint32_t>(f, record + 1836, size - 30); },
       kIntervalReadError},
      {"item count beyond the file",
       [&](std::string& f) { Put<uint32_t>(f, table(SECTION_TopDocuments) + 12, 0x01000000); }, kIntervalReadError},
      {"deleted count wraps the item count",
       [&](std::string& f) { Put<uint32_t>(f, table(SECTION_TopDocuments) + 16, 0xFFFFFFFF); }, kIntervalReadError},
      {"items without an item array",
       [&](std::string& f) { Put<uint32_t>(f, table(SECTION_TopDocuments) + 52, 0); }, kIntervalReadError},
      {"date list head out of range",
       [&](std::string& f) { Put<int32_t>(f, table(SECTION_TopDocuments) + 24, 500); }, kIntervalReadError},
      {"sort index names a missing item", [&](std::string& f) { Put<uint32_t>(f, documentOrder, 999); },
       kIntervalReadError},
      {"bit flip in an item's next link", [&](std::string& f) { f[documents + 24 + 2] ^= 0x10; },
       kIntervalReadError},
      {"label at the end of the file", [&](std::string& f) { Put<uint32_t>(f, documents + 332, size); },
       kIntervalReadError},
      {"server counts past the end", [&](std::string& f) { Put<uint32_t>(f, country + 340, size - 4); },
       kIntervalReadError},
      {"entry array past the end", [&](std::string& f) { Put<uint32_t>(f, visitor + 336, 0x10000); },
       kIntervalReadError},
      {"entry values past the end",
       [&](std::string& f) { Put<uint32_t>(f, visitorEntries + 14 * 0 + 10, size - 1); }, kIntervalReadError},
  };
  auto loadEach = [&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      std::string file = good;
      c.damage(file);
      db.dir.write(db.day("386bf200.dat"), file);
      Tables tables;
      // A marker value, and below it the address of the tables. Both must survive a refused file,
      // which shows that nothing is put into the caller's tables before the whole file has been
      // accepted.
      tables.t->Template.TodaysHits = 77;
      SummaryTable* before = tables.t->Template.TopTablesPtr;
      EXPECT_EQ(LoadIntervalFile(&day, handle, tables.t.get()), c.expected);
      EXPECT_EQ(tables.t->Template.TodaysHits, 77u);
      EXPECT_EQ(tables.t->Template.TopTablesPtr, before);
    }
    // The good file still loads.
    db.dir.write(db.day("386bf200.dat"), good);
    Tables tables;
    EXPECT_EQ(LoadIntervalFile(&day, handle, tables.t.get()), kIntervalLoaded);
  };
  loadEach();
  // Again with the image kept from day to day, the whole file read first:
  // a shorter file must not see the rest of the larger one's bytes.
  SCOPED_TRACE("kept image");
  // Images are kept for as long as this object lives. The second pass below therefore starts with
  // an image already there, which the first one may not.
  KeepDayImages keep;
  loadEach();
  loadEach();
}

TEST(Delete, RemovesOnlyTheDatabasesOwnFiles) {
  Database db;
  db.profile->tLogStart = k19991231;
  db.profile->tLogEnd = k19991231 + kDay;
  MasterDB* handle = db.open(k19991231, k19991231 + kDay);
  {
    Tables tables;
    MasterRecord day = StoredDay(k19991231);
    ASSERT_EQ(SaveIntervalData(&day, handle, tables.t.get()), kIntervalSaved);
  }
  MasterDB_Close(handle);
  // A damaged record (of the day without a file) naming a file outside the
  // folder.
  std::string master = db.master();
  // Overwrites the 12 characters of the second record's name: 11 for the path and one for the
  // terminator. Seen from db\daily, it points to db\keep.dat.
  memcpy(&master[448 + 64], "..\\keep.dat\0", 12);
  db.dir.write("db\\daily\\master.dat", master);
  db.dir.write("db\\keep.dat", "other");

  RIR_DeleteRealtimeDatabase(db.profile);
  // The day file, the master file and the emptied daily folder go. The file named by the damaged
  // record must stay, since its name is not the one its start time gives.
  EXPECT_FALSE(db.dir.exists(db.day("386bf200.dat")));
  EXPECT_FALSE(db.dir.exists("db\\daily\\master.dat"));
  EXPECT_FALSE(db.dir.exists("db\\daily"));
  EXPECT_TRUE(db.dir.exists("db\\keep.dat"));
  EXPECT_TRUE(db.dir.exists("db"));  // not empty, so it stays
  EXPECT_EQ(MasterDB_Current(), nullptr);
}

TEST(Exports, BindByName) {
  // The altered search path makes Windows look for the DLL's own dependencies in the DLL's folder
  // instead of the test program's. It needs a full path to work.
  HMODULE engine = LoadLibraryExA(vxtest::product_file("Quillan.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  ASSERT_NE(engine, nullptr);
  // Callers look these up by plain name, so a decorated export would make GetProcAddress return
  // null.
  for (const char* name : {"ConvertCyberFileToRealTimeDir", "RIR_DeleteRealtimeDatabase"})
    EXPECT_NE(GetProcAddress(engine, name), nullptr) << name;
  FreeLibrary(engine);
}
