// The intranet list's file rules and the country and state conversions,
// with the lists of the installed ENGLISH.LNG.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "log_identity.h"
#include "list_files.h"
#include "module_state.h"
#include "vx_language_resources.h"
#include "vx_testkit.h"

namespace {

using namespace vxlog;

// Each row pairs a text with its sorted records and the flag raised when something is lost: a line
// without a comma, a seventh field, or a text too long for its field. In the last row 120 letters
// come back as 99. Blank lines are dropped without the flag.
TEST(IntranetFile, LinesSplitAtCommaRunsAndWhatCannotBeKeptIsFlagged) {
  const struct {
    std::string text;
    std::vector<std::string> rows;  // name|description|city|state|country|pattern per entry
    bool unread;
  } cases[] = {
      {"a,Desk,Bonn, ,DE,10.0.0.*\r\n", {"a|Desk|Bonn| |DE|10.0.0.*"}, false},
      // A run of commas is one separator: the third text is the second field.
      {"a,,Desk,Bonn\n", {"a|Desk|Bonn|||"}, false},
      {"b,Second\r\na,First\n\rb,Third\r\n", {"a|First||||", "b|Second||||", "b|Third||||"}, false},
      {"\r\n  \r\n", {}, false},
      {"a comment without separators\r\nz,Last\r\n", {"z|Last||||"}, true},
      {"a,b,c,d,e,f,g\r\n", {"a|b|c|d|e|f"}, true},
      {"a," + std::string(120, 'd') + "\r\n", {"a|" + std::string(99, 'd') + "||||"}, true},
  };
  for (const auto& c : cases) {
    ListRead read;
    std::vector<IntranetRecord> parsed = ParseIntranet(c.text, &read);
    std::vector<IntranetRecord> sorted;
    // InsertIntranet builds the sorted list one record at a time. Equal names stay in order of
    // arrival, so Second remains ahead of Third under b.
    for (const auto& e : parsed) InsertIntranet(&sorted, e);
    std::vector<std::string> rows;
    for (const auto& e : sorted)
      rows.push_back(std::string(e.name) + "|" + e.description + "|" + e.city + "|" + e.state + "|" + e.country + "|" +
                     e.pattern);
    EXPECT_EQ(rows, c.rows) << c.text;
    EXPECT_EQ(read.unread, c.unread) << c.text;
    EXPECT_FALSE(read.over_limit);
  }
  ListRead read;
  // The closing run of commas yields no further fields, and each empty field is written as one
  // space. That space holds the field's place on the next read, because adjacent commas count as a
  // single separator.
  const auto entries = ParseIntranet("corpnet,Head office,,,,\r\n", &read);
  EXPECT_EQ(IntranetText(entries), "corpnet,Head office, , , , \r\n");
  // An empty name is the exception among the empty fields: it is written as Unknown, not as a
  // space.
  IntranetRecord unnamed{};
  lstrcpynA(unnamed.pattern, "10.*", sizeof unnamed.pattern);
  EXPECT_EQ(IntranetText({unnamed}), "Unknown, , , , ,10.*\r\n");
}

TEST(PlaceLists, NamesAndCodesConvertBothWaysAndUnknownTextPassesThrough) {
  HMODULE language = LoadLibraryExA(vxtest::product_file("ENGLISH.LNG").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(language, nullptr);
  RegisterModuleIdentity(kLogModuleIdentity);
  module().language = language;
  vxh::SetLanguageResources(language, 0);
  PlaceList countries, states;
  ASSERT_TRUE(LoadCountryList(&countries));
  ASSERT_TRUE(LoadStateList(&states));
  EXPECT_GT(countries.size(), 200u);
  EXPECT_EQ(states.size(), 70u);
  EXPECT_NE(countries.front().first, "World Wide") << "the heading is no country";
  EXPECT_EQ(states.front(), (std::pair<std::string, std::string>("Alabama", "AL")));

  // Names and codes are matched without regard to case, and the result takes the list's own
  // spelling.
  EXPECT_EQ(CountryNameToCode(countries, "germany (de)"), "DE");
  EXPECT_EQ(CountryNameToCode(countries, "Korea, South (KR)"), "KR");
  EXPECT_EQ(CountryNameToCode(countries, "Atlantis"), "Atlantis");
  EXPECT_EQ(CountryCodeToName(countries, "de"), "Germany (DE)");
  EXPECT_EQ(CountryCodeToName(countries, "Atlantis"), "Atlantis");
  // The code for None is the same single space that IntranetText writes for an empty state.
  EXPECT_EQ(StateNameToCode(states, "None"), " ");
  EXPECT_EQ(StateNameToCode(states, "new york"), "NY");
  // This name converts to its own text in capitals, and the capitals lead back to the mixed-case
  // name.
  EXPECT_EQ(StateNameToCode(states, "Prince Edward Is."), "PRINCE EDWARD IS.");
  EXPECT_EQ(StateCodeToName(states, " "), "None");
  EXPECT_EQ(StateCodeToName(states, "PRINCE EDWARD IS."), "Prince Edward Is.");
  EXPECT_EQ(StateCodeToName(states, "ca"), "California");

  // The handle is withdrawn from the resource code and the module state before FreeLibrary, after
  // which it is no longer valid.
  vxh::SetLanguageResources(nullptr, 0);
  vxh::ClearResourceCache();
  module().language = nullptr;
  FreeLibrary(language);
}

}  // namespace
