// Language resources as the program's dialogs and panels load them: text
// slots, the shared resource cache, the language choice, and what BASE.RSL
// must carry.
#include <gtest/gtest.h>

#include <string>

#include "vx_language_resources.h"
#include "vx_testkit.h"

namespace {

// The fixture library: English and German, "TEXT" 1000 to 2000.
class LanguageResources : public ::testing::Test {
 protected:
  void SetUp() override {
    library_ = LoadLibraryA(vxtest::test_bin_file("lang_fixture.rsl").c_str());
    ASSERT_NE(library_, nullptr);
    use_language(1033);
  }
  void TearDown() override {
    vxh::ClearResourceCache();
    vxh::SetLanguageResources(nullptr, 0);
    vxh::SetProductResourceModule(nullptr);
    if (library_) FreeLibrary(library_);
  }
  void use_language(LANGID language) {
    vxh::ClearResourceCache();
    vxh::SetLanguageResources(library_, language);
    vxh::SetProductResourceModule(library_);
  }
  // The caption of a dialog made from template 100, as the panel is made.
  std::string panel_caption() {
    LPCDLGTEMPLATEA tpl = vxh::LoadDialogTemplate(100);
    if (!tpl) return "(none)";
    HWND dialog = CreateDialogIndirectParamA(vxh::LanguageModule(), tpl, nullptr, dialog_proc, 0);
    std::string caption = dialog ? vxtest::window_text(dialog) : "(failed)";
    if (dialog) DestroyWindow(dialog);
    return caption;
  }
  std::string menu_title() {
    const MENUTEMPLATEA* tpl = vxh::LoadProductMenu(100);
    HMENU menu = tpl ? LoadMenuIndirectA(tpl) : nullptr;
    if (!menu) return "(none)";
    char title[64] = {};
    GetMenuStringA(menu, 0, title, sizeof title, MF_BYPOSITION);
    DestroyMenu(menu);
    return title;
  }
  static INT_PTR CALLBACK dialog_proc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

  HMODULE library_ = nullptr;
  vxtest::MessageBoxCatcher boxes_;
};

TEST_F(LanguageResources, TextSlotsAndTheCallersBuffer) {
  char* zero = vxh::LoadTextString(1, 0);
  EXPECT_STREQ(zero, "One");
  EXPECT_STREQ(vxh::LoadTextString(17, 1), "Seventeen");
  EXPECT_EQ(vxh::LoadTextString(2, 0), zero);  // the same slot, overwritten
  EXPECT_STREQ(zero, "Two");
  EXPECT_STREQ(vxh::LoadTextString(17, 1), "Seventeen");  // other slots keep theirs

  // Missing: an id in a block that exists, one in a block that does not.
  for (UINT missing : {5u, 9999u}) {
    char* text = vxh::LoadTextString(missing, 4);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "") << missing;
    char mine[vxh::kCallerTextSize];
    memset(mine, 'x', sizeof mine);
    EXPECT_EQ(vxh::LoadTextString(missing, mine), mine);
    EXPECT_STREQ(mine, "") << missing;
  }

  // The 450-character string is cut to what each buffer holds.
  EXPECT_EQ(strlen(vxh::LoadTextString(3, 2)), static_cast<size_t>(vxh::kTextSlotSize - 1));
  char mine[vxh::kCallerTextSize + 8];
  memset(mine, 'x', sizeof mine);
  vxh::LoadTextString(3, mine);
  EXPECT_EQ(strlen(mine), static_cast<size_t>(vxh::kCallerTextSize - 1));
  EXPECT_EQ(mine[vxh::kCallerTextSize], 'x');
  EXPECT_EQ(std::string(mine, 10), "0123456789");

  // A filter list: character 1 where the NULs go.
  char* filter = vxh::MakeFilterString(vxh::LoadTextString(4, 3));
  EXPECT_STREQ(filter, "Text files (*.txt)");
  EXPECT_STREQ(filter + 19, "*.txt");
  EXPECT_STREQ(filter + 25, "All files (*.*)");
  EXPECT_STREQ(filter + 41, "*.*");
  EXPECT_EQ(filter[44], '\0');
}

TEST_F(LanguageResources, LoadersShareOneCacheAndFindEachResourceOnce) {
  LPCDLGTEMPLATEA tpl = vxh::LoadDialogTemplate(100);
  ASSERT_NE(tpl, nullptr);
  EXPECT_EQ(vxh::LoadDialogTemplate(100), tpl);
  EXPECT_EQ(vxh::ResourceCacheCount(), 1);

  DWORD size = 0;
  vxh::ResourceCopy text = vxh::LoadTextResource(2000, &size);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(size, 4u);
  EXPECT_STREQ(text.get(), "last");  // the resource has no NUL of its own
  ASSERT_NE(vxh::LoadProductMenu(100), nullptr);
  EXPECT_EQ(vxh::ResourceCacheCount(), 3);

  // A copy of a template first cached without one.
  vxh::ResourceCopy copy = vxh::LoadDialogTemplateCopy(100, &size);
  ASSERT_NE(copy, nullptr);
  ASSERT_GT(size, 0u);
  EXPECT_EQ(memcmp(copy.get(), tpl, size), 0);
  EXPECT_EQ(copy[size], '\0');
  EXPECT_NE(static_cast<const void*>(copy.get()), static_cast<const void*>(tpl));
  EXPECT_EQ(vxh::ResourceCacheCount(), 3);
  EXPECT_TRUE(boxes_.boxes().empty());

  // A missing template: the system's text in a box, nothing cached.
  EXPECT_EQ(vxh::LoadDialogTemplate(300), nullptr);
  ASSERT_EQ(boxes_.boxes().size(), 1u);
  EXPECT_EQ(boxes_.boxes()[0].caption, "GetLastError");
  EXPECT_FALSE(boxes_.boxes()[0].text.empty());
  // The program sends it where its other messages go.
  static std::string routed;
  vxh::SetResourceMessageSink(
      [](const char* text, const char* caption, UINT) { routed = caption + std::string(": ") + text; });
  EXPECT_EQ(vxh::LoadTextResource(300, &size), nullptr);
  vxh::SetResourceMessageSink(nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(routed, "GetLastError: " + boxes_.boxes()[0].text);
  EXPECT_EQ(boxes_.boxes().size(), 1u);
  EXPECT_EQ(vxh::ResourceCacheCount(), 3);
}

TEST_F(LanguageResources, AFullCacheStillAnswersWhatItHolds) {
  for (WORD id = 1000; id < 2000; ++id) ASSERT_NE(vxh::LoadTextResource(id, nullptr), nullptr) << id;
  EXPECT_EQ(vxh::ResourceCacheCount(), vxh::kResourceCacheSize);

  EXPECT_EQ(vxh::LoadTextResource(2000, nullptr), nullptr);
  EXPECT_EQ(vxh::LoadDialogTemplate(100), nullptr);
  for (WORD id : {1000, 1500, 1999}) {
    vxh::ResourceCopy text = vxh::LoadTextResource(id, nullptr);
    ASSERT_NE(text, nullptr) << id;
    EXPECT_STREQ(text.get(), "text");
  }
  EXPECT_TRUE(boxes_.boxes().empty());  // full is not missing

  vxh::ClearResourceCache();
  EXPECT_EQ(vxh::ResourceCacheCount(), 0);
  EXPECT_NE(vxh::LoadDialogTemplate(100), nullptr);
}

TEST_F(LanguageResources, ResourcesComeInTheChosenLanguageOrTheLibrarysOwn) {
  struct Case {
    LANGID language;
    const char* caption;
    const char* menu;
    const char* one;
  } cases[] = {
      {1033, "English panel", "&File", "One"},
      {1031, "Deutsches Fenster", "&Datei", "Eins"},
      // French is not in the library: the panel still opens, in its language.
      {1036, "English panel", "&File", "One"},
  };
  for (const Case& c : cases) {
    use_language(c.language);
    EXPECT_EQ(panel_caption(), c.caption) << c.language;
    EXPECT_EQ(menu_title(), c.menu) << c.language;
    EXPECT_STREQ(vxh::LoadTextString(1, 0), c.one) << c.language;
    EXPECT_STREQ(vxh::LoadTextString(2, 0), "Two") << c.language;  // English only
  }
  EXPECT_TRUE(boxes_.boxes().empty());
}

// BASE.RSL carries what the program and its dialogs load.
TEST(BaseLibrary, CarriesEveryTextThePanelsLoad) {
  HMODULE base = LoadLibraryA(vxtest::product_file("BASE.RSL").c_str());
  ASSERT_NE(base, nullptr);
  vxh::SetLanguageResources(base, 1033);
  const UINT ranges[][2] = {
      {5671, 5672},   {5718, 5719},   {5728, 5729},   {9101, 9102},   {9105, 9105},   {9107, 9110},
      {9122, 9123},   {9138, 9145},   {9156, 9159},   {9178, 9179},   {9192, 9194},   {9196, 9206},
      {9208, 9214},   {9248, 9248},   {9380, 9380},   {9410, 9411},   {10011, 10011}, {10018, 10022},
      {10024, 10033}, {10061, 10061}, {10064, 10066}, {10115, 10116}, {10122, 10123}, {10158, 10159},
      {10163, 10163}, {10168, 10168}, {10175, 10177}, {11019, 11023}, {11075, 11075}, {11080, 11080},
      {32006, 32008}, {32013, 32013}, {32026, 32028}, {32033, 32034}, {32146, 32153}, {32156, 32161}};
  for (const auto& r : ranges)
    for (UINT id = r[0]; id <= r[1]; ++id) EXPECT_STRNE(vxh::LoadTextString(id, 0), "") << id;

  vxtest::MessageBoxCatcher boxes;
  EXPECT_NE(vxh::LoadDialogTemplate(100), nullptr);
  DWORD size = 0;
  vxh::ResourceCopy text = vxh::LoadTextResource(5613, &size);
  ASSERT_NE(text, nullptr);
  EXPECT_GT(size, 0u);
  EXPECT_EQ(strlen(text.get()), size);
  EXPECT_TRUE(boxes.boxes().empty());
  vxh::ClearResourceCache();
  vxh::SetLanguageResources(nullptr, 0);
  FreeLibrary(base);
}

}  // namespace
