// Top-item lists: finding and adding items by label, the sort index, and
// the ageing of items in tables kept with a time-out.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "analysis_tables.h"
#include "analysis_tables_report.h"
#include "report_language.h"
#include "top_lists.h"
#include "top_lists_index.h"

namespace {

const uint32_t kTimeout = 1800;

struct Table {
  SummaryTable t{};
  ~Table() { FreeSummaryTableItems(&t); }
  NameTable* item(uint32_t numberPlusOne) { return t.ItemArray[numberPlusOne - 1]; }
  std::string label(uint32_t numberPlusOne) { return item(numberPlusOne)->vxString; }
  std::vector<std::string> order() {
    std::vector<std::string> labels;
    UpdateSortIndex(&t);
    for (uint32_t i = 0; i < t.vxCount; ++i) labels.push_back(t.ItemArray[t.SortIndex[i]]->vxString);
    return labels;
  }
  // A visitor-style insertion: time-out, no visit closing.
  uint32_t visit(const char* label, uint32_t time, uint32_t topLimit = 0, const char* alt = nullptr,
                 uint32_t* isNew = nullptr) {
    return InsertTopItemEx(0, isNew, nullptr, &t, label, alt, time, kTimeout, 4000, topLimit);
  }
};

void ExpectSorted(Table& table, uint32_t from) {
  auto labels = table.order();
  for (size_t i = from + 1; i < labels.size(); ++i)
    EXPECT_LE(CompareItemLabels(labels[i - 1].c_str(), labels[i].c_str()), 0)
        << labels[i - 1] << " before " << labels[i];
}

TEST(LabelOrder, FirstCharacterSignedThenWholeLabelWithoutCase) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"apple", "APPLE", 0},
      {"apple", "Banana", -1},
      {"Zebra", "apple", 1},
      {"_x", "ax", 1},       // first character folded to upper case: '_' after 'A'
      {"a_", "aa", -1},      // later characters folded to lower case: '_' before 'a'
      {"\xE9t\xE9", "abc", -1},  // a first byte above 127 is negative
      {"a\xE9", "ab", 1},        // later bytes compare unsigned
      {"ab", "abc", -1},
  };
  for (const auto& c : cases) {
    int got = CompareItemLabels(c.a, c.b);
    EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " vs " << c.b;
  }
}

TEST(TopItems, LabelsDifferingOnlyInCaseAreOneItem) {
  Table table;
  uint32_t first = InsertTopItem(&table.t, "/Index.html");
  ASSERT_NE(first, 0u);
  EXPECT_EQ(InsertTopItem(&table.t, "/INDEX.HTML"), first);
  EXPECT_EQ(InsertTopItem(&table.t, "/index.html"), first);
  EXPECT_EQ(table.t.vxCount, 1u);
  EXPECT_EQ(table.label(first), "/Index.html");
  // Without a time-out there is no overflow item and no date list.
  EXPECT_EQ(table.item(first)->vxOverflow, 0u);
  EXPECT_EQ(table.t.DateListHead, -1);
}

// Labels are read eight bytes a step: one that ends on the last byte of a
// page before an unreadable one is still found, as the query and as the
// stored label, in any case.
TEST(TopItems, LabelsEndingAtAPageEdgeAreFoundWithoutReadingPastThem) {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  const size_t page = info.dwPageSize;
  auto* block = static_cast<char*>(VirtualAlloc(nullptr, 2 * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  ASSERT_NE(block, nullptr);
  DWORD old = 0;
  ASSERT_TRUE(VirtualProtect(block + page, page, PAGE_NOACCESS, &old));
  auto atEdge = [&](const std::string& text) {
    char* at = block + page - text.size() - 1;
    memcpy(at, text.c_str(), text.size() + 1);
    return at;
  };
  for (size_t length = 1; length <= 19; ++length) {
    std::string stored(length, 'a'), query(length, 'A');
    stored.back() = 'Q';
    query.back() = 'q';
    Table table;
    uint32_t n = InsertTopItem(&table.t, stored.c_str());
    ASSERT_NE(n, 0u);
    EXPECT_EQ(InsertTopItem(&table.t, atEdge(query)), n) << length;
    // The stored label itself at the edge, found through a fresh index.
    char* own = table.item(n)->vxString;
    table.item(n)->vxString = atEdge(stored);
    UpdateSortIndex(&table.t);
    FreeTopListIndex(&table.t);
    EXPECT_EQ(InsertTopItem(&table.t, query.c_str()), n) << length;
    FreeTopListIndex(&table.t);
    table.item(n)->vxString = own;
  }
  VirtualFree(block, 0, MEM_RELEASE);
}

// Labels of every length class: shorter than a word, whole words, a partial
// last word, and 255 bytes or more. A label differing only in case at any
// byte is the same item; one differing in one byte is not.
TEST(TopItems, LabelsOfAnyLengthMatchWithoutCaseAtEveryByte) {
  for (size_t length : {1u, 7u, 8u, 9u, 15u, 16u, 17u, 24u, 63u, 254u, 255u, 256u, 300u}) {
    std::string stored;
    for (size_t i = 0; i < length; ++i) stored += "abcdefghijklmnopqrstuvwxyz/0"[(i * 7) % 28];
    Table table;
    uint32_t n = InsertTopItem(&table.t, stored.c_str());
    ASSERT_NE(n, 0u);
    for (size_t at : {size_t{0}, length / 2, length - 1}) {
      std::string recased = stored, other = stored;
      if (recased[at] >= 'a' && recased[at] <= 'z') recased[at] ^= 0x20;
      other[at] = other[at] == '~' ? '!' : '~';
      EXPECT_EQ(InsertTopItem(&table.t, recased.c_str()), n) << length << " at " << at;
      uint32_t fresh = InsertTopItem(&table.t, other.c_str());
      EXPECT_NE(fresh, n) << length << " at " << at;
      EXPECT_EQ(InsertTopItem(&table.t, other.c_str()), fresh) << length << " at " << at;
    }
    uint32_t count = table.t.vxCount;
    EXPECT_EQ(InsertTopItem(&table.t, (stored + "x").c_str()), count + 1) << length;
  }
}

// A new item takes a copy of the very text it missed, at every length class
// of the copy, and starts with no counts, also when its memory held items of
// a table freed before (as each real-time day's tables do).
TEST(TopItems, NewItemsCopyTheirLabelAndStartEmptyInReusedMemory) {
  const size_t lengths[] = {0, 1, 3, 4, 7, 8, 9, 15, 16, 17, 31, 32, 33, 254, 255, 256, 300, 600};
  for (int round = 0; round < 2; ++round) {
    Table table;
    for (size_t length : lengths) {
      std::string text;
      for (size_t i = 0; i < length; ++i) text += "Zy/0.9?x"[(i * 5 + length) % 8];
      uint32_t n = InsertTopItem(&table.t, text.c_str());
      ASSERT_NE(n, 0u) << length;
      NameTable* item = table.item(n);
      EXPECT_EQ(std::string(item->vxString), text) << length << " round " << round;
      EXPECT_EQ(item->vxTotalByHits, 0u) << length << " round " << round;
      EXPECT_EQ(item->vxTotalByUsers, 0u);
      EXPECT_EQ(item->vxTotalBytes, 0.0);
      EXPECT_EQ(IntervalHits(item, 3), 0u);
      EXPECT_EQ(item->vxTopNames, nullptr);
      EXPECT_EQ(item->vxTimeOnPages, 0u);
      EXPECT_EQ(item->vxLastPageEntryItem, 0u);
      // What the next table's items must not inherit.
      CountIntervalHitAndUser(item, 3, 1);
      item->vxTotalBytes = 512;
      item->vxTimeOnPages = 9;
      item->vxLastPageEntryItem = 4;
    }
    EXPECT_EQ(table.t.vxCount, std::size(lengths));
  }
}

// Among 30,000 labels of one length some share a hash; those must still be
// told apart by the bytes where they differ, wherever that is.
TEST(TopItems, LabelsSharingAHashStayApart) {
  const uint32_t kLabels = 30000;
  for (size_t length : {20u, 40u, 300u}) {
    for (size_t at : {size_t{0}, length / 2 - 2, length - 4}) {
      Table table;
      std::string label(length, 'q');
      for (uint32_t i = 0; i < kLabels; ++i) {
        for (uint32_t k = 0, v = i; k < 4; ++k, v /= 36) label[at + k] = "0123456789abcdefghijklmnopqrstuvwxyz"[v % 36];
        ASSERT_EQ(InsertTopItem(&table.t, label.c_str()), i + 1) << length << " at " << at;
      }
    }
  }
}

TEST(TopItems, ManyLabelsStaySortedAndFindable) {
  Table table;
  std::vector<std::string> labels;
  for (int i = 0; i < 300; ++i) {
    char text[32];
    snprintf(text, sizeof text, "%c/page%03d", "zAm_b9"[i % 6], (i * 37) % 300);
    labels.push_back(text);
  }
  std::vector<uint32_t> numbers;
  for (const auto& l : labels) numbers.push_back(InsertTopItem(&table.t, l.c_str()));
  EXPECT_EQ(table.t.vxCount, 300u);
  EXPECT_EQ(table.t.ChunkSize, 408u);  // 102, doubled twice
  ExpectSorted(table, 0);
  for (size_t i = 0; i < labels.size(); ++i) {
    EXPECT_EQ(InsertTopItem(&table.t, labels[i].c_str()), numbers[i]) << labels[i];
    uint32_t position = 999;
    ASSERT_EQ(FindItemByName(labels[i].c_str(), &table.t, 0, &position), 1);
    EXPECT_EQ(table.t.SortIndex[position] + 1, numbers[i]);
  }
  uint32_t position = 999;
  EXPECT_EQ(FindItemByName((labels[1] + "a").c_str(), &table.t, 0, &position), 0);
  EXPECT_EQ(table.order()[position - 1], labels[1]);
  EXPECT_EQ(FindItemByName("~", &table.t, 0, &position), 0);
  EXPECT_EQ(position, 300u);
}

// The sort index written for new items, whatever order they came in: each
// list is in label order, around and past the eighth and sixteenth bytes.
TEST(TopItems, NewItemsAreSortedByTheWholeLabel) {
  const std::vector<std::vector<std::string>> orders = {
      {"\x80", "\xE9t\xE9", "", "0", "a_", "aa", "Apple", "b", "_x"},
      {"/docs/v2/Manual1.html", "/docs/v2/manual10.html", "/docs/v2/MANUAL2.html", "/docs/v2/manual_2.html",
       "/docs/v2/manual\xE9"},
      {"abcdefg", "abcdefgh", "ABCDEFGH_", "abcdefgha", "abcdefgi"},
      {"http://www.example.com/", "http://www.example.com/a", "HTTP://WWW.EXAMPLE.COM/B", "http://www.example.de/"},
      {"abcdefgh1234567", "abcdefgh12345678", "ABCDEFGH12345678_", "abcdefgh12345678a", "abcdefgh1234567\xE9",
       "abcdefgh_"},
      {"192.168.100.1", "192.168.100.10", "192.168.100.2", "192.168.20.1", "192.168.3.100"},
  };
  for (const auto& expected : orders) {
    for (int shift = 0; shift < 3; ++shift) {
      Table table;
      // Backwards, then rotated: no insertion order matches the result.
      std::vector<std::string> feed(expected.rbegin(), expected.rend());
      std::rotate(feed.begin(), feed.begin() + shift % feed.size(), feed.end());
      for (const auto& label : feed) ASSERT_NE(InsertTopItem(&table.t, label.c_str()), 0u) << label;
      EXPECT_EQ(table.order(), expected) << "rotated by " << shift;
    }
  }
}

// The same for tables of a day's size, whose new items are first spread
// by their sixteen key bytes and compared only within what those leave
// tied: host addresses that share their first bytes, pages that share far
// more (past the thirty-second byte, in either case), first bytes of every
// kind, and lengths around the eighth, sixteenth and later key bytes; each
// family alone and all in one table.
TEST(TopItems, ManyNewItemsAreSortedByTheWholeLabel) {
  const std::vector<std::string (*)(int)> families = {
      [](int i) {
        return "10." + std::to_string(i % 7) + "." + std::to_string(i / 7 % 90) + "." + std::to_string(i * 13 % 256);
      },
      [](int i) { return (i % 3 ? "/docs/v2/manual" : "/DOCS/V2/Manual_") + std::to_string(i) + ".html"; },
      [](int i) { return std::string(1, "a_\xE9Z0~\x80"[i % 7]) + "xYz"[i / 7 % 3] + "page" + std::to_string(i / 21); },
      [](int i) { return std::string(1 + i % 20, "aBc"[i % 3]) + std::to_string(i / 60); },
      [](int i) {
        return std::string(i % 2 ? "http://www.example.com/Shop/ITEMS/" : "http://www.example.com/shop/items/") +
               std::string(i % 11, "xY"[i / 2 % 2]) + std::to_string(i / 3);
      },
      [](int i) { return std::string(10 + i % 40, "dEf"[i / 40 % 3]) + std::to_string(i / 120); },
  };
  std::vector<std::vector<std::string>> feeds;
  std::vector<std::string> all;
  for (auto make : families) {
    std::vector<std::string> labels;
    for (int i = 0; i < 600; ++i) labels.push_back(make(i));
    all.insert(all.end(), labels.begin(), labels.end());
    feeds.push_back(labels);
  }
  feeds.push_back(all);
  for (const auto& feed : feeds) {
    Table table;
    for (const auto& label : feed) ASSERT_NE(InsertTopItem(&table.t, label.c_str()), 0u) << label;
    std::vector<std::string> expected = feed;
    std::sort(expected.begin(), expected.end(),
              [](const std::string& a, const std::string& b) { return CompareItemLabels(a.c_str(), b.c_str()) < 0; });
    EXPECT_EQ(table.order(), expected) << "from " << feed.front();
  }
}

TEST(TopItems, TablesFromOlderFilesGrowByTheirOwnRule) {
  Table table;
  table.t.ChunkSize = 100;
  table.t.ItemArray = static_cast<NameTable**>(calloc(100, sizeof(NameTable*)));
  table.t.SortIndex = static_cast<uint32_t*>(calloc(100, sizeof(uint32_t)));
  InitSummaryTableItems(nullptr, &table.t, 0);
  for (int i = 0; i < 100; ++i) {
    char text[16];
    snprintf(text, sizeof text, "p%03d", i);
    auto* item = static_cast<NameTable*>(calloc(1, sizeof(NameTable)));
    item->vxString = strdup(text);
    table.t.ItemArray[i] = item;
    table.t.SortIndex[i] = i;
  }
  table.t.vxCount = 100;
  ASSERT_EQ(InsertTopItem(&table.t, "q"), 101u);
  EXPECT_EQ(table.t.ChunkSize, 204u);
  EXPECT_EQ(InsertTopItem(&table.t, "p050"), 51u);
}

TEST(TopItems, AlternativeLabelRenamesAndMovesTheItem) {
  Table table;
  uint32_t address = table.visit("192.0.2.7", 1000);
  table.visit("m-visitor", 1000);
  ASSERT_EQ(table.order(), (std::vector<std::string>{"Others", "192.0.2.7", "m-visitor"}));

  uint32_t isNew = 0;
  EXPECT_EQ(table.visit("192.0.2.7", 1010, 0, "zz-cookie", &isNew), address);
  EXPECT_EQ(isNew, 0u);
  EXPECT_EQ(table.label(address), "zz-cookie");
  EXPECT_EQ(table.order(), (std::vector<std::string>{"Others", "m-visitor", "zz-cookie"}));
  // Now found by the alternative label directly, whatever the label.
  EXPECT_EQ(table.visit("192.0.2.99", 1020, 0, "ZZ-COOKIE"), address);
  EXPECT_EQ(table.t.vxCount, 3u);

  // Neither known: created under the alternative label.
  EXPECT_EQ(table.visit("198.51.100.1", 1030, 0, "a-cookie", &isNew), 4u);
  EXPECT_EQ(isNew, 1u);
  EXPECT_EQ(table.order(), (std::vector<std::string>{"Others", "a-cookie", "m-visitor", "zz-cookie"}));
}

TEST(TopItems, OverflowItemIsNeverFound) {
  Table table;
  ASSERT_EQ(table.visit("a", 100), 2u);
  NameTable* overflow = table.t.ItemArray[0];
  EXPECT_EQ(overflow->vxOverflow, 1u);
  EXPECT_EQ(overflow->vxLastDateTime, 0xFFFFFFFFu);
  EXPECT_STREQ(overflow->vxString, "Others");

  uint32_t others = table.visit("others", 100);
  EXPECT_NE(others, 1u);
  EXPECT_EQ(table.t.SortIndex[0], 0u);
  EXPECT_EQ(InsertTopItemFrom(&table.t, "Others", 0), others);
  ExpectSorted(table, 1);
}

TEST(TopItems, OverflowItemTakesTheReportLanguageText) {
  ReportLanguage language{};
  char others[] = "Autres";
  language.genericTexts[2] = others;
  AnalysisTables tables{};
  tables.Language = &language;
  Table table;
  WebTableOwner owner(&tables);
  ASSERT_EQ(InsertTopItemEx(0, nullptr, &owner, &table.t, "a", nullptr, 100, kTimeout, 0, 0), 2u);
  EXPECT_STREQ(table.t.ItemArray[0]->vxString, "Autres");
  EXPECT_NE(table.t.ItemArray[0]->vxString, others);  // a copy of its own
}

TEST(Ageing, ItemExpiresOneSecondAfterItsTimeout) {
  Table table;
  uint32_t old = table.visit("old", 1000);
  table.item(old)->vxTotalByHits = 5;
  SetIntervalUsers(table.item(old), 2, 1);
  table.item(old)->vxTotalBytes = 10.5;
  uint32_t seen = table.visit("seen", 1000);

  table.visit("seen", 1000 + kTimeout);  // last + time-out equals the time: stays
  EXPECT_EQ(table.item(old)->vxDeleted, 0u);
  EXPECT_EQ(table.t.DateListTail, static_cast<int32_t>(old - 1));

  table.visit("seen", 1000 + kTimeout + 1);
  EXPECT_EQ(table.item(old)->vxDeleted, 1u);
  EXPECT_EQ(table.item(old)->vxString, nullptr);
  EXPECT_EQ(table.t.DeleteCount, 1u);
  EXPECT_EQ(table.t.DeleteListHead, static_cast<int32_t>(old - 1));
  EXPECT_EQ(table.t.ItemArray[0]->vxTotalByHits, 5u);
  EXPECT_EQ(IntervalUsers(table.t.ItemArray[0], 2), 1u);
  EXPECT_EQ(table.t.ItemArray[0]->vxTotalBytes, 10.5);
  EXPECT_EQ(table.order(), (std::vector<std::string>{"Others", "seen"}));
  EXPECT_EQ(table.t.DateListHead, static_cast<int32_t>(seen - 1));
  EXPECT_EQ(table.t.DateListTail, static_cast<int32_t>(seen - 1));

  // The freed record is used again before the arrays grow.
  uint32_t isNew = 0;
  uint32_t again = table.visit("later", 1000 + kTimeout + 2, 0, nullptr, &isNew);
  EXPECT_EQ(again, old);
  EXPECT_EQ(isNew, 1u);
  EXPECT_EQ(table.label(again), "later");
  EXPECT_EQ(table.item(again)->vxTotalByHits, 0u);
  EXPECT_EQ(table.t.DeleteCount, 0u);
  EXPECT_EQ(table.item(again)->vxDeleted, 0u);
  EXPECT_EQ(table.t.vxCount, 3u);
}

TEST(Ageing, ASeenItemMovesToTheHeadOfTheDateList) {
  Table table;
  uint32_t a = table.visit("a", 100);
  uint32_t b = table.visit("b", 200);
  EXPECT_EQ(table.t.DateListHead, static_cast<int32_t>(b - 1));
  EXPECT_EQ(table.visit("a", 300), a);
  EXPECT_EQ(table.item(a)->vxLastDateTime, 300u);
  EXPECT_EQ(table.t.DateListHead, static_cast<int32_t>(a - 1));
  EXPECT_EQ(table.t.DateListTail, static_cast<int32_t>(b - 1));
  // Only b has aged out at 200 + time-out + 1 (and c takes its record).
  uint32_t c = table.visit("c", 200 + kTimeout + 1);
  EXPECT_EQ(c, b);
  EXPECT_EQ(table.label(a), "a");
  EXPECT_EQ(table.order(), (std::vector<std::string>{"Others", "a", "c"}));
}

TEST(Ageing, TopListHoldsOneLessThanItsLimitAndEvictsTheFewestHits) {
  const uint32_t limit = 500;
  Table table;
  std::vector<uint32_t> numbers;
  for (uint32_t i = 0; i < limit; ++i) {
    char text[16];
    snprintf(text, sizeof text, "v%03u", i);
    numbers.push_back(table.visit(text, 1000, limit));
    table.item(numbers.back())->vxTotalByHits = (i == 1 || i == 2) ? 1 : 10 + i;
  }
  // Equal times queue behind each other, so v499 ages out first and v000
  // last: 499 items fill the top list, and v000 evicts one of them.
  table.visit("fresh", 1000 + kTimeout + 1, limit);
  EXPECT_EQ(table.t.TopCount, limit - 1);
  // v001 and v002 tie; walking from the head (newest top item) meets v001
  // first. Its record is freed and taken at once by "fresh".
  EXPECT_EQ(table.label(numbers[1]), "fresh");
  EXPECT_EQ(table.item(numbers[1])->vxTopFlag, 0u);
  EXPECT_EQ(table.t.DeleteCount, 0u);
  EXPECT_EQ(table.item(numbers[2])->vxTopFlag, 1u);
  EXPECT_EQ(table.t.ItemArray[0]->vxTotalByHits, 1u);
  EXPECT_EQ(table.item(numbers[0])->vxTopFlag, 1u);
  EXPECT_EQ(table.t.TopTableListHead, static_cast<int32_t>(numbers[0] - 1));
  EXPECT_EQ(table.t.TopTableListTail, static_cast<int32_t>(numbers[limit - 1] - 1));
  EXPECT_EQ(table.t.vxCount, 1 + (limit - 1) + 1);
  EXPECT_EQ(table.t.DateListHead, table.t.DateListTail);
  ExpectSorted(table, 1);
}

// The newest top item is the likeliest next one out, until a twin's merge
// lifts it above an older one: the older one goes then.
TEST(Ageing, ANewTopItemThatATwinLiftedIsNotEvictedBeforeAnOlderOne) {
  const uint32_t limit = 3;  // two top items
  const uint32_t step = kTimeout + 1;
  Table table;
  uint32_t older = table.visit("older", 1000, limit);
  table.item(older)->vxTotalByHits = 5;
  uint32_t gone = table.visit("gone", 1001, limit);
  table.item(gone)->vxTotalByHits = 1;
  uint32_t newest = table.visit("newest", 1002, limit);
  table.item(newest)->vxTotalByHits = 1;
  // All three age: "newest" evicts "gone" and its label comes back as a twin.
  uint32_t twin = table.visit("newest", 1002 + step, limit);
  ASSERT_EQ(table.item(newest)->vxTopFlag, 1u);
  ASSERT_EQ(twin, gone);
  ASSERT_EQ(table.t.ItemArray[0]->vxTotalByHits, 1u);
  table.item(twin)->vxTotalByHits = 10;
  uint32_t late = table.visit("late", 1002 + 2 * step, limit);
  ASSERT_EQ(table.item(newest)->vxTotalByHits, 11u);
  table.item(late)->vxTotalByHits = 3;

  // "late" ages in and evicts the fewest hits: "older", whose record the new item takes.
  EXPECT_EQ(table.visit("last", 1002 + 3 * step, limit), older);
  EXPECT_EQ(table.t.ItemArray[0]->vxTotalByHits, 6u);
  EXPECT_EQ(table.item(newest)->vxTopFlag, 1u);
  EXPECT_EQ(table.item(late)->vxTopFlag, 1u);
  EXPECT_EQ(table.t.TopCount, limit - 1);
  ExpectSorted(table, 1);
}

TEST(Ageing, AKeptRowAnswersAsALookUpWould) {
  // The same hits into two tables, one looked up every time, one through
  // rows kept by three callers that share labels, age them out into a small
  // top list, and meet case twins.
  const char* labels[] = {"alpha", "Alpha", "beta", "gamma", "delta", "epsilon"};
  const uint32_t limit = 4;
  Table looked, kept;
  uint32_t rows[3] = {};
  uint32_t time = 1000, seed = 12345;
  for (int step = 0; step < 3000; ++step) {
    seed = seed * 1103515245u + 12345u;
    const char* label = labels[(seed >> 16) % 6];
    time += (seed >> 8) % 700;
    uint32_t expected = looked.visit(label, time, limit);
    uint32_t got = InsertTopItemKept(nullptr, &kept.t, label, time, kTimeout, limit, &rows[step % 3]);
    ASSERT_EQ(got, expected) << "step " << step << " " << label;
    ASSERT_EQ(rows[step % 3], got);
    ++looked.item(expected)->vxTotalByHits;
    ++kept.item(got)->vxTotalByHits;
  }
  EXPECT_EQ(kept.order(), looked.order());
  EXPECT_EQ(kept.t.TopCount, looked.t.TopCount);
  EXPECT_EQ(kept.t.DateListHead, looked.t.DateListHead);
  EXPECT_EQ(kept.t.DateListTail, looked.t.DateListTail);
  EXPECT_EQ(kept.t.ItemArray[0]->vxTotalByHits, looked.t.ItemArray[0]->vxTotalByHits);
}

TEST(Ageing, ActiveTwinOfATopItemMergesBackIntoIt) {
  Table table;
  uint32_t top = table.visit("visitor", 1000, 10);
  table.item(top)->vxTotalByHits = 3;
  table.visit("other", 1000 + kTimeout + 1, 10);
  ASSERT_EQ(table.item(top)->vxTopFlag, 1u);

  uint32_t isNew = 0;
  uint32_t twin = table.visit("VISITOR", 5000, 10, nullptr, &isNew);
  EXPECT_EQ(isNew, 1u);
  EXPECT_NE(twin, top);
  EXPECT_EQ(table.label(twin), "VISITOR");
  uint32_t position = 0;
  ASSERT_EQ(FindItemByName("visitor", &table.t, 0, &position), 1);
  EXPECT_EQ(table.t.SortIndex[position], top - 1);
  EXPECT_EQ(table.t.SortIndex[position + 1], twin - 1);
  // The next hit finds the twin, not the top item.
  EXPECT_EQ(table.visit("visitor", 5001, 10), twin);
  table.item(twin)->vxTotalByHits = 2;

  EXPECT_EQ(table.visit("late", 5001 + kTimeout + 1, 10), twin);  // takes the twin's freed record
  EXPECT_EQ(table.item(top)->vxTotalByHits, 5u);
  EXPECT_EQ(table.t.TopCount, 2u);  // "other" became a top item too; the twin did not
  ASSERT_EQ(FindItemByName("visitor", &table.t, 0, &position), 1);
  EXPECT_EQ(table.t.SortIndex[position], top - 1);
  ExpectSorted(table, 1);
}

// The twin made while the index stood, and the one an index built afresh
// finds beside its top item (a table read back, or one whose index was
// dropped), both merge back when they age.
TEST(Ageing, ActiveTwinMergesBackAfterTheIndexIsRebuilt) {
  for (bool rebuilt : {false, true}) {
    Table table;
    uint32_t top = table.visit("visitor", 1000, 10);
    table.item(top)->vxTotalByHits = 3;
    table.visit("other", 1000 + kTimeout + 1, 10);
    uint32_t twin = table.visit("Visitor", 5000, 10);
    ASSERT_NE(twin, top);
    table.item(twin)->vxTotalByHits = 2;
    if (rebuilt) {
      UpdateSortIndex(&table.t);
      FreeTopListIndex(&table.t);
    }
    table.visit("late", 5000 + kTimeout + 1, 10);
    EXPECT_EQ(table.item(top)->vxTotalByHits, 5u) << rebuilt;
    EXPECT_EQ(table.t.TopCount, 2u) << rebuilt;
    uint32_t position = 0;
    ASSERT_EQ(FindItemByName("visitor", &table.t, 0, &position), 1) << rebuilt;
    EXPECT_EQ(table.t.SortIndex[position], top - 1) << rebuilt;
    EXPECT_EQ(table.t.vxCount, 4u) << rebuilt;  // the overflow item, "late", "other", "visitor"
  }
}

}  // namespace

// Long random runs: every answer and the whole table state are folded into
// checkpoint digests recorded from a plain sorted-array implementation, so
// any change in numbers, order, ageing or the top list shows up here.
namespace {

struct Digest {
  uint64_t h = 1469598103934665603ull;
  void add(uint64_t v) {
    for (int i = 0; i < 8; ++i) {
      h ^= (v >> (8 * i)) & 0xFF;
      h *= 1099511628211ull;
    }
  }
  void add(const char* text) {
    if (!text) return add(0xDEADull);
    for (; *text; ++text) add(static_cast<uint64_t>(static_cast<unsigned char>(*text)));
    add(0xFFull);
  }
};

struct Rng {
  uint64_t s;
  uint32_t next() {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(s >> 33);
  }
  uint32_t below(uint32_t n) { return n ? next() % n : 0; }
};

void FoldTable(Digest& d, const SummaryTable& t) {
  UpdateSortIndex(&t);
  d.add(t.TopCount);
  d.add(t.vxCount);
  d.add(t.DeleteCount);
  d.add(static_cast<uint32_t>(t.DeleteListHead));
  d.add(static_cast<uint32_t>(t.DateListHead));
  d.add(static_cast<uint32_t>(t.DateListTail));
  d.add(static_cast<uint32_t>(t.TopTableListHead));
  d.add(static_cast<uint32_t>(t.TopTableListTail));
  d.add(t.ChunkSize);
  for (uint32_t i = 0; i < t.vxCount; ++i) d.add(t.SortIndex[i]);
  for (uint32_t n = 0; n < t.vxCount + t.DeleteCount; ++n) {
    const NameTable* item = t.ItemArray[n];
    d.add(item->vxOverflow | item->vxTopFlag << 1 | item->vxDeleted << 2);
    d.add(static_cast<uint32_t>(item->vxPrevLink));
    d.add(static_cast<uint32_t>(item->vxNextLink));
    d.add(item->vxLastDateTime);
    d.add(item->vxTotalByHits);
    d.add(item->vxTotalByUsers);
    d.add(IntervalHits(item, n % INTERVAL_SLOTS));
    d.add(item->vxString);
  }
}

struct RunShape {
  uint32_t seed;
  uint32_t timeout;      // 0: a plain table
  uint32_t topLimit;
  uint32_t labels;       // size of the label pool
  uint32_t altPercent;   // calls that pass an alternative label
  uint32_t fromPercent;  // plain calls that start the search at a random position
};

std::string RandomLabel(Rng& rng) {
  static const char kChars[] = "aBcDeFgHiJ019._-/~\xE9";
  std::string text;
  uint32_t length = 1 + rng.below(6);
  for (uint32_t i = 0; i < length; ++i) text += kChars[rng.below(sizeof kChars - 1)];
  return text;
}

std::string Recase(Rng& rng, std::string text) {
  for (char& c : text)
    if (rng.below(3) == 0 && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) c ^= 0x20;
  return text;
}

// `lent`: a label index left by another table, which the run's table
// starts with (as a real-time day's table takes the last day's).
std::vector<uint64_t> RunRandomTable(const RunShape& shape, uint32_t steps, TopListIndex* lent = nullptr) {
  Rng rng{shape.seed};
  std::vector<std::string> pool;
  for (uint32_t i = 0; i < shape.labels; ++i) pool.push_back(RandomLabel(rng));
  Table table;
  AttachTopListIndex(&table.t, lent);
  Digest d;
  std::vector<uint64_t> checkpoints;
  uint32_t time = 100000;
  for (uint32_t step = 1; step <= steps; ++step) {
    time += rng.below(4);
    uint32_t when = rng.below(20) == 0 ? time - rng.below(30) : time;
    std::string label = Recase(rng, pool[rng.below(shape.labels)]);
    uint32_t kind = rng.below(100);
    if (kind < 5) {
      uint32_t position = 12345;
      int found = FindItemByName(label.c_str(), &table.t, rng.below(3) == 0 ? 1 : 0, &position);
      d.add(static_cast<uint64_t>(found) << 32 | position);
      if (found) d.add(table.t.SortIndex[position]);
    } else {
      uint32_t number = 0, isNew = 7;
      if (shape.timeout) {
        std::string alt;
        if (rng.below(100) < shape.altPercent) alt = Recase(rng, pool[rng.below(shape.labels)]);
        if (rng.below(50) == 0) alt = "";
        number = InsertTopItemEx(rng.below(2), &isNew, nullptr, &table.t, label.c_str(),
                                 alt.empty() && rng.below(2) ? nullptr : alt.c_str(), when, shape.timeout,
                                 4000, shape.topLimit);
      } else if (rng.below(100) < shape.fromPercent) {
        number = InsertTopItemFrom(&table.t, label.c_str(), rng.below(table.t.vxCount + 3));
      } else {
        number = InsertTopItem(&table.t, label.c_str());
      }
      d.add(number);
      d.add(isNew);
      if (number) {
        NameTable* item = table.item(number);
        item->vxTotalByHits += 1 + rng.below(3);
        item->vxTotalByUsers += isNew == 1;
        AddIntervalCounts(item, rng.below(INTERVAL_SLOTS), 1, 0);
      }
    }
    if (step % 500 == 0) FoldTable(d, table.t);
    if (step % 5000 == 0) checkpoints.push_back(d.h);
  }
  // Tables kept in order are served by the label index, not the array.
  if (!shape.fromPercent) {
    EXPECT_TRUE(table.t.Lookup && !table.t.Lookup->legacy()) << "seed " << shape.seed;
  }
  return checkpoints;
}

// A table filled with the labels of a run's pool in another order, with top
// items and their twins, whose index was then taken off it. The table stays
// while the run goes, so an entry the index kept would still match its
// label and answer this table's item number.
struct Donor {
  Table table;
  TopListIndex* index = nullptr;
  explicit Donor(const RunShape& shape) {
    Rng rng{shape.seed};
    std::vector<std::string> pool;
    for (uint32_t i = 0; i < shape.labels; ++i) pool.push_back(RandomLabel(rng));
    Rng order{shape.seed + 1};
    uint32_t time = 100000;
    for (uint32_t step = 0; step < 4 * shape.labels; ++step) {
      std::string label = Recase(order, pool[order.below(shape.labels)]);
      uint32_t number = table.visit(label.c_str(), time += order.below(2), 50);
      if (number) table.item(number)->vxTotalByHits += 1 + order.below(5);
    }
    EXPECT_FALSE(table.t.Lookup && table.t.Lookup->legacy());
    index = DetachTopListIndex(&table.t);
    EXPECT_EQ(table.t.Lookup, nullptr);
  }
};

TEST(TopItemsRandom, LongRunsKeepTheirRecordedResults) {
  struct Case {
    RunShape shape;
    std::vector<uint64_t> expected;
  } cases[] = {
      // visitors: short time-out, a small top list that evicts often
      {{11, 40, 9, 400, 15, 0},
       {6178560905522559302ull, 8581737373535508195ull, 5747017831768017534ull, 10412771242275323238ull, 17841407378532629827ull, 10513980422254015920ull}},
      // no top list: expired items fold into the overflow item
      {{22, 25, 0, 300, 10, 0},
       {13444933573009223892ull, 14273313588386157078ull, 9173500806035855069ull, 1612032389946828151ull, 5367337219651334939ull, 894568666294660720ull}},
      // a large top list, many labels, few alternative labels
      {{33, 60, 120, 3000, 3, 0},
       {14837500244458791581ull, 17423660602147538183ull, 17467824230098528068ull, 15548314489639821530ull, 4286270560595081923ull, 14653519015779787301ull}},
      // plain tables
      {{44, 0, 0, 2500, 0, 0},
       {7179077646302232679ull, 13719926592755046815ull, 4088929876098251251ull, 9308382056420633923ull, 6065948233506541285ull, 1498669444429753294ull}},
      // plain table searched from arbitrary positions now and then
      {{55, 0, 0, 600, 0, 2},
       {5736274047868176004ull, 4110550871527515676ull, 13809497134941449296ull, 7394528309001861191ull, 135697682032380719ull, 1977331660455448960ull}},
  };
  for (const auto& c : cases) {
    auto got = RunRandomTable(c.shape, 30000);
    std::string text;
    for (uint64_t v : got) text += std::to_string(v) + "ull, ";
    EXPECT_EQ(got, c.expected) << "seed " << c.shape.seed << ": " << text;
    // A table that starts with another's index gives the same results: none
    // of the other table's entries is left in it.
    Donor donor(c.shape);
    ASSERT_NE(donor.index, nullptr);
    EXPECT_EQ(RunRandomTable(c.shape, 30000, donor.index), c.expected) << "seed " << c.shape.seed << ", lent index";
  }
}

}  // namespace
