// Filter records and their text forms.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "filters.h"
#include "quillan_profile.h"

namespace {

// Copies the texts into strings of their own, so the result stays valid after the list is freed;
// Parse depends on that. A null list gives an empty vector, and a node without text shows as
// "<null>" because a std::string cannot be built from a null pointer.
std::vector<std::string> Items(const FilterString* list) {
  std::vector<std::string> out;
  for (; list; list = list->next) out.push_back(list->text ? list->text : "<null>");
  return out;
}

// Starts from a null head and frees the list before returning. With split 1 the text is divided at
// blanks and commas outside quotes; with split 0 it stays one item.
std::vector<std::string> Parse(const char* text, int split = 1) {
  FilterString* list = nullptr;
  FilterStringToStruct(text, &list, split);
  auto items = Items(list);
  FreeFilterStrings(list);
  return items;
}

// Adds one item per call with split 0, so a blank or comma inside an item does not divide it.
// Repeated calls on the same head append in order. The caller frees the list.
FilterString* Make(const std::vector<std::string>& items) {
  FilterString* list = nullptr;
  for (const auto& i : items) FilterStringToStruct(i.c_str(), &list, 0);
  return list;
}

// The buffer is 8 bytes longer than the size told to the writer, so a write one byte too far
// changes the '#' at buf[size] without leaving the vector. The return copies up to the first null
// character, so the writer has to terminate its text.
std::string Write(const FilterString* list, int size = 512) {
  std::vector<char> buf(size + 8, '#');
  FilterStructToString(list, buf.data(), size);
  EXPECT_EQ(buf[size], '#') << "wrote past the buffer";
  return buf.data();
}

TEST(PatternList, QuotedItemsSplitAndRequote) {
  // A comma with a blank, or two blanks, count as one separator and give no empty item between
  // them. Quotes of either kind protect the separators inside them and are not part of the item.
  EXPECT_EQ(Parse("/plain, 'a b'  \"c,d\""), (std::vector<std::string>{"/plain", "a b", "c,d"}));
  FilterString* list = Make({"/plain", "a b", "c,d"});
  EXPECT_EQ(Write(list), "/plain \"a b\" \"c,d\"");
  FreeFilterStrings(list);

  // Double quotes are the writer's usual choice, but an item that holds one itself is put in
  // single quotes.
  list = Make({"say \"hi\""});
  EXPECT_EQ(Write(list), "'say \"hi\"'");
  FreeFilterStrings(list);
}

TEST(PatternList, WrittenItemsReadBackTheSame) {
  // The third row mixes a blank with a quote and has items that start with a quote that is never
  // closed. Such a quote has to survive both Make and the way through the text.
  const std::vector<std::vector<std::string>> cases = {
      {"*.gif", "*.jpg"},
      {"with blank", "with,comma", "tab\there"},
      {"a \"b", "dq\"inside", "'leading", "\"lead"},
      {"x"},
  };
  for (const auto& items : cases) {
    FilterString* list = Make(items);
    std::string text = Write(list);
    EXPECT_EQ(Parse(text.c_str()), items) << text;
    FreeFilterStrings(list);
  }
}

TEST(PatternList, UnsplitTextIsOneItem) {
  // Blanks before the opening quote are skipped and the quotes removed, while the comma inside
  // stays in the item.
  EXPECT_EQ(Parse("  \"a, b\"", 0), (std::vector<std::string>{"a, b"}));
  EXPECT_EQ(Parse("'x y'", 0), (std::vector<std::string>{"x y"}));
  EXPECT_EQ(Parse("a, b", 0), (std::vector<std::string>{"a, b"}));
  // Empty quotes, blanks or bare separators add no node, so the list head stays null.
  EXPECT_TRUE(Parse("''", 0).empty());
  EXPECT_TRUE(Parse("   ", 0).empty());
  EXPECT_TRUE(Parse(" ,, ,").empty());
  // A quote that is not closed runs to the end of the text, so the blank does not split the item
  // here.
  EXPECT_EQ(Parse("'unclosed item"), (std::vector<std::string>{"unclosed item"}));
}

TEST(PatternList, WriterStopsAtTheFirstItemThatDoesNotFit) {
  FilterString* list = Make({"aaaa", "bbbb", "c"});
  // size 10 leaves 8 characters: "aaaa " fits, "bbbb " does not; "c" is not tried.
  EXPECT_EQ(Write(list, 10), "aaaa");
  // Size 12 leaves 10 characters, exactly "aaaa " and "bbbb ", and the last blank is dropped. Size
  // 2 leaves none, and the result is still a terminated empty string.
  EXPECT_EQ(Write(list, 12), "aaaa bbbb");
  EXPECT_EQ(Write(list, 2), "");
  FreeFilterStrings(list);
}

TEST(PatternList, SearchFindsByCompareOrTheFirstEmptyNode) {
  FilterString* list = Make({"Alpha", "beta"});
  // Zeroed memory makes a node with null text and null next. Hooked in as the third node, it is
  // released with the rest by FreeFilterStrings.
  FilterString* empty = static_cast<FilterString*>(calloc(1, sizeof(FilterString)));
  list->next->next = empty;
  // The compare function passed in decides what matches: "BETA" finds "beta" only when case is
  // ignored. A null search text asks for the node that has no text.
  EXPECT_EQ(SearchFilterStrings(list, "BETA", _stricmp), list->next);
  EXPECT_EQ(SearchFilterStrings(list, "BETA", strcmp), nullptr);
  EXPECT_EQ(SearchFilterStrings(list, nullptr, strcmp), empty);
  FreeFilterStrings(list);
}

// The filter starts zeroed, and 0 marks the end of the codes, so reading stops at the first 0. The
// value -1 is not an end mark and is returned like a code.
std::vector<int> Codes(const char* text) {
  Filter f{};
  ReturnCodeStringToStruct(text, &f);
  std::vector<int> out;
  for (int c : f.ReturnCodes) {
    if (c == 0) break;
    out.push_back(c);
  }
  // The last slot has to stay 0 however many codes the text holds, or the list would have no end
  // mark.
  EXPECT_EQ(f.ReturnCodes[FILTER_RETURNCODE_SLOTS - 1], 0);
  return out;
}

TEST(ReturnCodes, TextToSlots) {
  EXPECT_EQ(Codes("404, 500 200"), (std::vector<int>{404, 500, 200}));
  EXPECT_EQ(Codes(", 301"), (std::vector<int>{301}));
  // A "*" anywhere replaces the codes around it: 200 and 404 are both gone and the single value -1
  // is left.
  EXPECT_EQ(Codes("200 * 404"), (std::vector<int>{-1}));
  EXPECT_EQ(Codes(""), (std::vector<int>{}));
  // Words that are not numbers do not end the list early.
  EXPECT_EQ(Codes("200 abc 404"), (std::vector<int>{200, 404}));

  // Thirty codes, 100 to 129, are more than the slots take. The first 23 are kept, 100 to 122, and
  // the rest are dropped.
  std::string thirty;
  for (int i = 0; i < 30; ++i) thirty += std::to_string(100 + i) + " ";
  auto codes = Codes(thirty.c_str());
  ASSERT_EQ(codes.size(), 23u);
  EXPECT_EQ(codes.back(), 122);
}

TEST(ReturnCodes, SlotsToText) {
  Filter f{};
  ReturnCodeStringToStruct("404,500,200", &f);
  char buf[64];
  ReturnCodeStructToString(&f, buf, sizeof buf);
  EXPECT_STREQ(buf, "404 500 200");
  // "404 " takes 4 of the 7 characters and "500 " would bring the total to 8, so 500 is left out
  // whole, not cut short.
  ReturnCodeStructToString(&f, buf, 9);  // 7 characters: "404 500" without its blank
  EXPECT_STREQ(buf, "404");
  // The later slots still hold 500 and 200, but -1 in the first slot decides the whole text.
  f.ReturnCodes[0] = -1;
  ReturnCodeStructToString(&f, buf, sizeof buf);
  EXPECT_STREQ(buf, "*");
}

// Bit n of the mask is day n, from 0 to 6: 0x41 is bits 0 and 6, so "0 6", and 0x2A is bits 1, 3
// and 5. All seven bits, 127, are written as "*".
TEST(Days, MaskAndTextForms) {
  struct Case {
    UINT32 mask;
    const char* text;
  } cases[] = {{127, "*"}, {0, ""}, {0x41, "0 6"}, {0x2A, "1 3 5"}, {0x04, "2"}};
  for (const auto& c : cases) {
    char buf[32];
    DayMaskToString(c.mask, buf, sizeof buf);
    EXPECT_STREQ(buf, c.text);
    EXPECT_EQ(DayStringToMask(c.text), c.mask) << c.text;
  }
  // Days 1 and 3 give 2 + 8 = 0x0A; 9 and 7 lie outside 0 to 6 and are ignored.
  EXPECT_EQ(DayStringToMask("1,3 9 7"), 0x0Au);
}

TEST(Users, AddressRangesAndSubnetsMoveOutOfTheUsersList) {
  Filter* f = AllocateBlankFilter();
  FilterStringToStruct("*.example.com 192.0.2.1-192.0.2.9 192.0.2.0/24", &f->Users, 1);
  // Until this call all three items are plain texts in Users. Those that parse as a range or
  // subnet move to their own lists, and the host pattern stays.
  UpdateUserFilters(f);
  EXPECT_EQ(Items(f->Users), (std::vector<std::string>{"*.example.com"}));
  ASSERT_NE(f->AddressRanges, nullptr);
  EXPECT_EQ(f->AddressRanges->first, 0xC0000201u);
  EXPECT_EQ(f->AddressRanges->last, 0xC0000209u);
  EXPECT_EQ(f->AddressRanges->next, nullptr);
  ASSERT_NE(f->Subnets, nullptr);
  EXPECT_EQ(f->Subnets->address, 0xC0000200u);
  EXPECT_EQ(f->Subnets->next, nullptr);

  char buf[256];
  UserFiltersStructsToString(f, buf, sizeof buf);
  // Written back and read again, the criteria are the same.
  Filter* again = AllocateBlankFilter();
  FilterStringToStruct(buf, &again->Users, 1);
  UpdateUserFilters(again);
  EXPECT_EQ(Items(again->Users), Items(f->Users));
  ASSERT_NE(again->AddressRanges, nullptr);
  EXPECT_EQ(again->AddressRanges->last, f->AddressRanges->last);
  ASSERT_NE(again->Subnets, nullptr);
  EXPECT_EQ(again->Subnets->mask, f->Subnets->mask);

  // Only ranges: no leading blank.
  FreeFilterStrings(again->Users);
  // The head is cleared after its nodes are freed, so that neither the writer nor FreeOneFilter
  // follows it into released memory.
  again->Users = nullptr;
  FreeSubnets(again->Subnets);
  again->Subnets = nullptr;
  UserFiltersStructsToString(again, buf, sizeof buf);
  EXPECT_EQ(buf[0], '1');
  FreeOneFilter(again);
  FreeOneFilter(f);
}

TEST(Users, AddressTextFormsDropWhatDoesNotParse) {
  FilterAddressRange* ranges = nullptr;
  // "junk" is dropped without ending the list, so the range behind it is still read.
  AddressRangeStringToStruct("192.0.2.1-192.0.2.9 junk 192.0.2.20-192.0.2.30", &ranges);
  char buf[128];
  AddressRangeStructToString(ranges, buf, sizeof buf);
  FilterAddressRange* again = nullptr;
  AddressRangeStringToStruct(buf, &again);
  ASSERT_NE(again, nullptr);
  ASSERT_NE(again->next, nullptr);
  EXPECT_EQ(again->next->first, 0xC0000214u);
  EXPECT_EQ(again->next->next, nullptr);
  FreeAddressRanges(ranges);
  FreeAddressRanges(again);

  FilterSubnet* subnets = nullptr;
  // A mask may be a bit count or a dotted address. 300 does not fit in one address part, so the
  // third entry is dropped and two remain.
  SubnetStringToStruct("192.0.2.0/24, 10.0.0.0/255.0.0.0, 300.1.1.1/8", &subnets);
  SubnetStructToString(subnets, buf, sizeof buf);
  FilterSubnet* back = nullptr;
  SubnetStringToStruct(buf, &back);
  ASSERT_NE(back, nullptr);
  ASSERT_NE(back->next, nullptr);
  EXPECT_EQ(back->next->mask, 0xFF000000u);
  EXPECT_EQ(back->next->next, nullptr);
  FreeSubnets(subnets);
  FreeSubnets(back);
}

TEST(EntryPages, SplitAndRebuild) {
  EntryPageFilter* list =
      EntryPageFilter_New("/docs/index.html, /index.html index.html /docs/* '/my docs/a.htm' /docs/");
  struct Want {
    const char *dir, *base, *ext;
  } want[] = {{"/docs", "index", "html"}, {"/", "index", "html"}, {"", "index", "html"},
              {"/docs/*", "", ""},        {"/my docs", "a", "htm"}, {"/docs", "", ""}};
  const EntryPageFilter* e = list;
  for (const auto& w : want) {
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->directory, w.dir);
    EXPECT_STREQ(e->baseName, w.base);
    EXPECT_STREQ(e->extension, w.ext);
    e = e->next;
  }
  EXPECT_EQ(e, nullptr);
  char buf[256];
  EntryPageFilter_ToString(list, buf, sizeof buf);
  EXPECT_STREQ(buf, "/docs/index.html /index.html index.html /docs/*/ \"/my docs/a.htm\" /docs/");
  // Read back, the text gives the same entry pages.
  EntryPageFilter* again = EntryPageFilter_New(buf);
  e = again;
  for (const auto& w : want) {
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->directory, w.dir);
    EXPECT_STREQ(e->baseName, w.base);
    EXPECT_STREQ(e->extension, w.ext);
    e = e->next;
  }
  EntryPageFilter_Free(again);
  EntryPageFilter_Free(list);

  // A part longer than its field is left empty, never overrun.
  std::string longName = "/d/" + std::string(300, 'n') + ".htm";
  list = EntryPageFilter_New(longName.c_str());
  ASSERT_NE(list, nullptr);
  EXPECT_STREQ(list->directory, "/d");
  EXPECT_STREQ(list->baseName, "");
  EXPECT_STREQ(list->extension, "htm");
  EntryPageFilter_Free(list);
}

std::vector<std::string> Names(const AnalysisProfile& p) {
  std::vector<std::string> out;
  for (const Filter* f = p.lpFilters; f; f = f->next) out.push_back(f->Name);
  return out;
}

// The type does not matter to the list tests, which compare names only. Once added to a profile,
// the filter is freed with that profile's list.
Filter* Named(const char* name) {
  Filter* f = CreateNewExcludeFilter();
  strcpy(f->Name, name);
  return f;
}

TEST(FilterList, AddAtPositions) {
  AnalysisProfile p{};
  AddFilterToProfile(Named("a"), &p, 5);  // an empty list: it becomes the only one
  // Position -1 appends, 0 puts the filter in front, and 1 puts it behind the first one. A
  // position past the end, such as 10 in a list of four, also appends.
  AddFilterToProfile(Named("c"), &p, -1);
  AddFilterToProfile(Named("first"), &p, 0);
  EXPECT_EQ(Names(p), (std::vector<std::string>{"first", "a", "c"}));
  AddFilterToProfile(Named("second"), &p, 1);
  AddFilterToProfile(Named("last"), &p, 10);
  EXPECT_EQ(Names(p), (std::vector<std::string>{"first", "second", "a", "c", "last"}));
  FreeFiltersForProfile(&p);
  EXPECT_EQ(p.lpFilters, nullptr);
}

// A new include filter accepts everything: -1 for return codes, 127 for days and "*" in the lists,
// with no flag set. A new exclude filter starts with no codes, days or users, yet has the same
// closing hour.
TEST(FilterRecords, DefaultsOfNewFilters) {
  Filter* inc = CreateNewIncludeFilter();
  ASSERT_NE(inc, nullptr);
  EXPECT_EQ(inc->FilterType, FILTER_INCLUDE);
  EXPECT_EQ(inc->ReturnCodes[0], -1);
  EXPECT_EQ(inc->DayMask, 127u);
  EXPECT_EQ(inc->dwFlags, 0u);
  EXPECT_EQ(inc->IncludeSubDirs, 1);
  EXPECT_EQ(inc->HourAllNone, 1);
  EXPECT_EQ(inc->HourBegin, 8);
  EXPECT_EQ(inc->HourEnd, 17);
  EXPECT_EQ(Items(inc->Directory), (std::vector<std::string>{"/"}));
  EXPECT_EQ(Items(inc->Files), (std::vector<std::string>{"*.*"}));
  for (FilterString* l : {inc->Users, inc->MultiHomeDomain, inc->Referrer, inc->AdView, inc->AdClick, inc->Username,
                          inc->Browser, inc->SearchKeywords})
    EXPECT_EQ(Items(l), (std::vector<std::string>{"*"}));
  EXPECT_EQ(inc->DominoDb, nullptr);
  FreeOneFilter(inc);

  Filter* exc = CreateNewExcludeFilter();
  EXPECT_EQ(exc->FilterType, FILTER_EXCLUDE);
  EXPECT_EQ(exc->ReturnCodes[0], 0);
  EXPECT_EQ(exc->DayMask, 0u);
  EXPECT_EQ(exc->Users, nullptr);
  EXPECT_EQ(exc->HourEnd, 17);
  FreeOneFilter(exc);
}

TEST(FilterRecords, ListCopyIsDeepAndOrdered) {
  Filter* first = CreateNewIncludeFilter();
  strcpy(first->Name, "one");
  first->dwFlags = FILTER_USERS | FILTER_ENTRYPAGE;
  // Users already holds the default "*", so "host" is appended to it, which is why the copy is
  // expected to list "*" and then "host".
  FilterStringToStruct("host 192.0.2.1-192.0.2.9 192.0.2.0/24", &first->Users, 1);
  UpdateUserFilters(first);
  first->EntryPage = EntryPageFilter_New("/a/b.html");
  FilterStringToStruct("db1", &first->DominoDb, 1);
  Filter* second = Named("two");
  first->next = second;

  Filter* copy = MakeCopyOfFilterList(first);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->next, nullptr);
  EXPECT_EQ(copy->next->next, nullptr);
  // Different pointers show that the lists and even their texts were duplicated. The values are
  // compared after the source is freed, so the copy has to stand on its own.
  EXPECT_NE(copy->Users, first->Users);
  EXPECT_NE(copy->AddressRanges, first->AddressRanges);
  EXPECT_NE(copy->EntryPage, first->EntryPage);
  EXPECT_NE(copy->Users->text, first->Users->text);
  FreeFilters(first);  // the copy must not share anything with it

  EXPECT_STREQ(copy->Name, "one");
  EXPECT_STREQ(copy->next->Name, "two");
  EXPECT_EQ(copy->dwFlags, static_cast<UINT32>(FILTER_USERS | FILTER_ENTRYPAGE));
  EXPECT_EQ(Items(copy->Users), (std::vector<std::string>{"*", "host"}));
  EXPECT_EQ(copy->AddressRanges->first, 0xC0000201u);
  EXPECT_EQ(copy->Subnets->address, 0xC0000200u);
  EXPECT_STREQ(copy->EntryPage->baseName, "b");
  EXPECT_EQ(Items(copy->DominoDb), (std::vector<std::string>{"db1"}));
  FreeFilters(copy);
}

}  // namespace
