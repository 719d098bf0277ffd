// Ini sections read whole: every answer as the profile call gives it key by
// key, buffer size by buffer size.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "ini_sections.h"
#include "vx_testkit.h"

namespace {

const char kIni[] =
    "[Plain]\r\n"
    "Name=Value\r\n"
    "  Spaced  =   spaced out value   \r\n"
    "Double=\"in double quotes\"\r\n"
    "Single='in single quotes'\r\n"
    "Mixed=\"not closed'\r\n"
    "Half=\"\r\n"
    "Empty=\r\n"
    "Pair=\"\"\r\n"
    "NoValue\r\n"
    "; Comment=not a key\r\n"
    "Twice=first\r\n"
    "TWICE=second\r\n"
    "Equals=a=b=c\r\n"
    "Long=abcdefghijklmnopqrstuvwxyz0123456789\r\n"
    "[plain]\r\n"
    "Later=a second section of the same name is not read\r\n"
    "[Other Section]\r\n"
    "Name=other\r\n";

struct Ask {
  const char* section;
  const char* key;
  const char* fallback;
};

const Ask kAsks[] = {
    {"Plain", "Name", "x"},          {"PLAIN", "name", "x"},          {"Plain", "Spaced", ""},
    {"Plain", "Double", ""},         {"Plain", "Single", ""},         {"Plain", "Mixed", ""},
    {"Plain", "Half", ""},           {"Plain", "Empty", "fallback"},  {"Plain", "Pair", ""},
    {"Plain", "NoValue", "missing"}, {"Plain", "Twice", ""},
    {"Plain", "Equals", ""},         {"Plain", "Long", ""},           {"Plain", "Later", "not read"},
    {"Plain", "Missing", "trailing blanks   "}, {"Plain", "Missing", "\"quoted fallback\""},
    {"Plain", "Missing", "   "},     {"Plain", "Missing", ""},        {"Other Section", "Name", ""},
    {"No Such Section", "Name", "fallback"},
};

std::string Profile(const Ask& ask, size_t size, const std::string& path) {
  std::vector<char> buffer(size + 1, '\x7f');
  GetPrivateProfileStringA(ask.section, ask.key, ask.fallback, buffer.data(), static_cast<DWORD>(size), path.c_str());
  return buffer.data();
}

TEST(IniSections, AnswersAsTheProfileCallForEveryBufferSize) {
  vxtest::TempFolder folder;
  folder.write("test.ini", kIni);
  const std::string path = folder.path() + "\\test.ini";
  IniSections ini(path);
  for (const Ask& ask : kAsks)
    for (size_t size = 2; size <= 40; ++size)
      EXPECT_EQ(Profile(ask, size, path), ini.Get(ask.section, ask.key, ask.fallback, size))
          << ask.section << " / " << ask.key << " in " << size << " bytes";
}

TEST(IniSections, MissingFileGivesTheFallbacks) {
  vxtest::TempFolder folder;
  const std::string path = folder.path() + "\\missing.ini";
  IniSections ini(path);
  for (const Ask& ask : kAsks)
    for (size_t size : {2, 5, 40})
      EXPECT_EQ(Profile(ask, size, path), ini.Get(ask.section, ask.key, ask.fallback, size)) << ask.fallback;
}

}  // namespace
