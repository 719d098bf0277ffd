// Search engines: loading keywords.ini, matching referrers, the words and
// phrase of a query, and the sorted detail arrays.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "search_engines.h"
#include "vx_testkit.h"

namespace {

using Words = std::vector<std::string>;

// Engine3 is missing, so Engine4 is never read.
const char kIni[] =
    "[SearchEngines]\r\n"
    "Engine1=Finder\r\n"
    "Engine2=Looker\r\n"
    "Engine4=Never\r\n"
    "[Finder]\r\n"
    "ID1=find.example\r\n"
    "ID2=finder.example\r\n"
    "KeywordIndicator1=q=\r\n"
    "KeywordIndicator2=NoMore\r\n"
    "KeywordIndicator3=ignored=\r\n"
    "[Looker]\r\n"
    "ID1=look.example\r\n"
    "KeywordIndicator1=s=\r\n"
    "KeywordIndicator2=query=\r\n"
    "[Never]\r\n"
    "ID1=never.example\r\n"
    "KeywordIndicator1=q=\r\n";

// Follows the links from the head, so the result shows the order of the list; a null list gives no
// texts.
std::vector<std::string> texts(const SearchEngineText* t) {
  std::vector<std::string> out;
  for (; t; t = t->Next) out.push_back(t->Text);
  return out;
}

// Each test starts with the engines of kIni freshly loaded. list_ begins as null because loading
// leaves a list that is already there untouched.
class SearchEngines : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.write("keywords.ini", kIni);
    ASSERT_EQ(1, LoadSearchEngineList((folder_.path() + "\\").c_str(), &list_));
  }
  void TearDown() override { FreeSearchEngineList(&list_); }

  // Turns "no engine" into an empty string, so that the tables of cases can name it.
  std::string engine_of(const char* referrer) {
    SearchMatch match;
    const SearchEngine* e = MatchSearchEngine(list_, referrer, match);
    return e ? e->Name : "";
  }
  // The answer of ReadSearchTerms is dropped here; callers look at the engine, which is null when
  // nothing matched.
  SearchTerms terms(const std::string& referrer) {
    SearchTerms t;
    ReadSearchTerms(list_, referrer.c_str(), &t);
    return t;
  }

  vxtest::TempFolder folder_;
  SearchEngine* list_ = nullptr;
};

TEST_F(SearchEngines, LoadStopsAtFirstMissingNumberAndKeepsNewestFirst) {
  ASSERT_NE(nullptr, list_);
  // Engines keep the order of the file; it is the IDs and indicators inside an engine that come
  // newest first.
  EXPECT_STREQ("Finder", list_->Name);
  ASSERT_NE(nullptr, list_->Next);
  EXPECT_STREQ("Looker", list_->Next->Name);
  EXPECT_EQ(nullptr, list_->Next->Next);

  EXPECT_EQ((Words{"finder.example", "find.example"}), texts(list_->IDs));
  // The second indicator, NoMore, is not kept and also ends the reading, so the third one is never
  // seen.
  EXPECT_EQ((Words{"q="}), texts(list_->KeywordIndicators));
  EXPECT_EQ((Words{"query=", "s="}), texts(list_->Next->KeywordIndicators));
}

TEST_F(SearchEngines, LoadedListIsKeptAndMissingFileLoadsNothing) {
  SearchEngine* before = list_;
  // The missing folder does not matter here: a list that is not null is kept and the answer is
  // still 1.
  EXPECT_EQ(1, LoadSearchEngineList("C:\\no-such-folder\\", &list_));
  EXPECT_EQ(before, list_);

  SearchEngine* empty = nullptr;
  // A missing file is answered with 1 as well, so callers have to look at the pointer to learn
  // whether any engine was loaded.
  EXPECT_EQ(1, LoadSearchEngineList("C:\\no-such-folder\\", &empty));
  EXPECT_EQ(nullptr, empty);
}

// A second load of an unchanged file gives a list of its own, equal to the
// first; a changed file is read again.
TEST_F(SearchEngines, LoadAgainGivesOwnCopyAndSeesAChangedFile) {
  const std::string top = folder_.path() + "\\";
  SearchEngine* again = nullptr;
  ASSERT_EQ(1, LoadSearchEngineList(top.c_str(), &again));
  ASSERT_NE(nullptr, again);
  // Two separate lists are needed, since each is freed on its own; the last check of this part
  // reads list_ after the other is gone.
  EXPECT_NE(list_, again);
  EXPECT_STREQ("Finder", again->Name);
  ASSERT_NE(nullptr, again->Next);
  EXPECT_EQ(nullptr, again->Next->Next);
  EXPECT_EQ(texts(list_->IDs), texts(again->IDs));
  EXPECT_EQ(texts(list_->Next->KeywordIndicators), texts(again->Next->KeywordIndicators));
  FreeSearchEngineList(&again);
  EXPECT_STREQ("Finder", list_->Name);

  folder_.write("keywords.ini", "[SearchEngines]\r\nEngine1=Other\r\n[Other]\r\nID1=other.example\r\n");
  // This call loads anew because freeing has left the pointer null; a pointer still set would have
  // been kept as it was.
  ASSERT_EQ(1, LoadSearchEngineList(top.c_str(), &again));
  ASSERT_NE(nullptr, again);
  EXPECT_STREQ("Other", again->Name);
  EXPECT_EQ((Words{"other.example"}), texts(again->IDs));
  EXPECT_EQ(nullptr, again->Next);
  FreeSearchEngineList(&again);
}

// The list is read a section at a time; values come out as the profile
// calls give them key by key.
TEST(SearchEngineFile, NamesReadAsTheProfileCallsGiveThem) {
  vxtest::TempFolder folder;
  folder.write("keywords.ini",
               "[searchengines]\r\n"
               "; a comment\r\n"
               "ENGINE1 = Spaced Out  \r\n"
               "Engine2=\"Quoted\"\r\n"
               "Engine2=Second of two\r\n"
               "Engine3='half\r\n"
               "Engine4=\r\n"
               "Engine5\r\n"
               "Engine6=Never\r\n");
  SearchEngine* list = nullptr;
  ASSERT_EQ(1, ReadSearchEngineNames((folder.path() + "\\keywords.ini").c_str(), &list));
  Words names;
  for (const SearchEngine* e = list; e; e = e->Next) names.push_back(e->Name);
  FreeSearchEngineList(&list);
  // Section and key names match in any case, and spaces around a value go. A pair of double quotes
  // is removed but a single quote mark stays, and the first of two equal keys wins. Engine4 has an
  // empty value and still counts, while Engine5 has no '=' and ends the list before Engine6.
  EXPECT_EQ((Words{"Spaced Out", "Quoted", "'half", ""}), names);
}

TEST_F(SearchEngines, MatchesHostAndIndicator) {
  struct Case {
    const char* referrer;
    const char* engine;
  } cases[] = {
      {"http://find.example/search?q=cars", "Finder"},
      {"http://www.finder.example/x/y?a=1&q=cars", "Finder"},
      {"http://look.example/?s=cars", "Looker"},
      // No '?' after the host, no '.', no '/' after the host.
      {"http://find.example/search", ""},
      {"http://localhost/search?q=cars", ""},
      {"http://find.example?q=cars", ""},
      // The host must carry the ID; the path does not count.
      {"http://other.example/find.example/?q=cars", ""},
      // IDs and indicators are case-sensitive.
      {"http://FIND.example/search?q=cars", ""},
      // An indicator at the very end does not match; the next one is tried.
      {"http://look.example/?s=cars&query=", "Looker"},
      {"http://find.example/search?x=1&q=", ""},
      {"", ""},
  };
  // Indicators are tried newest first, so for "?s=cars&query=" the first try is "query=". It
  // stands at the very end and is refused, and then "s=" matches.
  for (const Case& c : cases) EXPECT_EQ(c.engine, engine_of(c.referrer)) << c.referrer;
  SearchMatch match;
  // A null referrer is allowed and matches nothing.
  EXPECT_EQ(nullptr, MatchSearchEngine(list_, nullptr, match));
}

TEST_F(SearchEngines, WordsAndPhraseOfQuery) {
  struct Case {
    const char* query;
    Words words;
    // The phrase can hold more than the words: "cats+AND+dogs" counts two words but keeps "and"
    // between them. With no counted word it is empty, as "a+or+b" shows.
    const char* phrase;
  } cases[] = {
      // Nothing after the '&' is read.
      {"q=New+York&x=1", {"new", "york"}, "new york"},
      {"q=%22big+cars%22", {"big", "cars"}, "big cars"},
      {"q=Big%20Red%20%20Cars", {"big", "red", "cars"}, "big red cars"},
      {"q=cats+AND+dogs", {"cats", "dogs"}, "cats and dogs"},
      // One-character words never count; "and" and "or" are not counted.
      {"q=a+or+b", {}, ""},
      {"q=AND", {}, ""},
      {"q=&x=1", {}, ""},
      {"q=x=%3Dy", {}, ""},
      // An escaped '&' or '%' stays inside the word.
      {"q=AT%26T+100%2541", {"at&t", "100%41"}, "at&t 100%41"},
  };
  for (const Case& c : cases) {
    SearchTerms t = terms(std::string("http://find.example/s?") + c.query);
    // The engine is reported even for a query that gives no words.
    ASSERT_NE(nullptr, t.engine) << c.query;
    EXPECT_STREQ("Finder", t.engine->Name);
    // Escapes are decoded once: in "100%2541" the %25 becomes '%', and the "%41" that results is
    // not decoded again.
    EXPECT_EQ(c.words, t.words) << c.query;
    EXPECT_EQ(c.phrase, t.phrase) << c.query;
  }
  // Filled with a real match first, so that the failed read below has to clear the old engine and
  // words, not just leave them alone.
  SearchTerms none = terms("http://find.example/s?q=cars");
  EXPECT_EQ(0, ReadSearchTerms(list_, "http://elsewhere.example/?q=cars", &none));
  EXPECT_EQ(nullptr, none.engine);
  EXPECT_TRUE(none.words.empty());
}

TEST_F(SearchEngines, LongWordIsSplitAndItsTwoHundredthCharacterDropped) {
  std::string word;
  for (int i = 0; i < 250; ++i) word += static_cast<char>('a' + i % 26);
  // The text before the word has 24 characters, which makes 274 with it and stays under the limit.
  SearchTerms t = terms("http://find.example/s?q=" + word.substr(0, 250));
  // The referrer copy holds 299 characters, which leaves the whole word.
  ASSERT_EQ(2u, t.words.size());
  // The first word takes the characters at 0 to 198. The one at 199, an 'r', is lost, and the
  // second word starts at 200 with 's' and has 50 characters.
  EXPECT_EQ(word.substr(0, 199), t.words[0]);
  EXPECT_EQ(word.substr(200), t.words[1]);
}

TEST_F(SearchEngines, NextWordWithoutMatchGivesNothing) {
  char out[200];
  SearchMatch match;
  EXPECT_EQ(nullptr, MatchSearchEngine(list_, "http://elsewhere.example/?q=cars", match));
  // After a failed match the place holds nothing to read, so asking for a word is allowed and
  // answers 0.
  EXPECT_EQ(0, NextSearchWord(match, out, sizeof out));

  ASSERT_NE(nullptr, MatchSearchEngine(list_, "http://find.example/?q=hello+world", match));
  // Room for three characters and the terminator.
  char small[4];
  EXPECT_EQ(1, NextSearchWord(match, small, sizeof small));
  EXPECT_STREQ("hel", small);
  // A second match of its own leaves the first one's place alone.
  SearchMatch other;
  ASSERT_NE(nullptr, MatchSearchEngine(list_, "http://find.example/?q=elsewhere", other));
  // The reading place lives in the match. The part of "hello" that did not fit was passed over, so
  // the next word is "world" and not "lo".
  EXPECT_EQ(1, NextSearchWord(match, out, sizeof out));
  EXPECT_STREQ("world", out);
  EXPECT_EQ(0, NextSearchWord(match, out, sizeof out));
}

// The word is changed in place, so each case is copied into a buffer first. What remains must have
// at least two characters: " x\"" leaves one and is refused.
TEST(SearchWords, CleanTrimsQuotesAndSpaces) {
  struct Case {
    const char* in;
    int ok;
    const char* out;
  } cases[] = {
      {"  \"cars\" ", 1, "cars"}, {"\"\"", 0, ""}, {"   ", 0, ""}, {" x\"", 0, ""}, {"ab", 1, "ab"},
  };
  for (const Case& c : cases) {
    char buf[32];
    strcpy(buf, c.in);
    EXPECT_EQ(c.ok, CleanSearchWord(buf)) << c.in;
    // After a refusal the contents of the buffer are not looked at.
    if (c.ok) {
      EXPECT_STREQ(c.out, buf);
    }
  }
}

TEST(SearchDetails, StayInCaseInsensitiveOrderAndCount) {
  uint32_t count = 0;
  void* details = nullptr;
  // The last argument is true just for "APPLE", the one text with a capital A. It meets the
  // "apple" already stored, so nine calls leave eight details.
  for (const char* text : {"Zebra", "apple", "Mango", "banana", "APPLE", "cherry", "kiwi", "Lime", "date"})
    ASSERT_EQ(1, CountSearchDetail(&count, &details, text, text[0] == 'A'));

  // Taken after the last insertion, since the calls get the address of the array pointer and may
  // replace it.
  auto** array = static_cast<SearchDetail**>(details);
  ASSERT_EQ(8u, count);
  Words order;
  for (uint32_t i = 0; i < count; ++i) order.push_back(array[i]->Text);
  EXPECT_EQ((Words{"apple", "banana", "cherry", "date", "kiwi", "Lime", "Mango", "Zebra"}), order);
  // Both spellings count as hits, but one call alone asked for a session. The text keeps the
  // spelling that came first.
  EXPECT_EQ(2u, array[0]->Hits);
  EXPECT_EQ(1u, array[0]->Sessions);
  EXPECT_EQ(0u, array[0]->reserved[0]);
  // Looking up "LIME" finds the "Lime" already there at index 5, so nothing is added.
  EXPECT_EQ(array[5], FindOrAddSearchDetail(&count, &details, "LIME"));

  FreeSearchDetails(&count, &details);
  EXPECT_EQ(0u, count);
  EXPECT_EQ(nullptr, details);
}

TEST(SearchEngineFile, InstalledListFindsTheEnginesInUse) {
  SearchEngine* list = nullptr;
  ASSERT_EQ(1, LoadSearchEngineList(VX_PRODUCT_DIR "\\", &list));
  ASSERT_NE(nullptr, list);
  int engines = 0;
  for (const SearchEngine* e = list; e; e = e->Next) ++engines;
  // A lower bound, so engines can be added to the installed list without changing the test.
  EXPECT_GE(engines, 20);
  struct {
    const char* referrer;
    const char* engine;  // empty: no engine
    const char* phrase;
  } cases[] = {
      {"https://www.google.com/search?q=New+York&x=1", "Google", "new york"},
      {"https://www.google.co.uk/search?hl=en&q=blue+boats", "Google", "blue boats"},
      {"https://www.bing.com/search?q=log+analysis&form=QBLH", "Bing", "log analysis"},
      {"https://search.yahoo.com/search?p=web+stats&fr=yfp", "Yahoo", "web stats"},
      {"https://duckduckgo.com/?q=privacy+tools&ia=web", "DuckDuckGo", "privacy tools"},
      {"https://www.baidu.com/s?ie=utf-8&wd=web+log", "Baidu", "web log"},
      {"https://yandex.ru/search/?text=server+logs&lr=213", "Yandex", "server logs"},
      {"https://www.ecosia.org/search?method=index&q=green+hosting", "Ecosia", "green hosting"},
      {"https://search.brave.com/search?q=open+data", "Brave Search", "open data"},
      {"https://search.naver.com/search.naver?where=nexearch&query=travel+guide", "Naver", "travel guide"},
      {"https://www.startpage.com/do/search?query=quiet+search", "Startpage", "quiet search"},
      {"https://www.example.com/page?q=not+a+search", "", ""},
      {"https://www.google.com/", "", ""},
      {"https://www.google.com/search?hl=en", "", ""},
  };
  // Twice through one SearchTerms: the second round answers from the sites
  // the first one kept.
  SearchTerms t;
  for (int round = 0; round < 2; ++round) {
    for (const auto& c : cases) {
      // The same object is used for each referrer, so the cases without an engine also check that
      // the result of the case before is cleared.
      ReadSearchTerms(list, c.referrer, &t);
      // The search sites without words to look for, such as "search?hl=en", must give no engine,
      // although their host is known.
      EXPECT_EQ(std::string(c.engine), t.engine ? t.engine->Name : "") << c.referrer;
      EXPECT_EQ(std::string(c.phrase), t.phrase) << c.referrer;
    }
  }
  // Released after the last use of t.engine, whose name is read from the list.
  ReleaseSearchEngines(list);
}

}  // namespace
