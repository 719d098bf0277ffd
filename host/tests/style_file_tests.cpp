// Style.ini as the style wizard reads and writes it, and the image library
// bound by name from the program folder.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>

#include "style_settings.h"
#include "vic32_binding.h"
#include "vx_language_resources.h"
#include "vx_program_folder.h"
#include "vx_testkit.h"

namespace {

// Runs the style calls on a Style.ini in a temporary folder, starting each test from freshly reset
// settings. A test plants raw text with ini(text), then loads, saves, renames or deletes a style,
// and checks the settings, single keys through key() or the whole file through ini(). Windows may
// hold profile files in memory, so the helpers flush them whenever raw access and profile calls
// alternate. The image tests build on the same folder and add the library and pictures to it.
class StyleFile : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = LoadLibraryA(vxtest::product_file("BASE.RSL").c_str());
    ASSERT_NE(base_, nullptr);
    vxh::SetLanguageResources(base_, 1033);
    vxh::SetProgramFolderForTest(dir_.path() + "\\");  // no VIC32.DLL: no images
    // Drops a library bound earlier, so the next image call looks in the folder just set.
    vxh::Vic32Binding_Unload();
    vxh::StyleSettings_Reset(s_, base_);
    // Has to come after the reset, which points style_file at the folder of BASE.RSL; the tests
    // would otherwise write there.
    s_.style_file = dir_.file("Style.ini");
  }
  void TearDown() override {
    vxh::Vic32Binding_Unload();
    // The profile functions may hold the file.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, s_.style_file.c_str());
  }
  void ini(const std::string& text) {
    dir_.write("Style.ini", text);
    // Null arguments make Windows drop what it holds of the file, so the next profile call reads
    // the new text.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, s_.style_file.c_str());
  }
  std::string ini() {
    // Flushes first, so that the bytes read include the latest profile writes.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, s_.style_file.c_str());
    return dir_.read("Style.ini");
  }
  std::string key(const char* section, const char* k) {
    // The default text tells a missing key from an empty one. A new style, for example, writes
    // "Background Filename" with no value, and that must not count as absent.
    char v[300] = {};
    GetPrivateProfileStringA(section, k, "<absent>", v, sizeof v, s_.style_file.c_str());
    return v;
  }

  vxtest::TempFolder dir_;
  HMODULE base_ = nullptr;
  vxh::StyleSettings s_;
};

// The key names are texts of the language library, not constants in the code. If one changed
// there, the values stored under the old name would no longer be found.
TEST_F(StyleFile, TheLanguageLibraryCarriesEveryKeyNameTheReportWritersRead) {
  const std::pair<UINT, const char*> keys[] = {
      {21201, "Page Background Color"}, {21206, "Title Text Color"}, {21212, "Even Row Text Color"},
      {21214, "Standard Font"}, {21215, "Title Font"}, {21216, "Section Font"}, {21219, "Sort By"},
      {21222, "Table Columns"}, {21224, "Logo Filename"}, {21225, "Background Filename"},
      {21226, "Separate Files"}, {32031, "Long Description"}, {32032, "TOC Width"}};
  for (auto& k : keys) EXPECT_STREQ(vxh::LoadTextString(k.first, 0), k.second) << k.first;
}

TEST_F(StyleFile, ResetPutsStyleIniBesideTheLanguageLibrary) {
  // A copy of the library in another folder shows that the path follows the library and not the
  // program folder. The logo name set beforehand must survive the reset.
  vxtest::TempFolder other;
  ASSERT_TRUE(CopyFileA(vxtest::product_file("BASE.RSL").c_str(), other.file("BASE.RSL").c_str(), FALSE));
  HMODULE copy = LoadLibraryA(other.file("BASE.RSL").c_str());
  ASSERT_NE(copy, nullptr);
  vxh::StyleSettings s;
  s.logo_file = "kept.gif";
  vxh::StyleSettings_Reset(s, copy);
  EXPECT_EQ(s.style_file, other.file("Style.ini"));
  EXPECT_EQ(vxh::StyleImageFolder(s), other.file("Base\\Images\\"));
  EXPECT_EQ(s.logo_file, "kept.gif");
  FreeLibrary(copy);
}

// The file does not exist yet and no names are listed, so the style becomes "Style 1".
TEST_F(StyleFile, ANewStyleInAnEmptyFileIsListedAndWrittenWithTheNewStyleValues) {
  ASSERT_TRUE(vxh::SaveStyle(s_, "Blue"));
  EXPECT_EQ(key("Vexlanes Styles", "Style 1"), "Blue");
  const std::pair<const char*, const char*> expected[] = {
      {"Page Background Color", "80FFFF"}, {"Page Text Color", "000000"}, {"Section Background Color", "000080"},
      {"Section Text Color", "00FF40"}, {"Title Background Color", "FFFF80"}, {"Title Text Color", "0000FF"},
      {"Sub Title Background Color", "800000"}, {"Sub Title Text Color", "FFFFFF"},
      {"Odd Row Background Color", "C0C0C0"}, {"Even Row Background Color", "FFFFFF"},
      {"Standard Font", "Arial"}, {"Section Font", "Times New Roman"}, {"Title Font", "Times New Roman"},
      {"Sub Title Font", "Arial"}, {"Table Data Font", "Arial"}, {"Background Filename", ""},
      {"Table Columns", "012"}, {"Sort By", "0"}, {"Number Alignment", "LEFT"}, {"Frame Page", "1"},
      {"Separate Files", "PER_REPORT"}, {"Long Description", "0"}, {"Frame Width", "1"}, {"TOC Width", "20"},
      {"Table Frame Color", "000000"}};
  for (auto& e : expected) EXPECT_EQ(key("Blue", e.first), e.second) << e.first;
}

// These are the values for missing keys, and they differ from what a new style is written with:
// the alignment is centred and not LEFT, the sort column is 1 and not 0, and all fonts are Arial.
TEST_F(StyleFile, ASectionWithoutKeysLoadsTheReadersDefaults) {
  ini("[Vexlanes Styles]\r\nStyle 1=Bare\r\n[Bare]\r\n");
  vxh::LoadStyle(s_, "Bare");
  for (int i = 0; i < vxh::kStyleColorCount; ++i) EXPECT_EQ(s_.colors[i], RGB(0, 0, 0)) << i;
  for (auto& f : s_.fonts) EXPECT_EQ(f, "Arial");
  EXPECT_EQ(s_.logo_file, "vxlogoss.gif");
  EXPECT_TRUE(s_.column_shown[0] && s_.column_shown[1] && s_.column_shown[2] && !s_.column_shown[3]);
  EXPECT_EQ(s_.sort_column, 1);
  EXPECT_EQ(s_.alignment, vxh::kAlignCenter);
  EXPECT_TRUE(s_.frame_page);
  EXPECT_EQ(s_.separate_files, 0);
  EXPECT_EQ(s_.toc_width, 20);
  EXPECT_EQ(s_.frame_width, 1);
  EXPECT_FALSE(s_.long_description);
  EXPECT_FALSE(s_.use_background_image);
}

TEST_F(StyleFile, ValuesReadAsTheirFormsSayAndWriteBackNormalised) {
  ini("[S]\r\nTable Columns=31\r\nNumber Alignment=left\r\nPage Text Color=ff8000zz\r\n"
      "Section Text Color=\r\nSeparate Files=PER_CHAPTER\r\nSort By=x\r\nLogo Filename=\r\n"
      "Background Filename=Back.GIF\r\nTable Frame Color=123456\r\n");
  vxh::LoadStyle(s_, "S");
  // The digits name the shown columns, so "31" shows columns 1 and 3. Their order is not kept:
  // writing goes through the columns from the lowest and gives "13".
  EXPECT_TRUE(!s_.column_shown[0] && s_.column_shown[1] && !s_.column_shown[2] && s_.column_shown[3]);
  EXPECT_EQ(s_.shown_count, 2);
  EXPECT_EQ(s_.alignment, vxh::kAlignCenter);  // letter case counts
  // Only the first six hex digits count, in the order red, green, blue; the "zz" behind them is
  // ignored and gone after the write.
  EXPECT_EQ(s_.colors[1], RGB(0xFF, 0x80, 0x00));
  EXPECT_EQ(s_.colors[3], RGB(0, 0, 0));
  EXPECT_EQ(s_.colors[12], RGB(0x12, 0x34, 0x56));
  EXPECT_EQ(s_.separate_files, 2);
  // A value that is no number gives 0, while a missing key gives 1.
  EXPECT_EQ(s_.sort_column, 0);
  EXPECT_EQ(s_.logo_file, "vxlogoss.gif");
  EXPECT_TRUE(s_.use_background_image);
  EXPECT_EQ(s_.background_file, "back.gif");  // held lower-cased, though it could not load
  ASSERT_TRUE(vxh::WriteStyle(s_, "S"));
  EXPECT_EQ(key("S", "Table Columns"), "13");
  EXPECT_EQ(key("S", "Number Alignment"), "CENTER");
  EXPECT_EQ(key("S", "Page Text Color"), "FF8000");
  EXPECT_EQ(key("S", "Background Filename"), "back.gif");

  // An empty value is not the same as a missing key: it shows no column at all, where a missing
  // key shows the first three.
  ini("[S]\r\nTable Columns=\r\n");
  vxh::LoadStyle(s_, "S");
  EXPECT_EQ(s_.shown_count, 0);
}

TEST_F(StyleFile, AGapInTheListEndsItAndTheNextNewStyleFillsIt) {
  ini("[Vexlanes Styles]\r\nStyle 1=One\r\nStyle 3=Three\r\n");
  // Reading stops at the first missing number, so "Three" is out of sight at first. The new style
  // takes number 2, which closes the gap and brings "Three" back into the list.
  s_.names = vxh::ReadStyleNames(s_.style_file);
  EXPECT_EQ(s_.names, std::vector<std::string>{"One"});
  ASSERT_TRUE(vxh::SaveStyle(s_, "Two"));
  EXPECT_EQ(key("Vexlanes Styles", "Style 2"), "Two");
  EXPECT_EQ(vxh::ReadStyleNames(s_.style_file), (std::vector<std::string>{"One", "Two", "Three"}));
  // A listed name is written over without a second entry.
  s_.names = vxh::ReadStyleNames(s_.style_file);
  ASSERT_TRUE(vxh::SaveStyle(s_, "One"));
  EXPECT_EQ(vxh::ReadStyleNames(s_.style_file).size(), 3u);
}

TEST_F(StyleFile, DeleteRemovesOnlyItsSectionAndListEntry) {
  // "[Blue]" also appears as a value in two other sections, and a plain text search would cut
  // there. Only the real header may match. "Style 3" has to become "Style 2", because a gap would
  // hide Green from the readers. The comment line at the top stays.
  const std::string before =
      "; styles\r\n[Vexlanes Styles]\r\nStyle 1=Red\r\nStyle 2=Blue\r\nStyle 3=Green\r\n"
      "[Red]\r\nTitle Font=[Blue]\r\nLogo Filename=r.gif\r\n"
      "[Blue]\r\nTitle Font=Arial\r\nPage Text Color=0000FF\r\n"
      "[Green]\r\nTitle Font=Courier\r\nToc Title=[Blue]\r\n";
  ini(before);
  ASSERT_EQ(vxh::DeleteStyleFromFile(s_.style_file, "Blue"), vxh::StyleEditResult::kDone);
  EXPECT_EQ(ini(),
            "; styles\r\n[Vexlanes Styles]\r\nStyle 1=Red\r\nStyle 2=Green\r\n"
            "[Red]\r\nTitle Font=[Blue]\r\nLogo Filename=r.gif\r\n"
            "[Green]\r\nTitle Font=Courier\r\nToc Title=[Blue]\r\n");
  EXPECT_EQ(key("Blue", "Page Text Color"), "<absent>");
  EXPECT_EQ(vxh::ReadStyleNames(s_.style_file), (std::vector<std::string>{"Red", "Green"}));

  // The only style: the list section stays, empty.
  ini("[Vexlanes Styles]\r\nStyle 1=Solo\r\n[Solo]\r\nSort By=2\r\n");
  ASSERT_EQ(vxh::DeleteStyleFromFile(s_.style_file, "Solo"), vxh::StyleEditResult::kDone);
  EXPECT_EQ(ini(), "[Vexlanes Styles]\r\n");

  // With no file to read, the call reports so instead of creating one.
  vxtest::TempFolder empty;
  EXPECT_EQ(vxh::DeleteStyleFromFile(empty.file("Style.ini"), "Solo"), vxh::StyleEditResult::kCannotRead);
}

TEST_F(StyleFile, RenameChangesOnlyTheHeaderAndTheListEntryAndRefusesBadOrUsedNames) {
  const std::string before =
      "[Vexlanes Styles]\r\nStyle 1=Red\r\nStyle 2=Blue\r\n"
      "[Red]\r\nTitle Font=[Blue]\r\n[Blue]\r\nSort By=3\r\n";
  ini(before);
  ASSERT_EQ(vxh::RenameStyleInFile(s_.style_file, "Blue", "Navy"), vxh::StyleEditResult::kDone);
  EXPECT_EQ(ini(), "[Vexlanes Styles]\r\nStyle 1=Red\r\nStyle 2=Navy\r\n[Red]\r\nTitle Font=[Blue]\r\n"
                   "[Navy]\r\nSort By=3\r\n");
  EXPECT_EQ(key("Navy", "Sort By"), "3");

  const std::string now = ini();
  // Each name would damage the file or clash with something in it. "red" is taken because section
  // names ignore letter case, "]" would end the header early, a leading space would be lost in
  // reading, a line break would split the header, and the last one is the list's own section.
  struct Case {
    const char* name;
    vxh::StyleEditResult result;
  } refused[] = {
      {"Red", vxh::StyleEditResult::kNameUsed},       {"red", vxh::StyleEditResult::kNameUsed},
      {"", vxh::StyleEditResult::kNotUsable},         {"a]b", vxh::StyleEditResult::kNotUsable},
      {" Pad", vxh::StyleEditResult::kNotUsable},     {"two\r\nlines", vxh::StyleEditResult::kNotUsable},
      {"Vexlanes Styles", vxh::StyleEditResult::kNotUsable},
  };
  for (const Case& c : refused) {
    EXPECT_EQ(vxh::RenameStyleInFile(s_.style_file, "Navy", c.name), c.result) << c.name;
    // A refusal must leave the file unchanged to the byte.
    EXPECT_EQ(ini(), now) << c.name;
  }
  // A change of letter case of its own name is allowed.
  EXPECT_EQ(vxh::RenameStyleInFile(s_.style_file, "Navy", "NAVY"), vxh::StyleEditResult::kDone);
}

// ---- The image library, bound by name -------------------------------------

class StyleImages : public StyleFile {
 protected:
  // Places any product file under the library's name, so a test can plant the real library or one
  // that lacks its functions.
  void with_library(const std::string& file) {
    ASSERT_TRUE(CopyFileA(vxtest::product_file(file).c_str(), dir_.file("VIC32.DLL").c_str(), FALSE));
  }
  void with_images() {
    // CreateDirectory makes one level at a time, so the outer folder comes first.
    CreateDirectoryA(dir_.file("Base").c_str(), nullptr);
    CreateDirectoryA(dir_.file("Base\\Images").c_str(), nullptr);
    ASSERT_TRUE(CopyFileA(vxtest::product_file("Base\\Images\\vxlogoss.gif").c_str(),
                          dir_.file("Base\\Images\\vxlogoss.gif").c_str(), FALSE));
    // A JPEG written by the library itself.
    HMODULE vic = LoadLibraryA(vxtest::product_file("VIC32.DLL").c_str());
    ASSERT_NE(vic, nullptr);
    auto alloc = reinterpret_cast<decltype(&::allocimage)>(reinterpret_cast<void*>(GetProcAddress(vic, "allocimage")));
    auto save = reinterpret_cast<decltype(&::savejpg)>(reinterpret_cast<void*>(GetProcAddress(vic, "savejpg")));
    auto release = reinterpret_cast<decltype(&::freeimage)>(reinterpret_cast<void*>(GetProcAddress(vic, "freeimage")));
    ImageDescriptor d = {};
    // The picture is 12 wide and 7 high, and later tests recognise it by these sizes.
    ASSERT_EQ(alloc(&d, 12, 7, 24), 0);
    ASSERT_EQ(save(dir_.file("Base\\Images\\back.jpg").c_str(), &d, 75), 0);
    release(&d);
    FreeLibrary(vic);
  }
};

TEST_F(StyleImages, WithoutTheLibraryEveryCallAnswersMinusFourAndStylesStillLoad) {
  ImageDescriptor d = {};
  EXPECT_EQ(vxh::vic_allocimage(&d, 4, 4, 8), vxh::kVicMissing);
  GifInfo g = {};
  EXPECT_EQ(vxh::vic_gifinfo("x.gif", &g), vxh::kVicMissing);
  // A library that lacks the functions.
  with_library("BASE.RSL");
  // Drops the current binding, so the next call tries the file just planted.
  vxh::Vic32Binding_Unload();
  EXPECT_EQ(vxh::vic_jpeginfo("x.jpg", nullptr), vxh::kVicMissing);
  // There is no result to check: without the library the call simply has to return.
  vxh::vic_freeimage(&d);

  // A missing image library must not cost the other settings. The logo's name is kept although no
  // image is held.
  ini("[L]\r\nLogo Filename=vxlogoss.gif\r\nSort By=2\r\n");
  vxh::LoadStyle(s_, "L");
  EXPECT_EQ(s_.sort_column, 2);
  EXPECT_FALSE(vxh::HoldsImage(s_.logo));
  EXPECT_EQ(s_.logo_file, "vxlogoss.gif");
}

TEST_F(StyleImages, TheLibraryIsLoadedFromTheProgramFolderOnlyAndRetriedAfterAMiss) {
  with_images();
  ImageDescriptor d = {};
  const std::string gif = dir_.file("Base\\Images\\vxlogoss.gif");
  EXPECT_EQ(vxh::LoadGifImage(nullptr, gif.c_str(), &d), 0);  // not in the program folder (the search path has one)
  // No unload follows, so the next call succeeds only if the earlier miss was not remembered.
  with_library("VIC32.DLL");
  ASSERT_EQ(vxh::LoadGifImage(nullptr, gif.c_str(), &d), 1);
  EXPECT_TRUE(vxh::HoldsImage(d));
  vxh::vic_freeimage(&d);
  EXPECT_FALSE(vxh::HoldsImage(d));
  ASSERT_EQ(vxh::LoadJpegImage(nullptr, dir_.file("Base\\Images\\back.jpg").c_str(), &d), 1);
  // Both ends belong to the picture, hence the 1: columns 0 to 11 make 12.
  EXPECT_EQ(d.endx - d.stx + 1, 12);
  vxh::vic_freeimage(&d);
  // A JPEG given to the GIF reader fails and leaves the descriptor empty.
  EXPECT_EQ(vxh::LoadGifImage(nullptr, dir_.file("Base\\Images\\back.jpg").c_str(), &d), 0);
  EXPECT_FALSE(vxh::HoldsImage(d));
}

TEST_F(StyleImages, LoadStyleImageChoosesByNameAndKeepsTheHeldImageOnFailure) {
  with_library("VIC32.DLL");
  with_images();
  const std::string folder = dir_.file("Base\\Images\\");
  ImageDescriptor held = {};
  ASSERT_EQ(vxh::LoadStyleImage(nullptr, (folder + "back.jpg").c_str(), "back.jpg", &held), 1);
  EXPECT_EQ(held.endy - held.sty + 1, 7);
  HBITMAP first = held.hBitmap;
  // Not a kind it reads, or a file it cannot read: held stays.
  EXPECT_EQ(vxh::LoadStyleImage(nullptr, (folder + "back.jpg").c_str(), "back.png", &held), 0);
  EXPECT_EQ(vxh::LoadStyleImage(nullptr, (folder + "none.gif").c_str(), "none.gif", &held), 0);
  // The same bitmap handle shows that the failures neither freed nor replaced the held image.
  EXPECT_EQ(held.hBitmap, first);
  ASSERT_EQ(vxh::LoadStyleImage(nullptr, (folder + "vxlogoss.gif").c_str(), "vxlogoss.gif", &held), 1);
  // The logo's width differs from 12, so the new picture really took the place of the old one.
  EXPECT_NE(held.endx - held.stx + 1, 12);
  vxh::vic_freeimage(&held);
}

TEST_F(StyleImages, LoadStyleLowerCasesImageNamesAndDropsAnImageThatDoesNotLoad) {
  with_library("VIC32.DLL");
  with_images();
  ini("[A]\r\nLogo Filename=VXLOGOSS.GIF\r\nBackground Filename=Back.JPG\r\n"
      "[B]\r\nLogo Filename=missing.gif\r\nBackground Filename=\r\n");
  vxh::LoadStyle(s_, "A");
  EXPECT_EQ(s_.logo_file, "vxlogoss.gif");
  EXPECT_EQ(s_.background_file, "back.jpg");
  EXPECT_TRUE(vxh::HoldsImage(s_.logo));
  EXPECT_TRUE(vxh::HoldsImage(s_.background));
  EXPECT_NE(s_.logo_palette, nullptr);
  // Loaded over style A, whose images are still held. Here a missing file must clear the image and
  // its palette, or B would show A's logo; LoadStyleImage alone would have kept it.
  vxh::LoadStyle(s_, "B");
  EXPECT_FALSE(vxh::HoldsImage(s_.logo));
  EXPECT_FALSE(vxh::HoldsImage(s_.background));
  EXPECT_EQ(s_.logo_palette, nullptr);
}

}  // namespace
