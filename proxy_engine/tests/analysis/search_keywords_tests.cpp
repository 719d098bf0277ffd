// The search engine and keywords of a proxy hit's URL, from a keywords.ini
// of the test's own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "proxy_search_keywords.h"
#include "vx_testkit.h"

namespace {

// Seekr is listed last and shares an ID with Findit, so it is tried first.
constexpr char kKeywordsIni[] =
    "[SearchEngines]\r\nEngine1=Findit\r\nEngine2=Seekr\r\n"
    "[Findit]\r\nID1=findit.example\r\nKeywordIndicator1=q=\r\nKeywordIndicator2=query=\r\n"
    "[Seekr]\r\nID1=seekr.example\r\nID2=findit.example\r\nKeywordIndicator1=p=\r\n";

struct Scan {
  std::string engine;
  std::vector<std::string> words;    // as written
  std::vector<std::string> counted;  // as counted
};

Scan ScanUrl(const ProxSearchEngines& engines, const char* url) {
  Scan out;
  ProxKeywordScan scan;
  if (const SearchEngine* e = scan.Start(engines, url)) out.engine = e->Name;
  char word[ProxKeywordScan::kWordSize];
  while (scan.Next(word, sizeof word)) out.words.push_back(word);
  scan.Start(engines, url);
  while (scan.NextCounted(word, sizeof word)) out.counted.push_back(word);
  return out;
}

class SearchKeywords : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.write("keywords.ini", kKeywordsIni);
    ASSERT_TRUE(engines.Load((folder.path() + "\\").c_str()));
  }
  vxtest::TempFolder folder;
  ProxSearchEngines engines;
};

using Words = std::vector<std::string>;

TEST_F(SearchKeywords, EngineAndKeywordsOfAUrl) {
  const std::string longRun(250, 'k');
  struct Case {
    std::string url;
    const char* engine;
    Words words;
    Words counted;
  } cases[] = {
      // Single letters are no keywords, and the first '&' ends them.
      {"http://www.findit.example/search?q=a+b+cd&x=ef", "Findit", {"cd"}, {"cd"}},
      {"http://findit.example/s?q=Vexing+AND+Puzzles+or+Or+and", "Findit",
       {"Vexing", "AND", "Puzzles", "or", "Or", "and"}, {"vexing", "puzzles"}},
      // Escapes are decoded once, after the cut at '&'.
      {"http://findit.example/s?q=red%20%22blue%22+green", "Findit", {"red", "blue", "green"},
       {"red", "blue", "green"}},
      {"http://findit.example/s?q=rock%26roll+%2541", "Findit", {"rock&roll", "%41"}, {"rock&roll", "%41"}},
      {"http://findit.example/s?query=\"two words\"", "Findit", {"two", "words"}, {"two", "words"}},
      // The engine listed last is tried first.
      {"http://findit.example/s?p=Last&q=first", "Seekr", {"Last"}, {"last"}},
      {"http://seekr.example/find?p=x1+y2", "Seekr", {"x1", "y2"}, {"x1", "y2"}},
      // An ID without an indicator after it, or an indicator ending the URL.
      {"http://findit.example/index.html", "", {}, {}},
      {"http://findit.example/s?q=", "", {}, {}},
      {"http://other.example/s?q=cats", "", {}, {}},
      {"http://www.example.com/?q=findit.example", "", {}, {}},  // the indicator comes before the ID
      {"http://FINDIT.EXAMPLE/s?q=cats", "", {}, {}},             // IDs are matched as written
      // A run longer than a keyword keeps its first 199 characters.
      {"http://findit.example/?q=" + longRun + "+tail", "Findit", {std::string(199, 'k'), "tail"},
       {std::string(199, 'k'), "tail"}},
  };
  for (const Case& c : cases) {
    Scan got = ScanUrl(engines, c.url.c_str());
    EXPECT_EQ(got.engine, c.engine) << c.url;
    EXPECT_EQ(got.words, c.words) << c.url;
    EXPECT_EQ(got.counted, c.counted) << c.url;
  }
}

TEST_F(SearchKeywords, OnlyTheFirst299CharactersOfTheUrlAreRead) {
  std::string url = "http://findit.example/?q=";
  url += std::string(299 - url.size() - 2, 'z') + "+abc";  // "+a" fits, "bc" does not
  Scan got = ScanUrl(engines, url.c_str());
  EXPECT_EQ(got.engine, "Findit");
  EXPECT_EQ(got.words, Words{std::string(199, 'z')}) << "the rest is a single 'a'";
}

TEST(SearchKeywordsFile, AMissingFileGivesNoEnginesOnceForTheRun) {
  vxtest::TempFolder folder;
  ProxSearchEngines engines;
  const std::string path = folder.path() + "\\";
  ASSERT_TRUE(engines.Load(path.c_str()));
  EXPECT_TRUE(engines.order().empty());
  ProxKeywordScan scan;
  EXPECT_EQ(scan.Start(engines, "http://findit.example/s?q=cats"), nullptr);
  EXPECT_EQ(scan.Start(engines, nullptr), nullptr);
  char word[ProxKeywordScan::kWordSize];
  EXPECT_FALSE(scan.Next(word, sizeof word));
  // The run keeps its answer; a later run reads the file anew.
  folder.write("keywords.ini", kKeywordsIni);
  ASSERT_TRUE(engines.Load(path.c_str()));
  EXPECT_TRUE(engines.order().empty());
  ProxSearchEngines next;
  ASSERT_TRUE(next.Load(path.c_str()));
  ASSERT_EQ(next.order().size(), 2u);
  EXPECT_STREQ(next.order()[0]->Name, "Seekr");
}

}  // namespace
