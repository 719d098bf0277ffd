// Company-name files: look-ups by domain, record parsing, the file check,
// and the country and state names of the report language.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "company_names.h"
#include "quillan_register.h"
#include "report_language.h"
#include "vx_testkit.h"

namespace {

// A company file written in its stored form, open for reading.
class CompanyFile {
 public:
  // The text is converted to its stored form in place before it is written, and the length is
  // taken from the converted text. The look-ups need both the handle and that length.
  explicit CompanyFile(std::string text) {
    EXPECT_EQ(1, RaiseCompanyBytes(&text));
    path_ = folder_.write("COMPANY.SML", text);
    length_ = static_cast<int64_t>(text.size());
    handle_ = CreateFileA(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  }
  // The body of a destructor runs before the members are destroyed, so the handle is closed before
  // folder_ goes.
  ~CompanyFile() { CloseHandle(handle_); }

  // The company name of the domain, or "-" when not found.
  std::string company(const std::string& domain) {
    // The record holds the key at the start of KeyAndName and the company name at NameOffset in
    // the same buffer. The key found must equal the domain asked for, letter case aside.
    CompanyRecord r;
    if (!LookupCompanyInFile(handle_, length_, domain.c_str(), &r)) return "-";
    EXPECT_STRCASEEQ(domain.c_str(), r.KeyAndName);
    return r.KeyAndName + r.NameOffset;
  }
  int verify(CompanyProgressProc progress = nullptr) { return VerifyCompanyFile(handle_, length_, progress); }
  int64_t length() const { return length_; }

 private:
  vxtest::TempFolder folder_;
  std::string path_;
  int64_t length_ = 0;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// d0000.example .. in key order, each with its own company; line ends vary.
std::string numbered_lines(int count, std::vector<std::string>* keys) {
  const char* ends[] = {"\r\n", "\n", "\r"};
  std::string text;
  for (int i = 0; i < count; ++i) {
    char key[32];
    snprintf(key, sizeof key, "d%04d.example", i * 2);
    keys->push_back(key);
    text += std::string(key) + ",company " + std::to_string(i * 2) + ",town,st,US" + ends[i % 3];
  }
  return text;
}

TEST(CompanyLookup, FindsEveryKeyAndNothingBetween) {
  std::vector<std::string> keys;
  CompanyFile file(numbered_lines(300, &keys));
  ASSERT_GT(file.length(), 10000);
  for (size_t i = 0; i < keys.size(); ++i) {
    // The file says "company" in small letters; the capital comes from the parsing of the record.
    EXPECT_EQ("Company " + std::to_string(i * 2), file.company(keys[i])) << keys[i];
    char absent[32];
    // The odd number after each key lies between two neighbours, and the last one, d0599, lies
    // behind the final key d0598.
    snprintf(absent, sizeof absent, "d%04d.example", static_cast<int>(i * 2 + 1));
    EXPECT_EQ("-", file.company(absent)) << absent;
  }
  EXPECT_EQ("Company 14", file.company("D0014.EXAMPLE"));
  // One domain before the first key, one after the last and an empty one: the search has to end at
  // both borders of the file.
  EXPECT_EQ("-", file.company("a.example"));
  EXPECT_EQ("-", file.company("zzz.example"));
  EXPECT_EQ("-", file.company(""));
}

// A key that begins another key sorts first; a probe that lands on the
// longer one must not end the search. The filler after the three keys moves
// where the probes land.
TEST(CompanyLookup, KeyThatBeginsAnotherIsFound) {
  std::vector<std::string> keys;
  std::string before = numbered_lines(30, &keys);
  // Each filler line has 24 bytes, so the file grows in steps of 24 and the middle moves with it.
  // The fillers begin with f and sort after the example keys, which keeps the file in order.
  for (int after = 0; after < 40; ++after) {
    std::string text = before + "example.co,Short,a,b,US\r\nexample.com,Long,a,b,US\r\n" +
                       "example.com.more,Longer,a,b,US\r\n";
    for (int i = 0; i < after; ++i) text += "f" + std::to_string(1000 + i) + ".example,F,a,b,US\r\n";
    CompanyFile file(text);
    EXPECT_EQ("Short", file.company("example.co")) << after;
    EXPECT_EQ("Long", file.company("example.com")) << after;
    EXPECT_EQ("Longer", file.company("example.com.more")) << after;
    // The beginning of a key is not a key: "example.c" and "example.com.m" must stay unknown
    // although longer keys start with them.
    EXPECT_EQ("-", file.company("example.c")) << after;
    EXPECT_EQ("-", file.company("example.com.m")) << after;
  }
}

// Long lines leave probes with no line start before the window's end.
TEST(CompanyLookup, LongLinesEndTheSearch) {
  // Each of the two long lines has 919 bytes: 10 for the key and its comma, 900 for the name and 9
  // for the rest with the line end.
  std::string text = "a.example," + std::string(900, 'x') + ",c,s,US\r\n" + "b.example," + std::string(900, 'y') +
                     ",c,s,US\r\n" + "c.example,Third,c,s,US\r\n";
  CompanyFile file(text);
  // The name is cut to 289 characters, here the raised first letter and 288 more.
  EXPECT_EQ("X" + std::string(288, 'x'), file.company("a.example"));
  EXPECT_EQ("Y" + std::string(288, 'y'), file.company("b.example"));
  EXPECT_EQ("Third", file.company("c.example"));
  EXPECT_EQ("-", file.company("bb.example"));
  EXPECT_EQ("-", file.company("d.example"));
}

TEST(CompanyLookup, SmallFileAndNoFile) {
  CompanyFile file("alpha.example,Alpha,x,y,US\nbeta.example,Beta,x,y,US\n");
  // Holds the sample below 401 bytes, so the test still covers a small file if someone adds lines
  // to it.
  ASSERT_LT(file.length(), 401);
  EXPECT_EQ("Alpha", file.company("alpha.example"));
  EXPECT_EQ("Beta", file.company("beta.example"));
  EXPECT_EQ("-", file.company("gamma.example"));
  CompanyRecord r;
  // An invalid handle counts as not found, even though the length given is not zero.
  EXPECT_EQ(0, LookupCompanyInFile(INVALID_HANDLE_VALUE, 100, "alpha.example", &r));
}

// The key ends at the first comma. Country, state and city are then taken from the end, and what
// remains is the name, so "acme widgets, inc." keeps its comma. With fewer fields the last goes to
// the country, as in "d.example,Name,CA". Words are capitalized except in the key and the country,
// which stays "us".
TEST(CompanyRecords, ParseFieldsFromTheEnd) {
  struct Case {
    const char* line;
    const char* key;
    const char* name;
    const char* city;
    const char* state;
    const char* country;
    // Bytes used by the record with its line end, which is where the next one starts: 46
    // characters and CR LF make 48 in the first row.
    size_t length;
  } cases[] = {
      {"acme.example,acme widgets, inc.,new york,ny,US\r\nnext", "acme.example", "Acme Widgets, Inc.", "New York",
       "Ny", "US", 48},
      {"b.example,u.s. robotics,chicago,il,us\n", "b.example", "U.S. Robotics", "Chicago", "Il", "us", 38},
      {"c.example,Only Name", "c.example", "Only Name", "", "", "", 19},
      {"d.example,Name,CA\r", "d.example", "Name", "", "", "CA", 18},
  };
  for (const Case& c : cases) {
    CompanyRecord r;
    size_t n = 0;
    ASSERT_EQ(1, ParseCompanyRecord(c.line, strlen(c.line), &r, &n)) << c.line;
    EXPECT_STREQ(c.key, r.KeyAndName);
    EXPECT_STREQ(c.name, r.KeyAndName + r.NameOffset);
    EXPECT_STREQ(c.city, r.City);
    EXPECT_STREQ(c.state, r.State);
    EXPECT_STREQ(c.country, r.Country);
    EXPECT_EQ(c.length, n) << c.line;
  }
  CompanyRecord r;
  size_t n;
  // The comma in the second line must not count for the first: a record ends at its line end, and
  // one without a comma is refused.
  EXPECT_EQ(0, ParseCompanyRecord("no-comma\r\nx,y", 14, &r, &n));
  EXPECT_EQ(0, ParseCompanyRecord("", 0, &r, &n));

  // Over-long fields are cut to their fields.
  std::string longLine = "k.example," + std::string(400, 'n') + "," + std::string(80, 'c') + ",s,US";
  ASSERT_EQ(1, ParseCompanyRecord(longLine.c_str(), longLine.size(), &r, &n));
  EXPECT_EQ(289u, strlen(r.KeyAndName + r.NameOffset));
  EXPECT_EQ(49u, strlen(r.City));
  EXPECT_STREQ("US", r.Country);
}

// Raises the first letter of words in place, also after a hyphen or a comma, and never lowers one.
// Dots are special: "u.s." at the start becomes "U.S.", later in the text only "U.s.", and a
// leading "e.g." stays as it is. A word that starts with a digit is left alone.
TEST(CompanyRecords, CapitalizeWords) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"ben & jerry-smith,ltd", "Ben & Jerry-Smith,Ltd"},
      {"u.s. robotics", "U.S. Robotics"},
      {"e.g. u.s. things", "e.g. U.s. Things"},
      {"already Fine", "Already Fine"},
      {"1st place", "1st Place"},
      {"", ""},
  };
  for (const Case& c : cases) {
    char buf[64];
    strcpy(buf, c.in);
    CapitalizeWords(buf);
    EXPECT_STREQ(c.out, buf) << c.in;
  }
}

TEST(CompanyRecords, IntranetEntryActsAsRecord) {
  // The order is key, company name, city, state and country; the first is compared with the
  // domain, letter case aside.
  const char* texts[5] = {"intra.example", "Our Office", "Springfield", "", "US"};
  CompanyRecord r;
  EXPECT_EQ(0, MatchIntranetCompany(texts, "other.example", &r));
  ASSERT_EQ(1, MatchIntranetCompany(texts, "INTRA.example", &r));
  // No key is stored for an intranet entry, so the name starts at offset 0. Code that reads
  // KeyAndName + NameOffset works for both kinds of record.
  EXPECT_EQ(0, r.NameOffset);
  EXPECT_STREQ("Our Office", r.KeyAndName);
  EXPECT_STREQ("Springfield", r.City);
  EXPECT_STREQ("US", r.Country);
}

// The callbacks are plain functions without a context argument, so their texts are gathered in
// globals. A test has to clear them before it counts.
std::vector<std::string> g_progress;
std::vector<std::string> g_errors;
void WINAPI catch_error(HWND, const char*, const char* message, UINT, UINT, BOOL) { g_errors.push_back(message); }

TEST(CompanyVerify, AsksAboutKeysNotFound) {
  // gamma is out of order, so the search cannot reach it.
  CompanyFile file("alpha.example,A,x,y,US\r\ngamma.example,G,x,y,US\r\nbeta.example,B,x,y,US\r\n" +
                   std::string("delta.example,D,x,y,US\r\n") + std::string(400, '\n') + "zeta.example,Z,x,y,US\r\n");
  glpfnDisplayReportError = catch_error;
  // With the answer No to "Stop?" the check goes on to the end, so it returns 1 and reports the
  // total.
  vxtest::MessageBoxCatcher boxes(IDNO);
  g_progress.clear();
  g_errors.clear();
  EXPECT_EQ(1, file.verify([](const char* text) { g_progress.push_back(text); }));
  ASSERT_EQ(5u, g_progress.size());
  EXPECT_EQ("Looking for: alpha.example of 1", g_progress[0]);
  EXPECT_EQ("Looking for: zeta.example of 5", g_progress[4]);
  ASSERT_FALSE(boxes.boxes().empty());
  EXPECT_EQ("Stop?", boxes.boxes()[0].caption);
  EXPECT_NE(std::string::npos, boxes.boxes()[0].text.find("Couldn't find 1 domains. ["));
  ASSERT_EQ(1u, g_errors.size());
  // There is one question for each key not found, so the number of boxes must equal the number in
  // the final report.
  EXPECT_EQ("Couldn't find " + std::to_string(boxes.boxes().size()) + " domains.", g_errors[0]);

  // With Yes the check stops at the first missing key: it returns 0 after a single box and gives
  // no final report.
  boxes.set_answer(IDYES);
  boxes.clear();
  g_errors.clear();
  EXPECT_EQ(0, file.verify());
  EXPECT_EQ(1u, boxes.boxes().size());
  EXPECT_TRUE(g_errors.empty());
  // Takes the hook away again, so that errors from later tests do not land in g_errors.
  glpfnDisplayReportError = nullptr;
}

TEST(CompanyVerify, InstalledFilesAreSortedAndReadable) {
  g_errors.clear();
  glpfnDisplayReportError = catch_error;
  for (const char* name : {"COMPANY.BIG", "COMPANY.SML"}) {
    std::string path = std::string(VX_PRODUCT_DIR "\\") + name;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h) << name;
    LARGE_INTEGER size;
    GetFileSizeEx(h, &size);
    // The answer Yes makes a missing key end the check with 0, so the expectation of 1 below holds
    // only if each key can be found.
    vxtest::MessageBoxCatcher boxes(IDYES);
    EXPECT_EQ(1, VerifyCompanyFile(h, size.QuadPart, nullptr)) << name;
    CompanyRecord r;
    ASSERT_EQ(1, LookupCompanyInFile(h, size.QuadPart, "example.com", &r));
    EXPECT_STREQ("Internet Assigned Numbers Authority", r.KeyAndName + r.NameOffset);
    EXPECT_STREQ("Los Angeles", r.City);
    EXPECT_STREQ("US", r.Country);
    CloseHandle(h);
  }
  // The total is reported even when it is zero, once for each of the two files.
  EXPECT_EQ((std::vector<std::string>{"Couldn't find 0 domains.", "Couldn't find 0 domains."}), g_errors);
  glpfnDisplayReportError = nullptr;
}

// Codes are compared without regard to case, and the first entry wins when two share one: "ca"
// gives Canada, not Second Canada. A code that is not listed comes back as its own name.
TEST(CountryNames, FromTheLanguageListsOrTheCode) {
  CountryEntry countries[2] = {};
  countries[0].name = const_cast<char*>("Canada");
  strcpy(countries[0].code, "CA");
  countries[1].name = const_cast<char*>("Second Canada");
  strcpy(countries[1].code, "ca");
  CountryEntry states[1] = {};
  // The same code CA stands in both lists, so the country look-up and the state look-up must each
  // read only their own.
  states[0].name = const_cast<char*>("California");
  strcpy(states[0].code, "CA");
  ReportLanguage lang = {};
  lang.countries = countries;
  lang.countryCount = 2;
  lang.usStates = states;
  lang.usStateCount = 1;

  EXPECT_STREQ("Canada", LookupCountryName(&lang, "ca"));
  EXPECT_STREQ("XY", LookupCountryName(&lang, "XY"));
  EXPECT_STREQ("California", LookupUSStateName(&lang, "Ca"));
  EXPECT_STREQ("ZZ", LookupUSStateName(&lang, "ZZ"));
  // Without a language the state look-up falls back to the code instead of reading the lists.
  EXPECT_STREQ("ZZ", LookupUSStateName(nullptr, "ZZ"));
}

}  // namespace
