// URL prefixes, the user-agent text and the short-file-name check.
#include <gtest/gtest.h>

#include "vx_url_text.h"

namespace {

// The result tells whether the text could become a URL, but out is written either way: a refused
// text leaves the bare prefix there, so "webmaster" with kind 3 gives 0 and "mailto:". Kind 9 has
// no prefix and passes its text through with 1.
TEST(MakeUrl, PutsThePrefixOfTheKindOrRefusesATextThatCannotBeOne) {
  struct Case {
    int kind;
    const char* text;
    int result;
    const char* out;
  } cases[] = {
      {2, "www.example.com", 0, "http://"},  // a host without a path
      {2, "www.example.com/logs/", 1, "http://www.example.com/logs/"},
      {0, "C:\\logs\\a.log", 1, "file:///C:\\logs\\a.log"},
      {4, "weblogs", 1, "odbc:weblogs"},
      {1, "ftp://host/x", 1, "ftp://host/x"},  // already a URL: unchanged, whatever the kind
      {2, "ftp://host/x", 1, "ftp://host/x"},
      {1, "host\\logs/x", 0, "ftp://"},
      {1, "/host/x", 0, "ftp://"},
      {3, "webmaster", 0, "mailto:"},
      {3, "webmaster@example.com", 1, "mailto:webmaster@example.com"},
      {9, "anything", 1, "anything"},
  };
  // The text streamed after each check names the failing row.
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(vxh::MakeUrl(c.kind, c.text, &out), c.result) << c.text;
    EXPECT_EQ(out, c.out) << c.text;
  }
}

TEST(SplitUrl, GivesTheKindAndThePartBehindThePrefix) {
  struct Case {
    const char* url;
    int kind;
    const char* out;
  } cases[] = {
      {"FILE:///C|/Logs/Access.log", 0, "C:\\Logs\\Access.log"},
      {"../logs/a.log", 0, "../logs/a.log"},
      {"odbc:weblogs", 4, "weblogs"},
      {"HTTP://www.example.com/x", 2, "www.example.com/x"},
      {"ftp://host/x", 1, "host/x"},
      {"mailto:a@example.com", 3, "a@example.com"},
      {"c:\\logs", 0, "c:\\logs"},
      {"logs/a.log", 0, "logs/a.log"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(vxh::SplitUrl(&out, c.url), c.kind) << c.url;
    EXPECT_EQ(out, c.out) << c.url;
  }
}

// The 12-character limit counts the name without its folder: "C:\REPORTS\MONDAY.HTM" has 21
// characters and passes, because "MONDAY.HTM" has 10.
TEST(CheckShortFileName, AcceptsEightDotThreeAndAddsTheDefaultExtension) {
  struct Case {
    const char* name;
    const char* extension;
    int result;
    const char* after;
  } cases[] = {
      {"ABCDEFGH.TXT", nullptr, 1, "ABCDEFGH.TXT"},   // 12 characters
      {"ABCDEFGHI.TXT", nullptr, 0, "ABCDEFGHI.TXT"}, // 13
      {"ABCDEFG.HTML", nullptr, 0, "ABCDEFG.HTML"},   // 12, but a 4-letter extension
      {"C:\\REPORTS\\MONDAY.HTM", nullptr, 1, "C:\\REPORTS\\MONDAY.HTM"},
      {"MONDAY", "HTM", 1, "MONDAY.HTM"},
      {"MONDAY", nullptr, 0, "MONDAY"},
  };
  for (const Case& c : cases) {
    // The check may append the extension in place, so each row works on its own copy.
    std::string name = c.name;
    EXPECT_EQ(vxh::CheckShortFileName(&name, c.extension), c.result) << c.name;
    EXPECT_EQ(name, c.after) << c.name;
  }
}

TEST(GetUserAgent, NamesTheNtPlatform) { EXPECT_STREQ(vxh::GetUserAgent(), "Vexlanes/3.0 (WinNT;)"); }

}  // namespace
