// Proxy filters: the text forms of their pattern lists and the new filters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "profile_exports.h"

namespace {

// Checks how a filter's pattern lists turn into text and back, and what the two kinds of new
// filter hold. Text goes through FilterStringToStruct into a linked list, which Items flattens for
// comparison or FilterStructToString writes into a buffer of limited size. The lists and filters
// belong to the test, which frees them itself.
class ProxyFilters : public ProfileEngine {};

std::vector<std::string> Items(const FilterString* list) {
  std::vector<std::string> out;
  for (; list; list = list->next) out.push_back(list->text);
  return out;
}

TEST_F(ProxyFilters, FilterTextToList) {
  struct Case {
    const char* text;
    int split;
    std::vector<std::string> items;
  } cases[] = {
      {"a, b  c", 1, {"a", "b", "c"}},
      {"a, b  c", 0, {"a, b  c"}},
      {",, *.example.com,,proxy.local  ", 1, {"*.example.com", "proxy.local"}},
      {" ,  ", 1, {}},
      {"", 0, {}},
  };
  for (const Case& c : cases) {
    // A list the caller hands in is replaced, not added to.
    FilterString* kept = nullptr;
    FilterStringToStruct("old", &kept, 0);
    // Both pointers are freed below, so the call must build a new list and leave the old one to
    // its owner.
    FilterString* list = kept;
    FilterStringToStruct(c.text, &list, c.split);
    EXPECT_EQ(Items(list), c.items) << c.text << " split " << c.split;
    FreeFilterStrings(list);
    FreeFilterStrings(kept);
  }
}

TEST_F(ProxyFilters, FilterListToTextStopsBeforeAnItemThatDoesNotFit) {
  FilterString* list = nullptr;
  FilterStringToStruct("aaa bbb ccc", &list, 1);
  // An item goes in only if the text so far, with it, leaves two bytes free. "aaa bbb ccc" has 11
  // characters and needs 13; at 12 the last item is dropped whole. "aaa bbb" needs 9, and 4 bytes
  // are too few even for "aaa".
  struct Case {
    int size;
    const char* text;
  } cases[] = {{100, "aaa bbb ccc"}, {13, "aaa bbb ccc"}, {12, "aaa bbb"}, {9, "aaa bbb"}, {8, "aaa"}, {4, ""}};
  for (const Case& c : cases) {
    char buffer[100];
    // Filled with 'x' so that a missing end of string would show.
    memset(buffer, 'x', sizeof buffer);
    int length = FilterStructToString(list, buffer, c.size);
    EXPECT_STREQ(buffer, c.text) << c.size;
    EXPECT_EQ(length, static_cast<int>(strlen(c.text))) << c.size;
  }
  FreeFilterStrings(list);
}

TEST_F(ProxyFilters, NewIncludeFilterLetsEverythingThroughAndExcludeSetsNothing) {
  ProxyFilter* include = CreateNewIncludeFilter();
  ASSERT_NE(include, nullptr);
  EXPECT_EQ(include->FilterType, static_cast<UINT32>(PROXY_FILTER_INCLUDE));
  EXPECT_STREQ(include->Name, "");
  for (FilterString* list : {include->UsersByIP, include->Sites, include->Keywords, include->AuthUsers})
    EXPECT_EQ(Items(list), std::vector<std::string>{"*"});
  ProxyFilter* exclude = CreateNewExcludeFilter();
  ASSERT_NE(exclude, nullptr);
  EXPECT_EQ(exclude->FilterType, static_cast<UINT32>(PROXY_FILTER_EXCLUDE));
  EXPECT_FALSE(exclude->UsersByIP || exclude->Sites || exclude->Keywords || exclude->AuthUsers);
  // Linked together, one call frees both.
  include->next = exclude;
  FreeFilters(include);
}

}  // namespace
