// The report-language editor page, created in a window of its own as the
// options sheets will hold it: the program's page (a cartridge per module)
// and a module's page (its one template folder).
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <utility>
#include <vector>

#include "vx_report_language_ids.h"
#include "vx_report_language_page.h"
#include "vx_testkit.h"

namespace {

class LanguagePage : public ::testing::Test {
 protected:
  void SetUp() override {
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    base_ = LoadLibraryA(vxtest::product_file("BASE.RSL").c_str());
    ASSERT_NE(base_, nullptr);
    module_language_ = LoadLibraryA(vxtest::product_file("ENGLISH.LNG").c_str());
    ASSERT_NE(module_language_, nullptr);
    const std::string product = vxtest::product_file("vxm_log\\template\\");
    for (const char* f : {"english.rpl", "english.ORG", "LANG.TRE"})
      ASSERT_TRUE(CopyFileA((product + f).c_str(), dir_.file(std::string("t\\") + f).c_str(), FALSE) ||
                  (CreateDirectoryA(dir_.file("t").c_str(), nullptr) &&
                   CopyFileA((product + f).c_str(), dir_.file(std::string("t\\") + f).c_str(), FALSE)));
    dir_.write("t\\german.rpl", dir_.read("t\\english.rpl"));
    dir_.write("module.ini", "[Language]\r\nReport=GERMAN\r\n");
  }
  void TearDown() override {
    if (frame_) DestroyWindow(frame_);
    FreeLibrary(base_);
    FreeLibrary(module_language_);
  }

  // The page in a frame window of its own, activated as a sheet would: the
  // program's from BASE.RSL, the module's from its own ENGLISH.LNG.
  HWND open(bool program_page) {
    HMODULE library = program_page ? base_ : module_language_;
    vxh::ReportLanguagePageSetup setup;
    setup.cartridges.push_back({"Log Analyzer", dir_.file("t\\"), dir_.file("module.ini")});
    if (program_page) {
      setup.cartridges.push_back({"Proxy Analyzer", dir_.file("none\\"), dir_.file("proxy.ini")});
      setup.base_ini = dir_.file("VEXLANE.INI");
    }
    setup.resources = library;
    vxh::SetReportLanguagePage(setup);
    frame_ = CreateWindowExA(0, "STATIC", program_page ? "Options" : "Log Analyzer Options",
                             WS_POPUP | WS_CAPTION | WS_VISIBLE, 20, 20, 680, 480, nullptr, nullptr, nullptr, nullptr);
    HRSRC r = FindResourceA(library, MAKEINTRESOURCEA(IDD_RPL_EDITOR), RT_DIALOG);
    if (!r) return nullptr;
    auto t = static_cast<LPCDLGTEMPLATEA>(LockResource(LoadResource(library, r)));
    HWND page = CreateDialogIndirectParamA(library, t, frame_, vxh::RptLang_PageProc, 0);
    if (!page) return nullptr;
    EnableWindow(page, TRUE);
    ShowWindow(page, SW_SHOW);
    NMHDR active = {GetParent(page), 0, static_cast<UINT>(PSN_SETACTIVE)};
    SendMessageA(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&active));
    vxtest::pump_messages(200);
    return page;
  }

  std::string languages(HWND page) {
    std::string all;
    HWND l = GetDlgItem(page, IDC_RPL_LANGUAGES);
    for (int i = 0; i < SendMessageA(l, LB_GETCOUNT, 0, 0); ++i) {
      char t[300] = {};
      SendMessageA(l, LB_GETTEXT, i, reinterpret_cast<LPARAM>(t));
      all += std::string(i ? "," : "") + t;
    }
    return all;
  }
  // The page made anew over the fixture's files as they were at the start.
  HWND reopen(bool program_page) {
    if (frame_) DestroyWindow(frame_);
    frame_ = nullptr;
    dir_.write("t\\english.rpl", dir_.read("t\\english.ORG"));
    return open(program_page);
  }
  // The first entry of the outline and the one after it.
  static HTREEITEM first_entry(HWND page) {
    HWND tree = GetDlgItem(page, IDC_RPL_TREE);
    HTREEITEM entry = TreeView_GetRoot(tree);
    for (HTREEITEM child; entry && (child = TreeView_GetChild(tree, entry)) != nullptr;) entry = child;
    return entry;
  }
  static void select(HWND page, HTREEITEM item) { TreeView_SelectItem(GetDlgItem(page, IDC_RPL_TREE), item); }
  static std::string shown(HWND page) {
    char text[4096] = {};
    GetDlgItemTextA(page, IDC_RPL_TEXT, text, sizeof text);
    return text;
  }
  static void type(HWND page, const char* text) {
    SendDlgItemMessageA(page, IDC_RPL_TEXT, EM_SETSEL, 0, -1);
    SendDlgItemMessageA(page, IDC_RPL_TEXT, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text));
  }
  // Where two texts first differ, for a short failure message.
  static std::string first_difference(const std::string& got, const std::string& want) {
    size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
    if (i == got.size() && i == want.size()) return "";
    return "at " + std::to_string(i) + ": got \"" + got.substr(i, 40) + "\", want \"" + want.substr(i, 40) + "\"";
  }
  // The original file with the entries' values replaced at their places.
  std::string original_with(const std::vector<std::pair<std::string, std::string>>& values) {
    std::string text = dir_.read("t\\english.ORG");
    for (const auto& [key, value] : values) {
      const size_t at = text.find(key + "={");
      EXPECT_NE(at, std::string::npos) << key;
      if (at == std::string::npos) continue;
      const size_t open_brace = at + key.size() + 1;
      text.replace(open_brace + 1, text.find('}', open_brace) - open_brace - 1, value);
    }
    return text;
  }

  vxtest::TempFolder dir_;
  HMODULE base_ = nullptr;
  HMODULE module_language_ = nullptr;
  HWND frame_ = nullptr;
};

TEST_F(LanguagePage, AnEditedEntryIsSavedInPlaceAndTheRestOfTheFileStays) {
  vxtest::MessageBoxCatcher boxes(IDOK);
  HWND page = open(true);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(languages(page), "english,german (Default)");
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_RPL_REMOVE)));  // english is selected
  EXPECT_GT(TreeView_GetCount(GetDlgItem(page, IDC_RPL_TREE)), 10u);

  // The first entry of the outline, edited.
  HWND tree = GetDlgItem(page, IDC_RPL_TREE);
  HTREEITEM entry = TreeView_GetRoot(tree);
  for (HTREEITEM child; entry && (child = TreeView_GetChild(tree, entry)) != nullptr;) entry = child;
  ASSERT_NE(entry, nullptr);
  TreeView_SelectItem(tree, entry);
  char before_value[4096] = {};
  GetDlgItemTextA(page, IDC_RPL_TEXT, before_value, sizeof before_value);
  ASSERT_NE(before_value[0], '\0');
  const std::string before = dir_.read("t\\english.rpl");
  auto type = [&](const char* text) {  // as typing does: select all, replace
    SendDlgItemMessageA(page, IDC_RPL_TEXT, EM_SETSEL, 0, -1);
    SendDlgItemMessageA(page, IDC_RPL_TEXT, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text));
  };
  type("Edited text");
  type("Edited } text");  // refused with a message
  char shown[4096] = {};
  GetDlgItemTextA(page, IDC_RPL_TEXT, shown, sizeof shown);
  EXPECT_STREQ(shown, "Edited text");
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_NE(boxes.boxes()[0].text.find("}"), std::string::npos);
  vxtest::take_screenshot("report_language_program_page");
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_RPL_SAVE, BN_CLICKED), 0);
  std::string expected = before;
  size_t at = expected.find(before_value);
  ASSERT_NE(at, std::string::npos);
  expected.replace(at, strlen(before_value), "Edited text");
  EXPECT_EQ(dir_.read("t\\english.rpl"), expected);

  // The module INI's default was kept as it was spelt.
  char report[64] = {};
  GetPrivateProfileStringA("Language", "Report", "", report, sizeof report, dir_.file("module.ini").c_str());
  EXPECT_STREQ(report, "GERMAN");

  // A cartridge whose folder holds no language and no LANG.TRE: an empty
  // list, Remove disabled, and a line saying why the outline is empty.
  SendDlgItemMessageA(page, IDC_RPL_CARTRIDGE, CB_SETCURSEL, 1, 0);
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_RPL_CARTRIDGE, CBN_SELCHANGE), 0);
  EXPECT_EQ(languages(page), "");
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_RPL_REMOVE)));
  EXPECT_EQ(TreeView_GetCount(GetDlgItem(page, IDC_RPL_TREE)), 0u);
  GetDlgItemTextA(page, IDC_RPL_TEXT, shown, sizeof shown);
  EXPECT_NE(std::string(shown).find("LANG.TRE"), std::string::npos) << shown;
  char chosen[64] = {};
  GetPrivateProfileStringA("Language", "LanguageCartridge", "", chosen, sizeof chosen, dir_.file("VEXLANE.INI").c_str());
  EXPECT_STREQ(chosen, "Proxy Analyzer");
  EXPECT_EQ(boxes.boxes().size(), 1u);  // saved already: no question
}

TEST_F(LanguagePage, FindAndReplaceAllCountEntriesAndRemoveMovesTheDefault) {
  vxtest::MessageBoxCatcher boxes(IDYES);
  HWND page = open(false);
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_RPL_CARTRIDGE)));  // one folder, no choice
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_RPL_FIND, BN_CLICKED), 0);
  HWND find = vxh::RptLang_FindDialog();
  ASSERT_NE(find, nullptr);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(find, IDC_RPL_FIND_NEXT)));
  SetDlgItemTextA(find, IDC_RPL_FIND_WHAT, "Hits");
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(find, IDC_RPL_REPLACE_ALL)));
  SetDlgItemTextA(find, IDC_RPL_REPLACE_WITH, "Requests");
  vxtest::pump_messages(300);  // let the page behind it paint
  vxtest::take_screenshot("report_language_find_replace");
  SendMessageA(find, WM_COMMAND, MAKEWPARAM(IDC_RPL_REPLACE_ALL, BN_CLICKED), 0);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].caption, "Replace");
  int replaced = atoi(boxes.boxes()[0].text.c_str());
  EXPECT_GT(replaced, 0) << boxes.boxes()[0].text;
  SendMessageA(find, WM_COMMAND, IDCANCEL, 0);
  EXPECT_EQ(vxh::RptLang_FindDialog(), nullptr);
  vxtest::take_screenshot("report_language_module_page");

  // Switching to german asks to save (Yes) first.
  boxes.clear();
  SendDlgItemMessageA(page, IDC_RPL_LANGUAGES, LB_SETCURSEL, 1, 0);
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_RPL_LANGUAGES, LBN_SELCHANGE), 0);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_NE(dir_.read("t\\english.rpl").find("Requests"), std::string::npos);
  ASSERT_TRUE(IsWindowEnabled(GetDlgItem(page, IDC_RPL_REMOVE)));
  // Removing german, the default: english becomes it; the .ORG copies stay.
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_RPL_REMOVE, BN_CLICKED), 0);
  EXPECT_EQ(languages(page), "english (Default)");
  EXPECT_FALSE(dir_.exists("t\\german.rpl"));
  EXPECT_TRUE(dir_.exists("t\\english.ORG"));
  char report[64] = {};
  GetPrivateProfileStringA("Language", "Report", "", report, sizeof report, dir_.file("module.ini").c_str());
  EXPECT_STREQ(report, "english");
}

// Add: the new-language dialog, answered from a second thread as a user
// would; the page takes only a new plain name.
TEST_F(LanguagePage, AddMakesANewLanguageFromTheChosenOneAndRefusesBadOrUsedNames) {
  vxtest::MessageBoxCatcher boxes(IDOK);
  HWND page = open(false);
  ASSERT_NE(page, nullptr);
  auto add = [&](const char* name) {
    auto user = std::async(std::launch::async, [name] {
      vxtest::WindowQuery q;
      q.title = "New Report Language";
      q.process_id = GetCurrentProcessId();
      HWND d = vxtest::wait_for_window(q, 10000);
      if (!d) return false;
      SetDlgItemTextA(d, IDC_RPL_NEW_NAME, name);
      SendDlgItemMessageA(d, IDC_RPL_BASE_LIST, LB_SETCURSEL, 0, 0);  // english
      PostMessageA(d, WM_COMMAND, IDOK, 0);
      return true;
    });
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_RPL_ADD, BN_CLICKED), 0);
    return user.get();
  };
  ASSERT_TRUE(add("dutch"));
  EXPECT_EQ(languages(page), "dutch,english,german (Default)");
  EXPECT_EQ(SendDlgItemMessageA(page, IDC_RPL_LANGUAGES, LB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(dir_.read("t\\dutch.RPL"), dir_.read("t\\english.rpl"));
  EXPECT_EQ(dir_.read("t\\dutch.ORG"), dir_.read("t\\english.rpl"));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, IDC_RPL_REMOVE)));
  EXPECT_TRUE(boxes.boxes().empty());

  const std::string english_org = dir_.read("t\\english.ORG");
  ASSERT_TRUE(add("English"));
  ASSERT_TRUE(add("..\\evil"));
  ASSERT_EQ(boxes.boxes().size(), 2u);
  EXPECT_NE(boxes.boxes()[0].text.find("exists already"), std::string::npos) << boxes.boxes()[0].text;
  EXPECT_NE(boxes.boxes()[1].text.find("cannot be the name"), std::string::npos) << boxes.boxes()[1].text;
  EXPECT_EQ(dir_.read("t\\english.ORG"), english_org);
  EXPECT_FALSE(dir_.exists("evil.RPL"));
  EXPECT_EQ(languages(page), "dutch,english,german (Default)");
}

int g_restore_choice = 0;  // the radio button to choose, or IDCANCEL
bool g_restore_answered = false;

void CALLBACK answer_restore(HWND, UINT, UINT_PTR, DWORD) {
  HWND d = FindWindowA(nullptr, "Restore Original Texts");
  if (!d || g_restore_answered) return;
  g_restore_answered = true;
  if (g_restore_choice != IDCANCEL)
    CheckRadioButton(d, IDC_RPL_ENTRY_ONLY, IDC_RPL_WHOLE_LANGUAGE, g_restore_choice);
  SendMessageA(d, WM_COMMAND, g_restore_choice == IDCANCEL ? IDCANCEL : IDOK, 0);
}

// Restore, answered in its dialog as a user would: the selected entry from
// the .ORG copy, the whole language, or nothing when cancelled.
// No box catcher here: it would answer the restore dialog itself.
TEST_F(LanguagePage, RestoreTakesTheEntryOrTheWholeLanguageFromTheOriginal) {
  struct Case {
    const char* name;
    int choice;  // the radio button, or IDCANCEL
    std::string rank, hits;  // the two entries' values afterwards
  } cases[] = {
      {"selected entry only", IDC_RPL_ENTRY_ONLY, "#", "B"},
      {"whole language", IDC_RPL_WHOLE_LANGUAGE, "#", "Hits"},
      {"cancelled", IDCANCEL, "A", "B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND page = reopen(false);
    ASSERT_NE(page, nullptr);
    HTREEITEM rank = first_entry(page);
    ASSERT_NE(rank, nullptr);
    HTREEITEM hits = TreeView_GetNextSibling(GetDlgItem(page, IDC_RPL_TREE), rank);
    select(page, rank);
    ASSERT_EQ(shown(page), "#");
    type(page, "A");
    select(page, hits);
    ASSERT_EQ(shown(page), "Hits");
    type(page, "B");
    select(page, rank);

    // Answered by a timer of this thread, which the dialog's own loop
    // runs once the dialog is up: the choice, then OK (or Cancel).
    g_restore_choice = c.choice;
    g_restore_answered = false;
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, answer_restore);
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_RPL_RESTORE, BN_CLICKED), 0);
    KillTimer(nullptr, timer);
    ASSERT_TRUE(g_restore_answered);
    EXPECT_EQ(shown(page), c.rank);
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_RPL_SAVE, BN_CLICKED), 0);
    EXPECT_EQ(first_difference(dir_.read("t\\english.rpl"),
                               original_with({{"<Col_Rank>", c.rank}, {"<Col_Hits>", c.hits}})),
              "");
  }
}

// Replace changes every occurrence in the entry last found, and no other
// entry; searching labels offers no Replace.
TEST_F(LanguagePage, ReplaceChangesOnlyTheEntryLastFound) {
  vxtest::MessageBoxCatcher boxes(IDOK);
  struct Case {
    const char* what;
    const char* with;
    bool match_case;
    std::string key, before, after;  // the entry found from the first one
  } cases[] = {
      {"Hits", "Requests", false, "<Col_Hits>", "Hits", "Requests"},
      {"hits", "visits", true, "<Label_TotalHits>", "Successful hits", "Successful visits"},
      {"page", "Sheet", false, "<Col_AvgTime>", "Average Time on Page", "Average Time on Sheet"},
      {"o", "0", true, "<Col_Percent>", "% of Total Hits", "% 0f T0tal Hits"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND page = reopen(false);
    ASSERT_NE(page, nullptr);
    select(page, first_entry(page));
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_RPL_FIND, BN_CLICKED), 0);
    HWND find = vxh::RptLang_FindDialog();
    ASSERT_NE(find, nullptr);
    SetDlgItemTextA(find, IDC_RPL_FIND_WHAT, c.what);
    CheckDlgButton(find, IDC_RPL_MATCH_CASE, c.match_case ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemTextA(find, IDC_RPL_REPLACE_WITH, c.with);
    SendMessageA(find, WM_COMMAND, MAKEWPARAM(IDC_RPL_FIND_NEXT, BN_CLICKED), 0);
    EXPECT_EQ(shown(page), c.before);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(find, IDC_RPL_REPLACE)));
    SendMessageA(find, WM_COMMAND, MAKEWPARAM(IDC_RPL_REPLACE, BN_CLICKED), 0);
    EXPECT_EQ(shown(page), c.after);
    SendMessageA(find, WM_COMMAND, IDCANCEL, 0);
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_RPL_SAVE, BN_CLICKED), 0);
    EXPECT_EQ(first_difference(dir_.read("t\\english.rpl"), original_with({{c.key, c.after}})), "");
  }

  HWND page = reopen(false);
  ASSERT_NE(page, nullptr);
  select(page, first_entry(page));
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_RPL_FIND, BN_CLICKED), 0);
  HWND find = vxh::RptLang_FindDialog();
  ASSERT_NE(find, nullptr);
  CheckRadioButton(find, IDC_RPL_IN_TEXTS, IDC_RPL_IN_LABELS, IDC_RPL_IN_LABELS);
  SendMessageA(find, WM_COMMAND, MAKEWPARAM(IDC_RPL_IN_LABELS, BN_CLICKED), 0);
  SetDlgItemTextA(find, IDC_RPL_FIND_WHAT, "Hits");
  SendMessageA(find, WM_COMMAND, MAKEWPARAM(IDC_RPL_FIND_NEXT, BN_CLICKED), 0);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(find, IDC_RPL_REPLACE)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(find, IDC_RPL_REPLACE_ALL)));
  SendMessageA(find, WM_COMMAND, IDCANCEL, 0);
  EXPECT_TRUE(boxes.boxes().empty());
}

}  // namespace
