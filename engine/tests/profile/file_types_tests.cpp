// File-type lists of the module INI and the ad-view definitions file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ad_views.h"
#include "file_types.h"
#include "report_language_paths.h"
#include "vx_testkit.h"

namespace {

// Each test gets its own temporary folder, set as the program folder before the body runs, so the
// module INI and ADVIEWS.TXT that a test writes are the ones the code finds.
class FileTypes : public ::testing::Test {
 protected:
  void SetUp() override { ReportFiles_SetProgramFolder(dir.path()); }
  std::string ini() { return dir.file("vxm_log\\vxm_log.ini"); }
  vxtest::TempFolder dir;
};

TEST(FileTypeWords, BracedAndBareWords) {
  char braced[] = "{asp,1}";
  FileType* t = FileTypeHeaderStringToStruct(braced);
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->name, "asp");
  EXPECT_EQ(t->kind, 1u);
  char* text = FileTypeHeaderStructToString(t);
  EXPECT_STREQ(text, "{asp,1}");
  free(text);
  // Kind 4 has no text form, so the result is null rather than a string. Text that does come back
  // belongs to the caller, who releases it with free().
  t->kind = 4;
  EXPECT_EQ(FileTypeHeaderStructToString(t), nullptr);
  FreeFileType(t);

  // A bare word gets kind 0, so "htm" reads like "{htm,0}".
  char bare[] = "htm";
  t = FileTypeHeaderStringToStruct(bare);
  EXPECT_STREQ(t->name, "htm");
  EXPECT_EQ(t->kind, 0u);
  FreeFileType(t);

  // Braces without a comma are an error, not a bare word. Null input gives null as well.
  char no_comma[] = "{asp}";
  EXPECT_EQ(FileTypeHeaderStringToStruct(no_comma), nullptr);
  EXPECT_EQ(FileTypeHeaderStringToStruct(nullptr), nullptr);
  // An overlong word is cut, not refused: 400 characters in, 299 kept.
  std::string long_word(400, 'x');
  t = FileTypeHeaderStringToStruct(long_word.data());
  EXPECT_EQ(strlen(t->name), 299u);
  FreeFileType(t);
  FreeFileType(nullptr);
}

TEST_F(FileTypes, ListsReadAndWriteThroughTheModuleIni) {
  // Semicolons and spaces both separate, and a run of them counts once, so this value gives four
  // entries and no empty ones.
  dir.write("vxm_log\\vxm_log.ini", "[Defaults]\r\nDocumentTypes=htm;; {asp,1}  {cgi,2};txt\r\n");
  uint16_t count = 0;
  FileType** list = GetFileTypesFromIniFile(&count, "DocumentTypes", "x");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(count, 4);
  EXPECT_STREQ(list[1]->name, "asp");
  EXPECT_EQ(list[2]->kind, 2u);
  EXPECT_STREQ(list[3]->name, "txt");
  // The writer leaves this entry out and still reports success: four entries go in, three come
  // out.
  list[0]->kind = 7;  // cannot be written
  ASSERT_EQ(WriteFileTypesToIniFile(count, list, "DocumentTypes"), 1);
  FreeFileTypesArray(list, count);

  // Reading back through the Windows call checks the exact text. The bare "txt" has gained its
  // braces and kind 0.
  char value[256];
  GetPrivateProfileStringA("Defaults", "DocumentTypes", "", value, sizeof value, ini().c_str());
  EXPECT_STREQ(value, "{asp,1} {cgi,2} {txt,0}");

  // The INI has no such key, so the last argument supplies the list and is split by the same
  // rules.
  list = GetFileTypesFromIniFile(&count, "DownloadTypes", "exe zip");
  ASSERT_EQ(count, 2);
  EXPECT_STREQ(list[1]->name, "zip");
  FreeFileTypesArray(list, count);

  // Zero entries still write the key. Had it been missing, the read below would return "absent".
  ASSERT_EQ(WriteFileTypesToIniFile(0, nullptr, "DownloadTypes"), 1);
  strcpy(value, "unchanged");
  GetPrivateProfileStringA("Defaults", "DownloadTypes", "absent", value, sizeof value, ini().c_str());
  EXPECT_STREQ(value, "");
}

TEST_F(FileTypes, OneBadWordFailsTheWholeList) {
  dir.write("vxm_log\\vxm_log.ini", "[Defaults]\r\nDocumentTypes=htm {asp}\r\n");
  // The starting 9 shows that the count is overwritten even on failure. It ends at 1, for the
  // "htm" read before the bad word, so callers must test the pointer and not the count.
  uint16_t count = 9;
  EXPECT_EQ(GetFileTypesFromIniFile(&count, "DocumentTypes", ""), nullptr);
  EXPECT_EQ(count, 1);
}

TEST_F(FileTypes, PlainWordLists) {
  dir.write("vxm_log\\vxm_log.ini", "[Defaults]\r\nUSDomains=com, edu;net  gov\r\n");
  uint16_t count = 0;
  char** words = LoadLanguageDefaults(ini().c_str(), nullptr, &count, "USDomains", "");
  ASSERT_EQ(count, 4);
  EXPECT_STREQ(words[1], "edu");
  EXPECT_STREQ(words[3], "gov");
  // The words and the array that holds them are separate allocations, so the words go first.
  for (uint16_t i = 0; i < count; ++i) free(words[i]);
  free(words);
  words = LoadLanguageDefaults(ini().c_str(), nullptr, &count, "FetchTitleTypes", "htm html asp cfm shtml");
  EXPECT_EQ(count, 5);
  for (uint16_t i = 0; i < count; ++i) free(words[i]);
  free(words);
}

TEST_F(FileTypes, AdViewsAreReadLineByLine) {
  EXPECT_EQ(RIR_OpenAdViewsDataFile(), nullptr);  // no file: an empty list
  dir.write("ADVIEWS.TXT",
            "\"banner1.gif\",\"click1 go\",\"Spring sale, all week\"\r\n"
            "\r\n"
            "\"b2.gif\",\"\",\"Last line without end\"");
  FILE* f = RIR_OpenAdViewsDataFile();
  ASSERT_NE(f, nullptr);
  char desc[kAdViewsFieldSize], view[kAdViewsFieldSize], click[kAdViewsFieldSize];
  // A line holds view, click, description, while the arguments run description, view, click.
  // Commas and spaces inside quotes belong to the field.
  ASSERT_EQ(RIR_GetAdViewsEntry(f, desc, view, click), 1);
  EXPECT_STREQ(view, "banner1.gif");
  EXPECT_STREQ(click, "click1 go");
  EXPECT_STREQ(desc, "Spring sale, all week");
  // The blank line also returns 1, so a caller can't take 1 to mean that new values arrived.
  ASSERT_EQ(RIR_GetAdViewsEntry(f, desc, view, click), 1);  // empty line leaves the fields
  EXPECT_STREQ(view, "banner1.gif");
  ASSERT_EQ(RIR_GetAdViewsEntry(f, desc, view, click), 1);
  EXPECT_STREQ(view, "b2.gif");
  EXPECT_STREQ(click, "");
  EXPECT_STREQ(desc, "Last line without end");
  // At the end of the file the stream stays open, and the caller closes it.
  EXPECT_EQ(RIR_GetAdViewsEntry(f, desc, view, click), 0);
  RIR_CloseAdViewsDataFile(f);
}

TEST_F(FileTypes, WriteProtectedAdViewsFileStillReads) {
  const std::string path = dir.write("ADVIEWS.TXT", "\"a.gif\",\"x\",\"ok\"\r\n");
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
  FILE* f = RIR_OpenAdViewsDataFile();
  ASSERT_NE(f, nullptr);
  char desc[kAdViewsFieldSize], view[kAdViewsFieldSize], click[kAdViewsFieldSize];
  EXPECT_EQ(RIR_GetAdViewsEntry(f, desc, view, click), 1);
  EXPECT_STREQ(view, "a.gif");
  RIR_CloseAdViewsDataFile(f);
  // Windows does not delete a read-only file, so the attribute is cleared before the temporary
  // folder goes away.
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(FileTypes, MalformedAdLineStopsWithTheMessage) {
  dir.write("ADVIEWS.TXT", "\"a.gif\",\"x\",\"ok\"\r\n\"b.gif\",\"only two\"\r\n\"c.gif\",\"y\",\"z\"\r\n");
  // The catcher must exist before the bad line is read, so that the message box is recorded.
  vxtest::MessageBoxCatcher boxes;
  FILE* f = RIR_OpenAdViewsDataFile();
  ASSERT_NE(f, nullptr);
  char desc[kAdViewsFieldSize], view[kAdViewsFieldSize], click[kAdViewsFieldSize];
  EXPECT_EQ(RIR_GetAdViewsEntry(f, desc, view, click), 1);
  // The second line has two fields instead of three. Since the reader closed the stream, this test
  // must not close it again, and the good third line is not reached.
  EXPECT_EQ(RIR_GetAdViewsEntry(f, desc, view, click), -1);  // the stream is closed now
  std::string seen;
  for (const auto& b : boxes.boxes()) seen += "[" + b.caption + "] [" + b.text + "] ";
  ASSERT_EQ(boxes.boxes().size(), 1u) << seen;
  EXPECT_EQ(boxes.boxes()[0].text, "Bad file format in advertising views and clicks file.");
  EXPECT_EQ(boxes.boxes()[0].caption, "Temporary Message");
}

}  // namespace
