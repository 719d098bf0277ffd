// The report-language editor's core: entries edited in place by the
// reader's grammar, the outline, find and replace, and the languages of a
// template folder.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>

#include "vx_report_language_editor.h"
#include "vx_testkit.h"

namespace {

using vxh::ReportLanguageText;

// The value the report reader itself finds for name in the file.
std::string read_as_the_report_does(const std::string& path, const char* name) {
  // Asking the engine's own reader keeps the check independent of the editor's parser. A missing
  // library and a missing entry give different texts, so a failure shows which it was.
  HMODULE engine = LoadLibraryA(vxtest::product_file("Quillan.dll").c_str());
  if (!engine) return "<no engine>";
  using Read = int(WINAPI*)(char*);
  using Get = int(WINAPI*)(const char*, char*);
  auto read = reinterpret_cast<Read>(reinterpret_cast<void*>(GetProcAddress(engine, "fetchvar_ReadVarData")));
  auto get = reinterpret_cast<Get>(reinterpret_cast<void*>(GetProcAddress(engine, "fetchvar_GetVarData")));
  char file[MAX_PATH] = {}, out[8192] = {};
  lstrcpynA(file, path.c_str(), MAX_PATH);
  // The file must be read before a value can be fetched. The && chain stops at a missing export or
  // a failed read, and name is given without its angle brackets.
  std::string value = read && get && read(file) && get(name, out) ? out : "<not found>";
  // The value is already copied into a std::string, so nothing from the library is used after it
  // is unloaded.
  FreeLibrary(engine);
  return value;
}

TEST(ReportLanguageText, AnEditReplacesOnlyItsOwnValueAndTheReportReadsIt) {
  vxtest::TempFolder dir;
  // <Hits> also stands inside an earlier value and in text between entries.
  const std::string before =
      "; header about <Hits>\r\n<Note> = {Count the <Hits> here}\r\n"
      "<Hits> = {Hits}\r\n<Other>={Hits again}\r\n";
  const std::string path = dir.write("demo.rpl", before);
  ReportLanguageText t;
  ASSERT_TRUE(t.Load(path));
  std::string value;
  ASSERT_TRUE(t.Get("<Hits>", &value));
  EXPECT_EQ(value, "Hits");
  EXPECT_EQ(t.Set("<Hits>", "Requests"), ReportLanguageText::SetResult::kDone);
  EXPECT_TRUE(t.unsaved());
  std::string error;
  ASSERT_TRUE(t.Save(path, &error)) << error;
  EXPECT_FALSE(t.unsaved());
  std::string expected = before;
  // With its braces, "{Hits}" first occurs at the entry itself; the two earlier mentions stand in
  // angle brackets. 6 is its length.
  expected.replace(expected.find("{Hits}"), 6, "{Requests}");
  EXPECT_EQ(dir.read("demo.rpl"), expected);
  EXPECT_EQ(read_as_the_report_does(path, "Hits"), "Requests");
  EXPECT_EQ(read_as_the_report_does(path, "Note"), "Count the <Hits> here");

  // A "}" would end the value on the next read: refused, nothing changes.
  EXPECT_EQ(t.Set("<Other>", "a } b"), ReportLanguageText::SetResult::kEndsValue);
  EXPECT_EQ(t.Set("<Missing>", "x"), ReportLanguageText::SetResult::kNotFound);
  EXPECT_EQ(t.Set("Hits", "x"), ReportLanguageText::SetResult::kNotFound);
  // Checked after all three refusals: neither the text nor the unsaved flag may have moved.
  EXPECT_EQ(t.text(), expected);
  EXPECT_FALSE(t.unsaved());

  // A failed save says so and keeps the changes pending.
  t.Set("<Other>", "changed");
  EXPECT_FALSE(t.Save(dir.file("no such folder\\demo.rpl"), &error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(t.unsaved());
}

TEST(ReportLanguageOutline, TheProductsTreeAndAMissingOne) {
  std::string why;
  auto items = vxh::ReadLanguageOutline(vxtest::product_file("vxm_log\\template\\"), &why);
  // Fatal on failure, because items[0] is read next.
  ASSERT_GT(items.size(), 10u) << why;
  EXPECT_EQ(items[0].parent, -1);
  EXPECT_TRUE(items[0].key.empty());  // a group first
  ReportLanguageText english;
  ASSERT_TRUE(english.Load(vxtest::product_file("vxm_log\\template\\english.rpl")));
  int entries = 0;
  for (const auto& i : items) {
    if (i.key.empty()) continue;
    ++entries;
    std::string value;
    // Every key in the outline must have an entry in the English file, or the editor would show an
    // item with no text.
    EXPECT_TRUE(english.Get(i.key, &value)) << i.key;
  }
  // Guards against an outline of groups only, for which the loop would check nothing.
  EXPECT_GT(entries, 0);

  vxtest::TempFolder empty;
  why.clear();
  EXPECT_TRUE(vxh::ReadLanguageOutline(empty.path() + "\\", &why).empty());
  EXPECT_NE(why.find("LANG.TRE"), std::string::npos) << why;
}

TEST(ReportLanguageFind, FindNextWrapsAndNeverTestsTheSelectedEntry) {
  ReportLanguageText t;
  t.set_text("<A>{alpha}<B>{Beta beta}<C>{gamma}");
  // Each item is label, key and parent index. The group has no key, so only items 1 to 3 have a
  // value to search.
  std::vector<vxh::LanguageOutlineItem> items = {
      {"Group", "", -1}, {"First", "<A>", 0}, {"Second", "<B>", 0}, {"Third", "<C>", 0}};
  // Called during the search; returning false ends it.
  auto all = [](int) { return true; };
  vxh::FindOptions o{"BETA", false, false};
  // Starting after item 3, the search goes round past the group and "alpha" to "Beta beta" in item
  // 2.
  EXPECT_EQ(vxh::FindNextItem(items, t, 3, o, all), 2);  // wrapped
  EXPECT_EQ(vxh::FindNextItem(items, t, 2, o, all), -1);  // only the selected one holds it
  o.match_case = true;
  EXPECT_EQ(vxh::FindNextItem(items, t, 0, o, all), -1);
  // The second field searches labels in place of values. Case is ignored here, so "third" finds
  // "Third".
  o = {"third", true, false};
  EXPECT_EQ(vxh::FindNextItem(items, t, 0, o, all), 3);  // by label
  int visited = 0;
  // The second call returns false, which stops the search before it gets to "gamma" in item 3.
  EXPECT_EQ(vxh::FindNextItem(items, t, 0, {"gamma"}, [&](int) { return ++visited < 2; }), -1);  // closed

  std::vector<vxh::LanguageOutlineItem> one = {{"Only", "<A>", -1}};
  // The only item is also the selected one, so there is nothing left to test although it holds the
  // text.
  EXPECT_EQ(vxh::FindNextItem(one, t, 0, {"alpha"}, all), -1);

  // Replace All counts entries, not occurrences; "}" never goes in.
  EXPECT_EQ(vxh::ReplaceInAllItems(items, t, {"beta"}, "delta", all), 1);
  // Both "Beta" and "beta" were replaced, yet the count above is 1 because they share an entry.
  EXPECT_EQ(t.text(), "<A>{alpha}<B>{delta delta}<C>{gamma}");
  EXPECT_TRUE(items[2].changed);
  EXPECT_FALSE(items[1].changed);
  EXPECT_EQ(vxh::ReplaceInAllItems(items, t, {"A"}, "}", all), 0);
  EXPECT_EQ(vxh::ReplaceText("aAa", "a", "b", false), "bbb");
  EXPECT_EQ(vxh::ReplaceText("aAa", "a", "b", true), "bAb");
}

class LanguageFolder : public ::testing::Test {
 protected:
  std::string folder() { return dir_.path() + "\\"; }
  vxtest::TempFolder dir_;
};

TEST_F(LanguageFolder, DefaultsAndRemovalFollowTheList) {
  dir_.write("german.RPL", "<A>{a}");
  dir_.write("english.rpl", "<A>{a}");
  dir_.write("french.rpl", "<A>{a}");
  dir_.write("notes.txt", "");
  // The extension is matched in any case and dropped, the names are sorted, and notes.txt is left
  // out. "GERMAN" matches "german" at index 2.
  auto list = vxh::ListLanguages(folder(), "GERMAN");
  EXPECT_EQ(list.names, (std::vector<std::string>{"english", "french", "german"}));
  EXPECT_EQ(list.default_index, 2);
  EXPECT_FALSE(list.default_missing);

  list = vxh::ListLanguages(folder(), "klingon");  // a default without a file
  // Index 0 stands in for the missing default, and the flag tells this apart from a real default
  // at 0.
  EXPECT_EQ(list.default_index, 0);
  EXPECT_TRUE(list.default_missing);
  // Removing the first and default language makes the second the default
  // (the first of those left).
  EXPECT_EQ(vxh::DefaultAfterRemoval(list, 0), 0);
  list.default_index = 2;
  // Removing a language before the default moves the default down one place, from 2 to 1.
  EXPECT_EQ(vxh::DefaultAfterRemoval(list, 0), 1);

  // English can't be removed however many languages there are, in any case and with or without the
  // extension.
  EXPECT_FALSE(vxh::CanRemoveLanguage("english", 3));
  EXPECT_FALSE(vxh::CanRemoveLanguage("ENGLISH.RPL", 3));
  // The second argument is the number of languages: the last one left has to stay.
  EXPECT_FALSE(vxh::CanRemoveLanguage("french", 1));
  EXPECT_TRUE(vxh::CanRemoveLanguage("french", 2));
  EXPECT_TRUE(vxh::ListLanguages(folder() + "none\\", "english").names.empty());
}

TEST_F(LanguageFolder, AddTakesOnlyANewPlainNameAndRestoreReadsTheOriginalCopy) {
  dir_.write("english.rpl", "<A>{a}<B>{b}");
  dir_.write("french.ORG", "<A>{orig}");
  // french is listed and has a .ORG copy but no .rpl file here, so its refusal below can't come
  // from finding a .rpl.
  const std::vector<std::string> existing = {"english", "french"};
  std::string error;
  // Covers an empty name, path separators, colons for drives and streams, device names, a dot
  // inside the name, and a control character.
  for (const char* bad : {"", "..\\evil", "c:x", "a/b", "nul", "com1", "x:stream", "two.parts", "tab\there"})
    EXPECT_EQ(vxh::AddLanguage(folder(), bad, existing, "<A>{a}", &error), vxh::AddLanguageResult::kNotPlainName)
        << bad;
  // A listed language (its ".ORG" copy would be overwritten).
  EXPECT_EQ(vxh::AddLanguage(folder(), "French", existing, "<A>{new}", &error), vxh::AddLanguageResult::kExists);
  EXPECT_EQ(dir_.read("french.ORG"), "<A>{orig}");

  ASSERT_EQ(vxh::AddLanguage(folder(), "dutch", existing, "<A>{a}<B>{b}", &error), vxh::AddLanguageResult::kDone);
  // A new language starts with two equal files: the .RPL to edit and the .ORG that restoring
  // reads.
  EXPECT_EQ(dir_.read("dutch.ORG"), "<A>{a}<B>{b}");
  EXPECT_EQ(dir_.read("dutch.RPL"), "<A>{a}<B>{b}");

  ReportLanguageText t;
  const std::string path = dir_.file("dutch.RPL");
  ASSERT_TRUE(t.Load(path));
  t.Set("<A>", "x");
  t.Set("<B>", "y");
  ASSERT_TRUE(vxh::RestoreEntryFromOriginal(path, "<A>", t));
  // Only <A> came back from the copy; the unsaved change to <B> is kept.
  EXPECT_EQ(t.text(), "<A>{a}<B>{y}");
  EXPECT_FALSE(vxh::RestoreEntryFromOriginal(dir_.file("english.rpl"), "<A>", t));  // no copy
  // Saved first so that the file on disk differs from the copy. Otherwise the check after the
  // revert would pass without the file being rewritten.
  ASSERT_TRUE(t.Save(path, &error));
  ASSERT_TRUE(vxh::RevertToOriginal(path, t, &error)) << error;
  EXPECT_EQ(dir_.read("dutch.RPL"), "<A>{a}<B>{b}");
  EXPECT_EQ(t.text(), "<A>{a}<B>{b}");
  EXPECT_EQ(vxh::OriginalCopyPath("C:\\t\\x.rpl"), "C:\\t\\x.ORG");
}

}  // namespace
