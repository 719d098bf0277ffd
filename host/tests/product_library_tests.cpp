// PRODUCT.RSL as the program binds it, and the small libraries the program
// loads beside it.
#include <gtest/gtest.h>

#include "ctlkit4.h"
#include "product_library.h"
#include "vx_handles.h"
#include "vx_program_folder.h"
#include "vx_testkit.h"

namespace {
// Binds the product library from the product folder afresh for each fixture test and checks what
// its entries answer: names, resource numbers, web pages, about data, menu and splash. SetUp names
// the program folder and then binds product_; TearDown frees the binding before it clears the
// folder, so no test inherits another's library. Two plain tests stand outside the fixture: one
// binds a library that lacks an entry and expects a refusal, the other loads ctlkit4.dll and
// counts its initialisations.
class ProductLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder must be set before binding, which looks for the library there, and it is given
    // with its trailing backslash.
    vxh::SetProgramFolderForTest(vxtest::product_dir() + "\\");
    ASSERT_TRUE(vxh::bind_product_library(&product_));
  }
  void TearDown() override {
    vxh::free_product_library(&product_);
    vxh::SetProgramFolderForTest("");
  }
  vxh::ProductLibrary product_;
};
}  // namespace

TEST_F(ProductLibrary, BindsEveryEntryOfThisBuildAndKeepsTheDefaultNames) {
  EXPECT_NE(product_.GetAboutDLGInfo, nullptr);
  EXPECT_NE(product_.GetSNMPOid, nullptr);
  EXPECT_NE(product_.GetProductRegKey, nullptr);
  // These two entries are optional: the library has neither, binding succeeds all the same and
  // leaves null, so a caller must test them before the call.
  EXPECT_EQ(product_.ShowAboutBox, nullptr);
  EXPECT_EQ(product_.RunAsUniqueProduct, nullptr);
  EXPECT_EQ(product_.names.main_class, "VEXLANE40:MAIN");
  EXPECT_EQ(product_.names.scheduler_mutex, "VX40_SchedulerMutex");
  EXPECT_EQ(product_.names.service_name, "Vexlane40");
  EXPECT_EQ(product_.names.service_display_name, "Vexlane v4.0 Real-Time Service");
  EXPECT_STREQ(product_.snmp_oid, "1.3.6.1.4.1.32473.4");
}

TEST_F(ProductLibrary, AnswersItsTables) {
  // Kinds outside the table answer 0, both for 0 itself and for 25, which falls between two known
  // kinds.
  struct Case {
    WORD kind;
    UINT id;
  } cases[] = {{10, 100}, {20, 102}, {30, 9001}, {40, 9000}, {50, 120}, {60, 118}, {25, 0}, {0, 0}};
  for (const Case& c : cases) EXPECT_EQ(product_.GetResourceID(c.kind), c.id) << c.kind;

  char url[PRD_URL_LEN] = {}, url0[PRD_URL_LEN] = {};
  EXPECT_EQ(product_.GetWebPage(nullptr, 0, PRD_PAGE_HOME, url0), 1);
  EXPECT_EQ(std::string(url0).rfind("http://www.example.com/", 0), 0u);
  EXPECT_EQ(product_.GetWebPage("french", 3, PRD_PAGE_HOME, url), 1);
  EXPECT_STREQ(url, url0);
  EXPECT_EQ(product_.GetWebPage(nullptr, 255, PRD_PAGE_HOME, url), 0);
  // An unknown page still returns 1, so a caller must look at the text and not only at the result.
  EXPECT_EQ(product_.GetWebPage(nullptr, 0, 99, url), 1);
  EXPECT_STREQ(url, "");

  char key[PRD_TEXT_LEN] = {};
  EXPECT_EQ(product_.GetProductRegKey(key), 1);
  EXPECT_STREQ(key, "Harbix");
  EXPECT_STREQ(product_.GetBuildNumber(), "3559");

  PRD_ABOUT_INFO about = {};
  EXPECT_EQ(product_.GetAboutDLGInfo(&about), 1);
  EXPECT_NE(std::string(about.about_text).find("example.com"), std::string::npos);
  EXPECT_STREQ(about.build_number, "3559");
  EXPECT_STREQ(about.version, "4.0");
  EXPECT_STREQ(about.short_name, "Vexlanes");
  EXPECT_STREQ(about.build_date, "1-29-99");

  char title[PRD_TEXT_LEN] = {}, version[PRD_TEXT_LEN] = {};
  product_.GetTitleAndVersion(title, version);
  EXPECT_STREQ(title, "Vexlanes");
  EXPECT_STREQ(version, "4.0");
  product_.GetTitleAndVersion(nullptr, nullptr);
}

TEST_F(ProductLibrary, MenusCarryTheExitCommand) {
  HRSRC res = FindResourceA(product_.module, MAKEINTRESOURCEA(100), reinterpret_cast<LPCSTR>(RT_MENU));
  ASSERT_NE(res, nullptr);
  HMENU menu = LoadMenuIndirectA(LockResource(LoadResource(product_.module, res)));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(GetMenuItemCount(menu), 4);
  char text[64] = {};
  // The search goes by command number and so finds the item in a submenu too. 5780 is the command
  // the program tests post to end the program. In its text a single & marks the shortcut letter
  // and && shows as one &.
  EXPECT_GT(GetMenuStringA(menu, 5780, text, sizeof text, MF_BYCOMMAND), 0);
  EXPECT_STREQ(text, "E&xit && Unload");
  DestroyMenu(menu);
}

TEST_F(ProductLibrary, SplashCarriesItsTextControlAndIsDestroyedOnce) {
  HWND splash = product_.CreateSplash(nullptr);
  ASSERT_TRUE(IsWindow(splash));
  EXPECT_EQ(vxtest::window_text(splash), "Vexlanes (tm)");
  HWND label = product_.GetSplashTextWnd(splash);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(GetDlgCtrlID(label), PRD_SPLASH_TEXT_ID);
  EXPECT_EQ(vxtest::window_text(label), "Starting Vexlanes...");
  EXPECT_TRUE(product_.DestroySplash(splash));
  // The handle is dead by now, so a second destroy must answer false and the text lookup null.
  EXPECT_FALSE(product_.DestroySplash(splash));
  EXPECT_EQ(product_.GetSplashTextWnd(splash), nullptr);
  EXPECT_FALSE(product_.DestroyBigBtnToolbar(nullptr));
}

TEST(ProductBinding, ALibraryWithoutARequiredEntryIsRefusedWithItsMessage) {
  vxh::SetProgramFolderForTest(vxtest::test_bin_file("prd_incomplete\\"));
  vxh::ProductLibrary product;
  // The catcher must exist before the bind, because the message box comes up inside that call.
  vxtest::MessageBoxCatcher catcher;
  EXPECT_FALSE(vxh::bind_product_library(&product));
  EXPECT_EQ(product.module, nullptr);
  ASSERT_EQ(catcher.boxes().size(), 1u);
  EXPECT_EQ(catcher.boxes()[0].caption, "Error!");
  EXPECT_EQ(catcher.boxes()[0].text, "Unable to locate a CURRENT product resource support file (.PRD).");
  vxh::SetProgramFolderForTest("");
}

TEST(Ctlkit4, InitialisationsNestAndEachIsReleasedOnce) {
  vxh::Library lib(LoadLibraryA(vxtest::product_file("ctlkit4.dll").c_str()));
  ASSERT_TRUE(lib);
  // Both entries are looked up by ordinal, the number taking the place of a name.
  auto init = vxh::bind<CtlKitInitializeProc>(lib.get(), MAKEINTRESOURCEA(CTLKIT4_ORDINAL_INITIALIZE));
  auto release = vxh::bind<CtlKitReleaseProc>(lib.get(), MAKEINTRESOURCEA(CTLKIT4_ORDINAL_RELEASE));
  ASSERT_TRUE(init && release);
  HINSTANCE me = GetModuleHandleA(nullptr);
  EXPECT_TRUE(init(me));
  EXPECT_TRUE(init(me));
  EXPECT_TRUE(release(me));
  EXPECT_TRUE(release(me));
  // Two initialisations allow two releases: the count goes 1, 2, 1, 0, and a third release finds
  // nothing left.
  EXPECT_FALSE(release(me));
}
